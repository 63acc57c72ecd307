#pragma once

// The search as the program's pages and tools run it: one process-wide set of
// search parameters, filled from what the user typed and chose, and the
// dispatcher that picks the searcher level from them, gives the level its
// query and filters, runs it into the shared result set (once more for every
// alternative name of the town) and says what the user must be told.

#include "base/result.h"
#include "base/text/cp_string.h"
#include "search/qsi_result_set.h"
#include "search/qsi_searcher.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace device {

/// The category list of the search pages, as the dispatcher reads it.
class IPSearchCategories {
public:
    virtual ~IPSearchCategories() = default;
    /// Whether a category of the object type (369 points of interest, 404
    /// drawing names) is selected; 0 asks for any other type.
    virtual bool isTypeSelected(int objectType) = 0;
    /// The feature codes of the selected subcategories of the type (0: of
    /// every selected category of another type).
    virtual std::vector<std::uint16_t> getSelectedFeatureCodes(int objectType) = 0;
    /// The feature codes of the subcategories whose favourites are selected.
    virtual std::vector<std::uint16_t> getFavouriteFeatureCodes() = 0;
};

/// Appends the alternative names that the language's table records for a name.
using AlternativeNamesFn = void (*)(const base::CPString& name, std::vector<base::CPString>& out);

inline constexpr int kCentreCount = 6;

struct SPSearchParams {
    base::CPString country, region2, region3, region4, city, postcode, street, crossStreet, houseNumber, houseNumber2,
        poiName;
    base::CPSmartPtr<CPSearchNeighbourhood> pointNeighbourhood, gpsNeighbourhood, routeNeighbourhood;
    int useChosenPoint = 0, useGPS = 0, useRoute = 0, useRouteStart = 0, useRouteMiddle = 0, useRouteEnd = 0;
    std::array<double, kCentreCount> centreDistances{1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    int neighbourhoodSet = 0;
    CPSearchRoute* routeList = nullptr;
    double routeDistance = 0.0;
    int forwardOnly = 0;
    std::unique_ptr<CPQSIResultSet> resultSet;
    /// Set by the category list and the language when they exist.
    IPSearchCategories* categories = nullptr;
    AlternativeNamesFn alternativeNames = nullptr;
};

/// Metres in map units of the attached data, and back; the data's scale is read when the cache has none yet.
double metresToMapUnits(double metres);
double mapUnitsToMetres(double units);

/// The parameters of every search.
SPSearchParams& getSearchParams();
void clearSearchParams();
/// Creates the result set; the neighbourhood objects are given by their owner.
void initSearchParams();
void releaseResultSet();
void releaseSearchNeighbourhoods();
/// The abort callback of every run: always go on.
int neverAbort();

/// Runs one search from the parameters: 0 when the engine ran, E_FAIL when
/// the query was refused. A non-empty message is for the user.
base::HRESULT runSearch(base::CPString& message);

}  // namespace device
