/*
 * Divides a region into equal bands, one for each map set, and works out how many sets a number of
 * objects needs. `setsFor` divides that number by a limit such as the one `objectsPerSet` gives,
 * and `CPMapSets` turns a count into boxes.
 */
#include "map_sets.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace mapbuild {

CPMapSets::CPMapSets(const SPGeoExtent& whole, std::size_t count)
    : whole_(whole), count_(std::max<std::size_t>(1, count)) {
    // Degrees of longitude shrink towards the poles: the bands run across the side that is longer on the ground.
    const double middle = (whole.minLat + whole.maxLat) / 2 * 3.14159265358979323846 / 180;
    acrossLongitude_ = (whole.maxLon - whole.minLon) * std::cos(middle) >= whole.maxLat - whole.minLat;
}

SPGeoExtent CPMapSets::band(std::size_t set) const {
    SPGeoExtent box = whole_;
    double& low = acrossLongitude_ ? box.minLon : box.minLat;
    double& high = acrossLongitude_ ? box.maxLon : box.maxLat;
    // `low` and `high` refer into `box`, so the start and the width are taken before either is
    // overwritten. With four bands over 12 to 20 the width is 2, and set 1 runs from 14 to 16.
    const double from = low, width = (high - low) / static_cast<double>(count_);
    low = from + width * static_cast<double>(set);
    // The last band keeps the region's own edge, so rounding in the multiplication cannot leave a
    // sliver uncovered.
    high = set + 1 == count_ ? high : from + width * static_cast<double>(set + 1);
    return box;
}

std::size_t setsFor(std::size_t objects, std::size_t perSet) {
    if (perSet == 0) return 1;
    // Rounds up: 10 objects at 4 a set give (10 + 3) / 4 = 3. No objects would give 0, which is
    // raised to 1.
    return std::max<std::size_t>(1, (objects + perSet - 1) / perSet);
}

std::size_t objectsPerSet() {
    constexpr std::size_t kRegions = 32767, kObjectsPerRegion = 511, kShare = 3;
    if (const char* asked = std::getenv("WENDAR_MAPBUILD_SET_OBJECTS"); asked && *asked) {
        char* end = nullptr;
        errno = 0;
        const unsigned long long n = std::strtoull(asked, &end, 10);
        // Text after the number, a zero or an overflow falls through to the built-in figure.
        if (errno == 0 && end && *end == '\0' && n > 0) return static_cast<std::size_t>(n);
    }
    // Whole-number division: 32,767 * 511 / 3 is 5,581,312.
    return kRegions * kObjectsPerRegion / kShare;
}

}  // namespace mapbuild
