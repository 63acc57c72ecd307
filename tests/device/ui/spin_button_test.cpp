// The spin button steps its value once per release of an arrow and draws its
// arrows and value where its taps are tested.

#include "device/ui/spin_button.h"
#include "device/ui/control_owner.h"
#include "device/ui/skin_access.h"

#include "platform/gfx/device_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace device {
namespace {

using platform::rgb;

// Drives a spin button with mouse calls and reads back its value and the pixels it draws, all
// without a window. The button learns where its arrows are when it is drawn, so a test has to draw
// it once before taps count. A press takes the shared capture pointer and the release makes the
// step, unless the pointer has left the arrow in between. Two modes are covered, a numeric range
// and a list of texts. The last test adds a picture source, which has to be registered before the
// skin is applied.
class Owner : public CPControlOwner {
public:
    void onControlEvent(const SPControlEvent& event) override { events += std::to_string(event.code); }
    platform::Window* getWindow() override { return nullptr; }
    CPPageBackground* getBackground() override { return nullptr; }
    std::string events;
};

// Filled with white, so that a pixel the button has not touched can be told from a drawn one.
std::unique_ptr<platform::DeviceContext> canvas() {
    auto dc = platform::DeviceContext::createCompatible(nullptr);
    dc->selectObject(platform::DeviceContext::createCompatibleBitmap(nullptr, 200, 60));
    dc->fillSolidRect({0, 0, 200, 60}, rgb(255, 255, 255));
    return dc;
}

/// A spin button at (0, 0, 100, 30): arrows of 25 pixels, drawn once so that its taps land.
struct Spin {
    Spin() {
        spin.setRect({0, 0, 100, 30});
        owner.addControl(&spin);
        spin.draw(dc.get(), nullptr);
    }
    // The button is destroyed before its owner, as it is declared later, so it must be removed
    // first or the owner would keep a pointer to it. The capture is static and would carry over
    // into the next test.
    ~Spin() {
        owner.removeAllControls();
        CPControl::s_pCapture = nullptr;
    }
    void tap(int x) {
        spin.onLButtonDown(x, 15);
        spin.onLButtonUp(x, 15);
    }
    // x = 10 lies in the left arrow, 0 to 25, and x = 90 in the right one, 75 to 100.
    void tapLeft() { tap(10); }
    void tapRight() { tap(90); }
    Owner owner;
    CPSpinButton spin;
    std::unique_ptr<platform::DeviceContext> dc = canvas();
};

TEST(SpinButton, RangeStepsClampToTheLimits) {
    Spin s;
    s.spin.setRange(CPSpinButton::kModeRange, 0, 10, 3);
    EXPECT_EQ(s.spin.getValue(), 0);
    EXPECT_EQ(s.spin.setValue(9), 9);
    s.tapRight();
    // 9 + 3 = 12 is cut to the upper limit 10.
    EXPECT_EQ(s.spin.getValue(), 10);
    s.tapRight();
    EXPECT_EQ(s.spin.getValue(), 10);
    s.spin.setValue(1);
    s.tapLeft();
    // 1 - 3 = -2 is cut to the lower limit 0.
    EXPECT_EQ(s.spin.getValue(), 0);
    EXPECT_EQ(s.spin.setValue(11), 10);
    EXPECT_EQ(s.spin.setValue(-4), 0);
    // In range mode items are not taken: the call answers 0 and the count stays 0.
    EXPECT_EQ(s.spin.addItem(u"one"), 0);
    EXPECT_EQ(s.spin.getCount(), 0);
}

TEST(SpinButton, ListStepsStopAtTheEndsAndTheValueAreaIsTapped) {
    Spin s;
    // A list without items has no selection, which is -1.
    EXPECT_EQ(s.spin.getValue(), -1);
    for (const char16_t* text : {u"km", u"mi", u"nm"}) s.spin.addItem(text);
    s.spin.setItemData(1, 42);
    EXPECT_EQ(s.spin.getItemData(1), 42);
    // An index past the end answers 0 instead of failing.
    EXPECT_EQ(s.spin.getItemData(7), 0);
    s.spin.selectText(u"nm");
    EXPECT_EQ(s.spin.getValue(), 2);
    s.tapRight();
    EXPECT_EQ(s.spin.getValue(), 2);
    // In a list the argument comes back even when it is refused: index 3 does not exist and the
    // selection stays 2. The return value is therefore no proof of a change.
    EXPECT_EQ(s.spin.setValue(3), 3);
    EXPECT_EQ(s.spin.getValue(), 2);
    s.tapLeft();
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(s.spin.getText())), u"mi");
    EXPECT_FALSE(s.spin.isMiddleTapped());
    // x = 50 is between the arrows: it sets the flag but leaves the selection at 1.
    s.tap(50);
    EXPECT_TRUE(s.spin.isMiddleTapped());
    EXPECT_EQ(s.spin.getValue(), 1);
    s.spin.removeAllItems();
    EXPECT_EQ(s.spin.getValue(), -1);
}

TEST(SpinButton, TapsBeforeTheFirstDrawingChangeNothing) {
    Owner owner;
    CPSpinButton spin;
    spin.setRect({0, 0, 100, 30});
    owner.addControl(&spin);
    spin.setRange(CPSpinButton::kModeRange, 0, 10, 1);
    spin.onLButtonDown(90, 15);
    spin.onLButtonUp(90, 15);
    // Nothing has been drawn, so x = 90 hits no arrow: no step is made and no capture is taken.
    EXPECT_EQ(spin.getValue(), 0);
    EXPECT_EQ(CPControl::s_pCapture, nullptr);
    owner.removeAllControls();
}

TEST(SpinButton, SlidingOffAnArrowCancelsTheStep) {
    Spin s;
    s.spin.setRange(CPSpinButton::kModeRange, 0, 10, 1);
    s.spin.onLButtonDown(10, 15);
    EXPECT_EQ(CPControl::s_pCapture, &s.spin);
    s.spin.onMouseMove(25, 15);  // the arrow's edge still counts
    EXPECT_EQ(CPControl::s_pCapture, &s.spin);
    s.spin.onMouseMove(60, 15);
    EXPECT_EQ(CPControl::s_pCapture, nullptr);
    // With 5 in place, a step wrongly made on release would show as 4; at 0 the lower limit would
    // hide it.
    s.spin.setValue(5);
    s.spin.onLButtonUp(60, 15);
    EXPECT_EQ(s.spin.getValue(), 5);
}

TEST(SpinButton, WithoutAPictureArrowsAreFramedInTheBackColour) {
    Spin s;
    s.spin.setRange(CPSpinButton::kModeRange, 0, 10, 1);
    s.spin.setValue(7);
    // The canvas still shows the first drawing, so it is drawn again with the new range and value.
    s.spin.draw(s.dc.get(), nullptr);
    EXPECT_EQ(s.dc->getPixel(0, 0), rgb(0, 0, 0));           // border
    EXPECT_EQ(s.dc->getPixel(3, 3), rgb(80, 80, 80));        // arrow fill, away from its "<"
    EXPECT_EQ(s.dc->getPixel(97, 27), rgb(80, 80, 80));      // right arrow
    EXPECT_EQ(s.dc->getPixel(30, 3), rgb(80, 80, 80));       // value area
    EXPECT_EQ(s.dc->getPixel(150, 15), rgb(255, 255, 255));  // outside: untouched
    int dark = 0;                                            // the "<" glyph, drawn in the text colour
    // Stays inside the left arrow and off the black border, which would be counted as well. The
    // number of glyph pixels depends on the font, so more than 0 is enough.
    for (int x = 5; x < 20; ++x)
        for (int y = 5; y < 25; ++y) dark += s.dc->getPixel(x, y) == rgb(0, 0, 0);
    EXPECT_GT(dark, 0);
}

/// Hands out one strip of four 10-pixel frames of distinct colours.
class Strip : public CPImageSource {
public:
    Strip() {
        auto dc = platform::DeviceContext::createCompatible(nullptr);
        bitmap = platform::DeviceContext::createCompatibleBitmap(nullptr, 40, 30);
        dc->selectObject(bitmap);
        for (int frame = 0; frame < 4; ++frame) dc->fillSolidRect({frame * 10, 0, frame * 10 + 10, 30}, colours[frame]);
        // The bitmap is selected out again before it is handed to other drawing contexts.
        dc->selectObject(platform::BitmapRef());
    }
    platform::BitmapRef acquireImage(const char16_t*) override {
        ++held;
        return bitmap;
    }
    void releaseImage(const char16_t*) override { --held; }
    platform::BitmapRef bitmap;
    // In the order the button uses them: left released, left pressed, right released, right
    // pressed.
    const platform::Color colours[4] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 255, 0)};
    int held = 0;
};

// A position away from the origin shows whether taps and drawing use the same coordinates.
struct StripSkin : SPSkinControl {
    platform::Point getPosition() const override { return {20, 10}; }
    platform::Size getSize() const override { return {100, 30}; }
    const char16_t* getImageFile() const override { return u"spin.bmp"; }
};

TEST(SpinButton, APictureStripGivesTheArrowsTheirReleasedAndPressedFrames) {
    Strip strip;
    setImageSource(&strip);
    StripSkin skin;
    Owner owner;
    CPSpinButton spin;
    owner.addControl(&spin);
    spin.applySkin(&skin);
    EXPECT_EQ(spin.getRect(), (platform::Rect{20, 10, 120, 40}));
    auto dc = canvas();
    spin.draw(dc.get(), nullptr);  // arrows are a quarter of the strip: 10 pixels
    // x = 25 is in the left arrow, 20 to 30, and x = 115 in the right one, 110 to 120.
    EXPECT_EQ(dc->getPixel(25, 20), strip.colours[0]);
    EXPECT_EQ(dc->getPixel(115, 20), strip.colours[2]);
    spin.onLButtonDown(25, 20);
    // The pressed frame is looked for only after another drawing.
    spin.draw(dc.get(), nullptr);
    EXPECT_EQ(dc->getPixel(25, 20), strip.colours[1]);
    spin.onLButtonUp(25, 20);
    spin.onLButtonDown(115, 20);
    spin.draw(dc.get(), nullptr);
    EXPECT_EQ(dc->getPixel(115, 20), strip.colours[3]);
    // Each picture acquired for drawing has been given back, even while the right arrow is still
    // pressed.
    EXPECT_EQ(strip.held, 0);
    spin.onLButtonUp(115, 20);
    owner.removeAllControls();
    // The strip is a local object, so the global source must not point to it after the test.
    setImageSource(nullptr);
}

}  // namespace
}  // namespace device
