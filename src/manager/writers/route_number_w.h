#pragma once

// Route numbers of the data file being written (A1, S8, 12, E77): objects
// of their own that roads list, stored in the K3 record layout, whose box
// lies in the region's table of object boxes. The header byte says whether
// a unit reference follows (bit 0) and how many bytes the number's text
// offset (bits 1-2), the second text's offset (bits 3-4) and the component
// count (bits 5-6) take; then the unit reference, those three values, least
// significant byte first, and the 3-byte references of the components (the
// aggregates that chain the numbered roads).

#include "manager/writers/object_w.h"
#include "manager/writers/road_name_w.h"
#include "manager/writers/shape_w.h"

#include <cstdint>
#include <vector>

namespace manager {

inline constexpr std::uint16_t kClassRouteNumberK3 = 1299;

class CPRouteNumberW : public CPStreetObjectW {
public:
    CPRouteNumberW(const CPId& sourceId, std::uint16_t code) : CPStreetObjectW(sourceId, code) {}

    std::uint16_t getClassId() const override { return kClassRouteNumberK3; }
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassRouteNumberK3 || CPStreetObjectW::answers(classId);
    }
};

/// Builds a K3 route-number record from final values.
class CPRouteNumberCoder : public base::CPStorableObjectW {
public:
    std::uint32_t name = 0;  // string offsets
    std::uint32_t secondText = 0;
    std::uint32_t adminUnit = 0;            // final object id, 0 for none
    std::vector<std::uint32_t> components;  // final object ids

    /// E_FAIL for more components than three bytes count.
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;
};

}  // namespace manager
