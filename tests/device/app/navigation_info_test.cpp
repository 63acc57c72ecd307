// The pictures and the zoom of the navigation info record.

#include "device/app/navigation_info_provider.h"

#include <gtest/gtest.h>

#include "guidance_fixture.h"

namespace {

using device::CPNavigationInfoProvider;

TEST(NavigationInfo, RoundaboutPicturesCountTheExitsAndTheExitTaken) {
    const struct {
        int exits, exit, icon;
    } cases[] = {{2, 1, 0}, {3, 1, 0}, {3, 3, 2}, {4, 2, 4}, {5, 1, 7}, {6, 6, 17}, {8, 7, 16}, {7, 6, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(CPNavigationInfoProvider::roundaboutIcon(c.exits, c.exit), c.icon) << c.exits << " exits, " << c.exit;
}

TEST(NavigationInfo, TheZoomGoesOutByAFifthAtMostAndInAtOnce) {
    EXPECT_EQ(CPNavigationInfoProvider::zoomScale(20000, 30000, 10000), 12000);
    EXPECT_EQ(CPNavigationInfoProvider::zoomScale(20000, 6000, 10000), 6000);
    EXPECT_EQ(CPNavigationInfoProvider::zoomScale(5000, 100, 0), 2000) << "never nearer than 2000";
}

TEST(NavigationInfo, TurnPicturesFollowTheAngleAndTheSide) {
    const struct {
        int angle;
        bool side;
        int type, icon;
    } cases[] = {{30, false, 1, 7}, {30, true, 1, 9},  {45, false, 1, 8},  {90, false, 1, 6},
                 {90, true, 1, 10}, {120, true, 1, 8}, {150, false, 1, 5}, {150, true, 1, 11},
                 {5, false, 1, 8},  {90, true, 4, 10}, {90, false, 8, 6},  {90, true, 2, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(CPNavigationInfoProvider::turnIcon(c.angle, c.side, c.type), c.icon) << c.angle << " " << c.type;
}

TEST(NavigationInfo, ManoeuvrePicturesByTheDirectionsCode) {
    guidancetest::Items items;
    const std::pair<int, int> cases[] = {{1, 8}, {2, 6}, {3, 10}, {6, 13}, {7, 15}, {8, 14}, {18, 0}, {25, 11}};
    for (const auto& [code, icon] : cases) {
        items.add(code, 10);
        EXPECT_EQ(CPNavigationInfoProvider::manoeuvreIcon(*items.list.back()), icon) << code;
    }
}

}  // namespace
