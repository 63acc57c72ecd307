#pragma once

// Which feature codes the scene draws, and how, under the active profile at the current scale. The resolver
// condenses the kernel's profile into one presentation record per drawn code, rebuilds that table only when the
// scale changes, and serves the quadtree (which codes to load) and the engine (the record of each object group).

#include "base/containers/ref_count.h"
#include "device/engine3d/map_rect.h"
#include "device/engine3d/presentation_record.h"
#include "styling/presentation_cache.h"
#include "styling/profile.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace device {

/// The feature codes that a profile presents.
class CPFeatureCodeCollector3D {
public:
    virtual ~CPFeatureCodeCollector3D() = default;
    /// Lists the codes of the profile of a graphic-database class id; the count, 0 when there is no such profile.
    virtual int collect(int profileId) = 0;

    const std::vector<std::uint16_t>& codes() const { return m_codes; }
    void clear() { m_codes.clear(); }

protected:
    std::vector<std::uint16_t> m_codes;
};

/// Walks the profile's object types and their feature-code entries in the profile's order. Codes 10100 to 10199
/// are listed twice: raised by 300 where they are met, and as themselves at the end.
class CPProfileCodeCollector3D : public CPFeatureCodeCollector3D {
public:
    int collect(int profileId) override;
};

class CPPresentationResolverBase3D {
public:
    /// The capacity the quadtree passes when it only asks for the count.
    static constexpr int kQueryCapacity = 0x7FFF;

    CPPresentationResolverBase3D() = default;
    virtual ~CPPresentationResolverBase3D() = default;
    CPPresentationResolverBase3D(const CPPresentationResolverBase3D&) = delete;
    CPPresentationResolverBase3D& operator=(const CPPresentationResolverBase3D&) = delete;

    /// Forgets the listed codes and the prepared table, so that the next request rebuilds.
    virtual void reset();
    /// Switches the profile; the prepared table stays until `reset`.
    virtual void setProfile(int profileId) = 0;
    virtual CPFeatureCodeCollector3D* createCollector() = 0;
    /// Fills records for the codes; the number filled. `rect` is not used.
    virtual int resolveCodes(int count, const std::uint16_t* codes, const SPQuadRect* rect, int scale,
                             IPPresentation* records, int* maxPriority) = 0;
    /// The number of feature codes drawn at the scale; with a buffer also copies them (at most capacity).
    /// Always writes the largest priority seen.
    virtual int getFeatureCodes(const SPQuadRect* rect, int scale, std::uint16_t* codes, int capacity,
                                int* maxPriority);

    int preparedScale() const { return m_nScale; }
    int recordCount() const { return m_nRecords; }
    const IPPresentation* findRecord(std::uint16_t code) const;

protected:
    void freeTable();

    int m_nScale = -1;
    std::vector<std::uint16_t> m_pCodes;
    std::vector<IPPresentation> m_pRecords;
    int m_nRecords = 0;
    /// Feature code to its position in the record table.
    std::unordered_map<std::uint16_t, std::size_t> m_mapRecords;
    std::unique_ptr<CPFeatureCodeCollector3D> m_pCollector;
    int m_nMaxPriority = 0;
};

class CPPresentationResolver3D : public CPPresentationResolverBase3D {
public:
    CPPresentationResolver3D() = default;

    void setProfile(int profileId) override;
    CPFeatureCodeCollector3D* createCollector() override;
    int resolveCodes(int count, const std::uint16_t* codes, const SPQuadRect* rect, int scale, IPPresentation* records,
                     int* maxPriority) override;
    /// Resolves one code into the record; true when the code itself has a presentation at the scale.
    virtual bool resolveCode(std::uint16_t code, int scale, IPPresentation& record);

    int profileId() const { return m_nProfileId; }
    const base::CPSmartPtr<styling::CPProfile>& profile() const { return m_pProfile; }

private:
    int m_nProfileId = -1;
    base::CPSmartPtr<styling::CPProfile> m_pProfile;
    styling::CPPresentationCache m_cache;
};

/// Codes 10400 to 10499 are presented as the code 300 below them; all others as themselves.
constexpr std::uint16_t presentationCodeOf(std::uint16_t code) {
    return code >= 10400 && code <= 10499 ? static_cast<std::uint16_t>(code - 300) : code;
}

}  // namespace device
