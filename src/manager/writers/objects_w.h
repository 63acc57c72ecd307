#pragma once

// The objects that a point-of-interest import puts into a data file:
// settlements, points of interest and the ghosts that stand in one region
// for an object of another. Each is stored as a compact record whose text
// offsets and references take only the bytes their values need; the
// position is not in the record but in the region's table of object boxes.

#include "base/containers/storable.h"
#include "manager/writers/geometry_config.h"
#include "manager/writers/object_w.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace manager {

/// The bytes a compact record gives a value: none for 0, else 1 to 3.
inline std::uint8_t lengthCode(std::uint32_t value) {
    if (value == 0) return 0;
    if (value < 0x100) return 1;
    if (value < 0x10000) return 2;
    return 3;
}

/// A packed bit string and the number of bits it holds.
struct SPBitString {
    std::uint32_t bitCount = 0;
    std::vector<std::uint8_t> bytes;
};

/// Feature codes from this one on rank their settlements 1.
inline constexpr std::uint16_t kFirstUnrankedSettlementCode = 16051;
/// The flag of a settlement whose preparation succeeded.
inline constexpr std::uint8_t kSettlementPrepared = 0x40;
/// The flag of a settlement whose outline is that of the unit it refers to.
inline constexpr std::uint8_t kSettlementParentOutline = 0x10;

class CPGhostW : public CPSpatialObjectW {
public:
    explicit CPGhostW(CPSpatialObjectW& target);

    std::uint16_t getClassId() const override { return kClassGhost; }
    HRESULT resolveReferences(const CPIdTranslation&) override;
    SPBoxW getBoundingBox() const override { return target_->getBoundingBox(); }
    base::SPIntPoint getCenter() const override { return target_->getCenter(); }
    bool intersects(const SPBoxW& rect) const override { return target_->intersects(rect); }
    std::unique_ptr<CPGhostW> createGhost() override { return std::make_unique<CPGhostW>(*target_); }
    int isGhost() const override { return 1; }
    HRESULT prepareGeometry(const SPPrepareParams&) override { return base::S_OK; }
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

    CPSpatialObjectW* getTarget() const { return target_; }
    std::uint32_t targetId = 0;

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassObject || classId == kClassSpatial || classId == kClassGhost;
    }

private:
    CPSpatialObjectW* target_;  // not owned
};

/// A settlement: a named point, optionally with an outline of its own,
/// which its stored box then covers too.
class CPSettlementW : public CPPointW {
public:
    CPSettlementW(const CPId& sourceId, std::uint16_t code) : CPPointW(sourceId, code) {}

    /// The position's box, widened by the outline.
    SPBoxW getBoundingBox() const override;
    /// Whether the box meets the rectangle; a settlement with an outline
    /// leaves ghosts in the regions that its outline reaches into.
    bool intersects(const SPBoxW& rect) const override;
    /// The position and the outline.
    HRESULT scale(std::int32_t numerator, std::int32_t denominator) override;
    /// Takes rings in map units (each without its closing point) as the
    /// settlement's own outline; E_FAIL, the outline left as it was, when
    /// they do not fit a packed area.
    HRESULT setOutline(std::vector<std::vector<base::SPIntPoint>> rings);
    const std::vector<std::vector<base::SPIntPoint>>& getOutline() const { return outline_; }

    std::uint16_t getClassId() const override { return kClassSettlementV3; }
    int getFamily() const override { return kFamilySettlement; }
    HRESULT offsetIds(std::int32_t delta) override;
    HRESULT resolveReferences(const CPIdTranslation& translation) override;
    HRESULT encodeGeometry(const SPFileGeometryConfig& file, const SPRegionGeometryConfig& region) override;
    HRESULT checkGeometry(const SPFileGeometryConfig& file, const SPRegionGeometryConfig& region) const override;
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

    /// The rank in the settlement text index.
    std::uint32_t getRank() const { return featureCode < kFirstUnrankedSettlementCode ? featureCode % 10u : 1u; }

    std::uint32_t nameId = 0;
    std::uint32_t secondTextId = 0;
    CPId reference = nullSourceId();
    std::uint32_t value = 0;
    std::uint8_t flags = 0;
    SPBitString pointBits;
    SPBitString areaBits;  // the packed outline; none without one

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassSettlement || classId == kClassSettlementV3 || CPPointW::answers(classId);
    }

private:
    std::vector<std::vector<base::SPIntPoint>> outline_;
};

/// Slots of a point of interest's texts and references.
inline constexpr int kPOIName = 0;
inline constexpr int kPOIStreet = 2;
inline constexpr int kPOIText3 = 3;
inline constexpr int kPOIText4 = 4;
inline constexpr int kPOIMedia = 5;
inline constexpr int kPOISettlement = 0;

class CPPOIW : public CPPointW {
public:
    CPPOIW(const CPId& sourceId, std::uint16_t code);

    std::uint16_t getClassId() const override { return kClassPOIV3; }
    int getFamily() const override { return kFamilyPOI; }
    HRESULT resolveReferences(const CPIdTranslation& translation) override;
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

    base::CPSmartArrayW<CPId, CPId, CPId> references;
    base::CPSmartArrayW<std::uint32_t, std::uint32_t, std::uint32_t> texts;

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassPOI || classId == kClassPOIV3 || CPPointW::answers(classId);
    }
};

/// Builds a settlement's record inside its serialisation.
class CPSettlementCoder : public base::CPStorableObjectW {
public:
    std::uint8_t flags = 0;
    std::uint32_t nameOffset = 0;
    std::uint32_t secondTextOffset = 0;
    std::uint32_t value = 0;
    std::uint32_t reference = 0;  // bits 8-31 of the referenced settlement's final id
    const SPBitString* pointBits = nullptr;
    const SPBitString* areaBits = nullptr;

    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;
};

/// Builds a point of interest's record inside its serialisation.
class CPPOICoder : public base::CPStorableObjectW {
public:
    std::uint32_t name = 0, street = 0, text3 = 0, text4 = 0, media = 0;
    std::uint32_t references[3] = {0, 0, 0};  // final ids

    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;
};

}  // namespace manager
