#pragma once

// A country too large for one data file is kept as several map sets, each a
// whole data set in a folder of its own under the map folder, which the
// programs attach together, one slot each. The sets divide the input's
// region into bands of equal width across its longer side; every object
// belongs to the band of its anchor (a point's position, a line's first
// point), and a road crosses from one band into the next at a node that both
// sets' road graphs hold as the same border node.

#include "road_network.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace mapbuild {

/// The folders of the slots that a map of several sets fills, in slot order.
inline constexpr const char* kSetFolders[] = {"D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9", "D0"};
inline constexpr std::size_t kMaxSets = std::size(kSetFolders);
/// The border node numbers that the programs pair across graph files: 1 to this.
inline constexpr std::uint32_t kMaxSeamNodes = 31999;

/// The bands of a map of several sets.
class CPMapSets {
public:
    CPMapSets(const SPGeoExtent& whole, std::size_t count);

    std::size_t count() const { return count_; }
    /// The set that holds a point: bands are closed at their western (southern) edge, the last one at both.
    /// Asked of every node of a set's roads: inline.
    std::size_t of(const SPGeoPoint& p) const {
        const double from = acrossLongitude_ ? whole_.minLon : whole_.minLat;
        const double to = acrossLongitude_ ? whole_.maxLon : whole_.maxLat;
        const double at = acrossLongitude_ ? p.lon : p.lat;
        if (!(to > from) || !(at > from)) return 0;
        const double band = std::floor((at - from) / (to - from) * static_cast<double>(count_));
        return std::min(count_ - 1, static_cast<std::size_t>(band));
    }
    /// The box of a set's band.
    SPGeoExtent band(std::size_t set) const;

private:
    SPGeoExtent whole_;
    std::size_t count_;
    bool acrossLongitude_;  // bands side by side from west to east, else from south to north
};

/// How many sets a map of `objects` objects takes when one data file holds
/// at most `perSet`; at least 1.
std::size_t setsFor(std::size_t objects, std::size_t perSet);

/// The objects one data file is given at most. The file numbers at most
/// 32,767 regions of at most 511 objects, data and empty regions together, and
/// its regions are split from a tree whose leaves stand about half full, with
/// objects across a region's edge counted in both: a set is kept to a third of
/// what the regions could number. `WENDAR_MAPBUILD_SET_OBJECTS` sets another
/// figure, so that a small input can be built as several sets.
std::size_t objectsPerSet();

}  // namespace mapbuild
