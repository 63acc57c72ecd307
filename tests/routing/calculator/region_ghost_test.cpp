// The roads that a region holds only as ghosts, read on Liechtenstein as the
// map builder makes it: the region's walk by rectangles, which the binding
// and the road searches make, hands out the road of the other region.

#include "features/fc_road.h"
#include "features/road_search.h"
#include "town_fixture.h"

#include <map>
#include <set>

namespace calctest {
namespace {

TEST_F(Liechtenstein, ARegionsWalkHandsOutTheRoadsOfOtherRegionsThatItHoldsAsGhosts) {
    data::CPObjectCache* objects = nullptr;
    ASSERT_TRUE(base::succeeded(data::getObjectCache(&objects)));
    base::SPDRect everything;
    everything.set(-1e9, 1e9, 1e9, -1e9);
    data::CPCollectionArray regions;
    ASSERT_TRUE(base::succeeded(objects->getObjectsByLayer(features::kRoadLayerMask, everything, regions)));
    ASSERT_GT(regions.getSize(), 1u);
    // A walk that passes over nothing still steps as the searches do, through the rectangle table.
    const std::function<bool(const data::CPRECT&)> passOverNothing = [](const data::CPRECT&) { return false; };
    std::map<int, data::CPRECT> extents;
    for (std::uint32_t i = 0; i < regions.getSize(); ++i) {
        data::CPRECT extent;
        bool valid = false;
        if (base::succeeded(regions[i]->getExtent(&extent, &valid)) && valid)
            extents[regions[i]->getRegionKey() & 0x7FFF] = extent;
    }
    // Within the rectangle grown by `margin` map units on every side.
    const auto inside = [](const data::CPRECT& r, const base::CPPOINT& p, int margin = 0) {
        return r.minX - margin <= p.x && p.x <= r.maxX + margin && r.minY - margin <= p.y && p.y <= r.maxY + margin;
    };
    std::set<data::IDObject_t> throughGhosts;
    // Roads with a point that lies in the ghost's region and outside the extent of the road's own region: a frame
    // or a search square there meets only the ghost's region.
    std::map<data::IDObject_t, base::CPPOINT> onlyThroughGhosts;
    int mismatched = 0;
    data::walkCollectedObjects(
        regions, passOverNothing, [&](base::CPSmartPtr<data::CPObject>& object, data::CPObjectCollection& region) {
            data::IDObject_t id = data::kNullObjectId;
            object->getId(&id);
            if (file->getLayout().ids.regionOf(id) == (region.getRegionKey() & 0x7FFF)) return true;
            if (features::asFCRoad(object.get()) == nullptr) return true;
            throughGhosts.insert(id);
            const auto home = extents.find(file->getLayout().ids.regionOf(id));
            const auto here = extents.find(region.getRegionKey() & 0x7FFF);
            features::CPFCRoad* road = features::asFCRoad(object.get());
            geometry::CPPolylineGeometry line;
            for (int e = 0; e < road->getElementCount(); ++e) {
                if (base::failed(road->getElementPolyline(e, &line))) continue;
                for (std::uint32_t k = 0; k < line.getPointCount(); ++k) {
                    const base::CPPOINT& p = line.getPoints()[k];
                    if (here != extents.end() && inside(here->second, p) &&
                        (home == extents.end() || !inside(home->second, p, 2)))
                        onlyThroughGhosts.emplace(id, p);
                }
            }
            // The object a ghost gives is the one its own id names.
            base::CPSmartPtr<data::CPObject> again;
            data::IDObject_t againId = data::kNullObjectId;
            if (base::failed(objects->getObject(&id, &again)) || !again || *again->getId(&againId) != id) ++mismatched;
            return true;
        });
    // The map builder splits long roads over the regions they cross, so a country has many.
    EXPECT_GT(throughGhosts.size(), 100u);
    EXPECT_EQ(mismatched, 0);
    // A search in a small square about such a point meets only the ghost's region, and finds the road there.
    int found = 0;
    for (const auto& [id, p] : onlyThroughGhosts) {
        base::SPDRect square;
        square.set(p.x - 1, p.y + 1, p.x + 1, p.y - 1);
        base::CPArray<kernel::SPObjectRef> refs;
        ASSERT_TRUE(base::succeeded(features::findRoadElementsInRect(square, refs, features::kAccessAny)));
        for (std::uint32_t i = 0; i < refs.getSize(); ++i)
            if (refs[i].id.value == id) {
                ++found;
                break;
            }
    }
    EXPECT_GT(onlyThroughGhosts.size(), 100u);
    EXPECT_EQ(found, static_cast<int>(onlyThroughGhosts.size()));
}

}  // namespace
}  // namespace calctest
