// The POI button of the map: the distance under a warned point's picture, and which stop of the route it shows
// as the car comes near it or leaves it behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/app/pages/poi_button.h"
#include "platform/os/text.h"

namespace {

using device::CPPOIButton;
using Step = CPPOIButton::SPRouteStep;

TEST(POIButton, TheDistanceIsTenthsOfKilometresFromAKilometreAndTensOfMetresAboveTen) {
    struct Case {
        float metres;
        const char* shown;
    };
    for (const Case& c : {Case{1234.0f, "1.2km"}, Case{1000.0f, "1.0km"}, Case{999.0f, "1000m"}, Case{14.0f, " 10m"},
                          Case{15.0f, " 20m"}, Case{9.0f, "  9m"}, Case{10.0f, " 10m"}})
        EXPECT_EQ(platform::toUtf8(CPPOIButton::distanceText(c.metres).getTextPtr()), c.shown) << c.metres;
}

TEST(POIButton, AStopMadeFromAMapObjectIsShownWithinTheRangeAheadOrBehind) {
    // The car 100 m into a 300 m item; a turn ends 510 m ahead, the stop's own connection 10 m after it.
    const std::vector<Step> ahead{{300.0f, false, false},
                                  {310.0f, false, false},
                                  {10.0f, false, false},
                                  {0.0f, true, true},
                                  {200.0f, false, false}};
    EXPECT_EQ(CPPOIButton::findStopNear(ahead, 0, 100.0f, CPPOIButton::kStopRange), -1)
        << "the walk ends at the turn beyond 500 m";
    EXPECT_EQ(CPPOIButton::findStopNear(ahead, 0, 100.0f, CPPOIButton::kStopRangeShown), 3)
        << "a stop already shown stays up to 550 m";
    // Behind: the stop lies 50 m into the items passed, then 600 m.
    const std::vector<Step> behind{{0.0f, true, true}, {50.0f, false, false}, {400.0f, false, false}};
    EXPECT_EQ(CPPOIButton::findStopNear(behind, 2, 100.0f, CPPOIButton::kStopRange), 0);
    EXPECT_EQ(CPPOIButton::findStopNear(behind, 2, 460.0f, CPPOIButton::kStopRange), -1);
    // A stop typed as coordinates is no object to show.
    const std::vector<Step> typed{{100.0f, false, false}, {0.0f, true, false}};
    EXPECT_EQ(CPPOIButton::findStopNear(typed, 0, 10.0f, CPPOIButton::kStopRange), -1);
    EXPECT_EQ(CPPOIButton::findStopNear(typed, -1, 0.0f, CPPOIButton::kStopRange), -1);
    EXPECT_EQ(CPPOIButton::findStopNear(typed, 2, 0.0f, CPPOIButton::kStopRange), -1);
}

}  // namespace
