// Buttons, check boxes and menu buttons react to taps through the owner's
// routing and draw the look of their state.

#include "device/ui/button.h"
#include "device/ui/control_owner.h"
#include "pictures.h"

#include "platform/gfx/device_context.h"
#include "platform/os/clock.h"
#include "platform/window/messages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace device {
namespace {

using platform::makeLParam;
using platform::rgb;

// Checks buttons, check boxes and menu buttons by the events they raise at their owner and by the
// pixels they draw into a memory bitmap. Where routing matters, taps go through Owner::send, so
// dispatchMessage picks the control by position or capture; elsewhere the tests call the button
// handlers directly. Owner strings the events together as "id:code" until take() empties the
// string. Time stands still unless a test moves the manual clock, which decides whether two taps
// make a double tap.
class Owner : public CPControlOwner {
public:
    Owner() { bindDispatcher(); }
    ~Owner() override { removeAllControls(); }
    void onControlEvent(const SPControlEvent& event) override {
        // The blank goes between events only, so a tap on control 1 reads "1:1 1:0" with nothing
        // before or after it.
        if (!events.empty()) events += ' ';
        events += std::to_string(event.id);
        events += ':';
        events += std::to_string(event.code);
    }
    // No window and no background are needed, because these tests draw the controls straight into
    // canvas() and never call paint.
    platform::Window* getWindow() override { return nullptr; }
    CPPageBackground* getBackground() override { return nullptr; }
    void send(std::uint32_t message, int x, int y) { dispatchMessage(message, 0, makeLParam(x, y)); }
    // Leaves the string empty, so each check sees just the events since the last one.
    std::string take() { return std::exchange(events, {}); }
    std::string events;
};

// The bitmap starts out black, so a pixel that a draw leaves alone can be told from the grey
// plate.
std::unique_ptr<platform::DeviceContext> canvas() {
    auto dc = platform::DeviceContext::createCompatible(nullptr);
    dc->selectObject(platform::DeviceContext::createCompatibleBitmap(nullptr, 200, 100));
    dc->fillSolidRect({0, 0, 200, 100}, rgb(0, 0, 0));
    return dc;
}

class Buttons : public ::testing::Test {
protected:
    void SetUp() override { platform::setClock(&clock); }
    void TearDown() override {
        platform::setClock(nullptr);
        // The capture is static and may still point to a control of the finished test.
        CPControl::s_pCapture = nullptr;
    }
    /// Lets enough time pass that the next tap is neither a double tap nor a long press.
    void pause() { clock.advance(500); }
    platform::ManualClock clock;
};

// The press gives 1:1. Moving to x = 120 leaves the first button, which gets 1:2, pops up and
// drops the capture. The release is then routed by position and gives 2:0, though the second
// button was never pressed.
TEST_F(Buttons, PressingAndSlidingOffSendsTheReleaseToTheControlBelow) {
    Owner owner;
    CPButton button, other;
    button.setRect({0, 0, 50, 40});
    other.setRect({100, 0, 150, 40});
    button.setId(1);
    other.setId(2);
    owner.addControl(&button);
    owner.addControl(&other);
    pause();
    owner.send(platform::WM_LBUTTONDOWN, 10, 10);
    EXPECT_TRUE(button.isPressed());
    EXPECT_EQ(CPControl::s_pCapture, &button);
    owner.send(platform::WM_MOUSEMOVE, 120, 10);
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(CPControl::s_pCapture, nullptr);
    owner.send(platform::WM_LBUTTONUP, 120, 10);
    EXPECT_EQ(owner.take(), "1:1 1:2 2:0");
}

// Both colours are the same and ignore the default passed in, so pressing changes nothing that can
// be seen.
struct GreySkin : SPSkinControl {
    platform::Point getPosition() const override { return {0, 0}; }
    platform::Size getSize() const override { return {50, 40}; }
    platform::Color getPressedColor(platform::Color) const override { return rgb(90, 90, 90); }
    platform::Color getReleasedColor(platform::Color) const override { return rgb(90, 90, 90); }
};

TEST_F(Buttons, AButtonThatLooksTheSamePressedIsNotRedrawn) {
    Owner owner;
    CPButton plain;
    GreySkin skin;
    plain.applySkin(&skin);
    owner.addControl(&plain);
    platform::Rect dirty;
    plain.onLButtonDown(10, 10);
    plain.onLButtonUp(10, 10);
    // False here covers the whole sequence: neither the skin, nor joining the owner, nor the tap
    // leaves a dirty rectangle behind.
    EXPECT_FALSE(plain.getDirtyRect(dirty));
}

TEST_F(Buttons, ButtonsDrawTheirPlateOrTheFrameOfTheirState) {
    Pictures pictures;
    // The first colour is the released frame and the second the pressed one.
    pictures.bitmaps[u"b.bmp"] = strip(50, 40, {rgb(0, 200, 0), rgb(0, 0, 200)});
    auto dc = canvas();
    CPButton plate;
    plate.setRect({10, 10, 60, 50});
    plate.draw(dc.get(), nullptr);
    // The centre of the plate. With neither picture nor skin it is grey 63 when released and 127
    // when pressed.
    EXPECT_EQ(dc->getPixel(35, 30), rgb(63, 63, 63));
    EXPECT_EQ(dc->getPixel(10, 30), rgb(0, 0, 0));  // border colour
    plate.onLButtonDown(35, 30);
    plate.draw(dc.get(), nullptr);
    EXPECT_EQ(dc->getPixel(35, 30), rgb(127, 127, 127));
    plate.onLButtonUp(35, 30);

    CPButton pictured;
    pictured.setImageName(u"b.bmp");
    pictured.setRect({100, 10, 150, 50});
    pictured.draw(dc.get(), nullptr);
    EXPECT_EQ(dc->getPixel(125, 30), rgb(0, 200, 0));
    pictured.onLButtonDown(125, 30);
    pictured.draw(dc.get(), nullptr);
    EXPECT_EQ(dc->getPixel(125, 30), rgb(0, 0, 200));
    pictured.onLButtonUp(125, 30);
    EXPECT_EQ(pictures.held, 0);  // drawing while hidden gives its picture back
}

TEST_F(Buttons, ACaptionShowsItsAmpersandAsTheSignItIs) {
    // The keyboard's "&" key and names such as "Bäckerei & Café": the sign is drawn, not taken as a mnemonic.
    const auto inkOf = [](const char16_t* caption) {
        auto dc = canvas();
        CPButton key;
        key.setCaption(base::CPString(caption));
        key.setRect({10, 10, 190, 90});
        key.draw(dc.get(), nullptr);
        // Counts the pixels that differ from the released plate. The loops start and end 2 pixels
        // inside the key's rectangle, which keeps the border out of the count.
        int ink = 0;
        for (int y = 12; y < 88; ++y)
            for (int x = 12; x < 188; ++x) ink += dc->getPixel(x, y) != rgb(63, 63, 63);
        return ink;
    };
    EXPECT_GT(inkOf(u"&"), 20);
    // The second caption has two blanks where the sign stood, so a drawn sign shows up as extra
    // ink.
    EXPECT_GT(inkOf(u"A & B"), inkOf(u"A  B"));
}

struct CheckSkin : SPSkinControl {
    platform::Point getPosition() const override { return {10, 10}; }
    platform::Size getSize() const override { return {120, 30}; }
    const char16_t* getImageFile() const override { return u"check.bmp"; }
};

// The first tap checks the box and the second, 100 ms later, unchecks it again. The second also
// counts as a double tap, so code 6 follows its release. The id is -1 because none was set.
TEST_F(Buttons, ACheckBoxFlipsOnEveryReleaseAndShowsItsFrame) {
    Pictures pictures;
    pictures.bitmaps[u"check.bmp"] = strip(30, 30, {rgb(0, 255, 0), rgb(255, 0, 0)});
    Owner owner;
    CPCheckBox box;
    owner.addControl(&box);
    CheckSkin skin;
    box.applySkin(&skin);
    auto dc = canvas();
    box.draw(dc.get(), nullptr);
    EXPECT_EQ(dc->getPixel(20, 20), rgb(255, 0, 0));  // unchecked: the right frame
    pause();
    owner.send(platform::WM_LBUTTONDOWN, 20, 20);
    owner.send(platform::WM_LBUTTONUP, 20, 20);
    EXPECT_TRUE(box.isChecked());
    box.draw(dc.get(), nullptr);
    EXPECT_EQ(dc->getPixel(20, 20), rgb(0, 255, 0));
    clock.advance(100);
    owner.send(platform::WM_LBUTTONDOWN, 20, 20);
    owner.send(platform::WM_LBUTTONUP, 20, 20);
    EXPECT_FALSE(box.isChecked());  // a double tap leaves it as it was
    EXPECT_EQ(owner.take(), "-1:1 -1:0 -1:1 -1:0 -1:6");
}

// Unlike CPButton, this button keeps the capture when the stylus slides off. The release at x =
// 100 therefore still ends here, but being outside it raises no 2004:0 and flips nothing.
TEST_F(Buttons, AToggleMenuButtonFlipsOnlyOnAReleaseInside) {
    Owner owner;
    CPMenuButton button;
    button.setRect({0, 0, 60, 40});
    button.setId(2004);
    button.setToggle(true);
    owner.addControl(&button);
    pause();
    owner.send(platform::WM_LBUTTONDOWN, 10, 10);
    owner.send(platform::WM_MOUSEMOVE, 100, 10);
    EXPECT_EQ(CPControl::s_pCapture, &button);  // kept until the release
    owner.send(platform::WM_LBUTTONUP, 100, 10);
    EXPECT_FALSE(button.isChecked());
    EXPECT_EQ(CPControl::s_pCapture, nullptr);
    EXPECT_EQ(owner.take(), "2004:1 2004:2");
    pause();
    owner.send(platform::WM_LBUTTONDOWN, 10, 10);
    owner.send(platform::WM_LBUTTONUP, 10, 10);
    EXPECT_TRUE(button.isChecked());
    EXPECT_EQ(owner.take(), "2004:1 2004:0");
    // With toggling barred the tap still raises both of its events; only the checked state stays
    // as it was.
    button.setToggleAllowed(false);
    pause();
    owner.send(platform::WM_LBUTTONDOWN, 10, 10);
    owner.send(platform::WM_LBUTTONUP, 10, 10);
    EXPECT_TRUE(button.isChecked());

    button.setEnabled(false);
    // Called directly, past the owner's routing, to show that the disabled button itself ignores
    // the tap.
    button.onLButtonDown(10, 10);
    button.onLButtonUp(10, 10);
    EXPECT_EQ(owner.take(), "2004:1 2004:0");  // only the enabled tap above
}

TEST_F(Buttons, MenuButtonsDrawTheirLooksAndGreyTheIconWhenDisabled) {
    Pictures pictures;
    pictures.bitmaps[u"normal"] = strip(60, 40, {rgb(0, 0, 100)});
    pictures.bitmaps[u"pressed"] = strip(60, 40, {rgb(0, 100, 0)});
    pictures.bitmaps[u"pushed"] = strip(60, 40, {rgb(100, 0, 0)});
    pictures.bitmaps[u"icon"] = strip(10, 10, {rgb(255, 255, 0)});
    pictures.bitmaps[u"mask"] = strip(10, 10, {rgb(128, 128, 128)});
    auto dc = canvas();

    CPMenuButton bare;
    bare.setRect({10, 10, 70, 50});
    bare.draw(dc.get(), nullptr);
    EXPECT_EQ(dc->getPixel(40, 30), rgb(255, 255, 255));
    EXPECT_EQ(dc->getPixel(10, 30), rgb(255, 0, 0));

    Owner owner;
    CPMenuButton button;
    button.setRect({100, 10, 160, 50});
    // Relative to the button: the icon covers (105,15) to (115,25). So (107,17) samples the icon
    // and (130,30) the look behind it.
    button.setIconPosition({5, 5});
    // Filled by position: the mask comes third and the pushed look fourth, so changing the order
    // swaps pictures without an error.
    button.images() = {u"normal", u"pressed", u"mask", u"pushed", u"icon"};
    owner.addControl(&button);
    button.draw(dc.get(), nullptr);
    EXPECT_EQ(dc->getPixel(130, 30), rgb(0, 0, 100));
    EXPECT_EQ(dc->getPixel(107, 17), rgb(255, 255, 0));
    button.setChecked(true);
    button.draw(dc.get(), nullptr);
    EXPECT_EQ(dc->getPixel(130, 30), rgb(100, 0, 0));
    // The button is still checked here, so this shows that the pressed look wins over the pushed
    // one.
    button.onLButtonDown(130, 30);
    button.draw(dc.get(), nullptr);
    EXPECT_EQ(dc->getPixel(130, 30), rgb(0, 100, 0));
    button.onLButtonUp(130, 30);
    button.setEnabled(false);
    button.draw(dc.get(), nullptr);
    // The mask's 128 dims the icon's yellow (255,255,0) to (128,128,0); a channel that is 0 stays
    // 0.
    EXPECT_EQ(dc->getPixel(107, 17), rgb(128, 128, 0));
    // Both buttons still exist, so no picture stays held between draws.
    EXPECT_EQ(pictures.held, 0);
}

}  // namespace
}  // namespace device
