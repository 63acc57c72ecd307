#pragma once
// The search menus: where a destination is chosen. Each command opens the
// search page it names; coming back with a chosen object, the menu uses it
// as its state asks: 0 navigate to it, 1 add it to the route; the menu of
// points to keep (page 47) stores it as a user point (2), the home (3) or the
// work point (4).

#include <cstdint>

#include "base/containers/ref_count.h"
#include "base/coords/d_point.h"
#include "device/app/menu_page.h"
#include "device/app/navigation_controller.h"

namespace data {
class CPObject;
}

namespace device {

inline constexpr int kMenuSearchPageId = 45;
inline constexpr int kMenuSearchPOIPageId = 47;

/// What the menu does with the object chosen by a search: its page-stack argument.
enum ESearchPurpose : int {
    kSearchToNavigate = 0,
    kSearchToAddStop = 1,
    kSearchToStorePoint = 2,
    kSearchToStoreHome = 3,
    kSearchToStoreWork = 4,
};

class CPMenuSearchPg : public CPMenuPg {
public:
    int executeCommand(const SPControlEvent& record) override;
    using CPMenuPg::executeCommand;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onLeave(int final) override;

    std::int32_t getPendingCommand() const { return pendingCommand_; }
    const ObjectPtr& getChosenObject() const { return object_; }

protected:
    /// Whether the last activation took a chosen object or point from the page it had opened.
    bool tookChoice() const { return tookChoice_; }
    /// The position of the chosen object, or the point typed as coordinates; false when there is none.
    bool getChosenPoint(base::SPDPoint& point) const;

private:
    /// The home or work point: the way there, or, when none is defined, the offer to define it.
    int runHomeOrWork(std::int32_t command);
    /// A route file or trip package picked on the file dialog becomes the route; its itinerary is shown.
    int loadRoute();
    /// The object the page that the pending command opened hands back; null when none was chosen.
    ObjectPtr takeChosenObject(std::int32_t command);
    /// The GPS position as the route's last stop, or as a point to keep; without a fix the user is told so.
    int startFromGPS(const SPControlEvent& record);
    /// The object found by the search that the command opened, with its route point; false when none was chosen.
    bool takeFoundObject(std::int32_t command);
    /// The object that a long press on the map looked up, at the point where it was found; false when none was.
    bool takeMapPoint();
    /// The point typed on the coordinates page; false when it gave none.
    bool takeCoordinates();
    void navigateTo(ObjectPtr object);
    void addToRoute(ObjectPtr object);

    std::int32_t pendingCommand_ = -1;
    /// Set by an activation on the way back that took a chosen object or point.
    bool tookChoice_ = false;
    ObjectPtr object_;
    SPStopPoint point_;
    bool fromCoordinates_ = false;
};

/// The menu of points to keep: the search menu whose chosen object becomes a user point, the home or the work point,
/// as its state asks.
class CPMenuSearchPOIPg : public CPMenuSearchPg {
public:
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
};

}  // namespace device
