#pragma once

// Lines and areas of the data file being written, with absolute map
// coordinates, and the geometry blocks of their regular records. A line
// block holds the indexes of the points with the least x, least y, greatest
// x and greatest y, a 16-bit point count and the points as pairs of signed
// 32-bit values; an area block the same four indexes over all its points, a
// 16-bit ring count, the 32-bit point count of each ring, a 16-bit total
// and the points of the rings one after the other. Drawing lines and areas
// are records of nothing but such a block.

#include "manager/writers/object_arena.h"
#include "manager/writers/object_w.h"

#include <cstdint>
#include <span>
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
    /// The points of the line, wherever they are kept.
    virtual std::size_t getPointCount() const { return points.size(); }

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

/// The final geometry of a line or an area, packed into bytes of a store
/// that outlives it: the box (least x and y, then width and height), the
/// ring count, each ring's point count, then every point as its difference
/// from the point before (the first from the box's least corner), each
/// value a variable-length number of seven bits a byte, signed values
/// zigzag-coded. A line is a shape of one ring. Neighbouring points of a
/// map lie a few units apart, so most of them take two or three bytes
/// instead of eight, and the shape needs no array of its own.
class CPPackedShapeW {
public:
    bool isEmpty() const { return bytes_ == nullptr; }
    /// Packs the rings into the store.
    void pack(std::span<const std::vector<base::SPIntPoint>> rings, CPByteArena& store);
    /// The box of every point, as it was before packing.
    SPBoxW getBoundingBox() const;
    std::vector<std::vector<base::SPIntPoint>> getRings() const;
    /// The points of every ring, one after another.
    std::vector<base::SPIntPoint> getPoints() const;
    /// Their number, read from the head of the packed bytes.
    std::size_t getPointCount() const;

private:
    const std::uint8_t* bytes_ = nullptr;  // in the store
};

/// A drawing line. Once the file model has taken it, its points stand
/// packed in the model's store and `points` is empty.
class CPDrawingLineW : public CPLineW {
public:
    using CPLineW::CPLineW;
    std::uint16_t getClassId() const override { return kClassDrawingLineRegular; }
    SPBoxW getBoundingBox() const override;
    bool intersects(const SPBoxW& rect) const override;
    /// E_FAIL once packed: the geometry is final.
    HRESULT scale(std::int32_t numerator, std::int32_t denominator) override;
    HRESULT finishGeometry() override;
    void packGeometry(CPByteArena& store) override;
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;
    std::size_t getPointCount() const override { return packed_.isEmpty() ? points.size() : packed_.getPointCount(); }

    /// The points, from the store once packed.
    std::vector<base::SPIntPoint> getPoints() const;

private:
    CPPackedShapeW packed_;
};

/// A drawing area; packed like a drawing line once the model takes it.
class CPDrawingAreaW : public CPAreaW {
public:
    using CPAreaW::CPAreaW;
    std::uint16_t getClassId() const override { return kClassDrawingAreaRegular; }
    SPBoxW getBoundingBox() const override;
    bool intersects(const SPBoxW& rect) const override;
    /// E_FAIL once packed: the geometry is final.
    HRESULT scale(std::int32_t numerator, std::int32_t denominator) override;
    HRESULT finishGeometry() override;
    void packGeometry(CPByteArena& store) override;
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

    /// The rings, from the store once packed.
    std::vector<std::vector<base::SPIntPoint>> getRings() const;

private:
    CPPackedShapeW packed_;
};

/// Whether some segment of a line whose points lie in `box` touches the rectangle.
bool lineMeets(const std::vector<base::SPIntPoint>& points, const SPBoxW& box, const SPBoxW& rect);

/// Appends a line block; E_FAIL for fewer than two or more than 65535 points.
HRESULT appendLineBlock(std::vector<std::uint8_t>& out, const std::vector<base::SPIntPoint>& points);
/// Appends an area block, every ring closed on its first point; E_FAIL for no
/// ring, a ring under three points or more than 65535 points (closing points
/// counted) or rings.
HRESULT appendAreaBlock(std::vector<std::uint8_t>& out, const std::vector<std::vector<base::SPIntPoint>>& rings);

}  // namespace manager
