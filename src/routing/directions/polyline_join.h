#pragma once

// Joining road pieces into one continuous line. Both operations drop the
// point the two lines share when they meet (ends within a squared distance
// of 2 map units for `joinPolylines`, identical for `appendPolyline`) and
// leave the target unchanged when they fail.

#include "base/result.h"
#include "geometry/polyline_geometry.h"

#include <cstdint>
#include <vector>

namespace directions {

using base::HRESULT;

/// The line's points, in order or reversed.
std::vector<base::CPPOINT> polylinePoints(const geometry::CPPolylineGeometry& line, bool reversed);
/// Gives the line its own copy of the points; pieces of mapped map data are
/// never shared into a line that outlives them.
void setPolylinePoints(geometry::CPPolylineGeometry& line, const std::vector<base::CPPOINT>& points);

/// Joins source to target at their nearest ends, reversing either as needed.
/// tKeptOrder and sKeptOrder tell whether each kept its order; with
/// keepSource the source itself is replaced by its reversed copy when it was
/// taken reversed. E_FAIL for an empty source.
HRESULT joinPolylines(geometry::CPPolylineGeometry& target, geometry::CPPolylineGeometry& source, int* tKeptOrder,
                      int* sKeptOrder, std::uint8_t keepSource);

/// Puts source after target (before it with atFront) in that order. E_FAIL
/// for an empty source or when the two do not meet end to start best.
HRESULT appendPolyline(geometry::CPPolylineGeometry& target, const geometry::CPPolylineGeometry& source, int atFront);

}  // namespace directions
