#pragma once

// Address points of the data file being written: one house number of a
// street at its position, bound to its road. The regular record holds a
// header byte, the absolute position, the reference of the road, the text
// offset of the house number and a mask of optional texts (bit 0 an extra
// text, bit 1 the street's own text) followed by the offsets of those set.
// An address point name lists the points that share one name.

#include "manager/writers/object_w.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace manager {

inline constexpr std::uint16_t kClassAddressPointRegular = 372;
inline constexpr std::uint16_t kClassAddressPoint = 371;
inline constexpr std::uint16_t kClassAddressPointNameRegular = 374;
inline constexpr std::uint16_t kClassAddressPointName = 373;

/// The family that address points register in, for their names' lists.
inline constexpr int kFamilyAddressPoint = 5;

class CPAddressPointW : public CPPointW {
public:
    CPAddressPointW(const CPId& sourceId, std::uint16_t code) : CPPointW(sourceId, code) {}

    std::uint16_t getClassId() const override { return kClassAddressPointRegular; }
    int getFamily() const override { return kFamilyAddressPoint; }
    /// The texts to their offsets and the road to its final id; E_FAIL when
    /// one names nothing in the file.
    HRESULT resolveReferences(const CPIdTranslation& translation) override;
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

    CPId road = nullSourceId();       // the null reference for none
    std::uint32_t houseNumberId = 0;  // temporary string ids; 0 for none
    std::uint32_t extraTextId = 0;
    std::uint32_t streetId = 0;

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassAddressPoint || classId == kClassAddressPointRegular || CPPointW::answers(classId);
    }
};

/// Builds a regular address-point record from final values.
class CPAddressPointCoder : public base::CPStorableObjectW {
public:
    std::int32_t x = 0, y = 0;
    std::uint32_t road = 0;                                    // final object id, 0 for none
    std::uint32_t houseNumber = 0, extraText = 0, street = 0;  // string offsets

    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;
};

/// The points that one address point name lists at most: its count is 16 bits.
inline constexpr std::size_t kMaxPointsOfAName = 0xFFFF;

/// A name shared by address points, with the list of those points. It is
/// placed by the box of its points.
class CPAddressPointNameW : public CPSpatialObjectW {
public:
    CPAddressPointNameW(const CPId& sourceId, std::uint16_t code) : CPSpatialObjectW(sourceId, code) {}

    std::uint16_t getClassId() const override { return kClassAddressPointNameRegular; }
    SPBoxW getBoundingBox() const override { return box; }
    base::SPIntPoint getCenter() const override;
    bool intersects(const SPBoxW& rect) const override { return box.intersects(rect); }
    HRESULT scale(std::int32_t numerator, std::int32_t denominator) override;
    HRESULT finishGeometry() override { return box.isEmpty() ? base::E_FAIL : base::S_OK; }
    HRESULT resolveReferences(const CPIdTranslation& translation) override;
    /// E_FAIL for more points than the 16-bit count holds.
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

    /// Lists a point and widens the box by it.
    void addPoint(const CPAddressPointW& point);

    std::uint32_t nameId = 0;
    std::vector<CPId> points;
    SPBoxW box;

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassAddressPointName || classId == kClassAddressPointNameRegular ||
               CPSpatialObjectW::answers(classId);
    }
};

}  // namespace manager
