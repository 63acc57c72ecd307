#pragma once
// The GPS set-up page (page 30). Like every page it is made once at start-up
// and lives until exit; its window carries the program's GPS heartbeat, a
// timer of 200 ms that runs whichever page is on screen.

#include "device/ui/page.h"

namespace device {

inline constexpr int kGPSSetupPageId = 30;

class CPGPSPg : public CPQVPage {
public:
    /// Starts the heartbeat once the page's window exists.
    bool onWindowCreated() override;
    void startTimer(std::uint32_t periodMs);
    void stopTimer();
    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;

private:
    std::uintptr_t timerId_ = 0;
};

}  // namespace device
