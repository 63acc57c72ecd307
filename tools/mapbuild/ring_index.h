#pragma once

// The sides of an area's rings sorted into bands of latitude, so that asking
// whether a point lies within the area looks only at the sides that cross the
// point's latitude. A boundary of tens of thousands of points, asked for every
// sampled road end, would otherwise be walked whole each time.

#include "road_network.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mapbuild {

/// Whether the side a-b crosses the ray that runs east from p: the crossing
/// test of the even-odd rule, shared by every place that counts crossings so
/// that all of them decide a point alike.
inline bool crossesEastOf(const SPGeoPoint& a, const SPGeoPoint& b, const SPGeoPoint& p) {
    return (a.lat > p.lat) != (b.lat > p.lat) && p.lon < a.lon + (p.lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat);
}

class CPRingIndex {
public:
    CPRingIndex() = default;
    /// Indexes the sides of the rings; the index holds positions in them,
    /// so it answers for these rings or for copies of them.
    explicit CPRingIndex(const std::vector<SPGeoLine>& rings);

    /// Whether the point lies within an odd number of the rings: the answer
    /// of ringsContain, found from the sides of the point's band alone.
    bool contains(const std::vector<SPGeoLine>& rings, const SPGeoPoint& p) const;

private:
    /// The sides of a ring that end at points [from, to), each side from
    /// the point before its end.
    struct Run {
        std::uint32_t ring, from, to;
    };
    std::size_t bandOf(double lat) const;

    double south_ = 0, bandsPerDegree_ = 0;
    std::size_t bands_ = 0;
    std::vector<std::uint32_t> first_;  // of each band in runs_, and their end
    std::vector<Run> runs_;
};

}  // namespace mapbuild
