#include "shape_store.h"

#include <algorithm>

namespace mapbuild {

CPShapeStore::SPRing CPShapeStore::add(std::span<const SPGeoPoint> points) {
    const std::size_t n = points.size();
    std::size_t at = open_;
    if (n > kBlockPoints) {
        at = blocks_.size();
        blocks_.push_back({std::make_unique_for_overwrite<SPGeoPoint[]>(n), 0, n});
    } else if (!hasOpen_ || blocks_[open_].size - blocks_[open_].used < n) {
        at = open_ = blocks_.size();
        hasOpen_ = true;
        blocks_.push_back({std::make_unique_for_overwrite<SPGeoPoint[]>(kBlockPoints), 0, kBlockPoints});
    }
    SPBlock& block = blocks_[at];
    std::copy(points.begin(), points.end(), block.points.get() + block.used);
    const SPRing ring{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(block.used),
                      static_cast<std::uint32_t>(n)};
    block.used += n;
    return ring;
}

std::span<const SPGeoPoint> CPShapeStore::points(const SPRing& ring) const {
    return {blocks_[ring.block].points.get() + ring.first, ring.count};
}

SPGeoLine CPShapeStore::line(const SPRing& ring) const {
    const std::span<const SPGeoPoint> p = points(ring);
    return SPGeoLine(p.begin(), p.end());
}

void CPShapeStore::clear() {
    std::vector<SPBlock>().swap(blocks_);
    open_ = 0;
    hasOpen_ = false;
}

}  // namespace mapbuild
