#include "device/renderer/tess_internal.h"

// After the sweep every face is inside or outside. Inside faces, each monotone in s, are cut into triangles and
// handed out greedily as the largest fan or strip around each face, single triangles collected into one list at
// the end. A polygon that never left the vertex cache may instead be drawn directly as one fan.

namespace device {
namespace {

bool available(const SPTessFace* f) { return f->inside && !f->visited; }

struct Group {
    int size;
    SPTessHalfEdge* start;
    enum Kind { kTriangle, kFan, kStrip } kind;
};

// Faces marked while a candidate is measured, unmarked again afterwards.
void unmark(SPTessFace* trail) {
    while (trail != nullptr) {
        trail->visited = 0;
        trail = trail->listLink;
    }
}

void mark(SPTessFace* f, SPTessFace*& trail) {
    f->visited = 1;
    f->listLink = trail;
    trail = f;
}

Group largestFan(SPTessHalfEdge* o) {
    SPTessFace* trail = nullptr;
    int size = 0;
    SPTessHalfEdge* e;
    for (e = o; available(e->leftFace); e = e->originNext) {
        mark(e->leftFace, trail);
        ++size;
    }
    for (e = o; available(e->rightFace()); e = e->originPrev()) {
        mark(e->rightFace(), trail);
        ++size;
    }
    unmark(trail);
    return {size, e, Group::kFan};
}

Group largestStrip(SPTessHalfEdge* o) {
    SPTessFace* trail = nullptr;
    int tailSize = 0, headSize = 0;
    SPTessHalfEdge* e;
    for (e = o; available(e->leftFace); ++tailSize, e = e->originNext) {
        mark(e->leftFace, trail);
        ++tailSize;
        e = e->destinationPrev();
        if (!available(e->leftFace)) break;
        mark(e->leftFace, trail);
    }
    SPTessHalfEdge* tail = e;
    for (e = o; available(e->rightFace()); ++headSize, e = e->destinationNext()) {
        mark(e->rightFace(), trail);
        ++headSize;
        e = e->originPrev();
        if (!available(e->rightFace())) break;
        mark(e->rightFace(), trail);
    }
    SPTessHalfEdge* head = e;
    Group g{tailSize + headSize, nullptr, Group::kStrip};
    if ((tailSize & 1) == 0) {
        g.start = tail->twin;
    } else if ((headSize & 1) == 0) {
        g.start = head;
    } else {
        --g.size;
        g.start = head->originNext;
    }
    unmark(trail);
    return g;
}

void emitFan(SPTessellator* tess, SPTessHalfEdge* e) {
    tessCallBegin(tess, TESS_TRIANGLE_FAN);
    tessCallVertex(tess, e->origin->data);
    tessCallVertex(tess, e->destination()->data);
    while (available(e->leftFace)) {
        e->leftFace->visited = 1;
        e = e->originNext;
        tessCallVertex(tess, e->destination()->data);
    }
    tessCallEnd(tess);
}

void emitStrip(SPTessellator* tess, SPTessHalfEdge* e) {
    tessCallBegin(tess, TESS_TRIANGLE_STRIP);
    tessCallVertex(tess, e->origin->data);
    tessCallVertex(tess, e->destination()->data);
    while (available(e->leftFace)) {
        e->leftFace->visited = 1;
        e = e->destinationPrev();
        tessCallVertex(tess, e->origin->data);
        if (!available(e->leftFace)) break;
        e->leftFace->visited = 1;
        e = e->originNext;
        tessCallVertex(tess, e->destination()->data);
    }
    tessCallEnd(tess);
}

void renderLargestGroup(SPTessellator* tess, SPTessFace* f) {
    SPTessHalfEdge* e = f->edge;
    Group best{1, e, Group::kTriangle};
    if (!tess->edgeFlags) {
        const Group candidates[6] = {largestFan(e),   largestFan(e->leftNext),   largestFan(e->leftPrev()),
                                     largestStrip(e), largestStrip(e->leftNext), largestStrip(e->leftPrev())};
        for (const Group& g : candidates)
            if (g.size > best.size) best = g;
    }
    switch (best.kind) {
    case Group::kTriangle:
        f->listLink = tess->singleTriangles;
        tess->singleTriangles = f;
        f->visited = 1;
        break;
    case Group::kFan:
        emitFan(tess, best.start);
        break;
    case Group::kStrip:
        emitStrip(tess, best.start);
        break;
    }
}

void renderSingleTriangles(SPTessellator* tess) {
    tessCallBegin(tess, TESS_TRIANGLES);
    int edgeState = -1;
    for (SPTessFace* f = tess->singleTriangles; f != nullptr; f = f->listLink) {
        SPTessHalfEdge* e = f->edge;
        do {
            if (tess->edgeFlags) {
                const int state = e->rightFace()->inside ? 0 : 1;
                if (state != edgeState) {
                    edgeState = state;
                    tessCallEdgeFlag(tess, state);
                }
            }
            tessCallVertex(tess, e->origin->data);
            e = e->leftNext;
        } while (e != f->edge);
    }
    tessCallEnd(tess);
}

// Fan normals of the cached ring, in 16.16 units held wide so that large rings do not wrap.
struct WideVector {
    __int128 x, y, z;
};

WideVector cross(const int64_t p[3], const int64_t c[3]) {
    return {(static_cast<__int128>(p[1]) * c[2] - static_cast<__int128>(p[2]) * c[1]) >> 16,
            (static_cast<__int128>(p[2]) * c[0] - static_cast<__int128>(p[0]) * c[2]) >> 16,
            (static_cast<__int128>(p[0]) * c[1] - static_cast<__int128>(p[1]) * c[0]) >> 16};
}

int sign(__int128 v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// In compute mode adds every fan triangle's normal to n (reversing back-facing ones); in check mode answers the
// common orientation of the triangles against n: 1, -1, 0 when all are degenerate, 2 when they turn both ways.
int fanNormal(const SPTessellator* tess, WideVector& n, bool check) {
    const TessCachedVertex& f = tess->cache[0];
    int64_t c[3], p[3];
    for (int k = 0; k < 3; ++k) c[k] = static_cast<int64_t>(tess->cache[1].coords[k].word) - f.coords[k].word;
    int result = 0;
    for (int i = 2; i < tess->cacheCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            p[k] = c[k];
            c[k] = static_cast<int64_t>(tess->cache[i].coords[k].word) - f.coords[k].word;
        }
        const WideVector t = cross(p, c);
        // Products of coordinate differences stay below 2^43 and n below 2^51, so the dot product is exact.
        const __int128 d = t.x * n.x + t.y * n.y + t.z * n.z;
        if (!check) {
            if (d >= 0) {
                n.x += t.x, n.y += t.y, n.z += t.z;
            } else {
                n.x -= t.x, n.y -= t.y, n.z -= t.z;
            }
        } else if (d != 0) {
            if (result == 0) {
                result = sign(d);
            } else if (result != sign(d)) {
                return 2;
            }
        }
    }
    return result;
}

// Whether the triangles of the fan from the first cached vertex cover the ring's inside exactly once. Each
// triangle that is not flat covers the wedge between the rays to its two outer vertices, turning (seen along n,
// in the fan's sense) by less than half a turn. The triangles are disjoint exactly when every wedge starts on the
// ray where the previous one ended and together they turn less than once around the first vertex. Triangles that
// all turn one way are not enough: a pentagram winds twice, and a ring that comes back to its first vertex can
// start over from an earlier ray between two flat triangles. The test is exact, on unrounded wide products.
bool fanTurnsOnce(const SPTessellator* tess, const WideVector& n, int sense) {
    const TessCachedVertex& f = tess->cache[0];
    auto ray = [&](int i, int64_t d[3]) {
        for (int k = 0; k < 3; ++k) d[k] = static_cast<int64_t>(tess->cache[i].coords[k].word) - f.coords[k].word;
    };
    // Sign of the turn from ray a to ray b. Coordinate differences stay below 2^29 and n below 2^51 (a sum of at
    // most a hundred fan normals), so the products below 2^111 are exact.
    auto turn = [&](const int64_t a[3], const int64_t b[3]) {
        const __int128 cx = static_cast<__int128>(a[1]) * b[2] - static_cast<__int128>(a[2]) * b[1];
        const __int128 cy = static_cast<__int128>(a[2]) * b[0] - static_cast<__int128>(a[0]) * b[2];
        const __int128 cz = static_cast<__int128>(a[0]) * b[1] - static_cast<__int128>(a[1]) * b[0];
        return sign(cx * n.x + cy * n.y + cz * n.z) * sense;
    };
    auto sameRay = [&](const int64_t a[3], const int64_t b[3]) {
        const __int128 along = static_cast<__int128>(a[0]) * b[0] + static_cast<__int128>(a[1]) * b[1] +
                               static_cast<__int128>(a[2]) * b[2];
        return turn(a, b) == 0 && along > 0;
    };
    int64_t first[3] = {}, last[3] = {}, from[3], to[3];
    bool started = false;
    ray(1, to);
    for (int i = 2; i < tess->cacheCount; ++i) {
        for (int k = 0; k < 3; ++k) from[k] = to[k];
        ray(i, to);
        const int t = turn(from, to);
        if (t < 0) return false;
        if (t == 0) continue;  // a flat triangle covers nothing
        if (!started) {
            for (int k = 0; k < 3; ++k) first[k] = from[k];
            started = true;
        } else {
            if (!sameRay(last, from)) return false;
            // Back at the first ray, or past it: the fan covers some wedge twice.
            if (turn(from, first) > 0 && (turn(first, to) > 0 || sameRay(first, to))) return false;
        }
        for (int k = 0; k < 3; ++k) last[k] = to[k];
    }
    return true;
}

}  // namespace

bool triangulateMonotone(SPTessFace* face) {
    // A face that does not have the expected shape (rounding can leave one) is left untouched rather than walked
    // without end: every walk below is bounded by the face's edge count.
    int edges = 0;
    SPTessHalfEdge* walk = face->edge;
    do {
        ++edges;
        walk = walk->leftNext;
    } while (walk != face->edge);
    if (edges < 3) return true;

    SPTessHalfEdge* up = face->edge;
    int guard = edges;
    while (sweepLeq(up->destination(), up->origin) && guard-- > 0) up = up->leftPrev();
    guard = edges;
    while (sweepLeq(up->origin, up->destination()) && guard-- > 0) up = up->leftNext;
    if (guard < 0) return true;
    SPTessHalfEdge* lo = up->leftPrev();

    while (up->leftNext != lo) {
        if (sweepLeq(up->destination(), lo->origin)) {
            while (lo->leftNext != up && (edgeGoesLeft(lo->leftNext) ||
                                          edgeSign(lo->origin, lo->destination(), lo->leftNext->destination()) <= 0)) {
                SPTessHalfEdge* n = meshConnect(lo->leftNext, lo);
                if (n == nullptr) return false;
                lo = n->twin;
            }
            lo = lo->leftPrev();
        } else {
            while (lo->leftNext != up && (edgeGoesRight(up->leftPrev()) ||
                                          edgeSign(up->destination(), up->origin, up->leftPrev()->origin) >= 0)) {
                SPTessHalfEdge* n = meshConnect(up, up->leftPrev());
                if (n == nullptr) return false;
                up = n->twin;
            }
            up = up->leftNext;
        }
    }
    while (lo->leftNext->leftNext != up) {
        SPTessHalfEdge* n = meshConnect(lo->leftNext, lo);
        if (n == nullptr) return false;
        lo = n->twin;
    }
    return true;
}

bool triangulateInterior(SPTessMesh* mesh) {
    SPTessFace* next;
    for (SPTessFace* f = mesh->faceHead.next; f != &mesh->faceHead; f = next) {
        next = f->next;
        if (f->inside && !triangulateMonotone(f)) return false;
    }
    return true;
}

bool keepBoundary(SPTessMesh* mesh, int32_t value, bool deleteOthers) {
    SPTessHalfEdge* head = &mesh->edgeHead.primary;
    SPTessHalfEdge* next;
    for (SPTessHalfEdge* e = head->next; e != head; e = next) {
        next = e->next;
        if (e->rightFace()->inside != e->leftFace->inside) {
            e->winding = e->leftFace->inside ? value : -value;
        } else if (!deleteOthers) {
            e->winding = 0;
        } else if (!meshDeleteEdge(e)) {
            return false;
        }
    }
    return true;
}

void discardExterior(SPTessMesh* mesh) {
    SPTessFace* next;
    for (SPTessFace* f = mesh->faceHead.next; f != &mesh->faceHead; f = next) {
        next = f->next;
        if (!f->inside) meshRemoveFace(f);
    }
}

void renderMesh(SPTessellator* tess, SPTessMesh* mesh) {
    tess->singleTriangles = nullptr;
    // No face is marked yet: the mesh makes every face unvisited, and only the output below marks any. A walk
    // to clear the marks first would cost one more pass over every face.
    for (SPTessFace* f = mesh->faceHead.next; f != &mesh->faceHead; f = f->next) {
        if (available(f)) renderLargestGroup(tess, f);
    }
    if (tess->singleTriangles != nullptr) {
        renderSingleTriangles(tess);
        tess->singleTriangles = nullptr;
    }
}

void renderBoundary(SPTessellator* tess, SPTessMesh* mesh) {
    for (SPTessFace* f = mesh->faceHead.next; f != &mesh->faceHead; f = f->next) {
        if (!f->inside) continue;
        tessCallBegin(tess, TESS_LINE_LOOP);
        SPTessHalfEdge* e = f->edge;
        do {
            tessCallVertex(tess, e->origin->data);
            e = e->leftNext;
        } while (e != f->edge);
        tessCallEnd(tess);
    }
}

bool renderCache(SPTessellator* tess) {
    if (tess->cacheCount < 3) return true;
    WideVector n{tess->normal[0].word, tess->normal[1].word, tess->normal[2].word};
    if (n.x == 0 && n.y == 0 && n.z == 0) fanNormal(tess, n, false);
    const int s = fanNormal(tess, n, true);
    if (s == 2) return false;
    if (s == 0) return true;
    if (!fanTurnsOnce(tess, n, s)) return false;
    switch (tess->windingRule) {
    case TESS_WINDING_ODD:
    case TESS_WINDING_NONZERO:
        break;
    case TESS_WINDING_POSITIVE:
        if (s < 0) return true;
        break;
    case TESS_WINDING_NEGATIVE:
        if (s > 0) return true;
        break;
    case TESS_WINDING_ABS_GEQ_TWO:
        return true;
    }
    tessCallBegin(tess, tess->boundaryOnly     ? TESS_LINE_LOOP
                        : tess->cacheCount > 3 ? TESS_TRIANGLE_FAN
                                               : TESS_TRIANGLES);
    tessCallVertex(tess, tess->cache[0].data);
    if (s > 0) {
        for (int i = 1; i < tess->cacheCount; ++i) tessCallVertex(tess, tess->cache[i].data);
    } else {
        for (int i = tess->cacheCount - 1; i > 0; --i) tessCallVertex(tess, tess->cache[i].data);
    }
    tessCallEnd(tess);
    return true;
}

}  // namespace device
