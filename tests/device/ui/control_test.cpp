// Controls turn the stylus and keys their page routes to them into events, and
// the owner paints the dirty ones through the shared offscreen context.

#include "device/ui/control.h"
#include "device/ui/control_owner.h"
#include "device/ui/skin_access.h"

#include "platform/gfx/device_context.h"
#include "platform/os/clock.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace device {
namespace {

using platform::makeLParam;
using platform::rgb;

/// A control that fills its rectangle with one colour.
class Swatch : public CPControl {
public:
    explicit Swatch(platform::Rect rect, platform::Color colour = rgb(200, 0, 0)) : colour_(colour) { setRect(rect); }
    void draw(platform::DeviceContext* dc, const platform::BrushRef&) override {
        if (isVisible()) dc->fillSolidRect(getRect(), colour_);
        // Counts calls, even those on a hidden control that fill nothing, so a test can tell which
        // controls paint reached.
        ++draws;
    }
    int draws = 0;

private:
    platform::Color colour_;
};

/// An owner over a real page window that writes down every event as "name:code".
class Page : public CPControlOwner {
public:
    Page() {
        window.create(nullptr, {0, 0, 120, 80}, u"page", false);
        // Needed before any message is sent: while the dispatcher has no owner, dispatchMessage
        // raises no events and returns 0.
        bindDispatcher();
    }
    ~Page() override {
        removeAllControls();
        window.destroy();
    }
    void onControlEvent(const SPControlEvent& event) override {
        log.push_back(std::to_string(event.id) + ":" + std::to_string(event.code));
        // The position and key are kept only for the event kinds that carry them, so later events
        // of other kinds do not overwrite what a test wants to read.
        if (event.code == kEventWheel) lastY = event.y;
        if (event.code == kEventChar) lastKey = event.key;
    }
    platform::Window* getWindow() override { return &window; }
    CPPageBackground* getBackground() override { return background; }

    void send(std::uint32_t message, int x, int y) { dispatchMessage(message, 0, makeLParam(x, y)); }
    // Joins the events with blanks and clears the log, so each call returns just what happened
    // since the one before. No events give an empty string.
    std::string events() {
        std::string out;
        for (const auto& e : log) out += (out.empty() ? "" : " ") + e;
        log.clear();
        return out;
    }

    platform::Window window;
    CPPageBackground* background = nullptr;
    std::vector<std::string> log;
    std::int32_t lastY = 0;
    char16_t lastKey = 0;
};

class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setClock(&clock);
        // Focus, capture and the resolution flag outlive a test. They are reset both before and
        // after it, so no pointer to a control on a finished test's stack is left over.
        CPControl::s_pFocused = nullptr;
        CPControl::s_pCapture = nullptr;
        setHighResolution(false);
    }
    void TearDown() override {
        platform::setClock(nullptr);
        CPControl::s_pFocused = nullptr;
        CPControl::s_pCapture = nullptr;
        setHighResolution(false);
    }
    platform::ManualClock clock;
};

TEST_F(Controls, TapsBecomeDoubleTapsOnlyWhenCloseInTimeAndPlace) {
    struct Case {
        bool high;
        std::uint32_t gapMs;
        int dx;
        const char* events;
    };
    // The pairs sit on either side of each limit. A second tap must come less than 300 ms after
    // the first and less than 15 pixels away, or less than 30 at high resolution.
    const Case cases[] = {
        {false, 299, 14, "1:1 1:0 1:1 1:0 1:6"}, {false, 299, 15, "1:1 1:0 1:1 1:0"},
        {true, 299, 29, "1:1 1:0 1:1 1:0 1:6"},  {true, 299, 30, "1:1 1:0 1:1 1:0"},
        {false, 300, 0, "1:1 1:0 1:1 1:0"},
    };
    for (const Case& c : cases) {
        // A new page and control for each case, so no tap history carries over from the last one.
        Page page;
        Swatch control({0, 0, 100, 60});
        control.setId(1);
        page.addControl(&control);
        setHighResolution(c.high);
        clock.advance(5000);
        page.send(platform::WM_LBUTTONDOWN, 10, 10);
        page.send(platform::WM_LBUTTONUP, 10, 10);
        // The clock stands still within each tap, so the gap is the same whether it is counted
        // from press or release.
        clock.advance(c.gapMs);
        // Even the largest offset gives x = 40, well inside the control, so the second tap arrives
        // in every case.
        page.send(platform::WM_LBUTTONDOWN, 10 + c.dx, 10);
        page.send(platform::WM_LBUTTONUP, 10 + c.dx, 10);
        EXPECT_EQ(page.events(), c.events) << "gap " << c.gapMs << " dx " << c.dx;
    }
}

// A press of 1001 ms adds code 7 after the ordinary release, while one of exactly 1000 ms does
// not. Nothing is raised while the stylus is still down; the time is judged at the release.
TEST_F(Controls, LongPressIsRecognisedAtReleaseAfterMoreThanASecond) {
    Page page;
    Swatch control({0, 0, 100, 60});
    control.setId(2);
    page.addControl(&control);
    clock.advance(5000);
    page.send(platform::WM_LBUTTONDOWN, 10, 10);
    clock.advance(1001);
    page.send(platform::WM_LBUTTONUP, 10, 10);
    EXPECT_EQ(page.events(), "2:1 2:0 2:7");
    // Long enough that the next tap cannot pair with the last one as a double tap.
    clock.advance(5000);
    page.send(platform::WM_LBUTTONDOWN, 10, 10);
    clock.advance(1000);
    page.send(platform::WM_LBUTTONUP, 10, 10);
    EXPECT_EQ(page.events(), "2:1 2:0");
}

TEST_F(Controls, ResetForgetsTheOwnerAndTheTapHistory) {
    Page page;
    Swatch control({0, 0, 100, 60});
    page.addControl(&control);
    control.reset();
    EXPECT_EQ(control.getOwner(), nullptr);
    EXPECT_EQ(control.getId(), -1);
    EXPECT_EQ(control.getWidth(), 0);
    // Gives the control its area back, so the silence that follows is due to the missing owner and
    // not to an empty rectangle. The page itself still lists the control.
    control.setRect({0, 0, 100, 60});
    page.send(platform::WM_LBUTTONDOWN, 10, 10);
    EXPECT_EQ(page.events(), "");
    // Two releases at one time and place, with no press that reached the owner. The first finds no
    // history and stays single, the second makes a double tap: the history is built from releases.
    control.setOwner(&page);
    page.send(platform::WM_LBUTTONUP, 10, 10);
    page.send(platform::WM_LBUTTONUP, 10, 10);
    EXPECT_EQ(page.events(), "-1:0 -1:0 -1:6");
}

TEST_F(Controls, HitTestAndDirtyRectangleEdges) {
    Swatch control({10, 20, 30, 40});
    // All four edges are outside: x must lie in 11 to 29 and y in 21 to 39.
    EXPECT_FALSE(control.hitTest(10, 25, 0));
    EXPECT_FALSE(control.hitTest(15, 20, 0));
    EXPECT_FALSE(control.hitTest(30, 25, 0));
    EXPECT_FALSE(control.hitTest(15, 40, 0));
    EXPECT_TRUE(control.hitTest(11, 21, 0));
    // The third argument shrinks the area on each side. With 2 the left edge moves from 10 to 12,
    // and the edge itself still misses.
    EXPECT_FALSE(control.hitTest(12, 25, 2));

    platform::Rect out;
    EXPECT_FALSE(control.getDirtyRect(out));
    // Zero width alone does not make a rectangle clean, since this one is still 5 high. The
    // {7,7,7,7} below, empty both ways, reports nothing, and the earlier rectangle is gone as
    // well.
    control.invalidateRect({5, 5, 5, 10});
    ASSERT_TRUE(control.getDirtyRect(out));
    EXPECT_EQ(out, (platform::Rect{5, 5, 5, 10}));
    control.invalidateRect({7, 7, 7, 7});
    EXPECT_FALSE(control.getDirtyRect(out));
    control.invalidate();
    ASSERT_TRUE(control.getDirtyRect(out));
    EXPECT_EQ(out, (platform::Rect{10, 20, 30, 40}));
}

TEST_F(Controls, KeysReachEveryVisibleControlButOnlyTheFocusedOneRaisesEvents) {
    Page page;
    Swatch a({0, 0, 50, 50}), b({50, 0, 100, 50}), hidden({0, 50, 50, 80});
    a.setId(1);
    b.setId(2);
    hidden.setId(3);
    hidden.setVisible(false);
    for (CPControl* c : {static_cast<CPControl*>(&a), static_cast<CPControl*>(&b), static_cast<CPControl*>(&hidden)})
        page.addControl(c);
    page.dispatchMessage(platform::WM_CHAR, u'x', 0);
    EXPECT_EQ(page.events(), "");
    // With the focus on this control the character, key press and key release give codes 3, 4 and
    // 5, each once and under its id alone.
    CPControl::s_pFocused = &b;
    page.dispatchMessage(platform::WM_CHAR, u'x', 0);
    page.dispatchMessage(platform::WM_KEYDOWN, platform::VK_LEFT, 0);
    page.dispatchMessage(platform::WM_KEYUP, platform::VK_LEFT, 0);
    EXPECT_EQ(page.events(), "2:3 2:4 2:5");
    EXPECT_EQ(page.lastKey, u'x');
    CPControl::s_pFocused = &hidden;
    page.dispatchMessage(platform::WM_CHAR, u'x', 0);
    EXPECT_EQ(page.events(), "");  // invisible controls get no characters
}

TEST_F(Controls, WheelNotchesTruncateTowardZeroAndReachInvisibleControls) {
    Page page;
    Swatch control({0, 0, 50, 50});
    control.setVisible(false);
    page.addControl(&control);
    CPControl::s_pFocused = &control;
    // The delta travels in the upper 16 bits. Going through uint16_t keeps a negative sign from
    // spilling further: -240 becomes 0xFF10 and then 0xFF100000.
    const auto wheel = [](int delta) { return static_cast<platform::WParam>(static_cast<std::uint16_t>(delta)) << 16; };
    page.dispatchMessage(platform::WM_MOUSEWHEEL, wheel(-240), 0);
    EXPECT_EQ(page.lastY, -2);
    page.dispatchMessage(platform::WM_MOUSEWHEEL, wheel(-100), 0);
    // One notch is 120, so -100 / 120 truncates to 0 where rounding down would give -1. The event
    // is raised even for 0 notches.
    EXPECT_EQ(page.lastY, 0);
    EXPECT_EQ(page.events(), "-1:8 -1:8");
}

TEST_F(Controls, StylusGoesToTheTopmostHitControlAndMovesToAllOfThem) {
    Page page;
    Swatch under({0, 0, 100, 60}), over({20, 20, 80, 50}), disabled({30, 30, 60, 40});
    under.setId(1);
    over.setId(2);
    disabled.setId(3);
    disabled.setEnabled(false);
    page.addControl(&under);
    page.addControl(&over);
    page.addControl(&disabled);
    // The point lies in all three controls. The disabled one is on top but is passed over, so the
    // press goes to the next one below it and no further.
    page.send(platform::WM_LBUTTONDOWN, 40, 35);
    EXPECT_EQ(page.events(), "2:1");
    page.send(platform::WM_MOUSEMOVE, 40, 35);
    // A move, unlike a press, reaches every enabled control under the point, the topmost first.
    EXPECT_EQ(page.events(), "2:2 1:2");
    over.setVisible(false);
    page.send(platform::WM_LBUTTONDOWN, 40, 35);
    EXPECT_EQ(page.events(), "1:1");
}

TEST_F(Controls, ACaptureTakesMovesAndUpsAndTheNextDownOnlyFreesIt) {
    Page page;
    Swatch a({0, 0, 50, 50}), b({50, 0, 100, 50});
    a.setId(1);
    b.setId(2);
    page.addControl(&a);
    page.addControl(&b);
    // Set by hand, since a plain control takes no capture when pressed. The point (70,10) lies in
    // the second control, yet the move and the release go to the first.
    CPControl::s_pCapture = &a;
    page.send(platform::WM_MOUSEMOVE, 70, 10);
    page.send(platform::WM_LBUTTONUP, 70, 10);
    EXPECT_EQ(page.events(), "1:2 1:0");
    // The release left the capture in place. This press is used up in clearing it and raises no
    // event; the one after it is routed by position again.
    page.send(platform::WM_LBUTTONDOWN, 70, 10);
    EXPECT_EQ(page.events(), "");
    EXPECT_EQ(CPControl::s_pCapture, nullptr);
    page.send(platform::WM_LBUTTONDOWN, 70, 10);
    EXPECT_EQ(page.events(), "2:1");
}

TEST_F(Controls, MessagesAreIgnoredUntilTheDispatcherIsBound) {
    Page page;
    Swatch control({0, 0, 50, 50});
    page.addControl(&control);
    // The control is still listed and under the stylus, so the missing owner alone is what
    // silences the page. Erase-background then returns 0 instead of 1.
    page.getDispatcher().owner = nullptr;
    page.send(platform::WM_LBUTTONDOWN, 10, 10);
    EXPECT_EQ(page.dispatchMessage(platform::WM_ERASEBKGND, 0, 0), 0);
    EXPECT_EQ(page.events(), "");
}

TEST_F(Controls, PaintDrawsDirtyControlsAndEraseRepaintsTheWholePage) {
    Page page;
    CPPageBackground background(nullptr, rgb(0, 0, 255), 0, 0, rgb(255, 255, 255));
    page.background = &background;
    Swatch red({10, 10, 40, 40}, rgb(255, 0, 0)), green({60, 10, 90, 40}, rgb(0, 255, 0));
    page.addControl(&red);
    page.addControl(&green);

    auto target = platform::DeviceContext::createCompatible(nullptr);
    target->selectObject(platform::DeviceContext::createCompatibleBitmap(nullptr, 120, 80));
    // Black appears in neither the swatches nor the page background, so a black pixel later means
    // that nothing was copied there.
    target->fillSolidRect({0, 0, 120, 80}, rgb(0, 0, 0));

    // Only the red control is dirty: it alone is drawn and copied.
    red.invalidate();
    page.paint(target.get(), false);
    EXPECT_EQ(red.draws, 1);
    EXPECT_EQ(green.draws, 0);
    EXPECT_EQ(target->getPixel(25, 25), rgb(255, 0, 0));
    // Inside the green control's rectangle: the copy is limited to the dirty part.
    EXPECT_EQ(target->getPixel(75, 25), rgb(0, 0, 0));
    platform::Rect dirty;
    // Painting clears the dirty rectangle, so the control is not drawn again until something
    // invalidates it.
    EXPECT_FALSE(red.getDirtyRect(dirty));

    // Erase-background makes everything dirty; the next paint fills the page background and copies it all.
    EXPECT_EQ(page.dispatchMessage(platform::WM_ERASEBKGND, 0, 0), 1);
    // The message only sets this flag; the drawing waits for the next paint.
    EXPECT_TRUE(page.getDispatcher().repaintAll);
    page.paint(target.get(), true);
    EXPECT_EQ(target->getPixel(75, 25), rgb(0, 255, 0));
    EXPECT_EQ(target->getPixel(25, 25), rgb(255, 0, 0));
    // Outside both swatches, so the blue can only come from the page background.
    EXPECT_EQ(target->getPixel(5, 70), rgb(0, 0, 255));
    EXPECT_EQ(green.draws, 1);
}

TEST_F(Controls, OwnerFindsAndRemovesControls) {
    Page page;
    Swatch a({0, 0, 10, 10}), b({0, 0, 10, 10});
    a.setId(7);
    b.setId(7);
    page.addControl(&a);
    page.addControl(&b);
    // Ids need not be unique: the control added first is found.
    EXPECT_EQ(page.findControlById(7), &a);
    EXPECT_EQ(page.findControlById(8), nullptr);
    EXPECT_EQ(page.findEditAt(5, 5), nullptr);  // neither is an edit field
    // An index past the end is ignored. The next call removes the first control by its index,
    // after which the same id finds the second.
    page.removeControlAt(5);
    page.removeControlAt(0);
    EXPECT_EQ(page.findControlById(7), &b);
    EXPECT_EQ(page.showControls(), 1);
    EXPECT_TRUE(b.isShown());
    EXPECT_EQ(page.hideControls(), 1);
    EXPECT_FALSE(b.isShown());
}

}  // namespace
}  // namespace device
