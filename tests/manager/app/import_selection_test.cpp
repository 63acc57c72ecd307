// Choosing the points of an import: whole categories, all points with
// pictures or with sounds, and the ticks that the details page shows.

#include "manager/app/import_selection.h"

#include <gtest/gtest.h>

namespace {

using base::CPString;
using manager::kTickMixed;
using manager::kTickOff;
using manager::kTickOn;

// Four points in two categories: A has a picture, B a sound, C both, D neither.
class POISelection : public ::testing::Test {
protected:
    // Category ids 10 and 20 tie the points to the rows. Every test starts with all four points
    // chosen, "ABCD".
    void SetUp() override {
        config.categories = {{CPString(u"Zabytki"), 1, 10}, {CPString(u"Sklepy"), 2, 20}};
        config.chosenCategoryIds = {10, 20};
        const auto point = [](const char16_t* name, std::int32_t category, bool picture, bool sound) {
            manager::SPImportWaypoint p;
            p.name = CPString(name);
            p.categoryId = category;
            if (picture) p.images.push_back(CPString(u"http://host/a.jpg"));
            if (sound) p.audio = CPString(u"http://host/a.ogg");
            return p;
        };
        config.pois = {point(u"A", 10, true, false), point(u"B", 10, false, true), point(u"C", 20, true, true),
                       point(u"D", 20, false, false)};
        selection.fill(config);
        selection.setAll(kTickOn, kTickOn, kTickOn);
    }
    // Reads the flags in the configuration, not in the selection object, so it shows that choices
    // reach the points the import will use.
    std::string chosen() const {
        std::string names;
        for (const auto& p : config.pois)
            if (p.selected) names.push_back(static_cast<char>(p.name[0]));
        return names;
    }

    // Declared before the selection, which goes on marking these points after fill, so the
    // configuration is destroyed last.
    manager::CPImportPOIConfig config;
    manager::CPPOISelection selection;
};

TEST_F(POISelection, RowsCountTheirPointsAndFollowTheChoice) {
    ASSERT_EQ(selection.rows().size(), 2u);
    EXPECT_EQ(selection.rows()[0].total, 2u);
    EXPECT_EQ(chosen(), "ABCD");
    // Clearing A leaves B in the first row, and of the two points with pictures only C stays
    // chosen, so all three states turn mixed.
    selection.setPoint(0, false);
    EXPECT_EQ(selection.rowState(0), kTickMixed);
    EXPECT_EQ(selection.allState(), kTickMixed);
    EXPECT_EQ(selection.picturesState(), kTickMixed);
    // A row that cycles to mixed clears its points.
    selection.setRowState(1, kTickMixed);
    // The second row loses C and D, and with nothing left in it reports off, not the mixed state
    // it was given.
    EXPECT_EQ(chosen(), "B");
    EXPECT_EQ(selection.rowState(1), kTickOff);
    selection.setPoint(1, false);
    EXPECT_EQ(selection.selectedCount(), 0u);
    EXPECT_EQ(selection.allState(), kTickOff);
}

TEST_F(POISelection, TheAllBoxLeavesTheChoiceOfTheOtherBoxesUntilItIsClearedTwice) {
    // The pictures box is on and the sounds box off: A and C have pictures and stay, B has only a
    // sound and D has neither, so both go.
    selection.setAll(kTickMixed, kTickOn, kTickOff);
    EXPECT_EQ(chosen(), "AC") << "from ticked to mixed: the points with pictures stay";
    selection.setAll(kTickOff, kTickOn, kTickOn);
    EXPECT_EQ(chosen(), "") << "from mixed to clear: nothing stays";
}

TEST_F(POISelection, ThePictureAndSoundBoxesKeepPointsThatTheOtherStillWants) {
    // Clearing the pictures box outright drops C too, although the sounds box is ticked. Mixed is
    // the gentler step: below, B goes and C stays.
    selection.setWithPictures(kTickOff, kTickOn);
    EXPECT_EQ(chosen(), "BD");
    selection.setWithPictures(kTickOn, kTickOn);
    selection.setWithSounds(kTickMixed, kTickOn);
    EXPECT_EQ(chosen(), "ACD") << "C has a picture, which is still wanted";
}

// Both points are chosen, but with no picture or sound among them those two boxes have nothing to
// tick.
TEST(POISelectionWithoutMedia, ThePictureAndSoundBoxesStayClear) {
    manager::CPImportPOIConfig config;
    config.categories = {{CPString(u"Zabytki"), 1, 10}};
    config.chosenCategoryIds = {10};
    config.pois.resize(2);
    for (auto& p : config.pois) p.categoryId = 10;
    manager::CPPOISelection selection;
    selection.fill(config);
    selection.setAll(kTickOn, kTickOff, kTickOff);
    EXPECT_EQ(selection.allState(), kTickOn);
    EXPECT_EQ(selection.picturesState(), kTickOff);
    EXPECT_EQ(selection.soundsState(), kTickOff);
}

}  // namespace
