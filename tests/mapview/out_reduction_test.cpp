/*
 * Checks how label boxes and lines compete for room on the map. A test first registers texts or
 * lines under a category number and then asks whether a new box or line may be placed; the answer
 * depends on the categories, the overlap and, for lines, their widths. What was added stays until
 * the registry is emptied, so table rows that must not influence each other build their own.
 * Coordinates are pixels, with y growing downwards.
 */
#include "mapview/window/out_reduction.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using mapview::CPGPOutReductionByDelete;
using mapview::CPGPPoint;
using mapview::CPGPRect;
using mapview::CPGPSize;

// Anchors 1 to 3 hang the box below the point, 4 to 6 centre it vertically and 7 to 9 stand it
// above; within each three the box starts at, straddles or ends at the point. For anchor 5 the
// truncated halves are 5 and 3, so the box starts at 100 - 5 = 95 and 50 - 3 = 47 and ends at 106
// and 54.
TEST(LabelCollision, PlacesBoxesByAnchor) {
    CPGPOutReductionByDelete reduction;
    const CPGPPoint p(100, 50);
    const CPGPSize s(11, 7);  // odd sizes: the halves truncate
    struct Case {
        int anchor;
        CPGPRect expected;
    };
    const Case cases[] = {
        {1, {100, 50, 111, 57}}, {2, {95, 50, 106, 57}}, {3, {89, 50, 100, 57}},
        {4, {100, 47, 111, 54}}, {5, {95, 47, 106, 54}}, {6, {89, 47, 100, 54}},
        {7, {100, 43, 111, 50}}, {8, {95, 43, 106, 50}}, {9, {89, 43, 100, 50}},
    };
    for (const auto& c : cases) {
        CPGPRect r;
        EXPECT_TRUE(reduction.placeRect(p, s, c.anchor, r)) << c.anchor;
        EXPECT_EQ(r, c.expected) << c.anchor;
    }
    // 0 and 10 lie just outside the valid anchors: the call reports false and must leave the
    // caller's rectangle as it was.
    CPGPRect untouched(1, 2, 3, 4);
    EXPECT_FALSE(reduction.placeRect(p, s, 0, untouched));
    EXPECT_FALSE(reduction.placeRect(p, s, 10, untouched));
    EXPECT_EQ(untouched, CPGPRect(1, 2, 3, 4));
}

// One registered box of a category against a new box of another; whether the
// new one may be placed.
TEST(LabelCollision, CategoriesCompeteAsTheTableSays) {
    struct Case {
        int stored;
        int fresh;
        bool placed;
    };
    // Order matters: a new 3 may go over a stored 1, but a new 1 may not go over a stored 3, so
    // drawing order decides which label survives.
    const Case cases[] = {
        {3, 3, false},  // settlement names compete with each other
        {1, 3, true},  {2, 3, true},  {4, 3, true},
        {5, 3, true},  {0, 3, false},                 // uncategorised items block everything
        {3, 1, false},                                // not symmetric
        {1, 4, false}, {2, 4, false}, {4, 4, false},  // points of interest stay off road names
        {5, 5, false}, {0, 0, false},
    };
    for (const auto& c : cases) {
        CPGPOutReductionByDelete reduction;
        // The boxes span 10..30 by 10..20 and 15..35 by 12..22, so they overlap in each row and
        // the categories alone decide.
        reduction.addText(c.stored, CPGPPoint(10, 10), CPGPSize(20, 10), 1, u"stored");
        EXPECT_EQ(reduction.canPlaceRect(c.fresh, nullptr, CPGPPoint(15, 12), CPGPSize(20, 10), 1, u"new"), c.placed)
            << c.stored << " then " << c.fresh;
    }
}

TEST(LabelCollision, BoxesSharingAnEdgeDoNotCollideButABoxTouchingALineBoxDoes) {
    CPGPOutReductionByDelete reduction;
    reduction.addText(0, CPGPPoint(0, 0), CPGPSize(10, 10), 1, u"a");
    EXPECT_TRUE(reduction.canPlaceRect(0, nullptr, CPGPPoint(10, 0), CPGPSize(10, 10), 1, u"right"));
    EXPECT_TRUE(reduction.canPlaceRect(0, nullptr, CPGPPoint(0, 10), CPGPSize(10, 10), 1, u"below"));
    EXPECT_FALSE(reduction.canPlaceRect(0, nullptr, CPGPPoint(9, 9), CPGPSize(10, 10), 1, u"overlap"));

    CPGPOutReductionByDelete lines;
    const CPGPPoint line[] = {{0, 50}, {100, 50}};
    lines.addLine(0, line, 2, 4, u"road");  // its box spans y 48 to 52
    // This box ends at y 48, exactly where the line's box starts; contact is enough here, unlike
    // between two text boxes.
    EXPECT_FALSE(lines.canPlaceRect(0, nullptr, CPGPPoint(20, 40), CPGPSize(10, 8), 1, u"touching"));
    EXPECT_TRUE(lines.canPlaceRect(0, nullptr, CPGPPoint(20, 39), CPGPSize(10, 8), 1, u"clear"));
}

// The limit is the larger of 10 and the sum of the half widths, and a gap of exactly 10 still
// collides. Width 4 gives 2 + 2 = 4, so 10 applies and 11 is free; width 16 gives 16, so 15
// collides and 17 is free.
TEST(LabelCollision, LinesCollideWithinTenPixelsOrTheirHalfWidths) {
    struct Case {
        int gap;
        int width;
        bool placed;
    };
    const Case cases[] = {
        {12, 4, true},  {9, 4, false},   {10, 4, false},
        {11, 4, true},  {15, 16, false},  // wide lines: the half widths (8 + 8) exceed the minimum
        {17, 16, true},
    };
    for (const auto& c : cases) {
        CPGPOutReductionByDelete reduction;
        const CPGPPoint first[] = {{0, 100}, {200, 100}};
        reduction.addLine(1, first, 2, c.width, u"first");
        const CPGPPoint second[] = {{0, 100 + c.gap}, {200, 100 + c.gap}};
        EXPECT_EQ(reduction.lineHitsLines(1, second, 2, c.width), !c.placed) << c.gap << "/" << c.width;
    }
    // A crossing line collides whatever the distances of its ends.
    CPGPOutReductionByDelete reduction;
    const CPGPPoint first[] = {{0, 0}, {200, 200}};
    reduction.addLine(1, first, 2, 2, u"diagonal");
    const CPGPPoint crossing[] = {{0, 200}, {200, 0}};
    EXPECT_FALSE(reduction.canPlaceLine(1, nullptr, crossing, 2, 2, u"other"));
}

TEST(LabelCollision, LineTextAgainstBoxesAndEmptyInput) {
    CPGPOutReductionByDelete reduction;
    reduction.addText(4, CPGPPoint(50, 50), CPGPSize(10, 10), 5, u"poi");  // box 45..55
    const CPGPPoint below[] = {{0, 60}, {100, 60}};
    EXPECT_FALSE(reduction.canPlaceLine(1, nullptr, below, 2, 10, u"wide"));  // box 55..65 touches
    EXPECT_TRUE(reduction.canPlaceLine(1, nullptr, below, 2, 8, u"narrow"));  // box 56..64
    EXPECT_FALSE(reduction.canPlaceLine(1, nullptr, below, 0, 8, u"none"));

    reduction.addLine(1, below, 0, 8, u"ignored");
    EXPECT_EQ(reduction.getLines().size(), 0u);
}

TEST(LabelCollision, TextAsLineRunsThroughTheMiddleOfItsBox) {
    CPGPOutReductionByDelete reduction;
    reduction.addTextAsLine(0, CPGPPoint(100, 100), CPGPSize(40, 11), 5, u"name");  // box 80,95 .. 120,106
    EXPECT_EQ(reduction.getLines().size(), 1u);
    // The line lies at y = 100 with width 11: its box spans 95..105 (half width 5).
    EXPECT_FALSE(reduction.canPlaceRect(0, nullptr, CPGPPoint(121, 90), CPGPSize(5, 5), 1, u"x"));  // near the end
    // The half width also lengthens the line's box, from 80..120 to 75..125; a box starting at 126
    // is clear, while 121 still falls inside.
    EXPECT_TRUE(reduction.canPlaceRect(0, nullptr, CPGPPoint(126, 90), CPGPSize(5, 5), 1, u"x"));
}

TEST(LabelCollision, ResetAndResizeEmptyTheRegistry) {
    CPGPOutReductionByDelete reduction;
    reduction.addText(0, CPGPPoint(0, 0), CPGPSize(10, 10), 1, u"a");
    const CPGPPoint line[] = {{0, 0}, {10, 0}};
    reduction.addLine(0, line, 2, 2, u"b");
    EXPECT_EQ(reduction.setViewSize(640, 480), 0);
    EXPECT_EQ(reduction.getViewWidth(), 640);
    EXPECT_EQ(reduction.getTexts().size() + reduction.getLines().size(), 0u);
    // Category 0 blocks everything, so this place would be refused if the text added above were
    // still registered.
    EXPECT_TRUE(reduction.canPlaceRect(0, nullptr, CPGPPoint(0, 0), CPGPSize(10, 10), 1, u"a"));
}

TEST(LabelCollision, AnOutOfRangeAnchorTestsTheBoxAtItsTopLeftCorner) {
    CPGPOutReductionByDelete reduction;
    reduction.addText(0, CPGPPoint(100, 100), CPGPSize(10, 10), 0, u"a");  // box 100..110
    EXPECT_FALSE(reduction.canPlaceRect(0, nullptr, CPGPPoint(105, 105), CPGPSize(10, 10), 1, u"b"));
    // Unlike placeRect, the query accepts anchor 42 and takes the point as the top left corner:
    // 95..105 overlaps 100..110, while 90..100 shares just a corner with it.
    EXPECT_FALSE(reduction.canPlaceRect(0, nullptr, CPGPPoint(95, 95), CPGPSize(10, 10), 42, u"c"));
    EXPECT_TRUE(reduction.canPlaceRect(0, nullptr, CPGPPoint(90, 90), CPGPSize(10, 10), 42, u"d"));
}

}  // namespace
