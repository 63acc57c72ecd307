/*
 * Checks the quad tree that holds map objects by their boxes, and the index that fills it from the
 * data for a window and a scale step. A load returns groups of objects by feature code, and the
 * index decides whether its square still covers the window, has to grow or has to move. The random
 * test compares whole answers with a plain scan, while the others pin down single steps: squaring,
 * growing, splitting and taking nodes from the pool. Rectangles are written left, top, right,
 * bottom, with the top being the larger y.
 */
#include "device/engine3d/quad_tree.h"

#include <gtest/gtest.h>

#include <random>

#include "base/memory/block_memory.h"

#include "scene_fakes.h"

using namespace device;
using namespace scenetest;

namespace {

constexpr int kStep = 10000;

/// The ids of the objects of one feature code that a query returned, sorted.
std::map<std::uint16_t, std::multiset<data::IDObject_t>> grouped(SPQuadTreeGroup* groups, int count) {
    // Multisets keep duplicates, so an object returned twice makes the comparison fail instead of
    // going unnoticed.
    std::map<std::uint16_t, std::multiset<data::IDObject_t>> out;
    for (int g = 0; g < count; ++g)
        for (std::uint32_t i = 0; i < groups[g].objectCount; ++i) {
            data::IDObject_t id = 0;
            // Empty places in a group are skipped, and a group without objects leaves no key in
            // the map.
            if (groups[g].objects[i]) out[groups[g].featureCode].insert(*groups[g].objects[i]->getId(&id));
        }
    return out;
}

/// What a query must return: every object of a drawn code whose box meets the rectangle.
std::map<std::uint16_t, std::multiset<data::IDObject_t>> bruteForce(const TestCollection& data, const SPQuadRect& rect,
                                                                    const std::set<std::uint16_t>& drawn) {
    std::map<std::uint16_t, std::multiset<data::IDObject_t>> out;
    for (const auto& object : data.objects()) {
        const auto* o = static_cast<TestObject*>(object.get());
        if (!drawn.count(o->code)) continue;
        // The comparisons are strict, so a box that merely touches the edge of the window counts
        // as meeting it. The tree has to treat edges the same way.
        if (o->box.right < rect.left || o->box.left > rect.right || o->box.top < rect.bottom ||
            o->box.bottom > rect.top)
            continue;
        out[o->code].insert(o->id);
    }
    return out;
}

// The lower left corner lies within the span, but the box may reach up to maxSize beyond it, and a
// size of 0 gives a line or a point. The braced list is evaluated left to right, so the height is
// drawn before the width and the sequence stays the same for a given seed.
SPQuadRect randomBox(std::mt19937& random, int x0, int y0, int span, int maxSize) {
    std::uniform_int_distribution<int> at(0, span), size(0, maxSize);
    const int x = x0 + at(random), y = y0 + at(random);
    return {x, y + size(random), x + size(random), y};
}

}  // namespace

// The shorter side is stretched about its centre. For the box 10 wide and 4 high the centre is y =
// 2, and half of 10 on either side gives 7 and -3. An odd side is raised by one for the
// calculation, but the longer side itself is returned unchanged, so a width of 9 comes back with a
// height of 10. In the last case the height 3 becomes 4, which puts the centre at 302 and the
// edges at 352 and 252.
TEST(QuadTreeSquare, KeepsTheLongerSideAboutTheCentre) {
    struct Case {
        SPQuadRect in, out;
    } cases[] = {
        {{0, 10, 10, 0}, {0, 10, 10, 0}},              // already square
        {{0, 4, 10, 0}, {0, 7, 10, -3}},               // wide: centred vertically
        {{0, 10, 4, 0}, {-3, 10, 7, 0}},               // tall: centred horizontally
        {{0, 4, 9, 0}, {0, 7, 9, -3}},                 // odd width raised to 10
        {{100, 303, 200, 300}, {100, 352, 200, 252}},  // odd height: centre from the raised top
    };
    for (const Case& c : cases) {
        const SPQuadRect got = makeSquare(c.in);
        EXPECT_EQ(got, c.out) << got.left << ' ' << got.top << ' ' << got.right << ' ' << got.bottom;
    }
}

// Random objects, many more than a leaf holds, queried with random windows while the view wanders and the scale
// changes, against a plain scan of the data.
TEST(QuadTree, AnswersEveryWindowLikeAScanOfTheData) {
    // The fixed seed repeats the same data and windows in each run, so a failing round can be
    // reproduced.
    std::mt19937 random(20261228);
    TestDataSet set(3, {0, 0, 400000, 400000});
    const std::set<std::uint16_t> drawn = {2001, 2002, 2003};
    data::IDObject_t next = 1;
    auto addObjects = [&](int n, int x0, int y0, int span, int size) {
        std::uniform_int_distribution<int> code(0, 3);
        for (int i = 0; i < n; ++i) {
            const std::uint16_t c = static_cast<std::uint16_t>(2001 + code(random));  // 2004 is not drawn
            set.region->add(makeObject(c, next++, randomBox(random, x0, y0, span, size)));
        }
    };
    addObjects(14000, 10000, 10000, 20000, 300);  // dense: leaves split, some objects straddle quarters
    addObjects(3000, 0, 0, 400000, 20000);        // sparse and large
    // This object covers the whole region and its code is among those the source lists, so every
    // window would return it if the index loaded that code from the data.
    set.region->add(makeObject(kRouteFeatureCode, next++, {0, 400000, 400000, 0}));

    FixedCodes codes({2001, 2002, 2003, kRouteFeatureCode});
    CPQuadTreeIndex index;
    index.setDataSource(&codes);
    // A window can start at 380000 and be 60000 wide, so some reach past the edge of the data at
    // 400000.
    std::uniform_int_distribution<int> start(0, 380000), size(100, 60000);
    int step = kStep;
    for (int round = 0; round < 60; ++round) {
        if (round == 20) step = 20000;  // a new scale step starts the tree over
        if (round == 40) {
            // Objects vanish from the data; a cleared index reloads without them.
            set.region->clear();
            addObjects(6000, 15000, 15000, 10000, 200);
            index.clear(false);
        }
        // The first ten windows move by 500 east and 300 north, so neighbouring ones can overlap
        // and reuse or extend the tree. The later ones jump at random.
        const int x = round < 10 ? 12000 + 500 * round : start(random);
        const int y = round < 10 ? 12000 + 300 * round : start(random);
        const SPQuadRect window{x, y + size(random), x + size(random), y};
        SPQuadTreeGroup* groups = nullptr;
        int count = 0;
        const int total = index.load(window, step, &groups, &count, nullptr, 0.0);
        const auto expected = bruteForce(*set.region, window, drawn);
        auto got = grouped(groups, count);
        ASSERT_EQ(got.count(kRouteFeatureCode), 0u) << "the route's own code is never loaded";
        // The scan knows nothing of the GPS trace, so its code is taken out before the comparison.
        got.erase(kGpsTraceFeatureCode);
        ASSERT_EQ(got, expected) << "round " << round;
        std::size_t n = 0;
        for (const auto& [code, ids] : expected) n += ids.size();
        // The returned total has to match the number of objects in the groups of drawn codes.
        EXPECT_EQ(total, static_cast<int>(n));
    }
}

TEST(QuadTree, ASecondLoadOfTheSameWindowReturnsTheSameGroupsWithoutLoading) {
    TestDataSet set(3, {0, 0, 100000, 100000});
    set.region->add(makeObject(2001, 1, {100, 200, 200, 100}, 401));
    set.region->add(makeObject(2002, 2, {150, 250, 250, 150}, 402));
    FixedCodes codes({2001, 2002});
    CPQuadTreeIndex index;
    index.setDataSource(&codes);
    SPQuadTreeGroup* groups = nullptr;
    int count = 0;
    const SPQuadRect window{0, 1000, 1000, 0};
    EXPECT_EQ(index.load(window, kStep, &groups, &count, nullptr, 0.0), 2);
    // The return value counts objects and this one counts groups: two fixed groups that are empty
    // here, and one for each of the two codes.
    ASSERT_EQ(count, 4);
    // The route and the GPS trace come first, then the codes in order of first appearance.
    EXPECT_EQ(groups[0].featureCode, kRouteFeatureCode);
    EXPECT_EQ(groups[0].classId, features::kClassRouteCalculator);
    EXPECT_EQ(groups[1].featureCode, kGpsTraceFeatureCode);
    EXPECT_EQ(groups[1].classId, features::kClassGPSTrace);
    EXPECT_EQ(groups[2].featureCode, 2001);
    EXPECT_EQ(groups[2].classId, 401);
    EXPECT_EQ(groups[3].classId, 402);
    EXPECT_EQ(index.loadCount(), 1);
    SPQuadTreeGroup* again = nullptr;
    EXPECT_EQ(index.load(window, kStep, &again, &count, nullptr, 0.0), 2);
    EXPECT_EQ(index.loadCount(), 1);
    // The same array comes back, not merely equal contents.
    EXPECT_EQ(again, groups);
    EXPECT_EQ(count, 4);
}

TEST(QuadTree, SeededGroupsCarryTheRouteBoxWidenedToTheMinimum) {
    TestDataSet set(3, {0, 0, 100000, 100000});
    FixedCodes codes({2001});
    // Static storage lets the lambda below return the route without capturing it.
    static CPSmartPtr<data::CPObject> route =
        makeObject(kRouteFeatureCode, 77, {0, 0, 0, 0}, features::kClassRouteCalculator);
    SPSceneOverlaySource source;
    source.route = [] { return route; };
    source.routeBounds = [](base::SPDRect* out) {
        out->set(1000, 90000, 61000, 80000);  // 60000 wide, 10000 high
        return true;
    };
    setSceneOverlaySource(source);
    CPQuadTreeIndex index;
    index.setDataSource(&codes);
    SPQuadTreeGroup* groups = nullptr;
    int count = 0;
    // The route is in its group but is not part of the total, which covers loaded objects.
    EXPECT_EQ(index.load({0, 1000, 1000, 0}, kStep, &groups, &count, nullptr, 0.0), 0);
    // The source is global, so it is taken back before the first fatal check. A failure there
    // would leave the function with the route still registered for later tests.
    setSceneOverlaySource({});
    ASSERT_EQ(count, 2);
    EXPECT_EQ(groups[0].objectCount, 1u);
    EXPECT_EQ(groups[0].objects[0].get(), route.get());
    // The height of 10000 is widened to 25000 about the centre y = 85000, which gives 97500 and
    // 72500. The width of 60000 is large enough and stays.
    EXPECT_EQ(groups[0].bounds, (SPQuadRect{1000, 97500, 61000, 72500}));
    EXPECT_EQ(groups[0].objectBounds[0], groups[0].bounds);
    EXPECT_EQ(groups[1].objectCount, 0u) << "no GPS trace registered";
    // A static would otherwise hold the object until the program ends.
    route = nullptr;
}

TEST(QuadTree, NoDrawnCodesLoadsNothing) {
    TestDataSet set(3, {0, 0, 100000, 100000});
    FixedCodes codes({});
    CPQuadTreeIndex index;
    index.setDataSource(&codes);
    SPQuadTreeGroup* groups = nullptr;
    // Starts at a value other than 0 to show that the call writes it. Without drawn codes even the
    // route and trace groups are left out, and the data is not asked at all.
    int count = 9;
    EXPECT_EQ(index.load({0, 10, 10, 0}, kStep, &groups, &count, nullptr, 0.0), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(set.asked, 0);
}

TEST(QuadTree, AMoveEastAndNorthGrowsOnceThenReCentres) {
    TestDataSet set(3, {0, 0, 1000000, 1000000});
    FixedCodes codes({2001});
    CPQuadTreeIndex index;
    index.setDataSource(&codes);
    SPQuadTreeGroup* groups = nullptr;
    int count = 0;
    index.load({0, 1000, 1000, 0}, kStep, &groups, &count, nullptr, 0.0);
    EXPECT_EQ(index.loadedRect(), (SPQuadRect{0, 1000, 1000, 0}));
    index.load({500, 1500, 1500, 500}, kStep, &groups, &count, nullptr, 0.0);
    // The square doubled to the east and the north (the old one in its south-west quarter); it is loaded afresh.
    const CPQuadTree* root = index.root();
    EXPECT_EQ(root->m_nGrowCount, 1);
    EXPECT_EQ(root->m_rcBounds, (SPQuadRect{0, 2000, 2000, 0}));
    EXPECT_EQ(index.loadedRect(), root->m_rcBounds);
    EXPECT_EQ(index.loadCount(), 2);

    // Beyond the grown square but touching it: the grown root moves, at its first size, to the new centre.
    index.load({1800, 2500, 2600, 1700}, kStep, &groups, &count, nullptr, 0.0);
    // The root is fetched again, because the load may have replaced the node that the earlier
    // pointer refers to.
    root = index.root();
    EXPECT_TRUE(root->isLeaf());
    // The window's centre is (2200, 2100), and half of the side 2000 on either side gives 1200 to
    // 3200 and 1100 to 3100.
    EXPECT_EQ(root->m_rcBounds, (SPQuadRect{1200, 3100, 3200, 1100}));
    EXPECT_EQ(index.loadCount(), 3);

    // Wholly inside the square: nothing is loaded.
    index.load({1300, 3000, 3100, 1200}, kStep, &groups, &count, nullptr, 0.0);
    EXPECT_EQ(index.loadCount(), 3);
}

TEST(QuadTree, AFullLeafSplitsAndKeepsStraddlersAtTheSplitNode) {
    CPQuadTree node(0, {0, 1000, 1000, 0});
    data::IDObject_t id = 1;
    for (std::size_t i = 0; i < CPQuadTree::kLeafCapacity; ++i)
        node.insert(makeObject(2001, id++, {100, 100, 110, 90}), {100, 100, 110, 90});
    // Exactly the capacity still fits in a leaf, and the next insert splits it.
    EXPECT_TRUE(node.isLeaf());
    node.insert(makeObject(2001, id++, {400, 600, 600, 400}), {400, 600, 600, 400});  // across the centre
    ASSERT_FALSE(node.isLeaf());
    // The object across the centre (500, 500) fits into no quarter and stays at the node. The
    // others all lie in the south-west one, which is child 2.
    EXPECT_EQ(node.m_aObjects.size(), 1u);
    EXPECT_EQ(node.objectCount(), CPQuadTree::kLeafCapacity + 1);
    EXPECT_EQ(node.m_apChild[2]->m_rcBounds, (SPQuadRect{0, 500, 500, 0}));
    EXPECT_EQ(node.m_apChild[2]->objectCount(), CPQuadTree::kLeafCapacity);
    node.empty();
    EXPECT_TRUE(node.isLeaf());
    EXPECT_EQ(node.objectCount(), 0u);
    EXPECT_EQ(node.m_rcBounds, (SPQuadRect{0, 1000, 1000, 0}));
}

TEST(QuadTree, ALeafTooSmallToDivideKeepsGrowing) {
    // A box of side 1 has no whole-number halves, so the leaf has to take objects beyond its
    // capacity. The loop includes its upper bound and therefore inserts capacity + 11 objects.
    CPQuadTree node(0, {5, 6, 6, 5});
    for (std::size_t i = 0; i <= CPQuadTree::kLeafCapacity + 10; ++i)
        node.insert(makeObject(2001, static_cast<data::IDObject_t>(i + 1), {5, 5, 5, 5}), {5, 5, 5, 5});
    EXPECT_TRUE(node.isLeaf());
    EXPECT_EQ(node.objectCount(), CPQuadTree::kLeafCapacity + 11);
}

TEST(QuadTreePool, NodesComeFromTheirPoolAndGoBack) {
    auto& pool = CPQuadTree::objectPool();
    // The counts are compared with this starting value, since nodes from elsewhere may still be in
    // use.
    const auto before = pool.elementsInUse();
    auto* a = new CPQuadTree(0, {0, 10, 10, 0});
    auto* b = new CPQuadTree(1, {0, 10, 10, 0});
    EXPECT_EQ(pool.elementsInUse(), before + 2);
    delete b;
    auto* c = new CPQuadTree(2, {0, 10, 10, 0});
    EXPECT_EQ(c, b) << "the element given back last is reused first";
    delete c;
    delete a;
    EXPECT_EQ(pool.elementsInUse(), before);
    EXPECT_STREQ(pool.name(), "CPQuadTree");
}

TEST(QuadTreePool, ASplitWithoutMemoryKeepsTheObjectsInTheLeaf) {
    // The root is a local object and needs no pool element, so just its four children depend on
    // the pool.
    CPQuadTree node(0, {0, 1000, 1000, 0});
    for (std::size_t i = 0; i < CPQuadTree::kLeafCapacity; ++i)
        node.insert(makeObject(2001, static_cast<data::IDObject_t>(i + 1), {1, 2, 2, 1}), {1, 2, 2, 1});
    // Fill the pool's current blocks, then refuse every new block.
    std::vector<CPQuadTree*> filler;
    auto& pool = CPQuadTree::objectPool();
    // Takes elements until none is free. From then on a further node needs a new block.
    do filler.push_back(new CPQuadTree(0, {0, 1, 1, 0}));
    while (pool.freeElements() != 0);
    const base::BlockAllocator previous =
        base::setBlockAllocator({[](size_t) -> void* { return nullptr; }, [](void*) {}});
    // The new expression yields null here instead of throwing, and a split has to check for that.
    EXPECT_EQ(new CPQuadTree(0, {0, 1, 1, 0}), nullptr);
    node.insert(makeObject(2001, 99999, {1, 2, 2, 1}), {1, 2, 2, 1});
    // The real allocator comes back before the filler nodes are deleted, because the free function
    // of the refusing pair does nothing.
    base::setBlockAllocator(previous);
    // The checks from here on are not fatal, so the filler is returned to the pool even if one
    // fails.
    EXPECT_TRUE(node.isLeaf());
    EXPECT_EQ(node.objectCount(), CPQuadTree::kLeafCapacity + 1);
    for (CPQuadTree* n : filler) delete n;
}

// A wide window loads its whole square, so that a later window inside the square, which loads nothing, still
// finds the objects there.
TEST(QuadTree, AWindowInsideTheSquareButBesideTheFirstWindowFindsItsObjects) {
    TestDataSet set(3, {0, 0, 100000, 100000});
    set.region->add(makeObject(2001, 1, {500, 900, 510, 890}));  // above the first window, inside its square
    FixedCodes codes({2001});
    CPQuadTreeIndex index;
    index.setDataSource(&codes);
    SPQuadTreeGroup* groups = nullptr;
    int count = 0;
    // The window is 1000 wide and 200 high about y = 500, so its square reaches from 0 to 1000.
    // The object at 890 to 900 is loaded with the square but lies above the window, hence the 0.
    EXPECT_EQ(index.load({0, 600, 1000, 400}, kStep, &groups, &count, nullptr, 0.0), 0);
    EXPECT_EQ(index.root()->m_rcBounds, (SPQuadRect{0, 1000, 1000, 0}));
    EXPECT_EQ(index.load({400, 950, 600, 850}, kStep, &groups, &count, nullptr, 0.0), 1);
    EXPECT_EQ(index.loadCount(), 1);
}
