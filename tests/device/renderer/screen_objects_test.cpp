// The screen areas of labels and icons: what collides with what, which texts need their icon, and forced icons.

#include "device/renderer/screen_objects.h"
#include "device/renderer/icon_set.h"
#include "device/renderer/text_label.h"

#include <gtest/gtest.h>

namespace device {
namespace {

// Places boxes and road text segments in a list of screen areas and checks which ones are
// accepted. Coordinates run from -1 to 1 with y upwards; addScreenObject() returns 1 when the
// object fits and 0 when it collides, lacks its icon or breaks the edge rule. An accepted object
// stays in the list and blocks later ones, so the order of calls within a test matters. The
// fixture empties the list at the end, also after a failed ASSERT.
CPFixedVector2 at(double x, double y) {
    return {fixedFromFloat(static_cast<float>(x)), fixedFromFloat(static_cast<float>(y))};
}

class ScreenObjects : public ::testing::Test {
protected:
    ~ScreenObjects() override { clearScreenObjects(list_); }
    SPScrObjList list_;
};

TEST_F(ScreenObjects, BoxesThatOverlapOrTouchCollide) {
    CPGLTextLabel a, b, c, e;
    ASSERT_EQ(addScreenObject(list_, kScrObjBox, at(0.1, 0.1), at(0, 0), &a, nullptr, 0), 1) << "corners in any order";
    EXPECT_EQ(addScreenObject(list_, kScrObjBox, at(0.05, 0.05), at(0.2, 0.2), &b, nullptr, 0), 0) << "overlap";
    // The boxes meet at x = 0.1 exactly, and touching counts as a collision; a gap of 0.01 is
    // enough below.
    EXPECT_EQ(addScreenObject(list_, kScrObjBox, at(0.1, 0.0), at(0.2, 0.1), &c, nullptr, 0), 0) << "a shared edge";
    EXPECT_EQ(addScreenObject(list_, kScrObjBox, at(0.11, 0.0), at(0.2, 0.1), &e, nullptr, 0), 1) << "apart";
    // The two refused boxes were not kept; the first and the last remain.
    EXPECT_EQ(screenObjectCount(list_), 2);
    ASSERT_NE(list_.m_pFirst, nullptr);
    EXPECT_EQ(list_.m_pFirst->m_pOwner, &e) << "newest first";
}

TEST_F(ScreenObjects, ATextNeedsItsIconButMayOverlapIt) {
    CPGLTextLabel icon, name, other, orphan;
    ASSERT_EQ(addScreenObject(list_, kScrObjBox, at(0, 0), at(0.1, 0.1), &icon, nullptr, 0), 1);
    // The icon passed after the owner is left out of the collision check, but it must already be
    // in the list.
    EXPECT_EQ(addScreenObject(list_, kScrObjBox, at(0.05, 0), at(0.3, 0.05), &name, &icon, 0), 1)
        << "a name overlapping its own icon";
    EXPECT_EQ(addScreenObject(list_, kScrObjBox, at(0.5, 0.5), at(0.6, 0.6), &orphan, &other, 0), 0)
        << "a name whose icon was not placed, on an empty part of the screen";
}

TEST_F(ScreenObjects, AForcedIconIsKeptSoLaterTextsAvoidIt) {
    CPGLTextLabel first, forced, text;
    ASSERT_EQ(addScreenObject(list_, kScrObjBox, at(0, 0), at(0.1, 0.1), &first, nullptr, 0), 1);
    // Forcing does not change the answer, which is still 0 for the overlap; it makes the list keep
    // the object, as the count of 2 shows.
    EXPECT_EQ(addScreenObject(list_, kScrObjBox, at(0.05, 0.05), at(0.3, 0.3), &forced, nullptr, 1), 0);
    EXPECT_EQ(screenObjectCount(list_), 2);
    // This box starts at 0.25 and so misses the first icon, which ends at 0.1. Only the forced
    // one, reaching to 0.3, can refuse it.
    EXPECT_EQ(addScreenObject(list_, kScrObjBox, at(0.25, 0.25), at(0.4, 0.4), &text, nullptr, 0), 0);
}

TEST_F(ScreenObjects, RoadTextsCollideByCrossingProximityAndName) {
    list_.m_fxThreshold = fixedFromFloat(0.05f);
    CPGLTextLabel main, crossing, near, far, sameName, sameNameApart, otherName;
    main.m_nTextHash = sameName.m_nTextHash = sameNameApart.m_nTextHash = 7;
    otherName.m_nTextHash = 8;
    ASSERT_EQ(addScreenObject(list_, kScrObjSegment, at(0, 0), at(0.2, 0), &main, nullptr, 0), 1);
    // The placed text is 0.2 long with its middle at (0.1, 0). The same name centred at (0.4, 0.1)
    // is about 0.32 away, or 1.6 lengths, and is refused; centred at (0.6, 0) it is 0.5 away, or
    // 2.5 lengths, and fits. The near text is 0.04 off, under the threshold of 0.05.
    struct Case {
        const char* what;
        CPGLTextLabel* owner;
        CPFixedVector2 a, b;
        int fits;
    } cases[] = {
        {"a crossing text", &crossing, at(0.1, -0.1), at(0.1, 0.1), 0},
        {"a text within the threshold", &near, at(0.0, 0.04), at(0.2, 0.04), 0},
        {"a text beyond it", &far, at(0.0, 0.3), at(0.2, 0.3), 1},
        {"the same name 1.6 lengths away", &sameName, at(0.3, 0.1), at(0.5, 0.1), 0},
        {"the same name 2.5 lengths away", &sameNameApart, at(0.5, 0.0), at(0.7, 0.0), 1},
        {"another name there", &otherName, at(0.5, 0.6), at(0.7, 0.6), 1},
    };
    // Texts that fit join the list, so the later cases are checked against them too.
    for (const Case& c : cases)
        EXPECT_EQ(addScreenObject(list_, kScrObjSegment, c.a, c.b, c.owner, nullptr, 0), c.fits) << c.what;
    CPGLTextLabel box;
    EXPECT_EQ(addScreenObject(list_, kScrObjBox, at(0.05, -0.01), at(0.08, 0.01), &box, nullptr, 0), 0)
        << "a box on a road text";
    clearScreenObjects(list_);
    EXPECT_EQ(list_.m_pFirst, nullptr);
}

TEST_F(ScreenObjects, ARoadTextIsAsThickAsItsLettersAgainstBoxesAndOtherRoadTexts) {
    // A road text from (0, 0) to (0.4, 0) whose letters reach 0.05 above and below its middle line.
    CPGLTextLabel road, icon, clear, parallel, apart;
    road.m_nTextHash = 1, parallel.m_nTextHash = 2, apart.m_nTextHash = 3;
    // Half the letter height, added on both sides of the segment.
    const CPFixed half = fixedFromFloat(0.05f);
    ASSERT_EQ(addScreenObject(list_, kScrObjSegment, at(0, 0), at(0.4, 0), &road, nullptr, 0, half), 1);
    // The box begins at 0.03, inside the letters that reach 0.05; the next one begins at 0.06 and
    // is clear.
    EXPECT_EQ(addScreenObject(list_, kScrObjBox, at(0.1, 0.03), at(0.15, 0.2), &icon, nullptr, 0), 0)
        << "a box over the letters, clear of the middle line";
    EXPECT_EQ(addScreenObject(list_, kScrObjBox, at(0.1, 0.06), at(0.15, 0.2), &clear, nullptr, 0), 1)
        << "a box just above the letters";
    EXPECT_EQ(addScreenObject(list_, kScrObjSegment, at(0, -0.08), at(0.4, -0.08), &parallel, nullptr, 0, half), 0)
        << "a parallel road text whose letters would overlap";
    EXPECT_EQ(addScreenObject(list_, kScrObjSegment, at(0, -0.12), at(0.4, -0.12), &apart, nullptr, 0, half), 1)
        << "one whose letters stay apart";
}

TEST_F(ScreenObjects, ATextIsShownWholeOrNotAtAll) {
    CPGLTextLabel inside, overEdge, roadOverEdge, roadInside;
    CPGLIconSprite icon;
    const CPFixed half = fixedFromFloat(0.05f);
    EXPECT_EQ(addScreenObject(list_, kScrObjBox, at(0.5, 0.5), at(0.99, 0.6), &inside, nullptr, 0), 1);
    EXPECT_EQ(addScreenObject(list_, kScrObjBox, at(0.8, -0.5), at(1.2, -0.4), &overEdge, nullptr, 0), 0)
        << "a name running off the right edge";
    // The line itself is on screen, but -0.97 - 0.05 = -1.02 lies below the edge. At -0.9 the
    // letters end at -0.95 and fit.
    EXPECT_EQ(addScreenObject(list_, kScrObjSegment, at(-0.5, -0.97), at(0.0, -0.97), &roadOverEdge, nullptr, 0, half),
              0)
        << "a road text whose letters reach below the bottom edge";
    EXPECT_EQ(addScreenObject(list_, kScrObjSegment, at(-0.5, -0.9), at(0.0, -0.9), &roadInside, nullptr, 0, half), 1);
    // The owner is an icon sprite and not a text label, which frees it from the rule that it must
    // lie wholly inside the screen.
    EXPECT_EQ(addScreenObject(list_, kScrObjBox, at(-1.05, 0), at(-0.95, 0.1), &icon, nullptr, 0), 1)
        << "an icon half off the screen still shows";
}

}  // namespace
}  // namespace device
