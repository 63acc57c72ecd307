#pragma once
// Skin pictures made in memory for the controls' tests: strips of solid frames, and a picture source that hands
// them out by name and counts what is held.

#include <initializer_list>
#include <map>
#include <string>

#include "device/ui/skin_access.h"
#include "platform/gfx/device_context.h"

namespace device {

/// A strip of frames of one colour each, side by side.
inline platform::BitmapRef strip(int frameWidth, int height, std::initializer_list<platform::Color> frames) {
    auto dc = platform::DeviceContext::createCompatible(nullptr);
    auto bitmap =
        platform::DeviceContext::createCompatibleBitmap(nullptr, frameWidth * static_cast<int>(frames.size()), height);
    dc->selectObject(bitmap);
    int x = 0;
    for (platform::Color colour : frames) {
        dc->fillSolidRect({x, 0, x + frameWidth, height}, colour);
        x += frameWidth;
    }
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

/// Pictures by name, counting what is held; the controls' source while it lives.
class Pictures : public CPImageSource {
public:
    Pictures() { setImageSource(this); }
    ~Pictures() override { setImageSource(nullptr); }
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;
    platform::BitmapRef acquireImage(const char16_t* name) override {
        auto it = bitmaps.find(name);
        if (it == bitmaps.end()) return nullptr;
        ++held;
        return it->second;
    }
    void releaseImage(const char16_t*) override { --held; }
    std::map<std::u16string, platform::BitmapRef> bitmaps;
    int held = 0;
};

}  // namespace device
