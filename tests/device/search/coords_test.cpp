// Coordinates typed as a destination: which texts are read, in both notations, and to which degrees.

#include "device/search/coords_page.h"

#include "platform/os/text.h"

#include <gtest/gtest.h>

namespace device {
namespace {

TEST(Coordinates, AreReadInEitherNotationOrRefused) {
    const double kRefused = -1.0;
    const struct {
        const char16_t* longitude;
        const char16_t* latitude;
        int notation;
        double lon, lat;  // kRefused: the pair is refused
    } cases[] = {
        {u"9 31 12", u"47 8 24", kCoordsDegreesMinutesSeconds, 9.52, 47.14},
        {u" 9 ", u"47", kCoordsDegreesMinutesSeconds, 9.0, 47.0},
        {u"0", u"90 0 0", kCoordsDegreesMinutesSeconds, 0.0, 90.0},
        {u"0", u"89 60", kCoordsDegreesMinutesSeconds, 0.0, 90.0},  // 60 minutes are allowed
        {u"180", u"0", kCoordsDegreesMinutesSeconds, 180.0, 0.0},
        {u"0", u"89 61", kCoordsDegreesMinutesSeconds, kRefused, kRefused},
        {u"0", u"90 60", kCoordsDegreesMinutesSeconds, kRefused, kRefused},  // 91 degrees, though each field fits
        {u"180 0 1", u"0", kCoordsDegreesMinutesSeconds, kRefused, kRefused},
        {u"9.5 10", u"47", kCoordsDegreesMinutesSeconds, kRefused, kRefused},  // degrees with a fraction
        {u"9 10.5", u"47", kCoordsDegreesMinutesSeconds, kRefused, kRefused},  // minutes with a fraction
        {u"9 10 30,5", u"47", kCoordsDegreesMinutesSeconds, 9.0 + 10 / 60.0 + 30.5 / 3600.0, 47.0},
        {u"181", u"0", kCoordsDegreesMinutesSeconds, kRefused, kRefused},
        {u"0", u"91", kCoordsDegreesMinutesSeconds, kRefused, kRefused},
        {u"9,52", u"47,14", kCoordsDecimalDegrees, 9.52, 47.14},  // commas are decimal points
        {u"9.52", u"47.14", kCoordsDecimalDegrees, 9.52, 47.14},
        {u"9 52", u"47.14", kCoordsDecimalDegrees, kRefused, kRefused},   // no blank inside a decimal
        {u"-9.52", u"47.14", kCoordsDecimalDegrees, kRefused, kRefused},  // west cannot be typed
        {u"9.52", u"", kCoordsDecimalDegrees, kRefused, kRefused},
        {u"9.52", u"   ", kCoordsDecimalDegrees, kRefused, kRefused},
        {u"9.52E", u"47", kCoordsDecimalDegrees, kRefused, kRefused},
        {u"180.5", u"47", kCoordsDecimalDegrees, kRefused, kRefused},
        {u"9.52", u"90.0001", kCoordsDecimalDegrees, kRefused, kRefused},
    };
    for (const auto& c : cases) {
        double lon = 0, lat = 0;
        const bool read = readCoordinates(c.longitude, c.latitude, c.notation, lon, lat);
        const std::string what = platform::toUtf8(c.longitude) + " / " + platform::toUtf8(c.latitude);
        ASSERT_EQ(read, c.lon != kRefused) << what;
        if (!read) continue;
        EXPECT_NEAR(lon, c.lon, 1e-5) << what;  // decimal degrees are read in single precision
        EXPECT_NEAR(lat, c.lat, 1e-5) << what;
    }
}

}  // namespace
}  // namespace device
