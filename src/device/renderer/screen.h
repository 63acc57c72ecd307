#pragma once

// The screen as the renderer sizes things for it: whether it is high-resolution (its shorter side at least 480
// pixels: the "VGA\" image set and doubled widgets) and its density in pixels per millimetre, reduced by 5 percent.
// Both are worked out once per process.

#include "device/renderer/fixed.h"

#include <cstdint>
#include <string_view>

namespace device {

/// The screen in pixels: the current device's, else 480 x 800.
void screenSize(std::int32_t& width, std::int32_t& height);

/// Shorter side at least 480; cached at the first call.
bool isHighResolutionScreen();
bool isHighResolution(std::int32_t width, std::int32_t height);

/// The screen's capabilities, in the order they are read.
struct SPDeviceCaps {
    std::int32_t horzSizeMm = 0;
    std::int32_t vertSizeMm = 0;
    std::int32_t horzRes = 0;
    std::int32_t vertRes = 0;
    std::int32_t logPixelsX = 0;
    std::int32_t logPixelsY = 0;
};
/// Reads them from the screen's device context.
SPDeviceCaps readDeviceCaps();

/// Pixels per millimetre x 0.95, from "ScreenSizeInch" under "Wendar\Map" (written as 0 when missing), else from
/// known device names, else from the shorter side; cached (a cached 0 is computed again).
CPFixed getScreenDensity();
/// The computation itself: `sizeText` the setting's text (empty when missing), `oem` the device's OEM text.
CPFixed computeScreenDensity(std::int32_t horzRes, std::int32_t vertRes, std::u16string_view sizeText,
                             std::u16string_view oem);

}  // namespace device
