#pragma once
// The search menus: where a destination is chosen. Each command opens the
// search page it names; coming back with a chosen object, the menu uses it
// as its state asks: 0 navigate to it, 1 add it to the route.

#include <cstdint>

#include "base/containers/ref_count.h"
#include "device/app/menu_page.h"
#include "device/app/navigation_controller.h"

namespace data {
class CPObject;
}

namespace device {

inline constexpr int kMenuSearchPageId = 45;
inline constexpr int kMenuSearchPOIPageId = 47;

/// What the menu does with the object chosen by a search: its page-stack argument.
enum ESearchPurpose : int { kSearchToNavigate = 0, kSearchToAddStop = 1 };

class CPMenuSearchPg : public CPMenuPg {
public:
    int executeCommand(const SPControlEvent& record) override;
    using CPMenuPg::executeCommand;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onLeave(int final) override;

    std::int32_t getPendingCommand() const { return pendingCommand_; }
    const ObjectPtr& getChosenObject() const { return object_; }

private:
    /// The object the page that the pending command opened hands back; null when none was chosen.
    ObjectPtr takeChosenObject(std::int32_t command);
    /// The GPS position as the route's last stop; without a fix the user is told so.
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
    ObjectPtr object_;
    SPStopPoint point_;
    bool fromCoordinates_ = false;
};

}  // namespace device
