#pragma once

// Routing-level roads of the data file being written: one long road as a
// chain of elements that share one polyline, stored as a K5 record. The
// record holds a byte with the element count's form and the width of the
// unit references, then per element three header bytes (its flags, the byte
// widths of its values, its way kind and part mode), its settlement, its
// street name and route numbers (inherited from the element before when they
// repeat); then a bit stream of the elements' point counts, each counting
// the point shared with the element before, and the whole polyline in the
// packed line coding against the road's box. An element that is wholly a
// bridge (or another kind of part) carries a parts block of one part over
// all its points: the part byte and the part's line, packed against the
// element's own box, so that the map can draw it over the roads below.

#include "manager/writers/shape_w.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

namespace manager {

inline constexpr std::uint16_t kClassFCRoadK5 = 1456;

/// Way kinds of an element (bits 0-2 of its third header byte), as the
/// directions read them: a plain road, a piece of a roundabout's ring, a
/// slip road onto or off another road.
inline constexpr std::uint8_t kWayKindPlain = 0;
inline constexpr std::uint8_t kWayKindRoundabout = 2;
inline constexpr std::uint8_t kWayKindSlipRoad = 4;

/// The part kind (0 to 7) of an element that has no part.
inline constexpr std::uint8_t kNoElementPart = 0xFF;

/// The most route numbers an element carries.
inline constexpr std::size_t kMaxElementRouteNumbers = 3;

/// The route numbers of an element, kept in place: an element never carries
/// more than `kMaxElementRouteNumbers`, and most carry none, so a list of
/// its own on the heap would cost more than the numbers. Numbers beyond the
/// room are dropped, as the record would drop them. The numbers stand as
/// bytes, so that the list needs no alignment and the element around it no
/// padding: a country's roads have millions of elements.
class CPElementNumbersW {
public:
    CPElementNumbersW() = default;
    CPElementNumbersW(std::initializer_list<std::uint32_t> numbers) { assign(numbers.begin(), numbers.end()); }
    CPElementNumbersW(const std::vector<std::uint32_t>& numbers) { assign(numbers.begin(), numbers.end()); }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void push_back(std::uint32_t number) {
        if (count_ < kMaxElementRouteNumbers) set(count_++, number);
    }
    std::uint32_t operator[](std::size_t i) const {
        std::uint32_t number;
        std::memcpy(&number, bytes_ + i * sizeof number, sizeof number);
        return number;
    }
    /// Replaces the number at `i`, which must be below `size()`.
    void set(std::size_t i, std::uint32_t number) { std::memcpy(bytes_ + i * sizeof number, &number, sizeof number); }
    bool operator==(const CPElementNumbersW& o) const {
        return count_ == o.count_ && std::memcmp(bytes_, o.bytes_, count_ * sizeof(std::uint32_t)) == 0;
    }

private:
    template <class IT>
    void assign(IT from, IT to) {
        count_ = 0;
        for (; from != to; ++from) push_back(*from);
    }

    std::uint8_t bytes_[kMaxElementRouteNumbers * sizeof(std::uint32_t)] = {};
    std::uint8_t count_ = 0;
};

/// One element of a routing-level road.
struct SPFCRoadElementW {
    /// The id under which the road graph knows the element's link; it
    /// resolves to the road's final id.
    CPId linkId;
    /// The element's points: from `firstPoint` to `lastPoint` of the road's line.
    std::uint16_t firstPoint = 0, lastPoint = 0;
    /// Temporary string ids of the street name and route numbers; 0 for none.
    std::uint32_t name = 0;
    CPElementNumbersW routeNumbers;
    /// The settlement (or unit) the element lies in; the null reference for none.
    CPId unit = nullSourceId();
    std::uint8_t wayKind = kWayKindPlain;
    /// The kind of the part that the element wholly is (a bridge, 0 to 7), or `kNoElementPart`.
    std::uint8_t partKind = kNoElementPart;
};

/// A routing-level road. Once the file model has taken it, its points stand
/// packed in the model's store and `points` is empty.
class CPFCRoadW : public CPLineW {
public:
    CPFCRoadW(const CPId& sourceId, std::uint16_t code) : CPLineW(sourceId, code) {}

    std::uint16_t getClassId() const override { return kClassFCRoadK5; }
    /// Registers the road and every element's link id under the road's final id.
    HRESULT setFinalId(std::uint32_t newId, CPIdTranslation& translation) override;
    /// The texts to their string-table offsets and the units to their final
    /// ids; E_FAIL when one names nothing in the file.
    HRESULT resolveReferences(const CPIdTranslation& translation) override;
    /// The points are those of the stored pieces the elements stand for:
    /// they are checked, never thinned, so that element bounds stay true.
    HRESULT prepareGeometry(const SPPrepareParams&) override { return checkElements(); }
    /// Also gives back the room that appending elements left spare: the
    /// road takes no more of them.
    HRESULT finishGeometry() override;
    HRESULT encodeGeometry(const SPFileGeometryConfig& file, const SPRegionGeometryConfig& region) override;
    HRESULT encodeGeometryApart(const SPFileGeometryConfig& file, const SPRegionGeometryConfig& region,
                                std::vector<std::uint8_t>& bytes) const override;
    void keepGeometry(std::span<const std::uint8_t> bytes) override {
        lineBits_ = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    void releaseGeometry() override { lineBits_.release(); }
    /// The elements: the road graph keeps its own copy of what it needs of them.
    void releaseMembers() override { std::vector<SPFCRoadElementW>().swap(elements); }
    HRESULT checkGeometry(const SPFileGeometryConfig& file, const SPRegionGeometryConfig& region) const override;
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;
    SPBoxW getBoundingBox() const override;
    bool intersects(const SPBoxW& rect) const override;
    /// E_FAIL once packed: the geometry is final.
    HRESULT scale(std::int32_t numerator, std::int32_t denominator) override;
    void packGeometry(CPByteArena& store) override;
    std::size_t getPointCount() const override { return packed_.isEmpty() ? points.size() : packedCount_; }

    /// The points, from the store once packed.
    std::vector<base::SPIntPoint> getPoints() const;

    /// Appends an element over the given points; the first of them must be
    /// the road's last point when the road has points already.
    HRESULT addElement(SPFCRoadElementW element, std::span<const base::SPIntPoint> line);
    HRESULT addElement(SPFCRoadElementW element, const std::vector<base::SPIntPoint>& line) {
        return addElement(element, std::span<const base::SPIntPoint>(line));
    }

    std::vector<SPFCRoadElementW> elements;

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassFCRoadK5 || CPLineW::answers(classId);
    }

private:
    /// E_FAIL unless the elements cover the line of `count` points point for point, in order.
    HRESULT checkElements(std::size_t count) const;
    HRESULT checkElements() const { return checkElements(packed_.isEmpty() ? points.size() : packedCount_); }
    /// Appends the parts block of an element that is wholly one part; E_FAIL when its line cannot be packed.
    static HRESULT appendWholePart(std::vector<std::uint8_t>& record, const SPFCRoadElementW& e,
                                   const std::vector<base::SPIntPoint>& line);

    CPSpareVectorW<std::uint8_t> lineBits_;
    CPPackedShapeW packed_;
    std::uint16_t packedCount_ = 0;
};

/// The packed line (kind 9: absolute offsets from the box's minimum in the
/// widths of its extents) of the points; false when they lie outside the box
/// or are too many.
bool encodePackedLine(const std::vector<base::SPIntPoint>& points, const SPBoxW& box, std::vector<std::uint8_t>& out);

}  // namespace manager
