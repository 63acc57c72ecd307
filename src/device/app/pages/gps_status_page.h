#pragma once
// What the GPS receiver sees: the satellites on a sky view, how many the fix uses, the estimated vertical and
// horizontal errors and four lights (data, fix, 2D, 3D). The GPS heartbeat refreshes the page on every tick while
// it is on screen; a tap on the satellite count offers a cold restart of the receiver.

#include <cstdint>

#include "device/ui/gps_viewer.h"
#include "device/ui/image_controls.h"
#include "device/ui/page.h"
#include "device/ui/text_controls.h"

namespace device {

class CPGPSInfo;

inline constexpr int kGPSStatusPageId = 29;

class CPGPSStatusPg : public CPQVPage {
public:
    /// Pictures of a light.
    enum LedState : std::int32_t { kLedError = 0, kLedOn = 1, kLedIdle = 2, kLedOff = 3, kLedDisabled = 4 };
    /// The yes/no question with the exclamation icon.
    static constexpr std::uint32_t kColdResetQuestion = 52;

    /// The lights of one moment, in the order data, fix, 2D, 3D.
    struct SPLeds {
        std::int32_t on, fix, twoD, threeD;
        bool operator==(const SPLeds&) const = default;
    };
    /// The lights for a receiver state; `replaying` while a trace file is read instead of the port.
    static SPLeds ledsFor(const CPGPSInfo& info, bool started, bool replaying);

    CPGPSStatusPg();
    ~CPGPSStatusPg() override;

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int getStateText(char* buffer, int size) override;

    /// Shows the receiver's state now; nothing while the page is hidden.
    void refresh();
    void onColdReset();

    CPGPSViewer& getSkyView() { return sky_; }
    CPStatic& getSatelliteCount() { return satellites_; }
    CPEdit& getVerticalError() { return verticalError_; }
    CPEdit& getHorizontalError() { return horizontalError_; }
    CPImage& getLed(int index) { return leds_[index]; }

private:
    void showError(CPEdit& field, std::int32_t metres);

    CPGPSViewer sky_;
    CPStatic title_, error_, verticalLabel_, horizontalLabel_, satellites_;
    CPEdit verticalError_, horizontalError_;
    CPImage leds_[4];
    CPStatic ledLabels_[4];
};

}  // namespace device
