#pragma once

// The outlines of administrative units and settlements, as both kinds store
// them: a regular record's ring table and points in place, or a compact
// record's packed area, and the ways of handing either out to a caller.

#include "base/codec/byte_view.h"
#include "base/result.h"
#include "data/object_id.h"
#include "data/packed_coords.h"
#include "geometry/polygon_geometry.h"

#include <cstdint>

namespace features {

using base::HRESULT;

/// The outline block of a regular record: the four extreme-point indexes,
/// the 16-bit ring count at 8, the 32-bit point count of each ring from 10,
/// the 16-bit point count and the points (32-bit x and y). False when the
/// block is absent, cut short or its rings need more points than it holds.
bool readRegularOutline(base::ByteView block, base::ByteView& ringTable, base::ByteView& points, int& ringCount,
                        int& pointCount);

/// Copies of a regular outline's stored arrays, so that the outline outlives
/// a new mapping of the file.
data::SPDecodedShape copyRegularOutline(base::ByteView ringTable, base::ByteView points, int ringCount, int pointCount);

/// Hands out a regular outline in place where its arrays sit on their
/// natural boundaries, else as copies in the caller's buffers; `noBuffer`
/// when copies are needed and a buffer is missing.
HRESULT handOutRegularOutline(base::ByteView ringTable, base::ByteView pointBytes, geometry::CPPOINT* pointBuffer,
                              int* ringBuffer, const geometry::CPPOINT** points, const int** rings, HRESULT noBuffer);

/// The packed area of a compact or K3 record of the object, decoded against
/// the object's region; false when the block is empty or holds no point.
bool decodePackedOutline(data::IDObject_t owner, base::ByteView block, data::SPDecodedShape& shape);

/// The byte length of one packed point of the object's region (its two
/// coordinate widths in bits, rounded up); 0 when the region is unknown.
std::uint32_t packedPointBytes(data::IDObject_t owner);

/// A polygon owning copies of decoded points.
geometry::CPPolygonGeometry* polygonOf(data::SPDecodedShape& shape);

/// Hands out a decoded outline through the caller's buffers; E_POINTER when
/// one is missing.
HRESULT copyOutline(const data::SPDecodedShape& shape, geometry::CPPOINT* pointBuffer, int* ringBuffer,
                    const geometry::CPPOINT** points, const int** rings, int* pointCount, int* ringCount);

}  // namespace features
