// The menu pages: the command table, the buttons a skin page names, their screens and the commands they run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app_device.h"
#include "data/object_cache.h"
#include "device/app/app_pages.h"
#include "device/app/menu_page.h"
#include "device/app/navigation_controller.h"
#include "device/services/gps_manager.h"
#include "device/ui/page_view.h"
#include "device/ui/skin_manager.h"
#include "platform/os/text.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen_host.h"
#include "routing/calculator/route_calculator.h"
#include "search/qsi_files.h"
#include "support/test_data.h"

namespace {

using namespace device;

// Matching is by the exact name: lower case, a trailing space, an unlisted name, an empty string
// and a null pointer are all refused. A refusal shows twice, as a false return and as -1 written
// to the output.
TEST(MenuCommands, NamesGiveTheirNumbersExactly) {
    const struct {
        const char16_t* name;
        std::int32_t number;
    } cases[] = {
        {u"CMD_LOC_NAV", 3415},
        {u"CMD_OPTR_CROSS_COUNTRY", 3207},
        {u"CMD_SEARCH_POSTCODE", 3012},
        {u"CMD_PROGRAMOPTION_LANGUAGE", 3605},
        {u"CMD_PROGRAMOPTION_LANGUAGE9", 3615},
        {u"CMD_OPT_SOUND_VOLUME", 3800},
        {u"cmd_loc_nav", -1},
        {u"CMD_LOC_NAV ", -1},
        {u"CMD_NOT_A_COMMAND", -1},
        {u"", -1},
        {nullptr, -1},
    };
    for (const auto& c : cases) {
        // Starts at 0 on each pass, so a -1 afterwards must have been written by the call and is
        // not left over from the row before.
        std::int32_t number = 0;
        // The sign of the expected number doubles as the expected return value. The label swaps a
        // null name for an empty one, since the null row has no text to convert.
        EXPECT_EQ(CPMenuPg::getCommandId(c.name, number), c.number >= 0) << platform::toUtf8(c.name ? c.name : u"");
        EXPECT_EQ(number, c.number) << platform::toUtf8(c.name ? c.name : u"");
    }
    // Both lists sit close to the edges of the toggle numbers: 3102 is one and 3101 is not, 3108
    // is and 3109 is not, and 3302 is plain between two toggles. A range widened or shortened by
    // one fails here.
    for (std::int32_t toggle : {3102, 3108, 3201, 3207, 3213, 3218, 3226, 3301, 3303, 3401, 3406, 3409, 3903})
        EXPECT_TRUE(isToggleCommand(toggle)) << toggle;
    for (std::int32_t plain : {3101, 3109, 3200, 3208, 3225, 3302, 3304, 3400, 3410, 3900})
        EXPECT_FALSE(isToggleCommand(plain)) << plain;
}

/// A skin of one options menu with nine commands in a 2 x 2 grid, and two pages it leads to.
class MenuPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The map page's window finds no graphics library here and says so: the box is answered, not shown on a
        // screen that the test may have.
        platform::setMessageBoxHandler(
            [](const std::u16string&, const std::u16string&, std::uint32_t) { return platform::IDOK; });
        // The flavour is shared by the whole program, so the old one is kept for TearDown to put
        // back.
        previousFlavour = kernel::flavour().kind;
        kernel::setFlavour(kernel::FlavourKind::device);
        // These controls carry no position or size of their own, so the places of the buttons come
        // from the grid in the skin's Menu element. Ten names go in and one is unknown, which
        // leaves nine buttons.
        std::string controls;
        for (const char* name :
             {"CMD_PROGRAMOPTION", "CMD_PROGRAMOPTION_ABOUT", "CMD_OPT_MAP", "CMD_OPT_GPS", "CMD_NOT_A_COMMAND",
              "CMD_OPTM_LOAD", "CMD_OPT_PU", "CMD_OPTR_CITYSPEED", "CMD_OPTR_OUTCITYSPEED", "CMD_OPTR_ALG_PARAMS"})
            controls +=
                std::string("<Control class=\"Button\" name=\"") + name + "\"><Text value=\"APP_X\"/></Control>\n";
        const std::string page = "<State name=\"s0\"><Toolbar name=\"BarBrowse\"/></State>";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before loadSkinFile reads it. The grid numbers (origin 10, 20, cells of
        // 200 x 100, margins 4, 6, 8, 10) are the ones the rectangle checks are worked out from.
        std::ofstream(device.program() / "Skins" / "Skin800x480.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Skin multiplier=\"1\">\n"
               "<Toolbars><Toolbar name=\"BarBrowse\"><Size cx=\"800\" cy=\"72\"/><Controls>"
               "<Control class=\"Button\" name=\"Previous\"><Position x=\"8\" y=\"4\"/><Size cx=\"96\" "
               "cy=\"64\"/></Control>"
               "<Control class=\"Button\" name=\"Next\"><Position x=\"600\" y=\"4\"/><Size cx=\"96\" "
               "cy=\"64\"/></Control>"
               "</Controls></Toolbar></Toolbars>\n"
               "<Menu rows=\"2\" cols=\"2\"><Position x=\"10\" y=\"20\"/><Size cx=\"200\" cy=\"100\"/>"
               "<Margin left=\"4\" top=\"6\" right=\"8\" bottom=\"10\"/></Menu>\n"
               "<Pages><Page name=\"MenuOptions\"><Controls>\n"
            << controls << "<Control class=\"Static\" name=\"stTitle\"/></Controls><States>" << page
            << "</States></Page>\n<Page name=\"MenuProgramOptions\"><Controls/><States>" << page
            << "</States></Page>\n<Page name=\"About\"><Controls/><States>" << page << "</States></Page>\n"
            << "</Pages></Skin>\n";
        ASSERT_TRUE(CPSkinManager::createInstance()->loadSkinFile(u"\\Wendar\\Skins\\Skin800x480.xml", u"Skin800x480",
                                                                  800, 480));
        ASSERT_TRUE(screen.create(nullptr, {0, 0, 800, 480}));
        view = std::make_unique<CQVView>(nullptr, &createAppPage);
        ASSERT_TRUE(view->create(&screen, {0, 0, 800, 480}));
        // The pages are made first, then the start page is shown and the options menu after it, so
        // a test begins with the menu as the current entry.
        view->createPages();
        view->resetToStartPage();
        view->showPage(kMenuOptionsPageId, 0, nullptr, 0);
        // The cast gives null if the factory made some other kind of page for this id, and the
        // next line stops the test there.
        menu = dynamic_cast<CPMenuPg*>(view->getPage(kMenuOptionsPageId));
        ASSERT_NE(menu, nullptr);
    }
    // Takes things down from the inside out: the view goes before the window it was created in,
    // and the skin after both. The message box handler is removed last, so a box put up during the
    // teardown is still answered without a user.
    void TearDown() override {
        view->destroy();
        view.reset();
        screen.destroy();
        CPSkinManager::destroyInstance();
        // The route pages made the controller, the calculator and its road graph, with this test's device settings
        // and its empty map: the next program opens its own.
        CPNavigationController::destroyInstance();
        routing::releaseRouteCalculator();
        data::releaseRoadGraph();
        CPGPSManager::destroyInstance();  // the start-up page made it
        CPQSIFiles::forget();  // the search pages looked for the empty map's index files; the next test has its own
        // Handles the messages still queued for this thread while the device flavour and the box
        // handler are in force, so that they don't reach the next test.
        platform::MessageLoop::current().pump();
        kernel::setFlavour(previousFlavour);
        platform::setMessageBoxHandler({});
    }
    kernel::FlavourKind previousFlavour = kernel::FlavourKind::pc;
    // Reads the skin name of the current stack entry, which must exist: the pointer is followed
    // without a check. SetUp leaves the menu there.
    std::string shownPage() const {
        return platform::toUtf8(view->getCurrentEntry()->page->getSkinName().getTextPtr());
    }
    /// Which buttons are visible, as '+' and '.'.
    std::string visibility() const {
        // One character for each button, in the order of the list, so "++++....." means that the
        // first four of nine are showing.
        std::string out;
        for (const auto& button : menu->getMenuButtons()) out += button->isVisible() ? '+' : '.';
        return out;
    }

    // Members are built in this order and destroyed in reverse, so the device and its folders
    // exist before SetUp writes the skin and outlive the window and the view.
    apptest::AppDevice device;
    platform::Window screen;
    std::unique_ptr<CQVView> view;
    // Borrowed from the view and not deleted here; it must not be used once the view is gone.
    CPMenuPg* menu = nullptr;
};

TEST_F(MenuPage, CommandNamesBecomeButtonsOnScreensThatWrapAround) {
    ASSERT_EQ(menu->getMenuButtons().size(), 9u) << "a CMD_ name outside the table makes no button";
    // All buttons share one name, so a single button is told apart by its command number, as
    // findMenuButton does.
    for (const auto& button : menu->getMenuButtons()) EXPECT_EQ(button->getName(), kMenuButtonName);
    // Four cells to a screen: nine buttons fill two screens and put one on a third.
    EXPECT_EQ(menu->getScreenCount(), 3);
    EXPECT_EQ(visibility(), "++++.....");

    // Every screen repeats the same cells: left = x + ml + c (ml + w + mr), top = y + mt + r (mt + h + mb).
    const auto& buttons = menu->getMenuButtons();
    // Column 0, row 0: left 10 + 4 = 14 and top 20 + 6 = 26, then 200 and 100 are added for the
    // right and bottom edges.
    EXPECT_EQ(buttons[0]->getRect(), (platform::Rect{14, 26, 214, 126}));
    // Column 1, row 1: one step is 4 + 200 + 8 = 212 across and 6 + 100 + 10 = 116 down, which
    // gives 14 + 212 = 226 and 26 + 116 = 142.
    EXPECT_EQ(buttons[3]->getRect(), (platform::Rect{226, 142, 426, 242}));
    // The fifth button opens the second screen and takes the first cell again. Overlapping buttons
    // are kept apart by visibility alone.
    EXPECT_EQ(buttons[4]->getRect(), buttons[0]->getRect());

    // The steps build on one another, so their order matters: the third Next goes from screen 2
    // round to 0, and the Previous after it goes from 0 back to 2.
    const struct {
        std::int32_t command;
        int screen;
        const char* visible;
    } steps[] = {
        {kCmdNext, 1, "....++++."},     {kCmdNext, 2, "........+"},     {kCmdNext, 0, "++++....."},
        {kCmdPrevious, 2, "........+"}, {kCmdPrevious, 1, "....++++."},
    };
    for (const auto& step : steps) {
        // A result of 1 means that the menu took the command; 0 leaves it to others.
        EXPECT_EQ(menu->onCommand(step.command), 1);
        EXPECT_EQ(menu->getCurrentScreen(), step.screen);
        EXPECT_EQ(visibility(), step.visible);
    }
    EXPECT_EQ(menu->onCommand(2013), 0) << "other toolbar commands go on to the view";
}

TEST_F(MenuPage, CommandsShowTheirPagesAndATapRunsItsButtonsCommand) {
    EXPECT_EQ(menu->executeCommand(3601), 1);
    EXPECT_EQ(shownPage(), "About");
    // Returns to the options menu, so the page check below can show that the two refused commands
    // moved nothing.
    view->back(0);
    EXPECT_EQ(menu->executeCommand(3101), 0) << "loading a map layout does nothing";
    EXPECT_EQ(menu->executeCommand(3999), 0);
    EXPECT_EQ(shownPage(), "MenuOptions");

    CPMenuButton* options = menu->findMenuButton(3600);
    ASSERT_NE(options, nullptr);
    // The event is filled in by hand and given straight to the page, so no window message or hit
    // test takes part. The stylus going up is what sets off the command.
    SPControlEvent tap;
    tap.sender = options;
    tap.id = options->getId();
    tap.code = kEventStylusUp;
    menu->onControlEvent(tap);
    EXPECT_EQ(shownPage(), "MenuProgramOptions");
    // A number without a button in this menu gives null, so callers must check the result.
    EXPECT_EQ(menu->findMenuButton(3420), nullptr);
}

}  // namespace
