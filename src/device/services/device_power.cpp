/*
 * Each function asks the platform for its power service at the time of the call and does nothing,
 * or answers false, when there is none. No hold state is kept here: isDeviceHeldAwake reports the
 * service's own.
 */
#include "device/services/device_power.h"

#include <cstdio>
#include <string>

#include "device/services/wake_up_notifier.h"
#include "platform/os/power.h"

namespace device {

void systemIdleTimerReset() { holdDeviceAwake(); }

void holdDeviceAwake() {
    if (platform::PowerService* power = platform::currentPowerService()) (void)power->holdAwake();
}

void letDeviceIdle() {
    if (platform::PowerService* power = platform::currentPowerService()) power->releaseAwake();
}

bool isDeviceHeldAwake() {
    platform::PowerService* power = platform::currentPowerService();
    return power && power->isHoldingAwake();
}

bool suspendDevice() {
    platform::PowerService* power = platform::currentPowerService();
    if (!power) return false;
    std::string why;
    // A refusal returns before the signal, so no wake-up is announced for a suspend that was not
    // made.
    if (!power->suspend(why)) {
        std::fprintf(stderr, "Wendar: the device does not suspend: %s\n", why.c_str());
        return false;
    }
    // The request returns as the device comes back: what waits for its wake-up hears of it now.
    signalSystemEvent(kEventWakeUp);
    return true;
}

}  // namespace device
