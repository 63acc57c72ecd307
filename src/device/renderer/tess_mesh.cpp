#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>

#include "device/renderer/tess_internal.h"

// The half-edge mesh. Invariants after every public operation: twin.twin is the half-edge itself,
// originNext.twin.leftNext is the half-edge itself, every originNext cycle shares one origin and every leftNext
// cycle one left face, and the vertex, face and edge lists are closed circles through the mesh's dummies.

namespace device {
namespace {

SPTessHalfEdge* primaryOf(SPTessHalfEdge* e) { return e->twin < e ? e->twin : e; }

// Links a pair in before the pair of p; each half is a loop of its own.
SPTessHalfEdge* linkEdgePair(SPTessEdgePair* pair, SPTessHalfEdge* p) {
    SPTessHalfEdge* e = &pair->primary;
    SPTessHalfEdge* t = &pair->twin;
    p = primaryOf(p);
    SPTessHalfEdge* previousTwin = p->twin->next;
    t->next = previousTwin;
    previousTwin->twin->next = e;
    e->next = p;
    p->twin->next = t;
    e->twin = t;
    t->twin = e;
    e->originNext = e;
    t->originNext = t;
    e->leftNext = t;
    t->leftNext = e;
    e->origin = t->origin = nullptr;
    e->leftFace = t->leftFace = nullptr;
    e->region = t->region = nullptr;
    e->winding = t->winding = 0;
    return e;
}

// A new pair inserted before the pair of p.
SPTessHalfEdge* makeEdgePair(SPTessHalfEdge* p) {
    auto* pair = poolNew<SPTessEdgePair>(tessPools().edgePair);
    return pair == nullptr ? nullptr : linkEdgePair(pair, p);
}

void rawSplice(SPTessHalfEdge* a, SPTessHalfEdge* b) {
    SPTessHalfEdge* an = a->originNext;
    SPTessHalfEdge* bn = b->originNext;
    an->twin->leftNext = b;
    bn->twin->leftNext = a;
    a->originNext = bn;
    b->originNext = an;
}

void makeVertex(SPTessVertex* v, SPTessHalfEdge* e, SPTessVertex* before) {
    SPTessVertex* previous = before->prev;
    v->prev = previous;
    previous->next = v;
    v->next = before;
    before->prev = v;
    v->edge = e;
    v->data = nullptr;
    v->coords[0] = v->coords[1] = v->coords[2] = FIXED_ZERO;
    v->s = v->t = FIXED_ZERO;
    v->queueHandle = 0;
    SPTessHalfEdge* walk = e;
    do {
        walk->origin = v;
        walk = walk->originNext;
    } while (walk != e);
}

void makeFace(SPTessFace* f, SPTessHalfEdge* e, SPTessFace* before) {
    SPTessFace* previous = before->prev;
    f->prev = previous;
    previous->next = f;
    f->next = before;
    before->prev = f;
    f->edge = e;
    f->data = nullptr;
    f->listLink = nullptr;
    f->visited = 0;
    f->inside = before->inside;
    int32_t count = 0;
    SPTessHalfEdge* walk = e;
    do {
        walk->leftFace = f;
        walk = walk->leftNext;
        ++count;
    } while (walk != e);
    f->edgeCount = count;
}

// Points every half-edge of the ring around `dead` (origin ring for a vertex, left ring for a face) at
// `replacement`, unlinks `dead` from its list and returns it to its pool.
template <class Element, Element* SPTessHalfEdge::*Owner, SPTessHalfEdge* SPTessHalfEdge::*Ring>
void killElement(Element* dead, Element* replacement, base::CPNamedPool& pool) {
    SPTessHalfEdge* start = dead->edge;
    SPTessHalfEdge* walk = start;
    do {
        walk->*Owner = replacement;
        walk = walk->*Ring;
    } while (walk != start);
    dead->prev->next = dead->next;
    dead->next->prev = dead->prev;
    pool.release(dead);
}

void killVertex(SPTessVertex* v, SPTessVertex* replacement) {
    killElement<SPTessVertex, &SPTessHalfEdge::origin, &SPTessHalfEdge::originNext>(v, replacement, tessPools().vertex);
}

void killFace(SPTessFace* f, SPTessFace* replacement) {
    killElement<SPTessFace, &SPTessHalfEdge::leftFace, &SPTessHalfEdge::leftNext>(f, replacement, tessPools().face);
}

// Whether the leftNext cycle through a is strictly shorter than the one through b, walking both in step so that
// the cost is that of the shorter one.
bool cycleShorter(SPTessHalfEdge* a, SPTessHalfEdge* b) {
    SPTessHalfEdge* x = a->leftNext;
    SPTessHalfEdge* y = b->leftNext;
    for (;;) {
        if (y == b) return false;  // b's cycle ended first, or both at once
        if (x == a) return true;
        x = x->leftNext;
        y = y->leftNext;
    }
}

void countEdges(SPTessFace* f, int32_t change) {
    if (f != nullptr) f->edgeCount += change;
}

/// Points the loop through e at f; returns its length.
int32_t setLeftFace(SPTessHalfEdge* e, SPTessFace* f) {
    int32_t count = 0;
    SPTessHalfEdge* walk = e;
    do {
        walk->leftFace = f;
        walk = walk->leftNext;
        ++count;
    } while (walk != e);
    return count;
}

// Two loops become one: the face f goes, its edges take the replacement. The result is the same as re-pointing
// f's edges, but when the replacement's cycle is the shorter one, f's record is kept in the replacement's place
// (list position and fields) and the shorter cycle is re-pointed instead: joining a small ring into a large face
// then costs the small ring, not the large face. The faces' edge counts say which is shorter: measuring both
// cycles in step, for two large faces, cost twice the shorter one in steps that miss the cache.
void joinFaces(SPTessFace* f, SPTessFace* replacement) {
    const int32_t joined = f->edgeCount + replacement->edgeCount;
    if (replacement->edgeCount >= f->edgeCount) {
        killFace(f, replacement);
        replacement->edgeCount = joined;
        return;
    }
    setLeftFace(replacement->edge, f);
    f->edgeCount = joined;
    f->prev->next = f->next;
    f->next->prev = f->prev;
    f->prev = replacement->prev;
    f->next = replacement->next;
    f->prev->next = f;
    f->next->prev = f;
    f->edge = replacement->edge;
    f->data = replacement->data;
    f->listLink = replacement->listLink;
    f->visited = replacement->visited;
    f->inside = replacement->inside;
    tessPools().face.release(replacement);
}

// One loop became two: the cycle through e gets a new face placed before old, and old keeps the cycle through
// other. When e's cycle is the longer one, old's record takes e's cycle (it points there already) with the fields
// of a new face, and the fresh record takes other's cycle with old's fields, right after it: the same faces in the
// same order, for the cost of the shorter cycle.
void splitFace(SPTessFace* fresh, SPTessHalfEdge* e, SPTessFace* old, SPTessHalfEdge* other) {
    const int32_t total = old->edgeCount;
    if (!cycleShorter(other, e)) {
        makeFace(fresh, e, old);
        old->edgeCount = total - fresh->edgeCount;
        return;
    }
    SPTessFace* next = old->next;
    fresh->prev = old;
    fresh->next = next;
    old->next = fresh;
    next->prev = fresh;
    fresh->edge = other;
    fresh->data = old->data;
    fresh->listLink = old->listLink;
    fresh->visited = old->visited;
    fresh->inside = old->inside;
    fresh->edgeCount = setLeftFace(other, fresh);
    old->edgeCount = total - fresh->edgeCount;
    old->edge = e;
    old->data = nullptr;
    old->listLink = nullptr;
    old->visited = 0;
}

// The records an operation will need, all taken before it changes any link: without memory for one of them the
// others go back and the mesh stays as it was. Adding a vertex to a contour relies on it: the tessellator goes on
// with the mesh after a vertex was refused. Connecting two edges, or deleting one that splits a loop, may still
// leave the mesh half-linked: only the sweep and the triangulation do that, and they abandon the polygon at the
// first failure, its mesh freed without a walk over its rings.
struct NewRecords {
    SPTessEdgePair* pair = nullptr;
    SPTessVertex* vertex = nullptr;
    SPTessFace* face = nullptr;
    bool taken = true;

    NewRecords(bool wantPair, bool wantVertex, bool wantFace) {
        auto& pools = tessPools();
        if (wantPair) taken = (pair = poolNew<SPTessEdgePair>(pools.edgePair)) != nullptr;
        if (taken && wantVertex) taken = (vertex = poolNew<SPTessVertex>(pools.vertex)) != nullptr;
        if (taken && wantFace) taken = (face = poolNew<SPTessFace>(pools.face)) != nullptr;
        if (taken) return;
        if (pair != nullptr) pools.edgePair.release(pair);
        if (vertex != nullptr) pools.vertex.release(vertex);
        pair = nullptr;
        vertex = nullptr;
    }
};

void killEdge(SPTessHalfEdge* e) {
    e = primaryOf(e);
    SPTessHalfEdge* next = e->next;
    SPTessHalfEdge* previousTwin = e->twin->next;
    next->twin->next = previousTwin;
    previousTwin->twin->next = next;
    tessPools().edgePair.release(reinterpret_cast<SPTessEdgePair*>(e));
}

}  // namespace

SPTessMesh* meshNew() {
    auto* mesh = poolNew<SPTessMesh>(tessPools().mesh);
    if (mesh == nullptr) return nullptr;
    SPTessVertex* v = &mesh->vertexHead;
    SPTessFace* f = &mesh->faceHead;
    SPTessHalfEdge* e = &mesh->edgeHead.primary;
    SPTessHalfEdge* t = &mesh->edgeHead.twin;
    *v = SPTessVertex{};
    v->next = v->prev = v;
    *f = SPTessFace{};
    f->next = f->prev = f;
    *e = SPTessHalfEdge{};
    *t = SPTessHalfEdge{};
    e->next = e;
    e->twin = t;
    t->next = t;
    t->twin = e;
    return mesh;
}

SPTessHalfEdge* meshMakeEdge(SPTessMesh* mesh) {
    auto& pools = tessPools();
    auto* v1 = poolNew<SPTessVertex>(pools.vertex);
    auto* v2 = poolNew<SPTessVertex>(pools.vertex);
    auto* f = poolNew<SPTessFace>(pools.face);
    SPTessHalfEdge* e = (v1 && v2 && f) ? makeEdgePair(&mesh->edgeHead.primary) : nullptr;
    if (e == nullptr) {
        if (v1) pools.vertex.release(v1);
        if (v2) pools.vertex.release(v2);
        if (f) pools.face.release(f);
        return nullptr;
    }
    makeVertex(v1, e, &mesh->vertexHead);
    makeVertex(v2, e->twin, &mesh->vertexHead);
    makeFace(f, e, &mesh->faceHead);
    return e;
}

bool meshSplice(SPTessHalfEdge* a, SPTessHalfEdge* b) {
    if (a == b) return true;
    const bool joiningVertices = b->origin != a->origin;
    const bool joiningLoops = b->leftFace != a->leftFace;
    const NewRecords made(false, !joiningVertices, !joiningLoops);
    if (!made.taken) return false;
    if (joiningVertices) killVertex(b->origin, a->origin);
    if (joiningLoops) joinFaces(b->leftFace, a->leftFace);
    rawSplice(b, a);
    if (!joiningVertices) {
        makeVertex(made.vertex, b, a->origin);
        a->origin->edge = a;
    }
    if (!joiningLoops) {
        splitFace(made.face, b, a->leftFace, a);
        a->leftFace->edge = a;
    }
    return true;
}

bool meshDeleteEdge(SPTessHalfEdge* e) {
    SPTessHalfEdge* t = e->twin;
    countEdges(e->leftFace, -1);
    countEdges(t->leftFace, -1);
    bool joiningLoops = false;
    if (e->leftFace != e->rightFace()) {
        joiningLoops = true;
        joinFaces(e->leftFace, e->rightFace());
    }
    if (e->originNext == e) {
        killVertex(e->origin, nullptr);
    } else {
        SPTessHalfEdge* other = e->originPrev();
        e->rightFace()->edge = other;
        e->origin->edge = e->originNext;
        rawSplice(e, other);
        if (!joiningLoops) {
            auto* f = poolNew<SPTessFace>(tessPools().face);
            if (f == nullptr) return false;
            splitFace(f, e, e->leftFace, other);
        }
    }
    if (t->originNext == t) {
        killVertex(t->origin, nullptr);
        killFace(t->leftFace, nullptr);
    } else {
        e->leftFace->edge = t->originPrev();
        t->origin->edge = t->originNext;
        rawSplice(t, t->originPrev());
    }
    killEdge(e);
    return true;
}

SPTessHalfEdge* meshAddEdgeVertex(SPTessHalfEdge* e) {
    const NewRecords made(true, true, false);
    if (!made.taken) return nullptr;
    SPTessHalfEdge* n = linkEdgePair(made.pair, e);
    SPTessHalfEdge* nt = n->twin;
    rawSplice(n, e->leftNext);
    n->origin = e->destination();
    makeVertex(made.vertex, nt, n->origin);
    n->leftFace = nt->leftFace = e->leftFace;
    countEdges(e->leftFace, 2);
    return n;
}

SPTessHalfEdge* meshSplitEdge(SPTessHalfEdge* e) {
    SPTessHalfEdge* temp = meshAddEdgeVertex(e);
    if (temp == nullptr) return nullptr;
    SPTessHalfEdge* n = temp->twin;
    rawSplice(e->twin, e->twin->originPrev());
    rawSplice(e->twin, n);
    e->twin->origin = n->origin;
    n->destination()->edge = n->twin;
    n->twin->leftFace = e->rightFace();
    countEdges(e->leftFace, -1);
    countEdges(e->rightFace(), 1);
    n->winding = e->winding;
    n->twin->winding = e->twin->winding;
    return n;
}

SPTessHalfEdge* meshConnect(SPTessHalfEdge* a, SPTessHalfEdge* b) {
    SPTessHalfEdge* n = makeEdgePair(a);
    if (n == nullptr) return nullptr;
    SPTessHalfEdge* nt = n->twin;
    bool joiningLoops = false;
    if (b->leftFace != a->leftFace) {
        joiningLoops = true;
        joinFaces(b->leftFace, a->leftFace);
    }
    rawSplice(n, a->leftNext);
    rawSplice(nt, b);
    n->origin = a->destination();
    nt->origin = b->origin;
    n->leftFace = nt->leftFace = a->leftFace;
    a->leftFace->edge = nt;
    countEdges(a->leftFace, 2);
    if (!joiningLoops) {
        auto* f = poolNew<SPTessFace>(tessPools().face);
        if (f == nullptr) return nullptr;
        splitFace(f, n, a->leftFace, nt);
    }
    return n;
}

void meshRemoveFace(SPTessFace* f) {
    SPTessHalfEdge* start = f->edge;
    SPTessHalfEdge* next = start->leftNext;
    SPTessHalfEdge* e;
    do {
        e = next;
        next = e->leftNext;
        e->leftFace = nullptr;
        if (e->rightFace() == nullptr) {
            if (e->originNext == e) {
                killVertex(e->origin, nullptr);
            } else {
                e->origin->edge = e->originNext;
                rawSplice(e, e->originPrev());
            }
            SPTessHalfEdge* t = e->twin;
            if (t->originNext == t) {
                killVertex(t->origin, nullptr);
            } else {
                t->origin->edge = t->originNext;
                rawSplice(t, t->originPrev());
            }
            killEdge(e);
        }
    } while (e != start);
    f->prev->next = f->next;
    f->next->prev = f->prev;
    tessPools().face.release(f);
}

SPTessMesh* meshUnion(SPTessMesh* a, SPTessMesh* b) {
    SPTessFace* fa = &a->faceHead;
    SPTessVertex* va = &a->vertexHead;
    SPTessHalfEdge* ea = &a->edgeHead.primary;
    SPTessFace* fb = &b->faceHead;
    SPTessVertex* vb = &b->vertexHead;
    SPTessHalfEdge* eb = &b->edgeHead.primary;
    if (fb->next != fb) {
        fa->prev->next = fb->next;
        fb->next->prev = fa->prev;
        fb->prev->next = fa;
        fa->prev = fb->prev;
    }
    if (vb->next != vb) {
        va->prev->next = vb->next;
        vb->next->prev = va->prev;
        vb->prev->next = va;
        va->prev = vb->prev;
    }
    if (eb->next != eb) {
        ea->twin->next->twin->next = eb->next;
        eb->next->twin->next = ea->twin->next;
        eb->twin->next->twin->next = ea;
        ea->twin->next = eb->twin->next;
    }
    tessPools().mesh.release(b);
    return a;
}

namespace {

// Sorts n addresses into rising order, using scratch room for n more, and gives where the sorted addresses are.
// Few are compared; many go through counting passes of 11 bits over the address in 8-byte steps, skipping the
// digits that all addresses share (a pool's buffers lie in a few places of the address space).
uintptr_t* sortAddresses(uintptr_t* keys, uintptr_t* scratch, int32_t n) {
    constexpr int kBits = 11, kDigits = 6, kRadix = 1 << kBits;
    if (n < 2048) {
        std::sort(keys, keys + n);
        return keys;
    }
    auto digit = [](uintptr_t key, int d) { return static_cast<int>((key >> (3 + kBits * d)) & (kRadix - 1)); };
    auto counts = std::make_unique<std::array<int32_t, kRadix>[]>(kDigits);
    for (int32_t i = 0; i < n; ++i)
        for (int d = 0; d < kDigits; ++d) ++counts[d][digit(keys[i], d)];
    for (int d = 0; d < kDigits; ++d) {
        std::array<int32_t, kRadix>& start = counts[d];
        if (start[digit(keys[0], d)] == n) continue;  // every address has this digit
        int32_t sum = 0;
        for (int32_t& c : start) {
            const int32_t here = c;
            c = sum;
            sum += here;
        }
        for (int32_t i = 0; i < n; ++i) scratch[start[digit(keys[i], d)]++] = keys[i];
        std::swap(keys, scratch);
    }
    return keys;
}

// Gives the records of one list back to their pool in address order. The pool hands out released records last
// first, so the next mesh is built from records that follow one another in memory, as if from a fresh pool.
// Released in list order instead, the free list would be shuffled a little more by every polygon (the sweep
// inserts records all over the lists), and on a large mesh every later walk would miss the cache ever more
// often: five reuses of a 100,000-vertex mesh made it more than twice as slow. Without memory for the sort the
// records go back in list order.
template <class Record, class Next>
void releaseList(base::CPNamedPool& pool, Record* head, Next next) {
    const int32_t capacity = pool.elementsInUse();
    std::unique_ptr<uintptr_t[]> room(capacity > 0 ? new (std::nothrow) uintptr_t[2 * static_cast<size_t>(capacity)]
                                                   : nullptr);
    int32_t count = 0;
    for (Record* r = next(head); r != head;) {
        Record* following = next(r);
        if (room != nullptr && count < capacity) {
            room[count++] = reinterpret_cast<uintptr_t>(r);
        } else {
            pool.release(r);
        }
        r = following;
    }
    if (count == 0) return;
    const uintptr_t* sorted = sortAddresses(room.get(), room.get() + capacity, count);
    for (int32_t i = 0; i < count; ++i) pool.release(reinterpret_cast<Record*>(sorted[i]));
}

}  // namespace

void meshDelete(SPTessMesh* mesh) {
    auto& pools = tessPools();
    // With no other mesh alive, every face, vertex and edge record in use is this mesh's: they go back all at once,
    // without a walk over the lists (whose records the sweep has scattered), and the next mesh is carved from the
    // start of the buffers again.
    if (pools.mesh.elementsInUse() == 1) {
        pools.face.releaseAll();
        pools.vertex.releaseAll();
        pools.edgePair.releaseAll();
        pools.mesh.releaseAll();
        return;
    }
    releaseList(pools.face, &mesh->faceHead, [](SPTessFace* f) { return f->next; });
    releaseList(pools.vertex, &mesh->vertexHead, [](SPTessVertex* v) { return v->next; });
    releaseList(pools.edgePair, reinterpret_cast<SPTessEdgePair*>(&mesh->edgeHead),
                [](SPTessEdgePair* e) { return reinterpret_cast<SPTessEdgePair*>(e->primary.next); });
    pools.mesh.release(mesh);
}

}  // namespace device
