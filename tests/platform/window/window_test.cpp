// Windows get their messages in the order the user interface relies on.

#include "platform/window/window.h"
#include "platform/window/input_state.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen_host.h"

#include "platform/gfx/qt_bridge.h"
#include "platform/os/clock.h"
#include "platform/os/text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// The toolkit's application is made on the main thread before any test, as the programs make it first thing in
// main: made by a window on the thread of a test that then ends, it would leave the windows of every later test
// without the thread that serves them.
class ToolkitOnTheMainThread : public ::testing::Environment {
public:
    // Runs once when the test program starts its tests, on the thread that called for them, before
    // the first test body.
    void SetUp() override { ensureGuiApplication(); }
};
// The variable itself is not read; its initialiser registers the environment before main begins.
// GoogleTest owns the object from then on, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const kToolkit =
    ::testing::AddGlobalTestEnvironment(new ToolkitOnTheMainThread);

/// A window that writes down what it receives.
class Recorder : public Window {
public:
    // The log is borrowed and may be null, in which case the window still paints and answers but
    // writes nothing down. A log has to outlive the window, which is why the tests declare it
    // first.
    explicit Recorder(std::string name, std::vector<std::string>* log, Color paint = rgb(255, 255, 255))
        : name_(std::move(name)), log_(log), paint_(paint) {}

    // Turns a message into a short text, appends it as "name: text" and then passes the message to
    // the default handling. Messages without a case leave the text empty and stay out of the log,
    // so the expected lists need not mention them.
    LResult windowProc(std::uint32_t message, WParam wParam, LParam lParam) override {
        std::string entry;
        switch (message) {
        case WM_TIMER:
            entry = "timer " + std::to_string(wParam);
            break;
        case WM_LBUTTONDOWN:
            entry = "down " + point(lParam);
            break;
        case WM_LBUTTONUP:
            entry = "up " + point(lParam);
            break;
        case WM_LBUTTONDBLCLK:
            entry = "double " + point(lParam);
            break;
        case WM_MOUSEMOVE:
            entry = "move " + point(lParam);
            break;
        case WM_MOUSEWHEEL:
            // The turn is the high word of wParam and is signed: without the cast to 16 bits a
            // turn of -240 would read as 65296.
            entry = "wheel " + std::to_string(static_cast<std::int16_t>(wParam >> 16)) + " at " + point(lParam);
            break;
        case WM_CAPTURECHANGED:
            entry = "capture lost";
            break;
        case WM_SETFOCUS:
            entry = "focus";
            break;
        case WM_KILLFOCUS:
            entry = "focus lost";
            break;
        case WM_KEYDOWN:
            entry = "key " + std::to_string(wParam);
            break;
        case WM_CHAR:
            entry = "char " + std::to_string(wParam);
            break;
        case WM_CREATE:
            entry = "create";
            break;
        case WM_DESTROY:
            entry = "destroy";
            break;
        // The window fills its whole client area with its own colour, so that a test can tell from
        // one pixel of the screen which window painted there.
        case WM_PAINT: {
            entry = "paint";
            PaintStruct ps;
            beginPaint(ps);
            ps.dc->fillSolidRect(clientRect(), paint_);
            endPaint(ps);
            break;
        }
        default:
            // A hundred message numbers from WM_USER on are free for the tests and logged by their
            // distance from it, so WM_USER + 2 becomes "user+2".
            if (message >= WM_USER && message < WM_USER + 100) entry = "user+" + std::to_string(message - WM_USER);
        }
        if (!entry.empty() && log_) log_->push_back(name_ + ": " + entry);
        // Gives the sender an answer that depends on what it sent, 21 giving 42, so a test can see
        // that the result came from this window and not from a default.
        if (message == WM_USER + 50) return static_cast<LResult>(wParam * 2);
        // The paint has been dealt with above, so the default handling does not get to see it.
        if (message == WM_PAINT) return 0;
        return defWindowProc(message, wParam, lParam);
    }

private:
    static std::string point(LParam l) { return std::to_string(lParamX(l)) + "," + std::to_string(lParamY(l)); }
    std::string name_;
    std::vector<std::string>* log_;
    Color paint_;
};

/// The programs' clock, moved by hand for the length of a test.
struct TestClock {
    TestClock() { setClock(&clock); }
    ~TestClock() { setClock(nullptr); }
    void advance(std::uint64_t ms) { clock.advance(ms); }
    ManualClock clock;
};

// Hands over the entries so far and leaves the log empty, so each check sees just what came in
// since the one before.
std::vector<std::string> drain(std::vector<std::string>& log) { return std::exchange(log, {}); }

TEST(Windows, AWindowIsOnTheScreenOnlyWhileAHostShowsIt) {
    std::vector<std::string> log;
    Recorder top("top", &log, rgb(0, 0, 255));
    ASSERT_TRUE(top.create(nullptr, {0, 0, 200, 100}));
    EXPECT_FALSE(ScreenHost::isOnScreen(top)) << "made, but shown nowhere";
    {
        // The inner block ends the host while the window lives on, so the last check can ask about
        // a window whose host is gone. The host is left shown on purpose, as it is its destruction
        // that has to take the window off the screen.
        ScreenHost host(top, u"test", false);
        EXPECT_FALSE(ScreenHost::isOnScreen(top)) << "hosted, not yet shown";
        host.show();
        EXPECT_TRUE(ScreenHost::isOnScreen(top));
        host.hide();
        EXPECT_FALSE(ScreenHost::isOnScreen(top));
        host.show();
    }
    EXPECT_FALSE(ScreenHost::isOnScreen(top)) << "its host gone";
}

TEST(Windows, MessagesArriveInQueueOrder) {
    TestClock clock;
    std::vector<std::string> log;
    Recorder top("top", &log, rgb(0, 0, 255));
    Recorder child("child", &log, rgb(255, 0, 0));
    ASSERT_TRUE(top.create(nullptr, {0, 0, 200, 100}));
    // Rectangles are given by their edges in the parent's coordinates. This child is 100 by 50,
    // and the point (60, 30) of the top window is its own (10, 10).
    ASSERT_TRUE(child.create(&top, {50, 20, 150, 70}));
    ScreenHost host(top, u"test", false);
    host.show();
    MessageLoop& loop = MessageLoop::current();
    loop.pump();
    EXPECT_EQ(drain(log), (std::vector<std::string>{"top: create", "child: create", "top: paint", "child: paint"}));

    // The clock stands still until advance is called, so this timer cannot fire in the next pump
    // however long the test takes.
    EXPECT_EQ(child.setTimer(7, 100), 7u);
    ASSERT_TRUE(postMessage(top.handle(), WM_USER + 1));
    ASSERT_TRUE(postMessage(child.handle(), WM_USER + 2));
    // The two posted messages are still waiting in the queue at this point, yet user+50 comes
    // first in the log, because a sent message goes past the queue.
    EXPECT_EQ(sendMessage(top.handle(), WM_USER + 50, 21), 42) << "sent messages are handled at once";
    host.injectMouse(ScreenHost::MouseAction::Down, ScreenHost::Button::Left, {60, 30});
    loop.pump();
    EXPECT_EQ(drain(log),
              (std::vector<std::string>{"top: user+50", "top: user+1", "child: user+2", "child: down 10,10"}))
        << "the timer is not due yet";

    clock.advance(100);
    // Makes a paint wait together with the timer that has just fallen due, so the next pump has to
    // choose between them. The child is expected to repaint along with its parent.
    top.invalidateRect();
    loop.pump();
    EXPECT_EQ(drain(log), (std::vector<std::string>{"top: paint", "child: paint", "child: timer 7"}))
        << "painting and then timers, when nothing else waits";
    // Two full periods of 100 fit into 250, but missed ticks are not made up for: one message is
    // expected.
    clock.advance(250);
    loop.pump();
    EXPECT_EQ(drain(log), (std::vector<std::string>{"child: timer 7"})) << "one timer message however late";
    EXPECT_TRUE(child.killTimer(7));
    // Ten periods pass after the timer was taken away, so a timer that survived would show up in
    // the log.
    clock.advance(1000);
    loop.pump();
    EXPECT_TRUE(drain(log).empty());

    // The screen shows both windows' paint where they lie.
    const BitmapRef screen = host.grab();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->pixel(10, 10), rgb(0, 0, 255));
    EXPECT_EQ(screen->pixel(60, 30), rgb(255, 0, 0));
    // The right and bottom edges do not belong to a rectangle: the child covers x from 50 to 149,
    // and 150 is the parent's again.
    EXPECT_EQ(screen->pixel(150, 30), rgb(0, 0, 255)) << "the child's right edge lies outside it";
}

TEST(Windows, AWindowThatClipsItsChildrenDrawsAroundThemOutsideAPaint) {
    // A map that draws its frames straight onto the screen, with a button standing over it.
    TestClock clock;
    Recorder top("top", nullptr, rgb(0, 0, 255));
    Recorder button("button", nullptr, rgb(255, 0, 0));
    ASSERT_TRUE(top.create(nullptr, {0, 0, 200, 100}));
    ASSERT_TRUE(button.create(&top, {50, 20, 150, 70}));
    ScreenHost host(top, u"test", false);
    host.show();
    MessageLoop& loop = MessageLoop::current();
    loop.pump();
    // Draws one green frame over the whole top window without a paint message, reports it with
    // surfaceDrawn and pumps, so that a following grab shows the result. The drawing context is
    // fetched anew for each frame, since the tests below change the clipping and the children in
    // between.
    const auto drawFrame = [&] {
        auto dc = top.getDC();
        dc->fillSolidRect({0, 0, 200, 100}, rgb(0, 255, 0));
        top.surfaceDrawn();
        loop.pump();
    };
    drawFrame();
    EXPECT_EQ(host.grab()->pixel(60, 30), rgb(0, 255, 0)) << "without clipping the frame covers the button";

    top.setClipChildren(true);
    // The unclipped frame has just painted over the button, so it must paint itself again;
    // otherwise the pixel would still be green and the check would fail although the clipping
    // works.
    button.invalidateRect();
    loop.pump();
    drawFrame();
    BitmapRef screen = host.grab();
    EXPECT_EQ(screen->pixel(60, 30), rgb(255, 0, 0)) << "the button stays on top of the frame";
    EXPECT_EQ(screen->pixel(10, 10), rgb(0, 255, 0));

    // Hiding the button takes it out of the clipping while setClipChildren stays on, so the next
    // frame has to reach the pixel that it kept back before.
    button.showWindow(SW_HIDE);
    loop.pump();
    drawFrame();
    EXPECT_EQ(host.grab()->pixel(60, 30), rgb(0, 255, 0)) << "a hidden child keeps nothing back";
}

TEST(Windows, AShapedChildLeavesItsCornersToTheWindowBeneath) {
    // A round button over a map that clips its children: outside the disc the map draws and takes the taps.
    //   +------------------+
    //   |  +----------+    |
    //   |  |  (    )  |    |   the child's rectangle 40..100 x 20..80, its disc inside
    //   |  +----------+    |
    //   +------------------+
    TestClock clock;
    Recorder top("top", nullptr, rgb(0, 0, 255));
    Recorder button("button", nullptr, rgb(255, 0, 0));
    ASSERT_TRUE(top.create(nullptr, {0, 0, 200, 100}));
    ASSERT_TRUE(button.create(&top, {40, 20, 100, 80}));
    top.setClipChildren(true);
    ScreenHost host(top, u"test", false);
    host.show();
    MessageLoop& loop = MessageLoop::current();
    // The shape is given in the button's own coordinates, starting at (0, 0), not in those of the
    // parent. It fills the button's 60 by 60 rectangle.
    const Region disc = Region::ellipse({0, 0, 60, 60});
    button.setShape(&disc);
    loop.pump();
    // Both points are in the parent's coordinates. The first is the button's (30, 30), the centre
    // of the disc; the second is its (2, 2), about 40 from the centre and so outside the radius of
    // 30, yet inside the rectangle.
    const Point middle{70, 50}, corner{42, 22};
    BitmapRef screen = host.grab();
    EXPECT_EQ(screen->pixel(middle.x, middle.y), rgb(255, 0, 0)) << "the button paints its disc";
    EXPECT_EQ(screen->pixel(corner.x, corner.y), rgb(0, 0, 255)) << "the parent paints the corner";
    EXPECT_EQ(top.childFromPoint(middle), &button);
    EXPECT_EQ(top.childFromPoint(corner), &top) << "a tap on the corner is the parent's";

    {
        // A frame drawn straight onto the screen reaches the corners but not the disc.
        auto dc = top.getDC();
        dc->fillSolidRect({0, 0, 200, 100}, rgb(0, 255, 0));
        top.surfaceDrawn();
    }
    // And the button's own drawing stays inside its shape.
    button.getDC()->fillSolidRect(button.clientRect(), rgb(255, 255, 0));
    button.surfaceDrawn();
    loop.pump();
    screen = host.grab();
    EXPECT_EQ(screen->pixel(corner.x, corner.y), rgb(0, 255, 0));
    EXPECT_EQ(screen->pixel(middle.x, middle.y), rgb(255, 255, 0));

    // Taking the shape away has to bring a repaint by itself: nothing is invalidated here, yet the
    // corner is expected to turn from green to the button's red.
    button.setShape(nullptr);
    loop.pump();
    EXPECT_EQ(host.grab()->pixel(corner.x, corner.y), rgb(255, 0, 0)) << "without a shape the whole rectangle";
    EXPECT_EQ(top.childFromPoint(corner), &button);
}

TEST(Windows, SiblingsKeepTheirOrderAndAClippingOneStaysUnderTheOthers) {
    // A full-size page put under a smaller view, as the map page lies under the page view:
    //   +--------------------+
    //   | under  +------+    |
    //   |        | over |    |
    //   |        +------+    |
    //   +--------------------+
    TestClock clock;
    std::vector<std::string> log;
    Recorder top("top", &log, rgb(0, 0, 255));
    Recorder over("over", &log, rgb(255, 0, 0));
    Recorder under("under", &log, rgb(0, 255, 0));
    ASSERT_TRUE(top.create(nullptr, {0, 0, 200, 100}));
    ASSERT_TRUE(over.create(&top, {50, 20, 150, 70}));
    // Created last, this window starts above its sibling although it is to become the lower one,
    // so the order has to be changed further down.
    ASSERT_TRUE(under.create(&top, {0, 0, 200, 100}));
    ScreenHost host(top, u"test", false);
    host.show();
    MessageLoop& loop = MessageLoop::current();
    loop.pump();
    EXPECT_EQ(top.childFromPoint({60, 30}), &under) << "a new window lies on top";

    // Both settings are needed: the order decides who gets the taps, and the clipping keeps the
    // lower window from painting over the upper one.
    under.setClipSiblings(true);
    under.setZOrder(Window::ZOrder::bottom);
    loop.pump();
    EXPECT_EQ(top.childFromPoint({60, 30}), &over) << "taps go to the window on top";
    EXPECT_EQ(top.childFromPoint({10, 10}), &under);
    // Only the lower window is asked to paint. Were it not clipped, its green would cover (60, 30)
    // and stay there, as the upper window has no reason to paint after it.
    under.invalidateRect();
    loop.pump();
    BitmapRef screen = host.grab();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->pixel(60, 30), rgb(255, 0, 0)) << "the lower window paints around the upper one";
    EXPECT_EQ(screen->pixel(10, 10), rgb(0, 255, 0));

    // No window is invalidated by the test here, so the repaint of the uncovered part has to come
    // from the hiding.
    over.showWindow(SW_HIDE);
    loop.pump();
    screen = host.grab();
    EXPECT_EQ(screen->pixel(60, 30), rgb(0, 255, 0)) << "what the hidden window uncovers is painted";
    EXPECT_EQ(top.childFromPoint({60, 30}), &under);

    // The sibling is visible again but now lies below. Clipping siblings is still on, so this
    // shows that a window is clipped by those above it and not by those beneath.
    over.showWindow(SW_SHOW);
    under.setZOrder(Window::ZOrder::top);
    loop.pump();
    screen = host.grab();
    EXPECT_EQ(screen->pixel(60, 30), rgb(0, 255, 0)) << "raised, the clipping window covers its sibling";
    EXPECT_EQ(top.childFromPoint({60, 30}), &under);
}

/// A top window with one child on a screen of its own, the messages of both
/// logged from the moment the screen shows them.
class PointerInput : public ::testing::Test {
protected:
    // Builds the windows before the host, which needs a created top window, and then throws away
    // the messages of creation and first painting. The tests can so compare the whole log with
    // what their own input caused.
    PointerInput() {
        top.create(nullptr, {0, 0, 200, 100});
        child.create(&top, {50, 20, 150, 70});
        host.emplace(top, u"test", false);
        loop.pump();
        drain(log);
    }

    // Members are destroyed from the last to the first: the host goes before the windows it shows,
    // and the log goes after the windows that write to it.
    std::vector<std::string> log;
    Recorder top{"top", &log};
    Recorder child{"child", &log};
    std::optional<ScreenHost> host;
    MessageLoop& loop = MessageLoop::current();
};

TEST_F(PointerInput, CaptureKeepsTheMouseWithTheWindow) {
    host->injectMouse(ScreenHost::MouseAction::Down, ScreenHost::Button::Left, {60, 30});
    loop.pump();
    // The press is pumped first, so the capture begins after the window has received it, as a
    // button would take it in its own handler.
    child.setCapture();
    // With the capture on, points outside the child still go to it and are given in its
    // coordinates: (190, 90) less (50, 20) is (140, 70), and (5, 5) becomes (-45, -15).
    host->injectMouse(ScreenHost::MouseAction::Move, ScreenHost::Button::Left, {190, 90});
    host->injectMouse(ScreenHost::MouseAction::Up, ScreenHost::Button::Left, {5, 5});
    loop.pump();
    // The release of the button does not end the capture; the window is told of its loss here, and
    // the next move goes to the window under the pointer again.
    Window::releaseCapture();
    host->injectMouse(ScreenHost::MouseAction::Move, ScreenHost::Button::Left, {5, 5});
    loop.pump();
    EXPECT_EQ(drain(log), (std::vector<std::string>{"child: down 10,10", "child: move 140,70", "child: up -45,-15",
                                                    "child: capture lost", "top: move 5,5"}));
    // A confined pointer reaches the windows at the nearest point inside its rectangle.
    const Rect confine{40, 10, 160, 80};
    Window::clipCursor(&confine);
    // The point (5, 95) is moved to (40, 79), as the bottom edge of 80 lies outside the rectangle.
    // The confinement acts when the input is injected: it is lifted before the pump, and the first
    // move still arrives confined.
    host->injectMouse(ScreenHost::MouseAction::Move, ScreenHost::Button::Left, {5, 95});
    Window::clipCursor(nullptr);
    host->injectMouse(ScreenHost::MouseAction::Move, ScreenHost::Button::Left, {5, 95});
    loop.pump();
    EXPECT_EQ(drain(log), (std::vector<std::string>{"top: move 40,79", "top: move 5,95"}));
}

// The wheel reaches the window under the pointer, whole notches of 120 in the high word and the pointer on the
// screen; fractions of a notch wait until they add up to one.
TEST_F(PointerInput, TheWheelTurnsTheWindowUnderThePointer) {
    host->injectWheel(120, {60, 30});
    host->injectWheel(-240, {5, 5});
    // Half a notch stays behind without a message. The log is checked before the other half comes,
    // to show that it is held back and not rounded up.
    host->injectWheel(60, {60, 30});
    loop.pump();
    EXPECT_EQ(drain(log), (std::vector<std::string>{"child: wheel 120 at 60,30", "top: wheel -240 at 5,5"}));
    // The two halves make 120, reported at the later position. Like all wheel points this is (70,
    // 40) on the screen, not (20, 20) in the child.
    host->injectWheel(60, {70, 40});
    loop.pump();
    EXPECT_EQ(drain(log), (std::vector<std::string>{"child: wheel 120 at 70,40"}));
}

/// Writes down the button state and the pointer position that each mouse message sees.
class InputWatcher : public Window {
public:
    // Asks for the state inside the handler, while the message is being dealt with, because the
    // same question after the pump would see only the last state.
    LResult windowProc(std::uint32_t message, WParam wParam, LParam lParam) override {
        // The message numbers are compared as a range, which runs from the move through the left
        // and right buttons to the release of the middle one. The wheel lies behind it and is not
        // recorded.
        if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP) {
            const Point at = getCursorPos();
            // A negative key state means that the button is held. The right button is added only
            // when down, so the entries without it stay short.
            seen.push_back(std::string(getKeyState(VK_LBUTTON) < 0 ? "held" : "up") + " " + std::to_string(at.x) + "," +
                           std::to_string(at.y) + (getKeyState(VK_RBUTTON) < 0 ? " right" : ""));
        }
        return Window::windowProc(message, wParam, lParam);
    }
    std::vector<std::string> seen;
};

// The toolkit tells a second click soon after the first as a double click. A window that does not take double
// clicks sees a second press, so that two quick taps on a button are two taps.
TEST(Windows, ASecondQuickClickIsADoubleClickOnlyForAWindowThatTakesThem) {
    std::vector<std::string> log;
    Recorder top("top", &log);
    top.create(nullptr, {0, 0, 200, 100});
    Recorder plain("plain", &log), map("map", &log);
    plain.create(&top, {0, 0, 100, 100});
    map.create(&top, {100, 0, 200, 100});
    // The one difference between the two windows; both are then given the same four events.
    map.setDoubleClicks(true);
    ScreenHost host(top, u"test", false);
    MessageLoop& loop = MessageLoop::current();
    loop.pump();
    drain(log);
    // Plays press, release, double click and release on each window. The second point lies in the
    // window that starts at x = 100, so both windows see it as (10, 10).
    for (const Point at : {Point{10, 10}, Point{110, 10}}) {
        host.injectMouse(ScreenHost::MouseAction::Down, ScreenHost::Button::Left, at);
        host.injectMouse(ScreenHost::MouseAction::Up, ScreenHost::Button::Left, at);
        host.injectMouse(ScreenHost::MouseAction::DoubleClick, ScreenHost::Button::Left, at);
        host.injectMouse(ScreenHost::MouseAction::Up, ScreenHost::Button::Left, at);
    }
    loop.pump();
    std::vector<std::string> clicks;
    // Moves may come along with the clicks and are left out of the comparison, as the test is
    // about presses and releases.
    for (const std::string& entry : drain(log))
        if (entry.find("move") == std::string::npos) clicks.push_back(entry);
    EXPECT_EQ(clicks,
              (std::vector<std::string>{"plain: down 10,10", "plain: up 10,10", "plain: down 10,10", "plain: up 10,10",
                                        "map: down 10,10", "map: up 10,10", "map: double 10,10", "map: up 10,10"}));
}

TEST(Windows, TheMouseStateIsThatOfTheMessageBeingHandled) {
    Recorder top("top", nullptr);
    top.create(nullptr, {10, 20, 210, 120});
    InputWatcher child;
    child.create(&top, {50, 20, 150, 70});
    ScreenHost host(top, u"test", false);
    MessageLoop& loop = MessageLoop::current();
    loop.pump();
    // All five events are queued before the pump. By then the left button is up and the right one
    // down, so a state taken from the newest input would be wrong for the first four messages. The
    // button named in a move does not count as held: the first entry is "up".
    host.injectMouse(ScreenHost::MouseAction::Move, ScreenHost::Button::Left, {60, 30});
    host.injectMouse(ScreenHost::MouseAction::Down, ScreenHost::Button::Left, {61, 31});
    host.injectMouse(ScreenHost::MouseAction::Move, ScreenHost::Button::Left, {70, 40});
    host.injectMouse(ScreenHost::MouseAction::Up, ScreenHost::Button::Left, {71, 41});
    host.injectMouse(ScreenHost::MouseAction::Down, ScreenHost::Button::Right, {72, 42});
    loop.pump();
    // Screen positions: the top-level window stands at (10, 20).
    EXPECT_EQ(child.seen,
              (std::vector<std::string>{"up 70,50", "held 71,51", "held 80,60", "up 81,61", "up 82,62 right"}));
    // Input fed by hand, as tests and scripted demos do, sets the same state.
    setMouseButtons(MK_LBUTTON);
    setCursorPos({3, 4});
    EXPECT_LT(getKeyState(VK_LBUTTON), 0);
    EXPECT_EQ(getCursorPos().x, 3);
    // Lets go of the button again, both to check that the state goes back to zero and to leave no
    // button held behind the test.
    setMouseButtons(0);
    EXPECT_EQ(getKeyState(VK_LBUTTON), 0);
}

TEST(Windows, FocusAndKeys) {
    std::vector<std::string> log;
    Recorder top("top", &log);
    Recorder a("a", &log), b("b", &log);
    top.create(nullptr, {0, 0, 100, 100});
    a.create(&top, {0, 0, 50, 50});
    b.create(&top, {50, 0, 100, 50});
    ScreenHost host(top, u"test", false);
    MessageLoop::current().pump();
    drain(log);
    // Both calls come before the pump, and each change of focus is still told in full: the window
    // that loses it hears of it before the one that gains it.
    a.setFocus();
    b.setFocus();
    // The key and its text are separate: the code of 'A' arrives as key 65, and the text then
    // follows as a character message with its UTF-16 value, here 261.
    host.injectKey('A', u"ą");
    MessageLoop::current().pump();
    EXPECT_EQ(drain(log), (std::vector<std::string>{"a: focus", "a: focus lost", "b: focus", "b: key 65",
                                                    "b: char " + std::to_string(u'ą')}));
    EXPECT_EQ(Window::getFocus(), &b);
    b.destroy();
    EXPECT_EQ(Window::getFocus(), nullptr) << "a destroyed window keeps no focus";
}

TEST(Windows, CreationHookSeesTheWindowFirstAndCreateCanRefuse) {
    std::vector<std::string> log;
    Recorder w("w", &log);
    std::vector<Window*> hooked;
    // The hook writes into the same log as the window, so that their order can be compared: it has
    // to run before the window receives WM_CREATE.
    setCreationHook([&](Window& created) {
        hooked.push_back(&created);
        log.push_back("hook");
    });
    ASSERT_TRUE(w.create(nullptr, {0, 0, 10, 10}));
    // The hook refers to locals of this test and must be gone before they are. Taking it out here
    // also keeps the refusing window below out of the list.
    setCreationHook(nullptr);
    EXPECT_EQ(hooked, std::vector<Window*>{&w});
    EXPECT_EQ(log.front(), "hook");
    EXPECT_EQ(log[1], "w: create");

    // A window that answers WM_CREATE with -1 refuses its own creation; create then returns false
    // and the window counts as not created.
    class Refuses : public Window {
        LResult windowProc(std::uint32_t m, WParam wp, LParam lp) override {
            return m == WM_CREATE ? -1 : defWindowProc(m, wp, lp);
        }
    } refuses;
    EXPECT_FALSE(refuses.create(nullptr, {0, 0, 10, 10}));
    EXPECT_FALSE(refuses.isCreated());
    // The handle is copied while the window exists, because the checks below need the old value
    // after the window is destroyed.
    const WindowHandle dead = w.handle();
    w.destroy();
    EXPECT_FALSE(postMessage(dead, WM_USER)) << "no window behind the handle";
    // A living recorder would answer 2 to this message, so the 0 shows that nobody handled it.
    EXPECT_EQ(sendMessage(dead, WM_USER + 50, 1), 0);
}

TEST(Windows, PropertiesAndRegisteredMessages) {
    Recorder w("w", nullptr);
    w.create(nullptr, {0, 0, 10, 10});
    EXPECT_TRUE(w.setProp(u"Owner", 1234));
    EXPECT_EQ(w.getProp(u"Owner"), 1234);
    EXPECT_EQ(w.removeProp(u"Owner"), 1234);
    // A property that is missing reads as 0, so a stored 0 could not be told from none at all.
    EXPECT_EQ(w.getProp(u"Owner"), 0);
    const std::uint32_t wake = registerWindowMessage(u"TAWQWendarWakeUp");
    EXPECT_GE(wake, kFirstRegisteredMessage);
    EXPECT_EQ(registerWindowMessage(u"tawqwendarwakeup"), wake) << "names are compared without case";
    EXPECT_NE(registerWindowMessage(u"Another"), wake);
    EXPECT_EQ(registerWindowMessage(u""), 0u);
    // The message carries the address of this local block. A sent message is answered before the
    // call returns; a queued one could be read after the block is gone.
    CopyData block{0x8001, 3, "abc"};
    EXPECT_FALSE(postMessage(w.handle(), WM_COPYDATA, 0, reinterpret_cast<LParam>(&block)))
        << "a copied block is sent, never posted";
}

/// A window on a thread of its own that answers copied data and ends its loop on WM_CLOSE.
class DataWindow : public Window {
public:
    // Copies the bytes into a string of its own, as the block belongs to the sender and need not
    // last beyond the answer. The number in the block goes back as the result, so the sender can
    // check the round trip.
    LResult windowProc(std::uint32_t message, WParam wParam, LParam lParam) override {
        if (message == WM_COPYDATA) {
            const auto* block = reinterpret_cast<const CopyData*>(lParam);
            received = std::string(static_cast<const char*>(block->bytes), block->size);
            return static_cast<LResult>(block->data);
        }
        if (message == WM_CLOSE) {
            destroy();
            // The code given here is what run returns, and the test expects to find it as the exit
            // code of the loop.
            MessageLoop::postQuitMessage(3);
            return 0;
        }
        return defWindowProc(message, wParam, lParam);
    }
    std::string received;
};

TEST(Windows, UserInterfaceThreadsRunTheirOwnLoop) {
    std::atomic<WindowHandle> handle{0};
    std::atomic<int> exitCode{-1};
    DataWindow* window = nullptr;
    // The window is made, served and destroyed on this one thread. Its address is stored before
    // the atomic handle, so once the test sees a handle that is not zero, it can use the pointer
    // as well.
    std::thread ui([&] {
        DataWindow w;
        w.create(nullptr, {0, 0, 10, 10});
        window = &w;
        handle = w.handle();
        exitCode = MessageLoop::current().run();
    });
    while (!handle) std::this_thread::yield();
    const char text[] = "Kraków,Długa,7";
    // The size leaves out the closing zero of the text, so the received string equals the text
    // without a stray byte at its end.
    CopyData block{0x8001, sizeof text - 1, text};
    EXPECT_EQ(sendMessage(handle, WM_COPYDATA, 0, reinterpret_cast<LParam>(&block)), 0x8001)
        << "the other thread answers while this one waits";
    // Read after the send was answered, when the other thread has finished writing the string, and
    // before WM_CLOSE, after which the window goes away with its thread.
    EXPECT_EQ(window->received, "Kraków,Długa,7");
    postMessage(handle, WM_CLOSE);
    // The exit code is stored as the thread's last step, so it has to be joined before the code is
    // looked at.
    ui.join();
    EXPECT_EQ(exitCode, 3);
}

TEST(Windows, SendingToThisThreadWhileItWaitsForAnotherDoesNotDeadlock) {
    std::vector<std::string> log;
    Recorder mine("mine", &log);
    mine.create(nullptr, {0, 0, 10, 10});
    MessageLoop::current().pump();
    // Drops what creation logged, so the one entry expected at the end comes from the message sent
    // back.
    log.clear();
    class Relay : public Window {
    public:
        WindowHandle back = 0;
        LResult windowProc(std::uint32_t m, WParam wp, LParam lp) override {
            // Answers by asking the window of the first thread, which is itself waiting for this
            // answer at that moment.
            if (m == WM_USER + 60) return sendMessage(back, WM_USER + 50, wp);
            if (m == WM_CLOSE) {
                destroy();
                MessageLoop::postQuitMessage(0);
                return 0;
            }
            return defWindowProc(m, wp, lp);
        }
    };
    std::atomic<WindowHandle> relayHandle{0};
    std::thread other([&] {
        Relay relay;
        relay.back = mine.handle();
        relay.create(nullptr, {0, 0, 5, 5});
        relayHandle = relay.handle();
        MessageLoop::current().run();
    });
    while (!relayHandle) std::this_thread::yield();
    // The 5 goes to the other thread, which sends it back as user+50; this thread handles that
    // while it waits and returns 10, which the relay passes on. If a waiting thread did not serve
    // sent messages, both would wait for ever.
    EXPECT_EQ(sendMessage(relayHandle, WM_USER + 60, 5), 10);
    EXPECT_EQ(log, std::vector<std::string>{"mine: user+50"});
    postMessage(relayHandle, WM_CLOSE);
    other.join();
}

TEST(Screens, MessageBoxesWithoutADisplayAnswerTheirDefault) {
    // No one can press a button here, so the box answers at once: OK for a box with that button
    // alone, and Yes for a question.
    EXPECT_EQ(messageBox(nullptr, u"Error loading graphic engine (OpenGL ES)!", u"Błąd", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(messageBox(nullptr, u"?", u"?", MB_YESNO), IDYES);
    std::u16string seen;
    // A handler takes the place of the box and its result becomes the answer. It says No, which
    // differs from the default Yes and so shows that it was asked.
    setMessageBoxHandler([&](const std::u16string& text, const std::u16string&, std::uint32_t) {
        seen = text;
        return IDNO;
    });
    EXPECT_EQ(messageBox(nullptr, u"Zapisać?", u"Wendar", MB_YESNO), IDNO);
    // The handler refers to a local string, so it is taken out before the test ends.
    setMessageBoxHandler(nullptr);
    EXPECT_EQ(seen, u"Zapisać?");
}

}  // namespace
}  // namespace platform
