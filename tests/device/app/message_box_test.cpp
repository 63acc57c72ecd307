// The skinned message box: its buttons, the answer of each, a quit while it waits, and the answer it gives itself
// when nobody answers in time.

#include <gtest/gtest.h>

#include <fstream>

#include "app_device.h"
#include "config/flavour.h"
#include "device/app/message_box.h"
#include "device/ui/skin_manager.h"
#include "platform/os/clock.h"
#include "platform/window/message_loop.h"

namespace {

using namespace device;

/// A screen with a skin whose message box is 400 x 200: the text on top, Yes at (20, 120) and No at (220, 120),
/// each 160 x 60.
class MessageBox : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(device.program() / "Skins" / "Skin800x480.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Skin multiplier=\"1\"><Pages><Page name=\"MessageBox\">"
               "<Controls><Control class=\"Static\" name=\"stBackground\"><Position x=\"20\" y=\"20\"/>"
               "<Size cx=\"360\" cy=\"80\"/></Control>"
               "<Control class=\"Button\" name=\"btnButtonLeft\"><Position x=\"20\" y=\"120\"/>"
               "<Size cx=\"160\" cy=\"60\"/></Control>"
               "<Control class=\"Button\" name=\"btnButtonRight\"><Position x=\"220\" y=\"120\"/>"
               "<Size cx=\"160\" cy=\"60\"/></Control></Controls>"
               "<States><State name=\"s0\"><Background name=\"Dark\"/></State></States></Page></Pages>"
               "<Backgrounds><Background name=\"Dark\"><Color r=\"38\" g=\"52\" b=\"78\"/></Background>"
               "</Backgrounds></Skin>\n";
        ASSERT_TRUE(CPSkinManager::createInstance()->loadSkinFile(u"\\Wendar\\Skins\\Skin800x480.xml", u"Skin800x480",
                                                                  800, 480));
        ASSERT_TRUE(screen.create(nullptr, {0, 0, 800, 480}));
    }
    void TearDown() override {
        screen.destroy();
        CPSkinManager::destroyInstance();
    }

    /// Queues a tap at a point of the box, for its modal loop to take.
    static void tap(const CPMessageBox& box, std::int32_t x, std::int32_t y) {
        platform::postMessage(box.handle(), platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, platform::makeLParam(x, y));
        platform::postMessage(box.handle(), platform::WM_LBUTTONUP, 0, platform::makeLParam(x, y));
    }

    apptest::AppDevice device;
    platform::Window screen;
    kernel::ScopedFlavour deviceFlavour{kernel::FlavourKind::device};
};

TEST_F(MessageBox, EachButtonGivesItsAnswer) {
    const struct {
        std::uint32_t type;
        std::int32_t x;
        int answer;
    } cases[] = {
        {platform::MB_YESNO, 100, platform::IDYES},
        {platform::MB_YESNO, 300, platform::IDNO},
        {0x34, 300, platform::IDNO},             // yes/no with an icon
        {platform::MB_OK, 200, platform::IDOK},  // the one button stands where the two meet
    };
    for (const auto& c : cases) {
        CPMessageBox box(c.type, &screen);
        ASSERT_TRUE(box.isCreated());
        EXPECT_EQ(box.windowRect(), (platform::Rect{200, 140, 600, 340})) << "centred over the screen";
        tap(box, c.x, 150);
        EXPECT_EQ(box.doModal(), c.answer) << c.type << " at " << c.x;
        EXPECT_FALSE(box.isVisible());
    }
}

TEST_F(MessageBox, TapsOutsideTheBoxAreDropped) {
    struct Counting : platform::Window {
        platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override {
            taps += message == platform::WM_LBUTTONUP;
            return Window::windowProc(message, wParam, lParam);
        }
        int taps = 0;
    } below;
    ASSERT_TRUE(below.create(&screen, {0, 0, 800, 480}));
    CPMessageBox box(platform::MB_YESNO, &screen);
    platform::postMessage(below.handle(), platform::WM_LBUTTONUP, 0, platform::makeLParam(10, 10));
    tap(box, 300, 150);
    EXPECT_EQ(box.doModal(), platform::IDNO);
    EXPECT_EQ(below.taps, 0);
    platform::postMessage(below.handle(), platform::WM_LBUTTONUP, 0, platform::makeLParam(10, 10));
    platform::MessageLoop::current().pump();
    EXPECT_EQ(below.taps, 1) << "once the box is gone taps arrive again";
}

TEST_F(MessageBox, AQuitWhileItWaitsAnswersNoAndStaysQueued) {
    CPMessageBox box(platform::MB_YESNO, &screen);
    platform::MessageLoop::postQuitMessage(3);
    EXPECT_EQ(box.doModal(), platform::IDNO);
    platform::Message message;
    EXPECT_FALSE(platform::MessageLoop::current().getMessage(message));
    EXPECT_EQ(message.wParam, 3u);
}

/// Time for the boxes that wait: a window of its own ticks as fast as the loop turns, and each tick moves the clock
/// on by a tenth of a second, so that a box nobody answers meets its timer ticks without the test waiting for them.
class TimedMessageBox : public MessageBox {
protected:
    struct Ticker : platform::Window {
        platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override {
            if (message != platform::WM_TIMER || wParam != kTick) return Window::windowProc(message, wParam, lParam);
            clock->advance(100);
            return 0;
        }
        static constexpr std::uintptr_t kTick = 1;
        platform::ManualClock* clock = nullptr;
    };
    void SetUp() override {
        MessageBox::SetUp();
        platform::setClock(&clock);
        ticker.clock = &clock;
        ASSERT_TRUE(ticker.create(&screen, {0, 0, 1, 1}));
        ticker.setTimer(Ticker::kTick, 1);
        clock.advance(1);  // its first tick is due
    }
    void TearDown() override {
        ticker.killTimer(Ticker::kTick);
        ticker.destroy();
        platform::setClock(nullptr);
        MessageBox::TearDown();
    }
    /// A type word: yes/no, answering `answer` by itself after `seconds`.
    static std::uint32_t timed(std::uint32_t seconds, std::uint32_t answer) {
        return platform::MB_YESNO | answer << 16 | seconds << 24;
    }
    platform::ManualClock clock;
    Ticker ticker;
};

TEST_F(TimedMessageBox, LeftUnansweredItGivesItsOwnAnswerOnlyAfterMoreThanItsTimeAndASecond) {
    for (const std::uint32_t answer : {7u, 0u}) {  // an answer of 0 closes the box too
        CPMessageBox box(timed(5, answer), &screen);
        const std::uint32_t start = platform::tickCount();
        EXPECT_EQ(box.doModal(), static_cast<int>(answer));
        const std::uint32_t waited = platform::tickCount() - start;
        EXPECT_GT(waited, 6000u) << "a box of five seconds stays past its sixth";
        EXPECT_LT(waited, 8000u) << "and goes at the next tick";
        EXPECT_FALSE(box.isVisible());
    }
}

TEST_F(TimedMessageBox, AnAnswerInTimeStopsTheCount) {
    CPMessageBox box(timed(5, 7), &screen);
    tap(box, 100, 150);
    EXPECT_EQ(box.doModal(), platform::IDYES);
}

TEST_F(TimedMessageBox, ANewerTimedBoxEndsTheOlderWithTheOldersAnswer) {
    // A window of the program that puts up a second timed box while the first one waits.
    struct Opener : platform::Window {
        platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override {
            if (message != platform::WM_USER) return Window::windowProc(message, wParam, lParam);
            CPMessageBox inner(static_cast<std::uint32_t>(wParam), parent());
            innerAnswer = inner.doModal();
            return 0;
        }
        int innerAnswer = -1;
    } opener;
    ASSERT_TRUE(opener.create(&screen, {0, 0, 10, 10}));
    CPMessageBox outer(timed(30, 7), &screen);
    platform::postMessage(opener.handle(), platform::WM_USER, timed(2, 6), 0);
    const std::uint32_t start = platform::tickCount();
    EXPECT_EQ(outer.doModal(), 7) << "the older box answers by its own time-out";
    EXPECT_EQ(opener.innerAnswer, 6) << "the newer one counts its own seconds";
    EXPECT_LT(platform::tickCount() - start, 10000u) << "the older box did not wait out its thirty seconds";
}

}  // namespace
