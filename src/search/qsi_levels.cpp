/*
 * Runs the search levels for administrative units, points of interest, street names, address-point
 * names, drawing names and objects of chosen feature codes. A level is cleared with `reset`, given
 * its texts, and started with `search`, which prepares the base searcher and gathers candidates
 * from index tables, from field candidates or from a walk over feature codes. `accept` decides
 * whether a candidate fits and may set its distance, and `rate` writes a score into its result
 * key. Index words serve the table queries, while the split query words and the plain text serve
 * `accept` and `rate`, so a setter must keep these forms in step.
 */
#include "search/qsi_levels.h"

#include "base/text/text_routines.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "features/address_point.h"
#include "features/admin_unit_alike.h"
#include "features/drawing_objects.h"
#include "features/poi.h"
#include "features/road.h"

#include <algorithm>
#include <functional>
#include <set>

namespace device {

using base::CPSmartPtr;
using base::CPString;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

namespace {

// The buffer has 256 units and a text at most 255, which leaves room for the terminating zero.
constexpr unsigned kTextCapacity = 256;
constexpr int kMaxText = 255;

/// A text of an object read into a buffer of 256 units; nothing when it cannot be read.
std::optional<std::u16string> readText(const std::function<HRESULT(char16_t*, unsigned)>& get) {
    char16_t buffer[kTextCapacity] = {};
    if (base::failed(get(buffer, kTextCapacity))) return std::nullopt;
    // The forced zero in the last unit bounds the string even if the getter filled the whole
    // buffer.
    buffer[kTextCapacity - 1] = 0;
    return std::u16string(buffer);
}

CPString asString(const std::u16string& text) { return CPString(text.c_str()); }

/// A level searched by one name table: the objects the table names for the words, or, where no file has the table,
/// every object of the level's feature codes.
HRESULT searchByNameTable(CPQSISearcher& searcher, AbortFn abort, int table, CPIndexWords& words, bool test) {
    if (base::failed(searcher.prepare(abort, true))) return E_FAIL;
    // The table counts as present when one file of any data set has it; the walk over the feature
    // codes is the fallback for when none does.
    if (!CPQSIFiles::has(table, -1)) {
        if (base::failed(searcher.collectObjects(false)) || base::failed(searcher.searchFeatureCodes(abort)))
            return E_FAIL;
        return S_OK;
    }
    CPQSIQuery query(&searcher);
    CPIdList ids;
    // A failure of the query is passed on unchanged, whereas other failures here become E_FAIL.
    const HRESULT hr = query.run(table, words, ids, abort, &searcher.m_strCountry);
    if (base::failed(hr)) return hr;
    return base::failed(searcher.addIndexHits(abort, ids, test)) ? E_FAIL : S_OK;
}

/// A level searched by every object of its feature codes, into a result set emptied first.
HRESULT searchWholeCodes(CPQSISearcher& searcher, CPQSIResultSet* resultSet, AbortFn abort) {
    // With no result set there is nothing to fill, and that counts as success.
    if (!resultSet) return S_OK;
    searcher.m_pResultSet = resultSet;
    resultSet->clear();
    if (base::failed(searcher.prepare(abort, true)) || base::failed(searcher.collectObjects(false)) ||
        base::failed(searcher.searchFeatureCodes(abort)))
        return E_FAIL;
    return S_OK;
}

/// 100 for an object whose name matches the searched one, else 10.
void rateByName(CPGUIDKey& key, const std::u16string& name) {
    CPSmartPtr<CPObject> object = key.getObject();
    // An object that can no longer be fetched gets the low score, the same as one whose name
    // differs.
    key.score = object && scoreNameMatches(objectName(*object), asString(name)) ? 100 : 10;
}

bool containsFolded(const std::u16string& text, const std::u16string& part) {
    return base::wcsFindFolded(text.c_str(), part.c_str(), false) != nullptr;
}

std::u16string cut(const CPString& text) {
    return std::u16string(text.getTextPtr(), static_cast<std::size_t>(std::min(text.getLength(), kMaxText)));
}

/// The test flag of the index paths: the query holds something that the
/// index words alone do not check.
bool checkFlag(const CPQSISearcher& s, bool withSettlement) {
    return s.m_bHouseNumberGiven || s.m_bNeighbourhoodGiven || s.m_bPostcodeGiven ||
           (withSettlement && s.m_bSettlementGiven);
}

/// The points of a road line, for the neighbourhood tests.
std::vector<geometry::CPPOINT> linePoints(CPObject& object) {
    std::vector<geometry::CPPOINT> points;
    auto* line = objectAs<data::CPLine>(&object, data::kClassLine);
    int count = 0;
    if (!line || base::failed(line->getPointCount(&count)) || count <= 0) return points;
    points.resize(static_cast<std::size_t>(count));
    if (base::failed(line->copyPoints(points.data(), &count, false))) points.clear();
    points.resize(static_cast<std::size_t>(std::max(count, 0)));
    return points;
}

}  // namespace

// Compares the parts that `splitHouseNumber` yields. A query with number 12 and second 14 needs
// both equal; a query with number 12 alone fits an object that has 12 as its number or as its
// second. A query with neither part fits nothing, so callers test for an empty text first. A rest
// in the query must also occur in the object's rest, compared with folding.
bool houseNumberFits(std::u16string_view query, std::u16string_view object) {
    SPHouseNumber q, o;
    splitHouseNumber(query, q);
    splitHouseNumber(object, o);
    bool fits = false;
    if (!q.number.empty() && !q.second.empty()) {
        fits = o.number == q.number && o.second == q.second;
    } else if (!q.number.empty()) {
        fits = (!o.number.empty() && o.number == q.number) || (!o.second.empty() && o.second == q.number);
    } else {
        fits = !o.second.empty() && o.second == q.second;
    }
    if (fits && !q.rest.empty()) fits = !o.rest.empty() && containsFolded(o.rest, q.rest);
    return fits;
}

// The wide setters convert with this and hand over to the narrow ones, so both kinds of input
// produce their words along one path.
std::string foldedAnsi(const CPString& text) {
    return foldToCodePage(std::u16string_view(text.getTextPtr(), text.getLength()), getAnsiCodePage(), 256);
}

// Derives all three forms from the same narrow text: index words for the tables, wide text for
// scoring and query words for `accept`. An empty text empties the earlier search, since each form
// is replaced or cleared.
void setSearchText(std::string_view narrow, CPIndexWords& indexWords, std::u16string& text, CPQueryWords& words) {
    indexWords = indexWordsOf(narrow, 2);
    text = fromCodePage(narrow, getAnsiCodePage(), kMaxText + 1);
    words.clear();
    splitQueryWords(text, words);
}

// ---- administrative units --------------------------------------------------

int CPQSIAdminUnitSearcher::accept(CPObject& object, double*) {
    // Objects of other classes and units with a nonzero flag are refused. The distance is left as
    // it was, because `search` makes the neighbourhood test itself.
    auto* unit = objectAs<features::CPAdminUnitAlike>(&object, features::kClassAdminUnitAlike);
    return unit && unit->getFlag() == 0 ? 1 : 0;
}

void CPQSIAdminUnitSearcher::rate(CPGUIDKey& key) {
    // The first item of the highest field decides between 90 and 20. Without such an item, a
    // postcode query at settlement level gives 90; in other cases the score already in the key
    // stays.
    if (m_nHighestField >= 1 && !m_fieldItems[m_nHighestField].empty()) {
        CPSmartPtr<CPObject> object = key.getObject();
        const CPString name = object ? objectName(*object) : CPString();
        key.score = scoreNameMatches(name, asString(m_fieldItems[m_nHighestField].front())) ? 90 : 20;
    } else if (!m_strPostcode.isEmpty() && m_nHighestField == kSettlementField) {
        key.score = 90;
    }
}

// Goes through the candidates of the highest field given and looks at no index table itself.
// Without a result set it does no searching and just answers whether the caller wants to stop.
HRESULT CPQSIAdminUnitSearcher::search(CPQSIResultSet* resultSet, AbortFn abort, bool clearFirst) {
    if (resultSet) {
        m_pResultSet = resultSet;
        if (clearFirst) resultSet->clear();
        if (base::failed(prepare(abort, true)) || base::failed(collectObjects(false))) return E_FAIL;
        int count = 0;
        const CPIdList candidates = m_nHighestField >= 1 ? m_fieldCandidates[m_nHighestField] : CPIdList();
        for (const data::IDObject_t id : candidates) {
            CPSmartPtr<CPObject> object = data::fetchObjectById(id);
            if (!object) continue;
            double distance = 0.0;
            if (!accept(*object, &distance)) {
                // The reference is dropped before the purge, as an object still held here would
                // keep its region in use.
                object = nullptr;
                data::purgeUnusedRegions();
                continue;
            }
            CPGUIDKey key;
            fillResultKey(key, object.get(), true);
            if (!m_bNested) rate(key);
            if (hasNeighbourhood()) {
                geometry::CPPOINT position{};
                // Under a neighbourhood only units that are points can pass, and the measured
                // distance orders them. Otherwise the distance stays 0 and the key gets a postcode
                // instead.
                auto* point = objectAs<data::CPPoint>(object.get(), data::kClassPoint);
                if (!point || base::failed(point->getPosition(&position)) || !neighbourhoodTest(position, &distance))
                    continue;
            } else {
                key.postcode = getResultPostcode(*object);
            }
            if (!countAccepted(count)) return S_OK;
            const std::uint32_t value = distanceKey(distance);
            base::ignoreResult(resultSet->add(groupOf(*object), &value, key), kAddWithKeyCannotFail);
        }
    }
    // The stop request is looked at after the loop. A stopped search empties the result set, so no
    // partial list is left.
    const bool stop = abort && abort() != 0;
    if (stop && resultSet) resultSet->clear();
    releaseFoundObjects();
    return stop ? E_FAIL : S_OK;
}

// ---- points of interest ------------------------------------------------------

void CPQSIPOISearcher::reset() {
    CPQSISearcher::reset();
    m_szName.clear();
    m_szStreet.clear();
    m_szHouseNumber.clear();
    m_nameWords.clear();
    m_streetWords.clear();
    m_nameIndexWords.clear();
    m_streetIndexWords.clear();
    m_settlementWords.clear();
}

// The four text setters return false when the text yields no index words, though the text itself
// is stored even then.
bool CPQSIPOISearcher::setName(const CPString& text) { return setNameA(foldedAnsi(text).c_str()); }
bool CPQSIPOISearcher::setNameA(const char* text) {
    setSearchText(text ? text : "", m_nameIndexWords, m_szName, m_nameWords);
    return !m_nameIndexWords.empty();
}
bool CPQSIPOISearcher::setStreet(const CPString& text) { return setStreetA(foldedAnsi(text).c_str()); }
bool CPQSIPOISearcher::setStreetA(const char* text) {
    setSearchText(text ? text : "", m_streetIndexWords, m_szStreet, m_streetWords);
    return !m_streetIndexWords.empty();
}
void CPQSIPOISearcher::setHouseNumber(const CPString& text) {
    m_szHouseNumber = cut(text);
    // The flag is set for an empty number too. It makes `search` run `accept` on index hits, where
    // an empty number is then skipped.
    m_bHouseNumberGiven = 1;
}

int CPQSIPOISearcher::accept(CPObject& object, double* distance) {
    auto* poi = objectAs<features::CPPOI>(&object, features::kClassPOI);
    if (!poi) return 0;
    // A query that goes no further than the country skips this test. Otherwise a point of interest
    // without a readable settlement is refused, as it cannot be placed among the candidates.
    if (m_bAnyField && m_nHighestField > kCountryField) {
        CPSmartPtr<features::CPAdminUnitAlike> settlement;
        if (base::failed(poi->getSettlement(&settlement)) || !settlement || !isWithinCandidates(settlement.get()))
            return 0;
    }
    const int codePage = object.getCodePage();
    if (!m_szName.empty()) {
        const auto name = readText([&](char16_t* b, unsigned n) { return poi->getName(b, n); });
        if (!name || !matchWords(codePage, name->c_str(), m_nameWords, false, countryIds())) return 0;
    }
    if (!m_szStreet.empty()) {
        const auto street = readText([&](char16_t* b, unsigned n) { return poi->getStreet(b, n); });
        if (!street || !matchWords(codePage, street->c_str(), m_streetWords, true, countryIds())) return 0;
    }
    if (!m_szHouseNumber.empty()) {
        const auto number = readText([&](char16_t* b, unsigned n) { return poi->getStreetNumber(b, n); });
        if (!number || !houseNumberFits(m_szHouseNumber, *number)) return 0;
    }
    // The location tests come after the text tests, so a distance is measured just for objects
    // whose texts already fit.
    if (hasNeighbourhood()) {
        geometry::CPPOINT position{};
        if (base::failed(poi->getPosition(&position)) || !neighbourhoodTest(position, distance)) return 0;
    }
    // The route test receives the same distance variable as the neighbourhood test before it.
    if (m_pRoute && !m_pRoute->isNear(object, m_dRouteDistance, distance, m_nRouteFlag)) return 0;
    return 1;
}

void CPQSIPOISearcher::rate(CPGUIDKey& key) {
    CPSmartPtr<CPObject> object = key.getObject();
    auto* poi = objectAs<features::CPPOI>(object.get(), features::kClassPOI);
    if (!poi) return;
    // A text that cannot be read is scored as an empty one, so one missing field does not stop the
    // scoring.
    const auto text = [&](auto get) { return asString(readText(get).value_or(std::u16string())); };
    const CPString name = text([&](char16_t* b, unsigned n) { return poi->getName(b, n); });
    const CPString settlement = text([&](char16_t* b, unsigned n) { return poi->getSettlementName(b, n); });
    const CPString street = text([&](char16_t* b, unsigned n) { return poi->getStreet(b, n); });
    // The score is a sum of three parts. A matching name with a street that does not match gives
    // 100 + 30 plus the settlement's score; with both matching it is 100 + 80 plus that score.
    int score = scoreNameMatches(name, asString(m_szName)) ? 100 : 10;
    score += settlementScore(settlement);
    score += scoreNameMatches(street, asString(m_szStreet)) ? 80 : 30;
    key.score = static_cast<std::uint16_t>(score);
}

HRESULT CPQSIPOISearcher::runFieldQueries(CPQSIQuery& query, SPFieldHits& hits, AbortFn abort) {
    const std::pair<int, CPIndexWords*> fields[] = {{kQsiPOINames, &m_nameIndexWords},
                                                    {kQsiPOIStreets, &m_streetIndexWords},
                                                    {kQsiPOISettlements, &m_settlementWords}};
    for (const auto& [kind, words] : fields) {
        // Fields without words get no list, so a position in `hits.lists` does not tell which
        // field it belongs to. A field that has words but no hits keeps its empty list, which
        // becomes the smallest and leaves no results.
        if (words->empty()) continue;
        hits.lists.emplace_back();
        const HRESULT hr = query.run(kind, *words, hits.lists.back(), abort, &m_strCountry);
        if (base::failed(hr)) return hr;
    }
    // The shortest list drives the intersection and keeps its order; the others are sorted for
    // lookup. With sizes 500, 40 and 40 the second list is chosen, because a later one must be
    // strictly shorter to replace it.
    for (std::size_t i = 0; i < hits.lists.size(); ++i)
        if (hits.smallest < 0 || hits.lists[i].size() < hits.lists[static_cast<std::size_t>(hits.smallest)].size())
            hits.smallest = static_cast<int>(i);
    if (hits.lists.size() > 1)
        for (std::size_t i = 0; i < hits.lists.size(); ++i)
            if (static_cast<int>(i) != hits.smallest) std::sort(hits.lists[i].begin(), hits.lists[i].end());
    return S_OK;
}

// Keeps the ids of the shortest list that all other lists contain as well. It relies on
// `runFieldQueries` having sorted those others and set `smallest`; a negative value means that no
// field had words.
HRESULT CPQSIPOISearcher::addFieldHits(AbortFn abort, const SPFieldHits& hits, bool test) {
    if (hits.smallest < 0) return S_OK;
    std::set<data::IDObject_t> seen;
    int count = 0;
    for (const data::IDObject_t id : hits.lists[static_cast<std::size_t>(hits.smallest)]) {
        // A query can name an object more than once; the set lets it through the first time, so it
        // neither appears twice nor counts twice.
        if (!seen.insert(id).second) continue;
        bool everywhere = true;
        for (std::size_t i = 0; i < hits.lists.size() && everywhere; ++i) {
            if (static_cast<int>(i) == hits.smallest) continue;
            const CPIdList& other = hits.lists[i];
            everywhere = (!other.empty() && other.back() == id) ||
                         CPQSIQuery::containsId(other, id, 0, static_cast<int>(other.size()) - 1);
        }
        if (!everywhere) continue;
        CPSmartPtr<CPObject> object = data::fetchObjectById(id);
        if (!object) continue;
        // The tables hold ids of any feature code, so unless the type's own codes are in use an
        // object outside the chosen set is dropped here.
        if (!m_bUseTypeFeatureCodes && !m_featureCodeSet.count(object->getFeatureCode())) continue;
        double distance = 0.0;
        if (test && !accept(*object, &distance)) continue;
        CPGUIDKey key;
        fillResultKey(key, object.get(), true);
        // Counting comes before adding, so the hit that is refused is not added and the search
        // ends as a success with what it has.
        if (!countAccepted(count)) return S_OK;
        if (!m_bNested) rate(key);
        const std::uint32_t value = distanceKey(distance);
        if (m_pResultSet) base::ignoreResult(m_pResultSet->add(groupOf(*object), &value, key), kAddWithKeyCannotFail);
        // The caller is asked when the accepted count is a multiple of 10000. Hits added before a
        // stop remain in the result set.
        if (count % 10000 == 0 && abort && abort() != 0) {
            releaseFoundObjects();
            return E_FAIL;
        }
    }
    return S_OK;
}

HRESULT CPQSIPOISearcher::search(CPQSIResultSet* resultSet, AbortFn abort, bool clearFirst) {
    if (!resultSet) return S_OK;
    m_pResultSet = resultSet;
    if (clearFirst) resultSet->clear();
    // Settlement alone does not ask for `accept` on index hits, as its words have a table of their
    // own here. A route does, since no table knows about distance to it.
    const bool check = m_pRoute || checkFlag(*this, false);
    if (base::failed(prepare(abort, true))) return E_FAIL;
    const bool names = CPQSIFiles::hasPOINames(-1), streets = CPQSIFiles::hasPOIStreets(-1),
               settlements = CPQSIFiles::hasPOISettlements(-1);
    // The field tables are used when some file has a street or settlement table and suitable words
    // are given. With a table of names alone, or no table, the sources are walked instead.
    if ((streets || settlements) && (!m_nameIndexWords.empty() || ((streets || names) && !m_settlementWords.empty()) ||
                                     ((names || settlements) && !m_streetIndexWords.empty()))) {
        CPQSIQuery query(this);
        SPFieldHits hits;
        const HRESULT hr = runFieldQueries(query, hits, abort);
        if (base::failed(hr)) return hr;
        return addFieldHits(abort, hits, check);
    }
    // The loop runs over a copy, so changes to `m_sources` by the calls inside it cannot disturb
    // the iteration.
    const std::vector<SPSource> sources = m_sources;
    for (const SPSource& source : sources) {
        // The result limit holds across all sources: once the set is full, the remaining sources
        // are not opened.
        if (resultSet->getCount() > kSearchResultLimit - 1) break;
        if (!source.cache || source.cache->getFileKind() != 0) continue;
        if (base::succeeded(collectObjectsOfSource(source.cache->getFileIndex(), true))) {
            base::ignoreResult(
                searchFeatureCodes(abort),
                "the walk of the sources answers 0 whatever a source gave; what it found stays in the results");
            setSourceSearched(source.cache->getFileIndex());
        }
    }
    return S_OK;
}

// ---- streets -----------------------------------------------------------------

void CPQSIRoadNameSearcher::reset() {
    CPQSISearcher::reset();
    m_szStreet.clear();
    m_streetWords.clear();
    m_streetIndexWords.clear();
}

bool CPQSIRoadNameSearcher::setStreet(const CPString& text) { return setStreetA(foldedAnsi(text).c_str()); }
bool CPQSIRoadNameSearcher::setStreetA(const char* text) {
    setSearchText(text ? text : "", m_streetIndexWords, m_szStreet, m_streetWords);
    return !m_streetIndexWords.empty();
}

int CPQSIRoadNameSearcher::accept(CPObject& object, double* distance) {
    auto* name = objectAs<features::CPRoadName>(&object, features::kClassRoadName);
    if (!name) return 0;
    if (m_bAnyField && m_nHighestField > kCountryField) {
        CPSmartPtr<features::CPAdminUnitAlike> unit;
        if (base::failed(name->getAdminUnit(&unit)) || !unit || !isWithinCandidates(unit.get())) return 0;
    }
    if (!m_szStreet.empty()) {
        const auto text = readText([&](char16_t* b, unsigned n) { return name->getName(b, n); });
        if (!text || text->empty()) {
            // A road name without text fits just one search, the one for `kNoStreetName`, compared
            // with folding; the word match is not asked.
            if (base::wcsCompareFolded(m_szStreet.c_str(), kNoStreetName, false) != 0) return 0;
        } else if (!matchWords(object.getCodePage(), text->c_str(), m_streetWords, true, countryIds())) {
            return 0;
        }
    }
    if (hasNeighbourhood()) {
        // A road name has no position of its own, so its roads stand in for it: the name passes
        // when a point of one of their lines lies in the neighbourhood.
        features::CPObjectArray roads;
        base::ignoreResult(
            name->getRoads(roads),
            "a list that cannot be read stays empty or short, and what follows works with what it holds");
        bool near = false;
        for (std::uint32_t i = 0; i < roads.getSize() && !near; ++i) {
            if (!roads[i]) continue;
            // Both loops end with the first point that passes, so the distance belongs to that
            // point and not necessarily to the closest one.
            for (const geometry::CPPOINT& p : linePoints(*roads[i]))
                if ((near = neighbourhoodTest(p, distance))) break;
        }
        if (!near) return 0;
    }
    return 1;
}

void CPQSIRoadNameSearcher::rate(CPGUIDKey& key) {
    CPSmartPtr<CPObject> object = key.getObject();
    auto* name = objectAs<features::CPRoadName>(object.get(), features::kClassRoadName);
    if (!name) return;
    CPSmartPtr<features::CPAdminUnitAlike> unit;
    // 20 stays when a settlement or other field was asked for but the name has no readable unit.
    // If no field was asked for, an empty name is scored instead. A missing unit with a matching
    // street then gives 20 + 80 = 100.
    int score = 20;
    if (base::succeeded(name->getAdminUnit(&unit)) && unit) {
        score = settlementScore(objectName(*unit));
    } else if (!(m_nHighestField >= 1 && !m_fieldItems[m_nHighestField].empty())) {
        score = settlementScore(CPString());
    }
    const CPString text =
        asString(readText([&](char16_t* b, unsigned n) { return name->getName(b, n); }).value_or(std::u16string()));
    score += scoreNameMatches(text, asString(m_szStreet)) ? 80 : 30;
    key.score = static_cast<std::uint16_t>(score);
}

HRESULT CPQSIRoadNameSearcher::search(CPQSIResultSet* resultSet, AbortFn abort, bool clearFirst) {
    if (!resultSet) return S_OK;
    m_pResultSet = resultSet;
    if (clearFirst) resultSet->clear();
    // The road name table checks just the street words, so here a given settlement also makes
    // `accept` necessary.
    const bool check = checkFlag(*this, true);
    return searchByNameTable(*this, abort, kQsiRoadNames, m_streetIndexWords, check);
}

// ---- address-point names --------------------------------------------------------

void CPQSIAddressPointNameSearcher::reset() {
    CPQSISearcher::reset();
    m_szName.clear();
    m_nameWords.clear();
    m_nameIndexWords.clear();
}

bool CPQSIAddressPointNameSearcher::setName(const CPString& text) { return setNameA(foldedAnsi(text).c_str()); }
bool CPQSIAddressPointNameSearcher::setNameA(const char* text) {
    setSearchText(text ? text : "", m_nameIndexWords, m_szName, m_nameWords);
    return !m_nameIndexWords.empty();
}

namespace {

std::optional<std::u16string> addressPointNameText(CPObject& object) {
    auto* name = objectAs<features::CPAddressPointName>(&object, kClassIdAddressPointName);
    if (!name) return std::nullopt;
    return readText([&](char16_t* b, unsigned n) { return name->getText(b, static_cast<int>(n)); });
}

}  // namespace

int CPQSIAddressPointNameSearcher::accept(CPObject& object, double*) {
    // An empty search text lets an object through before its class is looked at.
    if (m_szName.empty()) return 1;
    const auto name = addressPointNameText(object);
    return name && matchWords(object.getCodePage(), name->c_str(), m_nameWords, true, countryIds()) ? 1 : 0;
}

void CPQSIAddressPointNameSearcher::rate(CPGUIDKey& key) {
    CPSmartPtr<CPObject> object = key.getObject();
    // A missing object or an object of another class is scored as an empty name.
    const auto name = object ? addressPointNameText(*object) : std::nullopt;
    key.score = scoreNameMatches(asString(name.value_or(std::u16string())), asString(m_szName)) ? 100 : 10;
}

HRESULT CPQSIAddressPointNameSearcher::search(CPQSIResultSet* resultSet, AbortFn abort, bool clearFirst) {
    if (!resultSet) return S_OK;
    m_pResultSet = resultSet;
    if (clearFirst) resultSet->clear();
    // The test flag is fixed to true, so index hits are compared with the full name text whatever
    // else the query holds.
    return searchByNameTable(*this, abort, kQsiAddressPointNames, m_nameIndexWords, true);
}

// ---- names of drawing objects -------------------------------------------------

void CPQSIDrawingNameSearcher::reset() {
    CPQSISearcher::reset();
    m_szName.clear();
    m_nameWords.clear();
}

void CPQSIDrawingNameSearcher::setName(const CPString& text) {
    // Sets no index words, because this level walks its feature codes and queries no name table.
    m_szName = cut(text);
    m_nameWords.clear();
    splitQueryWords(m_szName, m_nameWords);
}

int CPQSIDrawingNameSearcher::accept(CPObject& object, double* distance) {
    auto* name = objectAs<features::CPDrawingName>(&object, features::kClassDrawingName);
    if (!name) return 0;
    // The drawing behind the name is fetched just when its place matters, so a search by text
    // alone does not load it. If it is needed and missing, the name is refused.
    CPSmartPtr<CPObject> drawing;
    if ((m_bAnyField && m_nHighestField > kCountryField) || hasNeighbourhood()) {
        if (base::failed(name->getObject(&drawing)) || !drawing) return 0;
    }
    auto* shape = objectAs<data::CPSpatialObject>(drawing.get(), data::kClassSpatialObject);
    if (m_bAnyField && m_nHighestField > kCountryField) {
        geometry::CPPointGeometry lo, hi;
        if (!shape || base::failed(shape->getBounds(&lo, &hi))) return 0;
        bool meets = false;
        for (const data::IDObject_t id : m_fieldCandidates[std::max(m_nHighestField, 0)]) {
            CPSmartPtr<CPObject> candidate = data::fetchObjectById(id);
            auto* area = objectAs<data::CPSpatialObject>(candidate.get(), data::kClassSpatialObject);
            geometry::CPPointGeometry clo, chi;
            if (!area || base::failed(area->getBounds(&clo, &chi))) continue;
            const auto &a = *lo.getPoint(), &b = *hi.getPoint(), &c = *clo.getPoint(), &d = *chi.getPoint();
            // Two boxes meet when they overlap on both axes, and touching edges count: x from 0 to
            // 10 meets x from 10 to 20. One meeting candidate is enough. This compares bounding
            // boxes, not outlines.
            if (a.x <= d.x && c.x <= b.x && a.y <= d.y && c.y <= b.y) {
                meets = true;
                break;
            }
        }
        if (!meets) return 0;
    }
    if (!m_szName.empty()) {
        const auto text = readText([&](char16_t* b, unsigned n) { return name->getName(b, n); });
        if (!text || !matchWords(object.getCodePage(), text->c_str(), m_nameWords, false, countryIds())) return 0;
    }
    if (hasNeighbourhood()) {
        auto* point = objectAs<data::CPPoint>(drawing.get(), data::kClassPoint);
        geometry::CPPOINT position{};
        // A point drawing gives its own position; other shapes, and points whose position cannot
        // be read, use the middle of their bounds. Bounds of x 100 to 300 and y 0 to 50 give (200,
        // 25).
        if (point ? base::failed(point->getPosition(&position)) : true) {
            geometry::CPPointGeometry lo, hi;
            if (!shape || base::failed(shape->getBounds(&lo, &hi))) return 0;
            position = {(lo.getPoint()->x + hi.getPoint()->x) / 2, (lo.getPoint()->y + hi.getPoint()->y) / 2};
        }
        if (!neighbourhoodTest(position, distance)) return 0;
    }
    return 1;
}

void CPQSIDrawingNameSearcher::rate(CPGUIDKey& key) { rateByName(key, m_szName); }

// The last argument is ignored: the result set is emptied in either case, so this level cannot add
// to earlier results.
HRESULT CPQSIDrawingNameSearcher::search(CPQSIResultSet* resultSet, AbortFn abort, bool) {
    return searchWholeCodes(*this, resultSet, abort);
}

// ---- objects of chosen feature codes ----------------------------------------------

void CPQSIFeatureCodeSearcher::reset() {
    CPQSISearcher::reset();
    m_szName.clear();
    m_nameWords.clear();
}

void CPQSIFeatureCodeSearcher::setName(const CPString& text) {
    m_szName = cut(text);
    m_nameWords.clear();
    splitQueryWords(m_szName, m_nameWords);
}

void CPQSIFeatureCodeSearcher::setNameA(const char* text, int codePage) {
    // Null counts as an empty text, which removes the name condition. The converted text goes
    // through `setName`, so the limit of 255 units applies here too.
    setName(CPString(fromCodePage(text ? text : "", codePage, 257).c_str()));
}

int CPQSIFeatureCodeSearcher::accept(CPObject& object, double* distance) {
    // Works for any object that offers a search name, whatever its class; an object that does not
    // is refused even when no name is searched.
    auto* searchable = objectAs<features::IPSearchable>(&object, features::kClassSearchable);
    if (!searchable) return 0;
    if (!m_szName.empty()) {
        const auto text = readText([&](char16_t* b, unsigned n) { return searchable->getSearchName(b, n); });
        if (!text || !matchWords(object.getCodePage(), text->c_str(), m_nameWords, false, countryIds())) return 0;
    }
    if (hasNeighbourhood()) {
        // Just point objects can pass a neighbourhood test here; there is no fallback to the
        // middle of the bounds as for drawings.
        auto* point = objectAs<data::CPPoint>(&object, data::kClassPoint);
        geometry::CPPOINT position{};
        if (!point || base::failed(point->getPosition(&position)) || !neighbourhoodTest(position, distance)) return 0;
    }
    return 1;
}

void CPQSIFeatureCodeSearcher::rate(CPGUIDKey& key) { rateByName(key, m_szName); }

HRESULT CPQSIFeatureCodeSearcher::search(CPQSIResultSet* resultSet, AbortFn abort, bool) {
    // As with drawing names, the set is emptied first whatever the caller passes.
    return searchWholeCodes(*this, resultSet, abort);
}

}  // namespace device
