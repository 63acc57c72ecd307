// The map page's dashboard: the fields a report fills, the panel that rolls up into the custom field, and the
// replay speeds.

#include <gtest/gtest.h>

#include "config/flavour.h"
#include "config/translation.h"
#include "device/app/pages/map_dashboard.h"
#include "device/services/gps_manager.h"
#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "support/scoped_settings_folder.h"
#include "support/test_data.h"

namespace {

using device::CPMapDashboard;

// Converts the control's text to UTF-8, so that a test can compare it with a plain string literal.
std::string textOf(const device::CPStatic& control) { return platform::toUtf8(control.getText().getTextPtr()); }

class MapDashboard : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setClock(&clock);  // the first fix's pause runs on it
    }
    void TearDown() override {
        // The clock is a member of the fixture, so the platform's pointer to it has to be taken
        // back before the member is destroyed.
        platform::setClock(nullptr);
        // TearDown runs before the members are destroyed, so the manager goes while the settings
        // folder below is still in force. It also keeps a replay speed set by one test from
        // reaching the next.
        device::CPGPSManager::destroyInstance();
    }

    platform::ManualClock clock;
    /// The GPS manager that the panel made saves its settings when it goes: into a folder of this test's own.
    testsupport::TempFolder settings;
    // Declared after the folder whose path it takes, and therefore destroyed before it.
    testsupport::ScopedSettingsFolder settingsFolder{settings.path()};

    device::CPQVPage page;
    CPMapDashboard dashboard{page};
    kernel::ScopedFlavour deviceFlavour{kernel::FlavourKind::device};
};

TEST_F(MapDashboard, ATapRollsThePanelIntoTheTappedFieldAndTheCustomFieldRollsItOut) {
    constexpr int navigation = CPMapDashboard::kNavigationState;
    dashboard.layoutPanel(navigation);
    EXPECT_TRUE(dashboard.field(CPMapDashboard::kTimeToDest)->isVisible());
    EXPECT_FALSE(dashboard.field(CPMapDashboard::kLatitude)->isVisible()) << "a field of the position panel";

    // The tap hides the whole panel and makes the tapped field's kind the custom field's kind,
    // which is then the field left to see.
    dashboard.onTap(CPMapDashboard::kTimeToDest, navigation);
    EXPECT_FALSE(dashboard.isExpanded(navigation));
    EXPECT_EQ(dashboard.getCustomKind(navigation), CPMapDashboard::kTimeToDest);
    EXPECT_FALSE(dashboard.field(CPMapDashboard::kTimeToDest)->isVisible());
    EXPECT_TRUE(dashboard.custom().isVisible());

    // Tapping kClock reverses this: the panel is rolled out again and the custom field's kind goes
    // back to kClock.
    dashboard.onTap(CPMapDashboard::kClock, navigation);  // the custom field
    EXPECT_TRUE(dashboard.isExpanded(navigation));
    EXPECT_EQ(dashboard.getCustomKind(navigation), CPMapDashboard::kClock);
    EXPECT_TRUE(dashboard.field(CPMapDashboard::kDistToDest)->isVisible());
    EXPECT_TRUE(dashboard.isExpanded(CPMapDashboard::kPositionState)) << "each state keeps its own panel";

    dashboard.onTap(CPMapDashboard::kTimeToDest, 0);
    EXPECT_TRUE(dashboard.isExpanded(navigation)) << "outside navigation and the position view a tap changes nothing";
}

TEST_F(MapDashboard, TheCustomFieldShowsTheTextOfItsKind) {
    constexpr int position = CPMapDashboard::kPositionState;
    // The tap makes velocity the kind of the custom field. The update then has to fill both the
    // panel's own field and the custom one, and 55.4 is shown as 55 in each.
    dashboard.onTap(CPMapDashboard::kVelocity, position);
    device::SPNavigationInfo info;
    info.fixValid = true;
    info.speed = 55.4f;
    info.speedLimit = 50;
    dashboard.update(info, position);
    EXPECT_EQ(textOf(dashboard.custom()), "55km/h");
    EXPECT_EQ(textOf(*dashboard.field(CPMapDashboard::kVelocity)), "55km/h");
}

TEST_F(MapDashboard, WithoutAFixTheStreetLineSaysWhyAndTheManoeuvreIsTheNoFixPicture) {
    device::SPNavigationInfo info;
    // With a valid fix this icon would give frame 7, as the first case of the next test shows, so
    // the expected frame can come only from the missing fix.
    info.manoeuvreIcon = 7;
    dashboard.update(info, CPMapDashboard::kNavigationState);
    EXPECT_EQ(dashboard.street().getText(), kernel::translate(u"APP_GPS_RECEIVER_CLOSED"));
    EXPECT_EQ(dashboard.manoeuvre().getFrame(), CPMapDashboard::kNoFixFrame);
}

TEST_F(MapDashboard, TheManoeuvrePictureFollowsTheReport) {
    const struct {
        int manoeuvre, roundabout, attribute;
        bool noRouting, calculating;
        int frame;
        bool exit;
    } cases[] = {
        {7, -1, 0, false, false, 7, false}, {-2, -1, 0, false, false, 3, false},  // no picture known
        {7, 4, 0, false, false, 21, false},                                       // roundabout picture 4
        {7, 4, 1, false, false, 21, true},                                        // the exit is the next manoeuvre
        {7, -1, 0, true, false, 0, false},                                        // no road routing: the compass
        {35, 4, 1, false, true, 35, true},  // a calculation runs: its picture, over the roundabout's
    };
    for (const auto& c : cases) {
        // The report is new for each case but the dashboard is shared, so a case also shows that
        // the previous picture is replaced: the compass case has to clear the exit mark that the
        // case before it set.
        device::SPNavigationInfo info;
        info.fixValid = true;
        info.manoeuvreIcon = c.manoeuvre;
        info.roundaboutIcon = c.roundabout;
        info.nextManoeuvreAttribute = c.attribute;
        info.noRouting = c.noRouting;
        info.calculating = c.calculating;
        dashboard.update(info, CPMapDashboard::kNavigationState);
        EXPECT_EQ(dashboard.manoeuvre().getFrame(), c.frame) << c.manoeuvre << " " << c.roundabout;
        EXPECT_EQ(dashboard.manoeuvre().isRoundaboutExit(), c.exit) << c.manoeuvre << " " << c.roundabout;
    }
}

TEST(MapDashboardReplay, EachEntryGivesItsSpeedAndEachSpeedOfferedItsEntry) {
    // Entry 7 is standstill and the speeds double away from it on both sides. Above it the speed
    // is 2 to the power of index - 8, so entry 14 gives 64. Below it the speed is minus 2 to the
    // power of 6 - index, so entry 0 gives -64.
    const std::pair<int, int> cases[] = {{0, -64}, {5, -2}, {6, -1}, {7, 0}, {8, 1}, {9, 2}, {14, 64}};
    for (const auto& [index, speed] : cases) {
        EXPECT_EQ(CPMapDashboard::replaySpeedOf(index), speed) << index;
        EXPECT_EQ(CPMapDashboard::replaySpeedIndex(speed), index) << speed;
    }
    // A speed between two entries, such as 3, is not rounded to a neighbour, and 128 lies past the
    // last entry; both give -1.
    for (const int unoffered : {3, -3, 128}) EXPECT_EQ(CPMapDashboard::replaySpeedIndex(unoffered), -1) << unoffered;
}

TEST_F(MapDashboard, TheReplaySpeedSelectorShowsTheSpeedInForce) {
    device::CPGPSManager::getInstance().setReplaySpeed(16);  // as the help page's multiplier sets it
    dashboard.layoutPanel(device::CPMapDashboard::kNavigationState);
    // 16 is 2 to the power of 4, so its entry is 8 + 4 = 12. The selector takes the manager's
    // speed over when the panel is laid out.
    EXPECT_EQ(dashboard.replaySpeed().getValue(), 12);
    device::CPGPSManager::getInstance().setReplaySpeed(3);  // not offered: the entry stays
    dashboard.layoutPanel(device::CPMapDashboard::kNavigationState);
    EXPECT_EQ(dashboard.replaySpeed().getValue(), 12);
}

}  // namespace
