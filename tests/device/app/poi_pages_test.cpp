// The options of points of interest as the user meets them on the sample town: which kinds the map draws, kept in
// poi.ini and taken again at the next start, and which kinds the driver is warned of, with their distances, as
// the warnings on a drive then show.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app_flow.h"
#include "base/io/ini_file.h"
#include "device/app/navigation_controller.h"
#include "device/app/pages/list_page.h"
#include "device/app/pages/map_page.h"
#include "device/app/pages/poi_button.h"
#include "device/app/pages/poi_display_page.h"
#include "device/app/pages/poi_warnings_pages.h"
#include "device/engine3d/map_window.h"
#include "device/renderer/icon_set.h"
#include "device/search/poi_environment.h"
#include "device/search/search_page.h"
#include "device/services/app_message_hooks.h"
#include "device/services/gps_manager.h"
#include "styling/profile_manager.h"

namespace {

using namespace device;

constexpr int kPOIOptionsMenu = 76;
constexpr std::int32_t kCmdWarnings = 3901;
constexpr std::int32_t kCmdDisplay = 3902;
constexpr int kBackButtonLeft = 8;
// The tests tap the toolbar by x position on a screen 800 wide, where a 96 wide button in the
// middle starts at (800 - 96) / 2 = 352. The neighbours lie 120 to either side, at 232 and 472. A
// change of the toolbar's layout has to be followed here, or the taps land on other buttons.
constexpr int kAcceptButtonLeft = (800 - 96) / 2;
constexpr int kPreviousButtonLeft = kAcceptButtonLeft - 120;
constexpr int kNextButtonLeft = kAcceptButtonLeft + 120;
constexpr int kChooseButtonLeft = 800 - 104;
constexpr std::uint16_t kPharmacy = 2306;

std::string textOf(const base::CPString& text) { return platform::toUtf8(text.getTextPtr()); }

// Fixture for the pages that set up points of interest. The helpers read results from outside the
// pages: the presentations in the styling profiles, the searcher's state and a simulated drive. So
// a test can tell whether a choice made on a page reached the parts of the program that act on it.
class POIPages : public apptest::SampleTownFlow {
protected:
    CPPOISearcher& searcher() { return CPPOISearcher::getInstance(); }
    /// The catalogue's category of a code; -1 when there is none.
    int availableIndex(std::uint16_t code) { return searcher().findAvailableIndex(code); }

    /// The visibility of a code's presentation in every profile: 0 hidden, else shown (-1 without one).
    static std::vector<int> visibilities(std::uint16_t code) {
        base::CPArray<base::CPSmartPtr<styling::CPProfile>> profiles;
        base::ignoreResult(styling::CPProfileManager::getInstance()->getProfiles(profiles),
                           "setup: the checks that follow see what it did");
        std::vector<int> out;
        // One value is added for each profile, also when the lookup fails, so the result is as
        // long as the list of profiles and is empty only when no profile was found.
        for (std::uint32_t p = 0; p < profiles.getSize(); ++p) {
            base::CPSmartPtr<styling::CPFeatureCodePresentation> entry;
            base::CPSmartPtr<styling::CPPresentation> presentation;
            const styling::WORD wanted = code;
            // The tests run from left to right and stop at the first failure, so the entry is used
            // only after it was found, and the presentation after the entry gave one.
            if (base::failed(profiles[p]->getFeatureCodePresentation(&wanted, entry)) || !entry ||
                base::failed(entry->getPresentation(presentation)) || !presentation) {
                out.push_back(-1);
                continue;
            }
            out.push_back(presentation->getVisibility());
        }
        return out;
    }
    // An empty list counts as not hidden, as std::all_of alone would accept it. A -1 in one
    // profile makes both this and shownEverywhere() false, so the two are not opposites: with {0,
    // -1} neither holds.
    static bool hiddenEverywhere(std::uint16_t code) {
        const std::vector<int> all = visibilities(code);
        return !all.empty() && std::all_of(all.begin(), all.end(), [](int v) { return v == 0; });
    }
    static bool shownEverywhere(std::uint16_t code) {
        const std::vector<int> all = visibilities(code);
        return !all.empty() && std::all_of(all.begin(), all.end(), [](int v) { return v > 0; });
    }

    /// A tap on the check box of a shown row of a check list.
    void tapCheckOf(const CPListBox& list, std::int32_t row) {
        // rowRect() is given the row's place counted from the first row in sight: with the list
        // scrolled to row 3, row 5 is asked for as 2. The row must be scrolled into view before
        // the call.
        const platform::Rect r = list.rowRect(row - list.getTop());
        tapAt(*view()->getCurrentEntry()->page, {r.left + 5 + 20, (r.top + r.bottom) / 2});
    }

    /// The one point of interest of the code in the town.
    static SPPOICandidate onlyPointOf(std::uint16_t code) {
        CPDevicePOIEnvironment environment;
        base::SPDRect everything;
        // The rectangle reaches a thousand million units each way on both axes, so the search is
        // limited by the code alone and not by position.
        everything.set(-1e9, 1e9, 1e9, -1e9);
        std::vector<SPPOICandidate> found;
        environment.forEachObject(everything, code, [&](const SPPOICandidate& c) {
            // Objects that carry the code without being a point of interest are passed over, as
            // they would spoil the count of one below.
            if (c.isPOI) found.push_back(c);
        });
        // EXPECT is used because an ASSERT can't leave a function that returns a value. When
        // nothing is found the caller gets an empty candidate and the test is already marked as
        // failed.
        EXPECT_EQ(found.size(), 1u) << "the town has one point of the code " << code;
        return found.empty() ? SPPOICandidate{} : found.front();
    }

    /// Drives north at 30 km/h without a route, from 400 m south of the point to 20 m before it, one fix every
    /// 10 m, as the GPS timer hands each fix to the searcher; the distance left to the point when it was first
    /// warned of, none when it never was.
    std::optional<double> firstWarnedAt(const SPPOICandidate& point) {
        CPGPSInfo& gps = CPGPSManager::getInstance().getInfo();
        gps.fixStatus = 'A';
        // Map units in one metre, the inverse of the metres in one unit. The point's y less 400
        // times this value is the start of the drive.
        const double perMetre = 1.0 / mapUnitsToMetres(1.0);
        std::optional<double> warned;
        // The fixes are at 400, 390 and so on down to 20, so a result is a multiple of ten and can
        // be up to one step smaller than the distance at which the warning became due.
        for (double left = 400.0; left >= 20.0; left -= 10.0) {
            gps.setMapPosition(static_cast<float>(point.x), static_cast<float>(point.y - left * perMetre));
            gps.course = 0.0f;
            gps.speed = 30.0f;
            // The search comes first at each fix, so that the warnings are worked out from what
            // was found around the present position. Both calls use the shared searcher, whose
            // warnings after the last fix remain for the caller to look at.
            searcher().search(false);
            searcher().updateWarnings(false);
            for (const CPFoundPOIPtr& w : searcher().getWarnings())
                if (w->id == point.id && !warned) warned = left;
        }
        return warned;
    }
};

// ---- which points the map draws

TEST_F(POIPages, AKindLeftUncheckedIsHiddenInEveryProfileStoredAndHiddenAgainAtTheNextStart) {
    auto* page = openFromMenu<CPPOIDisplayPg>(kPOIOptionsMenu, kCmdDisplay, kPOIDisplayPageId);
    ASSERT_NE(page, nullptr);
    // This refers to the searcher's own catalogue and is no copy, so the checks further down see
    // the visibility that the page writes into it.
    const std::vector<CPPOISearcherCategoryInfo>& available = searcher().getAvailableCategories();
    CPCheckListBox& rows = page->getCategories();
    ASSERT_EQ(rows.getCount(), static_cast<std::int32_t>(available.size()));
    ASSERT_GE(rows.getCount(), 2);
    for (std::int32_t r = 0; r < rows.getCount(); ++r) EXPECT_TRUE(rows.getItemAt(r)->getChecked()) << r;
    shoot("poi_display");

    tap(*control(u"DeselectAll", u"Button"));
    for (std::int32_t r = 0; r < rows.getCount(); ++r) EXPECT_FALSE(rows.getItemAt(r)->getChecked()) << r;
    tapCheckOf(rows, 0);
    EXPECT_TRUE(rows.getItemAt(0)->getChecked()) << "a tap on its box ticks the row";
    shoot("poi_display_one_kind");
    // A kind the driver is warned of stays on the map although it is unchecked.
    const std::uint16_t warned = available[1].featureCodes.front();
    // The kind is added to the searcher while the page is open and its row is unchecked. Accepting
    // must therefore look at the searcher's chosen kinds as well as at the check boxes.
    searcher().addCategory(available[1].makeCategory());
    const std::uint16_t shown = available[0].featureCodes.front();
    const int pharmacy = availableIndex(kPharmacy);
    ASSERT_GE(pharmacy, 0);

    CPMapPg* map = CPMapPg::fromView();
    ASSERT_TRUE(map && map->getMapWnd());
    // The flag is cleared before each of the two actions, so that a request seen afterwards comes
    // from that action. Both checks stand before pump(), because a paint would use the request up.
    map->getMapWnd()->setReloadRequest(false);
    page->onCommand(CPPOIDisplayPg::kCmdAccept);
    EXPECT_TRUE(map->getMapWnd()->reloadRequested()) << "the map is built anew at its next paint";
    map->getMapWnd()->setReloadRequest(false);
    CPNavigationController::getInstance().clearRoute();
    EXPECT_TRUE(map->getMapWnd()->reloadRequested()) << "and so it is once the route is gone";
    pump();
    EXPECT_EQ(currentPage(), kPOIOptionsMenu);
    EXPECT_TRUE(shownEverywhere(shown));
    EXPECT_TRUE(shownEverywhere(warned));
    EXPECT_TRUE(hiddenEverywhere(kPharmacy));
    EXPECT_EQ(available[static_cast<std::size_t>(pharmacy)].visible, 0u);

    base::CPIniFile stored;
    ASSERT_EQ(stored.load(u"\\Wendar\\poi.ini"), base::S_OK);
    base::CPString section;
    // Sections are numbered from 1 and the catalogue from 0, so the kind at index 4 is stored
    // under Category5.
    section.format(u"Category%d", pharmacy + 1);
    ASSERT_TRUE(stored.selectSection(section));
    // It starts at 1, the opposite of the expected value, so a read that leaves it untouched can't
    // pass for a stored 0.
    std::uint32_t visible = 1;
    base::CPString codes;
    EXPECT_EQ(stored.readDWord(visible, u"Visible"), base::S_OK);
    EXPECT_EQ(stored.readString(codes, u"FeatureCodes"), base::S_OK);
    EXPECT_EQ(visible, 0u);
    EXPECT_EQ(textOf(codes), "2306");

    // The next start: the catalogue shows everything until the page, made with the other pages, reads the file.
    searcher().removeAllCategories();
    for (CPPOISearcherCategoryInfo& info : searcher().getAvailableCategories()) info.visible = 1;
    // Constructing the page is enough to read the file. It sets the catalogue's visibility and the
    // presentations in the profiles without the page being shown.
    CPPOIDisplayPg restarted;
    EXPECT_EQ(available[static_cast<std::size_t>(pharmacy)].visible, 0u);
    EXPECT_EQ(available[0].visible, 1u);
    EXPECT_TRUE(hiddenEverywhere(kPharmacy));
    EXPECT_TRUE(hiddenEverywhere(warned)) << "no longer warned of, so hidden as the file says";
    EXPECT_TRUE(shownEverywhere(shown));
}

TEST_F(POIPages, PoiIniMatchesCategoriesByNameAndCodesInAnyOrder) {
    const std::vector<CPPOISearcherCategoryInfo>& available = searcher().getAvailableCategories();
    // At least three kinds are needed to keep the first, the second and the last apart. With two,
    // the second would also be the last and would be expected both hidden and visible.
    ASSERT_GE(available.size(), 3u);
    const CPPOISearcherCategoryInfo &first = available.front(), &last = available.back(), &second = available[1];
    const auto section = [](int n, const CPPOISearcherCategoryInfo& info, const char* codes, int visible) {
        return "[Category" + std::to_string(n) + "]\r\nName=" + platform::toUtf8(info.name.getTextPtr()) +
               "\r\nVisible=" + std::to_string(visible) + "\r\nFeatureCodes=" + codes + "\r\n";
    };
    const std::string lastCodes = platform::toUtf8(joinFeatureCodes(last.featureCodes).getTextPtr());
    const std::string firstCodes = platform::toUtf8(joinFeatureCodes(first.featureCodes).getTextPtr());
    // The file names the catalogue's last category first and its first one second; the name of the second with
    // other codes, and codes that are no number, match nothing.
    device.write("poi.ini", "[Display]\r\nCategoriesCnt=5\r\n" + section(1, last, lastCodes.c_str(), 0) +
                                section(2, first, firstCodes.c_str(), 0) + section(3, second, "9999", 0) +
                                section(4, second, "abc", 0) + "[Category5]\r\nName=x\r\n");
    CPPOIDisplayPg page;
    EXPECT_EQ(last.visible, 0u);
    EXPECT_EQ(first.visible, 0u);
    EXPECT_EQ(second.visible, 1u);
    EXPECT_TRUE(hiddenEverywhere(first.featureCodes.front()));
    EXPECT_TRUE(shownEverywhere(second.featureCodes.front()));

    // Written back in catalogue order.
    base::CPIniFile stored;
    // Nothing but the constructor ran since the file was written, so the constructor also stores
    // what it read. The count changes from 5 to the size of the catalogue, and Category1 now names
    // the first kind where the test had put the last.
    ASSERT_EQ(stored.load(u"\\Wendar\\poi.ini"), base::S_OK);
    ASSERT_TRUE(stored.selectSection(u"Display"));
    std::uint32_t count = 0;
    base::ignoreResult(stored.readDWord(count, u"CategoriesCnt"), "setup: the checks that follow see what it did");
    EXPECT_EQ(count, available.size());
    ASSERT_TRUE(stored.selectSection(u"Category1"));
    base::CPString name;
    base::ignoreResult(stored.readString(name, u"Name"), "setup: the checks that follow see what it did");
    EXPECT_EQ(name, first.name);
}

// ---- which points the driver is warned of

TEST_F(POIPages, AKindChosenOnTheWarningsPageIsWarnedOfOnADriveWithItsRadiusAndNoLongerOnceRemoved) {
    const SPPOICandidate pharmacy = onlyPointOf(kPharmacy);
    const int pharmacyIndex = availableIndex(kPharmacy);
    ASSERT_GE(pharmacyIndex, 0);
    ASSERT_EQ(searcher().findChosenIndex(kPharmacy), -1);
    // This drive is the control: the same point on the same way gives no warning, so the warning
    // later in the test is due to the choice made on the page.
    EXPECT_FALSE(firstWarnedAt(pharmacy)) << "nobody asked for warnings of pharmacies";

    auto* page = openFromMenu<CPPOIWarningsPg>(kPOIOptionsMenu, kCmdWarnings, kPOIWarningsPageId);
    ASSERT_NE(page, nullptr);
    shoot("poi_warnings_empty");
    CPListPg* list = CPListPg::instance();
    ASSERT_NE(list, nullptr);
    CPChoiceButton& add = page->getAddChoice();
    // Only kinds with points in the town are offered.
    const auto offered = [&] {
        std::vector<int> out;
        for (std::int32_t i = 0; i < list->getItemCount(&add); ++i) out.push_back(add.getValue(i));
        return out;
    };
    std::int32_t pharmacyChoice = -1;
    for (std::size_t i = 0; i < offered().size(); ++i) {
        const int at = offered()[i];
        EXPECT_EQ(searcher().getAvailableCategories()[static_cast<std::size_t>(at)].hasData, 1u) << at;
        // Two numberings meet here: the value of a choice is its catalogue index, while the list
        // page selects by place. If the offer were {0, 3, 7} and the pharmacy had index 3, its
        // place would be 1.
        if (at == pharmacyIndex) pharmacyChoice = static_cast<std::int32_t>(i);
    }
    ASSERT_GE(pharmacyChoice, 0) << "the town's pharmacy makes its kind one to choose";
    EXPECT_LT(offered().size(), searcher().getAvailableCategories().size()) << "kinds without points are not offered";

    tap(add);
    ASSERT_EQ(currentPage(), kListPageId);
    list->listBox().setSelected(pharmacyChoice);
    list->listBox().setTop(pharmacyChoice);
    shoot("poi_warnings_add");
    tapToolbar(kChooseButtonLeft);
    ASSERT_EQ(currentPage(), kPOIWarningSettingsPageId) << "a new row's settings open at once";
    auto* settings = dynamic_cast<CPPOIWarningSettingsPg*>(view()->getPage(kPOIWarningSettingsPageId));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(textOf(settings->getValue(0).getText()), "500") << "the distance ahead of a new kind";
    shoot("poi_warning_settings");
    // The radius is on the second of the settings page's views, so that view has to be opened
    // before the arrow of its spin button can be tapped.
    tapToolbar(kNextButtonLeft);
    EXPECT_EQ(settings->getView(), 1);
    CPSpinButton& radius = settings->getValue(3);
    // The number of choices limits the taps, so the loop ends even if 200 is never reached, and
    // the check after it then reports the value that was left.
    for (int i = 0; i < radius.getCount() && textOf(radius.getText()) != "200"; ++i) {
        const platform::Rect r = radius.getRect();
        tapAt(*settings, {r.left + 8, (r.top + r.bottom) / 2});  // the left arrow
    }
    EXPECT_EQ(textOf(radius.getText()), "200") << "the radius without a route";
    shoot("poi_warning_settings_radius");
    tapToolbar(kAcceptButtonLeft);
    ASSERT_EQ(currentPage(), kPOIWarningsPageId);
    ASSERT_EQ(page->getChosenList().getCount(), 1);
    // Accepting the settings changes the row held by the warnings page. The searcher gets the kind
    // when that page is accepted too, which is why it is asked only after the second accept.
    EXPECT_EQ(page->getRow(0)->category.radius, 200.0f);
    for (int v : offered()) EXPECT_NE(v, pharmacyIndex) << "a listed kind is not offered again";
    shoot("poi_warnings_pharmacy");
    tapToolbar(kAcceptButtonLeft);
    EXPECT_EQ(currentPage(), kPOIOptionsMenu);

    const CPPOISearcherCategory* chosen = searcher().getChosenCategory(kPharmacy);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->radius, 200.0f);
    EXPECT_NE(device.read("user.ini").find("FeatureCodes=2306"), std::string::npos) << "stored in the settings";
    const std::optional<double> warnedAt = firstWarnedAt(pharmacy);
    ASSERT_TRUE(warnedAt) << "the pharmacy ahead is warned of";
    // With fixes every 10 m, the two bounds let 160, 170, 180 and 190 m pass. A warning at 200 m
    // would be too early, and one at 150 m or less would come several fixes late.
    EXPECT_LT(*warnedAt, 200.0) << "within the radius chosen on the page";
    EXPECT_GT(*warnedAt, 150.0) << "as soon as it is within it";

    // Removed on the page: offered again, and warned of no more.
    page = openFromMenu<CPPOIWarningsPg>(kPOIOptionsMenu, kCmdWarnings, kPOIWarningsPageId);
    ASSERT_EQ(page->getChosenList().getCount(), 1);
    page->getChosenList().setSelected(0);
    tap(*control(u"DelSetting", u"Button"));
    EXPECT_EQ(page->getChosenList().getCount(), 0);
    const std::vector<int> again = offered();
    EXPECT_NE(std::find(again.begin(), again.end(), pharmacyIndex), again.end());
    tapToolbar(kAcceptButtonLeft);
    EXPECT_EQ(searcher().getChosenCategory(kPharmacy), nullptr);
    EXPECT_FALSE(firstWarnedAt(pharmacy));
}

TEST_F(POIPages, OnlyTheListedKindsMoveAndTheOthersKeepTheirPlacesInTheSearchersOrder) {
    // The codes and types differ so that the page has something to sort out. U has the same type
    // as A, so it is not its type that keeps it off the list, while B differs from A in type with
    // the same origin.
    const auto category = [](const char16_t* name, std::uint16_t code, std::uint32_t type, std::uint32_t origin) {
        CPPOISearcherCategory c;
        c.name = name;
        c.featureCodes = {code};
        c.categoryType = type;
        c.categoryOrigin = origin;
        return c;
    };
    // Each name is one letter, so the joined names spell the order and one comparison checks both
    // which kinds are there and where they stand.
    const auto order = [this] {
        std::string names;
        for (const CPPOISearcherCategory& c : searcher().getChosenCategories()) names += textOf(c.name);
        return names;
    };
    searcher().removeAllCategories();
    searcher().addCategory(category(u"U", kCodeUserPoint, 1, 1));  // the user's own points
    searcher().addCategory(category(u"A", 2001, 1, 0));
    searcher().addCategory(category(u"B", 2002, 2, 0));  // only shown
    searcher().addCategory(category(u"C", 2003, 1, 0));
    searcher().addCategory(category(u"D", 2004, 0, 0));

    auto* page = openFromMenu<CPPOIWarningsPg>(kPOIOptionsMenu, kCmdWarnings, kPOIWarningsPageId);
    ASSERT_NE(page, nullptr);
    CPTextListBox& rows = page->getChosenList();
    ASSERT_EQ(rows.getCount(), 3);
    const auto listed = [&] {
        std::string names;
        for (std::int32_t r = 0; r < rows.getCount(); ++r) names += textOf(rows.getItemAt(r)->getText());
        return names;
    };
    EXPECT_EQ(listed(), "ACD");
    // Each move starts from the rows the one before it left. The third takes D from row 2 to row
    // 1, giving ADC, and the fourth swaps A and D to DAC. The selection follows the moved row. A
    // move past either end, or with nothing selected, changes nothing.
    const struct {
        std::int32_t selected;
        const char16_t* button;
        const char* rows;
        std::int32_t selectedAfter;
    } moves[] = {{0, u"MoveUp", "ACD", 0},
                 {2, u"MoveDown", "ACD", 2},
                 {2, u"MoveUp", "ADC", 1},
                 {0, u"MoveDown", "DAC", 1},
                 {-1, u"MoveUp", "DAC", -1}};
    for (const auto& m : moves) {
        rows.setSelected(m.selected);
        tap(*control(m.button, u"Button"));
        EXPECT_EQ(listed(), m.rows) << platform::toUtf8(m.button) << " from " << m.selected;
        EXPECT_EQ(rows.getSelected(), m.selectedAfter);
    }
    // A double tap opens the settings of the selected row's own copy.
    rows.setSelected(1);
    page->onDoubleTap();
    ASSERT_EQ(currentPage(), kPOIWarningSettingsPageId);
    auto* settings = dynamic_cast<CPPOIWarningSettingsPg*>(view()->getPage(kPOIWarningSettingsPageId));
    // Row 1 of DAC is A, and choice 0 of the first control is 100. In the searcher A still stands
    // at index 1 of UABCD and keeps its 500, as the page edits a copy.
    settings->getValue(0).setValue(0);
    tapToolbar(kAcceptButtonLeft);
    ASSERT_EQ(currentPage(), kPOIWarningsPageId);
    EXPECT_EQ(page->getRow(1)->category.maxDistance, 100.0f);
    EXPECT_EQ(searcher().getChosenCategories()[1].maxDistance, 500.0f) << "the searcher keeps its own until accepted";
    tapToolbar(kBackButtonLeft);
    EXPECT_EQ(order(), "UABCD") << "Back forgets the moves";

    page = openFromMenu<CPPOIWarningsPg>(kPOIOptionsMenu, kCmdWarnings, kPOIWarningsPageId);
    EXPECT_EQ(listed(), "ACD") << "the list is made again from the searcher";
    rows.setSelected(2);
    tap(*control(u"MoveUp", u"Button"));
    rows.setSelected(1);
    tap(*control(u"MoveUp", u"Button"));
    ASSERT_EQ(listed(), "DAC");
    tapToolbar(kAcceptButtonLeft);
    // The listed kinds held the places 1, 3 and 4 in UABCD. Those places are filled in the page's
    // order D, A, C, while U at 0 and B at 2 are not touched, which gives UDBAC.
    EXPECT_EQ(order(), "UDBAC") << "the user's points and the shown-only kind stay first and third";
}

TEST_F(POIPages, TheSettingsPageShowsTheLargestChoiceNotAboveEachValueAndCyclesItsViews) {
    auto* settings = dynamic_cast<CPPOIWarningSettingsPg*>(view()->getPage(kPOIWarningSettingsPageId));
    ASSERT_NE(settings, nullptr);
    CPPOISearcherCategory edited;
    edited.maxDistance = 750.0f;  // between 500 and 1000
    edited.left = 0.5f;           // below every choice
    edited.right = 5000.0f;       // above every choice
    edited.radius = 1000.0f;
    edited.angle = 61.9f;
    edited.minSpeed = 35.0f;
    edited.minDistanceDifference = 200.0f;
    edited.repeat = 1;
    // The page works on this object through the pointer and writes to it on accept, so the object
    // must live as long as the page may use it. It is set before the page is shown, so that the
    // controls are filled from it.
    settings->setCategory(&edited);
    view()->showPage(kPOIWarningSettingsPageId, 0, nullptr, 0);
    pump();
    // The texts stand in the order of valueControls(). 750 falls to 500 and 61.9 to 60, while 0.5
    // has no choice below it and takes the smallest, 1.
    const char* shown[] = {"500", "1", "500", "1000", "60", "30", "200"};
    for (std::size_t i = 0; i < CPPOIWarningSettingsPg::kValueControls; ++i)
        EXPECT_EQ(textOf(settings->getValue(i).getText()), shown[i])
            << platform::toUtf8(CPPOIWarningSettingsPg::valueControls()[i].name);
    EXPECT_TRUE(settings->getRepeat().isChecked());

    // Each view shows its own controls; the views go round.
    const auto visibleValues = [&] {
        std::string names;
        for (std::size_t i = 0; i < CPPOIWarningSettingsPg::kValueControls; ++i)
            if (settings->getValue(i).isVisible())
                names += platform::toUtf8(CPPOIWarningSettingsPg::valueControls()[i].name) + " ";
        return names + (settings->getRepeat().isVisible() ? "Repeat" : "");
    };
    EXPECT_EQ(visibleValues(), "DistOnRoute DistOnLeft DistOnRight ");
    tapToolbar(kNextButtonLeft);
    EXPECT_EQ(visibleValues(), "Radius Angle Repeat");
    tapToolbar(kNextButtonLeft);
    EXPECT_EQ(visibleValues(), "MinSpeed DistBetweenPOIs ");
    // Three steps forward go 0, 1, 2 and back to 0, and one step back from 0 leads to 2.
    tapToolbar(kNextButtonLeft);
    EXPECT_EQ(settings->getView(), 0);
    tapToolbar(kPreviousButtonLeft);
    EXPECT_EQ(settings->getView(), 2);

    tapToolbar(kAcceptButtonLeft);
    // Accept is tapped in the last view, yet values from all three views are written. What is
    // written is the choice shown, so a value between two choices is changed by accepting even if
    // nobody touched it: 750 comes back as 500.
    EXPECT_EQ(edited.maxDistance, 500.0f);
    EXPECT_EQ(edited.left, 1.0f);
    EXPECT_EQ(edited.right, 500.0f);
    EXPECT_EQ(edited.angle, 60.0f);
    EXPECT_EQ(edited.minSpeed, 30.0f);
    EXPECT_EQ(edited.repeat, 1u);

    // Opened without a category it changes nothing and goes back.
    settings->setCategory(nullptr);
    view()->showPage(kPOIWarningSettingsPageId, 0, nullptr, 0);
    pump();
    const int before = currentPage();
    tapToolbar(kAcceptButtonLeft);
    EXPECT_NE(currentPage(), before);
    EXPECT_EQ(edited.maxDistance, 500.0f);
}

// ---- the warned point on the map's POI button

TEST_F(POIPages, TheWarnedPointHasAHaloOnTheMapAndIsShownOnThePOIButtonByTheBigPictureOfItsMapSymbol) {
    // The map draws the pharmacy with its "pharmacy.bmp" symbol: the skin's big picture of it is the button's.
    EXPECT_EQ(textOf(CPPOIButton::bigPictureName(kPharmacy, true)), "Skins\\VGA\\big_pharmacy.bmp");
    EXPECT_EQ(textOf(CPPOIButton::bigPictureName(kPharmacy, false)), "Skins\\QVGA\\big_pharmacy.bmp");
    EXPECT_EQ(textOf(CPPOIButton::bigPictureName(65000, true)), "") << "a code the map has no symbol for";

    // A kind that the button shows (type 0), warned of on a drive.
    CPPOISearcherCategoryInfo info;
    info.featureCodes = {kPharmacy};
    info.categoryType = 0;
    // makeCategory() gives a category of its own, so the wider radius and angle set below apply to
    // this drive and not to the catalogue entry.
    CPPOISearcherCategory category = info.makeCategory();
    category.radius = 500.0f;
    category.angle = 90.0f;
    searcher().removeAllCategories();
    ASSERT_GE(searcher().addCategory(category), 0);
    const SPPOICandidate pharmacy = onlyPointOf(kPharmacy);
    // The drive does more than check: it ends 20 m before the pharmacy with the warning in force,
    // and the halo query and the button below both rely on that state.
    ASSERT_TRUE(firstWarnedAt(pharmacy)) << "the pharmacy ahead is warned of";
    // The map's icons ask the program which points stand out with a halo: the one warned of, no other.
    const HaloQuery haloed = getIconHaloQuery();
    ASSERT_NE(haloed, nullptr) << "the program tells the map's icons which points the driver is warned of";
    EXPECT_TRUE(haloed(pharmacy.id));
    EXPECT_FALSE(haloed(pharmacy.id + 1));

    view()->showPage(kMapPageId, CPMapPg::kPosition, nullptr, 0);
    pump();
    CPMapPg* map = CPMapPg::fromView();
    ASSERT_NE(map, nullptr);
    CPPOIButton* button = map->getPOIButton();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << "the button follows the tracking in the position view";
    const auto greenOfThePicture = [&](const std::string& shot) {
        shoot(shot);
        const platform::BitmapRef screen = host->grab();
        // The grabbed picture starts at the main frame's corner, while clientToScreen() gives
        // screen positions. The frame's corner is subtracted to find the button's pixels in the
        // picture.
        const platform::Point corner = button->clientToScreen({0, 0});
        const platform::Point frame = app.getMainFrame()->clientToScreen({0, 0});
        int green = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) {
                const platform::Color c = screen->pixel(corner.x - frame.x + x, corner.y - frame.y + y);
                // A pixel counts with red below 20, green from 131 to 169 and blue from 51 to 89.
                // The margins allow for small differences in drawing, and the square searched has
                // 96 * 96 = 9216 pixels.
                green += platform::redOf(c) < 20 && std::abs(int(platform::greenOf(c)) - 150) < 20 &&
                         std::abs(int(platform::blueOf(c)) - 70) < 20;
            }
        return green;
    };
    button->onTracking(-1, 0.0, 0);
    pump();
    ASSERT_TRUE(button->isLeftShown());
    EXPECT_EQ(button->getPictureCode(), kPharmacy);
    EXPECT_GT(greenOfThePicture("poi_button_pharmacy"), 1500) << "the symbol's green, three times the map's size";

    // A picture that is gone or damaged: the half shows its plain background, nothing of the picture.
    const std::filesystem::path picture = device.program() / "Skins" / "VGA" / "big_pharmacy.bmp";
    // The order matters little to the file itself: in the second round there is nothing left to
    // remove, which std::filesystem::remove() reports without an error, and the damaged file is
    // then written in its place.
    for (const char* damage : {"gone", "damaged"}) {
        // The code goes through 0 first, so that setting the pharmacy's code again is a change and
        // the picture loaded earlier is not simply kept.
        button->setPictureCode(0);
        pump();
        std::filesystem::remove(picture);
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the button looks for it. It opens with the letters of a bitmap but holds
        // no picture.
        if (std::string(damage) == "damaged") std::ofstream(picture, std::ios::binary) << "BM\x10\0\0\0garbage";
        button->setPictureCode(kPharmacy);
        pump();
        ASSERT_TRUE(button->isLeftShown());
        EXPECT_EQ(greenOfThePicture(std::string("poi_button_") + damage), 0) << damage;
    }
}

}  // namespace
