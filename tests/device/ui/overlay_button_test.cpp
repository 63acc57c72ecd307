// An overlay button hosts one skinned control above the page's other windows
// and performs the action of its id when tapped.

#include "device/ui/overlay_button.h"
#include "device/ui/skin_manager.h"

#include "platform/os/path.h"
#include "platform/window/message_loop.h"
#include "platform/window/messages.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace device {
namespace {

// Records the actions as words in the order they were called, so one string comparison checks both
// what happened and in which order.
class Actions : public CPOverlayActions {
public:
    void toggleMute() override { log += "mute "; }
    bool isDemoDriveRunning() override { return demo; }
    void stopDemoDrive() override { log += "stop-demo "; }
    void resetGuidance() override { log += "reset "; }
    void openMapMenu() override { log += "menu "; }
    std::string log;
    // Stays true even after stopDemoDrive, so each tap that stops the demonstration logs it again.
    bool demo = true;
};

// Sets up a skin, a parent window and a page for the overlays to sit on. The skins are loaded
// before the page is created, and TearDown destroys the page before its parent window.
class Overlay : public ::testing::Test {
protected:
    void SetUp() override {
        // The size in the file name matches the one given to loadSkins. A Static control stands
        // ahead of btnMenu, so taking the first control of the page would fail.
        std::ofstream(folder / "Skin480x272.xml")
            << "<Skin><Pages><Page name=\"MapButtonMenu\"><Controls>"
               "<Control class=\"Static\" name=\"other\"/>"
               "<Control class=\"Button\" name=\"btnMenu\"><Position x=\"400\" y=\"10\"/><Size cx=\"60\" cy=\"50\"/>"
               "</Control><Control class=\"Image\" name=\"btnPicture\"/></Controls></Page></Pages></Skin>";
        setScreenClientSize(480, 272);
        ASSERT_TRUE(
            CPSkinManager::createInstance()->loadSkins(platform::paths().fromHost(folder.path()).c_str(), 480, 272));
        ASSERT_TRUE(screen.create(nullptr, {0, 0, 480, 272}));
        page.setSkinPageName(u"Map");
        ASSERT_EQ(page.createPageWindow(u"CPQVPage", CPQVPage::kStyleChild, {0, 0, 480, 272}, &screen, 1234), 1);
    }
    void TearDown() override {
        page.destroy();
        screen.destroy();
        CPSkinManager::destroyInstance();
        // The screen size is global, so it is reset for the tests that follow.
        setScreenClientSize(0, 0);
    }
    void tap(CPVASButton& button) {
        // The messages go straight to the overlay's window and are handled before sendMessage
        // returns, so the log can be read at once. The point (5, 5) is relative to that window.
        platform::sendMessage(button.handle(), platform::WM_LBUTTONDOWN, 0, platform::makeLParam(5, 5));
        platform::sendMessage(button.handle(), platform::WM_LBUTTONUP, 0, platform::makeLParam(5, 5));
    }

    testsupport::TempFolder folder;
    platform::Window screen;
    CPQVPage page;
    Actions actions;
};

TEST_F(Overlay, TakesItsControlFromItsSkinPageAndSitsAboveTheBottom) {
    CPVASButton button(&page, &actions);
    button.setSkinNames(u"MapButtonMenu;btnMenu");
    EXPECT_EQ(std::u16string(button.getSkinName()), u"MapButtonMenu");
    EXPECT_EQ(std::u16string(button.getControlName()), u"btnMenu");
    ASSERT_TRUE(button.create(&page, u"MapButtonMenu", u"btnMenu", CPVASButton::kMenu));
    button.bindSkin();
    ASSERT_NE(button.getHostedControl(), nullptr);
    // The control fills its window from (0, 0) and takes only its size from the skin. The skin
    // position is used to place the window instead.
    EXPECT_EQ(button.getHostedControl()->getRect(), (platform::Rect{0, 0, 60, 50}));
    button.placeAtBottom(4, 272);
    // The skin's y of 10 counts as a gap from the bottom, on top of the margin of 4. The window
    // ends at 272 - 10 - 4 = 258 and starts 50 higher, at 208.
    EXPECT_EQ(button.windowRect(), (platform::Rect{400, 272 - 10 - 50 - 4, 460, 272 - 10 - 4}));
    tap(button);
    EXPECT_EQ(actions.log, "menu ");
}

TEST_F(Overlay, OtherClassesHostNothing) {
    CPVASButton button(&page, &actions);
    // The name exists on the skin page, but its class is Image. Creating the window still
    // succeeds, and only bindSkin finds nothing to host.
    ASSERT_TRUE(button.create(&page, u"MapButtonMenu", u"btnPicture", CPVASButton::kMenu));
    button.bindSkin();
    EXPECT_EQ(button.getHostedControl(), nullptr);
    button.placeAtBottom(4, 272);
    // With no control to take a size from, placing leaves the window at one pixel in the corner.
    EXPECT_EQ(button.windowRect(), (platform::Rect{0, 0, 1, 1}));
}

TEST_F(Overlay, AHiddenOverlayPassesNothingToItsControl) {
    CPVASButton button(&page, &actions);
    ASSERT_TRUE(button.create(&page, u"MapButtonMenu", u"btnMenu", CPVASButton::kVolume));
    button.bindSkin();
    button.showWindow(platform::SW_HIDE);
    // A message sent directly reaches a hidden window too, so the overlay itself has to hold it
    // back.
    tap(button);
    EXPECT_EQ(actions.log, "");
    button.showWindow(platform::SW_SHOW);
    tap(button);
    tap(button);
    EXPECT_EQ(actions.log, "mute mute ");
}

TEST_F(Overlay, PositionOnlyLeavesNavigationInTheNavigatingState) {
    CPVASButton button(&page, &actions);
    int calls = 0;
    // Counts only calls with argument 0, so the final 2 shows that both taps passed it, whatever
    // the state of the page.
    button.setCallback([&calls](CPQVPage*, int argument) { calls += argument == 0; });
    ASSERT_TRUE(button.create(&page, u"MapButtonMenu", u"btnMenu", CPVASButton::kLocalization));
    button.bindSkin();
    page.setState(0);
    tap(button);
    EXPECT_EQ(actions.log, "stop-demo ");  // not navigating: only the demonstration stops
    actions.log.clear();
    page.setState(2);
    tap(button);
    EXPECT_EQ(actions.log, "stop-demo reset ");
    // Only from state 2 does the tap reset the guidance and move the page on to state 3.
    EXPECT_EQ(page.getState(), 3);
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace device
