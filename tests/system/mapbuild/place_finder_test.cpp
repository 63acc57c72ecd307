// The settlement of a point of interest, found in a grid of the places: it
// must be the place that measuring every place finds.

#include "mapbuild/place_finder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace mapbuild;

namespace {

// The first place of the town, else the nearest, ties to the first.
std::uint32_t measuringEvery(const std::vector<SPPlace>& places, const std::u16string& town, double lon, double lat) {
    if (places.empty()) return 0;
    if (!town.empty())
        for (std::size_t i = 0; i < places.size(); ++i)
            if (places[i].name == town) return static_cast<std::uint32_t>(i + 1);
    std::size_t best = 0;
    double bestD = 1e300;
    const double k = std::cos(lat * 3.14159265358979 / 180.0);
    for (std::size_t i = 0; i < places.size(); ++i) {
        const double dx = (places[i].lon - lon) * k, dy = places[i].lat - lat;
        if (dx * dx + dy * dy < bestD) bestD = dx * dx + dy * dy, best = i;
    }
    return static_cast<std::uint32_t>(best + 1);
}

}  // namespace

TEST(PlaceFinder, FindsThePlaceThatMeasuringEveryPlaceFinds) {
    std::mt19937_64 random(7);
    struct Layout {
        const char* what;
        int places;
        double lonSpan, latSpan;  // of the places, from 9.4 east and 47 north
    };
    for (const Layout layout :
         {Layout{"a country", 3000, 2.5, 1.6}, Layout{"one street of villages", 40, 0.8, 0},
          Layout{"one spot", 5, 0, 0}, Layout{"a single place", 1, 0, 0}, Layout{"a few far apart", 4, 60, 30}}) {
        SCOPED_TRACE(layout.what);
        std::uniform_real_distribution<double> lon(9.4, 9.4 + layout.lonSpan), lat(47, 47 + layout.latSpan);
        std::vector<SPPlace> places;
        for (int i = 0; i < layout.places; ++i) {
            std::u16string name = u"P";
            name.push_back(static_cast<char16_t>(u'a' + i % 20));
            places.emplace_back(name, 1, lon(random), lat(random));
            // Twins of an earlier place, which ties must leave to the first.
            if (i % 7 == 3)
                places.emplace_back(u"twin", 1, places[places.size() - 2].lon, places[places.size() - 2].lat);
        }
        const CPPlaceFinder finder(places);
        // Points among the places, on them, on the grid's edges and far outside it.
        std::uniform_real_distribution<double> near(-1, 1);
        for (int i = 0; i < 3000; ++i) {
            double x = lon(random), y = lat(random);
            if (i % 5 == 1)
                x = places[static_cast<std::size_t>(i) % places.size()].lon, y = places[i % places.size()].lat;
            if (i % 5 == 2) x += 40 * near(random), y += 20 * near(random);
            if (i % 5 == 3) x = 9.4, y = 47;
            const std::u16string town = i % 11 == 0 ? u"Pc" : i % 13 == 0 ? u"nowhere" : u"";
            ASSERT_EQ(finder.settlementOf(town, x, y), measuringEvery(places, town, x, y)) << x << " " << y;
        }
    }
    EXPECT_EQ(CPPlaceFinder({}).settlementOf(u"", 9.5, 47.1), 0u);
}
