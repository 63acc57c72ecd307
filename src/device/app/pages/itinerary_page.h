#pragma once
// The itinerary page: the stops of the route in driving order, each with its distance from the start and to the
// end once the route is calculated. The user reorders, deletes and adds stops here and looks at one on the map;
// the stops and their calculation stay the route calculator's, and an edit only marks the route as stale.

#include <cstdint>

#include "base/text/cp_string.h"
#include "device/ui/button.h"
#include "device/ui/list_box.h"
#include "device/ui/page.h"
#include "device/ui/text_controls.h"
#include "routing/calculator/route_calculator.h"
#include "routing/route/route_link.h"

namespace device {

inline constexpr int kItineraryPgId = 3;

/// One row: a stop's text and, when the stop is in the stop list, its index there and its type (for the icon).
class CPItineraryItem : public CPListItem {
public:
    std::int32_t stopIndex = -1;
    std::int32_t stopType = 0;
};

/// Rows of stops: the stop's icon, its name (a place's first part in bold) and, behind it, the distances.
class CPItineraryListBox : public CPListBox {
public:
    CPItineraryListBox() { iconFrames_ = 8; }
    /// Makes a row of the itinerary's own kind and adds it at the end of the list.
    CPItineraryItem* addListItem(const char16_t* text, std::int32_t stopIndex, std::int32_t stopType);
    void drawItem(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush, const platform::Rect& row,
                  CPListItem* item, std::int32_t index) override;
    /// The icon frame of a stop type, for a selected row or not.
    static std::int32_t iconOf(std::int32_t stopType, bool selected);
    /// Cuts the distances that the page appends behind the last "; " off a row's text and answers them; empty,
    /// and the text as it was, when there are none. A stop's own name may hold a ';' ("Grosssteg 68a;68b").
    static base::CPString takeDistances(base::CPString& text);
};

class CPItineraryPg : public CPQVPage, public routing::CPChangeRouteCalculatorSubscriber {
public:
    /// Toolbar commands of the page.
    static constexpr std::int32_t kCmdBack = 2004;
    static constexpr std::int32_t kCmdRouteAccept = 2005;
    static constexpr std::int32_t kCmdRoute = 2013;

    CPItineraryPg();
    ~CPItineraryPg() override;

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onLeave(int final) override;
    int onCommand(std::int32_t command) override { return onToolbarCmd(command); }
    int getStateText(char* buffer, int size) override;

    int onToolbarCmd(std::int32_t command);
    /// Rebuilds the rows from the calculator's stops; `keepSelection` keeps the selected row where it is.
    void fillList(bool keepSelection);
    void clearList();

    void onMoveUp();
    void onMoveDown();
    void onAddPoint();
    void onDeletePoint();
    /// Shows the selected stop on the map page.
    void OnDblClkList();

    // ---- for the route menu
    /// Starts a new plan: no stops, no route, no rows.
    void newItinerary();
    /// Calculates the route between the stops unless it is up to date.
    int calculateIfNeeded();
    /// Calculates from the GPS position; without a fix the user is told so and nothing happens.
    int calculateFromPosition();

    /// "1 km", "50 m": the distance text of a row (metres).
    static base::CPString distanceText(double metres);

    CPItineraryListBox& getList() { return list_; }
    bool isListFilled() const { return filled_; }

    // ---- the calculator's changes while the page is shown
    base::HRESULT routeChanged(directions::CPSchedule* schedule) override;
    base::HRESULT trackingEvent(int, double, int) override { return 0; }

private:
    /// Moves the selected stop by one place; the selection follows.
    void moveSelected(int by);
    void noGpsMessage() const;
    void subscribe(bool on);

    CPItineraryListBox list_;
    CPButton moveUp_, moveDown_, addPoint_, delPoint_;
    CPStatic title_;
    bool filled_ = false;
    /// The calculator that the page listens to while it is shown.
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> subscribedTo_;
};

}  // namespace device
