// The busy window shows only for requests that last longer than 99 ms, turns
// its icon every 200 ms and sizes itself to the icon and the text.

#include "device/ui/busy_window.h"
#include "device/ui/skin_manager.h"

#include "platform/os/clock.h"
#include "platform/os/path.h"
#include "platform/window/message_loop.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>

namespace device {
namespace {

// Drives CPWaitWnd on a hand-moved clock, so its timer ticks come due only as a test advances time
// and pumps the message loop. The fixture writes this skin to a temporary folder, loads it for an
// 800x480 screen and offers a main window as the target. Each test then calls setBusy, lets time
// pass and reads visibility, rectangle or icon frame. The last test does without the fixture and
// polls a running CPWaitThread instead.
const char kSkin[] = R"(<Skin><Backgrounds><Background name="Dark"><Color r="10" g="20" b="30"/></Background>
</Backgrounds><Pages><Page name="WaitCursor"><Controls>
<Control class="Static" name="stBackground"><Position x="0" y="0"/><Size cx="120" cy="96"/>
  <Text value=""><Font name="Liberation Sans" weight="700" height="24"/></Text></Control>
<Control class="Image" name="stIcon"><Position x="24" y="24"/><Size cx="48" cy="48"/></Control>
</Controls><States><State><Background name="Dark"/></State></States></Page></Pages></Skin>)";

class BusyWindow : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setClock(&clock);
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before loadSkins reads the folder.
        std::ofstream(folder / "Skin800x480.xml") << kSkin;
        setScreenClientSize(800, 480);
        ASSERT_TRUE(
            CPSkinManager::createInstance()->loadSkins(platform::paths().fromHost(folder.path()).c_str(), 800, 480));
        ASSERT_TRUE(main.create(nullptr, {0, 0, 800, 480}));
        // The lambda holds this fixture's address, so TearDown clears the provider before it
        // destroys the window.
        CPWaitWnd::setTargetProvider([this] { return &main; });
        // The text is static; one left by another test would widen the window here.
        CPWaitWnd::s_waitText = u"";
    }
    void TearDown() override {
        CPWaitWnd::setTargetProvider({});
        main.destroy();
        CPSkinManager::destroyInstance();
        setScreenClientSize(0, 0);
        platform::setClock(nullptr);
    }
    /// Lets `ms` pass in steps of one timer period, handling the messages of each.
    void pass(std::uint32_t ms) {
        // Rounds up to whole periods. Pumping after each step keeps several ticks from falling due
        // before a single pump.
        for (std::uint32_t done = 0; done < ms; done += CPWaitWnd::kTimerPeriodMs) {
            clock.advance(CPWaitWnd::kTimerPeriodMs);
            platform::MessageLoop::current().pump();
        }
    }

    platform::ManualClock clock;
    testsupport::TempFolder folder;
    platform::Window main;
};

TEST_F(BusyWindow, ShortRequestsShowNothing) {
    CPWaitWnd wait;
    wait.setBusy(true);
    pass(50);
    wait.setBusy(false);
    pass(300);
    EXPECT_FALSE(wait.isVisible());
}

// The expected side is 24 + 48 + 24 = 96, centred on the screen: {352, 192, 448, 288}.
TEST_F(BusyWindow, LongRequestsShowAfterTheirFirstHundredMilliseconds) {
    CPWaitWnd wait;
    wait.setBusy(true);
    pass(50);
    EXPECT_FALSE(wait.isVisible());
    pass(50);
    EXPECT_TRUE(wait.isVisible());  // the tick 100 ms after the request
    // Without a text the window is the icon with its left margin on both sides.
    EXPECT_EQ(wait.windowRect(), (platform::Rect{(800 - 96) / 2, (480 - 96) / 2, (800 + 96) / 2, (480 + 96) / 2}));
    wait.setBusy(false);
    EXPECT_FALSE(wait.isVisible());
}

TEST_F(BusyWindow, TheIconTurnsEveryFourthTick) {
    CPWaitWnd wait;
    wait.setBusy(true);
    pass(150);
    ASSERT_TRUE(wait.isVisible());
    std::vector<int> frames;
    for (int step = 0; step < 5; ++step) {
        // Read before time passes, so the first entry is the frame the window appeared with; the
        // fifth shows the wrap from 3 to 0.
        frames.push_back(wait.icon().getFrame());
        pass(200);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 0}));
}

TEST_F(BusyWindow, ATextWidensTheWindowByTwiceTheLabelAndTheText) {
    CPWaitWnd::s_waitText = u"Czekaj";
    CPWaitWnd wait;
    wait.setBusy(true);
    pass(150);
    ASSERT_TRUE(wait.isVisible());
    auto dc = wait.getDC();
    const std::int32_t text = wait.label().getTextExtent(dc.get()).cx;
    ASSERT_GT(text, 0);
    // A text 80 wide would give 240 + 48 + 24 + 80 = 392.
    EXPECT_EQ(wait.windowRect().width(), 2 * 120 + 48 + 24 + text);
    EXPECT_EQ(wait.label().getTextRect().left, 48 + 24);
    EXPECT_NE(wait.getBackground(), nullptr);
}

TEST(BusyThread, StartsReadyAndStopsOnQuit) {
    CPWaitThread thread;
    ASSERT_TRUE(thread.start());
    // Bounded, so a thread that never gets ready fails the next check instead of hanging the test.
    for (int poll = 0; poll < 5000 && !CPWaitThread::s_bReady.load(); ++poll) platform::sleepMs(1);
    ASSERT_EQ(CPWaitThread::s_bReady.load(), 1);
    EXPECT_EQ(isBusyWindowShown(), 0);
    thread.setBusy(1);
    // Read with no wait after setBusy, so the 99 ms delay does not apply to this value.
    EXPECT_EQ(isBusyWindowShown(), 1);
    EXPECT_EQ(thread.getPriority(), platform::THREAD_PRIORITY_ABOVE_NORMAL);
    thread.setBusy(0);
    EXPECT_EQ(thread.getPriority(), platform::THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(thread.stop());
    EXPECT_EQ(CPWaitThread::s_bReady.load(), 0);
    EXPECT_EQ(isBusyWindowShown(), 0);
}

}  // namespace
}  // namespace device
