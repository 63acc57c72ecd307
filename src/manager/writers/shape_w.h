#pragma once

// Lines and areas of the data file being written, with absolute map
// coordinates, and the geometry blocks of their regular records. A line
// block holds the indexes of the points with the least x, least y, greatest
// x and greatest y, a 16-bit point count and the points as pairs of signed
// 32-bit values; an area block the same four indexes over all its points, a
// 16-bit ring count, the 32-bit point count of each ring, a 16-bit total
// and the points of the rings one after the other. Drawing lines and areas
// are records of nothing but such a block.

#include "manager/writers/object_w.h"

#include <cstdint>
#include <vector>

namespace manager {

inline constexpr std::uint16_t kClassLine = 290;
inline constexpr std::uint16_t kClassArea = 291;
inline constexpr std::uint16_t kClassDrawingLineRegular = 384;
inline constexpr std::uint16_t kClassDrawingAreaRegular = 385;

/// The most points a regular line block can index.
inline constexpr std::size_t kMaxLinePoints = 0xFFFF;

/// A polyline in map units.
class CPLineW : public CPSpatialObjectW {
public:
    using CPSpatialObjectW::CPSpatialObjectW;

    SPBoxW getBoundingBox() const override;
    /// The middle of the bounding box.
    base::SPIntPoint getCenter() const override;
    /// True when some segment of the line touches the box (edges included).
    bool intersects(const SPBoxW& rect) const override;
    HRESULT scale(std::int32_t numerator, std::int32_t denominator) override;
    /// Drops points that repeat the one before; E_FAIL when fewer than two
    /// different points remain or the line has more points than a block holds.
    HRESULT finishGeometry() override;

    std::vector<base::SPIntPoint> points;

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassLine || CPSpatialObjectW::answers(classId);
    }
};

/// An area in map units: the outline first, then its holes.
class CPAreaW : public CPSpatialObjectW {
public:
    using CPSpatialObjectW::CPSpatialObjectW;

    SPBoxW getBoundingBox() const override;
    base::SPIntPoint getCenter() const override;
    /// True when an edge touches the box or the box lies inside the area.
    bool intersects(const SPBoxW& rect) const override;
    HRESULT scale(std::int32_t numerator, std::int32_t denominator) override;
    /// Drops repeated points and the rings left with fewer than three; E_FAIL
    /// when the outline is among them or the area exceeds what a block holds.
    HRESULT finishGeometry() override;

    std::vector<std::vector<base::SPIntPoint>> rings;

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassArea || CPSpatialObjectW::answers(classId);
    }
};

class CPDrawingLineW : public CPLineW {
public:
    using CPLineW::CPLineW;
    std::uint16_t getClassId() const override { return kClassDrawingLineRegular; }
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;
};

class CPDrawingAreaW : public CPAreaW {
public:
    using CPAreaW::CPAreaW;
    std::uint16_t getClassId() const override { return kClassDrawingAreaRegular; }
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;
};

/// Appends a line block; E_FAIL for fewer than two or more than 65535 points.
HRESULT appendLineBlock(std::vector<std::uint8_t>& out, const std::vector<base::SPIntPoint>& points);
/// Appends an area block; E_FAIL for no ring, a ring under three points or
/// more than 65535 points or rings.
HRESULT appendAreaBlock(std::vector<std::uint8_t>& out, const std::vector<std::vector<base::SPIntPoint>>& rings);

}  // namespace manager
