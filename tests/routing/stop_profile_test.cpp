// The walk out from a stop's road that tells the path search how far the
// stop lies from the more important roads, on a grid drawn in the test.

#include "routing/stops/stop.h"

#include "config/flavour.h"
#include "data/road_graph.h"
#include "grid_graph.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using routetest::GridGraph;
using routetest::GridModel;
using routing::SPStopProfile;

constexpr int kSpacing = 100;

/// The distance (map units) from the stop that a slot's cost stands for.
double slotDistance(float cost) { return std::sqrt((cost - 100.0f) / 1.2f); }

/// A 12 x 12 grid of side streets (class 11, level 6), 100 units apart, with
/// a main road (class 4, level 2) along row 7; the stop lies in row 2, on
/// the street from column 5 to column 6.
///
///   row 7  =========================   main road
///          |  |  |  |  |  |  |  |  |
///   row 2  ---------S-----------------
class StopProfile : public ::testing::Test {
protected:
    void SetUp() override {
        model = GridModel::make(12, 12, kSpacing, 1u, false);
        for (GridModel::Link& link : model.links) {
            const bool mainRoad = model.nodes[link.from].y == 7 * kSpacing && model.nodes[link.to].y == 7 * kSpacing;
            link.roadClass = mainRoad ? 4 : 11;
            link.level = mainRoad ? 2 : 6;
        }
        for (std::size_t l = 0; l < model.links.size(); ++l)
            if (model.links[l].from == model.nodeAt(5, 2) && model.links[l].to == model.nodeAt(6, 2))
                stopLink = static_cast<int>(l);
    }
    data::IDLinkGlobal_t walk(GridGraph& grid, SPStopProfile& profile) {
        EXPECT_TRUE(
            routing::computeNeighbourhoodProfile(grid.graph, base::SPDPoint(550, 200), grid.link(stopLink), profile));
        return grid.link(stopLink);
    }

    testsupport::TempFolder folder;
    GridModel model;
    int stopLink = -1;
};

TEST_F(StopProfile, TheSlotsHoldWhereTheWalkFirstMetTheMoreImportantRoads) {
    ASSERT_GE(stopLink, 0);
    GridGraph grid(model, folder.path());
    ASSERT_TRUE(grid.ok());
    SPStopProfile profile;
    walk(grid, profile);
    EXPECT_TRUE(profile.isComputed());
    EXPECT_EQ(profile.getRoadClass(), 11);
    EXPECT_EQ(profile.getClassLevel(), 6);
    EXPECT_FALSE(profile.isOnClosedRoad());
    EXPECT_EQ(profile.p[SPStopProfile::kExitSlot], 0.0f) << "an open road has no exit to look for";
    // The side streets are met at once, a node away.
    EXPECT_GT(profile.p[7], 0.0f);
    EXPECT_LE(slotDistance(profile.p[7]), 1.5 * kSpacing);
    // The main road five rows north fills the slots of levels 2 to 5, and is the first change of road class.
    for (int level = 2; level <= 5; ++level) {
        EXPECT_GE(slotDistance(profile.p[level + 1]), 5.0 * kSpacing) << level;
        EXPECT_LE(slotDistance(profile.p[level + 1]), 9.0 * kSpacing) << level;
        EXPECT_EQ(profile.p[level + 1], profile.p[3]) << level;
    }
    EXPECT_EQ(profile.p[SPStopProfile::kClassChangeSlot], profile.p[3]);
    // No road of levels 0 and 1 exists: those slots stay empty.
    EXPECT_EQ(profile.p[1], 0.0f);
    EXPECT_EQ(profile.p[2], 0.0f);

    // Computed once: a second walk leaves the profile alone.
    profile.p[1] = 42.0f;
    walk(grid, profile);
    EXPECT_EQ(profile.p[1], 42.0f);
}

TEST_F(StopProfile, AStopOnARoadClosedToCarsLooksForTheWayOut) {
    // The stop's street and its neighbours in row 2 are closed to cars.
    for (GridModel::Link& link : model.links)
        if (model.nodes[link.from].y == 2 * kSpacing && model.nodes[link.to].y == 2 * kSpacing) link.access = 3;
    GridGraph grid(model, folder.path());
    ASSERT_TRUE(grid.ok());
    SPStopProfile profile;
    profile.flags |= SPStopProfile::kClosedToCars;  // the car binding found the road closed
    walk(grid, profile);
    EXPECT_TRUE(profile.isOnClosedRoad());
    // The farthest closed link that the walk met while it looked for the other slots.
    EXPECT_GT(profile.p[SPStopProfile::kExitSlot], 0.0f);
    EXPECT_GE(slotDistance(profile.p[SPStopProfile::kExitSlot]), 1.0 * kSpacing);

    SPStopProfile none;
    EXPECT_FALSE(routing::computeNeighbourhoodProfile(grid.graph, base::SPDPoint(0, 0), data::kNullLink, none));
    EXPECT_FALSE(none.isComputed());
}

TEST_F(StopProfile, TheWalkEndsWhereTheGraphsHighestRoadsBegin) {
    // The main road is the graph's top level. The stop's street and the main
    // road's far eastern end are closed to cars; the stop's way out ends where
    // the main road begins, and the far end, which only a walk along the whole
    // main road would meet, takes no part in it.
    for (GridModel::Link& link : model.links) {
        const bool stopStreet = model.nodes[link.from].y == 2 * kSpacing && model.nodes[link.to].y == 2 * kSpacing &&
                                model.nodes[link.from].x >= 5 * kSpacing && model.nodes[link.to].x <= 6 * kSpacing;
        const bool farEnd = link.level == 2 && model.nodes[link.from].x >= 10 * kSpacing;
        if (stopStreet || farEnd) link.access = 3;
    }
    GridGraph grid(model, folder.path());
    ASSERT_TRUE(grid.ok());
    EXPECT_EQ(grid.graph.getTopLevel(), 2);
    SPStopProfile profile;
    profile.flags |= SPStopProfile::kClosedToCars;
    walk(grid, profile);
    EXPECT_GT(profile.p[3], 0.0f);
    EXPECT_EQ(profile.p[SPStopProfile::kExitSlot], 0.0f) << slotDistance(profile.p[SPStopProfile::kExitSlot]);
}

TEST_F(StopProfile, EachProgramReadsTheClosedAndSpecialBitsOfItsOwnData) {
    // Row 2 carries bit 7 of the third attribute byte: the PC's special flag, the device's closed road.
    for (GridModel::Link& link : model.links)
        if (model.nodes[link.from].y == 2 * kSpacing && model.nodes[link.to].y == 2 * kSpacing) link.access = 8;
    GridGraph grid(model, folder.path());
    ASSERT_TRUE(grid.ok());
    for (const auto kind : {kernel::FlavourKind::pc, kernel::FlavourKind::device}) {
        kernel::ScopedFlavour flavour(kind);
        const bool device = kind == kernel::FlavourKind::device;
        SPStopProfile profile;
        walk(grid, profile);
        EXPECT_EQ(profile.isOnClosedRoad(), device);
        EXPECT_EQ((profile.flags & SPStopProfile::kSpecial) != 0, !device);
        EXPECT_EQ(profile.p[SPStopProfile::kExitSlot] > 0.0f, device) << "the way off the closed road";
        // The first street of row 1 or 3 has no special flag, a node away.
        const float special = profile.p[SPStopProfile::kSpecialSlot];
        if (device) {
            EXPECT_EQ(special, 0.0f) << "no special flag to look past, and no level 7 below the stop's level 6";
        } else {
            EXPECT_GT(special, 0.0f);
            EXPECT_LE(slotDistance(special), 1.5 * kSpacing);
        }
    }
}

}  // namespace
