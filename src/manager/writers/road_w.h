#pragma once

// Roads of the data file being written: a line object with absolute map
// coordinates, stored in the regular record layout. A road's record holds,
// after a byte of no meaning to the readers, the 16-bit relative offset of
// its line block, the attribute byte, the reference of its road name, the
// 16-bit relative offset of its route-number list and the 8-bit relative
// offset of its optional texts (the house numbering of its two sides). The
// line block holds the indexes of the points with the least x, least y,
// greatest x and greatest y, the point count and the points.

#include "manager/writers/shape_w.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace manager {

inline constexpr std::uint16_t kClassRoadRegular = 327;
inline constexpr std::uint16_t kClassRoadBrunnelRegular = 330;
inline constexpr std::uint16_t kClassRoad = 338;
inline constexpr std::uint16_t kClassRoadBrunnel = 340;

/// Kinds of a bridge or tunnel part, as the map draws them: a bridge above
/// the roads around it, a tunnel below them.
inline constexpr std::uint8_t kBrunnelBridge = 2;
inline constexpr std::uint8_t kBrunnelTunnel = 4;

/// The feature code of a bridge or tunnel is that of its road plus this.
inline constexpr std::uint16_t kBrunnelCodeOffset = 10300;

/// The family road names register in, for the roads' references.
inline constexpr int kFamilyRoadName = 3;

/// Bits of a road's attribute byte above its segment type (bits 0-3).
inline constexpr std::uint8_t kRoadRoutable = 0x10;
/// The road's name is not signed: the maps draw no label of it.
inline constexpr std::uint8_t kRoadLabelSuppressed = 0x20;
inline constexpr std::uint8_t kRoadDualCarriageway = 0x40;

class CPRoadCoder;

/// The route numbers of a road. Few roads carry any, so the list takes no
/// more than a pointer in a road without them.
class CPRoadNumbersW {
public:
    CPRoadNumbersW() = default;
    CPRoadNumbersW(std::initializer_list<CPId> numbers) { *this = numbers; }
    CPRoadNumbersW(const CPRoadNumbersW& o) { *this = o; }
    CPRoadNumbersW(CPRoadNumbersW&&) noexcept = default;
    CPRoadNumbersW& operator=(const CPRoadNumbersW& o) {
        if (this != &o) list_ = o.empty() ? nullptr : std::make_unique<std::vector<CPId>>(*o.list_);
        return *this;
    }
    CPRoadNumbersW& operator=(CPRoadNumbersW&&) noexcept = default;
    CPRoadNumbersW& operator=(std::initializer_list<CPId> numbers) {
        list_ = numbers.size() == 0 ? nullptr : std::make_unique<std::vector<CPId>>(numbers);
        return *this;
    }

    std::size_t size() const { return list_ ? list_->size() : 0; }
    bool empty() const { return size() == 0; }
    void push_back(const CPId& number) {
        if (!list_) list_ = std::make_unique<std::vector<CPId>>();
        list_->push_back(number);
    }
    CPId* begin() { return list_ ? list_->data() : nullptr; }
    CPId* end() { return list_ ? list_->data() + list_->size() : nullptr; }
    const CPId* begin() const { return list_ ? list_->data() : nullptr; }
    const CPId* end() const { return list_ ? list_->data() + list_->size() : nullptr; }

private:
    std::unique_ptr<std::vector<CPId>> list_;
};

class CPRoadW : public CPLineW {
public:
    CPRoadW(const CPId& sourceId, std::uint16_t code) : CPLineW(sourceId, code) {}

    std::uint16_t getClassId() const override { return kClassRoadRegular; }
    int getFamily() const override { return kFamilyRoadElement; }
    /// The name, the route numbers and the house-numbering texts to their
    /// final ids and offsets; E_FAIL when one names nothing in the file.
    HRESULT resolveReferences(const CPIdTranslation& translation) override;
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;
    SPBoxW getBoundingBox() const override;
    bool intersects(const SPBoxW& rect) const override;
    /// E_FAIL once packed: the geometry is final.
    HRESULT scale(std::int32_t numerator, std::int32_t denominator) override;
    std::size_t getPointCount() const override { return packed_.isEmpty() ? points.size() : packed_.getPointCount(); }
    /// Moves the points into the store, packed, and leaves `points` empty.
    /// The model packs a road's points only when its maker says so: the
    /// road network reads the points of its roads until the whole network
    /// is made.
    void packPoints(CPByteArena& store);
    /// The points, from the store once packed.
    std::vector<base::SPIntPoint> getPoints() const;

    /// Segment type in bits 0-3, then the flags above.
    std::uint8_t attributes = 0;
    /// The road name; the null reference for none.
    CPId name = nullSourceId();
    /// Route numbers (road names that are numbers), at most 255.
    CPRoadNumbersW routeNumbers;
    /// Temporary string ids of the house numbering of side 1 and side 2; 0 for none.
    std::uint32_t houseNumbers[2] = {0, 0};

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassRoad || classId == kClassRoadRegular || CPLineW::answers(classId);
    }
    /// Gives the coder the road's final values: a name or number not yet
    /// resolved stays out. The coder's points are those of the road, or
    /// `unpacked`, which holds them once they are packed.
    void fillCoder(CPRoadCoder& coder, std::vector<base::SPIntPoint>& unpacked) const;

private:
    CPPackedShapeW packed_;
};

/// A piece of a road's course that is a bridge or a tunnel.
struct SPBrunnelPartW {
    std::uint8_t kind = kBrunnelBridge;  // 0 to 7
    std::vector<base::SPIntPoint> points;
};

/// A road that is a bridge or tunnel, or has such parts: the road's record
/// with the 16-bit relative offset of its parts list at bytes 10-11 (0 for
/// none). The list holds a 16-bit count and per part a 16-bit offset
/// relative to its own place; a part is its kind byte and a line block.
class CPRoadBrunnelW : public CPRoadW {
public:
    using CPRoadW::CPRoadW;

    std::uint16_t getClassId() const override { return kClassRoadBrunnelRegular; }
    HRESULT scale(std::int32_t numerator, std::int32_t denominator) override;
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

    std::vector<SPBrunnelPartW> parts;

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassRoadBrunnel || classId == kClassRoadBrunnelRegular || CPRoadW::answers(classId);
    }
};

/// Builds a regular road record from final values.
class CPRoadCoder : public base::CPStorableObjectW {
public:
    std::uint8_t attributes = 0;
    std::uint32_t name = 0;                   // final object id of the road name, 0 for none
    std::vector<std::uint32_t> routeNumbers;  // final object ids
    std::uint32_t houseNumbers[2] = {0, 0};   // string table offsets, 0 for none
    const std::vector<base::SPIntPoint>* points = nullptr;
    /// The parts of a bridge or tunnel record; null for a plain road.
    const std::vector<SPBrunnelPartW>* parts = nullptr;

    /// E_FAIL for fewer than two points, more than a block holds, more than
    /// 255 route numbers, or a part that lies beyond its 16-bit offset.
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;
};

}  // namespace manager
