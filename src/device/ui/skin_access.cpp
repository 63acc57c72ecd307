#include "device/ui/skin_access.h"

#include <atomic>

namespace device {
namespace {
std::atomic<CPImageSource*> g_images{nullptr};
std::atomic<bool> g_highResolution{false};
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

CPImageSource* imageSource() { return g_images.load(); }
void setImageSource(CPImageSource* source) { g_images.store(source); }

bool isHighResolution() { return g_highResolution.load(); }
void setHighResolution(bool high) { g_highResolution.store(high); }

std::recursive_mutex& uiDrawingLock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace device
