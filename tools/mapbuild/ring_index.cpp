#include "ring_index.h"

#include <algorithm>

namespace mapbuild {

namespace {

/// Sides in a band, on average, that the number of bands aims at.
constexpr std::size_t kSidesPerBand = 32;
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
    // Sides that follow one another along a ring within a band are kept as
    // one run: a boundary passes through a band a few times, in many sides.
    auto eachRun = [&](auto&& visit) {
        std::vector<Run> open(bands_, Run{0, 0, 0});
        for (std::size_t r = 0; r < rings.size(); ++r)
            for (std::size_t i = 1; i < rings[r].size(); ++i) {
                const double a = rings[r][i - 1].lat, b = rings[r][i].lat;
                const auto ring = static_cast<std::uint32_t>(r), end = static_cast<std::uint32_t>(i);
                for (std::size_t band = bandOf(std::min(a, b)); band <= bandOf(std::max(a, b)); ++band) {
                    Run& run = open[band];
                    if (run.to == end && run.ring == ring && run.to > run.from) {
                        ++run.to;
                        continue;
                    }
                    if (run.to > run.from) visit(band, run);
                    run = Run{ring, end, end + 1};
                }
            }
        for (std::size_t band = 0; band < bands_; ++band)
            if (open[band].to > open[band].from) visit(band, open[band]);
    };
    eachRun([&](std::size_t band, const Run&) { ++first_[band + 1]; });
    for (std::size_t band = 0; band < bands_; ++band) first_[band + 1] += first_[band];
    runs_.resize(first_[bands_]);
    std::vector<std::uint32_t> next(first_.begin(), first_.end() - 1);
    eachRun([&](std::size_t band, const Run& run) { runs_[next[band]++] = run; });
}

bool CPRingIndex::contains(const std::vector<SPGeoLine>& rings, const SPGeoPoint& p) const {
    if (runs_.empty()) return false;
    const std::size_t band = bandOf(p.lat);
    bool inside = false;
    for (std::uint32_t r = first_[band]; r < first_[band + 1]; ++r) {
        const SPGeoLine& ring = rings[runs_[r].ring];
        for (std::uint32_t end = runs_[r].from; end < runs_[r].to; ++end)
            if (crossesEastOf(ring[end - 1], ring[end], p)) inside = !inside;
    }
    return inside;
}

}  // namespace mapbuild
