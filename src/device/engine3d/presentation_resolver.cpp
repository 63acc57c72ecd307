/*
 * Turns a profile into a table of presentation records for one scale. setProfile lets the
 * collector list the profile's codes; the first getFeatureCodes at a new scale then resolves them
 * all through the presentation cache and keeps those that name a graphics-library object. Later
 * calls at that scale are served from the table. The scale, the record count and the largest
 * priority are shared between the two classes, and resolveCodes reads them to choose between the
 * table and the cache.
 */
#include "device/engine3d/presentation_resolver.h"

#include "mapview/gdb/presentation_set.h"
#include "metadata/obj_metadata_manager.h"
#include "styling/profile_manager.h"

#include <algorithm>

namespace device {

using base::CPSmartPtr;
using base::HRESULT;
using styling::CPFeatureCodePresentation;
using styling::CPObjectTypePresentation;

namespace {

// Codes of this band are drawn twice: once raised into the band 300 above, once as themselves.
constexpr std::uint16_t kRaisedBandFirst = 10100;
constexpr std::uint16_t kRaisedBandLast = 10199;
constexpr std::uint16_t kBandRaise = 300;
// The attributes of a feature code that a record can carry.
constexpr unsigned kAttributeQuery = 10;
constexpr int kLastAttribute = 9;
// The road network that routes are found on: every road class (1001 to 1022) once more, 20000 above. The map
// draws the streets from their road pieces and chains; the network lies under them in the lowest pass, and its
// bridges are drawn by the PC's map only, so the scene has nothing to show of it and does not load it.
constexpr std::uint16_t kRoutingRoadFirst = 21001;
constexpr std::uint16_t kRoutingRoadLast = 21022;

// Null is passed through, so callers can hand over whatever the cache gave them and test the
// result once.
const styling::CPOrdinaryPresentation* ordinary(styling::CPPresentation* presentation) {
    if (!presentation) return nullptr;
    return static_cast<const styling::CPOrdinaryPresentation*>(
        presentation->castTo(styling::kClassOrdinaryPresentation));
}

// Clamping keeps the order of priorities at the ends: 300 becomes 255, where a bare cast would
// wrap it to 44.
std::uint8_t priorityByte(int priority) { return static_cast<std::uint8_t>(std::clamp(priority, 0, 255)); }

}  // namespace

int CPProfileCodeCollector3D::collect(int profileId) {
    // Emptied before the profile is looked up, so a profile that is not loaded leaves no codes of
    // the one before.
    m_codes.clear();
    CPSmartPtr<styling::CPProfile> profile;
    base::ignoreResult(
        styling::CPProfileManager::getInstance()->getProfile(static_cast<styling::WORD>(profileId), profile),
        "a profile that is not loaded leaves it empty, which the next line tests");
    if (!profile) return 0;
    metadata::CPObjMetadataManager* catalogue = metadata::getObjMetadataManager();
    std::vector<std::uint16_t> band;
    base::CPPosition typePos;
    CPSmartPtr<CPObjectTypePresentation> type;
    for (HRESULT hr = profile->getFirstObjectTypePresentation(typePos, type); hr == base::S_OK && type;
         hr = profile->getNextObjectTypePresentation(typePos, type)) {
        metadata::CPObjectTypeMetadata* typeMetadata = nullptr;
        // An object type without metadata is passed over together with all its feature codes.
        if (base::failed(catalogue->getObjectTypeMetadata(type->getID(), &typeMetadata)) || !typeMetadata) continue;
        base::CPPosition codePos;
        CPSmartPtr<CPFeatureCodePresentation> entry;
        for (HRESULT h = type->getFirstFeatureCodePresentation(codePos, entry); h == base::S_OK && entry;
             h = type->getNextFeatureCodePresentation(codePos, entry)) {
            metadata::CPFeatureCodeMetadata* codeMetadata = nullptr;
            if (base::failed(catalogue->getFeatureCodeMetadata(entry->getID(), &codeMetadata)) || !codeMetadata)
                continue;
            const std::uint16_t code = codeMetadata->getFeatureCode();
            if (code >= kRoutingRoadFirst && code <= kRoutingRoadLast) continue;
            if (code >= kRaisedBandFirst && code <= kRaisedBandLast) {
                // Code 10150 is entered here as 10450. presentationCodeOf later takes 10450 back
                // to 10150, so both are looked up as the same presentation but get records of
                // their own.
                m_codes.push_back(static_cast<std::uint16_t>(code + kBandRaise));
                band.push_back(code);
            } else {
                m_codes.push_back(code);
            }
        }
    }
    // The unraised codes follow everything else: a profile with 10150 and then 1001 yields 10450,
    // 1001, 10150.
    m_codes.insert(m_codes.end(), band.begin(), band.end());
    return static_cast<int>(m_codes.size());
}

void CPPresentationResolverBase3D::freeTable() {
    m_pCodes.clear();
    m_pRecords.clear();
    m_mapRecords.clear();
    m_nRecords = 0;
}

void CPPresentationResolverBase3D::reset() {
    // The collector's list goes too, and getFeatureCodes does not collect it again. So setProfile
    // has to come after reset, not before it, if codes are to be listed.
    if (m_pCollector) m_pCollector->clear();
    freeTable();
    m_nScale = -1;
}

const IPPresentation* CPPresentationResolverBase3D::findRecord(std::uint16_t code) const {
    const auto found = m_mapRecords.find(code);
    // The pointer leads into the record table and holds only until that table is freed or rebuilt.
    return found == m_mapRecords.end() ? nullptr : &m_pRecords[found->second];
}

int CPPresentationResolverBase3D::getFeatureCodes(const SPQuadRect* rect, int scale, std::uint16_t* codes, int capacity,
                                                  int* maxPriority) {
    if (scale != m_nScale) {
        if (!m_pCollector) m_pCollector.reset(createCollector());
        m_nScale = scale;
        // The scale is already the new one here, so only the zeroed record count keeps
        // resolveCodes below from answering out of the table that is being built.
        freeTable();
        // resolveCode raises this member as it goes, which is why the call below passes no output
        // for the priority.
        m_nMaxPriority = 0;
        const std::vector<std::uint16_t> listed = m_pCollector ? m_pCollector->codes() : std::vector<std::uint16_t>();
        std::vector<IPPresentation> resolved(listed.size());
        const int found = listed.empty() ? 0
                                         : resolveCodes(static_cast<int>(listed.size()), listed.data(), rect, scale,
                                                        resolved.data(), nullptr);
        if (found > 0) {
            m_pRecords.reserve(static_cast<std::size_t>(found));
            // All slots are visited, not just the first `found`: resolveCodes leaves a cleared
            // record in the place of a code that is not drawn, so the filled ones are scattered.
            // The test on the object id drops those gaps.
            for (const IPPresentation& record : resolved) {
                if (record.own.glObjId == 0) continue;
                // A code listed twice keeps its first record.
                if (m_mapRecords.count(record.featureCode)) continue;
                m_mapRecords.emplace(record.featureCode, m_pRecords.size());
                m_pRecords.push_back(record);
                m_pCodes.push_back(record.featureCode);
            }
            m_nRecords = static_cast<int>(m_pRecords.size());
        }
    }
    if (codes) {
        // The buffer limits only the copy, not the result: with 120 records and a capacity of 50,
        // 50 codes are copied and 120 is returned. A negative capacity copies nothing.
        const int n = std::min(m_nRecords, std::max(capacity, 0));
        std::copy_n(m_pCodes.begin(), n, codes);
    }
    if (maxPriority) *maxPriority = m_nMaxPriority;
    return m_nRecords;
}

void CPPresentationResolver3D::setProfile(int profileId) {
    if (!m_pCollector) m_pCollector.reset(createCollector());
    if (m_pCollector) m_pCollector->collect(profileId);
    m_pProfile = nullptr;
    base::ignoreResult(
        styling::CPProfileManager::getInstance()->getProfile(static_cast<styling::WORD>(profileId), m_pProfile),
        "a profile that is not loaded leaves it empty, and the cache then resolves nothing");
    m_cache.setProfile(m_pProfile);
    m_cache.invalidate();
    m_nProfileId = profileId;
}

CPFeatureCodeCollector3D* CPPresentationResolver3D::createCollector() {
    return new (std::nothrow) CPProfileCodeCollector3D();
}

int CPPresentationResolver3D::resolveCodes(int count, const std::uint16_t* codes, const SPQuadRect*, int scale,
                                           IPPresentation* records, int* maxPriority) {
    int filled = 0;
    bool answered = false;
    // With a table ready for this scale the codes are alternatives: the first one that has a
    // record fills records[0] and the result is 1. For codes A, B, C with only B and C in the
    // table, B's record is given.
    if (scale == m_nScale && m_nRecords > 0 && count > 0) {
        for (int i = 0; i < count; ++i) {
            if (const IPPresentation* record = findRecord(codes[i])) {
                records[0] = *record;
                filled = 1;
                answered = true;
                break;
            }
        }
    }
    if (!answered) {
        // Without a table hit each code gets the record at its own position, and the result counts
        // the codes that are drawn, so it does not tell which positions are filled.
        for (int i = 0; i < count; ++i)
            if (resolveCode(codes[i], scale, records[i])) ++filled;
    }
    if (maxPriority) *maxPriority = m_nMaxPriority;
    return filled;
}

bool CPPresentationResolver3D::resolveCode(std::uint16_t code, int scale, IPPresentation& record) {
    const std::uint16_t looked = presentationCodeOf(code);
    // Cleared before any return, so a code that is not drawn leaves object id 0, by which
    // getFeatureCodes drops it.
    record.clear();
    const auto at = static_cast<styling::UINT>(scale);
    bool drawn = false;
    styling::CPPresentation* own = nullptr;
    base::ignoreResult(m_cache.getPresentation(looked, at, &own),
                       "the cache answers S_OK, with no presentation where none applies, which the lines below test");
    // A code whose threshold lies below the scale is off this map, with its labels: the cache leaves that test to
    // its callers. Without it every point of interest of a country would fill the scene before its roads.
    if (mapview::isBeyondThreshold(own, at)) return false;
    if (const auto* presentation = ordinary(own)) {
        // featureCode keeps the code asked for, while own.index holds the one looked up; they
        // differ for the raised band, for example 10450 and 10150.
        record.featureCode = code;
        record.own.index = looked;
        record.own.priority = priorityByte(presentation->getPriority());
        record.own.glObjId = static_cast<std::uint16_t>(presentation->getGLObjID());
        m_nMaxPriority = std::max(m_nMaxPriority, static_cast<int>(record.own.priority));
        drawn = true;
    }
    base::CPArray<CPSmartPtr<styling::CPPresentation>>* list = nullptr;
    base::ignoreResult(m_cache.getPresentations(looked, kAttributeQuery, at, &list),
                       "a miss leaves the output empty, which the lines below test");
    if (!list) return drawn;
    int used = 0;
    // The position in the list is the attribute number, starting at 1. Used entries are packed
    // without gaps: attributes 2 and 5 alone fill slots 0 and 1 with index 2 and 5, so a reader
    // must search by index, as findEntry does.
    for (int k = 1; k <= kLastAttribute && static_cast<unsigned>(k) < list->getSize(); ++k) {
        const auto* presentation = ordinary((*list)[static_cast<unsigned>(k)].get());
        if (!presentation) continue;
        SPPresentationEntry& entry = record.attributes[used++];
        entry.index = static_cast<std::uint16_t>(k);
        entry.priority = priorityByte(presentation->getPriority());
        entry.glObjId = static_cast<std::uint16_t>(presentation->getGLObjID());
        m_nMaxPriority = std::max(m_nMaxPriority, static_cast<int>(entry.priority));
    }
    record.attributeCount = static_cast<std::uint8_t>(used);
    // Only the code's own presentation counts: a record can carry attributes and still be reported
    // as not drawn.
    return drawn;
}

}  // namespace device
