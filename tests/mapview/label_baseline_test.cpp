#include "mapview/gdb/label_baseline.h"

#include <gtest/gtest.h>

namespace {

using base::CPPOINT;
using mapview::SPLabelBaseline;

bool sameBaseline(const SPLabelBaseline& b, CPPOINT start, CPPOINT end) { return b.start == start && b.end == end; }

TEST(LabelBaseline, ALongEnoughSegmentNearTheMiddleIsTheBaseline) {
    // Text 100 fits segments longer than 100 / 1.3 = 76.9.
    const CPPOINT two[] = {{0, 0}, {80, 0}};
    SPLabelBaseline b{};
    mapview::fitLabelBaseline(two, 2, 100.0f, b);
    EXPECT_TRUE(sameBaseline(b, {0, 0}, {80, 0}));

    // Both long segments fit; the one whose middle is nearer the line's middle wins.
    const CPPOINT three[] = {{0, 0}, {100, 0}, {300, 0}, {400, 0}};
    mapview::fitLabelBaseline(three, 4, 50.0f, b);
    EXPECT_TRUE(sameBaseline(b, {100, 0}, {300, 0}));
}

TEST(LabelBaseline, AWindowGrowsFromTheLongestSegmentWhenNoneFits) {
    // Nearly straight short steps: the window around the longest step (index 1)
    // grows forward and back until its chord holds the text.
    const CPPOINT line[] = {{0, 0}, {30, 2}, {70, 0}, {100, 2}, {130, 0}, {160, 2}};
    SPLabelBaseline b{};
    mapview::fitLabelBaseline(line, 6, 90.0f, b);
    // s=1,e=2 -> e=3 (chord 70) -> s=0 (chord 100 >= 90, straight) is the answer.
    EXPECT_TRUE(sameBaseline(b, {0, 0}, {100, 2}));
}

TEST(LabelBaseline, ACrookedWindowFallsBackToTheLongestSegment) {
    // A zigzag: the chord reaches the text width only over a path far longer than 1/0.95 of it.
    const CPPOINT zigzag[] = {{0, 0}, {20, 40}, {45, 0}, {65, 40}, {90, 0}};
    SPLabelBaseline b{};
    mapview::fitLabelBaseline(zigzag, 5, 80.0f, b);
    EXPECT_TRUE(sameBaseline(b, {20, 40}, {45, 0}));  // longest segment (index 1), length 47.2
}

TEST(LabelBaseline, ALongestLastSegmentDoesNotGrow) {
    const CPPOINT line[] = {{0, 0}, {10, 0}, {20, 0}, {50, 0}};
    SPLabelBaseline b{};
    mapview::fitLabelBaseline(line, 4, 45.0f, b);  // 30 * 1.3 = 39 < 45: none fits
    EXPECT_TRUE(sameBaseline(b, {20, 0}, {50, 0}));
}

TEST(LabelBaseline, FewerThanTwoPointsLeaveTheBaseline) {
    const CPPOINT one[] = {{5, 5}};
    SPLabelBaseline b{{1, 2}, {3, 4}};
    mapview::fitLabelBaseline(one, 1, 10.0f, b);
    EXPECT_TRUE(sameBaseline(b, {1, 2}, {3, 4}));
}

TEST(LabelBaseline, StretchesToElevenTenthsOfTheText) {
    SPLabelBaseline b{{100, 100}, {200, 100}};
    mapview::stretchLabelBaseline(b, 200.0f, nullptr);  // b = (220 - 100) / 2 = 60 each side
    EXPECT_TRUE(sameBaseline(b, {40, 100}, {260, 100}));

    SPLabelBaseline shrink{{0, 0}, {0, 300}};
    mapview::stretchLabelBaseline(shrink, 100.0f, nullptr);  // (110 - 300) / 2 = -95
    EXPECT_TRUE(sameBaseline(shrink, {0, 95}, {0, 205}));

    SPLabelBaseline tooShort{{0, 0}, {34, 0}};
    mapview::stretchLabelBaseline(tooShort, 100.0f, nullptr);  // 34 < 35
    EXPECT_TRUE(sameBaseline(tooShort, {0, 0}, {34, 0}));

    base::SPDRect view;
    view.set(50, 1000, 1000, 0);  // left, top, right, bottom
    SPLabelBaseline leaving{{100, 100}, {200, 100}};
    mapview::stretchLabelBaseline(leaving, 200.0f, &view);  // the start would reach x = 40
    EXPECT_TRUE(sameBaseline(leaving, {100, 100}, {200, 100}));
    view.left = 40;  // edges count as inside
    mapview::stretchLabelBaseline(leaving, 200.0f, &view);
    EXPECT_TRUE(sameBaseline(leaving, {40, 100}, {260, 100}));

    SPLabelBaseline point{{7, 7}, {7, 7}};
    mapview::stretchLabelBaseline(point, 0.0f, nullptr);
    EXPECT_TRUE(sameBaseline(point, {7, 7}, {7, 7}));
}

TEST(LabelBaseline, TextAnglesReadFromLeftToRight) {
    EXPECT_DOUBLE_EQ(mapview::getTextAngle({0.0, 0.0}, {0.0, 5.0}), 90.0);
    EXPECT_DOUBLE_EQ(mapview::getTextAngle({0.0, 0.0}, {0.0, -5.0}), 90.0);
    EXPECT_NEAR(mapview::getTextAngle({0.0, 0.0}, {10.0, 10.0}), 45.0, 1e-9);
    EXPECT_NEAR(mapview::getTextAngle({0.0, 0.0}, {10.0, -10.0}), 315.0, 1e-9);
    EXPECT_NEAR(mapview::getTextAngle({10.0, 10.0}, {0.0, 0.0}), 45.0, 1e-9);  // same line, other way
    EXPECT_DOUBLE_EQ(mapview::getTextAngle({0.0, 0.0}, {10.0, 0.0}), 0.0);
}

}  // namespace
