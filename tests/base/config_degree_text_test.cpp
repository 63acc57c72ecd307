/*
 * Tests the texts that hold angles as degrees, minutes, seconds and tenths, and the spatial
 * reference systems that scale points and may own a converter. The compact layout puts five digits
 * after the point: two for minutes, two for seconds, one for tenths. Formatting cuts instead of
 * rounding, so a round trip may lose up to a tenth of a second.
 */
#include "base/coords/degree_text.h"

#include <gtest/gtest.h>

#include <string>

#include "base/coords/spatial_reference.h"

namespace {

using base::CPString;

std::u16string text(const CPString& s) { return std::u16string(s.getTextPtr(), s.getLength()); }

// The sign is dropped and nothing is rounded up: 0.2258333 degrees is 13.549998 minutes, and the
// remainder is 32.99988 seconds, which gives 32 and 9 tenths.
TEST(DegreeText, SplitTruncatesEachPart) {
    std::uint8_t d, m, s, t;
    base::splitDegrees(-52.2258333, d, m, s, t);  // 52 13' 33" and a tenth short
    EXPECT_EQ(d, 52);
    EXPECT_EQ(m, 13);
    EXPECT_EQ(s, 32);
    EXPECT_EQ(t, 9);
}

TEST(DegreeText, FormatWritesTheAbsoluteValueAndAppends) {
    CPString out(u"x=");
    base::formatDms(19.5, out);
    EXPECT_EQ(text(out), u"x=19.30000");
    CPString negative;
    base::formatDms(-19.5, negative);
    EXPECT_EQ(text(negative), u"19.30000");
}

TEST(DegreeText, ParseReadsTheFixedLayout) {
    struct Case {
        const char16_t* text;
        double value;
    };
    // The digits after the point decide, not the total length: 19.3000 and 9.30150 both have seven
    // characters, but only the second has all five digits. Unreadable text gives 0.0.
    const Case cases[] = {
        {u"19.30000", 19.5},
        {u"-19.30000", -19.5},
        {u"52.13335", 52.0 + (13 + 33.5 / 60.0) / 60.0},
        {u"19.3000", 0.0},  // seven characters
        {u"", 0.0},
        // Single and triple digit degrees come back as they were written.
        {u"9.30150", 9.5 + 15.0 / 3600.0},
        {u"119.30000", 119.5},
    };
    for (const auto& c : cases) EXPECT_NEAR(base::parseDms(c.text), c.value, 1e-9) << std::string(c.text, c.text + 1);
    EXPECT_EQ(base::parseDms(nullptr), 0.0);
}

TEST(DegreeText, FormatAndParseRoundTripToATenthOfASecond) {
    const double values[] = {14.1234567, 23.9999, 49.0, 54.83, 9.5209, -9.5209};
    for (double v : values) {
        CPString s;
        // formatDms appends the absolute value, so the caller has to write the minus first.
        if (v < 0) s = u"-";
        base::formatDms(v, s);
        EXPECT_NEAR(base::parseDms(s), v, 0.1 / 3600.0 + 1e-12) << v;
    }
}

TEST(DegreeText, HemisphereTexts) {
    CPString s;
    base::formatDmsHemisphere(-(21.0 + 1.0 / 64.0), s, true);  // 56.25 seconds, exactly
    EXPECT_EQ(text(s), u"W: 21\u00B000'56,2\"");
    EXPECT_NEAR(base::parseDmsHemisphere(s), -(21.0 + 56.2 / 3600.0), 1e-9);
    // Unlike formatDms, this call replaces the old text in s. The flag selects E and W when true,
    // N and S when false.
    base::formatDmsHemisphere(52.2258333, s, false);
    EXPECT_EQ(text(s), u"N: 52\u00B013'32,9\"");
    EXPECT_NEAR(base::parseDmsHemisphere(s), 52.0 + 13 / 60.0 + 32.9 / 3600.0, 1e-9);
    EXPECT_EQ(base::parseDmsHemisphere(u"N: 52\u00B013'3\""), 0.0);
}

TEST(SpatialReference, ScaleOnlyConverterTruncatesTowardZero) {
    using base::CPSmartPtr;
    using base::CPSpatialReferenceSystem;
    CPSmartPtr<CPSpatialReferenceSystem> fine(new CPSpatialReferenceSystem(1.0, nullptr, false));
    CPSmartPtr<CPSpatialReferenceSystem> coarse(new CPSpatialReferenceSystem(2.0, nullptr, false));
    auto converter = base::createScaleOnlyConverter(fine, coarse);
    std::int32_t x, y;
    // Going from scale 1 to 2 halves each value: -3 becomes -1.5 and then -1, where rounding down
    // would give -2.
    EXPECT_EQ(converter->convertInt(3, -3, x, y), base::S_OK);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, -1);
    double dx, dy;
    EXPECT_EQ(converter->convert(7.9, -7.9, dx, dy), base::S_OK);
    EXPECT_EQ(dx, 3.0);
    EXPECT_EQ(dy, -3.0);
    // Half of 2147483647 must come out as 1073741823; single-precision arithmetic would give
    // 1073741824.
    const base::SPIntPoint in[2] = {{10, 11}, {-5, 2147483647}};
    base::SPIntPoint out[2];
    EXPECT_EQ(converter->convertPoints(in, out, 2), base::S_OK);
    EXPECT_EQ(out[0], base::SPIntPoint(5, 5));
    EXPECT_EQ(out[1], base::SPIntPoint(-2, 1073741823));
}

TEST(SpatialReference, OwnsItsConverterOnlyWhenToldSo) {
    auto* converter = new base::CPCoordConverter(19, 0.9993, -500000, 5300000);
    {
        base::CPSmartPtr<base::CPSpatialReferenceSystem> owner(
            new base::CPSpatialReferenceSystem(1.0, converter, true));
        EXPECT_EQ(owner->getConverter(), converter);
    }  // deleted with the system; the sanitizer build sees a leak or a double free otherwise
    // This converter lives on the stack, so the borrowing system must not delete it; the
    // conversion after the block uses it again.
    base::CPCoordConverter kept(19, 0.9993, 0, 0);
    {
        base::CPSmartPtr<base::CPSpatialReferenceSystem> borrower(
            new base::CPSpatialReferenceSystem(1.0, &kept, false));
    }
    double n, e;
    kept.geoToGrid(0, 19, n, e);
    EXPECT_NEAR(n, 0.0, 1e-9);
}

}  // namespace
