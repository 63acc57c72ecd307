/*
 * Packs the points of many rings into shared blocks and reads them back as lines in degrees.
 * Adding a ring first reserves its room, then writes the points there; reading follows the same
 * block, first point and count. Blocks are only appended, so a ring stays good until the store is
 * cleared.
 */
#include "shape_store.h"

#include <osmium/osm/location.hpp>

#include <algorithm>
#include <cmath>

namespace mapbuild {

namespace {

// The same division as OpenStreetMap's own, so that its positions come back
// as the very doubles it gave.
constexpr double kUnitsPerDegree = 10000000;
static_assert(osmium::detail::coordinate_precision == 10000000, "a node's units are the store's");

// Rounds, since a product just below a whole unit would otherwise lose one; 180 degrees gives
// 1,800,000,000, which fits 32 bits.
std::int32_t toUnits(double degrees) { return static_cast<std::int32_t>(std::lround(degrees * kUnitsPerDegree)); }

double toDegrees(std::int32_t units) { return static_cast<double>(units) / kUnitsPerDegree; }

}  // namespace

CPShapeStore::SPRing CPShapeStore::place(std::size_t n) {
    std::size_t at = open_;
    if (n > kBlockPoints) {
        at = blocks_.size();
        // The open block stays open, so later small rings go on filling it.
        blocks_.push_back({std::make_unique_for_overwrite<SPFixedPoint[]>(n), 0, n});
    } else if (!hasOpen_ || blocks_[open_].size - blocks_[open_].used < n) {
        // The old block's rest stays unused: with 131,000 of 131,072 points taken, a ring of 100
        // starts a new block.
        at = open_ = blocks_.size();
        hasOpen_ = true;
        blocks_.push_back({std::make_unique_for_overwrite<SPFixedPoint[]>(kBlockPoints), 0, kBlockPoints});
    }
    // Taken only after the appends above, which may move the blocks' records.
    SPBlock& block = blocks_[at];
    const SPRing ring{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(block.used),
                      static_cast<std::uint32_t>(n)};
    block.used += n;
    return ring;
}

CPShapeStore::SPRing CPShapeStore::add(std::span<const SPGeoPoint> points) {
    const SPRing ring = place(points.size());
    std::transform(points.begin(), points.end(), at(ring), [](const SPGeoPoint& p) {
        return SPFixedPoint{toUnits(p.lon), toUnits(p.lat)};
    });
    return ring;
}

// OpenStreetMap's units are this store's: a node's position goes in without
// a round trip through degrees.
CPShapeStore::SPRing CPShapeStore::add(const osmium::NodeRefList& nodes) {
    const SPRing ring = place(nodes.size());
    std::transform(nodes.begin(), nodes.end(), at(ring), [](const osmium::NodeRef& r) {
        return SPFixedPoint{r.location().x(), r.location().y()};
    });
    return ring;
}

SPGeoLine CPShapeStore::line(const SPRing& ring) const {
    const SPFixedPoint* first = blocks_[ring.block].points.get() + ring.first;
    SPGeoLine out(ring.count);
    std::transform(first, first + ring.count, out.begin(), [](const SPFixedPoint& p) {
        return SPGeoPoint{toDegrees(p.lon), toDegrees(p.lat)};
    });
    return out;
}

void CPShapeStore::clear() {
    // Swapping also frees the vector's own capacity, which clearing it would keep.
    std::vector<SPBlock>().swap(blocks_);
    open_ = 0;
    hasOpen_ = false;
}

}  // namespace mapbuild
