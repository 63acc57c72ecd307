#include "device/app/gps_page.h"

#include "device/app/gps_tracker.h"
#include "platform/window/messages.h"

namespace device {

bool CPGPSPg::onWindowCreated() {
    const bool created = CPQVPage::onWindowCreated();
    startTimer(kGpsTimerPeriodMs);
    return created;
}

void CPGPSPg::startTimer(std::uint32_t periodMs) {
    stopTimer();
    timerId_ = setTimer(kGpsTimerId, periodMs);
}

void CPGPSPg::stopTimer() {
    if (timerId_) killTimer(timerId_);
    timerId_ = 0;
}

platform::LResult CPGPSPg::windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    switch (message) {
    case platform::WM_TIMER:
        CPGPSTracker::getInstance().onTimer();
        return 0;
    case platform::WM_DESTROY:
        stopTimer();
        return CPQVPage::windowProc(message, wParam, lParam);
    default:
        return CPQVPage::windowProc(message, wParam, lParam);
    }
}

}  // namespace device
