/*
 * Grows region trees from point objects and checks where they split, which regions and objects get
 * which numbers, and where ghosts stand in for objects that reach into another region. Tests of a
 * whole model add objects to a layer and call prepare(), which does the splitting and numbering in
 * one go. The others drive CPKVDFRegion directly: addObject for each object, then sortObjects,
 * then split, and the renumbering calls after that, with the ghosts kept in a store outside the
 * tree. Larger trees are compared with a plain recursive split or with a second tree grown another
 * way. The last tests cover the index that maps places in a region to objects.
 */
#include "manager/writers/kvdf_file.h"
#include "manager/writers/kvdf_region.h"
#include "manager/writers/objects_w.h"
#include "writers_test_support.h"

#include "base/codec/bit_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace manager;

namespace {

// A model whose objects are points of one feature code at the given places.
struct PointModel {
    CPKVDFFile model{23, 0};
    CPKVDFLayer* layer = nullptr;
    std::vector<CPPOIW*> pois;

    // Ids count up from 1 in the order of the places. The model owns the points after addObject,
    // so the raw pointers noted here are valid as long as the model lives. GoogleTest's ASSERT
    // macros cannot be used in a constructor, hence the EXPECT.
    explicit PointModel(const std::vector<std::pair<int, int>>& places, std::uint16_t code = 7311) {
        layer = model.addLayer(4, 16);
        layer->featureCodes = {code};
        std::uint32_t id = 1;
        for (const auto& [x, y] : places) {
            auto poi = std::make_unique<CPPOIW>(CPId(1, id++, 1, 0), code);
            poi->position = CPPointGeomW(x, y);
            poi->texts[kPOIName] = model.stringTable.addString("p");
            pois.push_back(poi.get());
            std::unique_ptr<CPObjectW> object = std::move(poi);
            EXPECT_EQ(model.addObject(object), base::S_OK);
        }
    }
};

// Point i lies at x = 10 * i, which lets the tests work out split values by hand.
std::vector<std::pair<int, int>> row(int n, int y = 0) {
    std::vector<std::pair<int, int>> places;
    for (int i = 0; i < n; ++i) places.emplace_back(i * 10, y);
    return places;
}

// Each region of a tree in pre-order: its box, the ids it owns and those its
// ghosts stand for.
using RegionIds = std::tuple<SPBoxW, std::vector<std::int64_t>, std::vector<std::int64_t>>;

std::vector<RegionIds> regionsOf(CPKVDFRegion& root) {
    std::vector<RegionIds> regions;
    // Walks with a stack instead of recursion. The right child is pushed first so that the left
    // one is popped first, which gives the pre-order the comparisons rely on.
    for (std::vector<CPKVDFRegion*> pending{&root}; !pending.empty();) {
        CPKVDFRegion* region = pending.back();
        pending.pop_back();
        std::vector<std::int64_t> owned, ghosts;
        for (const auto& e : region->owned()) owned.push_back(e.object()->id.asInt64());
        for (const auto& e : region->ghosts) ghosts.push_back(e.object()->getTarget()->id.asInt64());
        regions.emplace_back(region->boundingBox, owned, ghosts);
        if (region->right) pending.push_back(region->right.get());
        if (region->left) pending.push_back(region->left.get());
    }
    return regions;
}

// A point whose box reaches 700 units to either side, over the split values around it.
class CPWideW : public CPPOIW {
public:
    using CPPOIW::CPPOIW;
    // The box lies at y 0 whatever the position's y is. It is overridden together with intersects
    // so that both give the same answer about a region.
    SPBoxW getBoundingBox() const override { return SPBoxW(position.x - 700, 0, position.x + 700, 0); }
    bool intersects(const SPBoxW& r) const override { return getBoundingBox().intersects(r); }
};

}  // namespace

// 400 objects are the most a region takes here without splitting. A root that stays a leaf is a
// data region and gets number 1.
TEST(RegionTree, FourHundredObjectsStayInOneRegion) {
    PointModel m(row(400));
    ASSERT_EQ(m.model.prepare(), base::S_OK);
    EXPECT_EQ(m.layer->regions.size(), 1u);
    EXPECT_EQ(m.layer->rootRegion->number, 1);
    EXPECT_EQ(m.model.dataRegionCount, 1);
    EXPECT_EQ(m.model.emptyRegionCount, 0);
}

// Data regions are numbered before empty ones, left before right. The root gives its objects to
// its children, becomes an empty region and so gets 3, the first number after the data regions.
TEST(RegionTree, OneMoreSplitsTheRootAtTheMedianAndNumbersItLast) {
    PointModel m(row(401));
    ASSERT_EQ(m.model.prepare(), base::S_OK);
    CPKVDFRegion& root = *m.layer->rootRegion;
    ASSERT_TRUE(root.left && root.right);
    EXPECT_EQ(root.left->number, 1);
    EXPECT_EQ(root.right->number, 2);
    EXPECT_EQ(root.number, 3);
    EXPECT_EQ(m.model.firstEmptyRegion, 3);
    // Element 200 of 401 keys is x = 1990: the left child ends there.
    EXPECT_EQ(root.left->boundingBox, SPBoxW(0, 0, 1990, 0));
    // Coordinates are whole numbers, so the halves meet without a gap at 1990 and 1991. The 200
    // points from 0 to 1990 go left, the 201 from 2000 to 4000 go right.
    EXPECT_EQ(root.right->boundingBox, SPBoxW(1991, 0, 4000, 0));
    EXPECT_EQ(root.left->indexedObjects.size(), 200u);
    EXPECT_EQ(root.right->indexedObjects.size(), 201u);
    // What the split and the numbering worked on is given back.
    for (const CPKVDFRegion* region : {&root, root.left.get(), root.right.get()})
        EXPECT_EQ(region->sorted.capacity() + region->ghosts.capacity(), 0u);
}

TEST(RegionTree, EveryObjectTakesTheIdOfItsPlaceInItsRegionAndRegistersIt) {
    // Enough regions that they are numbered in several runs side by side.
    PointModel m(row(20000));
    std::vector<CPId> sourceIds;
    // Noted before prepare(), because the translation is looked up by the ids the objects came
    // with.
    for (const CPPOIW* poi : m.pois) sourceIds.push_back(poi->id);
    ASSERT_EQ(m.model.prepare(), base::S_OK);
    ASSERT_GT(m.layer->regions.size(), 40u);
    std::size_t numbered = 0;
    for (const CPKVDFRegion* region : m.layer->regions) {
        std::int32_t expected = 0;
        for (const auto& [index, object] : region->indexedObjects) {
            // Indexes start at 1 and run without gaps, and the index is part of the final id
            // together with the region's number.
            EXPECT_EQ(index, ++expected);
            EXPECT_EQ(object->getFinalId(),
                      makeObjectId(static_cast<std::uint32_t>(region->number), static_cast<std::uint32_t>(index), 0));
            ++numbered;
        }
    }
    // Points leave no ghosts, so the places taken in all regions add up to the number of points.
    EXPECT_EQ(numbered, m.pois.size());
    for (std::size_t i = 0; i < m.pois.size(); ++i) {
        std::uint32_t registered = 0;
        ASSERT_EQ(m.model.translation.find(m.pois[i]->getFamily(), sourceIds[i], registered), base::S_OK);
        EXPECT_EQ(registered, m.pois[i]->getFinalId());
    }
}

// The 450 sorted keys are 0 to 223, then 224 for 151 times (once from the row, 150 times from the
// crowd), then 225 to 299. Element 225 is therefore 224. Keys equal to the split value go left,
// which gives 224 + 151 = 375 objects there and 75 on the right.
TEST(RegionTree, PointsOnTheSplitValueGoLeftWithoutGhosts) {
    std::vector<std::pair<int, int>> places;
    for (int i = 0; i < 300; ++i) places.emplace_back(i, 0);
    for (int i = 0; i < 150; ++i) places.emplace_back(224, 0);  // a crowd on the split value
    PointModel m(places);
    ASSERT_EQ(m.model.prepare(), base::S_OK);
    const CPKVDFRegion& root = *m.layer->rootRegion;
    ASSERT_TRUE(root.left);
    // The right half begins at 225, so a point at 224 touches the left half alone and needs no
    // ghost.
    for (const auto* region : {root.left.get(), root.right.get()})
        for (const auto& entry : region->indexedObjects) EXPECT_FALSE(entry.second->isGhost());
    EXPECT_EQ(root.left->boundingBox.maxX, 224);  // element 225 of the sorted keys
    EXPECT_EQ(root.left->indexedObjects.size(), 224u + 151u);
    EXPECT_EQ(root.right->indexedObjects.size(), 75u);
}

TEST(RegionTree, TwoObjectsOfOneIdFailThePreparation) {
    // The second of the pair stands far from the first, in another region
    // once the layer is split, and among many others.
    PointModel m(row(900));
    // Repeats the id of the third point, which stands at x = 20. addObject accepts the twin; the
    // clash comes to light in prepare().
    auto twin = std::make_unique<CPPOIW>(CPId(1, 3, 1, 0), 7311);
    twin->position = CPPointGeomW(8990, 0);
    std::unique_ptr<CPObjectW> object = std::move(twin);
    ASSERT_EQ(m.model.addObject(object), base::S_OK);
    EXPECT_EQ(m.model.prepare(), base::kErrKeyExists);
}

TEST(RegionTree, ACrowdAtOnePointStopsSplittingAndTooManyFail) {
    // Equal keys all fall on the same side, so no split can part these points. The region is then
    // kept although it is over 400, as long as its objects do not exceed 511.
    PointModel fits(std::vector<std::pair<int, int>>(450, {5, 5}));
    ASSERT_EQ(fits.model.prepare(), base::S_OK);  // kept over capacity
    EXPECT_EQ(fits.model.dataRegionCount, 1);

    PointModel crowd(std::vector<std::pair<int, int>>(600, {5, 5}));
    EXPECT_EQ(crowd.model.prepare(), kErrObjectsShareOneSpot);  // more than 511 in one region
}

// The points span 30 units in x and 60 in y, so offsets from the region's corner need bits for 0
// to 30 and 0 to 60. Points have no extent, which leaves no bits for width and height.
TEST(RegionTree, RegionsOfPointsStoreOnlyTheirOffsets) {
    PointModel m({{100, 200}, {130, 260}, {107, 201}});
    ASSERT_EQ(m.model.prepare(), base::S_OK);
    const CPKVDFRegion& region = *m.layer->rootRegion;
    const SPRegionGeometryConfig& g = region.geometryConfig;
    EXPECT_EQ(g.bw, 0);
    EXPECT_EQ(g.bh, 0);
    EXPECT_EQ(g.bx, base::bitsNeeded(30));
    EXPECT_EQ(g.by, base::bitsNeeded(60));
    const SPFileGeometryConfig& file = m.model.getGeometryConfig();
    // A fixed part of 20 bits, two fields of file-wide width and one pair of region-wide width
    // come first, then one offset pair for each of the three points. The sum is rounded up to
    // whole bytes.
    const std::size_t bits = 20 + file.bitsX + file.bitsY + g.bx + g.by + 3 * (g.bx + g.by);
    EXPECT_EQ(g.bytes.size(), (bits + 7) / 8);
    // The first box by hand: after the header, slot 1's x and y offsets.
    base::SPBitReader reader(base::ByteView(g.bytes.data(), g.bytes.size()),
                             static_cast<std::uint32_t>(20 + file.bitsX + file.bitsY + g.bx + g.by));
    std::uint32_t dx = 0, dy = 0;
    EXPECT_EQ(reader.read(g.bx, dx), base::S_OK);
    EXPECT_EQ(reader.read(g.by, dy), base::S_OK);
    // Which point gets index 1 is up to the numbering, so the expected offsets are taken from the
    // object found there, less the corner at 100, 200.
    const SPBoxW first = region.indexedObjects.at(1)->getBoundingBox();
    EXPECT_EQ(dx, static_cast<std::uint32_t>(first.minX - 100));
    EXPECT_EQ(dy, static_cast<std::uint32_t>(first.minY - 200));
}

// The layer lists code 20 before 10, but numbering goes by ascending code: indexes 1 and 2 go to
// code 10, 3 and 4 to code 20. The 7 given to the model comes back as the last part of the final
// ids.
TEST(RegionTree, ObjectsAreNumberedByFeatureCodeThenLargestFirst) {
    CPKVDFFile model(23, 7);
    CPKVDFLayer* layer = model.addLayer(4, 16);
    layer->featureCodes = {20, 10};
    const std::uint16_t codes[] = {20, 10, 20, 10};
    for (std::uint32_t i = 0; i < 4; ++i) {
        auto poi = std::make_unique<CPPOIW>(CPId(1, i + 1, 1, 0), codes[i]);
        poi->position = CPPointGeomW(static_cast<int>(i), 0);
        std::unique_ptr<CPObjectW> object = std::move(poi);
        base::ignoreResult(model.addObject(object), "setup: the checks that follow see what it did");
    }
    ASSERT_EQ(model.prepare(), base::S_OK);
    const CPKVDFRegion& region = *layer->rootRegion;
    ASSERT_EQ(region.indexedObjects.size(), 4u);
    EXPECT_EQ(region.indexedObjects.at(1)->featureCode, 10);
    EXPECT_EQ(region.indexedObjects.at(3)->featureCode, 20);
    EXPECT_EQ(region.featureCodeTable, (std::map<std::uint16_t, std::uint16_t>{{10, 2}, {20, 2}}));
    EXPECT_EQ(region.indexedObjects.at(2)->getFinalId(), makeObjectId(1, 2, 7));
}

TEST(RegionTree, AnObjectReachingIntoTheOtherHalfLeavesAGhostThere) {
    // A wide object (its box spans the split) among points.
    class CPWideW : public CPPOIW {
    public:
        using CPPOIW::CPPOIW;
        SPBoxW getBoundingBox() const override { return SPBoxW(position.x - 1000, 0, position.x + 1000, 0); }
        bool intersects(const SPBoxW& r) const override { return getBoundingBox().intersects(r); }
    };
    CPKVDFFile model(23, 0);
    CPKVDFLayer* layer = model.addLayer(4, 16);
    layer->featureCodes = {7311};
    for (std::uint32_t i = 0; i < 401; ++i) {
        std::unique_ptr<CPPOIW> poi = i == 0 ? std::make_unique<CPWideW>(CPId(1, 1, 1, 0), 7311)
                                             : std::make_unique<CPPOIW>(CPId(1, i + 1, 1, 0), 7311);
        // The keys are 10, 20, up to 4000, with 2000 twice, so element 200 is 2000 and the split
        // falls there. The wide object's centre at 2000 goes left, while its box from 1000 to 3000
        // reaches into the right half, which begins at 2001.
        poi->position = CPPointGeomW(i == 0 ? 2000 : static_cast<int>(i) * 10, 0);
        std::unique_ptr<CPObjectW> object = std::move(poi);
        base::ignoreResult(model.addObject(object), "setup: the checks that follow see what it did");
    }
    ASSERT_EQ(model.prepare(), base::S_OK);
    const CPKVDFRegion& root = *layer->rootRegion;
    ASSERT_TRUE(root.left);
    int ghosts = 0;
    for (const auto& entry : root.right->indexedObjects)
        if (entry.second->isGhost()) {
            ++ghosts;
            auto* ghost = static_cast<CPGhostW*>(entry.second);
            // A ghost must carry the final id of its target, which is known once the target's
            // region and index are numbered. The region's number stands in the bits from 17 up,
            // and here it is the left child's.
            EXPECT_EQ(ghost->targetId, ghost->getTarget()->getFinalId());
            EXPECT_EQ(ghost->getTarget()->getFinalId() >> 17, static_cast<std::uint32_t>(root.left->number));
        }
    EXPECT_EQ(ghosts, 1);
}

TEST(RegionTree, AnObjectSortsByItsOwnCentreWhereThatIsNotItsBoxs) {
    // A row of points, the first of which sorts by a centre at the far end of
    // the row, as an admin unit's label may stand away from its outline.
    class CPLabelledW : public CPPOIW {
    public:
        using CPPOIW::CPPOIW;
        // The box still comes from the position, so the first point's centre at 4000 and its box
        // at 0 lie at opposite ends of the row.
        base::SPIntPoint getCenter() const override { return label; }
        base::SPIntPoint label;
    };
    CPKVDFFile model(23, 0);
    CPKVDFLayer* layer = model.addLayer(4, 16);
    layer->featureCodes = {7311};
    std::vector<CPLabelledW*> points;
    for (int i = 0; i < 401; ++i) {
        auto poi = std::make_unique<CPLabelledW>(CPId(1, static_cast<std::uint32_t>(i) + 1, 1, 0), 7311);
        poi->position = CPPointGeomW(i * 10, 0);
        poi->label = base::SPIntPoint(i == 0 ? 4000 : i * 10, 0);
        points.push_back(poi.get());
        std::unique_ptr<CPObjectW> object = std::move(poi);
        base::ignoreResult(model.addObject(object), "setup: the checks that follow see what it did");
    }
    ASSERT_EQ(model.prepare(), base::S_OK);
    const CPKVDFRegion& root = *layer->rootRegion;
    ASSERT_TRUE(root.left && root.right);
    // Element 200 of the centres 10, 20, ..., 4000, 4000 is x = 2000.
    EXPECT_EQ(root.left->boundingBox, SPBoxW(0, 0, 2000, 0));
    const auto regionOf = [](const CPLabelledW* p) { return static_cast<std::int32_t>(p->getFinalId() >> 17); };
    // The first point lies within the left box but belongs to the right region by its label. Point
    // 200 has the split value 2000 as its centre and stays left; point 201 at 2010 is the first to
    // go right.
    EXPECT_EQ(regionOf(points[0]), root.right->number);
    EXPECT_EQ(regionOf(points[1]), root.left->number);
    EXPECT_EQ(regionOf(points[200]), root.left->number);
    EXPECT_EQ(regionOf(points[201]), root.right->number);
}

TEST(RegionTree, AnUndoneSplitGathersTheLeavesInOrderAndSplitsAlikeAgain) {
    // Points along a line, every 50th of them wide enough to reach over the
    // split values around it, so that ghosts take part in later splits; and
    // a heap of points on one spot, which no split can part.
    std::vector<std::unique_ptr<CPPOIW>> objects;
    for (std::uint32_t i = 0; i < 2000; ++i) {
        auto poi = i % 50 == 0 ? std::make_unique<CPWideW>(CPId(1, i + 1, 1, 0), 7311)
                               : std::make_unique<CPPOIW>(CPId(1, i + 1, 1, 0), 7311);
        // Every seventh point stands at y 3000. This gives the tree height as well as width, so
        // regions that have become narrow can be split on y.
        poi->position = CPPointGeomW(static_cast<int>(i) * 10, i % 7 == 0 ? 3000 : 0);
        objects.push_back(std::move(poi));
    }
    for (std::uint32_t i = 0; i < 600; ++i) {
        auto poi = std::make_unique<CPPOIW>(CPId(1, 5000 + i, 1, 0), 7311);
        poi->position = CPPointGeomW(25000, 500);
        objects.push_back(std::move(poi));
    }
    // The objects of the leaves, leaf after leaf from the left, and the
    // regions with the objects and ghosts of each, in the order of a walk.
    const auto leafOrder = [](const CPKVDFRegion& root) {
        // Inner regions add nothing to the list, since a split hands their entries down to the
        // children.
        std::vector<std::int64_t> ids;
        std::vector<const CPKVDFRegion*> pending{&root};
        while (!pending.empty()) {
            const CPKVDFRegion* region = pending.back();
            pending.pop_back();
            for (const auto& entry : region->sorted) ids.push_back(entry.object()->id.asInt64());
            if (region->right) pending.push_back(region->right.get());
            if (region->left) pending.push_back(region->left.get());
        }
        return ids;
    };
    const auto shape = [](const CPKVDFRegion& root) {
        std::vector<std::tuple<SPBoxW, std::size_t, std::size_t>> regions;
        std::vector<const CPKVDFRegion*> pending{&root};
        while (!pending.empty()) {
            const CPKVDFRegion* region = pending.back();
            pending.pop_back();
            regions.emplace_back(region->boundingBox, region->sorted.size(), region->ghosts.size());
            if (region->right) pending.push_back(region->right.get());
            if (region->left) pending.push_back(region->left.get());
        }
        return regions;
    };
    // A capacity of 37 makes a much deeper tree than the usual one. The later step to 3 * capacity
    // / 2 turns it into 55, as 111 / 2 is rounded down.
    for (const std::int32_t capacity : {kRegionCapacity, std::int32_t{37}}) {
        SCOPED_TRACE(capacity);
        // Declared ahead of the region that refers to it, so that it is destroyed after that
        // region.
        CPKVDFRegion::GhostStore ghosts;
        CPKVDFRegion root(ghosts, 0, capacity, 0);
        for (const auto& object : objects) ASSERT_EQ(root.addObject(object.get()), base::S_OK);
        ASSERT_EQ(root.sortObjects(), base::S_OK);
        ASSERT_EQ(root.split(), base::S_OK);
        EXPECT_GT(root.countRegions(), 3);
        EXPECT_FALSE(ghosts.empty());
        const std::vector<std::int64_t> leaves = leafOrder(root);
        const auto regions = shape(root);

        // Folds the tree back into its root. The objects take the order of the leaves, and ghosts
        // are dropped, because the next split makes its own.
        root.gatherLeaves();
        EXPECT_EQ(root.countRegions(), 1);
        EXPECT_TRUE(root.ghosts.empty());
        EXPECT_EQ(leafOrder(root), leaves);
        // Splitting again from the leaves' order makes the same regions: a
        // split's medians do not depend on the order of its entries.
        ghosts.clear();
        ASSERT_EQ(root.split(), base::S_OK);
        EXPECT_EQ(shape(root), regions);

        // At another capacity the gathered objects split as they would
        // have from the start.
        root.gatherLeaves();
        root.capacity = 3 * capacity / 2;
        ghosts.clear();
        ASSERT_EQ(root.split(), base::S_OK);
        CPKVDFRegion::GhostStore freshGhosts;
        // The yardstick for the changed capacity: the same objects, put in afresh and split once
        // at that capacity.
        CPKVDFRegion fresh(freshGhosts, 0, 3 * capacity / 2, 0);
        for (const auto& object : objects) ASSERT_EQ(fresh.addObject(object.get()), base::S_OK);
        ASSERT_EQ(fresh.sortObjects(), base::S_OK);
        ASSERT_EQ(fresh.split(), base::S_OK);
        EXPECT_EQ(shape(root), shape(fresh));
        EXPECT_EQ(ghosts.size(), freshGhosts.size());
    }
}

TEST(RegionTree, ATreeKeptInOrderOnlyNumbersAsItsEntriesWould) {
    // Points of two codes and a few sizes, so that many rank alike and only
    // the order the regions hold them in tells them apart; every 40th wide
    // enough to leave ghosts.
    std::vector<std::unique_ptr<CPPOIW>> objects;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        const auto code = static_cast<std::uint16_t>(i % 3 == 0 ? 20 : 10);
        auto poi = i % 40 == 0 ? std::make_unique<CPWideW>(CPId(1, i + 1, 1, 0), code)
                               : std::make_unique<CPPOIW>(CPId(1, i + 1, 1, 0), code);
        // 37 and 3000 have no common factor, so i * 37 % 3000 takes each value from 0 to 2999
        // once. The points get places of their own, but not in the order of their ids.
        poi->position = CPPointGeomW(static_cast<int>(i * 37 % 3000) * 10, 0);
        objects.push_back(std::move(poi));
    }
    // Each data region's number and, by index, the id of what it holds (a
    // ghost's negated target's).
    const auto numbering = [](CPKVDFRegion& root) {
        // One counter runs through both calls, so the empty regions are numbered after the data
        // regions. Object ids come last, since they contain the number of the region.
        std::int32_t counter = 1;
        std::vector<CPKVDFRegion*> data, empty;
        EXPECT_EQ(root.renumDataRegion(counter, data), base::S_OK);
        EXPECT_EQ(root.renumEmptyRegion(counter, empty), base::S_OK);
        CPIdTranslation translation;
        EXPECT_EQ(root.renumObjectIds(translation), base::S_OK);
        std::vector<std::pair<std::int32_t, std::vector<std::int64_t>>> regions;
        for (const CPKVDFRegion* region : data) {
            std::vector<std::int64_t> held;
            for (const auto& [index, object] : region->indexedObjects) {
                const auto* ghost = dynamic_cast<const CPGhostW*>(object);
                // The minus sign keeps a ghost from being mistaken for the object it stands for.
                held.push_back(ghost ? -ghost->getTarget()->id.asInt64() : object->id.asInt64());
            }
            regions.emplace_back(region->number, held);
        }
        return regions;
    };
    const auto place = [&](CPKVDFRegion& root) {
        for (const auto& object : objects) ASSERT_EQ(root.addObject(object.get()), base::S_OK);
        ASSERT_EQ(root.sortObjects(), base::S_OK);
        ASSERT_EQ(root.split(), base::S_OK);
    };
    // Numbered from the entries, and from the order kept in their place.
    CPKVDFRegion::GhostStore ghosts, keptGhosts;
    CPKVDFRegion entries(ghosts, 0, kRegionCapacity, 0), kept(keptGhosts, 0, kRegionCapacity, 0);
    place(entries);
    place(kept);
    ASSERT_FALSE(keptGhosts.empty());
    // Done after the split and before the numbering, which must then manage with the order of the
    // objects alone. The counts of objects and regions must not change by it.
    kept.keepOrderOnly();
    EXPECT_EQ(kept.countObjects(), entries.countObjects());
    EXPECT_EQ(kept.countRegions(), entries.countRegions());
    const auto expected = numbering(entries);
    ASSERT_GT(expected.size(), 4u);
    EXPECT_EQ(numbering(kept), expected);

    // What is kept is the order alone: gathering it leaves nothing to split.
    CPKVDFRegion::GhostStore againGhosts;
    CPKVDFRegion again(againGhosts, 0, kRegionCapacity, 0);
    place(again);
    again.keepOrderOnly();
    // The entries a further split would need are gone after keepOrderOnly, so folding the tree
    // leaves a lone region without data.
    again.gatherLeaves();
    EXPECT_EQ(again.countObjects(), 0);
    EXPECT_EQ(again.countRegions(), 1);
    EXPECT_FALSE(again.hasData());
}

TEST(RegionTree, ALargeTreeSplitsAsOneWalkOfItWould) {
    // Points scattered over a square, every second one a tall thin bar: the
    // top splits, which run across the threads, part tens of thousands of
    // entries and pass on tens of thousands of ghosts. A plain recursive
    // split, written out here from the rules, is the oracle.
    class CPBarW : public CPPOIW {
    public:
        using CPPOIW::CPPOIW;
        SPBoxW getBoundingBox() const override {
            return SPBoxW(position.x - 1, position.y - 400000, position.x + 1, position.y + 400000);
        }
        bool intersects(const SPBoxW& r) const override { return getBoundingBox().intersects(r); }
    };
    std::vector<std::unique_ptr<CPPOIW>> objects;
    std::uint32_t seed = 12345;
    // A generator with a fixed seed, so that each run tests the same points. The unsigned product
    // wraps by definition, and the shift leaves at most 20 bits, which fit an int before the
    // remainder is taken.
    const auto next = [&seed] { return static_cast<int>((seed = seed * 1103515245u + 12345u) >> 12) % 1000000; };
    for (std::uint32_t i = 0; i < 160000; ++i) {
        auto poi = i % 2 ? std::make_unique<CPBarW>(CPId(1, i + 1, 1, 0), 7311)
                         : std::make_unique<CPPOIW>(CPId(1, i + 1, 1, 0), 7311);
        // Drawn in a statement of its own because the order in which arguments are evaluated is
        // not fixed; with two calls in one argument list, x and y could change places between
        // compilers.
        const int x = next();
        poi->position = CPPointGeomW(x, next());
        objects.push_back(std::move(poi));
    }
    constexpr std::int32_t kCapacity = 5000;

    struct Entry {
        base::SPIntPoint center;
        SPBoxW box;
        std::int64_t id;
    };
    using Region = RegionIds;
    std::vector<Region> expected;
    std::size_t ghostsBelowTheRoot = 0;
    // Takes a region's box, the entries it owns, its ghosts, the number of fruitless splits
    // leading to it and its depth. It appends regions to expected in pre-order, as regionsOf does,
    // so the two lists can be compared place by place.
    const std::function<void(SPBoxW, std::vector<Entry>, std::vector<Entry>, int, int)> reference =
        [&](SPBoxW box, std::vector<Entry> owned, std::vector<Entry> ghosts, int stalled, int depth) {
            const std::size_t n = owned.size() + ghosts.size();
            // A region is a leaf when its entries fit, or when two splits in a row have each
            // passed the full number of entries on to the child. The second rule ends the
            // recursion for entries that cannot be parted.
            if (n <= static_cast<std::size_t>(kCapacity) || stalled >= 2) {
                std::vector<std::int64_t> ownedIds, ghostIds;
                for (const Entry& e : owned) ownedIds.push_back(e.id);
                for (const Entry& e : ghosts) ghostIds.push_back(e.id);
                expected.emplace_back(box, ownedIds, ghostIds);
                return;
            }
            // Reached by the root's children if they split further, so it sums up the ghosts the
            // second level of splits has to work on.
            if (depth == 1) ghostsBelowTheRoot += ghosts.size();
            expected.emplace_back(box, std::vector<std::int64_t>{}, std::vector<std::int64_t>{});
            const bool onY = box.height() >= box.width();
            const auto key = [onY](const Entry& e) { return onY ? e.center.y : e.center.x; };
            std::vector<std::int32_t> keys;
            for (const Entry& e : owned) keys.push_back(key(e));
            // Ghosts take part in choosing the split value just where fewer than two owned entries
            // are left.
            if (owned.size() < 2)
                for (const Entry& e : ghosts) keys.push_back(key(e));
            std::sort(keys.begin(), keys.end());
            // The lower median: 160000 keys give index 79999, and 401 would give 199. The max
            // keeps a single key at index 0, where 1 / 2 - 1 would wrap around.
            const std::int32_t at = keys[std::max<std::size_t>(keys.size() / 2, 1) - 1];
            SPBoxW l = box, r = box;
            (onY ? l.maxY : l.maxX) = at;
            (onY ? r.minY : r.minX) = at + 1;
            std::vector<Entry> lo, ro, lg, rg;
            // Ghosts made by this split are put ahead of those handed down from above. The id
            // lists are compared in order, so the order of these loops is part of what is
            // expected.
            for (const Entry& e : owned) (key(e) > at ? ro : lo).push_back(e);
            for (const Entry& e : lo)
                if (e.box.intersects(r)) rg.push_back(e);
            for (const Entry& e : ro)
                if (e.box.intersects(l)) lg.push_back(e);
            for (const Entry& e : ghosts) {
                // A ghost from above follows its centre to one side and is added to the other as
                // well if its box reaches there, so one ghost can become two.
                const bool right = key(e) > at;
                (right ? rg : lg).push_back(e);
                if (e.box.intersects(right ? l : r)) (right ? lg : rg).push_back(e);
            }
            // A child with as many entries as its parent shows that the split gained nothing. A
            // split that does change the number sets the count back to 0.
            const int ls = lo.size() + lg.size() == n ? stalled + 1 : 0;
            const int rs = ro.size() + rg.size() == n ? stalled + 1 : 0;
            reference(l, std::move(lo), std::move(lg), ls, depth + 1);
            reference(r, std::move(ro), std::move(rg), rs, depth + 1);
        };

    CPKVDFRegion::GhostStore store;
    CPKVDFRegion root(store, 0, kCapacity, 0);
    std::vector<Entry> all;
    for (const auto& object : objects) {
        ASSERT_EQ(root.addObject(object.get()), base::S_OK);
        all.push_back({object->getCenter(), object->getBoundingBox(), object->id.asInt64()});
    }
    ASSERT_EQ(root.sortObjects(), base::S_OK);
    // Called once all objects are in, because the root's box must cover them by then.
    reference(root.boundingBox, all, {}, 0, 0);
    // The top splits pass on enough ghosts to be worked in pieces.
    ASSERT_GT(ghostsBelowTheRoot, 40000u);
    ASSERT_EQ(root.split(), base::S_OK);

    const std::vector<Region> got = regionsOf(root);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(got[i] == expected[i]);
    }
}

TEST(RegionTree, LayersSplitTogetherGrowTheTreesEachWouldAlone) {
    // Three layers of points and tall bars: a large one whose top splits
    // run across the threads, one that grows past the level-by-level part,
    // and one that stays whole. Split side by side, each tree has the
    // regions, objects and ghosts of its own split.
    class CPBarW : public CPPOIW {
    public:
        using CPPOIW::CPPOIW;
        SPBoxW getBoundingBox() const override {
            return SPBoxW(position.x - 1, position.y - 3000, position.x + 1, position.y + 3000);
        }
        bool intersects(const SPBoxW& r) const override { return getBoundingBox().intersects(r); }
    };
    std::uint32_t seed = 777;
    const auto next = [&seed] { return static_cast<int>((seed = seed * 1103515245u + 12345u) >> 12) % 100000; };
    std::vector<std::unique_ptr<CPPOIW>> objects;
    const std::vector<std::pair<std::uint32_t, std::int32_t>> layers{{40000, 400}, {3000, 40}, {50, 400}};
    std::vector<std::vector<CPPOIW*>> ofLayer;
    std::uint32_t id = 0;
    for (const auto& [count, capacity] : layers) {
        ofLayer.emplace_back();
        // The id runs on from layer to layer, so no two objects share one, while i starts anew and
        // makes every third object a bar.
        for (std::uint32_t i = 0; i < count; ++i, ++id) {
            auto poi = i % 3 ? std::make_unique<CPPOIW>(CPId(1, id + 1, 1, 0), 7311)
                             : std::make_unique<CPBarW>(CPId(1, id + 1, 1, 0), 7311);
            const int x = next();
            poi->position = CPPointGeomW(x, next());
            ofLayer.back().push_back(poi.get());
            objects.push_back(std::move(poi));
        }
    }
    // The roots made by one call share a store, so its size is the number of ghosts in all the
    // layers together. Both calls use the same objects.
    const auto rootsOf = [&](CPKVDFRegion::GhostStore& store) {
        std::vector<std::unique_ptr<CPKVDFRegion>> roots;
        for (std::size_t l = 0; l < layers.size(); ++l) {
            roots.push_back(std::make_unique<CPKVDFRegion>(store, 0, layers[l].second, 0));
            for (CPPOIW* object : ofLayer[l]) EXPECT_EQ(roots.back()->addObject(object), base::S_OK);
            EXPECT_EQ(roots.back()->sortObjects(), base::S_OK);
        }
        return roots;
    };
    CPKVDFRegion::GhostStore aloneGhosts, togetherGhosts;
    auto alone = rootsOf(aloneGhosts);
    auto together = rootsOf(togetherGhosts);
    for (auto& root : alone) ASSERT_EQ(root->split(), base::S_OK);
    std::vector<CPKVDFRegion*> roots;
    for (auto& root : together) roots.push_back(root.get());
    ASSERT_EQ(CPKVDFRegion::splitAll(roots), base::S_OK);
    // Seven full levels of a binary tree have 127 regions, so a larger tree reaches at least an
    // eighth level. The third layer has 50 objects for a capacity of 400 and does not split.
    EXPECT_GT(alone[0]->countRegions(), 127);
    EXPECT_GT(alone[1]->countRegions(), 127);
    EXPECT_EQ(alone[2]->countRegions(), 1);
    EXPECT_FALSE(aloneGhosts.empty());
    EXPECT_EQ(togetherGhosts.size(), aloneGhosts.size());
    for (std::size_t l = 0; l < layers.size(); ++l) {
        SCOPED_TRACE(l);
        EXPECT_TRUE(regionsOf(*together[l]) == regionsOf(*alone[l]));
    }
}

TEST(RegionTree, TheObjectIndexKeepsTakenIndexesInOrderAroundItsHoles) {
    CPPOIW a(CPId(1, 1, 1, 0), 7311), b(CPId(1, 2, 1, 0), 7311), c(CPId(1, 3, 1, 0), 7311);
    CPRegionObjectIndex index;
    EXPECT_TRUE(index.emplace(5, &c));
    EXPECT_TRUE(index.emplace(2, &a));
    // A refused emplace leaves the first object in place, as the listing below shows with a at 2.
    EXPECT_FALSE(index.emplace(2, &b)) << "a taken index";
    // Reading through [] gives a null slot instead of an error, and the slot can be filled by
    // assignment. Slots 1 and 4 stay empty and are left out of iteration and size.
    EXPECT_EQ(index[3], nullptr) << "made empty";
    index[3] = &b;
    std::vector<std::pair<std::int32_t, CPSpatialObjectW*>> seen(index.begin(), index.end());
    EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, CPSpatialObjectW*>>{{2, &a}, {3, &b}, {5, &c}}));
    EXPECT_EQ(index.size(), 3u);
    EXPECT_EQ(index.begin()->first, 2);
    EXPECT_EQ(index.rbegin()->first, 5);
    EXPECT_EQ(std::next(index.rbegin())->second, &b);
    EXPECT_EQ(index.at(5), &c);
    // Unlike [], at() throws for holes, and also for 6, which lies beyond the last taken index.
    for (const std::int32_t hole : {0, 1, 4, 6}) EXPECT_THROW(index.at(hole), std::out_of_range) << hole;
    // Valid indexes run from 1 to kMaxObjectsPerRegion. Outside them emplace returns false, while
    // [] throws.
    for (const std::int32_t outside : {0, -1, kMaxObjectsPerRegion + 1}) {
        EXPECT_FALSE(index.emplace(outside, &a)) << outside;
        EXPECT_THROW(index[outside], std::out_of_range) << outside;
    }
    EXPECT_TRUE(index.emplace(kMaxObjectsPerRegion, &a));
    EXPECT_EQ(index.size(), 4u);
}

TEST(RegionTree, TheObjectIndexTakesAWholeOrderOnlyWhenEmpty) {
    CPPOIW a(CPId(1, 1, 1, 0), 7311), b(CPId(1, 2, 1, 0), 7311), c(CPId(1, 3, 1, 0), 7311);
    CPRegionObjectIndex index;
    std::vector<CPSpatialObjectW*> order{&b, &a, &c};
    // Noted before the move, to show that adopt takes the vector's memory over and does not copy
    // the pointers. The first pointer becomes index 1.
    const CPSpatialObjectW* const* storage = order.data();
    ASSERT_TRUE(index.adopt(std::move(order)));
    std::vector<std::pair<std::int32_t, CPSpatialObjectW*>> seen(index.begin(), index.end());
    EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, CPSpatialObjectW*>>{{1, &b}, {2, &a}, {3, &c}}));
    EXPECT_EQ(index.size(), 3u);
    EXPECT_EQ(&index[1], storage) << "the order's storage is the index's";
    EXPECT_TRUE(index.emplace(4, &a));

    std::vector<CPSpatialObjectW*> more{&c};
    // Adopting would replace or mix with what is there, so it is refused and the four objects
    // stay.
    EXPECT_FALSE(index.adopt(std::move(more))) << "an index holding objects";
    EXPECT_EQ(index.size(), 4u);

    CPRegionObjectIndex tooMany;
    // One more than the highest index allowed. The order is refused as a whole, not cut short, and
    // the index stays empty.
    std::vector<CPSpatialObjectW*> big(static_cast<std::size_t>(kMaxObjectsPerRegion) + 1, &a);
    EXPECT_FALSE(tooMany.adopt(std::move(big)));
    EXPECT_TRUE(tooMany.empty());
}
