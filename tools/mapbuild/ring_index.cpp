#include "ring_index.h"

#include <algorithm>

namespace mapbuild {

namespace {

/// Sides in a band, on average, that the number of bands aims at.
constexpr std::size_t kSidesPerBand = 4;
constexpr std::size_t kMostBands = 4096;

}  // namespace

std::size_t CPRingIndex::bandOf(double lat) const {
    // Monotonic in the latitude, so that a side's bands hold every latitude
    // between its ends; points beyond the rings fall into the outer bands.
    const double at = (lat - south_) * bandsPerDegree_;
    if (!(at >= 0)) return 0;
    if (at >= static_cast<double>(bands_)) return bands_ - 1;
    return static_cast<std::size_t>(at);
}

CPRingIndex::CPRingIndex(const std::vector<SPGeoLine>& rings) {
    // The extent of latitudes first, then the sides of each band in two passes.
    std::size_t sides = 0;
    double south = 0, north = 0;
    bool any = false;
    for (const SPGeoLine& ring : rings) {
        if (ring.size() > 1) sides += ring.size() - 1;
        for (const SPGeoPoint& p : ring) {
            south = any ? std::min(south, p.lat) : p.lat;
            north = any ? std::max(north, p.lat) : p.lat;
            any = true;
        }
    }
    if (sides == 0) return;
    south_ = south;
    bands_ = std::clamp<std::size_t>(sides / kSidesPerBand, 1, kMostBands);
    bandsPerDegree_ = north > south ? static_cast<double>(bands_) / (north - south) : 0;
    first_.assign(bands_ + 1, 0);
    auto eachSide = [&](auto&& visit) {
        for (std::size_t r = 0; r < rings.size(); ++r)
            for (std::size_t i = 1; i < rings[r].size(); ++i) {
                const double a = rings[r][i - 1].lat, b = rings[r][i].lat;
                if (a == b) continue;  // a side along a latitude crosses no ray
                const std::size_t from = bandOf(std::min(a, b)), to = bandOf(std::max(a, b));
                for (std::size_t band = from; band <= to; ++band)
                    visit(band, Side{static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(i)});
            }
    };
    eachSide([&](std::size_t band, Side) { ++first_[band + 1]; });
    for (std::size_t band = 0; band < bands_; ++band) first_[band + 1] += first_[band];
    sides_.resize(first_[bands_]);
    std::vector<std::uint32_t> next(first_.begin(), first_.end() - 1);
    eachSide([&](std::size_t band, Side side) { sides_[next[band]++] = side; });
}

bool CPRingIndex::contains(const std::vector<SPGeoLine>& rings, const SPGeoPoint& p) const {
    if (sides_.empty()) return false;
    const std::size_t band = bandOf(p.lat);
    bool inside = false;
    for (std::uint32_t s = first_[band]; s < first_[band + 1]; ++s) {
        const SPGeoLine& ring = rings[sides_[s].ring];
        if (crossesEastOf(ring[sides_[s].end - 1], ring[sides_[s].end], p)) inside = !inside;
    }
    return inside;
}

}  // namespace mapbuild
