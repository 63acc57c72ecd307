#pragma once
// The distance at which the vehicle has reached a stop of the route, typed in metres on the keyboard page.

#include <cstdint>

#include "device/ui/button.h"
#include "device/ui/page.h"
#include "device/ui/text_controls.h"

namespace device {

inline constexpr int kRouteStopsOptionsPageId = 71;

class CPRouteStopsOptionsPg : public CPQVPage {
public:
    static constexpr std::int32_t kCmdBack = 2004;
    static constexpr std::int32_t kCmdAccept = 2014;
    /// The keyboard of digits.
    static constexpr std::int32_t kKeyboardDigits = 2;
    static constexpr double kLongestReachDistance = 1000.0;

    CPRouteStopsOptionsPg();
    ~CPRouteStopsOptionsPg() override;

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onCommand(std::int32_t command) override { return onToolbarCmd(command); }
    int getStateText(char* buffer, int size) override;
    int onToolbarCmd(std::int32_t command);

    void load();
    void onDefaults();
    /// Stores the typed distance; false, with a notice, when it is not above 0 or above 1000 metres.
    bool save();

    CPEdit& getDistance() { return distance_; }

private:
    void showDistance(float metres);

    CPStatic title_;
    CPEdit distance_;
    CPButton defaults_;
};

}  // namespace device
