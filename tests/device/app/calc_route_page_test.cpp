// The route calculation page: its title and stages in the device's language while a calculation reports its
// progress, the banner of a long calculation, the calculation time, and the pages it closes when it ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_device.h"
#include "config/flavour.h"
#include "config/translation.h"
#include "data/object_cache.h"
#include "device/app/app_pages.h"
#include "device/app/main_frame.h"
#include "device/app/pages/calc_route_page.h"
#include "device/services/gps_manager.h"
#include "device/ui/page_view.h"
#include "device/ui/skin_manager.h"
#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "platform/window/message_loop.h"
#include "routing/calculator/route_calculator.h"

namespace {

using namespace device;

// Feeds CPCalcRoutePg with made-up progress reports instead of calculating a route, and checks its
// texts, bar, banner and the page left on top afterwards. The first test covers the static helpers
// without a program; the fixture puts the pages on a real skin with Polish texts. Its report()
// plays the calculator: a start, then stages, then an end, and the page judges each report by the
// ones before it. Time comes from a manual clock that moves only when a test advances it, so the
// limits are checked to the millisecond.
std::string utf8(const base::CPString& text) { return platform::toUtf8(text.getTextPtr()); }

TEST(CalcRoutePageTexts, RouteTypesChooseTheirTitleAndTimesTheirUnit) {
    // Types 2 and 3 share one title, and the unknown type -1 falls back to the same one.
    const std::pair<int, int> types[] = {
        {0, CPCalcRoutePg::kTerrain}, {1, CPCalcRoutePg::kShortest},     {2, CPCalcRoutePg::kFastest},
        {3, CPCalcRoutePg::kFastest}, {4, CPCalcRoutePg::kByFoot},       {5, CPCalcRoutePg::kOptimal},
        {6, CPCalcRoutePg::kBicycle}, {7, CPCalcRoutePg::kCrossCountry}, {-1, CPCalcRoutePg::kFastest}};
    for (const auto& [routeType, display] : types) EXPECT_EQ(CPCalcRoutePg::displayTypeOf(routeType), display);

    // Whole seconds are cut off, not rounded: 59999 ms gives 59s. From a minute on the seconds
    // take two digits, as in 1min05s for 65000, and are left out when they are zero, as for
    // 120000.
    const std::pair<std::uint32_t, const char*> times[] = {
        {800, "Czas liczenia trasy: 800ms"},     {999, "Czas liczenia trasy: 999ms"},
        {1000, "Czas liczenia trasy: 1s"},       {59999, "Czas liczenia trasy: 59s"},
        {65000, "Czas liczenia trasy: 1min05s"}, {120000, "Czas liczenia trasy: 2min"},
    };
    for (const auto& [ms, text] : times) EXPECT_EQ(utf8(CPCalcRoutePg::formatCalculationTime(ms)), text) << ms;
}

/// The program's pages on the project's skin, in Polish, with the start-up page at the root.
class CalcRoutePage : public ::testing::Test {
protected:
    void SetUp() override {
        // Replaced first, so nothing built below takes its time from the real clock.
        platform::setClock(&clock);
        // The language files must be in the device's program folder before the next step loads one
        // from there.
        std::filesystem::copy(WENDAR_BUILT_LANGUAGES, device.program() / "Languages",
                              std::filesystem::copy_options::recursive);
        ASSERT_EQ(kernel::loadTranslationFile(u"\\Wendar\\Languages\\polski\\lang.trn"), 1);
        // The skin comes before the view, whose pages are laid out from it, and its size matches
        // the window made below.
        ASSERT_TRUE(CPSkinManager::createInstance()->loadSkinFile(u"\\Wendar\\Skins\\Skin800x480.xml", u"Skin800x480",
                                                                  800, 480));
        ASSERT_TRUE(screen.create(nullptr, {0, 0, 800, 480}));
        view = std::make_unique<CQVView>(nullptr, &createAppPage);
        ASSERT_TRUE(view->create(&screen, {0, 0, 800, 480}));
        view->createPages();
        // Puts the start-up page at the root; it is what remains when a calculation started with
        // no other page open has ended.
        view->resetToStartPage();
        // The cast gives null if the factory made another type for this id, and the check below
        // then stops the test.
        page = dynamic_cast<CPCalcRoutePg*>(view->getPage(kCalcRoutePageId));
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override {
        // Taken down in reverse: the view before the window it was created on, and both before the
        // skins.
        view->destroy();
        view.reset();
        screen.destroy();
        CPSkinManager::destroyInstance();
        CPGPSManager::destroyInstance();  // the start-up page made it
        // So did the pages the calculator, and it the road graph of this test's empty map: a later map gets its own.
        routing::releaseRouteCalculator();
        data::releaseRoadGraph();
        kernel::clearTranslations();
        platform::MessageLoop::current().pump();
        // The clock is a member of this fixture, so the global pointer to it has to go before the
        // fixture does.
        platform::setClock(nullptr);
    }
    int topPage() const { return view->getPageId(view->getCurrentEntry()->page); }
    // Sends the start and end stages through onCalculationState and the others through onProgress.
    // The leg always runs from stop 0 to stop 1, which the page shows as 1 and 2. The default mode
    // 2 allows the banner, and the value sent with the straight-line stage decides whether the
    // route is long enough for it.
    void report(int stage, int perMille = 0, int lastLeg = 0, float value = 0, int mode = 2) {
        routing::SPRouteCalcProgress progress;
        progress.stage = stage;
        progress.perMille = static_cast<std::int16_t>(perMille);
        progress.legFrom = 0;
        progress.legTo = 1;
        progress.lastLeg = static_cast<std::int16_t>(lastLeg);
        progress.value = value;
        progress.mode = mode;
        if (stage == routing::kStageStart || stage == routing::kStageEnd)
            page->onCalculationState(progress);
        else
            page->onProgress(progress);
    }

    // Declared before the device, screen and view, so it is destroyed after them.
    platform::ManualClock clock;
    apptest::AppDevice device;
    platform::Window screen;
    std::unique_ptr<CQVView> view;
    // Points at a page held by the view and is not valid once TearDown has destroyed that view.
    CPCalcRoutePg* page = nullptr;
    kernel::ScopedFlavour deviceFlavour{kernel::FlavourKind::device};
};

TEST_F(CalcRoutePage, ShowsTheRouteTypeAndEachStageThenGivesTheRouteMenuBack) {
    // Gives the calculation page something to lie on, so the end can show that this menu comes
    // back.
    view->showPage(kMenuRouteOptionsPageId, 0, nullptr, 0);
    report(routing::kStageStart);
    ASSERT_EQ(topPage(), kCalcRoutePageId);
    EXPECT_EQ(utf8(page->getTitleText()), "Wyznaczanie trasy najszybszej...");
    EXPECT_EQ(utf8(page->getSettingText()), "Pominięte rodzaje dróg:\r\ndrogi gruntowe") << "as the defaults have it";
    EXPECT_EQ(page->getProgressPos(), 0);

    report(routing::kStageStraightLine, 0, 0, 5000);
    EXPECT_EQ(utf8(page->getStageText()), "Przygotowanie trasy...");
    EXPECT_EQ(page->getBannerState(), CPCalcRoutePg::kBannerDone) << "a short route never shows the banner";

    // Between two stops of three the stops are numbered from 1; the bar moves by 50 per mille or a new text.
    report(routing::kStageLegSearch, 10, 1);
    EXPECT_EQ(utf8(page->getStageText()), "Wyznaczanie trasy między punktami 1 i 2...");
    EXPECT_EQ(page->getProgressPos(), 10);
    // The text is unchanged and 40 is just 30 above the 10 shown, so the bar stays; the 60 that
    // follows is 50 above it and moves the bar.
    report(routing::kStageLegSearch, 40, 1);
    EXPECT_EQ(page->getProgressPos(), 10);
    report(routing::kStageLegSearch, 60, 1);
    EXPECT_EQ(page->getProgressPos(), 60);

    // A new text moves the bar whatever the distance, here back from 60 to 0.
    report(routing::kStageDirections, 0);
    EXPECT_EQ(utf8(page->getStageText()), "Tworzenie wskazówek dojazdu...");
    report(4, 900);
    EXPECT_EQ(utf8(page->getStageText()), "Tworzenie wskazówek dojazdu...") << "stage 4 is not shown";
    EXPECT_EQ(page->getProgressPos(), 0);

    // The clock has stood still since the start, so the elapsed time is exactly this step.
    clock.advance(1234);
    report(routing::kStageEnd);
    EXPECT_EQ(page->getElapsed(), 1234u);
    EXPECT_EQ(topPage(), kMenuRouteOptionsPageId);
}

TEST_F(CalcRoutePage, ALongCalculationShowsTheBannerAfterItsTimeForItsDuration) {
    report(routing::kStageStart);
    // 150000 leaves the banner undecided, where 5000 in the test above settled it at once.
    report(routing::kStageStraightLine, 0, 0, 150000);
    EXPECT_EQ(page->getBannerState(), CPCalcRoutePg::kBannerUndecided);
    clock.advance(500);
    report(routing::kStageLegSearch, 100);
    EXPECT_EQ(page->getBannerState(), CPCalcRoutePg::kBannerUndecided);
    // Together with the first 500 this makes 1000 ms since the start, the moment the banner
    // appears.
    clock.advance(500);
    report(routing::kStageLegSearch, 200);
    EXPECT_EQ(page->getBannerState(), CPCalcRoutePg::kBannerShown);
    // One millisecond short of the 3000 the banner stays; the next advance by 1 completes them.
    clock.advance(2999);
    report(routing::kStageLegSearch, 300);
    EXPECT_EQ(page->getBannerState(), CPCalcRoutePg::kBannerShown);
    clock.advance(1);
    report(routing::kStageLegSearch, 400);
    EXPECT_EQ(page->getBannerState(), CPCalcRoutePg::kBannerDone);
    report(routing::kStageEnd);
    EXPECT_EQ(topPage(), kStartupPageId);

    // On foot the banner is never considered; past 80 % it is not shown either.
    for (const auto& [mode, perMille] : {std::pair{4, 100}, std::pair{2, 850}}) {
        report(routing::kStageStart);
        report(routing::kStageStraightLine, 0, 0, 150000);
        // Well past the 1000 ms after which the banner appeared above, so only the mode 4 or the
        // 850 per mille can hold it back.
        clock.advance(1500);
        report(routing::kStageLegSearch, perMille, 0, 0, mode);
        EXPECT_NE(page->getBannerState(), CPCalcRoutePg::kBannerShown) << mode;
        // Ends the round, so the next one begins with a fresh start.
        report(routing::kStageEnd);
    }
}

TEST_F(CalcRoutePage, AnItineraryBelowTheRouteMenuIsFollowedByTheRouteOverview) {
    // Builds the stack with the itinerary under the route menu, the one difference from the first
    // page test, where the menu simply came back.
    view->showPage(kItineraryPageId, 0, nullptr, 0);
    view->showPage(kMenuRouteOptionsPageId, 0, nullptr, 0);
    report(routing::kStageStart);
    report(routing::kStageEnd);
    EXPECT_EQ(topPage(), 0);
    EXPECT_EQ(view->getCurrentEntry()->state, 4);
    // The menu stays in the stack directly below the overview.
    EXPECT_EQ(view->getPageId(view->getCurrentEntry()->previous->page), kMenuRouteOptionsPageId);
}

}  // namespace
