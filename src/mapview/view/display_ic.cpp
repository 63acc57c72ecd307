/*
 * Lends out one lazily made screen context, so a pointer from getDisplayIC dangles once
 * deleteDisplayIC has run.
 */
#include "mapview/view/display_ic.h"

#include "platform/gfx/device_context.h"
#include "styling/pdc.h"

#include <atomic>
#include <memory>

namespace mapview {

namespace {
struct DisplayIC {
    platform::DeviceContext device;
    // Declared after the device it is attached to, so it is destroyed first and does not outlive
    // that device.
    styling::CPDC dc;
};
std::unique_ptr<DisplayIC>& displayIC() {
    static std::unique_ptr<DisplayIC> ic;
    return ic;
}
std::atomic<bool> leftButtonDown{false};
}  // namespace

styling::CPDC* getDisplayIC() {
    auto& ic = displayIC();
    if (!ic) {
        ic = std::make_unique<DisplayIC>();
        ic->dc.attach(&ic->device);
        ic->dc.loadDeviceMetrics();
    }
    return &ic->dc;
}

void deleteDisplayIC() { displayIC().reset(); }

bool isLeftButtonDown() { return leftButtonDown.load(); }
void setLeftButtonDown(bool down) { leftButtonDown.store(down); }

}  // namespace mapview
