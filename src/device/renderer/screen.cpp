/*
 * Works out how large the screen is and how densely its pixels sit. The pixel size comes from the
 * current device or a fixed fallback, and the high-resolution test is built on it. The density
 * takes the resolution from the device context and combines it with a diagonal in inches, read
 * from the settings or matched from the OEM text; with no usable diagonal it scales the shorter
 * side instead. The high-resolution flag and the density are kept in function statics, so a later
 * change of screen size doesn't alter them.
 */
#include "device/renderer/screen.h"

#include "config/settings_loader.h"
#include "platform/gfx/device_context.h"
#include "platform/os/device.h"
#include "platform/os/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwctype>

namespace device {

void screenSize(std::int32_t& width, std::int32_t& height) {
    // Both sides must be positive, so a device reporting only one of them gets the whole fallback
    // pair, not a mix.
    if (const platform::Device* d = platform::currentDevice(); d && d->screenWidth() > 0 && d->screenHeight() > 0) {
        width = d->screenWidth();
        height = d->screenHeight();
        return;
    }
    width = 480;
    height = 800;
}

// Taking the shorter side makes the answer independent of rotation: 480 x 800 and 800 x 480 both
// pass.
bool isHighResolution(std::int32_t width, std::int32_t height) { return (width > height ? height : width) >= 480; }

bool isHighResolutionScreen() {
    static const bool high = [] {
        std::int32_t w = 0, h = 0;
        screenSize(w, h);
        return isHighResolution(w, h);
    }();
    return high;
}

SPDeviceCaps readDeviceCaps() {
    // The screen's context: a context whose device space is the whole screen.
    std::int32_t w = 0, h = 0;
    screenSize(w, h);
    const auto dc = platform::DeviceContext::createCompatible(nullptr);
    const platform::Rect screen{0, 0, w, h};
    dc->setSurface({0, 0}, &screen);
    SPDeviceCaps caps;
    caps.horzSizeMm = dc->getDeviceCaps(platform::HORZSIZE);
    caps.vertSizeMm = dc->getDeviceCaps(platform::VERTSIZE);
    caps.horzRes = dc->getDeviceCaps(platform::HORZRES);
    caps.vertRes = dc->getDeviceCaps(platform::VERTRES);
    caps.logPixelsX = dc->getDeviceCaps(platform::LOGPIXELSX);
    caps.logPixelsY = dc->getDeviceCaps(platform::LOGPIXELSY);
    return caps;
}

namespace {

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::towlower(text[i]) != std::towlower(prefix[i])) return false;
    return true;
}

}  // namespace

CPFixed computeScreenDensity(std::int32_t horzRes, std::int32_t vertRes, std::u16string_view sizeText,
                             std::u16string_view oem) {
    float size = 0.0f;
    const std::string text = platform::toUtf8(std::u16string(sizeText));
    // "%f" reads a leading number; numbers never follow the locale here.
    if (std::sscanf(text.c_str(), "%f", &size) != 1) size = 0.0f;
    // Zero, negative and unreadable sizes all arrive here, so a stored 0 acts like a missing
    // setting.
    if (size <= 0.0f) {
        if (startsWithNoCase(oem, u"HTC HD"))
            size = 4.3f;
        else if (startsWithNoCase(oem, u"vorn_quillmar_7"))
            size = 6.0f;
    }
    const double diagonalMm = static_cast<double>(size) * 25.4;
    if (diagonalMm > 1.0) {
        // Widened to double before multiplying, so the squares can't overflow 32 bits. For 480 x
        // 800 at 4.3 inches: about 933 pixels / 109.22 mm * 0.95 gives roughly 8.1.
        const double pixels =
            std::sqrt(static_cast<double>(horzRes) * horzRes + static_cast<double>(vertRes) * vertRes);
        return fixedFromFloat(static_cast<float>(pixels / diagonalMm * 0.95));
    }
    // The floor of 240 keeps the result above zero (about 4.1) even when the resolution reads as
    // 0; the caller's cache takes 0 to mean not yet computed.
    const std::int32_t shorter = std::max(std::min(horzRes, vertRes), 240);
    return fixedFromFloat(static_cast<float>(shorter) * 0.017272727f);
}

CPFixed getScreenDensity() {
    static CPFixed cached{0};
    if (cached.word != 0) return cached;
    const SPDeviceCaps caps = readDeviceCaps();
    std::u16string sizeText;
    kernel::CPSettingsLoader settings;
    if (base::succeeded(settings.createKey(base::kHKeyCurrentUser, u"Wendar\\Map", base::kKeyAllAccess))) {
        base::CPString value;
        if (base::succeeded(settings.readString(value, u"ScreenSizeInch")))
            sizeText = value.getTextPtr();
        else
            (void)settings.writeDWord(0, u"ScreenSizeInch");  // a default: taken again at the next start
        base::ignoreResult(settings.closeSettings(false), "nothing was written, so closing loses nothing");
    }
    std::u16string oem;
    if (const platform::Device* d = platform::currentDevice(); d && d->oemInfo()) oem = d->oemInfo()->substr(0, 259);
    cached = computeScreenDensity(caps.horzRes, caps.vertRes, sizeText, oem);
    return cached;
}

}  // namespace device
