#pragma once

// Road names of the data file being written: the object that stands for one
// named street of a place. Its regular record holds, after a byte of no
// meaning to the readers, the 16-bit relative offset of its component list
// (a 16-bit count, then the 3-byte references of the aggregates that chain
// the street's roads), the text offsets of its name and second text, the
// reference of its administrative unit, its bounding box as four signed
// 32-bit values and the 8-bit relative offset of its listed objects.

#include "manager/writers/object_w.h"
#include "manager/writers/road_w.h"

#include <cstdint>
#include <vector>

namespace manager {

inline constexpr std::uint16_t kClassRoadNameRegular = 329;
inline constexpr std::uint16_t kClassRoadName = 339;

/// The family that the aggregates of road names register in.
inline constexpr int kFamilyRoadNameAggregate = 4;

/// What road names and route numbers have alike: the texts, the unit and
/// the aggregates they refer to, and a box that their roads widen.
class CPStreetObjectW : public CPSpatialObjectW {
public:
    CPStreetObjectW(const CPId& sourceId, std::uint16_t code) : CPSpatialObjectW(sourceId, code) {}

    /// Both register where roads look their names and numbers up.
    int getFamily() const override { return kFamilyRoadName; }
    SPBoxW getBoundingBox() const override { return box; }
    bool intersects(const SPBoxW& rect) const override { return box.intersects(rect); }
    base::SPIntPoint getCenter() const override;
    HRESULT scale(std::int32_t numerator, std::int32_t denominator) override;
    /// The texts to their offsets, the unit to a settlement (or, failing that,
    /// a road element) and the components to their aggregates, each to its
    /// final value. The null unit becomes final id 0. E_FAIL when one of them
    /// names nothing in the file.
    HRESULT resolveReferences(const CPIdTranslation& translation) override;
    /// E_FAIL without a box: the object is placed where its roads lie.
    HRESULT finishGeometry() override { return box.isEmpty() ? base::E_FAIL : base::S_OK; }

    /// Widens the box by one of the object's roads.
    void addRoad(const CPLineW& road) { box.widen(road.getBoundingBox()); }

    std::uint32_t nameId = 0;        // temporary string id of the name or number
    std::uint32_t secondTextId = 0;  // temporary string id; 0 for none
    /// The settlement or administrative unit; the null reference for none.
    CPId adminUnit = nullSourceId();
    std::vector<CPId> components;  // the aggregates that chain the roads
    SPBoxW box;

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassRoadName || CPSpatialObjectW::answers(classId);
    }
};

class CPRoadNameW : public CPStreetObjectW {
public:
    CPRoadNameW(const CPId& sourceId, std::uint16_t code) : CPStreetObjectW(sourceId, code) {}

    std::uint16_t getClassId() const override { return kClassRoadNameRegular; }
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassRoadNameRegular || CPStreetObjectW::answers(classId);
    }
};

/// Builds a regular road-name record from final values.
class CPRoadNameCoder : public base::CPStorableObjectW {
public:
    std::vector<std::uint32_t> components;  // final object ids
    std::uint32_t name = 0;                 // string offsets
    std::uint32_t secondText = 0;
    std::uint32_t adminUnit = 0;  // final object id, 0 for none
    SPBoxW box;

    /// E_FAIL for an empty box or more components than the 16-bit count holds.
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;
};

}  // namespace manager
