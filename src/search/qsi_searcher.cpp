/*
 * Turns query texts into a search run and files what it finds in m_pResultSet. The texts become
 * items and words per field, and prepare derives from them the sources, the extent and a candidate
 * list per field. Results then come either from objects gathered in m_collections and walked by
 * feature code, or from index ids handed to addIndexHits; both paths count, rate and file each
 * record under a group and a distance key. Field numbers double as administrative levels, so
 * narrowing compares getLevel() with a field index. A nested searcher takes over the prepared
 * state through shareWithNested and skips the result limit and the rating.
 */
#include "search/qsi_searcher.h"

#include "base/text/text_routines.h"
#include "data/country_table.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data/search_text.h"
#include "features/address_point.h"
#include "features/admin_unit_alike.h"
#include "features/poi.h"
#include "features/road.h"
#include "features/road_search.h"
#include "metadata/obj_metadata_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace device {

using base::CPSmartPtr;
using base::CPString;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

namespace {

// Caches with a file index from here up are taken as sources without a country test, and
// walkFeatureCodes registers no region for them.
constexpr int kFirstMemoryFileIndex = 240;
constexpr int kTextCapacity = 256;
constexpr int kPoiTextCapacity = 4096;
constexpr int kLevelRegion = 2;
constexpr int kLevelCounty = 3;
// The abort function is asked once per this many accepted results, after the result has been
// filed.
constexpr int kPollEvery = 10000;
constexpr std::uint16_t kClassAdminUnitType = 501;
constexpr std::uint16_t kClassSettlementType = 503;
// Polish for "no name"; it stands in for a settlement whose own name is empty.
constexpr char16_t kUnnamed[] = u"Bez nazwy";

// A failed call and a missing parent look the same to the callers: both give null, which ends
// their climb.
CPSmartPtr<CPObject> parentOf(features::CPAdminUnitAlike& unit) {
    CPSmartPtr<CPObject> parent;
    if (base::failed(unit.getParent(&parent))) parent = nullptr;
    return parent;
}

bool isSettlementItem(const std::vector<std::u16string>& items) { return !items.empty(); }

}  // namespace

// Capacity counts UTF-16 units including the final zero, so 256 leaves room for 255. An
// administrative unit answers with its unit name or, if that fails, with an empty string; only
// other objects fall back to the display name.
CPString objectName(CPObject& object, unsigned capacity) {
    if (capacity == 0) return CPString();
    std::vector<char16_t> buffer(capacity, u'\0');
    auto* unit = objectAs<features::CPAdminUnitAlike>(&object, features::kClassAdminUnitAlike);
    if (unit) {
        if (base::failed(unit->getUnitName(buffer.data(), capacity))) return CPString();
    } else if (base::failed(object.getName(buffer.data(), capacity)) || buffer[0] == 0) {
        // An address point has no name of its own: it is listed by its street and number.
        buffer[0] = 0;
        if (base::failed(object.getDisplayName(buffer.data(), capacity))) return CPString();
    }
    // Ends the text even when the name filled the whole buffer, since the string built next reads
    // up to a zero.
    buffer.back() = 0;
    return CPString(buffer.data());
}

// A last digit of 0 counts as 10, so 1203 gives 3 and 1200 gives 10. The larger value comes first
// when compareResultsByScore meets equal scores.
int priorityOfFeatureCode(std::uint16_t code) {
    const int digit = code % 10;
    return digit == 0 ? 10 : digit;
}

CPQSISearcher::CPQSISearcher(int classId, int layer) : m_nClassId(classId), m_nLayer(layer) {}

CPQSISearcher::~CPQSISearcher() { releaseFoundObjects(); }

void CPQSISearcher::reset() {
    m_pResultSet = nullptr;
    m_rcExtent = base::SPDRect();
    m_pNeighbourhood = nullptr;
    m_pRouteNeighbourhood = nullptr;
    m_bAnyField = 0;
    // Slot 0 is left out because setQueryField never stores items below field 1.
    for (int i = 1; i < kQueryFieldCount; ++i) {
        m_fieldItems[i].clear();
        m_fieldItemWords[i].clear();
        m_fieldCandidates[i].clear();
        m_bFieldLoaded[i] = 0;
    }
    m_nHighestField = 0;
    m_adminFeatureCodes.clear();
    m_featureCodes.clear();
    m_sources.clear();
    releaseFoundObjects();
    m_bNested = 0;
    m_nCountryIds = 0;
    m_settlementWords.clear();
    m_featureCodeSet.clear();
    m_bHouseNumberGiven = m_bNeighbourhoodGiven = m_bSettlementGiven = m_bPostcodeGiven = 0;
}

// ---- the query fields -------------------------------------------------------

void CPQSISearcher::setQueryField(int field, const CPString& text) {
    // This comes before the check for empty text, so an empty text clears the country, while for
    // the item lists an empty text changes nothing.
    if (field == kCountryField) m_strCountry = text;
    if (field < 1 || field >= kQueryFieldCount || text.isEmpty()) return;
    const std::u16string whole(text.getTextPtr(), static_cast<std::size_t>(text.getLength()));
    std::size_t at = 0;
    // Splits at commas and skips empty pieces: "a,,b" gives the items "a" and "b". The last piece
    // sets `at` to one past the size, which ends the loop even when the text ends in a comma.
    while (at <= whole.size()) {
        std::size_t end = whole.find(u',', at);
        if (end == std::u16string::npos) end = whole.size();
        const std::u16string item = whole.substr(at, end - at);
        at = end + 1;
        if (item.empty()) continue;
        auto& items = m_fieldItems[field];
        if (std::find(items.begin(), items.end(), item) != items.end()) return;
        items.push_back(item);
        // Items and word lists grow together, so the same index in both belongs to one item.
        m_fieldItemWords[field].emplace_back();
        splitQueryWords(item, m_fieldItemWords[field].back());
    }
    // The index query works on the words of the whole settlement text, not on the single items.
    if (field == kSettlementField) {
        m_bSettlementUsable = 1;
        if (!setSettlementWords(text)) m_bSettlementUsable = 0;
    }
}

void CPQSISearcher::clearQueryField(int field) {
    if (field < 0 || field >= kQueryFieldCount) return;
    m_fieldItems[field].clear();
    m_fieldItemWords[field].clear();
    m_fieldCandidates[field].clear();
    if (field == kSettlementField) m_settlementWords.clear();
    m_bFieldLoaded[field] = 0;
    // Clearing any field drops the country ids as well; collectSources gathers them again when a
    // run is prepared.
    m_nCountryIds = 0;
}

bool CPQSISearcher::setSettlementWords(const CPString& text) {
    const std::string narrow =
        foldToCodePage(std::u16string_view(text.getTextPtr(), text.getLength()), getAnsiCodePage(), 256);
    return setSettlementWordsA(narrow.c_str());
}

bool CPQSISearcher::setSettlementWordsA(const char* text) {
    data::splitSearchWords(text ? text : "", m_settlementWords, getAnsiCodePage(), 1, true);
    m_bSettlementGiven = 1;
    // False only if the text left no words while the index files load; with at least one word,
    // load is not called here.
    return !(m_settlementWords.empty() && CPQSIFiles::load());
}

// Has three kinds of answer: 1 when the code was added, 0 when it was there already or the codes
// come from the object type, and a failed result when no object type is known for the code. A
// caller must not read it as a plain yes or no.
int CPQSISearcher::addFeatureCode(std::uint16_t code) {
    if (m_bUseTypeFeatureCodes) return 0;
    metadata::WORD type = 0;
    const HRESULT hr = metadata::getObjMetadataManager()->getObjectTypeOfFeatureCode(code, &type);
    if (base::failed(hr)) return hr;
    if (m_featureCodeSet.count(code)) return 0;
    m_featureCodes.push_back(code);
    m_featureCodeSet.insert(code);
    return 1;
}

// The type is looked up without the top bit, and the list then receives the code with that bit
// set, so 0x0123 is stored as 0x8123. A code already added in its plain form is not added a second
// time as a favourite.
int CPQSISearcher::addFavouriteFeatureCode(std::uint16_t code) {
    if (m_bUseTypeFeatureCodes) return 0;
    const auto plain = static_cast<std::uint16_t>(code & 0x7FFF);
    metadata::WORD type = 0;
    const HRESULT hr = metadata::getObjMetadataManager()->getObjectTypeOfFeatureCode(plain, &type);
    if (base::failed(hr)) return hr;
    if (m_featureCodeSet.count(plain)) return 0;
    const auto favourite = static_cast<std::uint16_t>(plain | 0x8000);
    m_featureCodes.push_back(favourite);
    m_featureCodeSet.insert(favourite);
    return 1;
}

void CPQSISearcher::setPostcodeText(const CPString& text) {
    m_strPostcode = text;
    m_bPostcodeGiven = 1;
}

void CPQSISearcher::setPostcodeTextA(const char* text, int codePage) {
    setPostcodeText(CPString(fromCodePage(text ? text : "", codePage, 257).c_str()));
}

void CPQSISearcher::clearSources() { m_sources.clear(); }

void CPQSISearcher::releaseFoundObjects() {
    // The collections are emptied before the purge, so that they no longer hold objects of the
    // regions it looks at.
    m_adminCollections.removeAll();
    m_collections.removeAll();
    data::purgeUnusedRegions();
}

// ---- preparing a run --------------------------------------------------------

bool CPQSISearcher::hasSettlementIndex() const { return CPQSIFiles::hasSettlementNames(-1); }

// The order matters: the index query must exist before candidates are loaded, the highest field
// must be known before the type codes are chosen, and all candidates must be loaded before any are
// narrowed. The highest field only grows here, so a new query needs reset first.
HRESULT CPQSISearcher::prepare(AbortFn abort, bool withCandidates) {
    const bool settlementIndex = hasSettlementIndex();
    if (settlementIndex) m_pQuery = new CPQSIQuery(this);
    for (int i = 1; i < kQueryFieldCount; ++i) {
        if (m_fieldItems[i].empty()) continue;
        m_bAnyField = 1;
        m_nHighestField = std::max(m_nHighestField, i);
    }
    // A postcode is resolved to settlements, so it sets the search to settlement level whatever
    // the fields say.
    if (!m_strPostcode.isEmpty()) m_nHighestField = kSettlementField;
    // Settlement codes join the administrative ones when the search reaches that level without a
    // settlement text, or when no index of settlement names exists to look a text up in.
    const bool withSettlements =
        (m_fieldItems[kSettlementField].empty() && m_nHighestField >= kSettlementField) || !settlementIndex;
    if (base::failed(loadTypeFeatureCodes(withSettlements))) return E_FAIL;
    // A nested searcher stops here: its extent, sources and candidates were copied from the outer
    // one and must not be worked out again.
    if (m_bNested) return S_OK;
    computeExtent();
    if (base::failed(collectSources()) || (abort && abort() != 0)) return E_FAIL;
    if (m_nHighestField < 1) return S_OK;
    if (abort && abort() != 0) return E_FAIL;
    if (withCandidates) {
        // A field whose candidates do not load stays unloaded, and the checks below answer for it.
        if (settlementIndex && isSettlementItem(m_fieldItems[kSettlementField])) (void)loadSettlementCandidates(abort);
        if (CPQSIFiles::hasPostcodes(-1) && !m_strPostcode.isEmpty()) (void)loadPostcodeCandidates(abort);
    } else {
        // Without candidates the settlement field is marked as loaded, so that a settlement text
        // passes the check below with an empty list.
        m_bFieldLoaded[kSettlementField] = 1;
    }
    // A field with text but no loaded candidates fails the run instead of being searched as if it
    // were empty. Field 1 is not part of this check.
    for (int i = 2; i < kQueryFieldCount; ++i)
        if (!m_fieldItems[i].empty() && !m_bFieldLoaded[i]) return E_FAIL;
    // Goes upwards because each field is tested against the nearest loaded field below it, whose
    // list must already be narrowed itself.
    for (int i = 1; i <= m_nHighestField; ++i)
        if (m_bFieldLoaded[i]) narrowCandidates(i);
    return S_OK;
}

// Fails only without a metadata manager; an unknown type simply adds no codes. When the codes come
// from the object type, those of m_nClassId replace whatever the list held before, in a nested
// searcher too.
HRESULT CPQSISearcher::loadTypeFeatureCodes(bool withSettlements) {
    metadata::CPObjMetadataManager* metadata = metadata::getObjMetadataManager();
    if (!metadata) return E_FAIL;
    const auto codesOf = [&](std::uint16_t type, std::vector<std::uint16_t>& out) {
        metadata::CPObjectTypeMetadata* meta = nullptr;
        if (base::failed(metadata->getObjectTypeMetadata(type, &meta)) || !meta) return;
        metadata::UINT count = 0;
        base::ignoreResult(
            meta->getFeatureCodeCount(&count),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        for (metadata::UINT i = 0; i < count; ++i) {
            metadata::CPFeatureCodeMetadata* code = nullptr;
            if (base::succeeded(meta->getFeatureCode(i, &code)) && code) out.push_back(code->getFeatureCode());
        }
    };
    if (!m_bNested) {
        m_adminFeatureCodes.clear();
        codesOf(kClassAdminUnitType, m_adminFeatureCodes);
        if (withSettlements) codesOf(kClassSettlementType, m_adminFeatureCodes);
    }
    if (m_bUseTypeFeatureCodes) {
        m_featureCodes.clear();
        codesOf(static_cast<std::uint16_t>(m_nClassId), m_featureCodes);
    }
    return S_OK;
}

// Keeps a candidate only if its ancestor at the nearest loaded lower level is itself a candidate
// there. With field 5 being narrowed, field 4 not loaded and field 3 loaded, the climb goes to
// level 3 and looks for that unit among the candidates of field 3. With no loaded field below, the
// list stays as it is.
void CPQSISearcher::narrowCandidates(int field) {
    int lower = field - 1;
    while (lower >= 1 && !m_bFieldLoaded[lower]) --lower;
    if (lower < 1) return;
    CPIdList& candidates = m_fieldCandidates[field];
    const CPIdList& allowed = m_fieldCandidates[lower];
    for (std::size_t i = 0; i < candidates.size();) {
        CPSmartPtr<CPObject> ancestor;
        CPSmartPtr<CPObject> object = data::fetchObjectById(candidates[i]);
        auto* unit = objectAs<features::CPAdminUnitAlike>(object.get(), features::kClassAdminUnitAlike);
        if (unit) ancestor = parentOf(*unit);
        // Climbs until the level is no longer above `lower`. A chain that jumps from level 4 to
        // level 2 has no unit at level 3, so the level test below rejects the candidate, as it
        // does one whose object cannot be fetched.
        while (auto* up = objectAs<features::CPAdminUnitAlike>(ancestor.get(), features::kClassAdminUnitAlike)) {
            if (up->getLevel() <= lower) break;
            ancestor = parentOf(*up);
        }
        bool keep = false;
        if (auto* up = objectAs<features::CPAdminUnitAlike>(ancestor.get(), features::kClassAdminUnitAlike)) {
            data::IDObject_t id = 0;
            ancestor->getId(&id);
            keep = up->getLevel() == lower && std::find(allowed.begin(), allowed.end(), id) != allowed.end();
        }
        // The index moves on only when the entry stays, because erasing shifts the next entry into
        // the same place.
        if (keep)
            ++i;
        else
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Climbs from the object to its unit at the level of the highest field and looks that unit up
// among the candidates. With highest field 3, an object at level 5 is judged by its level 3
// ancestor; one that starts at level 2 is rejected, as the climb never goes down.
int CPQSISearcher::isWithinCandidates(CPObject* object) {
    if (!object) return 0;
    CPSmartPtr<CPObject> reached(object);
    auto* unit = objectAs<features::CPAdminUnitAlike>(reached.get(), features::kClassAdminUnitAlike);
    while (unit && unit->getLevel() > m_nHighestField) {
        CPSmartPtr<CPObject> parent = parentOf(*unit);
        auto* up = objectAs<features::CPAdminUnitAlike>(parent.get(), features::kClassAdminUnitAlike);
        if (!up) break;
        reached = parent;
        unit = up;
    }
    // Covers objects that are not administrative units, chains that end too early or skip the
    // level, and a search without any field.
    if (!unit || unit->getLevel() != m_nHighestField || m_nHighestField < 1) return 0;
    data::IDObject_t reachedId = 0;
    reached->getId(&reachedId);
    data::IDObject_t parentId = 0;
    CPSmartPtr<CPObject> parent = parentOf(*unit);
    // A unit may lie under a parent of its own level; it then counts as found when that parent is
    // a candidate.
    if (auto* up = objectAs<features::CPAdminUnitAlike>(parent.get(), features::kClassAdminUnitAlike))
        if (up->getLevel() == unit->getLevel()) parent->getId(&parentId);
    for (const data::IDObject_t candidate : m_fieldCandidates[m_nHighestField])
        if (candidate == reachedId || (parentId != 0 && candidate == parentId)) return 1;
    return 0;
}

HRESULT CPQSISearcher::loadSettlementCandidates(AbortFn abort) {
    if (!m_pQuery) return E_FAIL;
    CPIdList ids;
    const HRESULT hr = m_pQuery->run(kQsiSettlementNames, m_settlementWords, ids, abort, &m_strCountry);
    for (const data::IDObject_t id : ids) m_fieldCandidates[kSettlementField].push_back(id);
    // An empty answer leaves the field unloaded, which prepare checks for a field that has text.
    if (!ids.empty()) m_bFieldLoaded[kSettlementField] = 1;
    return hr;
}

// The index keeps a postcode as its number split before the last three
// digits ("%02u-%03u"); a code typed as plain digits, as four-digit codes
// are written, is looked up in that form.
static std::string postcodeIndexKey(const std::string& typed) {
    const bool digits =
        !typed.empty() && std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Only four or five digits are rewritten: "9490" splits into 9 and 490 and becomes "09-490",
    // and "12345" becomes "12-345". The length limit also keeps std::stoul from overflowing and
    // the number within the five digits of the key.
    if (!digits || typed.size() < 4 || typed.size() > 5) return typed;
    const unsigned code = static_cast<unsigned>(std::stoul(typed));  // at most 99999
    char key[32];
    std::snprintf(key, sizeof key, "%02u-%03u", code / 1000, code % 1000);
    return key;
}

HRESULT CPQSISearcher::loadPostcodeCandidates(AbortFn abort) {
    if (m_strPostcode.isEmpty() || !m_pQuery) return S_OK;
    char narrow[16] = {};
    m_strPostcode.toMultiByte(narrow, sizeof(narrow), getAnsiCodePage());
    CPIndexWords words{postcodeIndexKey(narrow)};
    CPIdList ids;
    const HRESULT hr = m_pQuery->run(kQsiPostcodes, words, ids, abort, &m_strCountry);
    CPIdList& candidates = m_fieldCandidates[kSettlementField];
    // With a settlement text, the postcode hits are intersected with the settlements already
    // found, so loadSettlementCandidates has to run first. The flag is cleared and set again only
    // by a common id, so a settlement and a postcode that do not agree leave the field unloaded.
    if (!m_fieldItems[kSettlementField].empty()) {
        const CPIdList before = candidates;
        candidates.clear();
        m_bFieldLoaded[kSettlementField] = 0;
        for (const data::IDObject_t id : ids) {
            if (std::find(before.begin(), before.end(), id) == before.end()) continue;
            candidates.push_back(id);
            m_bFieldLoaded[kSettlementField] = 1;
        }
    } else {
        candidates.insert(candidates.end(), ids.begin(), ids.end());
        // Set even when the postcode found nothing; the field then counts as loaded with no
        // candidates.
        m_bFieldLoaded[kSettlementField] = 1;
    }
    return hr;
}

// A postcode of the index ("09-490") as the countries of its data file write
// it ("9490"); the key as it stands when they write none, or not one way.
static std::string writtenPostcode(const std::string& key, int fileIndex) {
    const auto digit = [&](std::size_t i) { return key[i] >= '0' && key[i] <= '9'; };
    // The size is tested first, so the digit tests never read past the end of a shorter key.
    if (key.size() != 6 || key[2] != '-' || !digit(0) || !digit(1) || !digit(3) || !digit(4) || !digit(5)) return key;
    const data::CPKVDFCache* file = data::CPKVDFCache::fromFileIndex(fileIndex);
    if (!file) return key;
    // The first call, without a buffer, only gives the number of ids, and the second fills the
    // list sized by it. A negative answer is taken as 0.
    std::vector<std::uint32_t> countries(static_cast<std::size_t>(std::max(file->getCountryIds(nullptr), 0)));
    file->getCountryIds(countries.data());
    // "09-490" becomes 9 * 1000 + 490 = 9490, the number the country format is applied to.
    const auto number = static_cast<std::uint32_t>(std::stoul(key.substr(0, 2)) * 1000 + std::stoul(key.substr(3)));
    const std::string written = data::formatCountryPostcode(number, countries);
    return written.empty() ? key : written;
}

CPString CPQSISearcher::getResultPostcode(CPObject& object) {
    if (m_bNested || !m_pQuery) return CPString();
    data::IDObject_t id = 0;
    object.getId(&id);
    // The low byte of an object id is its file index. This check comes before the typed postcode
    // is returned, so a result from a file without the query's current kind shows no postcode at
    // all.
    if (!m_pQuery->isKindPresent(static_cast<int>(id & 0xFF))) return CPString();
    if (!m_strPostcode.isEmpty()) return m_strPostcode;
    // Finds the unit to look up: an administrative unit is taken itself, a road name leads to its
    // unit, and an address point goes through its road and that road's name. For other objects, or
    // where a link is missing, the answer is empty.
    CPSmartPtr<CPObject> settlement;
    if (objectAs<features::CPAdminUnitAlike>(&object, features::kClassAdminUnitAlike)) {
        settlement = &object;
    } else if (auto* name = objectAs<features::CPRoadName>(&object, features::kClassRoadName)) {
        CPSmartPtr<features::CPAdminUnitAlike> unit;
        if (base::succeeded(name->getAdminUnit(&unit)) && unit) settlement = unit.get();
    } else if (auto* point = objectAs<features::CPAddressPoint>(&object, features::kClassAddressPoint)) {
        CPSmartPtr<CPObject> road = data::fetchObjectById(point->getRoadId());
        CPSmartPtr<CPObject> roadName;
        if (auto* r = objectAs<features::CPRoad>(road.get(), features::kClassRoad))
            if (base::succeeded(r->getRoadName(&roadName)) && roadName)
                if (auto* n = objectAs<features::CPRoadName>(roadName.get(), features::kClassRoadName)) {
                    CPSmartPtr<features::CPAdminUnitAlike> unit;
                    if (base::succeeded(n->getAdminUnit(&unit)) && unit) settlement = unit.get();
                }
    }
    auto* unit = objectAs<features::CPAdminUnitAlike>(settlement.get(), features::kClassAdminUnitAlike);
    // Units at level 9 or deeper are replaced by their parents until one of level 8 or less is
    // reached, and the postcode is looked up for that one.
    while (unit && unit->getLevel() >= 9) {
        settlement = parentOf(*unit);
        unit = objectAs<features::CPAdminUnitAlike>(settlement.get(), features::kClassAdminUnitAlike);
    }
    if (!unit) return CPString();
    data::IDObject_t settlementId = 0;
    settlement->getId(&settlementId);
    CPIndexWords postcodes;
    CPIdList ids{settlementId};
    // The lookup leaves the index query's own kind as it was.
    const int kind = m_pQuery->getKind();
    base::ignoreResult(m_pQuery->run(kQsiPostcodeLookup, postcodes, ids, nullptr, &m_strCountry),
                       "a lookup that fails finds no postcode, and the line stays empty");
    m_pQuery->setKind(kind);
    // A settlement with several postcodes gives no hint which one fits this result, so only a
    // single hit is shown.
    if (postcodes.size() != 1) return CPString();
    return CPString(
        fromCodePage(writtenPostcode(postcodes.front(), static_cast<int>(id & 0xFF)), getAnsiCodePage(), 64).c_str());
}

// ---- sources and gathering ----------------------------------------------

HRESULT CPQSISearcher::collectSources() {
    // Only appends to m_sources, so reset or clearSources must come before another run, or each
    // cache is listed twice. Without an object cache the list stays empty and the call still
    // succeeds.
    data::CPObjectCache* manager = data::objectCache();
    if (!manager) return S_OK;
    const auto& caches = manager->getCaches();
    CPQueryWords countryWords;
    if (!m_strCountry.isEmpty())
        splitQueryWords(std::u16string_view(m_strCountry.getTextPtr(), m_strCountry.getLength()), countryWords);
    for (std::uint32_t i = 0; i < caches.getSize(); ++i) {
        data::CPCache* cache = caches[i];
        if (!cache) continue;
        const int index = cache->getFileIndex();
        if (m_strCountry.isEmpty()) {
            if (cache->getFileKind() == 0) m_sources.push_back({cache, 0});
            continue;
        }
        if (index < 0 || index >= kFirstMemoryFileIndex) {
            m_sources.push_back({cache, 0});
            continue;
        }
        data::CPKVDFCache* file = data::CPKVDFCache::fromFileIndex(index);
        if (!file || file->getFileKind() != 0) continue;
        base::CPArray<CPString> names;
        base::ignoreResult(
            file->getCountryNames(names),
            "a list that cannot be read stays empty or short, and what follows works with what it holds");
        for (std::uint32_t n = 0; n < names.getSize(); ++n) {
            // One matching name is enough: the cache is added once and the break below skips the
            // file's other names.
            if (!matchWords(file->getCodePage(), names[n].getTextPtr(), countryWords, false, {})) continue;
            m_sources.push_back({cache, 0});
            std::uint32_t ids[256] = {};
            const int count = std::min(file->getCountryIds(nullptr), 256);
            file->getCountryIds(ids);
            // The ids of a file are taken together or not at all. The test counts ids that are
            // already listed too, so near the limit a file may be left out although its new ids
            // would fit.
            if (m_nCountryIds + count <= kMaxCountryIds) {
                for (int k = 0; k < count; ++k) {
                    const int id = static_cast<int>(ids[k]);
                    if (std::find(m_countryIds.begin(), m_countryIds.begin() + m_nCountryIds, id) ==
                        m_countryIds.begin() + m_nCountryIds)
                        m_countryIds[m_nCountryIds++] = id;
                }
            }
            break;
        }
    }
    return S_OK;
}

void CPQSISearcher::computeExtent() {
    bool set = false;
    const auto unite = [&](const base::SPDRect& r) {
        // The first rectangle replaces the extent instead of joining it, so that old bounds do not
        // leak into the new ones.
        if (set)
            m_rcExtent.unite(r);
        else
            m_rcExtent = r;
        set = true;
    };
    if (m_pNeighbourhood) unite(m_pNeighbourhood->getBounds());
    if (m_pRouteNeighbourhood) unite(m_pRouteNeighbourhood->getBounds());
    if (m_pRoute) unite(m_pRoute->getBounds());
    // With no neighbourhood and no route the extent reaches about a billion units each way, which
    // serves as no limit.
    if (!set) m_rcExtent.set(-1e9f, 999999999.0f, 999999999.0f, -1e9f);
}

// The layer form is bounded by m_rcExtent, while the feature code form hands the extent to no one
// and takes what the cache holds for the codes. With neither a layer nor codes, nothing is
// gathered.
HRESULT CPQSISearcher::collectObjects(bool byLayer) {
    for (const SPSource& source : m_sources) {
        if (byLayer) {
            base::ignoreResult(
                source.cache->getObjectsByLayer(m_nLayer, m_rcExtent, m_collections),
                "a list that cannot be read stays empty or short, and what follows works with what it holds");
        } else if (!m_featureCodes.empty()) {
            base::CPArray<std::uint16_t> codes;
            for (const std::uint16_t code : m_featureCodes) codes.add(code);
            base::ignoreResult(
                source.cache->getObjectsByFeatureCodes(codes, m_collections),
                "a list that cannot be read stays empty or short, and what follows works with what it holds");
        }
    }
    return S_OK;
}

HRESULT CPQSISearcher::collectObjectsOfSource(int fileIndex, bool byLayer) {
    // Fails for a file that is not among the sources, for example one that the country text ruled
    // out.
    SPSource* source = findSource(fileIndex);
    if (!source) return E_FAIL;
    if (byLayer) {
        base::ignoreResult(
            source->cache->getObjectsByLayer(m_nLayer, m_rcExtent, m_collections),
            "a list that cannot be read stays empty or short, and what follows works with what it holds");
    } else if (!m_featureCodes.empty()) {
        base::CPArray<std::uint16_t> codes;
        for (const std::uint16_t code : m_featureCodes) codes.add(code);
        base::ignoreResult(
            source->cache->getObjectsByFeatureCodes(codes, m_collections),
            "a list that cannot be read stays empty or short, and what follows works with what it holds");
    }
    return S_OK;
}

// The pointer leads into m_sources, so it is good only until that list changes.
CPQSISearcher::SPSource* CPQSISearcher::findSource(int fileIndex) {
    for (SPSource& source : m_sources)
        if (source.cache && source.cache->getFileIndex() == fileIndex) return &source;
    return nullptr;
}

void CPQSISearcher::setSourceSearched(int fileIndex) {
    if (SPSource* source = findSource(fileIndex)) source->searched = 1;
}

// ---- results ---------------------------------------------------------------

bool CPQSISearcher::countAccepted(int& count) {
    ++count;
    // The result that reaches the limit exactly is still accepted; the next one marks the query as
    // too general. The release then empties m_collections, so the caller must stop at once and not
    // touch a collection again.
    if (!m_bNested && count > kSearchResultLimit) {
        m_bTooGeneral = 1;
        releaseFoundObjects();
        return false;
    }
    return true;
}

std::uint32_t CPQSISearcher::distanceKey(double distance) {
    // Written as a negated comparison so that a distance that is not a number also gives 0. Large
    // values are capped because converting a double beyond the 32-bit range is undefined; in
    // between the fraction is cut, 12.9 giving 12.
    if (!(distance > 0.0)) return 0;
    if (distance >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(distance);
}

// Visits each accepted object once, by collection and then in the order of m_featureCodes. The
// codes therefore have to be filled before, by the caller or by loadTypeFeatureCodes.
void CPQSISearcher::walkFeatureCodes(const std::function<bool(CPSmartPtr<CPObject>& object, double distance)>& visit) {
    std::set<data::IDObject_t> seen;
    for (std::uint32_t c = 0; c < m_collections.getSize(); ++c) {
        data::CPObjectCollection* collection = m_collections[c].get();
        if (!collection) continue;
        const int fileIndex = collection->getFileIndex();
        if (fileIndex >= 0 && fileIndex < kFirstMemoryFileIndex)
            data::registerCachedRegion(fileIndex, collection->getRegionKey() & 0x7FFF);
        for (const std::uint16_t code : m_featureCodes) {
            data::SPCollectionPos it;
            if (base::failed(collection->findFirstOfFeatureCode(&it, code))) continue;
            while (it.position != 0) {
                CPSmartPtr<CPObject> object;
                if (base::failed(collection->getNextOfFeatureCode(&it, &object)) || !object) continue;
                data::IDObject_t id = 0;
                object->getId(&id);
                // The id is noted before the acceptance test, so an object met again in another
                // collection is neither tested nor visited twice, even if it was rejected.
                if (!seen.insert(id).second) continue;
                double distance = 0.0;
                if (!accept(*object, &distance)) continue;
                // Ends the whole walk, not just this collection. When the visitor stopped at the
                // limit, the collections have been released and `collection` must not be used any
                // more.
                if (!visit(object, distance)) return;
            }
        }
    }
}

HRESULT CPQSISearcher::searchFeatureCodes(AbortFn abort) {
    int count = 0;
    bool tooMany = false, aborted = false;
    walkFeatureCodes([&](CPSmartPtr<CPObject>& object, double distance) {
        CPGUIDKey key;
        fillResultKey(key, object.get(), true);
        if (!countAccepted(count)) {
            tooMany = true;
            return false;
        }
        if (!m_bNested) rate(key);
        const std::uint32_t value = distanceKey(distance);
        if (m_pResultSet) base::ignoreResult(m_pResultSet->add(groupOf(*object), &value, key), kAddWithKeyCannotFail);
        // The count is already at least 1, so the first question comes at 10000 results, not at
        // the start. Results filed before an abort stay in the set although the call fails.
        aborted = count % kPollEvery == 0 && abort && abort() != 0;
        return !aborted;
    });
    // Too many results: the objects found are released already and what was found stands.
    if (tooMany) return S_OK;
    releaseFoundObjects();
    return aborted ? E_FAIL : S_OK;
}

// Without `test` the acceptance check is skipped and the distance stays 0, so the records are
// filed under key 0. Ids whose object cannot be fetched are passed over and do not count towards
// the limit.
HRESULT CPQSISearcher::addIndexHits(AbortFn abort, const CPIdList& ids, bool test) {
    int count = 0;
    for (const data::IDObject_t id : ids) {
        CPSmartPtr<CPObject> object = data::fetchObjectById(id);
        if (!object) continue;
        // Most hits of a nested level fail the test: their keys are not filled.
        double distance = 0.0;
        if (test && !accept(*object, &distance)) continue;
        CPGUIDKey key;
        // The name is left out here: only an outer search builds it, through refreshDisplayName
        // below, and nested records keep an empty one.
        fillResultKey(key, object.get(), false);
        if (!countAccepted(count)) return S_OK;
        if (!m_bNested) {
            rate(key);
            refreshDisplayName(key);
            key.postcode = getResultPostcode(*object);
        }
        const std::uint32_t value = distanceKey(distance);
        if (m_pResultSet) base::ignoreResult(m_pResultSet->add(groupOf(*object), &value, key), kAddWithKeyCannotFail);
        if (count % kPollEvery == 0 && abort && abort() != 0) {
            releaseFoundObjects();
            return E_FAIL;
        }
    }
    return S_OK;
}

void CPQSISearcher::fillResultKey(CPGUIDKey& key, CPObject* object, bool withName) {
    // Starts from an empty record, so nothing of an earlier result remains; for a null object the
    // id stays 0.
    key = CPGUIDKey();
    if (!object) return;
    object->getId(&key.id);
    if (withName) buildDisplayName(key, *object, key.name);
    if (auto* poi = objectAs<features::CPPOI>(object, features::kClassPOI)) {
        std::vector<char16_t> text(kPoiTextCapacity, u'\0');
        if (base::succeeded(poi->getDescription(text.data(), kPoiTextCapacity))) {
            text.back() = 0;
            key.text = CPString(text.data());
        }
    }
    // Address points and road names are ranked by the feature code of their settlement, so a
    // street in a settlement whose code ends in 7 gets priority 7 whatever its own code is.
    std::uint16_t code = object->getFeatureCode();
    if (auto* point = objectAs<features::CPAddressPoint>(object, features::kClassAddressPoint))
        code = point->getSettlementFeatureCode();
    else if (auto* name = objectAs<features::CPRoadName>(object, features::kClassRoadName))
        code = name->getSettlementFeatureCode();
    key.priority = priorityOfFeatureCode(code);
}

// Only settlements get their county and region added; any other object shows its bare name.
void CPQSISearcher::buildDisplayName(CPGUIDKey&, CPObject& object, CPString& name) {
    if (!objectAs<CPObject>(&object, features::kClassSettlement)) {
        name = objectName(object, kTextCapacity);
        return;
    }
    const CPString own = objectName(object, 255);
    CPString region, county;
    auto* unit = objectAs<features::CPAdminUnitAlike>(&object, features::kClassAdminUnitAlike);
    CPSmartPtr<CPObject> parent = unit ? parentOf(*unit) : CPSmartPtr<CPObject>();
    // Follows the parents for at most 16 steps, so a chain that loops back on itself still ends.
    for (int guard = 0; parent && guard < 16; ++guard) {
        auto* up = objectAs<features::CPAdminUnitAlike>(parent.get(), features::kClassAdminUnitAlike);
        if (!up) break;
        if (up->getLevel() == kLevelRegion) region = objectName(*parent, kTextCapacity);
        if (up->getLevel() == kLevelCounty) county = objectName(*parent, kTextCapacity);
        parent = parentOf(*up);
    }
    name = own.isEmpty() ? CPString(kUnnamed) : own;
    // A county named like the settlement is not repeated: "Alfa" in county "Beta" and region
    // "Gamma" reads "Alfa, Beta, Gamma", but in a county "Alfa" it reads "Alfa, Gamma".
    if (!county.isEmpty() && county != own) name += CPString(u", ") + county;
    if (!region.isEmpty()) name += CPString(u", ") + region;
}

void CPQSISearcher::refreshDisplayName(CPGUIDKey& key) {
    CPSmartPtr<CPObject> object = data::fetchObjectById(key.id);
    // If the object can no longer be fetched, the name already in the record stays.
    if (object) buildDisplayName(key, *object, key.name);
}

// The two filters are alternatives: the first that contains the point supplies the distance, the
// neighbourhood before the route. With neither set the answer is false, so a caller has to find
// out itself whether any filter applies. On false the distance is left untouched.
bool CPQSISearcher::neighbourhoodTest(const geometry::CPPOINT& point, double* distance) {
    for (CPSearchNeighbourhood* filter : {m_pNeighbourhood.get(), m_pRouteNeighbourhood.get()}) {
        double d = 0.0;
        if (filter && filter->contains(point, &d)) {
            if (distance) *distance = d;
            return true;
        }
    }
    return false;
}

int CPQSISearcher::settlementScore(const CPString& settlementName) const {
    // Compares only with the first item of the highest field, giving 90 for a match and 20
    // otherwise. Without such a text a postcode search gives 90, as its candidates come from the
    // postcode itself, and any other search gives 0.
    if (m_nHighestField >= 1 && !m_fieldItems[m_nHighestField].empty())
        return scoreNameMatches(settlementName, CPString(m_fieldItems[m_nHighestField].front().c_str())) ? 90 : 20;
    return !m_strPostcode.isEmpty() && m_nHighestField == kSettlementField ? 90 : 0;
}

// Copies the state as it stands, so it has to run after this searcher's own prepare and before
// that of the nested one, which relies on the nested flag to stop early. Clearing the feature
// codes is harmless, as the nested prepare fills them from its object type.
void CPQSISearcher::shareWithNested(CPQSISearcher& nested) const {
    nested.m_bNested = 1;
    nested.m_sources = m_sources;
    nested.m_rcExtent = m_rcExtent;
    nested.m_bUseTypeFeatureCodes = 1;
    nested.m_featureCodes.clear();
    nested.m_bGroupByFeatureCode = 0;
    nested.m_pNeighbourhood = m_pNeighbourhood;
    nested.m_pRouteNeighbourhood = m_pRouteNeighbourhood;
    nested.m_bNeighbourhoodGiven = 1;
    for (int i = 1; i < kQueryFieldCount; ++i) {
        nested.m_fieldCandidates[i] = m_fieldCandidates[i];
        nested.m_bFieldLoaded[i] = m_bFieldLoaded[i];
    }
    nested.m_nHighestField = m_nHighestField;
    nested.m_bAnyField = m_bAnyField;
}

// ---- the orders of the result page --------------------------------------------

int compareResultsByDistance(const void* a, const void* b) {
    const float x = static_cast<const SPResultRow*>(a)->distance, y = static_cast<const SPResultRow*>(b)->distance;
    // Compares instead of returning a difference, since 0.4 - 0.0 cut to an int would make two
    // different distances equal.
    return x == y ? 0 : (x > y ? 1 : -1);
}

// Higher scores come first, then higher priorities, then names in ascending order without regard
// to case: score 90 with priority 2 goes before score 20 with priority 10.
int compareResultsByScore(const void* a, const void* b) {
    const CPGUIDKey& x = static_cast<const SPResultRow*>(a)->key;
    const CPGUIDKey& y = static_cast<const SPResultRow*>(b)->key;
    if (x.score != y.score) return x.score > y.score ? -1 : 1;
    if (x.priority != y.priority) return x.priority > y.priority ? -1 : 1;
    const CPString p = x.name, q = y.name;
    // Lower-cases copies, because makeLower works in place and the names in the rows are the ones
    // shown.
    CPString lowerP = p, lowerQ = q;
    lowerP.makeLower();
    lowerQ.makeLower();
    return lowerP.compare(lowerQ.getTextPtr());
}

}  // namespace device
