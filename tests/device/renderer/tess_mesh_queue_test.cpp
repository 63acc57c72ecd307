// The tessellator's half-edge mesh and event queue on their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "device/renderer/tess_internal.h"

namespace {

using namespace device;

int cycleLength(SPTessHalfEdge* e, bool aroundFace) {
    int n = 0;
    SPTessHalfEdge* walk = e;
    do {
        ++n;
        walk = aroundFace ? walk->leftNext : walk->originNext;
    } while (walk != e && n < 1000);
    return n;
}

int count(const SPTessMesh* m, int which) {
    int n = 0;
    if (which == 0)
        for (const SPTessVertex* v = m->vertexHead.next; v != &m->vertexHead; v = v->next) ++n;
    if (which == 1)
        for (const SPTessFace* f = m->faceHead.next; f != &m->faceHead; f = f->next) ++n;
    if (which == 2)
        for (const SPTessHalfEdge* e = m->edgeHead.primary.next; e != &m->edgeHead.primary; e = e->next) ++n;
    return n;
}

// Every invariant of the mesh, checked by brute force over its lists and loops.
void checkMesh(SPTessMesh* m) {
    for (SPTessHalfEdge* e = m->edgeHead.primary.next; e != &m->edgeHead.primary; e = e->next) {
        for (SPTessHalfEdge* h : {e, e->twin}) {
            ASSERT_EQ(h->twin->twin, h);
            ASSERT_EQ(h->originNext->twin->leftNext, h);
            ASSERT_EQ(h->originNext->origin, h->origin);
            ASSERT_EQ(h->leftNext->leftFace, h->leftFace);
        }
    }
    for (SPTessVertex* v = m->vertexHead.next; v != &m->vertexHead; v = v->next) ASSERT_EQ(v->edge->origin, v);
    for (SPTessFace* f = m->faceHead.next; f != &m->faceHead; f = f->next) {
        ASSERT_EQ(f->edge->leftFace, f);
        ASSERT_EQ(f->edgeCount, cycleLength(f->edge, true));  // the hint by which joins pick the loop to walk
    }
}

TEST(TessMesh, RingsAreBuiltSplitConnectedAndDeleted) {
    SPTessMesh* m = meshNew();
    SPTessHalfEdge* e = meshMakeEdge(m);
    EXPECT_EQ(count(m, 0), 2);
    EXPECT_EQ(count(m, 1), 1);
    ASSERT_TRUE(meshSplice(e, e));  // nothing happens
    EXPECT_EQ(count(m, 0), 2);
    ASSERT_TRUE(meshSplice(e, e->twin));  // the start of a ring: one vertex, one edge, two faces
    EXPECT_EQ(count(m, 0), 1);
    EXPECT_EQ(count(m, 1), 2);
    checkMesh(m);

    // A square ring by splitting, windings kept on both pieces.
    e->winding = 1;
    e->twin->winding = -1;
    for (int i = 0; i < 3; ++i) {
        SPTessHalfEdge* n = meshSplitEdge(e);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->winding, 1);
        EXPECT_EQ(n->twin->winding, -1);
    }
    EXPECT_EQ(count(m, 0), 4);
    EXPECT_EQ(cycleLength(e, true), 4);
    checkMesh(m);

    // A diagonal splits the inner face; both cycles together hold the old edges once and the new pair.
    SPTessHalfEdge* d = meshConnect(e->leftNext, e);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(count(m, 1), 3);
    EXPECT_EQ(cycleLength(d, true) + cycleLength(d->twin, true), 4 + 2);
    checkMesh(m);
    ASSERT_TRUE(meshDeleteEdge(d));
    EXPECT_EQ(count(m, 1), 2);
    checkMesh(m);
    meshDelete(m);
}

TEST(TessMesh, AnEdgeJustMadeDeletesWithItsVerticesAndFace) {
    SPTessMesh* m = meshNew();
    SPTessHalfEdge* e = meshMakeEdge(m);
    ASSERT_TRUE(meshDeleteEdge(e));
    EXPECT_EQ(count(m, 0), 0);
    EXPECT_EQ(count(m, 1), 0);
    EXPECT_EQ(count(m, 2), 0);
    meshDelete(m);
}

TEST(TessMesh, JoiningAndSplittingLargeFacesKeepsFacesInOrder) {
    // A long ring and a short one joined by an edge, then cut again: faces stay consistent either way round.
    SPTessMesh* m = meshNew();
    SPTessHalfEdge* big = meshMakeEdge(m);
    meshSplice(big, big->twin);
    for (int i = 0; i < 50; ++i) meshSplitEdge(big);
    SPTessHalfEdge* small = meshMakeEdge(m);
    meshSplice(small, small->twin);
    meshSplitEdge(small);
    meshSplitEdge(small);
    const int faces = count(m, 1);
    SPTessHalfEdge* bridge = meshConnect(small, big);  // two loops become one
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(count(m, 1), faces - 1);
    checkMesh(m);
    SPTessHalfEdge* cut = meshConnect(big->leftNext->leftNext, big);  // a small piece off the large face
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cycleLength(cut, true), 4);  // three edges of the ring and the new one
    EXPECT_EQ(count(m, 1), faces);
    checkMesh(m);
    meshDelete(m);
}

std::vector<SPTessVertex> randomVertices(size_t n, unsigned seed, int spread, int tSpread = 0) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> u(-spread, spread);
    std::uniform_int_distribution<int> ut(-(tSpread ? tSpread : spread), tSpread ? tSpread : spread);
    std::vector<SPTessVertex> v(n);
    for (auto& x : v) {
        x.s = CPFixed(u(random));
        x.t = CPFixed(ut(random));
    }
    return v;
}

TEST(TessQueue, GivesVerticesInSweepOrderAcrossBothHalves) {
    // Many equal keys, or none; long runs of equal s; keys over the whole range of both signs.
    struct Case {
        size_t n;
        int spread, tSpread;
    };
    for (const Case c :
         {Case{0, 40, 0}, Case{5, 40, 0}, Case{11, 40, 0}, Case{12, 40, 0}, Case{127, 40, 0}, Case{128, 40, 0},
          Case{1000, 40, 0}, Case{5000, 40, 0}, Case{20000, 3000, 1 << 30}, Case{20000, 1 << 30, 1 << 30}}) {
        const size_t n = c.n;
        std::vector<SPTessVertex> v = randomVertices(n + 300, static_cast<unsigned>(n), c.spread, c.tSpread);
        PriorityQSort* q = queueNew();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(queueExtractMin(q), nullptr);
        for (size_t i = 0; i < n; ++i) v[i].queueHandle = queueInsert(q, &v[i]);
        if (n >= 128) {
            EXPECT_GE(q->max, 256);
        }
        ASSERT_TRUE(queueInit(q));
        for (size_t i = n; i < v.size(); ++i) v[i].queueHandle = queueInsert(q, &v[i]);
        // Remove a few of both halves by their handles.
        std::set<const SPTessVertex*> removed;
        for (size_t i = 0; i < v.size(); i += 7) {
            queueRemove(q, v[i].queueHandle);
            removed.insert(&v[i]);
        }
        std::vector<const SPTessVertex*> expected;
        for (const auto& x : v)
            if (!removed.count(&x)) expected.push_back(&x);
        std::vector<const SPTessVertex*> got;
        while (SPTessVertex* x = queueExtractMin(q)) got.push_back(x);
        EXPECT_TRUE(queueIsEmpty(q));
        ASSERT_EQ(got.size(), expected.size()) << n;
        for (size_t i = 1; i < got.size(); ++i) ASSERT_TRUE(sweepLeq(got[i - 1], got[i])) << n << " at " << i;
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
        queueDelete(q);
    }
}

TEST(TessQueue, TheHeapWinsTiesAndReleasedBuffersComeBackLarger) {
    SPTessVertex a{}, b{}, c{};
    a.s = b.s = CPFixed(5);
    c.s = CPFixed(9);
    PriorityQSort* q = queueNew();
    queueInsert(q, &a);
    const int32_t hc = queueInsert(q, &c);
    ASSERT_TRUE(queueInit(q));
    queueInsert(q, &b);
    EXPECT_EQ(queueMinimum(q), &b);
    EXPECT_EQ(queueExtractMin(q), &b);
    queueRemove(q, -1);  // the sorted minimum: c is exposed
    EXPECT_EQ(queueMinimum(q), &c);
    (void)hc;
    queueDelete(q);

    std::vector<SPTessVertex> many = randomVertices(3000, 1, 1000);
    q = queueNew();
    for (auto& x : many) queueInsert(q, &x);
    ASSERT_TRUE(queueInit(q));
    queueDelete(q);
    const int32_t before = queueBufferCapacity();
    releaseQueueBuffers();
    EXPECT_EQ(queueBufferCapacity(), 0);
    q = queueNew();
    EXPECT_GE(queueBufferCapacity(), before);
    queueDelete(q);
}

}  // namespace

namespace {

TEST(TessMesh, ADeletedMeshLeavesItsRecordsToBeHandedOutInAddressOrder) {
    // Edges split in a shuffled order sit in the lists far from where they lie in memory; once the mesh is
    // deleted, the next records still come out of the pools one after another in memory. The only mesh gives
    // its pools back whole, to be carved again buffer by buffer; beside another mesh, small and large meshes
    // are sorted in different ways.
    for (bool alone : {true, false}) {
        for (int splits : {300, 6000}) {
            SPTessMesh* other = alone ? nullptr : meshNew();
            SPTessMesh* m = meshNew();
            SPTessHalfEdge* e = meshMakeEdge(m);
            ASSERT_TRUE(meshSplice(e, e->twin));
            std::vector<SPTessHalfEdge*> edges{e};
            std::mt19937 random(3);
            for (int i = 0; i < splits; ++i) {
                SPTessHalfEdge* split = meshSplitEdge(edges[random() % edges.size()]);
                ASSERT_NE(split, nullptr);
                edges.push_back(split);
            }
            const int vertices = count(m, 0), pairs = count(m, 2);
            meshDelete(m);
            auto& pools = tessPools();
            for (auto* pool : {&pools.vertex, &pools.edgePair}) {
                const int n = pool == &pools.vertex ? vertices : pairs;
                EXPECT_EQ(pool->elementsInUse(), 0) << pool->name();
                const int buffers = pool->bufferCount();
                std::vector<char*> taken;
                for (int i = 0; i < n; ++i) taken.push_back(static_cast<char*>(pool->allocate()));
                EXPECT_EQ(pool->bufferCount(), buffers) << pool->name();  // the mesh's own buffers, no new one
                EXPECT_EQ(std::set<char*>(taken.begin(), taken.end()).size(), taken.size());
                if (alone) {
                    // Each record right below the one before, but where a buffer ends.
                    int jumps = 0;
                    for (int i = 1; i < n; ++i)
                        if (taken[i - 1] - taken[i] != static_cast<std::ptrdiff_t>(pool->elementSize())) ++jumps;
                    EXPECT_LT(jumps, pool->bufferCount()) << pool->name() << splits;
                } else {
                    EXPECT_TRUE(std::is_sorted(taken.rbegin(), taken.rend(), std::less<char*>()))
                        << pool->name() << splits;
                }
                for (char* p : taken) pool->release(p);
            }
            if (other) meshDelete(other);
        }
    }
}

}  // namespace
