/*
 * Finds house addresses and street crossings for a text query and puts the hits into a result set.
 * The address search runs nested name searches to gather candidate points, then tests, rates and
 * adds each point in a second pass. The crossing search gathers the road names that answer to
 * either street, intersects the roads of each pair from different streets and makes crossroad
 * objects in the object cache where they meet. Query texts are members, so they have to be set
 * before the search runs. The abort callback is polled between stages and at each 10000th hit, and
 * a nonzero answer ends the search with E_FAIL.
 */
#include "search/qsi_address_searchers.h"

#include "base/text/text_routines.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "features/address_point.h"
#include "features/crossroad.h"
#include "features/kvdf_regular_road.h"
#include "features/road.h"
#include "geometry/calculator/geom_calculator.h"
#include "geometry/geometry_collection.h"
#include "geometry/linear_geometry.h"
#include "geometry/point_geometry.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace device {

using base::CPSmartPtr;
using base::CPString;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

namespace {

// Length in UTF-16 units of the buffers that names and numbers are read into. The house number and
// extra text readers overwrite the last unit with zero, so a text that fills the buffer still
// ends.
constexpr unsigned kTextCapacity = 256;

// A failed read gives an empty string whatever the buffer holds, so callers compare against an
// empty name and need no error path of their own.
std::u16string textOf(HRESULT hr, const char16_t* buffer) {
    return base::succeeded(hr) ? std::u16string(buffer) : std::u16string();
}

/// The road name of a road, or null.
CPSmartPtr<CPObject> roadNameOfRoad(data::IDObject_t roadId) {
    // The smart pointer has to stay in scope while `r` is used, because `r` is only a view of the
    // object it holds.
    CPSmartPtr<CPObject> road = data::fetchObjectById(roadId);
    auto* r = objectAs<features::CPRoad>(road.get(), features::kClassRoad);
    CPSmartPtr<CPObject> roadName;
    if (!r || base::failed(r->getRoadName(&roadName))) return CPSmartPtr<CPObject>();
    return roadName;
}

/// The settlement of a road name, or null.
CPSmartPtr<CPObject> settlementOfRoadName(CPObject& roadName) {
    auto* name = objectAs<features::CPRoadName>(&roadName, features::kClassRoadName);
    CPSmartPtr<features::CPAdminUnitAlike> unit;
    if (!name || base::failed(name->getAdminUnit(&unit)) || !unit) return CPSmartPtr<CPObject>();
    return CPSmartPtr<CPObject>(unit.get());
}

// Value of the leading digits: "12a" gives 12, while "a12" and an empty text give 0. Callers take
// 0 as "no number".
long numberOf(const std::u16string& digits) {
    long value = 0;
    for (const char16_t c : digits) {
        if (c < u'0' || c > u'9') break;
        value = value * 10 + (c - u'0');
        // Stops the loop soon after a million, so a long run of digits cannot overflow `long`.
        if (value > 1000000) break;
    }
    return value;
}

}  // namespace

// ---- house addresses ---------------------------------------------------------

void CPQSIAddressPointSearcher::reset() {
    CPQSISearcher::reset();
    m_szStreet.clear();
    m_szHouseNumber.clear();
    m_szSecondText.clear();
    m_bNearestNumbers = 0;
}

// Runs the house number, extra text and neighbourhood tests in that order, each only when the
// query asks for it. `distance` is handed on to the neighbourhood test alone, so a caller has to
// initialise it. Answers 1 when no test refuses the point.
int CPQSIAddressPointSearcher::accept(CPObject& object, double* distance) {
    auto* point = objectAs<features::CPAddressPoint>(&object, features::kClassAddressPoint);
    if (!point) return 0;
    if (!m_szHouseNumber.empty()) {
        SPHouseNumber asked;
        splitHouseNumber(m_szHouseNumber, asked);
        // A lone "*" asks for any house number, so the point's own number is not even read and a
        // point whose number cannot be read still passes.
        if (!(asked.number == u"*" && asked.second.empty() && asked.rest.empty())) {
            char16_t buffer[kTextCapacity] = {};
            if (base::failed(point->getHouseNumber(buffer, kTextCapacity))) return 0;
            buffer[kTextCapacity - 1] = 0;
            if (!houseNumberFits(m_szHouseNumber, buffer)) return 0;
        }
    }
    if (!m_szSecondText.empty()) {
        char16_t buffer[kTextCapacity] = {};
        if (base::failed(point->getExtraText(buffer, kTextCapacity))) return 0;
        buffer[kTextCapacity - 1] = 0;
        if (!base::wcsFindFolded(buffer, m_szSecondText.c_str(), false)) return 0;
    }
    if (hasNeighbourhood()) {
        geometry::CPPOINT position{};
        if (base::failed(point->getPosition(&position)) || !neighbourhoodTest(position, distance)) return 0;
    }
    return 1;
}

// Scores 80 for a plain address search. When road names were searched too, points can come from a
// street that fits less well, so the point's own street name is compared again and a mismatch
// drops to 30. A point that cannot be read counts as an empty street name.
void CPQSIAddressPointSearcher::rate(CPGUIDKey& key) {
    if (!m_bAlsoRoadNames) {
        key.score = 80;
        return;
    }
    CPSmartPtr<CPObject> object = key.getObject();
    auto* point = objectAs<features::CPAddressPoint>(object.get(), features::kClassAddressPoint);
    char16_t buffer[kTextCapacity] = {};
    const std::u16string street = point ? textOf(point->getStreetName(buffer, kTextCapacity), buffer) : u"";
    key.score = scoreNameMatches(CPString(street.c_str()), CPString(m_szStreet.c_str())) ? 80 : 30;
}

// With type feature codes in use every point passes; otherwise the point's code has to be in the
// requested set.
bool CPQSIAddressPointSearcher::inRestriction(CPObject& point) const {
    return m_bUseTypeFeatureCodes || m_featureCodeSet.count(point.getFeatureCode()) != 0;
}

// Tells whether the road's settlement is among the query's candidates, and remembers the answer by
// road and by road name. With 50 points on 3 roads that share one name, the settlement is judged
// once, the other two roads take the name's verdict, and the remaining 47 points take their
// road's.
bool CPQSIAddressPointSearcher::settlementPasses(data::IDObject_t roadId, SPRoadVerdicts& verdicts) {
    // A query without a settlement field has no candidates to test against.
    if (m_nHighestField <= kCountryField) return true;
    // The entry goes in as false before anything is looked up. Each early `return false` below
    // therefore leaves a remembered refusal, and a road without a usable name is not looked up
    // again.
    const auto [road, newRoad] = verdicts.byRoad.try_emplace(roadId, false);
    if (!newRoad) return road->second;
    data::IDObject_t nameId = 0;
    CPSmartPtr<CPObject> roadName;
    if (features::peekRoadNameOfRoad(roadId, &nameId)) {
        // The roads of a street share its name: a name already judged needs no fetch.
        if (nameId == data::kNullObjectId) return false;
        if (const auto known = verdicts.byName.find(nameId); known != verdicts.byName.end())
            return road->second = known->second;
        roadName = data::fetchObjectById(nameId);
    } else {
        roadName = roadNameOfRoad(roadId);
    }
    if (!roadName) return false;
    // Needed for the path that fetched the name through its road, where `nameId` is still 0.
    // Without it all such names would share one verdict.
    roadName->getId(&nameId);
    const auto [name, newName] = verdicts.byName.try_emplace(nameId, false);
    if (newName) {
        CPSmartPtr<CPObject> settlement = settlementOfRoadName(*roadName);
        // A road name without a settlement is refused, not let through.
        name->second = settlement && isWithinCandidates(settlement.get());
    }
    road->second = name->second;
    return road->second;
}

// Adds a point that is an address within the feature code restriction. Null `verdicts` means that
// no settlement test is made here, either because the caller has made it already or because the
// path does without one.
void CPQSIAddressPointSearcher::addPoint(CPObject* point, CPPointList& list, SPRoadVerdicts* verdicts) {
    auto* address = objectAs<features::CPAddressPoint>(point, features::kClassAddressPoint);
    if (!address || !inRestriction(*point)) return;
    if (verdicts && !settlementPasses(address->getRoadId(), *verdicts)) return;
    list.emplace_back(point);
}

void CPQSIAddressPointSearcher::addNamedPoints(features::CPAddressPointName& name, CPPointList& list,
                                               SPRoadVerdicts& verdicts) {
    // Most points of a street's name lie in other settlements. Where a point's road can be read without making
    // the point, only the points that pass are fetched; the list still ends where a point cannot be fetched.
    std::vector<data::IDObject_t> ids;
    // E_NOTIMPL serves as the signal for the slow path, whether the name cannot list its ids or
    // the ids are not asked for because feature codes are restricted. Any other failure goes on
    // with the ids that were delivered.
    const HRESULT listed = m_bUseTypeFeatureCodes ? name.getAddressPointIds(ids) : base::E_NOTIMPL;
    if (listed == base::E_NOTIMPL) {
        features::CPObjectArray points;
        base::ignoreResult(
            name.getAddressPoints(points),
            "a list that cannot be read stays empty or short, and what follows works with what it holds");
        for (std::uint32_t i = 0; i < points.getSize(); ++i) addPoint(points[i].get(), list, &verdicts);
        return;
    }
    for (const data::IDObject_t id : ids) {
        data::IDObject_t road = 0;
        if (features::peekAddressPointRoad(id, &road)) {
            if (!settlementPasses(road, verdicts)) continue;
            CPSmartPtr<CPObject> point = data::fetchObjectById(id);
            if (!point) return;
            // The road has been judged just above, so null keeps `addPoint` from asking for the
            // verdict a second time.
            addPoint(point.get(), list, nullptr);
            continue;
        }
        CPSmartPtr<CPObject> point = data::fetchObjectById(id);
        if (!point) return;
        addPoint(point.get(), list, &verdicts);
    }
}

// Keeps the closest house numbers in four classes: odd below, odd above, even below and even above
// the number asked for. Asked for 12, house 15 is odd and 3 above, so it goes to class 1 with
// difference 3; house 10 is even and 2 below, so it goes to class 2 with difference 2.
void CPQSIAddressPointSearcher::noteNearest(CPObject& object, double distance) {
    auto* point = objectAs<features::CPAddressPoint>(&object, features::kClassAddressPoint);
    char16_t buffer[kTextCapacity] = {};
    if (m_szHouseNumber.empty() || !point || base::failed(point->getHouseNumber(buffer, kTextCapacity))) return;
    buffer[kTextCapacity - 1] = 0;
    SPHouseNumber asked, own;
    splitHouseNumber(m_szHouseNumber, asked);
    splitHouseNumber(buffer, own);
    // Both the question and the house may be ranges, so each end of one is measured against each
    // end of the other. A missing end reads as 0 and is skipped.
    const long queries[] = {numberOf(asked.number), numberOf(asked.second)};
    const long values[] = {numberOf(own.number), numberOf(own.second)};
    for (const long h : values) {
        if (h == 0) continue;
        for (const long q : queries) {
            if (q == 0) continue;
            const long d = h - q;
            const int cls = (h % 2 != 0 ? 0 : 2) + (d < 0 ? 0 : 1);
            const int diff = static_cast<int>(std::labs(d));
            // A larger difference is dropped, a smaller one empties the class first, and an equal
            // one joins those already there. If 15 is noted for 12 and 13 follows, 15 is thrown
            // out; a second house 13 is kept beside the first.
            if (m_nearestDiff[cls] >= 0 && diff > m_nearestDiff[cls]) continue;
            if (m_nearestDiff[cls] < 0 || diff < m_nearestDiff[cls]) {
                m_nearestObjects[cls].clear();
                m_nearestDistances[cls].clear();
            }
            m_nearestDiff[cls] = diff;
            m_nearestObjects[cls].emplace_back(&object);
            m_nearestDistances[cls].push_back(distance);
        }
    }
}

// Adds the noted houses of all four classes to the result set, under group 1 and with the same
// rating and postcode as regular hits.
HRESULT CPQSIAddressPointSearcher::addNearest(std::vector<data::IDObject_t>& added) {
    for (int cls = 0; cls < 4; ++cls) {
        if (m_nearestDiff[cls] < 0) continue;
        for (std::size_t i = 0; i < m_nearestObjects[cls].size(); ++i) {
            CPObject& object = *m_nearestObjects[cls][i];
            data::IDObject_t id = 0;
            object.getId(&id);
            // One house can sit in two classes: asked for 8-12, house 10 is 2 above 8 and 2 below
            // 12. The id check lets it into the results once.
            if (std::find(added.begin(), added.end(), id) != added.end()) continue;
            added.push_back(id);
            CPGUIDKey key;
            fillResultKey(key, &object, true);
            if (!m_bNested) rate(key);
            key.postcode = getResultPostcode(object);
            const std::uint32_t value = distanceKey(m_nearestDistances[cls][i]);
            base::ignoreResult(m_pResultSet->add(1, &value, key), kAddWithKeyCannotFail);
        }
    }
    return S_OK;
}

// Gathers all candidate points first and tests them afterwards. A null result set asks for no
// search and only releases the objects found before.
HRESULT CPQSIAddressPointSearcher::search(CPQSIResultSet* resultSet, AbortFn abort, bool clearFirst) {
    if (!resultSet) {
        releaseFoundObjects();
        return S_OK;
    }
    m_pResultSet = resultSet;
    if (clearFirst) resultSet->clear();
    // The result set has been emptied by now if `clearFirst` was set, so a query without a street
    // fails and leaves no old hits behind.
    if (m_szStreet.empty() || base::failed(prepare(abort, true))) return E_FAIL;

    CPQSIResultSet found;
    CPPointList points;
    if (base::failed(collectNamedPoints(found, points, abort))) return E_FAIL;
    if (abort && abort() != 0) {
        releaseFoundObjects();
        return E_FAIL;
    }
    if (m_bAlsoRoadNames && base::failed(collectStreetPoints(found, points, abort))) return E_FAIL;

    // A full result set counts as success: the hits added so far stand. An abort is reported as
    // E_FAIL, although hits added before it remain in the set.
    switch (addAccepted(*resultSet, points, abort)) {
    case Adding::kFull:
        return S_OK;
    case Adding::kAborted:
        releaseFoundObjects();
        return E_FAIL;
    case Adding::kDone:
        break;
    }
    for (int cls = 0; cls < 4; ++cls) {
        // -1 marks a class without a house. 0 would not do, since it is a real difference that
        // `noteNearest` can store.
        m_nearestDiff[cls] = -1;
        m_nearestObjects[cls].clear();
        m_nearestDistances[cls].clear();
    }
    releaseFoundObjects();
    return S_OK;
}

// Searches the address point names for the street and spreads each name found into its points.
// `found` is emptied by the nested search, so its records have to be turned into points before the
// next nested search uses it again.
HRESULT CPQSIAddressPointSearcher::collectNamedPoints(CPQSIResultSet& found, CPPointList& points, AbortFn abort) {
    base::CPSmartPtr<CPQSIAddressPointNameSearcher> names(new CPQSIAddressPointNameSearcher());
    shareWithNested(*names);
    names->setQueryField(kCountryField, m_strCountry);
    names->setName(CPString(m_szStreet.c_str()));
    if (base::failed(names->search(&found, abort, true))) return E_FAIL;
    // The verdicts live for this one call and are shared by all names found, because they hold
    // only for the current query's settlement candidates.
    SPRoadVerdicts verdicts;
    found.forEach([&](std::uint16_t, std::uint32_t, const CPGUIDKey& record) {
        CPSmartPtr<CPObject> object = record.getObject();
        if (auto* name = objectAs<features::CPAddressPointName>(object.get(), kClassIdAddressPointName))
            addNamedPoints(*name, points, verdicts);
    });
    return S_OK;
}

// Second source of points: road names that fit the street, with the objects each one lists. These
// points go into the same list behind the named ones.
HRESULT CPQSIAddressPointSearcher::collectStreetPoints(CPQSIResultSet& found, CPPointList& points, AbortFn abort) {
    base::CPSmartPtr<CPQSIRoadNameSearcher> streets(new CPQSIRoadNameSearcher());
    shareWithNested(*streets);
    streets->setQueryField(kCountryField, m_strCountry);
    streets->setStreet(CPString(m_szStreet.c_str()));
    if (base::failed(streets->search(&found, abort, true))) return E_FAIL;
    found.forEach([&](std::uint16_t, std::uint32_t, const CPGUIDKey& record) {
        CPSmartPtr<CPObject> object = record.getObject();
        auto* name = objectAs<features::CPRoadName>(object.get(), features::kClassRoadName);
        if (!name) return;
        features::CPObjectArray listed;
        base::ignoreResult(
            name->getListedObjects(listed),
            "a list that cannot be read stays empty or short, and what follows works with what it holds");
        for (std::uint32_t i = 0; i < listed.getSize(); ++i) addPoint(listed[i].get(), points, nullptr);
        // With a house number given, the road name is also asked directly for that number, which
        // can bring points its own list does not hold.
        if (!m_szHouseNumber.empty()) {
            features::CPObjectArray numbered;
            base::ignoreResult(
                name->findHouseNumber(m_szHouseNumber.c_str(), numbered),
                "a list that cannot be read stays empty or short, and what follows works with what it holds");
            for (std::uint32_t i = 0; i < numbered.getSize(); ++i) addPoint(numbered[i].get(), points, nullptr);
        }
    });
    if (abort && abort() != 0) {
        releaseFoundObjects();
        return E_FAIL;
    }
    return S_OK;
}

// Tests each point and adds those that pass. Nearest numbers are a fallback: they are noted only
// until the first point passes and added only if none did.
CPQSIAddressPointSearcher::Adding CPQSIAddressPointSearcher::addAccepted(CPQSIResultSet& resultSet,
                                                                         const CPPointList& points, AbortFn abort) {
    int count = 0;
    bool anyAccepted = false;
    std::vector<data::IDObject_t> added;
    for (const CPSmartPtr<CPObject>& point : points) {
        CPGUIDKey key;
        fillResultKey(key, point.get(), true);
        double distance = 0.0;
        if (!accept(*point, &distance)) {
            if (m_bNearestNumbers && !anyAccepted) noteNearest(*point, distance);
            continue;
        }
        anyAccepted = true;
        // The refused point is not added, but those before it stay.
        if (!countAccepted(count)) return Adding::kFull;
        if (!m_bNested) rate(key);
        key.postcode = getResultPostcode(*point);
        const std::uint32_t value = distanceKey(distance);
        base::ignoreResult(resultSet.add(groupOf(*point), &value, key), kAddWithKeyCannotFail);
        added.push_back(key.id);
        // The abort callback is asked at every 10000th hit only, so a long run of refused points
        // does not poll it.
        if (count % 10000 == 0 && abort && abort() != 0) return Adding::kAborted;
    }
    if (m_bNearestNumbers && !anyAccepted)
        base::ignoreResult(addNearest(added), "adding the nearest numbers answers S_OK");
    return Adding::kDone;
}

// ---- crossings -----------------------------------------------------------------

void CPQSICrossroadSearcher::reset() {
    CPQSISearcher::reset();
    m_szStreet1.clear();
    m_szStreet2.clear();
    m_street1Words.clear();
    m_street2Words.clear();
    m_street1IndexWords.clear();
    m_street2IndexWords.clear();
    m_bRouteNumbers = 0;
}

namespace {

// Folds the text to code page 1250 where the system has it, otherwise to the ANSI code page, as
// the narrow setters below expect.
std::string streetAnsi(const CPString& text) {
    const int codePage = isValidCodePage(1250) ? 1250 : getAnsiCodePage();
    return foldToCodePage(std::u16string_view(text.getTextPtr(), text.getLength()), codePage, 256);
}

}  // namespace

bool CPQSICrossroadSearcher::setStreet1(const CPString& text) { return setStreet1A(streetAnsi(text).c_str()); }
bool CPQSICrossroadSearcher::setStreet2(const CPString& text) { return setStreet2A(streetAnsi(text).c_str()); }
// Splits the text into index words for the lookup and match words for the later test. False means
// that the text gave no index word, as null and empty texts do.
bool CPQSICrossroadSearcher::setStreet1A(const char* text) {
    setSearchText(text ? text : "", m_street1IndexWords, m_szStreet1, m_street1Words);
    return !m_street1IndexWords.empty();
}
bool CPQSICrossroadSearcher::setStreet2A(const char* text) {
    setSearchText(text ? text : "", m_street2IndexWords, m_szStreet2, m_street2Words);
    return !m_street2IndexWords.empty();
}

// Decides whether the streets are compared as route numbers, which changes both the index searched
// and the way names are matched. It reads both street texts, so it has to run after both are set.
// One number-like text is enough.
void CPQSICrossroadSearcher::decideRouteNumbers() {
    const auto looksLikeNumber = [](const std::u16string& t) {
        if (t.empty()) return false;
        if (t.size() == 1) return t[0] >= u'0' && t[0] <= u'9';
        // The first character may be anything and the rest must be digits: "A4" and "44" count as
        // numbers, "A" and "M1A" do not.
        return std::all_of(t.begin() + 1, t.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    };
    m_bRouteNumbers = looksLikeNumber(m_szStreet1) || looksLikeNumber(m_szStreet2) ? 1 : 0;
}

// Tests a road name and notes in `m_nMatchedStreet` which of the two streets it answers to. The
// field is cleared first and set only at the end, so a refused name leaves 0.
int CPQSICrossroadSearcher::accept(CPObject& object, double* distance) {
    if (distance) *distance = 0.0;
    m_nMatchedStreet = 0;
    auto* name = objectAs<features::CPRoadName>(&object, features::kClassRoadName);
    if (!name) return 0;
    // For route numbers the settlement test applies only when the highest field is above 1; for
    // ordinary names any field above the country is enough.
    if (m_bAnyField && (!m_bRouteNumbers || m_nHighestField > 1) && m_nHighestField > kCountryField) {
        CPSmartPtr<features::CPAdminUnitAlike> unit;
        if (base::failed(name->getAdminUnit(&unit)) || !unit || !isWithinCandidates(unit.get())) return 0;
    }
    char16_t text[kTextCapacity] = {};
    const std::u16string own = textOf(name->getName(text, kTextCapacity), text);
    std::uint16_t matched = 0;
    if (!m_szStreet1.empty() && !m_szStreet2.empty()) {
        // Route numbers have to equal the whole name, since a word match is too loose for them. In
        // both branches street 1 is tried first, so a name that fits both counts as street 1.
        if (m_bRouteNumbers) {
            if (base::wcsCompareFolded(own.c_str(), m_szStreet1.c_str(), true) == 0)
                matched = 1;
            else if (base::wcsCompareFolded(own.c_str(), m_szStreet2.c_str(), true) == 0)
                matched = 2;
        } else if (matchWords(object.getCodePage(), own.c_str(), m_street1Words, true, countryIds())) {
            matched = 1;
        } else if (matchWords(object.getCodePage(), own.c_str(), m_street2Words, true, countryIds())) {
            matched = 2;
        }
        // Only reached with both texts given. With one of them empty, names are not tested and a
        // name passes with street 0.
        if (!matched) return 0;
    }
    if (hasNeighbourhood()) {
        features::CPObjectArray roads;
        base::ignoreResult(
            name->getRoads(roads),
            "a list that cannot be read stays empty or short, and what follows works with what it holds");
        bool near = false;
        for (std::uint32_t i = 0; i < roads.getSize() && !near; ++i) {
            auto* line = objectAs<data::CPLine>(roads[i].get(), data::kClassLine);
            int n = 0;
            if (!line || base::failed(line->getPointCount(&n)) || n <= 0) continue;
            std::vector<geometry::CPPOINT> points(static_cast<std::size_t>(n));
            if (base::failed(line->copyPoints(points.data(), &n, false))) continue;
            // One point of one road inside the neighbourhood is enough, and both loops stop there.
            // `distance` then belongs to that point, not necessarily to the closest one.
            for (int k = 0; k < n && !near; ++k) near = neighbourhoodTest(points[k], distance);
        }
        if (!near) return 0;
    }
    m_nMatchedStreet = matched;
    return 1;
}

HRESULT CPQSICrossroadSearcher::search(CPQSIResultSet* resultSet, AbortFn abort, bool clearFirst) {
    if (!resultSet) return S_OK;
    m_pResultSet = resultSet;
    if (clearFirst) resultSet->clear();
    // The index has already matched the words, so candidates need `accept` only when the query
    // limits the place as well.
    const bool test = m_bHouseNumberGiven || m_bNeighbourhoodGiven || m_bSettlementGiven || m_bPostcodeGiven;
    if (base::failed(prepare(abort, true))) return E_FAIL;
    // Without a road name index, the objects are walked by feature code instead, and `accept` does
    // the name matching the index would have done.
    if (!CPQSIFiles::hasRoadNames(-1)) {
        if (base::failed(collectObjects(false))) return E_FAIL;
        return base::failed(searchFeatureCodes(abort)) ? E_FAIL : S_OK;
    }
    m_pQuery = new CPQSIQuery(this);
    const int kind = m_bRouteNumbers ? kQsiRouteNumbers : kQsiRoadNames;
    CPIdList first, second;
    HRESULT hr = m_pQuery->run(kind, m_street1IndexWords, first, abort, &m_strCountry);
    if (base::failed(hr)) return hr;
    hr = m_pQuery->run(kind, m_street2IndexWords, second, abort, &m_strCountry);
    if (base::failed(hr)) return hr;
    return base::failed(collectCandidates(abort, first, second, test)) ? E_FAIL : S_OK;
}

// Fetches the names of both id lists and remembers which list each came from. An object that
// cannot be fetched is passed over.
HRESULT CPQSICrossroadSearcher::collectCandidates(AbortFn abort, const CPIdList& first, const CPIdList& second,
                                                  bool test) {
    std::vector<SPCandidate> candidates;
    int counter = 0;
    for (int street = 1; street <= 2; ++street) {
        for (const data::IDObject_t id : street == 1 ? first : second) {
            CPSmartPtr<CPObject> object = data::fetchObjectById(id);
            double distance = 0.0;
            if (!object || (test && !accept(*object, &distance))) continue;
            ++counter;
            // The count runs on across both lists. On passing the limit the query is marked as too
            // general, and crossings are still computed from the candidates kept. A nested search
            // has no limit.
            if (!m_bNested && counter > kSearchResultLimit) {
                m_bTooGeneral = 1;
                return computeCrossings(candidates);
            }
            candidates.push_back({object, street});
            if (counter % 10000 == 0 && abort && abort() != 0) {
                data::purgeUnusedRegions();
                return E_FAIL;
            }
        }
    }
    data::purgeUnusedRegions();
    return computeCrossings(candidates);
}

// Collects candidates from the feature code walk. The street number comes from `m_nMatchedStreet`,
// which `accept` has just set for this object, so it must be read before the walk moves on.
HRESULT CPQSICrossroadSearcher::searchFeatureCodes(AbortFn abort) {
    std::vector<SPCandidate> candidates;
    int count = 0;
    bool tooMany = false, aborted = false;
    walkFeatureCodes([&](CPSmartPtr<CPObject>& object, double) {
        if (!countAccepted(count)) {
            tooMany = true;
            return false;
        }
        candidates.push_back({object, m_nMatchedStreet});
        aborted = count % 10000 == 0 && abort && abort() != 0;
        return !aborted;
    });
    // Too many results: the objects found are released already and the crossings of those kept are computed.
    if (!tooMany) releaseFoundObjects();
    if (aborted) return E_FAIL;
    return computeCrossings(candidates);
}

namespace {

/// The points of an intersection: point pieces, and the first point of a common stretch.
std::vector<geometry::CPPOINT> intersectionPoints(geometry::CPGeometryCollection& collection) {
    std::vector<geometry::CPPOINT> points;
    geometry::CPGeometry* piece = nullptr;
    for (base::ignoreResult(collection.first(&piece), "a null piece ends the walk"); piece;
         base::ignoreResult(collection.next(&piece), "a null piece ends the walk")) {
        if (auto* point = dynamic_cast<geometry::CPPointGeometry*>(piece)) {
            points.push_back(*point->getPoint());
        } else {
            geometry::CPPointGeometry lo, hi;
            // A piece that is not a point adds the `lo` bound as its single meeting point; if the
            // bounds cannot be read it adds none.
            if (base::succeeded(piece->getBounds(&lo, &hi))) points.push_back(*lo.getPoint());
        }
    }
    return points;
}

// A crossing under construction. `object` keeps the crossroad alive, while `first` and `second`
// are borrowed pointers that serve as the identity of the street pair and stay valid only as long
// as the candidates do.
struct SPCrossing {
    CPSmartPtr<CPObject> object;
    features::CPMemoryCrossroadImplementation* crossroad = nullptr;
    CPObject* first = nullptr;
    CPObject* second = nullptr;
    geometry::CPPOINT point{};
    std::vector<data::IDObject_t> elements;
};

// Keeps road ids unique and leaves out 0, the value an id has when it could not be read.
void addOnce(std::vector<data::IDObject_t>& ids, data::IDObject_t id) {
    if (id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// Hands over the full list each time, so it has to be called again whenever `elements` grows.
void giveRoads(features::CPMemoryCrossroadImplementation& crossroad, const std::vector<data::IDObject_t>& ids) {
    base::CPArray<data::IDObject_t> array;
    for (const data::IDObject_t id : ids) array.add(id);
    crossroad.setRoadIds(array);
}

/// The crossing that a meeting point of two streets belongs to: one already found near the point, else the one
/// already made for the same two streets, which then moves to halfway between its point and this one.
SPCrossing* existingCrossing(std::vector<SPCrossing>& crossings, const CPObject& a, const CPObject& b,
                             const geometry::CPPOINT& p) {
    SPCrossing* crossing = nullptr;
    const geometry::CPPointGeometry at(p);
    // Nearness is tested first and ignores which streets are involved, so a third street through
    // the same junction joins the crossing there. If several are near, the last one wins.
    for (SPCrossing& c : crossings)
        if (geometry::CPPointGeometry(c.point).isNear(&at)) crossing = &c;
    if (crossing) return crossing;
    for (SPCrossing& c : crossings) {
        if (c.first == &a && c.second == &b) {
            // Two meeting points of a dual carriageway at (10, 20) and (20, 40) become one
            // crossing at (15, 30). A third at (25, 10) moves it to (20, 20): each new point
            // weighs as much as all earlier ones together.
            c.point = {(c.point.x + p.x) / 2, (c.point.y + p.y) / 2};
            c.crossroad->setPosition(geometry::CPPointGeometry(c.point));
            return &c;
        }
    }
    return nullptr;
}

/// A new crossroad in the object cache where the roads `idR` and `idS` of streets `a` and `b` meet at `p`.
void addCrossing(data::CPObjectCache& manager, std::vector<SPCrossing>& crossings, CPObject& a, CPObject& b,
                 const CPString& nameA, const CPString& nameB, const geometry::CPPOINT& p, data::IDObject_t idR,
                 data::IDObject_t idS) {
    CPSmartPtr<CPObject> object;
    // The crossroad has to be in the object cache before a result key is made for it. If it cannot
    // be created or added, this meeting point is dropped and the search goes on.
    if (base::failed(
            manager.createObject(features::kClassMemoryCrossroad, &object, features::kFeatureCodeCrossroad, nullptr)) ||
        !object || base::failed(manager.addObject(object)))
        return;
    auto* crossroad = dynamic_cast<features::CPMemoryCrossroadImplementation*>(
        objectAs<features::CPCrossroad>(object.get(), features::kClassCrossroad));
    if (!crossroad) return;
    SPCrossing made;
    made.object = object;
    made.crossroad = crossroad;
    made.first = &a;
    made.second = &b;
    made.point = p;
    addOnce(made.elements, idR);
    addOnce(made.elements, idS);
    crossroad->setPosition(geometry::CPPointGeometry(p));
    giveRoads(*crossroad, made.elements);
    crossroad->setRoadNames(nameA, nameB);
    crossings.push_back(std::move(made));
}

/// Every point where a road of street `a` meets a road of street `b` joins a crossing, old or new.
void crossRoads(data::CPObjectCache& manager, std::vector<SPCrossing>& crossings, CPObject& a, CPObject& b,
                const CPString& nameA, const CPString& nameB, features::CPObjectArray& roadsA,
                features::CPObjectArray& roadsB) {
    // Intersects each road of one street with each road of the other. Roads without a geometry are
    // skipped, and a failed intersection costs only that pair.
    for (std::uint32_t r = 0; r < roadsA.getSize(); ++r) {
        auto* shapeA = objectAs<data::CPSpatialObject>(roadsA[r].get(), data::kClassSpatialObject);
        if (!shapeA || !shapeA->getGeometry()) continue;
        for (std::uint32_t s = 0; s < roadsB.getSize(); ++s) {
            auto* shapeB = objectAs<data::CPSpatialObject>(roadsB[s].get(), data::kClassSpatialObject);
            if (!shapeB || !shapeB->getGeometry()) continue;
            geometry::CPGeometryCollection common;
            if (base::failed(
                    geometry::CPGeomCalculator::intersection(shapeA->getGeometry(), shapeB->getGeometry(), &common)))
                continue;
            data::IDObject_t idR = 0, idS = 0;
            roadsA[r]->getId(&idR);
            roadsB[s]->getId(&idS);
            for (const geometry::CPPOINT& p : intersectionPoints(common)) {
                if (SPCrossing* crossing = existingCrossing(crossings, a, b, p)) {
                    addOnce(crossing->elements, idR);
                    addOnce(crossing->elements, idS);
                    // Joining a crossing extends its road list but leaves its street names as they
                    // were, since those are given only when it is made.
                    giveRoads(*crossing->crossroad, crossing->elements);
                    continue;
                }
                addCrossing(manager, crossings, a, b, nameA, nameB, p, idR, idS);
            }
        }
    }
}

}  // namespace

// Pairs candidates of different streets and adds one result per crossing. Without an object cache
// there is nowhere to put crossroads, so it answers S_OK with no results.
HRESULT CPQSICrossroadSearcher::computeCrossings(const std::vector<SPCandidate>& candidates) {
    data::CPObjectCache* manager = nullptr;
    if (base::failed(data::getObjectCache(&manager)) || !manager) return S_OK;
    std::vector<SPCrossing> crossings;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // Starting behind `i` visits each pair once and in one order, which `existingCrossing`
        // relies on when it compares first and second. Candidates with streets 1, 1, 2 give the
        // pairs (0, 2) and (1, 2).
        for (std::size_t j = i + 1; j < candidates.size(); ++j) {
            if (candidates[i].street == candidates[j].street) continue;
            CPObject& a = *candidates[i].name;
            CPObject& b = *candidates[j].name;
            const CPString nameA = objectName(a), nameB = objectName(b);
            // Two road names with the same text are taken as one street, which would otherwise
            // cross itself wherever its roads join.
            if (nameA == nameB) continue;
            auto* roadNameA = objectAs<features::CPRoadName>(&a, features::kClassRoadName);
            auto* roadNameB = objectAs<features::CPRoadName>(&b, features::kClassRoadName);
            if (!roadNameA || !roadNameB) continue;
            features::CPObjectArray roadsA, roadsB;
            base::ignoreResult(
                roadNameA->getRoads(roadsA),
                "a list that cannot be read stays empty or short, and what follows works with what it holds");
            base::ignoreResult(
                roadNameB->getRoads(roadsB),
                "a list that cannot be read stays empty or short, and what follows works with what it holds");
            crossRoads(*manager, crossings, a, b, nameA, nameB, roadsA, roadsB);
        }
    }
    // Results are added only after all pairs are done, because until then a crossing can still
    // move or gain roads.
    for (SPCrossing& c : crossings) {
        CPGUIDKey key;
        fillResultKey(key, c.object.get(), true);
        // Crossings have no distance to sort by, so all get the same value.
        const std::uint32_t value = 0;
        if (m_pResultSet)
            base::ignoreResult(m_pResultSet->add(features::kFeatureCodeCrossroad, &value, key), kAddWithKeyCannotFail);
    }
    return S_OK;
}

}  // namespace device
