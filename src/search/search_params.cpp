/*
 * Keeps the one shared set of search fields and turns it into a search run. The fields are
 * normalised, a level is chosen from the category and the fields given, and a searcher for that
 * level is built and given the place, neighbourhood and route filters. The run then fills the
 * shared result set, and a query for a town may be repeated under the town's other names. Refusals
 * travel back as E_FAIL with a translated message in the caller's text. A run that succeeds may
 * also leave a message there, so a caller has to look at both.
 */
#include "search/search_params.h"

#include "base/text/code_page.h"
#include "config/translation.h"
#include "data/object_cache.h"
#include "search/qsi_address_searchers.h"
#include "search/qsi_levels.h"
#include "search/search_text.h"

namespace device {

using base::CPSmartPtr;
using base::CPString;
using base::E_FAIL;
using base::S_OK;

namespace {

constexpr std::uint16_t kTypePOI = 369;
constexpr std::uint16_t kTypeDrawingName = 404;
constexpr char16_t kTooGeneral[] = u"APP_SEARCH_TOO_GENERAL";
// The translation of this key serves as a format string: runSearch fills in kSearchResultLimit, so
// the text must take one integer, 100.
constexpr char16_t kTooGeneralCount[] = u"APP_SEARCH_TOO_GENERAL_%D";
constexpr char16_t kTellStreet[] = u"APP_TELL_STREET";
/// The 8-bit text through which an alternative town name reaches the index, and its room with the terminator.
constexpr int kAlternativeNameCodePage = 1250;
constexpr int kAlternativeNameBytes = 100;

CPString message(const char16_t* key) { return CPString(kernel::translate(key)); }

// Shortens a text to its first 255 characters: 300 characters become 255, while 255 or fewer pass
// unchanged.
CPString cut(const CPString& text) { return text.getLength() > 255 ? text.left(255) : text; }

// One value for each kind of searcher that makeSearcher builds. The order of the values means
// nothing; which level wins is decided by the order of the tests in chooseLevel.
enum class ELevel { POI, DrawingName, FeatureCode, AddressPoint, Crossroad, RoadName, AdminUnit };

}  // namespace

// The object is built on the first call and lives until the program ends. Callers get a reference
// to the same object, so a change made through one is seen by the next search. Its result set has
// to be created separately.
SPSearchParams& getSearchParams() {
    static SPSearchParams params;
    return params;
}

// Empties the typed fields except the country, switches off the position and route choices and
// puts the centre distances back to 1.0. The result set and the neighbourhood objects stay;
// releaseResultSet and releaseSearchNeighbourhoods drop those.
void clearSearchParams() {
    SPSearchParams& p = getSearchParams();
    for (CPString* text : {&p.region2, &p.region3, &p.region4, &p.city, &p.postcode, &p.street, &p.houseNumber,
                           &p.houseNumber2, &p.poiName, &p.crossStreet})
        text->empty();
    p.useChosenPoint = p.useGPS = p.useRoute = p.useRouteStart = p.useRouteMiddle = p.useRouteEnd = 0;
    p.neighbourhoodSet = 0;
    p.routeList = nullptr;
    p.routeDistance = 0.0;
    p.forwardOnly = 0;
    p.centreDistances.fill(1.0);
}

// Destroys a result set that is already there, so pointers into the old one must not be kept
// across this call.
void initSearchParams() { getSearchParams().resultSet = std::make_unique<CPQSIResultSet>(); }

// A search may follow directly: runSearch makes a new set when it finds none.
void releaseResultSet() { getSearchParams().resultSet.reset(); }

// Leaves the use flags as they are. That has no effect on a search, since setNeighbourhoods wants
// both the flag and the object.
void releaseSearchNeighbourhoods() {
    SPSearchParams& p = getSearchParams();
    p.pointNeighbourhood = nullptr;
    p.gpsNeighbourhood = nullptr;
    p.routeNeighbourhood = nullptr;
}

// Passed as the abort callback of the searches started here, which therefore get no request to
// stop through it.
int neverAbort() { return 0; }

namespace {

// The scale is asked for at each call and not kept here. Without an object cache it is 1.0, so
// both conversions below return their input. A scale that is zero or negative is not used; the
// cache is asked to work it out again.
double metresPerUnit() {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || !cache) return 1.0;
    const double perUnit = cache->unitsToMeters(1.0);
    return perUnit > 0.0 ? perUnit : cache->updateMetresPerUnit();
}

}  // namespace

// With 0.5 metres to the unit, 100 metres give 100 / 0.5 = 200 units, and mapUnitsToMetres turns
// 200 back into 100.
double metresToMapUnits(double metres) { return metres / metresPerUnit(); }
double mapUnitsToMetres(double units) { return units * metresPerUnit(); }

namespace {

/// The search fields in the form the searchers compare, and what they say about the query.
struct SPSearchQuery {
    CPString poiName, street, country, region2, region3, region4, city, crossStreet;
    CPString houseNumber, houseNumber2, postcode;
    /// How many kinds of narrowing the query has (a place, a postcode, a category, a neighbourhood): a query
    /// with none is too general.
    int kinds = 0;
    /// Whether a name holds "ss", which a failed search may owe to a sharp s.
    bool doubleS = false;

    // House numbers and postcode are taken as typed; the names go through normalizeQueryText
    // first, so the tests below see the normalised form.
    explicit SPSearchQuery(const SPSearchParams& p)
        : houseNumber(p.houseNumber), houseNumber2(p.houseNumber2), postcode(p.postcode) {
        normalizeQueryText(poiName, p.poiName);
        normalizeQueryText(street, p.street);
        normalizeQueryText(country, p.country);
        normalizeQueryText(region2, p.region2);
        normalizeQueryText(region3, p.region3);
        normalizeQueryText(region4, p.region4);
        normalizeQueryText(city, p.city);
        normalizeQueryText(crossStreet, p.crossStreet);
        // Regions, city, street and house numbers together count as one kind, however many are
        // filled. The country does not count: country, city and street give 1, a postcode as well
        // gives 2, the country alone gives 0.
        if (!region2.isEmpty() || !region3.isEmpty() || !region4.isEmpty() || !city.isEmpty() || !street.isEmpty() ||
            !houseNumber.isEmpty() || !houseNumber2.isEmpty())
            ++kinds;
        if (!postcode.isEmpty()) ++kinds;
        doubleS = street.find(u"ss") >= 0 || poiName.find(u"ss") >= 0 || city.find(u"ss") >= 0;
    }
    // Counts the country, unlike `kinds`. A query with only a country therefore passes chooseLevel
    // as an administrative unit and is refused later by runSearch, as too general.
    bool anyPlace() const {
        return !country.isEmpty() || !region2.isEmpty() || !region3.isEmpty() || !region4.isEmpty() || !city.isEmpty();
    }
};

/// Which searcher answers the query: a chosen category first, then the most precise field given. False, with
/// the message in `text`, when the fields ask for nothing that can be searched.
bool chooseLevel(SPSearchQuery& q, IPSearchCategories* categories, ELevel& level, CPString& text) {
    // An unspecific street is refused before the categories are looked at, so even a chosen
    // category does not save it.
    if (!q.street.isEmpty() && !isSearchTextSpecific(q.street.getTextPtr())) {
        text = message(kTooGeneral);
        return false;
    }
    // A postcode narrows the search enough for an unspecific city to pass.
    if (!q.city.isEmpty() && q.postcode.isEmpty() && !isSearchTextSpecific(q.city.getTextPtr())) {
        text = message(kTellStreet);
        return false;
    }
    // From here the first match wins. Only these first two categories raise `kinds`; the
    // feature-code category does not and needs a place, a postcode or a neighbourhood besides when
    // a country is given. The three category levels are reached only with `categories` set, and
    // makeSearcher relies on this when it dereferences the pointer.
    if (categories && categories->isTypeSelected(kTypePOI)) {
        level = ELevel::POI;
        ++q.kinds;
    } else if (categories && categories->isTypeSelected(kTypeDrawingName)) {
        level = ELevel::DrawingName;
        ++q.kinds;
    } else if (categories && categories->isTypeSelected(0)) {
        level = ELevel::FeatureCode;
    } else if (!q.poiName.isEmpty()) {
        // A name to look for has no level of its own; without a category it is refused.
        text = message(kTellStreet);
        return false;
    } else if (!q.houseNumber.isEmpty() || !q.houseNumber2.isEmpty()) {
        // House numbers come before the crossing street, and that before the street: a street with
        // number 12 and a crossing street is searched as an address, and the crossing street is
        // not used.
        level = ELevel::AddressPoint;
    } else if (!q.crossStreet.isEmpty()) {
        level = ELevel::Crossroad;
    } else if (!q.street.isEmpty()) {
        level = ELevel::RoadName;
    } else if (!q.anyPlace()) {
        text = message(kTellStreet);
        return false;
    } else {
        level = ELevel::AdminUnit;
    }
    return true;
}

CPSmartPtr<CPQSISearcher> makePOISearcher(const SPSearchQuery& q, IPSearchCategories& categories) {
    auto* poi = new CPQSIPOISearcher();
    // The smart pointer takes the new searcher over at once, so it is released on every way out.
    // The raw pointer remains only to reach the methods of the derived class.
    CPSmartPtr<CPQSISearcher> searcher = poi;
    poi->reset();
    for (const std::uint16_t code : categories.getSelectedFeatureCodes(kTypePOI)) poi->addFeatureCode(code);
    for (const std::uint16_t code : categories.getFavouriteFeatureCodes()) poi->addFavouriteFeatureCode(code);
    if (!q.poiName.isEmpty()) poi->setName(q.poiName);
    if (!q.street.isEmpty()) poi->setStreet(q.street);
    if (!q.houseNumber.isEmpty()) poi->setHouseNumber(q.houseNumber);
    return searcher;
}

CPSmartPtr<CPQSISearcher> makeAddressPointSearcher(const SPSearchQuery& q) {
    auto* points = new CPQSIAddressPointSearcher();
    CPSmartPtr<CPQSISearcher> searcher = points;
    points->reset();
    points->m_bUseTypeFeatureCodes = 1;
    points->m_featureCodes.clear();
    // With grouping off, groupOf gives 0 for each object, so the results share one group instead
    // of being split by feature code.
    points->m_bGroupByFeatureCode = 0;
    // Without a street the search asks for the marker that objects without a street name carry, so
    // a house number can be found in places that have no streets.
    const CPString streetText = q.street.isEmpty() ? CPString(kNoStreetName) : cut(q.street);
    points->m_szStreet.assign(streetText.getTextPtr(), static_cast<std::size_t>(streetText.getLength()));
    if (!q.houseNumber.isEmpty()) {
        const CPString n = cut(q.houseNumber);
        points->m_szHouseNumber.assign(n.getTextPtr(), static_cast<std::size_t>(n.getLength()));
        points->m_bHouseNumberGiven = 1;
    }
    if (!q.houseNumber2.isEmpty()) {
        const CPString n = cut(q.houseNumber2);
        points->m_szSecondText.assign(n.getTextPtr(), static_cast<std::size_t>(n.getLength()));
        // Either number alone sets the flag; the two texts stay separate.
        points->m_bHouseNumberGiven = 1;
    }
    points->m_bNearestNumbers = 1;
    return searcher;
}

/// The searcher of a level, set up with the level's own fields. `skipped` is set, with the message in `text`,
/// when the fields cannot be searched after all.
CPSmartPtr<CPQSISearcher> makeSearcher(ELevel level, const SPSearchQuery& q, IPSearchCategories* categories,
                                       CPString& text, bool& skipped) {
    switch (level) {
    case ELevel::POI:
        return makePOISearcher(q, *categories);
    case ELevel::DrawingName: {
        auto* names = new CPQSIDrawingNameSearcher();
        CPSmartPtr<CPQSISearcher> searcher = names;
        names->reset();
        for (const std::uint16_t code : categories->getSelectedFeatureCodes(kTypeDrawingName))
            names->addFeatureCode(code);
        if (!q.poiName.isEmpty()) names->setName(q.poiName);
        return searcher;
    }
    case ELevel::FeatureCode: {
        auto* codes = new CPQSIFeatureCodeSearcher();
        CPSmartPtr<CPQSISearcher> searcher = codes;
        codes->reset();
        for (const std::uint16_t code : categories->getSelectedFeatureCodes(0)) codes->addFeatureCode(code);
        // Set even when empty, where the two levels above set the name only if there is one.
        codes->setName(q.poiName);
        return searcher;
    }
    case ELevel::RoadName: {
        auto* streets = new CPQSIRoadNameSearcher();
        CPSmartPtr<CPQSISearcher> searcher = streets;
        streets->reset();
        streets->m_bUseTypeFeatureCodes = 1;
        streets->m_featureCodes.clear();
        streets->m_bGroupByFeatureCode = 0;
        // The searcher is still returned after a refusal, because runSearch goes on using it and
        // leaves only when it tests `skipped`.
        if (!streets->setStreet(q.street)) {
            text = message(kTellStreet);
            skipped = true;
        }
        return searcher;
    }
    case ELevel::AddressPoint:
        return makeAddressPointSearcher(q);
    case ELevel::Crossroad: {
        auto* crossings = new CPQSICrossroadSearcher();
        CPSmartPtr<CPQSISearcher> searcher = crossings;
        crossings->reset();
        crossings->m_bUseTypeFeatureCodes = 1;
        crossings->m_featureCodes.clear();
        crossings->m_bGroupByFeatureCode = 0;
        crossings->setStreet1(q.street);
        crossings->setStreet2(q.crossStreet);
        return searcher;
    }
    case ELevel::AdminUnit:
        break;
    }
    // Administrative units are built after the switch, so each path returns a searcher and the
    // caller can dereference it without a test.
    CPSmartPtr<CPQSISearcher> searcher = new CPQSIAdminUnitSearcher();
    searcher->reset();
    searcher->m_bGroupByFeatureCode = 0;
    return searcher;
}

/// The region, settlement and postcode fields that every level narrows by.
void setPlaceFields(CPQSISearcher& searcher, ELevel level, const SPSearchQuery& q, CPString& text, bool& skipped) {
    // The country is set even when empty; the other fields only when they hold text.
    searcher.setQueryField(1, q.country);
    if (!q.region2.isEmpty()) searcher.setQueryField(2, q.region2);
    if (!q.region3.isEmpty()) searcher.setQueryField(3, q.region3);
    if (!q.region4.isEmpty()) searcher.setQueryField(4, q.region4);
    // An address search without a street leans on the settlement, so its words must be accepted by
    // setSettlementWords, even when a postcode is given.
    if (level == ELevel::AddressPoint && q.street.isEmpty()) {
        if (!q.city.isEmpty()) {
            searcher.setQueryField(kSettlementField, q.city);
            if (!searcher.setSettlementWords(q.city)) {
                text = message(kTellStreet);
                skipped = true;
            }
        }
    } else if (!q.city.isEmpty()) {
        searcher.setQueryField(kSettlementField, q.city);
        // Read after setQueryField, once the city has been handed over. An unusable city ends the
        // search only if no postcode can stand in for it.
        if (!searcher.m_bSettlementUsable && q.postcode.isEmpty()) {
            text = message(kTellStreet);
            skipped = true;
        }
    }
    if (!q.postcode.isEmpty()) searcher.setPostcodeText(q.postcode);
}

/// The chosen point or the GPS position, and the route, that the results lie near.
void setNeighbourhoods(CPQSISearcher& searcher, const SPSearchParams& p, SPSearchQuery& q) {
    // The chosen point goes before the GPS position, and at most one of them is used. The route is
    // tested on its own, so a point and a route together add 2 to `kinds`. This has to run before
    // runSearch tests that count.
    if (p.pointNeighbourhood && p.useChosenPoint) {
        searcher.m_pNeighbourhood = p.pointNeighbourhood;
        searcher.m_bNeighbourhoodGiven = 1;
        ++q.kinds;
    } else if (p.gpsNeighbourhood && p.useGPS) {
        searcher.m_pNeighbourhood = p.gpsNeighbourhood;
        searcher.m_bNeighbourhoodGiven = 1;
        ++q.kinds;
    }
    if (p.routeNeighbourhood && (p.useRouteStart || p.useRouteMiddle || p.useRouteEnd || p.useRoute)) {
        searcher.m_pRouteNeighbourhood = p.routeNeighbourhood;
        searcher.m_bNeighbourhoodGiven = 1;
        ++q.kinds;
    }
}

/// Searches again under each other name of the settlement, adding to the results.
void searchAlternativeNames(CPQSISearcher& searcher, SPSearchParams& p, const CPString& city, CPString& text) {
    std::vector<CPString> names;
    p.alternativeNames(city, names);
    for (const CPString& name : names) {
        // The same searcher is used again, so the previous name, its sources and its found objects
        // must go first. The other fields and filters remain in force for the new name.
        searcher.clearQueryField(kSettlementField);
        searcher.clearSources();
        searcher.releaseFoundObjects();
        // The name passes through 8-bit text as a typed town does: what the code page cannot hold is folded away.
        const int codePage = isValidCodePage(kAlternativeNameCodePage) ? kAlternativeNameCodePage : getAnsiCodePage();
        const std::string narrow =
            foldToCodePage(std::u16string_view(name.getTextPtr(), name.getLength()), codePage, kAlternativeNameBytes);
        const CPString wide(fromCodePage(narrow, codePage, kAlternativeNameBytes + 1).c_str());
        searcher.setQueryField(kSettlementField, toSearchForm(wide));
        // The false keeps the results found so far; with true each name would wipe out those of
        // the names before it.
        base::ignoreResult(searcher.search(p.resultSet.get(), neverAbort, false),
                           "a run for another name only adds to the results; the search answers 0 once the engine ran");
        // The first name that exceeds the limit ends the loop, and the remaining names are not
        // tried.
        if (searcher.m_bTooGeneral) {
            text = message(kTellStreet);
            break;
        }
    }
}

}  // namespace

base::HRESULT runSearch(CPString& text) {
    SPSearchParams& p = getSearchParams();
    if (!p.resultSet) initSearchParams();
    SPSearchQuery q(p);
    ELevel level = ELevel::AdminUnit;
    if (!chooseLevel(q, p.categories, level, text)) return E_FAIL;
    bool skipped = false;
    CPSmartPtr<CPQSISearcher> searcher = makeSearcher(level, q, p.categories, text, skipped);
    setPlaceFields(*searcher, level, q, text, skipped);
    setNeighbourhoods(*searcher, p, q);
    // Tested only after the neighbourhoods are set, since they count too. A country with only a
    // crossing street has 0 kinds and stops here; with a chosen point in use it has 1 and goes on.
    if (q.kinds == 0 && !q.country.isEmpty()) {
        text = message(kTooGeneral);
        return E_FAIL;
    }

    searcher->m_pRoute = p.routeList;
    searcher->m_dRouteDistance = p.routeDistance;
    searcher->m_nRouteFlag = p.forwardOnly;
    if (skipped) return E_FAIL;
    base::ignoreResult(
        searcher->search(p.resultSet.get(), neverAbort, true),
        "the search answers 0 once the engine ran, whatever its run gave; what it found stays in the results");
    // The route settings serve one run. The searcher took its own copies above, so the runs for
    // other names below still have them. A query refused earlier does not reach this step and
    // keeps the settings.
    p.routeList = nullptr;
    p.routeDistance = 0.0;
    p.forwardOnly = 0;

    if (searcher->m_bTooGeneral)
        text.format(kernel::translate(kTooGeneralCount), kSearchResultLimit);
    else if (p.alternativeNames && !q.city.isEmpty())
        searchAlternativeNames(*searcher, p, q.city, text);
    // Looked at after the other names have run, so it concerns the whole search. It replaces a
    // message set before, and the result is still S_OK.
    if (p.resultSet->getGroupCount() == 0 && q.doubleS) text = message(kTooGeneral);
    return S_OK;
}

}  // namespace device
