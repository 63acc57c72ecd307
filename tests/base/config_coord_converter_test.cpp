/*
 * Tests the conversion between latitude and longitude in degrees and a metric grid, in both
 * directions. The tests start from known points and round trips, then compare the quick projection
 * with the full series, and last compare the series with outside references: a table read from a
 * CSV file and, when it was found at configuration, the PROJ library. Most tests build their
 * converter through one helper, so they share the same meridian, scale and offsets. Throughout,
 * latitude comes before longitude and northing before easting.
 */
#include "base/coords/coord_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_data.h"

#if WENDAR_HAVE_PROJ
#include <proj.h>
#endif

namespace {

using base::CPCoordConverter;

CPCoordConverter nationalGrid() {
    return CPCoordConverter(19.0, 0.9993, CPCoordConverter::kNationalEastingOffset,
                            CPCoordConverter::kNationalNorthingOffset);
}

TEST(CoordConverter, EquatorOnTheCentralMeridianGivesMinusTheOffsets) {
    CPCoordConverter converter(19.0, 0.9993, 1234.5, -678.25);
    double northing = 1, easting = 1;
    converter.geoToGrid(0.0, 19.0, northing, easting);
    EXPECT_NEAR(northing, 678.25, 1e-9);
    EXPECT_NEAR(easting, -1234.5, 1e-9);
}

TEST(CoordConverter, KnownPointToTheCentimetre) {
    auto converter = nationalGrid();
    double northing = 0, easting = 0;
    converter.geoToGrid(52.0, 21.0, northing, easting);
    EXPECT_NEAR(northing, 461197.54, 0.01);
    EXPECT_NEAR(easting, 637253.16, 0.01);
}

TEST(CoordConverter, LongitudeIsReducedToOneTurnOnBothSides) {
    auto converter = nationalGrid();
    double n1, e1, n2, e2, n3, e3;
    converter.geoToGrid(50.0, 19.0, n1, e1);
    // 379 is 19 plus one full turn, and the next call uses -701, which is 19 less two turns, so
    // both must land on the meridian itself.
    converter.geoToGrid(50.0, 379.0, n2, e2);
    converter.geoToGrid(50.0, 19.0 - 720.0, n3, e3);
    EXPECT_NEAR(n2, n1, 1e-6);
    EXPECT_NEAR(e2, e1, 1e-6);
    EXPECT_NEAR(n3, n1, 1e-6);
    EXPECT_NEAR(e3, e1, 1e-6);
}

TEST(CoordConverter, MeridianAndScaleAreAlwaysThoseOfTheGrid) {
    // As a converter read back from an archive: parameters filled in after default construction.
    CPCoordConverter read;
    // The meridian and scale passed here, and those given to the constructor below, differ from
    // the grid's on purpose: both are ignored, and only the offsets take effect. A change that
    // began to honour them would shift the coordinates and fail here.
    read.setParameters(21.0, 0.9996, CPCoordConverter::kNationalEastingOffset,
                       CPCoordConverter::kNationalNorthingOffset);
    CPCoordConverter built(15.0, 1.0, CPCoordConverter::kNationalEastingOffset,
                           CPCoordConverter::kNationalNorthingOffset);
    auto reference = nationalGrid();
    double n0, e0, n1, e1, n2, e2;
    reference.geoToGrid(52.0, 21.0, n0, e0);
    read.geoToGrid(52.0, 21.0, n1, e1);
    built.geoToGrid(52.0, 21.0, n2, e2);
    EXPECT_DOUBLE_EQ(n1, n0);
    EXPECT_DOUBLE_EQ(e1, e0);
    EXPECT_DOUBLE_EQ(n2, n0);
    EXPECT_DOUBLE_EQ(e2, e0);
    EXPECT_EQ(read.centralMeridian(), 19.0);
    EXPECT_EQ(read.scaleFactor(), 0.9993);
}

TEST(CoordConverter, RoundTripOverTheNationalAreaWithinAMicrodegree) {
    auto converter = nationalGrid();
    // A step of 0.5 is exact in binary, so both loops reach their end values without a rounding
    // margin. The tolerance of 1e-6 degree is about 11 cm of latitude.
    for (double lat = 49.0; lat <= 55.0; lat += 0.5) {
        for (double lon = 14.0; lon <= 24.0; lon += 0.5) {
            double n, e, lat2, lon2;
            converter.geoToGrid(lat, lon, n, e);
            converter.gridToGeo(n, e, lat2, lon2);
            EXPECT_NEAR(lat2, lat, 1e-6) << lat << " " << lon;
            EXPECT_NEAR(lon2, lon, 1e-6) << lat << " " << lon;
        }
    }
}

TEST(CoordConverter, FarFromTheMeridianTheGridStillHoldsToAboutAMetre) {
    // Vaduz, some ten degrees west of the grid's meridian: both coordinates negative, and the truncated series lose
    // about a metre and a fifth on the way back.
    auto converter = nationalGrid();
    const double lat = 47.1410, lon = 9.5209;
    double n, e, lat2, lon2;
    converter.geoToGrid(lat, lon, n, e);
    EXPECT_NEAR(n / 1000.0, -37.0, 1.0);
    EXPECT_NEAR(e / 1000.0, -218.0, 1.0);
    converter.gridToGeo(n, e, lat2, lon2);
    const double metresPerDegree = 111320.0;
    const double dy = (lat2 - lat) * metresPerDegree;
    // A degree of longitude shrinks with the cosine of the latitude, to about 0.68 of its
    // equatorial length here, so the eastward error is scaled before the two are combined.
    const double dx = (lon2 - lon) * metresPerDegree * std::cos(lat * M_PI / 180.0);
    const double error = std::hypot(dx, dy);
    // The error is bounded from below as well: a more exact inverse series would fail this test
    // too, because it would change the positions the converter returns.
    EXPECT_GT(error, 0.5);
    EXPECT_LT(error, 1.5);
}

struct GridPoint {
    double latitude, longitude, northing, easting;
};

// Reads rows of latitude, longitude, northing and easting after one header line. Blank lines and
// rows that don't parse are dropped without a message, and a file that can't be opened gives an
// empty list, so the caller has to check the number of points.
std::vector<GridPoint> readGridTable(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // header
    std::vector<GridPoint> points;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream row(line);
        // The classic locale keeps the point as decimal separator whatever the global locale is;
        // with a decimal comma the separators between columns would be misread.
        row.imbue(std::locale::classic());
        GridPoint p{};
        char comma;
        row >> p.latitude >> comma >> p.longitude >> comma >> p.northing >> comma >> p.easting;
        if (row) points.push_back(p);
    }
    return points;
}

TEST(CoordConverter, TheQuickProjectionKeepsToTheSeriesAndIsTheSeriesBeyondItsRange) {
    auto quick = nationalGrid(), series = nationalGrid();
    double worst = 0;
    // Every latitude the quick projection serves, up to its limits, over
    // the longitudes it serves on both sides of the meridian.
    for (double lat = -CPCoordConverter::kQuickLatitude; lat <= CPCoordConverter::kQuickLatitude; lat += 0.0931)
        for (double lon = 19.0 - CPCoordConverter::kQuickLongitude; lon <= 19.0 + CPCoordConverter::kQuickLongitude;
             lon += 1.137) {
            double n1 = 0, e1 = 0, n2 = 0, e2 = 0;
            quick.geoToGridQuick(lat, lon, n1, e1);
            series.geoToGrid(lat, lon, n2, e2);
            worst = std::max({worst, std::fabs(n1 - n2), std::fabs(e1 - e2)});
        }
    // The quick projection is held to a tenth of its stated tolerance, measured on the worst
    // single coordinate rather than on the distance.
    EXPECT_LE(worst, CPCoordConverter::kQuickTolerance / 10);
    struct Case {
        double lat, lon;
    };
    // The first two cases are out of range by latitude alone. Longitudes 110 and -72 each lie 91
    // degrees from the meridian at 19, and the fifth case does so only once its full turn is taken
    // off. Exact equality is required because the quick call must then give the series result
    // itself.
    for (const Case c : {Case{89.9, 19.0}, Case{-85.001, 20.0}, Case{50.0, 110.0}, Case{-40.0, -72.0},
                         Case{10.0, 19.0 + 360.0 + 91.0}, Case{90.0, 0.0}}) {
        double n1 = 0, e1 = 0, n2 = 0, e2 = 0;
        quick.geoToGridQuick(c.lat, c.lon, n1, e1);
        series.geoToGrid(c.lat, c.lon, n2, e2);
        EXPECT_EQ(n1, n2) << c.lat << " " << c.lon;
        EXPECT_EQ(e1, e2) << c.lat << " " << c.lon;
    }
}

TEST(CoordConverter, MatchesTheNationalGridOfAnIndependentProgram) {
    WENDAR_REQUIRE_REAL_DATA(table, "epsg2180.csv");
    const auto points = readGridTable(table);
    // This count catches rows that the reader dropped; the loop below would pass on an empty list.
    ASSERT_EQ(points.size(), 25u);
    auto converter = nationalGrid();
    for (const auto& p : points) {
        // The independent table uses the plain ellipsoid axis and the exact pi; the product's grid differs from it
        // by a few decimetres.
        double n, e;
        converter.geoToGrid(p.latitude, p.longitude, n, e);
        EXPECT_NEAR(n, p.northing, 0.5) << p.latitude << " " << p.longitude;
        EXPECT_NEAR(e, p.easting, 0.5) << p.latitude << " " << p.longitude;
        double lat, lon;
        // The way back starts from the table's own coordinates, not from n and e, so errors of the
        // two directions can't cancel out. 5e-6 degree of latitude is about 0.56 m, in line with
        // the half metre allowed above.
        converter.gridToGeo(p.northing, p.easting, lat, lon);
        EXPECT_NEAR(lat, p.latitude, 5e-6);
        EXPECT_NEAR(lon, p.longitude, 5e-6);
    }
}

#if WENDAR_HAVE_PROJ
/// The product's own grid through the public projection library: the same ellipsoid, and the angles given in the
/// product's radians, so that only the series differ.
class ProjGrid {
public:
    ProjGrid() {
        context_ = proj_context_create();
        // PROJ adds x_0 and y_0 where the converter subtracts its offsets, hence the opposite
        // signs. A definition that PROJ rejects leaves a null pointer, which valid() reports.
        transform_ = proj_create(context_,
                                 "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                                 "+step +proj=tmerc +lat_0=0 +lon_0=19 +k_0=0.9993 +x_0=500000 +y_0=-5300000 "
                                 "+a=6378137.155 +es=0.0066943799901413165");
    }
    ~ProjGrid() {
        // The transform goes before the context it was created in.
        if (transform_) proj_destroy(transform_);
        proj_context_destroy(context_);
    }
    bool valid() const { return transform_ != nullptr; }
    void geoToGrid(double lat, double lon, double& northing, double& easting) const {
        // The product turns degrees into radians with the single-precision pi.
        const double stretch = base::kConverterPi / M_PI;
        // Only the distance from the meridian is stretched, because PROJ subtracts its lon_0 of 19
        // afterwards; stretching the whole longitude would move the meridian too. The stretch is
        // about 2.8e-8, which at latitude 52 amounts to some 16 cm, far more than the 2 mm allowed
        // over the country.
        const double lonFromMeridian = (lon - 19.0) * stretch + 19.0;
        // PROJ takes x before y, so longitude goes first here.
        PJ_COORD c = proj_coord(lonFromMeridian, lat * stretch, 0, 0);
        c = proj_trans(transform_, PJ_FWD, c);
        easting = c.xy.x;
        northing = c.xy.y;
    }

private:
    PJ_CONTEXT* context_ = nullptr;
    PJ* transform_ = nullptr;
};

TEST(CoordConverter, AgreesWithAPublicProjectionLibrary) {
    ProjGrid proj;
    ASSERT_TRUE(proj.valid());
    auto converter = nationalGrid();
    struct Area {
        double latFrom, latTo, lonFrom, lonTo, tolerance;
    };
    // Over the country the series are good to the millimetre; ten degrees off the meridian they drift apart by
    // some centimetres.
    const Area areas[] = {
        {49.0, 55.0, 14.0, 24.0, 0.002},
        {47.0, 47.3, 9.4, 9.7, 0.2},
    };
    for (const auto& area : areas) {
        // Eight steps give nine samples a side. The 1e-9 in the loop conditions keeps the last one
        // when repeated addition of a step such as 0.0375 overshoots the end slightly.
        const double latStep = (area.latTo - area.latFrom) / 8, lonStep = (area.lonTo - area.lonFrom) / 8;
        for (double lat = area.latFrom; lat <= area.latTo + 1e-9; lat += latStep) {
            for (double lon = area.lonFrom; lon <= area.lonTo + 1e-9; lon += lonStep) {
                double n, e, pn, pe;
                converter.geoToGrid(lat, lon, n, e);
                proj.geoToGrid(lat, lon, pn, pe);
                EXPECT_NEAR(n, pn, area.tolerance) << lat << " " << lon;
                EXPECT_NEAR(e, pe, area.tolerance) << lat << " " << lon;
            }
        }
    }
}
#else
// The same test name is kept without the library, so that the run reports a skip instead of
// silently having one test less.
TEST(CoordConverter, AgreesWithAPublicProjectionLibrary) {
    GTEST_SKIP() << "the projection library was not found when the tests were configured";
}
#endif

}  // namespace
