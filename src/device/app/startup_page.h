#pragma once
// The start-up page: the program's main menu and the root of the page stack.
// It leads to the address search, navigation, the map, route planning,
// options, help and exit, shows the GPS signal and the battery, and on its
// first activation in the process runs the start-up checks and the batch
// signal.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "device/ui/button.h"
#include "device/ui/image_controls.h"
#include "device/ui/page.h"
#include "device/ui/text_controls.h"
#include "platform/os/power.h"

namespace device {

inline constexpr char16_t kBatchEventName[] = u"WendarBatch";
inline constexpr std::uintptr_t kBatteryTimerId = 987;
inline constexpr std::uint32_t kBatteryTimerMs = 2500;
inline constexpr std::int32_t kCmdExit = 2000;
inline constexpr std::int32_t kCmdHelp = 2002;
inline constexpr std::uint32_t kReturnToMapRequest = 1151;
inline constexpr int kReturnToMapPosition = 3;
inline constexpr int kMapNavigationState = 2;

/// The device's power state as its power service reports it.
struct SPPowerStatus {
    std::uint8_t acLineStatus = 0;          ///< 1 on external power
    std::uint8_t batteryFlag = 0;           ///< 1 high, 2 low, 4 critical, 8 charging
    std::uint8_t batteryLifePercent = 255;  ///< 255: no reading
};
/// Asks the power service; false when it does not answer. Empty: the device has no power service.
using PowerStatusSource = std::function<bool(SPPowerStatus& out)>;
/// One for the process, as the power service is; set before the start-up page first asks.
void setPowerStatusSource(PowerStatusSource source);
/// The power service's status in the form the battery image reads.
SPPowerStatus toPowerStatus(const platform::PowerStatus& status);
/// The frame of the battery image: 0 full, 1 half, 2 low, 3 on external power.
int batteryFrame(const SPPowerStatus& status);

class CPStartupPg : public CPQVPage {
public:
    CPStartupPg();
    ~CPStartupPg() override;

    void createControls() override;
    void deleteControls() override;
    bool onWindowCreated() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    /// Shows the GPS signal level while the page is visible.
    void updateGPSIndicator();

    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;

    CPImage* getBatteryImage() const { return battery_.get(); }
    CPImage* getGPSImage() const { return gps_.get(); }

private:
    /// Until the page's first activation, which runs the start's one-time duties.
    bool firstActivation_ = true;

    void add(std::unique_ptr<CPControl> control, const char16_t* name, std::function<void()> onTap);
    void onNavigationAddress();
    void onNavigation(bool plan);
    void onBattery();
    static void showMenu(int id);
    void runFirstActivation();
    void updateBattery();

    std::vector<std::unique_ptr<CPControl>> controls_;
    std::unique_ptr<CPImage> gps_;
    std::unique_ptr<CPImage> battery_;
    std::uintptr_t batteryTimer_ = 0;
};

}  // namespace device
