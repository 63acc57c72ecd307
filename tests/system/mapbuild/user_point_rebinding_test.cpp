// A user's point in Vaduz, stored while one build of Liechtenstein was
// attached, read back after the map was built anew: the new data file has
// another identifier, so the point finds its town and its nearest road again
// from its position instead of losing them.

#include "built_liechtenstein.h"

#include "base/coords/coord_converter.h"
#include "base/io/archive.h"
#include "base/io/mem_file.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "features/fc_road_el.h"
#include "features/kvdf_regular_road.h"
#include "features/poi_storage.h"
#include "features/road.h"
#include "features/road_network_classes.h"
#include "features/road_search.h"
#include "features/settlement.h"
#include "features/user_poi.h"
#include "geometry/point_geometry.h"
#include "geometry/registration.h"
#include "platform/os/path.h"

#include <cmath>
#include <string>

using namespace mapbuildtest;

namespace {

// Runs one stored point through two builds of the same source data. Each build is attached through
// a scoped object that sets up the process-wide object cache and data file registration and undoes
// them on exit, so the first scope has to end before the second attachment begins. Only an
// in-memory archive and the town's name pass from one scope to the other. The reloaded point's
// town is compared by name, and its road with a fresh nearest-road search in the second build.
constexpr int kVolume = 1;  // the map builder's data files are volume 1

/// One build's data file, attached for the time of a scope.
class AttachedMap {
public:
    // Failed expectations here don't stop the test. If the file can't be found under its volume,
    // the constructor returns early with file still null, so callers assert on file before using
    // it.
    explicit AttachedMap(const fs::path& folder) {
        base::ignoreResult(data::getObjectCache(&objects), "setup: the checks that follow see what it did");
        EXPECT_EQ(data::CPKVDFCache::registerDataFile(platform::paths().fromHost(folder / "liechtenstein.kvdf").c_str(),
                                                      kVolume),
                  base::S_OK);
        file = data::CPKVDFCache::fromFileIndex(kVolume);
        if (!file) return;
        base::SPDRect everything;
        everything.set(-1e9, 1e9, 1e9, -1e9);
        data::CPCollectionArray regions;
        // Only the status of this query is checked; the regions it collects are dropped when the
        // constructor ends.
        EXPECT_EQ(file->getObjectsInRect(everything, regions), base::S_OK);
        EXPECT_EQ(features::registerRoadNetworkClasses(), base::S_OK);
        EXPECT_EQ(features::registerRoadClasses(), base::S_OK);
        EXPECT_EQ(features::registerPOIClasses(), base::S_OK);
    }
    // Closes every data file, not just the one this object attached, and destroys the shared
    // cache. Two instances must therefore not overlap in time.
    ~AttachedMap() {
        data::CPKVDFCache::closeAllDataFiles();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        data::clearRegionUsage();
    }

    // Converts degrees to whole grid units by dividing metres by the size of a unit, rounded to
    // the nearest: with 2.5 m units, an easting of 1001 m gives 400.4 and so x = 400. The
    // converter yields northing first, while the point takes easting first. Needs a non-null file.
    geometry::CPPOINT at(double lat, double lon) const {
        double metres = 0, northing = 0, easting = 0;
        base::ignoreResult(file->getMetresPerUnit(&metres), "setup: the checks that follow see what it did");
        file->getCoordConverter()->geoToGrid(lat, lon, northing, easting);
        return {static_cast<std::int32_t>(std::lround(easting / metres)),
                static_cast<std::int32_t>(std::lround(northing / metres))};
    }

    data::CPObjectCache* objects = nullptr;
    data::CPKVDFCache* file = nullptr;
};

// Returns an empty string for a null id, a failed lookup or an object that is not a settlement.
// The id is resolved through the current object cache, so a map must be attached.
std::u16string settlementName(data::IDObject_t id) {
    data::CPObjectCache* objects = nullptr;
    base::ignoreResult(data::getObjectCache(&objects), "setup: the checks that follow see what it did");
    base::CPSmartPtr<data::CPObject> object;
    void* answer = nullptr;
    if (id == data::kNullObjectId || base::failed(objects->getObject(&id, &object)) || !object ||
        base::failed(object->queryInterface(features::kClassSettlement, &answer)))
        return {};
    char16_t name[64] = {};
    base::ignoreResult(static_cast<features::CPSettlement*>(answer)->getUnitName(name, 64),
                       "setup: the checks that follow see what it did");
    return name;
}

}  // namespace

TEST_F(BuiltLiechtenstein, AUserPointKeepsItsTownAndRoadAfterTheMapIsBuiltAgain) {
    geometry::registerGeometryClasses();
    // A subfolder of its own keeps this build apart from the one attached first.
    const fs::path update = *folder_ / "update";
    const Outcome rebuilt = mapbuild(pbf_, update);
    ASSERT_EQ(rebuilt.status, 0) << rebuilt.output;

    base::CPMemFile stored;
    std::u16string town;
    {
        // Declared first in this block, so it is destroyed last: the area, road and point
        // references are released before the data file closes.
        const AttachedMap before(maps());
        ASSERT_NE(before.file, nullptr);
        // The Landesmuseum on Städtle in Vaduz.
        const geometry::CPPOINT museum = before.at(47.13814, 9.52270);
        base::CPSmartPtr<data::CPObject> area;
        ASSERT_EQ(features::findAreaAtPoint(museum.x, museum.y, &area, nullptr, nullptr), base::S_OK);
        data::IDObject_t settlement = data::kNullObjectId;
        area->getId(&settlement);
        kernel::SPObjectRef road;
        ASSERT_EQ(features::findNearestRoadElement(museum.x, museum.y, &road, nullptr, features::kAccessAny),
                  base::S_OK);
        town = settlementName(settlement);
        // Pinning the name also rules out an empty one, which would let the comparison after
        // reloading pass when both lookups fail.
        ASSERT_EQ(town, u"Vaduz");

        base::CPSmartPtr<data::CPObject> held;
        auto* point = new features::CPRWRegularPOIImplementation();
        base::ignoreResult(point->getInterface(&held), "setup: the checks that follow see what it did");
        // The first argument packs three numbers: 3 from bit 17, 7 from bit 8 and 241 in the low
        // byte, or 393216 + 1792 + 241 = 395249.
        point->init((3u << 17) | (7u << 8) | 241u, 14303);
        base::ignoreResult(point->setGeometry(new geometry::CPPointGeometry(museum.x, museum.y)),
                           "setup: the checks that follow see what it did");
        base::ignoreResult(point->setName(u"Muzeum"), "setup: the checks that follow see what it did");
        base::ignoreResult(point->setSettlementId(settlement), "setup: the checks that follow see what it did");
        base::ignoreResult(point->setRoadRef(road), "setup: the checks that follow see what it did");
        base::CPArchive out(&stored, base::kArchiveStore);
        ASSERT_EQ(point->serialize(out), base::S_OK);
    }
    // Writing left the position at the end of the data; loading has to start from the first byte.
    ASSERT_EQ(stored.seek(0, 0), base::S_OK);

    const AttachedMap after(update);
    ASSERT_NE(after.file, nullptr);
    base::CPSmartPtr<data::CPObject> held;
    // This object gets no init or setter calls, so what it reports below comes from loading the
    // archive.
    auto* point = new features::CPRWRegularPOIImplementation();
    base::ignoreResult(point->getInterface(&held), "setup: the checks that follow see what it did");
    {
        base::CPArchive in(&stored, base::kArchiveLoad);
        ASSERT_EQ(point->serialize(in), base::S_OK);
    }
    // Starting from null means an id that is never filled in gives an empty name and fails the
    // comparison.
    data::IDObject_t settlement = data::kNullObjectId;
    point->getSettlementId(&settlement);
    EXPECT_EQ(settlementName(settlement), town);
    // The road is the one nearest to the point in the new map.
    geometry::CPPOINT position{};
    base::ignoreResult(point->getPosition(&position), "setup: the checks that follow see what it did");
    kernel::SPObjectRef nearest, road;
    ASSERT_EQ(features::findNearestRoadElement(position.x, position.y, &nearest, nullptr, features::kAccessAny),
              base::S_OK);
    point->getRoadRef(&road);
    // Checked separately because two null references could also compare equal.
    EXPECT_FALSE(road.isNull());
    EXPECT_EQ(road, nearest);
}
