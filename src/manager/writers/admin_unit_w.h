#pragma once

// Administrative units of the data file being written: a named unit of one
// level (2 voivodeship, 3 county, 4 commune) with its label point, the unit
// it lies in and its outline. The regular record holds a byte of no meaning
// to the readers, the label point as two signed 32-bit values, the text
// offset of the name, three bytes left zero, the level (low nibble) and
// kind (high nibble), a flag byte, the reference of the parent unit, and the
// 16-bit relative offsets of the member list (0: none) and of the outline
// block, which follows them in the form of an area's block.

#include "manager/writers/shape_w.h"

#include <cstdint>

namespace manager {

inline constexpr std::uint16_t kClassAdminUnit = 501;
inline constexpr std::uint16_t kClassAdminUnitRegular = 502;

/// Unit levels as the readers count them.
inline constexpr std::uint8_t kUnitVoivodeship = 2;
inline constexpr std::uint8_t kUnitCounty = 3;
inline constexpr std::uint8_t kUnitCommune = 4;

class CPAdminUnitW : public CPAreaW {
public:
    using CPAreaW::CPAreaW;

    std::uint16_t getClassId() const override { return kClassAdminUnitRegular; }
    /// Units register with the settlements: both are the places that road
    /// names and points refer to.
    int getFamily() const override { return kFamilySettlement; }
    base::SPIntPoint getCenter() const override { return label; }
    HRESULT scale(std::int32_t numerator, std::int32_t denominator) override;
    /// The name to its offset and the parent to its final id; E_FAIL when
    /// one names nothing in the file.
    HRESULT resolveReferences(const CPIdTranslation& translation) override;
    /// E_FAIL when the outline does not fit a block.
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

    base::SPIntPoint label;
    std::uint32_t nameId = 0;  // temporary string id
    std::uint8_t level = kUnitCommune;
    std::uint8_t kind = 0;
    std::uint8_t flag = 0;
    /// The unit this one lies in; the null reference for none.
    CPId parent = nullSourceId();

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassAdminUnit || classId == kClassAdminUnitRegular || CPAreaW::answers(classId);
    }
};

}  // namespace manager
