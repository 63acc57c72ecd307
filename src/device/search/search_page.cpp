#include "device/search/search_page.h"

#include "device/search/engine/qsi_address_searchers.h"
#include "device/search/engine/qsi_levels.h"
#include "kernel/config/translation.h"

namespace device {

using base::CPSmartPtr;
using base::CPString;
using base::E_FAIL;
using base::S_OK;

namespace {

constexpr std::uint16_t kTypePOI = 369;
constexpr std::uint16_t kTypeDrawingName = 404;
constexpr char16_t kTooGeneral[] = u"APP_SEARCH_TOO_GENERAL";
constexpr char16_t kTooGeneralCount[] = u"APP_SEARCH_TOO_GENERAL_%D";
constexpr char16_t kTellStreet[] = u"APP_TELL_STREET";

CPString message(const char16_t* key) { return CPString(kernel::translate(key)); }

CPString cut(const CPString& text) { return text.getLength() > 255 ? text.left(255) : text; }

enum class ELevel { POI, DrawingName, FeatureCode, AddressPoint, Crossroad, RoadName, AdminUnit };

}  // namespace

SPSearchParams& getSearchParams() {
    static SPSearchParams params;
    return params;
}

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

void initSearchParams() { getSearchParams().resultSet = std::make_unique<CPQSIResultSet>(); }

void releaseResultSet() { getSearchParams().resultSet.reset(); }

void releaseSearchNeighbourhoods() {
    SPSearchParams& p = getSearchParams();
    p.pointNeighbourhood = nullptr;
    p.gpsNeighbourhood = nullptr;
    p.routeNeighbourhood = nullptr;
}

int neverAbort() { return 0; }

base::HRESULT CPSearchPage::search(CPString& text) {
    SPSearchParams& p = getSearchParams();
    if (!p.resultSet) initSearchParams();
    CPString poiName, street, country, region2, region3, region4, city, crossStreet;
    normalizeQueryText(poiName, p.poiName);
    normalizeQueryText(street, p.street);
    normalizeQueryText(country, p.country);
    normalizeQueryText(region2, p.region2);
    normalizeQueryText(region3, p.region3);
    normalizeQueryText(region4, p.region4);
    normalizeQueryText(city, p.city);
    normalizeQueryText(crossStreet, p.crossStreet);
    const CPString houseNumber = p.houseNumber, houseNumber2 = p.houseNumber2, postcode = p.postcode;

    int kinds = 0;
    if (!region2.isEmpty() || !region3.isEmpty() || !region4.isEmpty() || !city.isEmpty() || !street.isEmpty() ||
        !houseNumber.isEmpty() || !houseNumber2.isEmpty())
        ++kinds;
    if (!postcode.isEmpty()) ++kinds;
    const bool doubleS = street.find(u"ss") >= 0 || poiName.find(u"ss") >= 0 || city.find(u"ss") >= 0;

    if (!street.isEmpty() && !isSearchTextSpecific(street.getTextPtr())) {
        text = message(kTooGeneral);
        return E_FAIL;
    }
    if (!city.isEmpty() && postcode.isEmpty() && !isSearchTextSpecific(city.getTextPtr())) {
        text = message(kTellStreet);
        return E_FAIL;
    }

    ELevel level;
    IPSearchCategories* categories = p.categories;
    if (categories && categories->isTypeSelected(kTypePOI)) {
        level = ELevel::POI;
        ++kinds;
    } else if (categories && categories->isTypeSelected(kTypeDrawingName)) {
        level = ELevel::DrawingName;
        ++kinds;
    } else if (categories && categories->isTypeSelected(0)) {
        level = ELevel::FeatureCode;
    } else if (!poiName.isEmpty()) {
        text = message(kTellStreet);
        return E_FAIL;
    } else if (!houseNumber.isEmpty() || !houseNumber2.isEmpty()) {
        level = ELevel::AddressPoint;
    } else if (!crossStreet.isEmpty()) {
        level = ELevel::Crossroad;
    } else if (!street.isEmpty()) {
        level = ELevel::RoadName;
    } else if (country.isEmpty() && region2.isEmpty() && region3.isEmpty() && region4.isEmpty() && city.isEmpty()) {
        text = message(kTellStreet);
        return E_FAIL;
    } else {
        level = ELevel::AdminUnit;
    }

    CPSmartPtr<CPQSISearcher> searcher;
    bool skipped = false;
    switch (level) {
    case ELevel::POI: {
        auto* poi = new CPQSIPOISearcher();
        searcher = poi;
        poi->reset();
        for (const std::uint16_t code : categories->getSelectedFeatureCodes(kTypePOI)) poi->addFeatureCode(code);
        for (const std::uint16_t code : categories->getFavouriteFeatureCodes()) poi->addFavouriteFeatureCode(code);
        if (!poiName.isEmpty()) poi->setName(poiName);
        if (!street.isEmpty()) poi->setStreet(street);
        if (!houseNumber.isEmpty()) poi->setHouseNumber(houseNumber);
        break;
    }
    case ELevel::DrawingName: {
        auto* names = new CPQSIDrawingNameSearcher();
        searcher = names;
        names->reset();
        for (const std::uint16_t code : categories->getSelectedFeatureCodes(kTypeDrawingName))
            names->addFeatureCode(code);
        if (!poiName.isEmpty()) names->setName(poiName);
        break;
    }
    case ELevel::FeatureCode: {
        auto* codes = new CPQSIFeatureCodeSearcher();
        searcher = codes;
        codes->reset();
        for (const std::uint16_t code : categories->getSelectedFeatureCodes(0)) codes->addFeatureCode(code);
        codes->setName(poiName);
        break;
    }
    case ELevel::RoadName: {
        auto* streets = new CPQSIRoadNameSearcher();
        searcher = streets;
        streets->reset();
        streets->m_bUseTypeFeatureCodes = 1;
        streets->m_featureCodes.clear();
        streets->m_bGroupByFeatureCode = 0;
        if (!streets->setStreet(street)) {
            text = message(kTellStreet);
            skipped = true;
        }
        break;
    }
    case ELevel::AddressPoint: {
        auto* points = new CPQSIAddressPointSearcher();
        searcher = points;
        points->reset();
        points->m_bUseTypeFeatureCodes = 1;
        points->m_featureCodes.clear();
        points->m_bGroupByFeatureCode = 0;
        const CPString streetText = street.isEmpty() ? CPString(kNoStreetName) : cut(street);
        points->m_szStreet.assign(streetText.getTextPtr(), static_cast<std::size_t>(streetText.getLength()));
        if (!houseNumber.isEmpty()) {
            const CPString n = cut(houseNumber);
            points->m_szHouseNumber.assign(n.getTextPtr(), static_cast<std::size_t>(n.getLength()));
            points->m_bHouseNumberGiven = 1;
        }
        if (!houseNumber2.isEmpty()) {
            const CPString n = cut(houseNumber2);
            points->m_szSecondText.assign(n.getTextPtr(), static_cast<std::size_t>(n.getLength()));
            points->m_bHouseNumberGiven = 1;
        }
        points->m_bNearestNumbers = 1;
        break;
    }
    case ELevel::Crossroad: {
        auto* crossings = new CPQSICrossroadSearcher();
        searcher = crossings;
        crossings->reset();
        crossings->m_bUseTypeFeatureCodes = 1;
        crossings->m_featureCodes.clear();
        crossings->m_bGroupByFeatureCode = 0;
        crossings->setStreet1(street);
        crossings->setStreet2(crossStreet);
        break;
    }
    case ELevel::AdminUnit: {
        searcher = new CPQSIAdminUnitSearcher();
        searcher->reset();
        searcher->m_bGroupByFeatureCode = 0;
        break;
    }
    }

    searcher->setQueryField(1, country);
    if (!region2.isEmpty()) searcher->setQueryField(2, region2);
    if (!region3.isEmpty()) searcher->setQueryField(3, region3);
    if (!region4.isEmpty()) searcher->setQueryField(4, region4);

    if (level == ELevel::AddressPoint && street.isEmpty()) {
        if (!city.isEmpty()) {
            searcher->setQueryField(kSettlementField, city);
            if (!searcher->setSettlementWords(city)) {
                text = message(kTellStreet);
                skipped = true;
            }
        }
    } else if (!city.isEmpty()) {
        searcher->setQueryField(kSettlementField, city);
        if (!searcher->m_bSettlementUsable && postcode.isEmpty()) {
            text = message(kTellStreet);
            skipped = true;
        }
    }
    if (!postcode.isEmpty()) searcher->setPostcodeText(postcode);

    if (p.pointNeighbourhood && p.useChosenPoint) {
        searcher->m_pNeighbourhood = p.pointNeighbourhood;
        searcher->m_bNeighbourhoodGiven = 1;
        ++kinds;
    } else if (p.gpsNeighbourhood && p.useGPS) {
        searcher->m_pNeighbourhood = p.gpsNeighbourhood;
        searcher->m_bNeighbourhoodGiven = 1;
        ++kinds;
    }
    if (p.routeNeighbourhood && (p.useRouteStart || p.useRouteMiddle || p.useRouteEnd || p.useRoute)) {
        searcher->m_pRouteNeighbourhood = p.routeNeighbourhood;
        searcher->m_bNeighbourhoodGiven = 1;
        ++kinds;
    }
    if (kinds == 0 && !country.isEmpty()) {
        text = message(kTooGeneral);
        return E_FAIL;
    }

    searcher->m_pRoute = p.routeList;
    searcher->m_dRouteDistance = p.routeDistance;
    searcher->m_nRouteFlag = p.forwardOnly;
    if (skipped) return E_FAIL;
    searcher->search(p.resultSet.get(), neverAbort, true);
    p.routeList = nullptr;
    p.routeDistance = 0.0;
    p.forwardOnly = 0;

    if (searcher->m_bTooGeneral) {
        text.format(kernel::translate(kTooGeneralCount), kSearchResultLimit);
    } else if (p.alternativeNames && !city.isEmpty()) {
        std::vector<CPString> names;
        p.alternativeNames(city, names);
        for (const CPString& name : names) {
            searcher->clearQueryField(kSettlementField);
            searcher->clearSources();
            searcher->releaseFoundObjects();
            const std::string narrow = foldToCodePage(std::u16string_view(name.getTextPtr(), name.getLength()),
                                                      isValidCodePage(1250) ? 1250 : getAnsiCodePage(), 100);
            const CPString wide(fromCodePage(narrow, 1250, 101).c_str());
            searcher->setQueryField(kSettlementField, toSearchForm(wide));
            searcher->search(p.resultSet.get(), neverAbort, false);
            if (searcher->m_bTooGeneral) {
                text = message(kTellStreet);
                break;
            }
        }
    }
    if (p.resultSet->getGroupCount() == 0 && doubleS) text = message(kTooGeneral);
    return S_OK;
}

}  // namespace device
