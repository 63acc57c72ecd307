#pragma once

// The searches of points of interest around a place: around the GPS
// position, a point chosen on the map or a stop of the route, or along the
// whole calculated route; the distance comes from a fixed list.

#include "device/search/search_page.h"
#include "device/ui/button.h"

namespace device {

inline constexpr int kSearchNeighbourPageId = 62;
inline constexpr int kSearchRouteNeighbourPageId = 63;

/// The centre codes of the "Object" choice.
enum ENeighbourCentre : std::int32_t {
    kCentreGPS = 0,
    kCentreRoute = 0x1000,
    kCentreChosenPoint = 0x2000,
    kCentreStart = 0x3000,
    kCentreMiddleStop = 0x4000,  // plus the stop's index
    kCentreEnd = 0x5000,
};

/// Fills a choice with the distances "100m" to "50km"; the values are metres.
void fillDistanceChoice(CPSpinButton& choice);

class CPSearchNeighbourPg : public CPSearchPage {
public:
    CPSearchNeighbourPg();
    ~CPSearchNeighbourPg() override;

    void createControls() override;
    int onLeave(int final) override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    void showResultsMode(int show) override;
    bool canSearch() override;
    bool storeInput() override;

    /// Rebuilds the centres from the GPS fix, the route and the chosen point, keeping the selected place.
    void fillCentreList();

    CPSpinButton& getCategory() { return category_.choice; }
    CPSpinButton& getCentre() { return centre_.choice; }
    CPSpinButton& getDistance() { return distance_.choice; }

private:
    SPSearchChoice category_, centre_, distance_;
};

class CPSearchRouteNeighbourPg : public CPSearchPage {
public:
    CPSearchRouteNeighbourPg();
    ~CPSearchRouteNeighbourPg() override;

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    void showResultsMode(int show) override;
    bool canSearch() override;
    bool storeInput() override;

    /// Rebuilds the subcategories of the chosen category from the subcategory file.
    void fillSubcategoryList();

    CPSpinButton& getCategory() { return category_.choice; }
    CPSpinButton& getSubcategory() { return subcategory_.choice; }
    CPSpinButton& getDistance() { return distance_.choice; }
    CPCheckBox& getForwardOnly() { return forwardOnly_; }

private:
    SPSearchChoice category_, subcategory_, distance_;
    CPCheckBox forwardOnly_;
    base::CPString subcategoryFile_;
    /// The subcategory item values: the name to search for, by item.
    std::vector<base::CPString> subcategoryNames_;
    std::int32_t subcategoriesOf_ = -1;
};

}  // namespace device
