// The small shared records: coordinates in degrees, rounding, rectangles,
// warning categories, text order and button labels.

#include "device/ui/shared_records.h"

#include <gtest/gtest.h>

namespace device {
namespace {

// Feeds literal inputs to the small records and free functions and compares the results with
// values worked out by hand. Each test builds its own objects, so none depends on the order in
// which they run. The expected numbers fix conventions that callers rely on, such as which way a
// half rounds, the field order of a rectangle and which text sorts first.
TEST(SharedRecords, DegreesSplitIntoMinutesAndSeconds) {
    const CPDMSCoord west(-19.5, true);
    EXPECT_EQ(west.hemisphere, u'W');
    EXPECT_EQ(west.degrees, 19);
    // The sign goes into the hemisphere letter alone: 19.5 gives 19 degrees and 0.5 * 60 = 30
    // minutes.
    EXPECT_EQ(west.minutes, 30);
    EXPECT_FLOAT_EQ(west.seconds, 0.0f);
    EXPECT_EQ(CPDMSCoord(0.0, false).hemisphere, u'N');
    const CPDMSCoord north(52.2575, false);  // 52° 15' 27"
    // 0.2575 * 60 = 15.45 minutes, and the left-over 0.45 * 60 = 27 seconds.
    EXPECT_EQ(north.minutes, 15);
    EXPECT_NEAR(north.seconds, 27.0f, 1e-3f);
}

TEST(SharedRecords, RoundingAndRectangles) {
    EXPECT_EQ(roundToPowerOfTen(1234, 2), 1200.0f);
    // 1250 lies halfway between two hundreds and goes up to 1300, not to the even 1200.
    EXPECT_EQ(roundToPowerOfTen(1250, 2), 1300.0f);
    EXPECT_EQ(roundToPowerOfTen(7.5, 0), 8.0f);
    CPGPRect r{0, 10, 0, 20};
    r.inflate(1, 2);
    // The braces fill top, bottom, left, right, while inflate takes the horizontal amount first.
    EXPECT_EQ(r.top, -2.0f);
    EXPECT_EQ(r.bottom, 12.0f);
    EXPECT_EQ(r.left, -1.0f);
    EXPECT_EQ(r.right, 21.0f);
    EXPECT_EQ(r.width(), 22.0f);
    EXPECT_EQ(r.height(), 14.0f);
    CPGPRect s{0, 10, 0, 20};
    s.scale(2.0f);
    // Scaling keeps the centre (10, 5): the half width 10 becomes 20, the half height 5 becomes
    // 10.
    EXPECT_EQ(s.left, -10.0f);
    EXPECT_EQ(s.right, 30.0f);
    EXPECT_EQ(s.top, -5.0f);
}

TEST(SharedRecords, AssigningACategoryAppliesItsTypeDefaults) {
    CPPOISearcherCategory danger;
    danger.featureCodes = {14442, 500};
    CPPOISearcherCategory target;
    target = danger;
    // danger itself still holds 500, as the copyFrom below shows; the assignment replaced it.
    EXPECT_EQ(target.maxDistance, 300.0f);
    EXPECT_EQ(target.minDistanceDifference, 0.0f);
    CPPOISearcherCategory plain;
    plain.categoryType = 0;
    target = plain;
    EXPECT_EQ(target.maxDistance, 1000.0f);
    EXPECT_EQ(target.repeat, 1u);
    target.copyFrom(danger);  // no defaults: the distances travel as they are
    EXPECT_EQ(target.maxDistance, 500.0f);
}

TEST(SharedRecords, CategoriesAreTheSameByCodesInAnyOrderAndExactName) {
    CPPOISearcherCategory a, b;
    a.featureCodes = {1, 2};
    b.featureCodes = {2, 1};
    a.name = u"Stacje";
    b.name = u"Stacje";
    EXPECT_TRUE(a.isSameAs(b));
    b.name = u"stacje";
    EXPECT_FALSE(a.isSameAs(b));
    b.name = u"Stacje";
    b.featureCodes = {2, 3};
    EXPECT_FALSE(a.isSameAs(b));
}

TEST(SharedRecords, TextOrderAndButtonLines) {
    // The longer text sorts first, so "abc" comes before "ab".
    EXPECT_LT(compareByLengthThenText(u"abc", u"ab"), 0);
    EXPECT_EQ(compareByLengthThenText(u"ab", u"ac"), -1);
    EXPECT_EQ(compareByLengthThenText(u"ab", u"ab"), 0);
    struct Case {
        const char16_t* text;
        const char16_t* first;
        const char16_t* second;
    };
    // The cut is at the first semicolon; without one the whole text is the second line.
    for (const Case& c :
         {Case{u"Orlen;Warszawa", u"Orlen", u"Warszawa"}, Case{u"a;b;c", u"a", u"b;c"}, Case{u"Sam", u"", u"Sam"}}) {
        const SPTwoLines lines = splitButtonText(c.text);
        EXPECT_EQ(lines.first, c.first);
        EXPECT_EQ(lines.second, c.second);
    }
}

TEST(SharedRecords, TimesAndFixedPointLengths) {
    // The last argument is a lowest speed: 36 is raised to 50, and 1000 * 3.6 / 50 = 72.
    EXPECT_DOUBLE_EQ(announcementSeconds(1000, 36, 50), 72.0);
    EXPECT_DOUBLE_EQ(announcementSeconds(1000, 72, 50), 50.0);
    // Lengths are 16.16 fixed point; the square of 3 << 16 already exceeds 32 bits.
    EXPECT_EQ(fixedVector3Length(3 << 16, 4 << 16, 0), 5 << 16);
    EXPECT_EQ(fixedVector3Length(2 << 16, 3 << 16, 6 << 16), 7 << 16);
}

}  // namespace
}  // namespace device
