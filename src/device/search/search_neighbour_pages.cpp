/*
 * Runs the two point-of-interest searches that depend on a place: around one centre, or along the
 * calculated route. On both pages createControls fills the choices, and activate refreshes the
 * list that can go stale. The base page's startSearch then calls canSearch and storeInput in that
 * order. storeInput copies the selections into the shared search parameters and leaves the
 * distance in centreDistance_. Distances are picked in metres and handed on in map units.
 */
#include "device/search/search_neighbour_pages.h"

#include "base/io/disk_file.h"
#include "config/settings_loader.h"
#include "config/translation.h"
#include "data/object_cache.h"
#include "device/search/search_categories.h"
#include "device/search/search_neighbourhoods.h"
#include "geometry/point_geometry.h"
#include "search/search_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

namespace device {

using base::CPString;

namespace {

constexpr char16_t kNotSet[] = u"APP_SEARCH_PARAMS_NOT_SET";
constexpr char16_t kNoCentre[] = u"APP_SEARCH_NEIGHBOUR_CRITERIA";
constexpr char16_t kNoRoute[] = u"APP_CALCULATE_TO_SEARCH_NEIGHBOUR";
constexpr char16_t kAll[] = u"APP_ALL";
constexpr std::uint32_t kSubcategoryLine = 255;
constexpr int kSubcategoryText = 256;

/// The selected distance in map units; 0 when none is selected.
double chosenDistance(const SPSearchChoice& distance) {
    std::int32_t metres = 0;
    return distance.selectedValue(metres) ? metresToMapUnits(metres) : 0.0;
}

void addItem(CPSpinButton& choice, const CPString& text, std::int32_t value) {
    choice.setItemData(choice.addItem(text), value);
}

}  // namespace

void fillDistanceChoice(CPSpinButton& choice) {
    static constexpr struct {
        const char16_t* text;
        std::int32_t metres;
    } kDistances[] = {{u"100m", 100}, {u"200m", 200},   {u"500m", 500},   {u"1km", 1000},  {u"2km", 2000},
                      {u"5km", 5000}, {u"10km", 10000}, {u"20km", 20000}, {u"50km", 50000}};
    choice.removeAllItems();
    for (const auto& d : kDistances) addItem(choice, d.text, d.metres);
    // Row 0 is 100 m, so a distance is selected from the start, even if the user touches nothing.
    choice.setValue(0);
}

// ---- around a place

CPSearchNeighbourPg::CPSearchNeighbourPg() { setSkinPageName(u"SearchNeighbour"); }

// The controls are members of this class and are destroyed before the base destructor runs. They
// are therefore taken off the page here, with their handlers cut first.
CPSearchNeighbourPg::~CPSearchNeighbourPg() {
    clearEventHandlers();
    removeOwnControls();
}

void CPSearchNeighbourPg::createControls() {
    CPSearchPage::createControls();
    addChoice(category_, u"Category");
    addChoice(centre_, u"Object");
    addChoice(distance_, u"Distance");
    fillCategoryChoice(category_.choice);
    fillDistanceChoice(distance_.choice);
}

void CPSearchNeighbourPg::fillCentreList() {
    // This is a row number, not a centre code. The same row is selected again after the rebuild,
    // or row 0 when it is out of range.
    const std::int32_t previous = centre_.choice.getValue();
    CPSpinButton& c = centre_.choice;
    c.removeAllItems();
    IPSearchPageHost* host = getSearchPageHost();
    base::SPDPoint at;
    if (host && host->getGPSPosition(at)) addItem(c, kernel::translate(u"APP_FROM_GPS"), kCentreGPS);
    if (isRouteCalculated()) addItem(c, kernel::translate(u"APP_FROM_ROUTE"), kCentreRoute);
    const std::vector<SPSearchStop> stops = getRouteStops();
    if (!stops.empty()) addItem(c, kernel::translate(u"APP_FROM_START"), kCentreStart);
    // The first and last stops have entries of their own, so this loop takes those in between.
    // With four stops i runs over 1 and 2, giving the codes 0x4001 and 0x4002. The bound is
    // written as i + 1 because size() - 1 would wrap round on an empty list.
    for (std::size_t i = 1; i + 1 < stops.size(); ++i) {
        CPString text;
        text.format(u"%s: %s", kernel::translate(u"APP_FROM_MIDDLE"), stops[i].name.getTextPtr());
        addItem(c, text, kCentreMiddleStop + static_cast<std::int32_t>(i));
    }
    if (stops.size() >= 2) addItem(c, kernel::translate(u"APP_FROM_END"), kCentreEnd);
    if (host && host->getChosenPoint(at)) addItem(c, kernel::translate(u"APP_FROM_CHOSEN"), kCentreChosenPoint);
    c.setValue(previous >= 0 && previous < c.getCount() ? previous : 0);
}

int CPSearchNeighbourPg::onLeave(int final) {
    // Emptying the list and setting -1 forgets the row, so the next fillCentreList selects row 0.
    // A leave that is not final keeps the selection.
    if (final) {
        centre_.choice.removeAllItems();
        centre_.choice.setValue(-1);
    }
    return CPSearchPage::onLeave(final);
}

int CPSearchNeighbourPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    // The places come and go with the fix and the route.
    fillCentreList();
    return CPSearchPage::activate(pageState, commandTarget, forward, quiet);
}

void CPSearchNeighbourPg::showResultsMode(int show) {
    CPSearchPage::showResultsMode(show);
    showInput(show, {&category_.label, &category_.choice, &centre_.label, &centre_.choice, &distance_.label,
                     &distance_.choice});
}

bool CPSearchNeighbourPg::canSearch() {
    std::int32_t value = 0;
    // An empty list means there is no fix, route, stop or chosen point to search around, which has
    // a message of its own.
    if (centre_.choice.getCount() == 0) {
        refuseSearch(kNoCentre);
        return false;
    }
    if (!category_.selectedValue(value) || !distance_.selectedValue(value) || !centre_.selectedValue(value)) {
        refuseSearch(kNotSet);
        return false;
    }
    return true;
}

// Turns the selected centre into settings of the neighbourhoods in the search parameters. The
// selected one is made visible with the radius; the others are hidden with length 0, so that a
// radius they may still hold adds no results.
bool CPSearchNeighbourPg::storeInput() {
    SPSearchParams& p = getSearchParams();
    p.country.empty();
    selectCategoryChoice(category_.choice);
    centreDistance_ = static_cast<float>(chosenDistance(distance_));
    if (!centre_.selectedValue(centreCode_)) return false;
    const double radius = centreDistance_;
    IPSearchPageHost* host = getSearchPageHost();
    const int units = static_cast<int>(std::lround(radius));
    // The setters below refuse only negative lengths and centres that are no point, which these never are; a
    // refused value would leave that part taking nothing, so their results are not looked at.
    const auto placePoint = [&](CPSearchNeighbourhood* held, bool chosen, const base::SPDPoint* centre) {
        auto* area = dynamic_cast<CPSearchArea*>(held);
        routing::CPPointNeighbourhood* point = area ? area->point() : nullptr;
        if (!point) return;
        if (centre) {
            const geometry::CPPointGeometry at(static_cast<std::int32_t>(std::lround(centre->x)),
                                               static_cast<std::int32_t>(std::lround(centre->y)));
            (void)point->setCentre(&at);
        }
        (void)point->setVisible(chosen ? 1 : 0);
        (void)point->setRadius(chosen ? units : 0);
    };
    base::SPDPoint chosen, at;
    // The centre follows the chosen point whenever there is one, even if another centre is
    // selected. Only the visibility and the radius depend on the selection.
    placePoint(p.pointNeighbourhood.get(), centreCode_ == kCentreChosenPoint,
               host && host->getChosenPoint(chosen) ? &chosen : nullptr);
    const bool fromGps = centreCode_ == kCentreGPS;
    placePoint(p.gpsNeighbourhood.get(), fromGps, fromGps && host && host->getGPSPosition(at) ? &at : nullptr);
    auto* routeArea = dynamic_cast<CPSearchArea*>(p.routeNeighbourhood.get());
    if (routing::CPRoadNeighbourhood* route = routeArea ? routeArea->road() : nullptr) {
        // kCentreEnd, 0x5000, contains the 0x4000 bit of kCentreMiddleStop and has to be excluded
        // by name. The test for above 0 keeps out -1, whose bits would also pass the mask.
        const bool middle = centreCode_ > 0 && (centreCode_ & kCentreMiddleStop) && centreCode_ != kCentreEnd;
        (void)route->setVisible(centreCode_ == kCentreStart || centreCode_ == kCentreEnd ||
                                centreCode_ == kCentreRoute || middle);
        // The widths rebuild the corridor and the stops' circles from the route as it is now; a middle stop's
        // circle is its own.
        (void)route->setWidths(centreCode_ == kCentreRoute ? units : 0, centreCode_ == kCentreStart ? units : 0, 0,
                               centreCode_ == kCentreEnd ? units : 0);
        // Has to follow setWidths, which rebuilds the circles. Clearing the 0x4000 bit leaves the
        // stop's index: 0x4002 gives 2.
        if (middle) (void)route->setViaRadius(centreCode_ & ~kCentreMiddleStop, units);
    }
    p.neighbourhoodSet = 1;
    return true;
}

// ---- along the route

CPSearchRouteNeighbourPg::CPSearchRouteNeighbourPg() {
    setSkinPageName(u"SearchRouteNeighbour");
    // When the settings cannot be opened or hold no path, subcategoryFile_ stays empty and the
    // subcategory list offers just the "all" item.
    kernel::CPSettingsLoader loader;
    if (base::succeeded(loader.openSettings(base::kHKeyLocalMachine, u"Wendar", base::kKeyRead))) {
        base::ignoreResult(loader.readString(subcategoryFile_, u"POISubcategories"),
                           "a value that is missing keeps its default");
        base::ignoreResult(loader.closeSettings(false), "nothing was written, so closing loses nothing");
    }
}

CPSearchRouteNeighbourPg::~CPSearchRouteNeighbourPg() {
    clearEventHandlers();
    removeOwnControls();
}

void CPSearchRouteNeighbourPg::createControls() {
    CPSearchPage::createControls();
    addChoice(category_, u"Category");
    addChoice(subcategory_, u"Subcategory");
    addChoice(distance_, u"Distance");
    add(forwardOnly_, u"ForwardOnly");
    fillCategoryChoice(category_.choice);
    fillDistanceChoice(distance_.choice);
    fillSubcategoryList();
}

void CPSearchRouteNeighbourPg::fillSubcategoryList() {
    subcategoriesOf_ = category_.choice.getValue();
    subcategory_.choice.removeAllItems();
    // The names run parallel to the item values; entry 0 belongs to the "all" item added next.
    subcategoryNames_.assign(1, CPString());
    addItem(subcategory_.choice, kernel::translate(kAll), 0);
    const SPSearchSubcategory* chosen = getChosenSubcategory(category_.choice);
    base::CPDiskFile file;
    if (chosen && !subcategoryFile_.isEmpty() &&
        base::succeeded(file.open(subcategoryFile_.getTextPtr(), base::kFileRead | base::kFileShareRead)))
        for (const std::uint16_t code : chosen->featureCodes) {
            // Each code's section starts with "#" and the code; its lines run to the next "#".
            if (base::failed(file.seek(0, base::kSeekBegin))) break;
            char line[kSubcategoryLine + 1];
            std::uint32_t length = 0;
            // Eight bytes are enough: the largest 16-bit code gives "#65535", six characters and
            // the terminator.
            char markText[8];
            std::snprintf(markText, sizeof markText, "#%u", static_cast<unsigned>(code));
            const std::string mark(markText);
            bool inSection = false;
            while (base::succeeded(file.readLineBytes(line, sizeof line, &length))) {
                std::string text(line, length);
                while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
                if (!text.empty() && text[0] == '#') {
                    if (inSection) break;
                    // The character after the number must not be a digit, or the mark "#12" would
                    // also open the section "#123". Other text after the number is accepted.
                    inSection =
                        text.compare(0, mark.size(), mark) == 0 &&
                        (text.size() == mark.size() || !std::isdigit(static_cast<unsigned char>(text[mark.size()])));
                    continue;
                }
                if (!inSection) continue;
                // A line holds the text to show and, after an optional tab, the name to search
                // for. "Pizza", a tab and "Pizzeria" shows the first and searches for the second.
                // Without a tab, or with nothing after it, the shown text serves as both.
                const std::size_t tab = text.find('\t');
                const std::string shown = text.substr(0, tab);
                const std::string name =
                    tab == std::string::npos || tab + 1 == text.size() ? shown : text.substr(tab + 1);
                // The name is pushed first, so size() - 1 is its index; the first line read gets
                // the value 1.
                subcategoryNames_.push_back(fromCodePage(name, 1250, kSubcategoryText).c_str());
                addItem(subcategory_.choice, fromCodePage(shown, 1250, kSubcategoryText).c_str(),
                        static_cast<std::int32_t>(subcategoryNames_.size() - 1));
            }
        }
    subcategory_.choice.setValue(0);
}

int CPSearchRouteNeighbourPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    // The file is read again only if the category row has changed since the last fill; otherwise
    // the selected subcategory is kept.
    if (category_.choice.getValue() != subcategoriesOf_) fillSubcategoryList();
    return CPSearchPage::activate(pageState, commandTarget, forward, quiet);
}

void CPSearchRouteNeighbourPg::showResultsMode(int show) {
    CPSearchPage::showResultsMode(show);
    showInput(show, {&category_.label, &category_.choice, &subcategory_.label, &subcategory_.choice, &distance_.label,
                     &distance_.choice, &forwardOnly_});
}

bool CPSearchRouteNeighbourPg::canSearch() {
    if (isRouteCalculated()) return true;
    refuseSearch(kNoRoute);
    return false;
}

bool CPSearchRouteNeighbourPg::storeInput() {
    SPSearchParams& p = getSearchParams();
    p.country.empty();
    selectCategoryChoice(category_.choice);
    std::int32_t item = 0;
    // An invalid row falls back to item 0, the "all" entry that fillSubcategoryList puts in before
    // it looks at the file.
    if (!subcategory_.selectedValue(item) || item < 0 || item >= static_cast<std::int32_t>(subcategoryNames_.size()))
        item = 0;
    p.poiName = subcategoryNames_[static_cast<std::size_t>(item)];
    centreDistance_ = static_cast<float>(chosenDistance(distance_));
    p.routeDistance = centreDistance_;
    CPCalculatedSearchRoute& route = getCalculatedSearchRoute();
    // The route object is shared by the whole process, so the place left by an earlier search is
    // cleared first. Without a GPS fix it stays 0, and the forward test counts from the start of
    // the line.
    route.travelled = 0.0;
    base::SPDPoint at, foot;
    const geometry::CPPolylineGeometry* line = getRouteLine();
    IPSearchPageHost* host = getSearchPageHost();
    float along = 0.0f;
    if (line && host && host->getGPSPosition(at)) {
        // along is the position on the line nearest the vehicle. isNear drops objects whose own
        // position on the line is smaller.
        line->projectPoint(&at, &foot, &along, nullptr, nullptr, nullptr);
        route.travelled = along;
    }
    p.routeList = &route;
    p.forwardOnly = forwardOnly_.isChecked() ? 1 : 0;
    p.neighbourhoodSet = 1;
    return true;
}

}  // namespace device
