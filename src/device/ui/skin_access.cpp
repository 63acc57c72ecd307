/*
 * Hands out pictures by name and fonts by face, weight and height from one process-wide source,
 * and keeps the main window's client size with the resolution class derived from it. The free
 * acquire and release functions ask imageSource() anew on each call, so the same source must stay
 * set from an acquire to its release. Until a size is stored, the device screen stands in for it;
 * the first isHighResolution() call then freezes the class, whatever size is stored later.
 */
#include "device/ui/skin_access.h"

#include "device/ui/image_cache.h"
#include "platform/os/device.h"

#include <atomic>

namespace device {
namespace {
std::atomic<CPImageSource*> g_images{nullptr};
std::atomic<std::int32_t> g_clientWidth{0};
std::atomic<std::int32_t> g_clientHeight{0};
// -1 until worked out, then 0 or 1.
std::atomic<int> g_highResolution{-1};
}  // namespace

platform::FontRef makeFont(const char16_t* face, std::int32_t weight, std::int32_t height);

platform::FontRef CPImageSource::acquireFont(const char16_t* face, std::int32_t weight, std::int32_t height) {
    return makeFont(face, weight, height);
}

platform::FontRef makeFont(const char16_t* face, std::int32_t weight, std::int32_t height) {
    if (!face || !*face) return nullptr;
    platform::LogFont description;
    description.faceName = face;
    description.weight = weight;
    description.height = height;
    description.quality = 5;  // ClearType
    return platform::createFontIndirect(description);
}

// The default acquireFont() keeps no record of the font it makes, so there is nothing to give
// back; a source that shares fonts overrides both.
void CPImageSource::releaseFont(const char16_t*, std::int32_t, std::int32_t) {}

platform::BitmapRef acquireImage(const char16_t* name) {
    CPImageSource* source = imageSource();
    return source && name && *name ? source->acquireImage(name) : nullptr;
}

void releaseImage(const char16_t* name) {
    CPImageSource* source = imageSource();
    if (source && name && *name) source->releaseImage(name);
}

platform::FontRef acquireFont(const char16_t* face, std::int32_t weight, std::int32_t height) {
    if (CPImageSource* source = imageSource()) return source->acquireFont(face, weight, height);
    return makeFont(face, weight, height);
}

void releaseFont(const char16_t* face, std::int32_t weight, std::int32_t height) {
    if (CPImageSource* source = imageSource()) source->releaseFont(face, weight, height);
}

CPImageSource* imageSource() {
    // Until another source is set, pictures come from the process's image cache.
    CPImageSource* source = g_images.load();
    return source ? source : &imageCacheSource();
}
// Only the pointer is kept, so the caller owns the source and must keep it alive while it is set.
// Null goes back to the image cache.
void setImageSource(CPImageSource* source) { g_images.store(source); }

platform::Size screenClientSize() {
    platform::Size size{g_clientWidth.load(), g_clientHeight.load()};
    // Until the main frame has given its client size, a number it has not given is the screen's.
    if (size.cx == 0 || size.cy == 0) {
        if (const platform::Device* device = platform::currentDevice()) {
            // Each extent falls back by itself: a stored 0x300 on a 240x320 screen answers
            // 240x300.
            if (size.cx == 0) size.cx = device->screenWidth();
            if (size.cy == 0) size.cy = device->screenHeight();
        }
    }
    return size;
}

void setScreenClientSize(std::int32_t width, std::int32_t height) {
    g_clientWidth.store(width);
    g_clientHeight.store(height);
}

bool isHighResolution() {
    int known = g_highResolution.load();
    if (known < 0) {
        const int high = isHighResolutionSize(screenClientSize()) ? 1 : 0;
        // The exchange succeeds only while the value is still -1, so a setHighResolution() made in
        // the meantime wins, and the reload answers whatever was kept.
        g_highResolution.compare_exchange_strong(known, high);
        known = g_highResolution.load();
    }
    return known != 0;
}

// Comparing the larger side gives both orientations the same class: 320x480 and 480x320 are high,
// 240x320 is not.
bool isHighResolutionSize(platform::Size size) { return (size.cx > size.cy ? size.cx : size.cy) >= 480; }

void setHighResolution(bool high) { g_highResolution.store(high ? 1 : 0); }

std::recursive_mutex& uiDrawingLock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace device
