// Rings that share boundary edges dissolve into one ring around both: the
// shared edges are cut out of each ring, the rest of each is chained into
// pieces, and a piece of one ring closes with a piece of the other. Vertices
// compare as near (1 unit on both axes); only closedness is exact.

#include <deque>
#include <memory>

#include "geometry/calculator/geom_calculator.h"
#include "geometry/calculator/workers.h"
#include "geometry/numeric.h"
#include "geometry/primitives/segment_ops.h"

namespace geometry {

using base::failed;
using base::S_OK;
using calc::P;

namespace {

bool isClosedRing(const CPPolylineGeometry* g) {
    int closed = 0;
    return g && base::succeeded(g->isClosed(&closed)) && closed == 1;
}

// attachGeometry takes the segment over on success; on failure it still belongs to this function
// and has to be deleted here.
HRESULT appendSegment(CPGeometryCollection* out, const CPPOINT& a, const CPPOINT& b) {
    CPPolylineGeometry* s = calc::newSegment(a, b);
    if (!s) return kGeomErrNoMemory;
    if (failed(out->attachGeometry(s))) {
        delete s;
        return kGeomErrFailed;
    }
    return S_OK;
}

bool near(const CPPOINT& a, const CPPOINT& b) { return isNearPoint(a, b); }

}  // namespace

HRESULT CPGeomCalculator::isSameSegment(const CPPointGeometry* a1, const CPPointGeometry* a2, const CPPointGeometry* b1,
                                        const CPPointGeometry* b2, int* result) {
    if (!result) return kGeomErrNullOutput;
    if (!a1 || !a2 || !b1 || !b2) return kGeomErrInvalidArg;
    return sameSegment(*a1, *a2, *b1, *b2, result);
}

// The shared edges are written with a's coordinates, once per edge of a even if several edges of b
// match. Finding none is still S_OK with nothing appended, which mergeTwoRings tests for
// separately.
HRESULT CPGeomCalculator::findSharedEdges(const CPPolylineGeometry* a, const CPPolylineGeometry* b,
                                          CPGeometryCollection* edges) {
    if (!edges) return kGeomErrNullOutput;
    if (!a || a->getPointCount() == 0) return kGeomErrFailed;
    if (!b || b->getPointCount() == 0) return kGeomErrInvalidArg;
    for (uint32_t i = 1; i < a->getPointCount(); ++i) {
        const P a1(a->at(i - 1)), a2(a->at(i));
        for (uint32_t j = 1; j < b->getPointCount(); ++j) {
            int same = 0;
            base::ignoreResult(
                sameSegment(a1, a2, P(b->at(j - 1)), P(b->at(j)), &same),
                "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
            if (!same) continue;
            if (failed(appendSegment(edges, a->at(i - 1), a->at(i)))) return kGeomErrFailed;
            break;
        }
    }
    return S_OK;
}

// Matching goes through sameSegment and not through equal coordinates, because the list was
// written from one ring and is also used to cut the other.
HRESULT CPGeomCalculator::cutOutSharedEdges(const CPPolylineGeometry* ring, const CPGeometryCollection* edges,
                                            CPGeometryCollection* pieces) {
    if (!pieces) return kGeomErrNullOutput;
    if (!ring || !edges) return kGeomErrInvalidArg;
    const auto shared = calc::membersOf(*edges);
    if (shared.empty() || shared.front()->getGeometryType() != kClassPolyline) return kGeomErrFailed;
    CPGeometryCollection rest;
    for (uint32_t i = 1; i < ring->getPointCount(); ++i) {
        const P r1(ring->at(i - 1)), r2(ring->at(i));
        bool drop = false;
        for (CPGeometry* e : shared) {
            if (e->getGeometryType() != kClassPolyline || calc::line(e).getPointCount() != 2) return kGeomErrFailed;
            int same = 0;
            base::ignoreResult(
                sameSegment(r1, r2, P(calc::line(e).at(0)), P(calc::line(e).at(1)), &same),
                "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
            if (same) {
                drop = true;
                break;
            }
        }
        if (!drop && failed(appendSegment(&rest, ring->at(i - 1), ring->at(i)))) return kGeomErrFailed;
    }
    // If each edge was shared, nothing is left to chain and chainSegments would refuse the empty
    // collection, so the whole ring goes in as one piece.
    if (rest.empty()) return failed(pieces->prependGeometry(ring)) ? kGeomErrFailed : S_OK;
    return chainSegments(&rest, pieces, 0);
}

// A line of k points gives k - 1 segments, so four points give three. Segments appended before a
// bad line is met stay in the output.
HRESULT CPGeomCalculator::splitIntoSegments(const CPGeometryCollection* lines, CPGeometryCollection* segments) {
    if (!lines || !segments) return kGeomErrInvalidArg;
    for (CPGeometry* g : calc::membersOf(*lines)) {
        if (g->getGeometryType() != kClassPolyline || calc::line(g).getPointCount() < 2) return kGeomErrInvalidArg;
        const auto& l = calc::line(g);
        for (uint32_t i = 1; i < l.getPointCount(); ++i)
            if (failed(appendSegment(segments, l.at(i - 1), l.at(i)))) return kGeomErrFailed;
    }
    return S_OK;
}

namespace {

// Pieces go in at the front, so the chain finished last comes first in the collection.
HRESULT putChain(const std::deque<CPPOINT>& chain, CPGeometryCollection* pieces) {
    auto* piece = new (std::nothrow) CPPolylineGeometry();
    if (!piece) return kGeomErrNoMemory;
    for (const CPPOINT& v : chain)
        base::ignoreResult(piece->addPoint(&v), "fails only for a missing point or when memory runs out");
    if (failed(pieces->attachGeometryFirst(piece))) {
        delete piece;
        return kGeomErrFailed;
    }
    return S_OK;
}

}  // namespace

// Grows one chain at a time. A first segment seeds it, the others are visited in a circle and
// joined at either end, and when a whole round joins nothing the chain is put out and an unused
// segment seeds the next.
HRESULT CPGeomCalculator::chainSegments(const CPGeometryCollection* segments, CPGeometryCollection* pieces,
                                        int splitFirst) {
    if (!segments || !pieces) return kGeomErrInvalidArg;
    CPGeometryCollection split;
    if (splitFirst) {
        if (failed(splitIntoSegments(segments, &split))) return kGeomErrInvalidArg;
        segments = &split;
    }
    const auto segs = calc::membersOf(*segments);
    const size_t n = segs.size();
    if (n < 1) return kGeomErrInvalidArg;
    for (CPGeometry* s : segs)
        if (s->getGeometryType() != kClassPolyline) return kGeomErrInvalidArg;
    std::vector<bool> taken(n, false);
    std::deque<CPPOINT> chain;
    // Leaves the chain with two points, which the reads of chain[1] and chain[chain.size() - 2]
    // below depend on.
    auto start = [&](size_t i) -> HRESULT {
        const auto& s = calc::line(segs[i]);
        if (s.getPointCount() != 2) return kGeomErrInvalidArg;
        chain = {s.at(0), s.at(1)};
        taken[i] = true;
        return S_OK;
    };
    if (failed(start(0))) return kGeomErrInvalidArg;
    size_t remaining = n - 1, examined = 0, pos = 1;
    while (remaining > 0) {
        pos %= n;
        if (taken[pos]) {
            ++pos;
            continue;
        }
        const auto& s = calc::line(segs[pos]);
        if (s.getPointCount() != 2) return kGeomErrInvalidArg;
        const CPPOINT s0 = s.at(0), s1 = s.at(1);
        const CPPOINT first = chain.front(), afterFirst = chain[1];
        const CPPOINT last = chain.back(), beforeLast = chain[chain.size() - 2];
        bool matched = true;
        // A segment is refused if its far end is near the chain's neighbouring point, since it
        // would run straight back over the last edge. With chain (0,0), (10,0) the segment
        // (10,10), (10,0) pushes (10,10) at the back, while (10,0), (0,0) is refused at both ends.
        if (near(s0, first) && !near(s1, afterFirst))
            chain.push_front(s1);
        else if (near(s0, last) && !near(s1, beforeLast))
            chain.push_back(s1);
        else if (near(s1, first) && !near(s0, afterFirst))
            chain.push_front(s0);
        else if (near(s1, last) && !near(s0, beforeLast))
            chain.push_back(s0);
        else
            matched = false;
        ++pos;
        if (matched) {
            taken[pos - 1] = true;
            --remaining;
            // The chain has a new end, so segments refused before may fit now and the count starts
            // again.
            examined = 0;
            continue;
        }
        // Taken segments are skipped above and do not count, so after this many refusals in a row
        // each unused segment has been tried against the present ends. With three left, the third
        // refusal ends the chain.
        if (++examined < remaining) continue;
        // Nothing left joins this chain: it is finished, and the next
        // remaining segment starts a new one.
        if (failed(putChain(chain, pieces))) return kGeomErrFailed;
        while (taken[pos % n]) ++pos;
        pos %= n;
        if (failed(start(pos))) return kGeomErrInvalidArg;
        --remaining;
        examined = 0;
        ++pos;
    }
    return putChain(chain, pieces);
}

// Two pieces close when both their ends meet. The ring is a's points plus b's from index 1 on, as
// b's point 0 is a joint that a already has. result is written only on success.
HRESULT CPGeomCalculator::closeTwoPieces(const CPPolylineGeometry* a, const CPPolylineGeometry* b,
                                         CPPolylineGeometry* result) {
    if (!result) return kGeomErrNullOutput;
    if (!a || !b || a->getPointCount() == 0 || b->getPointCount() == 0) return kGeomErrFailed;
    const CPPOINT af = a->at(0), al = a->at(a->getPointCount() - 1);
    const CPPOINT bf = b->at(0), bl = b->at(b->getPointCount() - 1);
    CPPolylineGeometry c(*a);
    if (near(af, bf) && near(al, bl)) {
        // Both pieces run the same way, so b is put in front point by point, which reverses it: a
        // = (0,0), (10,0) and b = (0,0), (5,5), (10,0) give (10,0), (5,5), (0,0), (10,0).
        for (uint32_t i = 1; i < b->getPointCount(); ++i)
            if (const HRESULT hr = c.prependPoint(&b->at(i)); failed(hr)) return hr;
    } else if (near(af, bl) && near(al, bf)) {
        for (uint32_t i = 1; i < b->getPointCount(); ++i)
            base::ignoreResult(c.addPoint(&b->at(i)), "fails only for a missing point or when memory runs out");
    } else {
        return kGeomErrInvalidArg;
    }
    *result = c;
    return S_OK;
}

// Pairs whose ends do not meet are skipped. More than one ring can come out: rings that touch
// along two separate stretches leave two pieces each, which can close into an outline and the gap
// inside it.
HRESULT CPGeomCalculator::closePieces(const CPGeometryCollection* piecesA, const CPGeometryCollection* piecesB,
                                      CPGeometryCollection* rings) {
    if (!piecesA || !piecesB || !rings) return kGeomErrInvalidArg;
    const auto as = calc::membersOf(*piecesA);
    if (as.empty()) return kGeomErrInvalidArg;
    const auto bs = calc::membersOf(*piecesB);
    bool added = false;
    for (CPGeometry* pa : as)
        for (CPGeometry* pb : bs) {
            if (pa->getGeometryType() != kClassPolyline || pb->getGeometryType() != kClassPolyline)
                return kGeomErrInvalidArg;
            CPPolylineGeometry ring;
            if (failed(closeTwoPieces(&calc::line(pa), &calc::line(pb), &ring))) continue;
            if (failed(rings->appendGeometry(&ring))) return kGeomErrFailed;
            added = true;
        }
    return added ? S_OK : kGeomErrInvalidArg;
}

// kGeomErrInvalidArg from here tells mergeRings that the two do not merge, for example because no
// edge is shared, and it goes on to the next candidate. Other failures stop it, so the choice of
// code steers that loop.
HRESULT CPGeomCalculator::mergeTwoRings(const CPPolylineGeometry* a, const CPPolylineGeometry* b,
                                        CPGeometryCollection* result) {
    if (!result) return kGeomErrNullOutput;
    if (!isClosedRing(a) || !isClosedRing(b)) return kGeomErrInvalidArg;
    CPGeometryCollection edges;
    if (failed(findSharedEdges(a, b, &edges))) return kGeomErrFailed;
    if (edges.empty()) return kGeomErrInvalidArg;
    CPGeometryCollection piecesA, piecesB;
    HRESULT hr = cutOutSharedEdges(a, &edges, &piecesA);
    if (failed(hr)) return hr;
    hr = cutOutSharedEdges(b, &edges, &piecesB);
    if (failed(hr)) return hr;
    return closePieces(&piecesA, &piecesB, result);
}

// Works on the collection as a queue: the front ring is taken out and tried with the others until
// one merges. For A, B, C where A and C join, B is refused and put back, C merges, then B is tried
// with the joined ring and kept, and the loop ends.
HRESULT CPGeomCalculator::mergeRings(CPGeometryCollection* rings) {
    if (!rings) return kGeomErrInvalidArg;
    const int total = rings->count();
    if (total < 1) return kGeomErrInvalidArg;
    if (total == 1) return S_OK;
    int kept = 0, merged = 0;
    for (;;) {
        CPGeometry* ga = nullptr;
        if (failed(rings->detachFirstGeometry(&ga))) return kGeomErrFailed;
        std::unique_ptr<CPGeometry> a(ga);
        const int r = rings->count();
        if (a->getGeometryType() != kClassPolyline) return kGeomErrInvalidArg;
        bool partner = false;
        for (int k = 0; k < r; ++k) {
            CPGeometry* gb = nullptr;
            if (failed(rings->detachFirstGeometry(&gb)) || !gb) return kGeomErrInvalidArg;
            std::unique_ptr<CPGeometry> b(gb);
            if (b->getGeometryType() != kClassPolyline) return kGeomErrInvalidArg;
            CPGeometryCollection joined;
            const HRESULT hr = mergeTwoRings(&calc::line(a.get()), &calc::line(b.get()), &joined);
            if (hr == S_OK) {
                if (failed(joined.copyTo(rings))) return kGeomErrFailed;
                partner = true;
                break;
            }
            // Another code ends the run. The rings held in a and b are then destroyed and are no
            // longer in the collection.
            if (hr != kGeomErrInvalidArg) return kGeomErrFailed;
            if (failed(rings->appendGeometry(b.get()))) return kGeomErrFailed;
        }
        if (partner) {
            ++merged;
        } else {
            if (failed(rings->appendGeometry(a.get()))) return kGeomErrFailed;
            ++kept;
        }
        // Each round adds one to kept or merged, so there are at most total rounds; r <= 1 ends it
        // sooner, when a had at most one possible partner.
        if (kept + merged >= total || r <= 1) return S_OK;
    }
}

}  // namespace geometry
