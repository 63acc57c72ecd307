#include "shape_store.h"

#include <algorithm>
#include <cmath>

namespace mapbuild {

namespace {

// The same division as OpenStreetMap's own, so that its positions come back
// as the very doubles it gave.
constexpr double kUnitsPerDegree = 10000000;

std::int32_t toUnits(double degrees) { return static_cast<std::int32_t>(std::lround(degrees * kUnitsPerDegree)); }

double toDegrees(std::int32_t units) { return static_cast<double>(units) / kUnitsPerDegree; }

}  // namespace

CPShapeStore::SPRing CPShapeStore::add(std::span<const SPGeoPoint> points) {
    const std::size_t n = points.size();
    std::size_t at = open_;
    if (n > kBlockPoints) {
        at = blocks_.size();
        blocks_.push_back({std::make_unique_for_overwrite<SPFixedPoint[]>(n), 0, n});
    } else if (!hasOpen_ || blocks_[open_].size - blocks_[open_].used < n) {
        at = open_ = blocks_.size();
        hasOpen_ = true;
        blocks_.push_back({std::make_unique_for_overwrite<SPFixedPoint[]>(kBlockPoints), 0, kBlockPoints});
    }
    SPBlock& block = blocks_[at];
    std::transform(points.begin(), points.end(), block.points.get() + block.used, [](const SPGeoPoint& p) {
        return SPFixedPoint{toUnits(p.lon), toUnits(p.lat)};
    });
    const SPRing ring{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(block.used),
                      static_cast<std::uint32_t>(n)};
    block.used += n;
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
    std::vector<SPBlock>().swap(blocks_);
    open_ = 0;
    hasOpen_ = false;
}

}  // namespace mapbuild
