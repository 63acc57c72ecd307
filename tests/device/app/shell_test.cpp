// The device program as a driver first meets it: the start page in the device's language, taken by taps, the
// map page brought up from it and left again, and the exit question in the same language.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_device.h"
#include "base/file_path.h"
#include "config/flavour.h"
#include "config/translation.h"
#include "device/app/app_pages.h"
#include "device/app/base_configuration.h"
#include "device/app/main_frame.h"
#include "device/app/navigation_menus.h"
#include "device/app/pages/map_page.h"
#include "device/app/pages/sound_volume_page.h"
#include "device/app/qv_app.h"
#include "device/app/qv_doc.h"
#include "device/app/route_access.h"
#include "device/engine3d/map_window.h"
#include "device/engine3d/view_context.h"
#include "device/renderer/frame_renderer_impl.h"
#include "device/renderer/map_overlays.h"
#include "device/services/device_services.h"
#include "device/ui/button.h"
#include "device/ui/page_view.h"
#include "kernel/kernel.h"
#include "platform/os/text.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen_host.h"

namespace {

using device::CPMapPg;
using device::CPVASButton;
using device::CQVApp;

// Page numbers as the view's getPageId gives them and getPage and showPage take them.
constexpr int kStartPage = 6;
constexpr int kMapPage = 0;

/// The button of that name on a page; null when it has none.
const device::CPButton* buttonOf(const device::CPQVPage* page, const char16_t* name) {
    // A control of the right name that is not a button does not end the search; a later one may
    // still match.
    for (const device::CPControl* control : page->getControls())
        if (control->getName() == name)
            if (const auto* button = dynamic_cast<const device::CPButton*>(control)) return button;
    return nullptr;
}

// Runs the whole program for each test: SetUp writes the device's files, starts the application
// and shows its main frame on a screen host, and the tests then drive it with injected mouse
// events and look at the page stack and the windows. Message boxes are answered from a field and
// their texts collected. Much of what the start sets up lives outside the fixture, so TearDown has
// to take it back piece by piece.
class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        // The paths, language files and settings must be in place before InitInstance, which
        // starts the program from them.
        base::setApplicationPath(u"\\Wendar\\Wendar.exe");
        std::filesystem::copy(WENDAR_BUILT_LANGUAGES, device.program() / "Languages",
                              std::filesystem::copy_options::recursive);
        device.write("root.ini", std::string(apptest::kKernelSettings) + "[Wendar]\nLanguagePath=%APP%\\Languages\n");
        // The Polish captions that the tests compare depend on this language, and the disclaimer
        // is turned off so that the start ends on the start page.
        device.write("user.ini", "[Wendar\\BaseConfiguration]\nLanguage=polski\nDoNotShowDisclaimer=1\n");
        // The handler reads the answer at the moment of asking, so a test can change it between
        // two questions. It must be set before the start, which already asks one.
        platform::setMessageBoxHandler([this](const std::u16string& text, const std::u16string&, std::uint32_t) {
            asked.push_back(platform::toUtf8(text));
            return answer;
        });
        // Reports success without loading anything, so the program starts with no graphics behind
        // it.
        CQVApp::setGraphicsLoader([](bool) { return true; });
        // The device has no GPS receiver: the user agrees to work without one when the start asks.
        answer = platform::IDYES;
        // A failed start leaves SetUp here with no host made; TearDown still runs, and resetting
        // the empty pointer does nothing.
        ASSERT_TRUE(app.InitInstance(u""));
        // The host needs the main frame, which exists only after InitInstance.
        host = std::make_unique<platform::ScreenHost>(*app.getMainFrame(), device::kFrameTitle, false);
        host->show();
        pump();
        // From here on questions are declined, so that no test agrees to something, such as
        // leaving the program, without asking for it.
        answer = platform::IDNO;
    }
    void TearDown() override {
        // The host was built on the main frame, so it goes before the application is shut down.
        host.reset();
        app.ExitInstance();
        CQVApp::setGraphicsLoader({});
        // The handler holds a pointer to this fixture and must not outlive it.
        platform::setMessageBoxHandler({});
        // The button captions set for the language are kept by the platform, outside the
        // application; empty texts take them back for every id from IDOK to IDNO.
        for (int i = platform::IDOK; i <= platform::IDNO; ++i) platform::setMessageBoxButtonText(i, u"");
        // The translations, the kernel and its remembered load result are shared by the whole
        // process. Left in place, they would let the next test start with this one's language and
        // settings.
        kernel::clearTranslations();
        kernel::CPKernel::deleteInstance();
        kernel::CPKernelConfig::forgetLoadResult();
        // Handles what the shutdown itself has posted, so that no message waits for the next
        // test's windows.
        pump();
    }
    static void pump() { platform::MessageLoop::current().pump(); }
    device::CQVView* view() const { return app.getView(); }
    int currentPage() const {
        // With an empty page stack there is no entry, and -1 stands for no page.
        const device::CPPageStackEntry* entry = view()->getCurrentEntry();
        return entry ? view()->getPageId(entry->page) : -1;
    }
    /// A tap at the middle of a control of the page shown now, through the screen.
    void tap(const char16_t* name) {
        const device::CPQVPage* page = view()->getCurrentEntry()->page;
        const device::CPControl* control = buttonOf(page, name);
        // A failed ASSERT leaves this helper but not the test that called it, so callers check the
        // page they expect after a tap.
        ASSERT_NE(control, nullptr) << platform::toUtf8(name);
        const platform::Rect r = control->getRect();
        // The control's rectangle is in the page's coordinates while the host takes screen points,
        // hence the conversion.
        const platform::Point at = page->clientToScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        // Press and release fall on the same point, and the messages are handled afterwards, so
        // that a page change is complete when the tap returns.
        host->injectMouse(platform::ScreenHost::MouseAction::Down, platform::ScreenHost::Button::Left, at);
        host->injectMouse(platform::ScreenHost::MouseAction::Up, platform::ScreenHost::Button::Left, at);
        pump();
    }
    /// The window that a tap at a screen point reaches.
    platform::Window* under(platform::Point p) const { return app.getMainFrame()->childFromPoint(p); }

    apptest::AppDevice device;
    CQVApp app;
    // Held by pointer because it can be made only once the frame exists and has to go before the
    // application does.
    std::unique_ptr<platform::ScreenHost> host;
    std::vector<std::string> asked;
    int answer = platform::IDYES;  // such as "work without GPS?" at the start
    kernel::ScopedFlavour deviceFlavour{kernel::FlavourKind::device};
};

TEST_F(Shell, TheStartPageShowsTheDevicesLanguageAndTakesTaps) {
    ASSERT_EQ(currentPage(), kStartPage);
    const device::CPQVPage* start = view()->getPage(kStartPage);
    // The left column holds the names by which the controls are found, which do not change with
    // the language; the right one holds what the Polish files must put on them.
    const struct {
        const char16_t* control;
        const char* caption;
    } buttons[] = {{u"NavigationAddress", "Adres"}, {u"Navigation", "Nawiguj"}, {u"Localization", "Mapa"},
                   {u"RoutePlan", "Trasa"},         {u"Options", "Opcje"},      {u"Exit", "Wyjście"}};
    for (const auto& b : buttons) {
        const device::CPButton* button = buttonOf(start, b.control);
        ASSERT_NE(button, nullptr) << platform::toUtf8(b.control);
        EXPECT_EQ(platform::toUtf8(button->getText().getTextPtr()), b.caption);
    }
    // The point lies where the map window is when the map page is shown, so it tells which of the
    // two pages gets the taps.
    EXPECT_EQ(under({400, 250})->topLevel(), app.getMainFrame());
    const auto* map = dynamic_cast<const CPMapPg*>(view()->getPage(kMapPage));
    ASSERT_NE(map, nullptr);
    EXPECT_NE(under({400, 250}), map->getMapWnd()) << "the map lies under the start page";
    EXPECT_NE(under({400, 250}), map);

    tap(u"Options");
    ASSERT_EQ(currentPage(), 49);
    const device::CPQVPage* options = view()->getPage(49);
    int buttonsShown = 0;
    for (const device::CPControl* control : options->getControls()) {
        const auto* button = dynamic_cast<const device::CPMenuButton*>(control);
        // Entries that are hidden are skipped, for their captions do not reach the driver.
        if (!button || !button->isVisible()) continue;
        ++buttonsShown;
        const std::string caption = platform::toUtf8(button->getCaption().getTextPtr());
        EXPECT_FALSE(caption.empty());
        EXPECT_NE(caption.substr(0, 4), "opt_") << "a message key shown for a text";
    }
    EXPECT_GE(buttonsShown, 6) << "the options menu offers its entries";
}

// The receiver's level stands in the start page's top right corner, as the page's help says; without a receiver
// it shows the crossed-out bars, and a tap on it shows the GPS status.
TEST_F(Shell, TheStartPageShowsTheReceiversLevelAndATapOnItShowsTheGPSStatus) {
    ASSERT_EQ(currentPage(), kStartPage);
    const device::CPQVPage* start = view()->getPage(kStartPage);
    const device::CPControl* gps = nullptr;
    // The indicator is looked up by name among all the controls because it need not be a button,
    // which buttonOf would require.
    for (const device::CPControl* control : start->getControls())
        if (control->getName() == u"GPS") gps = control;
    ASSERT_NE(gps, nullptr);
    ASSERT_TRUE(gps->isVisible()) << "the skin places the indicator on the page";
    const platform::Rect r = gps->getRect();
    EXPECT_EQ(r.width(), 48);
    EXPECT_GT(r.left, 700) << "in the top right corner";
    EXPECT_LT(r.top, 60);
    // The check is made on the picture of the screen, so it also fails when the control is visible
    // but nothing is drawn there.
    const platform::BitmapRef screen = host->grab();
    ASSERT_TRUE(screen);
    int red = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const platform::Point at = start->clientToScreen({x, y});
            const platform::Color c = screen->pixel(at.x, at.y);
            // The comparison adds 1 for a clearly red pixel and 0 for another: red above 200 with
            // green and blue both below 120, which leaves out white and grey.
            red += platform::redOf(c) > 200 && platform::greenOf(c) < 120 && platform::blueOf(c) < 120;
        }
    // A count over 20 rather than an exact number leaves room for how the edges of the cross are
    // drawn.
    EXPECT_GT(red, 20) << "the cross over the bars: no receiver";

    // tap() accepts buttons only, so this one is made by hand in the same way.
    const platform::Point at = start->clientToScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    host->injectMouse(platform::ScreenHost::MouseAction::Down, platform::ScreenHost::Button::Left, at);
    host->injectMouse(platform::ScreenHost::MouseAction::Up, platform::ScreenHost::Button::Left, at);
    pump();
    EXPECT_EQ(currentPage(), 29) << "the GPS status page";
}

TEST_F(Shell, TheMapComesUpBesideItsDashboardAndGoesAwayAgain) {
    tap(u"Localization");
    ASSERT_EQ(currentPage(), kMapPage);
    auto* map = dynamic_cast<CPMapPg*>(view()->getPage(kMapPage));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->getMapWnd(), nullptr);
    EXPECT_EQ(map->getState(), CPMapPg::kPosition);
    EXPECT_FALSE(view()->isVisible()) << "the map page hides the page view while it is shown";
    // The map is 600 wide and 432 high: on the screen of 800 by 480 the street line takes the
    // upper 48 rows and the panel the right 200 columns.
    EXPECT_EQ(map->getMapWnd()->windowRect(), (platform::Rect{0, 48, 600, 480}))
        << "no toolbar in the position view; the street line above the map, the position panel beside it";
    // Both sides go through the translation, so the check holds whatever the wording is in the
    // language files.
    EXPECT_EQ(platform::toUtf8(map->getDashboard()->street().getText().getTextPtr()),
              platform::toUtf8(kernel::translate(u"APP_GPS_RECEIVER_CLOSED")))
        << "the dashboard shows the last report at once";
    EXPECT_EQ(under({400, 250}), map->getMapWnd());
    EXPECT_EQ(app.getMapWnd(), map->getMapWnd()) << "the kernel's map window is the map page's";
    char text[64] = {};
    // The returned value must be positive as well as the text right, so a call that writes nothing
    // fails here.
    EXPECT_GT(map->getStateText(text, sizeof text), 0);
    EXPECT_STREQ(text, "CPMapPg - stan:  3");

    // This command leaves the map page; the start page below it on the stack comes back and the
    // page view is shown again.
    map->onCommand(2004);
    pump();
    EXPECT_EQ(currentPage(), kStartPage);
    EXPECT_TRUE(view()->isVisible());
    EXPECT_NE(under({400, 250}), map->getMapWnd()) << "the start page takes taps again";

    // Browsing keeps the toolbar below the map, and the POI button away.
    view()->showPage(kMapPage, CPMapPg::kBrowse, nullptr, 0);
    pump();
    // Without the street line and the panel the map has the full width, and the toolbar takes the
    // lower 72 rows: 480 less 72 is 408.
    EXPECT_EQ(map->getMapWnd()->windowRect(), (platform::Rect{0, 0, 800, 408}));
    ASSERT_NE(map->getPOIButton(), nullptr);
    EXPECT_FALSE(map->getPOIButton()->isEnabled());
    EXPECT_FALSE(map->getPOIButton()->isVisible());
}

TEST_F(Shell, InNavigationTheMapLiesBesideTheWholePanelAndTracksAgain) {
    device::CalculatorPtr calc = device::currentCalculator();
    ASSERT_TRUE(calc);
    ASSERT_TRUE(calc->trySuspend(1));  // as while a new route is being put together
    view()->showPage(kMapPage, CPMapPg::kNavigation, nullptr, 0);
    pump();
    // Were the suspension left in place, the navigation view would open while the position
    // tracking stood still.
    EXPECT_EQ(calc->getRunState().suspended, 0) << "the map lifts the suspension of the position tracking";
    auto* map = dynamic_cast<CPMapPg*>(view()->getPage(kMapPage));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->getMapWnd(), nullptr);
    // The rectangle is the same as in the position view, so the navigation panel has to fit in the
    // same 200 columns.
    EXPECT_EQ(map->getMapWnd()->windowRect(), (platform::Rect{0, 48, 600, 480}))
        << "the street line above the map, the navigation panel and its progress bar beside it";
}

TEST_F(Shell, TheMapsBottomLeftCornerBringsTheOverlayButtonsAndTheirMenuLeadsBack) {
    tap(u"Localization");
    auto* map = dynamic_cast<CPMapPg*>(view()->getPage(kMapPage));
    ASSERT_NE(map, nullptr);
    const auto tapAt = [this](platform::Point at) {
        host->injectMouse(platform::ScreenHost::MouseAction::Down, platform::ScreenHost::Button::Left, at);
        host->injectMouse(platform::ScreenHost::MouseAction::Up, platform::ScreenHost::Button::Left, at);
        pump();
    };
    // Just outside the corner the tap is the map's (handed on, not taken; the test's map has no graphics to draw).
    const std::int32_t height = map->getMapWnd()->clientRect().height();
    // One pixel outside in x: 67 is the map's, while the tap at 66 further down opens the overlay.
    // Both stand 66 above the bottom edge.
    EXPECT_FALSE(map->filterMapInput(platform::WM_LBUTTONDOWN, platform::makeLParam(67, height - 66)));
    EXPECT_FALSE(map->filterMapInput(platform::WM_LBUTTONUP, platform::makeLParam(67, height - 66)));
    EXPECT_FALSE(map->overlayButtonsShown());
    // This point is in screen coordinates: 480 less 66 is 414, and the map starts at row 48, so in
    // the map it is row 366, the same row as above, where the height is 432.
    tapAt({66, 480 - 66});
    ASSERT_TRUE(map->overlayButtonsShown());
    const CPVASButton* menu = map->overlayButton(CPVASButton::kMenu);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    // The overlay covers no more than its buttons; elsewhere the map must still get the taps.
    EXPECT_EQ(under({200, 200}), map->getMapWnd());
    const platform::Point onMenu = menu->clientToScreen({10, 10});
    EXPECT_EQ(under(onMenu), menu) << "the buttons lie over the map";

    // The POI button follows the drive in the position view, and keeps out of the buttons' way while they are up.
    device::CPPOIButton* poi = map->getPOIButton();
    ASSERT_NE(poi, nullptr);
    EXPECT_EQ(poi->parent(), map->getMapWnd());
    // Being enabled and being suppressed are kept apart: the overlay holds the button back without
    // turning it off, so it can return once the overlay is gone.
    EXPECT_TRUE(poi->isEnabled());
    EXPECT_TRUE(poi->isSuppressed());

    // One press on the menu button does three things that are checked here: it hides the overlay,
    // lets the POI button return and opens the menu page.
    tapAt(onMenu);
    EXPECT_FALSE(map->overlayButtonsShown());
    EXPECT_FALSE(poi->isSuppressed());
    EXPECT_EQ(currentPage(), 48) << "the position view's menu";
    EXPECT_TRUE(view()->isVisible());
}

// The overlay buttons stand over the map window, and the map draws its own zoom and turn buttons into it: while the
// overlay is up, each of the map's buttons must still be there to be tapped, in both views that offer the overlay.
TEST_F(Shell, TheOverlayButtonsLeaveTheMapsOwnButtonsUncovered) {
    auto* map = dynamic_cast<CPMapPg*>(view()->getPage(kMapPage));
    ASSERT_NE(map, nullptr);
    for (const int state : {CPMapPg::kPosition, CPMapPg::kNavigation}) {
        SCOPED_TRACE(state);
        view()->showPage(kMapPage, state, nullptr, 0);
        pump();
        ASSERT_NE(map->getMapWnd(), nullptr);
        const platform::Rect area = map->getMapWnd()->clientRect();
        // Taken from the map's own height and converted, as the map starts below the street line;
        // with 432 rows it becomes the screen point 10, 470.
        const platform::Point corner = map->getMapWnd()->clientToScreen({10, area.height() - 10});
        host->injectMouse(platform::ScreenHost::MouseAction::Down, platform::ScreenHost::Button::Left, corner);
        host->injectMouse(platform::ScreenHost::MouseAction::Up, platform::ScreenHost::Button::Left, corner);
        pump();
        ASSERT_TRUE(map->overlayButtonsShown());

        // The buttons as the map draws them now: the navigation view shows its own set.
        ASSERT_NE(map->getMapWnd()->viewContext(), nullptr);
        auto* renderer = dynamic_cast<device::CPGLRendererImpl*>(map->getMapWnd()->viewContext()->renderer());
        ASSERT_NE(renderer, nullptr);
        // A reference to the renderer's live state, taken after the messages are handled, so that
        // the flags and corners belong to the view shown in this round.
        const device::CPGLMapControls& controls = renderer->m_overlay.m_controls;
        if (state == CPMapPg::kNavigation) {
            EXPECT_TRUE(controls.m_bCommunityShown) << "the navigation view's bottom-left button";
        }
        const struct {
            int quad;
            bool shown;
            const char* name;
        } own[] = {{device::CPGLMapControls::kZoomIn, controls.m_bZoomShown != 0, "zoom in"},
                   {device::CPGLMapControls::kZoomOut, controls.m_bZoomShown != 0, "zoom out"},
                   {device::CPGLMapControls::kRotateLeft, controls.m_bRotateShown != 0, "turn left"},
                   {device::CPGLMapControls::kRotateRight, controls.m_bRotateShown != 0, "turn right"},
                   {device::CPGLMapControls::kCommunity, controls.m_bCommunityShown != 0, "bottom-left"}};
        for (const auto& control : own) {
            // A button that the map does not draw in this view has no place to keep free.
            if (!control.shown) continue;
            const device::CPFixed* q = controls.m_quads[control.quad].m_aScreen;
            // Left-top and right-bottom corners, in the map window's pixels.
            const platform::Rect drawn{q[3].word >> 16, q[4].word >> 16, q[9].word >> 16, q[10].word >> 16};
            // An empty rectangle could be clear of everything and let the overlap check pass for
            // nothing, so it fails at once.
            ASSERT_FALSE(drawn.isEmpty()) << control.name;
            const platform::Point middle =
                map->getMapWnd()->clientToScreen({(drawn.left + drawn.right) / 2, (drawn.top + drawn.bottom) / 2});
            // This proves that the middle can be tapped; an overlay button that covers just an
            // edge would slip through, which is why the rectangles are compared as well.
            EXPECT_EQ(under(middle), map->getMapWnd()) << "the map's " << control.name << " button is covered";
            for (const std::int32_t command :
                 {CPVASButton::kVolume, CPVASButton::kLocalization, CPVASButton::kView3D, CPVASButton::kMenu}) {
                const CPVASButton* button = map->overlayButton(command);
                ASSERT_NE(button, nullptr);
                const platform::Rect on = button->windowRect();
                // Two rectangles are apart when one ends before the other begins in either
                // direction. Touching counts as apart: a right edge of 100 beside a left edge of
                // 100 shares no pixel.
                const bool apart = on.right <= drawn.left || drawn.right <= on.left || on.bottom <= drawn.top ||
                                   drawn.bottom <= on.top;
                EXPECT_TRUE(apart) << "overlay button " << command << " lies over the map's " << control.name
                                   << " button";
            }
        }
        // Hidden again so that the next view has to bring the overlay up by its own tap and does
        // not pass with the one left over.
        map->hideOverlayButtons();
    }
}

TEST_F(Shell, TheVolumeButtonMutesAndTheSecondTapBringsTheStoredLevelBackBothKeptInTheSettings) {
    device::CPBaseConfiguration* settings = app.getBaseConfiguration();
    ASSERT_NE(settings, nullptr);
    // A known state to start from, written to the settings: sound on at level 7.
    settings->soundMute = 0;
    settings->soundVolume = 7;
    ASSERT_EQ(settings->save(), base::S_OK);
    // The sound volume page takes the stored level when it is opened.
    view()->showPage(device::kSoundVolumePageId, 0, nullptr, 0);
    pump();
    // Back to the start page, where the button for the map is.
    view()->back(0);
    pump();
    tap(u"Localization");
    auto* map = dynamic_cast<CPMapPg*>(view()->getPage(kMapPage));
    ASSERT_NE(map, nullptr);
    auto* volumePage = dynamic_cast<device::CPSoundVolumePg*>(view()->getPage(device::kSoundVolumePageId));
    ASSERT_NE(volumePage, nullptr);
    const auto tapVolume = [&] {
        const platform::Point corner =
            map->getMapWnd()->clientToScreen({20, map->getMapWnd()->clientRect().height() - 20});
        host->injectMouse(platform::ScreenHost::MouseAction::Down, platform::ScreenHost::Button::Left, corner);
        host->injectMouse(platform::ScreenHost::MouseAction::Up, platform::ScreenHost::Button::Left, corner);
        pump();
        ASSERT_TRUE(map->overlayButtonsShown());
        const CPVASButton* volume = map->overlayButton(CPVASButton::kVolume);
        ASSERT_NE(volume, nullptr);
        // The press goes to whatever lies on top at that point, so first make sure that it is the
        // volume button.
        ASSERT_EQ(under(volume->clientToScreen({36, 36})), volume);
        const platform::Point on = volume->clientToScreen({36, 36});
        host->injectMouse(platform::ScreenHost::MouseAction::Down, platform::ScreenHost::Button::Left, on);
        host->injectMouse(platform::ScreenHost::MouseAction::Up, platform::ScreenHost::Button::Left, on);
        pump();
        EXPECT_FALSE(map->overlayButtonsShown()) << "a press hides the buttons";
    };
    // Loads a fresh configuration from the stored settings, so it shows what was saved and not
    // what the program's own object holds. The pair is the mute switch, then the level.
    const auto stored = [] {
        device::CPBaseConfiguration again;
        again.load();
        return std::pair<std::uint32_t, std::uint32_t>(again.soundMute, again.soundVolume);
    };

    tapVolume();
    EXPECT_TRUE(volumePage->isMuted());
    EXPECT_TRUE(volumePage->muteCheckBox().isChecked()) << "the volume page shows the switch as it now stands";
    // Looked at before stored() is called, because the configuration made there acts on the volume
    // itself while it lives.
    EXPECT_EQ(device::getSystemVolume(), 0u);
    // The mute is stored beside the level, which stays 7; without it the second tap would have
    // nothing to go back to.
    EXPECT_EQ(stored(), std::make_pair(1u, 7u));
    EXPECT_EQ(currentPage(), kMapPage) << "the map stays";

    tapVolume();
    EXPECT_FALSE(volumePage->isMuted());
    EXPECT_EQ(device::getSystemVolume(), 7u) << "the stored level is heard again";
    EXPECT_EQ(stored(), std::make_pair(0u, 7u));
}

TEST_F(Shell, NavigateWithoutARouteStartsANewOneAtTheChoiceOfTheDestination) {
    tap(u"Navigation");
    EXPECT_EQ(currentPage(), 46) << "the destination menu";
    // No page stands between the two, so going back from the destination menu leads to the start
    // page.
    EXPECT_EQ(view()->getCurrentEntry()->previous, view()->getRootEntry()) << "straight above the start page";

    // The navigation menu offers the demonstration drive only for a route of two stops or more.
    view()->showPage(device::kMenuNavigationPageId, 0, nullptr, 0);
    auto* menu = dynamic_cast<device::CPMenuNavigationPg*>(view()->getPage(device::kMenuNavigationPageId));
    ASSERT_NE(menu, nullptr);
    const device::CPMenuButton* demo = menu->findMenuButton(device::CPMenuNavigationPg::kDemoDrive);
    ASSERT_NE(demo, nullptr);
    // No route was made in this test, so the entry is there but cannot be chosen.
    EXPECT_FALSE(demo->isEnabled());
    EXPECT_FALSE(demo->isChecked());
}

TEST_F(Shell, TheExitQuestionIsAskedInTheDevicesLanguage) {
    EXPECT_EQ(platform::toUtf8(platform::messageBoxButtonText(platform::IDYES)), "Tak");
    EXPECT_EQ(platform::toUtf8(platform::messageBoxButtonText(platform::IDNO)), "Nie");
    // The question about the missing GPS receiver was collected during the start and would spoil
    // the count below.
    asked.clear();
    answer = platform::IDNO;
    // False means that the program must not close; the answer comes from the handler set up by the
    // fixture.
    EXPECT_FALSE(device::CQVDoc().saveModified()) << "declined, the program goes on";
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Czy na pewno zakończyć pracę programu?");
}

}  // namespace
