#include <algorithm>
#include <utility>

#include "device/renderer/tess_internal.h"

// Geometry of the sweep plane. Every vertex gets two sweep coordinates s and t; from then on all decisions use
// the predicates here. Sides of edges are measured with gap ratios of at most 1.0 times coordinate differences, so
// intermediate values stay of the size of the coordinates and inside the 16.16 range.

namespace device {
namespace {

// Where two values of one coordinate meet, weighted by the distances a and b of the two sides.
CPFixed interpolate(CPFixed a, CPFixed x, CPFixed b, CPFixed y) {
    if (a < FIXED_ZERO) a = FIXED_ZERO;
    if (b < FIXED_ZERO) b = FIXED_ZERO;
    if (b < a) return y + (x - y) * (b / (a + b));
    if (b == FIXED_ZERO) return (x + y) / FIXED_TWO;
    return x + (y - x) * (a / (a + b));
}

// Wide cross product of two coordinate differences, in 16.16 units held in 64 bits. The normal's magnitude is
// only compared, so it is kept wide rather than wrapped at the 16.16 range.
void wideCross(const int64_t d1[3], const int64_t d2[3], int64_t out[3]) {
    out[0] = (d1[1] * d2[2] - d1[2] * d2[1]) >> 16;
    out[1] = (d1[2] * d2[0] - d1[0] * d2[2]) >> 16;
    out[2] = (d1[0] * d2[1] - d1[1] * d2[0]) >> 16;
}

int64_t wideAbs(int64_t v) { return v < 0 ? -v : v; }

int longAxis(const int64_t v[3]) {
    int i = 0;
    if (wideAbs(v[1]) > wideAbs(v[0])) i = 1;
    if (wideAbs(v[2]) > wideAbs(v[i])) i = 2;
    return i;
}

void computeNormal(SPTessMesh* mesh, int64_t normal[3]) {
    const SPTessVertex* head = &mesh->vertexHead;
    normal[0] = normal[1] = 0;
    normal[2] = FIXED_ONE.word;
    const SPTessVertex* first = head->next;
    if (first == head) return;  // no vertices

    // The extremes along each axis, from the first vertex on; the first of equal vertices is kept.
    CPFixed minValue[3], maxValue[3];
    const SPTessVertex* minVertex[3];
    const SPTessVertex* maxVertex[3];
    for (int k = 0; k < 3; ++k) {
        minValue[k] = maxValue[k] = first->coords[k];
        minVertex[k] = maxVertex[k] = first;
    }
    for (const SPTessVertex* v = first->next; v != head; v = v->next) {
        for (int k = 0; k < 3; ++k) {
            if (v->coords[k] < minValue[k]) {
                minValue[k] = v->coords[k];
                minVertex[k] = v;
            }
            if (v->coords[k] > maxValue[k]) {
                maxValue[k] = v->coords[k];
                maxVertex[k] = v;
            }
        }
    }
    int i = 0;
    if (maxValue[1] - minValue[1] > maxValue[0] - minValue[0]) i = 1;
    if (maxValue[2] - minValue[2] > maxValue[i] - minValue[i]) i = 2;
    if (!(minValue[i] < maxValue[i])) return;  // every vertex at one place

    const SPTessVertex* v1 = minVertex[i];
    const SPTessVertex* v2 = maxVertex[i];
    int64_t d1[3];
    for (int k = 0; k < 3; ++k) d1[k] = static_cast<int64_t>(v1->coords[k].word) - v2->coords[k].word;
    __int128 best = 0;
    for (const SPTessVertex* v = head->next; v != head; v = v->next) {
        int64_t d2[3], c[3];
        for (int k = 0; k < 3; ++k) d2[k] = static_cast<int64_t>(v->coords[k].word) - v2->coords[k].word;
        wideCross(d1, d2, c);
        const __int128 length = static_cast<__int128>(c[0]) * c[0] + static_cast<__int128>(c[1]) * c[1] +
                                static_cast<__int128>(c[2]) * c[2];
        if (length > best) {
            best = length;
            for (int k = 0; k < 3; ++k) normal[k] = c[k];
        }
    }
    if (best <= 0) {  // every vertex on one line
        normal[0] = normal[1] = normal[2] = 0;
        normal[longAxis(d1)] = FIXED_ONE.word;
    }
}

// One walk over the edge list of the input rings: twice their signed area in the sweep plane, counter-clockwise
// positive, without wrapping, and whether any edge is one that the clean-up before the sweep removes (its ends at
// one place, or in a ring of one or two edges). Every ring is a loop of edges winding +1 beside the loop of their
// twins winding -1, so the area is the sum over the half of each pair that winds +1. Most polygons have no such
// edge, and the clean-up's own walk is then skipped: on a large polygon every walk over all edges and their
// vertices is a good part of the time, since they no longer fit the caches.
struct EdgeScan {
    __int128 area = 0;
    bool degenerate = false;
};

EdgeScan scanRingEdges(SPTessMesh* mesh) {
    EdgeScan scan;
    const SPTessHalfEdge* head = &mesh->edgeHead.primary;
    for (const SPTessHalfEdge* e = head->next; e != head; e = e->next) {
        if (vertexEq(e->origin, e->destination()) || e->leftNext->leftNext == e) scan.degenerate = true;
        const SPTessHalfEdge* positive = e->winding > 0 ? e : e->twin;
        if (positive->winding <= 0) continue;
        const SPTessVertex* origin = positive->origin;
        const SPTessVertex* destination = positive->destination();
        scan.area += static_cast<__int128>(static_cast<int64_t>(origin->s.word) - destination->s.word) *
                     (static_cast<int64_t>(origin->t.word) + destination->t.word);
    }
    return scan;
}

}  // namespace

CPFixed l1Distance(const SPTessVertex* u, const SPTessVertex* v) {
    return fixedAbs(u->s - v->s) + fixedAbs(u->t - v->t);
}

namespace {

// The edge and cross forms are one computation with the coordinates swapped: `Along` is the coordinate that u, v
// and w are ordered by, `Across` the one that is measured.
using Coordinate = CPFixed SPTessVertex::*;

template <Coordinate Along, Coordinate Across>
CPFixed offsetAt(const SPTessVertex* u, const SPTessVertex* v, const SPTessVertex* w) {
    const CPFixed gapL = v->*Along - u->*Along, gapR = w->*Along - v->*Along;
    const CPFixed gap = gapL + gapR;
    if (gap <= FIXED_ZERO) return FIXED_ZERO;
    if (gapL < gapR) return (v->*Across - u->*Across) + (u->*Across - w->*Across) * (gapL / gap);
    return (v->*Across - w->*Across) + (w->*Across - u->*Across) * (gapR / gap);
}

template <Coordinate Along, Coordinate Across>
CPFixed sideAt(const SPTessVertex* u, const SPTessVertex* v, const SPTessVertex* w) {
    const CPFixed gapL = v->*Along - u->*Along, gapR = w->*Along - v->*Along;
    const CPFixed gap = gapL + gapR;
    if (gap <= FIXED_ZERO) return FIXED_ZERO;
    return (v->*Across - w->*Across) * (gapL / gap) + (v->*Across - u->*Across) * (gapR / gap);
}

}  // namespace

CPFixed edgeOffset(const SPTessVertex* u, const SPTessVertex* v, const SPTessVertex* w) {
    return offsetAt<&SPTessVertex::s, &SPTessVertex::t>(u, v, w);
}

CPFixed edgeSide(const SPTessVertex* u, const SPTessVertex* v, const SPTessVertex* w) {
    return sideAt<&SPTessVertex::s, &SPTessVertex::t>(u, v, w);
}

int edgeSign(const SPTessVertex* u, const SPTessVertex* v, const SPTessVertex* w) {
    const int64_t gapL = static_cast<int64_t>(v->s.word) - u->s.word;
    const int64_t gapR = static_cast<int64_t>(w->s.word) - v->s.word;
    if (gapL + gapR <= 0) return 0;
    const __int128 side = static_cast<__int128>(static_cast<int64_t>(v->t.word) - w->t.word) * gapL +
                          static_cast<__int128>(static_cast<int64_t>(v->t.word) - u->t.word) * gapR;
    return side > 0 ? 1 : side < 0 ? -1 : 0;
}

namespace {

// The t of the line u-w at the s of v as a fraction num / den (den > 0); v's own t when u-w is vertical.
void lineAt(const SPTessVertex* u, const SPTessVertex* v, const SPTessVertex* w, __int128& num, __int128& den) {
    const int64_t gapL = static_cast<int64_t>(v->s.word) - u->s.word;
    const int64_t gapR = static_cast<int64_t>(w->s.word) - v->s.word;
    if (gapL + gapR <= 0) {
        num = v->t.word;
        den = 1;
        return;
    }
    num = static_cast<__int128>(u->t.word) * gapR + static_cast<__int128>(w->t.word) * gapL;
    den = gapL + gapR;
}

}  // namespace

bool edgeOffsetGeq(const SPTessVertex* u1, const SPTessVertex* w1, const SPTessVertex* u2, const SPTessVertex* w2,
                   const SPTessVertex* v) {
    __int128 n1, d1, n2, d2;
    lineAt(u1, v, w1, n1, d1);
    lineAt(u2, v, w2, n2, d2);
    return n1 * d2 <= n2 * d1;  // the first line passes at or below the second
}

CPFixed crossOffset(const SPTessVertex* u, const SPTessVertex* v, const SPTessVertex* w) {
    return offsetAt<&SPTessVertex::t, &SPTessVertex::s>(u, v, w);
}

CPFixed crossSide(const SPTessVertex* u, const SPTessVertex* v, const SPTessVertex* w) {
    return sideAt<&SPTessVertex::t, &SPTessVertex::s>(u, v, w);
}

bool vertexCcw(const SPTessVertex* u, const SPTessVertex* v, const SPTessVertex* w) {
    return u->s * (v->t - w->t) + v->s * (w->t - u->t) + w->s * (u->t - v->t) >= FIXED_ZERO;
}

void projectPolygon(SPTessellator* tess) {
    int64_t normal[3];
    bool computed = false;
    for (int k = 0; k < 3; ++k) normal[k] = tess->normal[k].word;
    if (normal[0] == 0 && normal[1] == 0 && normal[2] == 0) {
        computeNormal(tess->mesh, normal);
        computed = true;
    }
    const int i = longAxis(normal);
    for (int k = 0; k < 3; ++k) tess->sAxis[k] = tess->tAxis[k] = FIXED_ZERO;
    tess->sAxis[(i + 1) % 3] = FIXED_ONE;
    tess->tAxis[(i + 2) % 3] = normal[i] > 0 ? FIXED_ONE : -FIXED_ONE;

    SPTessVertex* head = &tess->mesh->vertexHead;
    for (SPTessVertex* v = head->next; v != head; v = v->next) {
        v->s = v->coords[0] * tess->sAxis[0] + v->coords[1] * tess->sAxis[1] + v->coords[2] * tess->sAxis[2];
        v->t = v->coords[0] * tess->tAxis[0] + v->coords[1] * tess->tAxis[1] + v->coords[2] * tess->tAxis[2];
    }
    // Negating t keeps equal vertices equal, so the scan's finding of degenerate edges holds after the flip.
    const EdgeScan scan = scanRingEdges(tess->mesh);
    tess->degenerateEdges = scan.degenerate;
    if (computed && scan.area < 0) {
        for (SPTessVertex* v = head->next; v != head; v = v->next) v->t = -v->t;
        for (int k = 0; k < 3; ++k) tess->tAxis[k] = -tess->tAxis[k];
    }
}

namespace {

// a / b rounded to the nearest integer, b > 0.
__int128 roundedQuotient(__int128 a, __int128 b) { return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b); }

int32_t clampWord(__int128 v, int32_t lo, int32_t hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return static_cast<int32_t>(v);
}

// The crossing of the lines through two edges, rounded to the nearest 16.16 point and kept inside both edges'
// bounding boxes. False when the edges are parallel.
bool exactCrossing(const SPTessVertex* o1, const SPTessVertex* d1, const SPTessVertex* o2, const SPTessVertex* d2,
                   SPTessVertex* out) {
    const int64_t ax = o1->s.word, ay = o1->t.word;
    const int64_t rx = static_cast<int64_t>(d1->s.word) - ax, ry = static_cast<int64_t>(d1->t.word) - ay;
    const int64_t qx = static_cast<int64_t>(d2->s.word) - o2->s.word,
                  qy = static_cast<int64_t>(d2->t.word) - o2->t.word;
    __int128 den = static_cast<__int128>(rx) * qy - static_cast<__int128>(ry) * qx;
    if (den == 0) return false;
    const int64_t wx = o2->s.word - ax, wy = o2->t.word - ay;
    __int128 num = static_cast<__int128>(wx) * qy - static_cast<__int128>(wy) * qx;
    if (den < 0) den = -den, num = -num;
    auto range = [](int32_t a, int32_t b, int32_t c, int32_t d, int32_t& lo, int32_t& hi) {
        lo = std::max(std::min(a, b), std::min(c, d));
        hi = std::min(std::max(a, b), std::max(c, d));
    };
    int32_t sLo, sHi, tLo, tHi;
    range(o1->s.word, d1->s.word, o2->s.word, d2->s.word, sLo, sHi);
    range(o1->t.word, d1->t.word, o2->t.word, d2->t.word, tLo, tHi);
    if (sLo > sHi || tLo > tHi) return false;
    out->s = CPFixed(clampWord(ax + roundedQuotient(num * rx, den), sLo, sHi));
    out->t = CPFixed(clampWord(ay + roundedQuotient(num * ry, den), tLo, tHi));
    return true;
}

}  // namespace

namespace {

using VertexOrder = bool (*)(const SPTessVertex*, const SPTessVertex*);
using VertexMeasure = CPFixed (*)(const SPTessVertex*, const SPTessVertex*, const SPTessVertex*);

// One coordinate of the crossing of o1-d1 and o2-d2, the edges and their ends put in the order `Leq`; `Offset` and
// `Side` measure across that order. The pointers are reordered in place, and the second coordinate starts from the
// order the first left behind.
template <VertexOrder Leq, VertexMeasure Offset, VertexMeasure Side, Coordinate Along>
void crossingCoordinate(const SPTessVertex*& o1, const SPTessVertex*& d1, const SPTessVertex*& o2,
                        const SPTessVertex*& d2, SPTessVertex* out) {
    if (!Leq(o1, d1)) std::swap(o1, d1);
    if (!Leq(o2, d2)) std::swap(o2, d2);
    if (!Leq(o1, o2)) {
        std::swap(o1, o2);
        std::swap(d1, d2);
    }
    if (!Leq(o2, d1)) {
        out->*Along = (o2->*Along + d1->*Along) / FIXED_TWO;
    } else if (Leq(d1, d2)) {
        CPFixed z1 = Offset(o1, o2, d1), z2 = Offset(o2, d1, d2);
        if (z1 + z2 < FIXED_ZERO) z1 = -z1, z2 = -z2;
        out->*Along = interpolate(z1, o2->*Along, z2, d1->*Along);
    } else {
        CPFixed z1 = Side(o1, o2, d1), z2 = -Side(o1, d2, d1);
        if (z1 + z2 < FIXED_ZERO) z1 = -z1, z2 = -z2;
        out->*Along = interpolate(z1, o2->*Along, z2, d2->*Along);
    }
}

}  // namespace

void intersectEdges(const SPTessVertex* o1, const SPTessVertex* d1, const SPTessVertex* o2, const SPTessVertex* d2,
                    SPTessVertex* out) {
    if (exactCrossing(o1, d1, o2, d2, out)) return;
    crossingCoordinate<sweepLeq, edgeOffset, edgeSide, &SPTessVertex::s>(o1, d1, o2, d2, out);
    crossingCoordinate<crossLeq, crossOffset, crossSide, &SPTessVertex::t>(o1, d1, o2, d2, out);
}

// Each end weighs half the other end's share of the distance. The halving is folded into the quotient rather
// than rounded first: on an edge a few words long, halving a distance of one word to zero would lose a quarter
// of the vertex's weight. The coordinates take the same mix from the exact ratio, rounded once per edge: summing
// products with the rounded weights would put the vertex up to four words per unit of coordinate short of its
// place (a quarter of a unit at the edge of the range), enough to fold thin triangles over each other.
void intersectionWeights(SPTessVertex* isect, const SPTessVertex* org, const SPTessVertex* dst, CPFixed* weights) {
    int64_t t1 = l1Distance(org, isect).word, t2 = l1Distance(dst, isect).word;
    if (t1 + t2 <= 0) t1 = t2 = 1;  // both ends at the crossing: an even mix
    const int64_t sum = t1 + t2;
    weights[0] = CPFixed(static_cast<int32_t>((t2 << 15) / sum));
    weights[1] = CPFixed(static_cast<int32_t>((t1 << 15) / sum));
    for (int k = 0; k < 3; ++k) {
        const __int128 mixed =
            static_cast<__int128>(org->coords[k].word) * t2 + static_cast<__int128>(dst->coords[k].word) * t1;
        isect->coords[k] += CPFixed(static_cast<int32_t>(roundedQuotient(mixed, 2 * sum)));
    }
}

}  // namespace device
