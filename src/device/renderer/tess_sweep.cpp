/*
 * Marks each face of tess->mesh as inside or outside, adding, splitting and merging edges on the
 * way. sweepPolygon queues the vertices, puts a sentinel edge below and above them, then hands
 * each distinct point to handleEvent, which closes the regions ending there and opens those
 * beginning there. New neighbours are flagged dirty and settled pair by pair, and a crossing found
 * then goes back into the queue as a later event. The steps share tess->currentEvent, the
 * dictionary and each edge's region pointer; a region's upper edge runs from right to left, so its
 * destination is the end already passed. Running out of memory inside the sweep throws, and
 * sweepDiscard then releases the dictionary and the queue.
 */
#include "device/renderer/tess_internal.h"

// The sweep: a vertical line moves from the smallest s to the largest. The edges it crosses are kept in a
// dictionary ordered bottom to top; each gap between two neighbouring edges is an active region carrying the
// winding number of that part of the plane. Crossing edges are split at their intersection (a new vertex made
// through the combine callback), coincident vertices are merged, and when a region closes its mesh face is marked
// inside or outside by the winding rule. Temporary edges make every inside face monotone in s.

namespace device {
namespace {

constexpr CPFixed kSentinelCoord{0x3E800000};  // 16000.0: twice the doubled coordinate limit

// The steps call each other recursively, so failure leaves them as an exception rather than
// through every return value. Helpers that return null or false instead rely on their caller to
// throw.
[[noreturn]] void outOfMemory() { throw TessOutOfMemory{}; }

void splice(SPTessHalfEdge* a, SPTessHalfEdge* b) {
    if (!meshSplice(a, b)) outOfMemory();
}
void deleteEdge(SPTessHalfEdge* e) {
    if (!meshDeleteEdge(e)) outOfMemory();
}
SPTessHalfEdge* connect(SPTessHalfEdge* a, SPTessHalfEdge* b) {
    SPTessHalfEdge* e = meshConnect(a, b);
    if (e == nullptr) outOfMemory();
    return e;
}
SPTessHalfEdge* splitEdge(SPTessHalfEdge* e) {
    SPTessHalfEdge* n = meshSplitEdge(e);
    if (n == nullptr) outOfMemory();
    return n;
}

// ---- Dictionary -----------------------------------------------------------------------------------------------

Dict* dictCreate(SPTessellator* owner, bool (*leq)(SPTessellator*, ActiveRegion*, ActiveRegion*)) {
    auto* dict = poolNew<Dict>(tessPools().dict);
    if (dict == nullptr) return nullptr;
    dict->head.key = nullptr;
    dict->head.next = dict->head.prev = &dict->head;
    dict->owner = owner;
    dict->leq = leq;
    return dict;
}

// Walks down from the node before the given one, which is itself not compared, to the first key at
// or below the new one, and links the new node just above it. Passing the list head therefore
// searches from the very top. The head's null key ends the walk, so a key lower than all others
// becomes the first node.
DictNode* dictInsertBelow(Dict* dict, DictNode* node, ActiveRegion* key) {
    do {
        node = node->prev;
    } while (node->key != nullptr && !dict->leq(dict->owner, node->key, key));
    auto* created = poolNew<DictNode>(tessPools().dictNode);
    if (created == nullptr) return nullptr;
    created->key = key;
    created->next = node->next;
    node->next->prev = created;
    created->prev = node;
    node->next = created;
    return created;
}

// Walks up from the bottom to the first key at or above the given one. When there is none the head
// itself comes back, so the caller must test its key for null.
DictNode* dictFind(Dict* dict, ActiveRegion* key) {
    DictNode* node = &dict->head;
    do {
        node = node->next;
    } while (node->key != nullptr && !dict->leq(dict->owner, key, node->key));
    return node;
}

void dictRemove(DictNode* node) {
    node->next->prev = node->prev;
    node->prev->next = node->next;
    tessPools().dictNode.release(node);
}

void dictDestroy(Dict* dict) {
    for (DictNode* node = dict->head.next; node != &dict->head;) {
        DictNode* next = node->next;
        tessPools().dictNode.release(node);
        node = next;
    }
    tessPools().dict.release(dict);
}

// Below the lowest region and above the highest one the neighbour is the list head, whose key is
// null; callers use that as the end of the dictionary.
ActiveRegion* regionBelow(ActiveRegion* r) { return r->node->prev->key; }
ActiveRegion* regionAbove(ActiveRegion* r) { return r->node->next->key; }

// ---- Regions --------------------------------------------------------------------------------------------------

bool windingInside(const SPTessellator* tess, int32_t n) {
    switch (tess->windingRule) {
    case TESS_WINDING_ODD:
        // The lowest bit also tells odd from even for negative numbers in two's complement: -3 & 1
        // is 1, -2 & 1 is 0.
        return (n & 1) != 0;
    case TESS_WINDING_NONZERO:
        return n != 0;
    case TESS_WINDING_POSITIVE:
        return n > 0;
    case TESS_WINDING_NEGATIVE:
        return n < 0;
    case TESS_WINDING_ABS_GEQ_TWO:
        return n >= 2 || n <= -2;
    default:
        return false;
    }
}

// Whether r1's upper edge lies at or below r2's at the current event.
bool regionLeq(SPTessellator* tess, ActiveRegion* r1, ActiveRegion* r2) {
    const SPTessVertex* ev = tess->currentEvent;
    const SPTessHalfEdge* e1 = r1->upperEdge;
    const SPTessHalfEdge* e2 = r2->upperEdge;
    // An edge whose left end is the event has no height of its own to compare there. Two such
    // edges are ordered by slope, testing the nearer right end against the other edge: with the
    // event at (0,0) and right ends (2,1) for e1 and (4,4) for e2, e2 has height 2 at s = 2, so e1
    // is the lower.
    if (e1->destination() == ev) {
        if (e2->destination() == ev) {
            if (sweepLeq(e1->origin, e2->origin)) return edgeSign(e2->destination(), e1->origin, e2->origin) <= 0;
            return edgeSign(e1->destination(), e2->origin, e1->origin) >= 0;
        }
        return edgeSign(e2->destination(), ev, e2->origin) <= 0;
    }
    if (e2->destination() == ev) return edgeSign(e1->destination(), ev, e1->origin) >= 0;
    // Neither edge starts at the event, so the event's height above each is compared: the edge it
    // stands higher above is the lower one.
    return edgeOffsetGeq(e1->destination(), e1->origin, e2->destination(), e2->origin, ev);
}

void regionWinding(SPTessellator* tess, ActiveRegion* r) {
    // A region lies just under its upper edge, so its number is that of the region above plus the
    // edge's own. The region above must already be up to date.
    r->winding = regionAbove(r)->winding + r->upperEdge->winding;
    r->inside = windingInside(tess, r->winding);
}

// Each half edge stores its own winding, so both sides are added; updating one alone would break
// the rule that twins hold opposite values, which insertRightEdges counts on.
void mergeWinding(SPTessHalfEdge* a, SPTessHalfEdge* b) {
    a->winding += b->winding;
    a->twin->winding += b->twin->winding;
}

void dropRegion(ActiveRegion* r) {
    // The edge can outlive the region, and handleEvent takes a non-null region to mean that the
    // edge is in the dictionary. A pointer left here would lead it to a released record.
    r->upperEdge->region = nullptr;
    dictRemove(r->node);
    tessPools().region.release(r);
}

void closeRegion(ActiveRegion* r) {
    SPTessFace* f = r->upperEdge->leftFace;
    f->inside = r->inside;
    // The upper edge's origin is where the region closes, at or near the face's rightmost vertex.
    // triangulateMonotone starts its search for that vertex from this edge and so needs few steps.
    f->edge = r->upperEdge;
    dropRegion(r);
}

bool replaceTemporaryEdge(ActiveRegion* r, SPTessHalfEdge* e) {
    if (!meshDeleteEdge(r->upperEdge)) return false;
    r->temporaryUpper = false;
    r->upperEdge = e;
    e->region = r;
    return true;
}

ActiveRegion* newRegionBelow(SPTessellator* tess, ActiveRegion* above, SPTessHalfEdge* e) {
    auto* r = poolNew<ActiveRegion>(tessPools().region);
    if (r == nullptr) outOfMemory();
    // The upper edge must be set before the insertion, because regionLeq reads it to find the
    // place. The winding is only a placeholder until the caller computes it.
    r->upperEdge = e;
    r->winding = 0;
    r->inside = 0;
    r->node = dictInsertBelow(tess->dictionary, above->node, r);
    if (r->node == nullptr) {
        tessPools().region.release(r);
        outOfMemory();
    }
    r->temporaryUpper = r->isSentinel = r->dirty = 0;
    e->region = r;
    return r;
}

// Finds the first region above all those whose upper edges end at the same right vertex. The upper
// sentinel's right end is shared with no other edge, so the loop stops there at the latest and
// does not run off the dictionary.
ActiveRegion* regionAboveOrigin(ActiveRegion* r) {
    const SPTessVertex* o = r->upperEdge->origin;
    do {
        r = regionAbove(r);
    } while (r->upperEdge->origin == o);
    // A temporary edge above was waiting for the next vertex on its right, and this is it. A real
    // edge from here to the temporary edge's left end takes its place. That region now ends at
    // this vertex too, hence the one further step up.
    if (r->temporaryUpper) {
        SPTessHalfEdge* e = meshConnect(regionBelow(r)->upperEdge->twin, r->upperEdge->leftNext);
        if (e == nullptr) return nullptr;
        if (!replaceTemporaryEdge(r, e)) return nullptr;
        r = regionAbove(r);
    }
    return r;
}

ActiveRegion* regionAboveDestination(ActiveRegion* r) {
    const SPTessVertex* d = r->upperEdge->destination();
    do {
        r = regionAbove(r);
    } while (r->upperEdge->destination() == d);
    return r;
}

// ---- Vertices -------------------------------------------------------------------------------------------------

void combineVertex(SPTessellator* tess, SPTessVertex* v, void* data[4], const CPFixed weights[4], bool needed) {
    const CPFixed coords[3] = {v->coords[0], v->coords[1], v->coords[2]};
    v->data = nullptr;
    tessCallCombine(tess, coords, data, weights, &v->data);
    // A result from the callback wins. Without one, a merged vertex can keep the first vertex's
    // data, but a crossing has no data of its own, so that is an error, reported once per polygon
    // because sweepPolygon resets the flag.
    if (v->data != nullptr) return;
    if (!needed) {
        v->data = data[0];
    } else if (!tess->combineFailed) {
        tessReportError(tess, TESS_ERROR_NEED_COMBINE_CALLBACK);
        tess->combineFailed = true;
    }
}

// The vertex of e2 disappears into that of e1, which keeps its coordinates.
void mergeVertices(SPTessellator* tess, SPTessHalfEdge* e1, SPTessHalfEdge* e2) {
    void* data[4] = {e1->origin->data, e2->origin->data, nullptr, nullptr};
    const CPFixed weights[4] = {FIXED_HALF, FIXED_HALF, FIXED_ZERO, FIXED_ZERO};
    combineVertex(tess, e1->origin, data, weights, false);
    // The splice must come last: it makes e2's vertex vanish, and the combine call above still
    // reads that vertex's data.
    splice(e1, e2);
}

void intersectionData(SPTessellator* tess, SPTessVertex* v, SPTessVertex* orgUp, SPTessVertex* dstUp,
                      SPTessVertex* orgLo, SPTessVertex* dstLo) {
    void* data[4] = {orgUp->data, dstUp->data, orgLo->data, dstLo->data};
    CPFixed weights[4];
    v->coords[0] = v->coords[1] = v->coords[2] = FIXED_ZERO;
    intersectionWeights(v, orgUp, dstUp, &weights[0]);
    intersectionWeights(v, orgLo, dstLo, &weights[2]);
    // In the sweep plane the crossing is where the sweep put it: the mix of the ends lies a word or two off once
    // the crossing is rounded to the grid, enough to fold the thin triangles beside it over each other. Only the
    // coordinate along the normal keeps the mix. The axes are unit vectors along coordinate axes, so this is exact.
    for (int k = 0; k < 3; ++k) {
        if (tess->sAxis[k] != FIXED_ZERO) v->coords[k] = v->s;
        // Undoes the projection: with a t axis of -1 and t = 3 the coordinate is -3. Only t's sign
        // is undone, so the line above relies on the s axis being positive.
        if (tess->tAxis[k] != FIXED_ZERO) v->coords[k] = tess->tAxis[k] < FIXED_ZERO ? -v->t : v->t;
    }
    combineVertex(tess, v, data, weights, true);
}

// ---- The steps of an event ------------------------------------------------------------------------------------

void handleEvent(SPTessellator* tess, SPTessVertex* v);
void settleDirtyRegions(SPTessellator* tess, ActiveRegion* up);

// Closes the regions left of the event from the top down, beginning with first, and returns the
// lowest edge that ends at the event. A null last lets the walk run until an edge ends elsewhere;
// a given last is not closed itself.
SPTessHalfEdge* closeLeftRegions(SPTessellator* tess, ActiveRegion* first, ActiveRegion* last) {
    (void)tess;
    ActiveRegion* prev = first;
    SPTessHalfEdge* ePrev = first->upperEdge;
    while (prev != last) {
        prev->temporaryUpper = 0;
        ActiveRegion* r = regionBelow(prev);
        SPTessHalfEdge* e = r->upperEdge;
        if (e->origin != ePrev->origin) {
            if (!r->temporaryUpper) {
                closeRegion(prev);
                break;
            }
            // The next edge down is temporary and does not reach this vertex. It is replaced by a
            // real edge that does, so the region above it can close here and the walk goes on.
            e = connect(ePrev->leftPrev(), e->twin);
            if (!replaceTemporaryEdge(r, e)) outOfMemory();
        }
        // The order around the vertex must match the dictionary from top to bottom. The first
        // splice takes e out of its place in the ring, the second puts it back directly after
        // ePrev.
        if (ePrev->originNext != e) {
            splice(e->originPrev(), e);
            splice(ePrev, e);
        }
        closeRegion(prev);
        ePrev = r->upperEdge;
        prev = r;
    }
    return ePrev;
}

// Checks that the right ends of two neighbouring edges agree with their order, and mends them by
// cutting the farther-reaching edge at the nearer end. For a lower edge from (0,0) to (4,4) and an
// upper edge ending at (2,1), the lower one has height 2 there, so it is bent through (2,1). True
// also covers ends that already were the same vertex, which insertRightEdges uses to find
// duplicate edges.
bool fixOriginOrder(SPTessellator* tess, ActiveRegion* up) {
    ActiveRegion* lo = regionBelow(up);
    SPTessHalfEdge* eUp = up->upperEdge;
    SPTessHalfEdge* eLo = lo->upperEdge;
    if (sweepLeq(eUp->origin, eLo->origin)) {
        if (edgeSign(eLo->destination(), eUp->origin, eLo->origin) > 0) return false;
        if (!vertexEq(eUp->origin, eLo->origin)) {
            splitEdge(eLo->twin);
            splice(eUp, eLo->originPrev());
            up->dirty = lo->dirty = 1;
        } else if (eUp->origin != eLo->origin) {
            // The merge makes the upper edge's origin vanish, so it must leave the queue first;
            // otherwise the sweep would later extract a vertex that no longer exists.
            queueRemove(tess->queue, eUp->origin->queueHandle);
            mergeVertices(tess, eLo->originPrev(), eUp);
        }
    } else {
        if (edgeSign(eUp->destination(), eLo->origin, eUp->origin) < 0) return false;
        regionAbove(up)->dirty = up->dirty = 1;
        splitEdge(eUp->twin);
        splice(eLo->originPrev(), eUp);
    }
    return true;
}

// The same check for the left ends, which the sweep has already passed. The edge that starts
// farther left is cut at the other's left end, and its region keeps the right-hand piece.
bool fixDestinationOrder(ActiveRegion* up) {
    ActiveRegion* lo = regionBelow(up);
    SPTessHalfEdge* eUp = up->upperEdge;
    SPTessHalfEdge* eLo = lo->upperEdge;
    if (sweepLeq(eUp->destination(), eLo->destination())) {
        if (edgeSign(eUp->destination(), eLo->destination(), eUp->origin) < 0) return false;
        regionAbove(up)->dirty = up->dirty = 1;
        SPTessHalfEdge* e = splitEdge(eUp);
        splice(eLo->twin, e);
        // closeRegion marks only the face beside a region's upper edge, which is now the
        // right-hand piece. The face cut off on the left gets its flag here instead.
        e->leftFace->inside = up->inside;
    } else {
        if (edgeSign(eLo->destination(), eUp->destination(), eLo->origin) > 0) return false;
        up->dirty = lo->dirty = 1;
        SPTessHalfEdge* e = splitEdge(eLo);
        splice(eUp->leftNext, eLo->twin);
        e->rightFace()->inside = up->inside;
    }
    return true;
}

void insertRightEdges(SPTessellator* tess, ActiveRegion* up, SPTessHalfEdge* first, SPTessHalfEdge* last,
                      SPTessHalfEdge* topLeft, bool cleanUp) {
    // Each right-going edge enters the dictionary through its twin, so that its destination is the
    // event. The loop tests at the end, so first equal to last means the full ring around the
    // vertex, as joinIsolatedVertex asks for.
    SPTessHalfEdge* e = first;
    do {
        newRegionBelow(tess, up, e->twin);
        e = e->originNext;
    } while (e != last);
    if (topLeft == nullptr) topLeft = regionBelow(up)->upperEdge->rightPrev();

    ActiveRegion* prev = up;
    SPTessHalfEdge* ePrev = topLeft;
    bool firstTime = true;
    for (;;) {
        ActiveRegion* r = regionBelow(prev);
        e = r->upperEdge->twin;
        if (e->origin != ePrev->origin) break;
        if (e->originNext != ePrev) {
            splice(e->originPrev(), e);
            splice(ePrev->originPrev(), e);
        }
        // e is the twin of the upper edge and holds the opposite winding, so subtracting it equals
        // regionWinding's sum: under a region of 0, an upper edge of 1 has a twin of -1, and 0 -
        // (-1) = 1.
        r->winding = prev->winding - e->winding;
        r->inside = windingInside(tess, r->winding);
        prev->dirty = 1;
        // Two edges leaving the event in the same direction now share both ends. They are folded
        // into the lower one with their windings added, before any crossing test sees them. The
        // first pass is skipped because prev is then the region above the event, not one of the
        // new edges.
        if (!firstTime && fixOriginOrder(tess, prev)) {
            mergeWinding(e, ePrev);
            dropRegion(prev);
            deleteEdge(ePrev);
        }
        firstTime = false;
        prev = r;
        ePrev = e;
    }
    prev->dirty = 1;
    if (cleanUp) settleDirtyRegions(tess, prev);
}

// Splits two crossing edges at their intersection. True when it ended by a recursive insertion, after which up
// may no longer exist.
/// Mends a crossing whose new edges would pass on the wrong side of the current event, by splitting the edges at
/// the event instead. Returns whether the sweep must look again at the regions above.
bool crossingBesideEvent(SPTessellator* tess, ActiveRegion* up, ActiveRegion* lo, SPTessVertex& x) {
    SPTessHalfEdge* eUp = up->upperEdge;
    SPTessHalfEdge* eLo = lo->upperEdge;
    SPTessVertex* dstUp = eUp->destination();
    SPTessVertex* dstLo = eLo->destination();
    SPTessVertex* ev = tess->currentEvent;
    // The lower edge starts at the event, so the upper edge is cut and joined there. Its
    // right-hand piece becomes one more edge leaving the event, and the regions around it are
    // closed and opened again.
    if (dstLo == ev) {
        splitEdge(eUp->twin);
        splice(eLo->twin, eUp);
        up = regionAboveOrigin(up);
        if (up == nullptr) outOfMemory();
        eUp = regionBelow(up)->upperEdge;
        closeLeftRegions(tess, regionBelow(up), lo);
        insertRightEdges(tess, up, eUp->originPrev(), eUp, eUp, true);
        return true;
    }
    if (dstUp == ev) {
        splitEdge(eLo->twin);
        splice(eUp->leftNext, eLo->originPrev());
        lo = up;
        up = regionAboveDestination(up);
        SPTessHalfEdge* e = regionBelow(up)->upperEdge->rightPrev();
        // After the splice this edge leaves the event. closeLeftRegions compares origins, while
        // the region's own edge has its origin far to the right, so the region is pointed here
        // before it is closed.
        lo->upperEdge = eLo->originPrev();
        eLo = closeLeftRegions(tess, lo, nullptr);
        insertRightEdges(tess, up, eLo->originNext, eUp->rightPrev(), e, true);
        return true;
    }
    // Neither edge starts at the event. The cut vertex only takes the event's coordinates and is
    // not queued; closeRightSide recognises it by vertexEq and splices it into the event.
    if (edgeSign(dstUp, ev, &x) >= 0) {
        regionAbove(up)->dirty = up->dirty = 1;
        splitEdge(eUp->twin);
        eUp->origin->s = ev->s;
        eUp->origin->t = ev->t;
    }
    if (edgeSign(dstLo, ev, &x) <= 0) {
        up->dirty = lo->dirty = 1;
        splitEdge(eLo->twin);
        eLo->origin->s = ev->s;
        eLo->origin->t = ev->t;
    }
    return false;
}

bool resolveCrossing(SPTessellator* tess, ActiveRegion* up) {
    ActiveRegion* lo = regionBelow(up);
    SPTessHalfEdge* eUp = up->upperEdge;
    SPTessHalfEdge* eLo = lo->upperEdge;
    SPTessVertex* orgUp = eUp->origin;
    SPTessVertex* orgLo = eLo->origin;
    SPTessVertex* dstUp = eUp->destination();
    SPTessVertex* dstLo = eLo->destination();
    SPTessVertex* ev = tess->currentEvent;

    // Cheap refusals come first: edges that meet at their right ends do not cross before them, and
    // with the upper edge's t from 5 to 9 and the lower's from 1 to 3, 5 > 3 shows they cannot
    // touch. The last test asks whether the nearer right end is still on its proper side.
    if (orgUp == orgLo) return false;
    const CPFixed minUp = orgUp->t < dstUp->t ? orgUp->t : dstUp->t;
    const CPFixed maxLo = orgLo->t > dstLo->t ? orgLo->t : dstLo->t;
    if (minUp > maxLo) return false;
    if (sweepLeq(orgUp, orgLo)) {
        if (edgeSign(dstLo, orgUp, orgLo) > 0) return false;
    } else {
        if (edgeSign(dstUp, orgLo, orgUp) < 0) return false;
    }

    SPTessVertex x{};
    intersectEdges(dstUp, orgUp, dstLo, orgLo, &x);
    // Rounding may place the crossing slightly before the event or beyond the nearer right end. It
    // is pulled back between the two: a point before the event could no longer be swept in order,
    // and one past an end would make a split edge run backwards.
    if (sweepLeq(&x, ev)) x.s = ev->s, x.t = ev->t;
    SPTessVertex* m = sweepLeq(orgUp, orgLo) ? orgUp : orgLo;
    if (sweepLeq(m, &x)) x.s = m->s, x.t = m->t;

    if (vertexEq(&x, orgUp) || vertexEq(&x, orgLo)) {
        fixOriginOrder(tess, up);
        return false;
    }

    if ((!vertexEq(dstUp, ev) && edgeSign(dstUp, ev, &x) >= 0) ||
        (!vertexEq(dstLo, ev) && edgeSign(dstLo, ev, &x) <= 0)) {
        // The new edges would pass on the wrong side of the event.
        return crossingBesideEvent(tess, up, lo, x);
    }

    // The general case: split both edges and join them at the crossing, a new event.
    splitEdge(eUp->twin);
    splitEdge(eLo->twin);
    splice(eLo->originPrev(), eUp);
    SPTessVertex* v = eUp->origin;
    // The position must be set before the insertion, since the running queue places the vertex by
    // s and t, and intersectionData reads them too.
    v->s = x.s;
    v->t = x.t;
    v->queueHandle = queueInsert(tess->queue, v);
    if (v->queueHandle == kQueueInvalidHandle) outOfMemory();
    intersectionData(tess, v, orgUp, dstUp, orgLo, dstLo);
    regionAbove(up)->dirty = up->dirty = lo->dirty = 1;
    return false;
}

// Compares dirty regions with their lower neighbours, starting from the lowest of a dirty run and
// working upwards. Mending one pair can flag regions below again, so each round first walks down;
// it ends when neither the region at hand nor the one above is dirty.
void settleDirtyRegions(SPTessellator* tess, ActiveRegion* up) {
    ActiveRegion* lo = regionBelow(up);
    for (;;) {
        while (lo != nullptr && lo->dirty) {
            up = lo;
            lo = regionBelow(lo);
        }
        if (!up->dirty) {
            lo = up;
            up = regionAbove(up);
            if (up == nullptr || !up->dirty) return;
        }
        if (lo == nullptr) return;
        up->dirty = 0;
        SPTessHalfEdge* eUp = up->upperEdge;
        SPTessHalfEdge* eLo = lo->upperEdge;
        if (eUp->destination() != eLo->destination() && fixDestinationOrder(up)) {
            // Once the left ends are joined, the other edge leads right from that vertex, which is
            // all the temporary edge was there for.
            if (lo->temporaryUpper) {
                dropRegion(lo);
                deleteEdge(eLo);
                lo = regionBelow(up);
                eLo = lo->upperEdge;
            } else if (up->temporaryUpper) {
                dropRegion(up);
                deleteEdge(eUp);
                up = regionAbove(lo);
                eUp = up->upperEdge;
            }
        }
        if (eUp->origin != eLo->origin) {
            // resolveCrossing may fall back on the event as the crossing point, so one of the
            // edges must start there. Temporary edges are kept out because they are due to be
            // replaced and must not be cut and joined like real ones.
            if (eUp->destination() != eLo->destination() && !up->temporaryUpper && !lo->temporaryUpper &&
                (eUp->destination() == tess->currentEvent || eLo->destination() == tess->currentEvent)) {
                if (resolveCrossing(tess, up)) return;
            } else {
                fixOriginOrder(tess, up);
            }
        }
        // Two edges with the same ends enclose nothing. One takes over both windings and the
        // region between them disappears.
        if (eUp->origin == eLo->origin && eUp->destination() == eLo->destination()) {
            mergeWinding(eLo, eUp);
            dropRegion(up);
            deleteEdge(eUp);
            up = regionAbove(lo);
        }
    }
}

// v has edges going left but none going right.
void closeRightSide(SPTessellator* tess, ActiveRegion* up, SPTessHalfEdge* bottomLeft) {
    SPTessHalfEdge* topLeft = bottomLeft->originNext;
    ActiveRegion* lo = regionBelow(up);
    SPTessHalfEdge* eUp = up->upperEdge;
    SPTessHalfEdge* eLo = lo->upperEdge;
    bool degenerate = false;
    // No edge leaves v to the right, so neither destination is v and the recursive branches, the
    // only ones that answer true, are not taken. The answer can be ignored and up remains valid,
    // though either edge may now end at v's position, which the next two tests look for.
    if (eUp->destination() != eLo->destination()) (void)resolveCrossing(tess, up);

    if (vertexEq(eUp->origin, tess->currentEvent)) {
        splice(topLeft->originPrev(), eUp);
        up = regionAboveOrigin(up);
        if (up == nullptr) outOfMemory();
        topLeft = regionBelow(up)->upperEdge;
        closeLeftRegions(tess, regionBelow(up), lo);
        degenerate = true;
    }
    if (vertexEq(eLo->origin, tess->currentEvent)) {
        splice(bottomLeft, eLo->originPrev());
        bottomLeft = closeLeftRegions(tess, lo, nullptr);
        degenerate = true;
    }
    if (degenerate) {
        insertRightEdges(tess, up, bottomLeft->originNext, topLeft, topLeft, true);
        return;
    }
    // A temporary edge to the nearer of the two origins, replaced or removed later.
    SPTessHalfEdge* target = sweepLeq(eLo->origin, eUp->origin) ? eLo->originPrev() : eUp;
    // The link goes to the nearer right end so that it passes no other known vertex: with the
    // lower edge ending at s = 7 and the upper at 9, it goes to the lower one.
    SPTessHalfEdge* n = connect(bottomLeft->leftPrev(), target);
    // Settling is held back until the flag below is set; otherwise the new edge would be checked
    // for crossings like a real one.
    insertRightEdges(tess, up, n, n->originNext, n->originNext, false);
    n->twin->region->temporaryUpper = 1;
    settleDirtyRegions(tess, up);
}

// v lies on the upper edge of region up.
void joinVertexOnEdge(SPTessellator* tess, ActiveRegion* up, SPTessVertex* v) {
    SPTessHalfEdge* e = up->upperEdge;
    if (vertexEq(e->origin, v)) {
        mergeVertices(tess, e, v->edge);  // e's origin is still waiting in the queue
        return;
    }
    if (!vertexEq(e->destination(), v)) {
        // The edge is cut at v and joined to it. v then has an edge with a region, so the second
        // handleEvent takes its normal path instead of returning here. A temporary edge loses its
        // right-hand piece, since v is the vertex it was waiting for.
        splitEdge(e->twin);
        if (up->temporaryUpper) {
            deleteEdge(e->originNext);
            up->temporaryUpper = 0;
        }
        splice(v->edge, e);
        handleEvent(tess, v);
        return;
    }
    // v coincides with the destination, which is already processed.
    up = regionAboveDestination(up);
    ActiveRegion* r = regionBelow(up);
    SPTessHalfEdge* topRight = r->upperEdge->twin;
    SPTessHalfEdge* topLeft = topRight->originNext;
    SPTessHalfEdge* last = topLeft;
    if (r->temporaryUpper) {
        dropRegion(r);
        deleteEdge(topRight);
        topRight = topLeft->originPrev();
    }
    splice(v->edge, topRight);
    if (!edgeGoesLeft(topLeft)) topLeft = nullptr;
    insertRightEdges(tess, up, topRight->originNext, last, topLeft, true);
}

// No processed edge touches v.
void joinIsolatedVertex(SPTessellator* tess, SPTessVertex* v) {
    // A throwaway region whose upper edge has v as its destination lets dictFind compare v's
    // position with the edges, and so return the first edge at or above v.
    ActiveRegion search{};
    search.upperEdge = v->edge->twin;
    ActiveRegion* up = dictFind(tess->dictionary, &search)->key;
    if (up == nullptr) return;
    ActiveRegion* lo = regionBelow(up);
    if (lo == nullptr) return;
    SPTessHalfEdge* eUp = up->upperEdge;
    SPTessHalfEdge* eLo = lo->upperEdge;
    if (edgeSign(eUp->destination(), v, eUp->origin) == 0) {
        joinVertexOnEdge(tess, up, v);
        return;
    }
    // Picks the edge that starts farther right, whose left end is the latest vertex known on the
    // two edges: with starts at s = 2 below and 5 above, v is linked to the upper one. Inside the
    // polygon this link keeps the faces monotone; outside it is needed only to replace a temporary
    // edge.
    ActiveRegion* r = sweepLeq(eLo->destination(), eUp->destination()) ? up : lo;
    if (up->inside || r->temporaryUpper) {
        SPTessHalfEdge* n;
        if (r == up) {
            n = connect(v->edge->twin, eUp->leftNext);
        } else {
            n = connect(eLo->destinationNext(), v->edge)->twin;
        }
        if (r->temporaryUpper) {
            if (!replaceTemporaryEdge(r, n)) outOfMemory();
        } else {
            regionWinding(tess, newRegionBelow(tess, up, n));
        }
        handleEvent(tess, v);
        return;
    }
    insertRightEdges(tess, up, v->edge, v->edge, nullptr, true);
}

void handleEvent(SPTessellator* tess, SPTessVertex* v) {
    tess->currentEvent = v;
    SPTessHalfEdge* e = v->edge;
    // An edge with a region comes in from the left. If the ring has none, v must first be tied to
    // its surroundings.
    while (e->region == nullptr) {
        e = e->originNext;
        if (e == v->edge) {
            joinIsolatedVertex(tess, v);
            return;
        }
    }
    ActiveRegion* up = regionAboveOrigin(e->region);
    if (up == nullptr) outOfMemory();
    ActiveRegion* r = regionBelow(up);
    SPTessHalfEdge* topLeft = r->upperEdge;
    SPTessHalfEdge* bottomLeft = closeLeftRegions(tess, r, nullptr);
    // Around a vertex the right-going edges lie between the lowest and the highest left-going one.
    // If those two are adjacent, nothing leaves to the right.
    if (bottomLeft->originNext == topLeft) {
        closeRightSide(tess, up, bottomLeft);
    } else {
        insertRightEdges(tess, up, bottomLeft->originNext, topLeft, topLeft, true);
    }
}

// ---- Set-up and tear-down -------------------------------------------------------------------------------------

void addSentinel(SPTessellator* tess, CPFixed t) {
    auto* r = poolNew<ActiveRegion>(tessPools().region);
    if (r == nullptr) outOfMemory();
    SPTessHalfEdge* e = meshMakeEdge(tess->mesh);
    if (e == nullptr) {
        tessPools().region.release(r);
        outOfMemory();
    }
    e->origin->s = kSentinelCoord;
    e->origin->t = t;
    e->destination()->s = -kSentinelCoord;
    e->destination()->t = t;
    // The event is set to the new edge's own left end, so regionLeq can order the sentinel before
    // any real event exists.
    tess->currentEvent = e->destination();
    r->upperEdge = e;
    r->winding = 0;
    r->inside = 0;
    r->isSentinel = 1;
    r->dirty = 0;
    r->temporaryUpper = 0;
    r->node = dictInsertBelow(tess->dictionary, &tess->dictionary->head, r);
    if (r->node == nullptr) {
        tessPools().region.release(r);
        outOfMemory();
    }
}

void dropDegenerateEdges(SPTessellator* tess) {
    SPTessHalfEdge* head = &tess->mesh->edgeHead.primary;
    SPTessHalfEdge* next;
    for (SPTessHalfEdge* e = head->next; e != head; e = next) {
        next = e->next;
        SPTessHalfEdge* l = e->leftNext;
        if (vertexEq(e->origin, e->destination()) && l->leftNext != e) {
            mergeVertices(tess, l, e);
            deleteEdge(e);
            e = l;
            l = e->leftNext;
        }
        if (l->leftNext == e) {  // a ring of one or two edges
            if (l != e) {
                // next may be the very edge about to be deleted, or its twin, so it moves on
                // first. The same holds for e below.
                if (l == next || l == next->twin) next = next->next;
                deleteEdge(l);
            }
            if (e == next || e == next->twin) next = next->next;
            deleteEdge(e);
        }
    }
}

bool dropTwoEdgeFaces(SPTessMesh* mesh) {
    SPTessFace* next;
    for (SPTessFace* f = mesh->faceHead.next; f != &mesh->faceHead; f = next) {
        next = f->next;
        SPTessHalfEdge* e = f->edge;
        if (e->leftNext->leftNext == e) {
            // The two edges of such a face lie over each other. originNext is the one running the
            // same way as e, so it inherits the winding before e goes.
            mergeWinding(e->originNext, e);
            if (!meshDeleteEdge(e)) return false;
        }
    }
    return true;
}

void destroyDictionary(SPTessellator* tess) {
    Dict* dict = tess->dictionary;
    if (dict == nullptr) return;
    for (DictNode* node = dict->head.next; node != &dict->head; node = node->next) {
        ActiveRegion* r = node->key;
        r->upperEdge->region = nullptr;
        tessPools().region.release(r);
    }
    dictDestroy(dict);
    tess->dictionary = nullptr;
}

}  // namespace

bool sweepPolygon(SPTessellator* tess) {
    tess->combineFailed = false;
    if (tess->degenerateEdges) dropDegenerateEdges(tess);

    tess->queue = queueNew();
    if (tess->queue == nullptr) return false;
    SPTessVertex* head = &tess->mesh->vertexHead;
    bool filled = true;
    // The queue is filled before the sentinels are made, so their vertices never become events.
    for (SPTessVertex* v = head->next; v != head && filled; v = v->next) {
        v->queueHandle = queueInsert(tess->queue, v);
        filled = v->queueHandle != kQueueInvalidHandle;
    }
    if (!filled || !queueInit(tess->queue)) {
        queueDelete(tess->queue);
        tess->queue = nullptr;
        return false;
    }

    tess->dictionary = dictCreate(tess, &regionLeq);
    if (tess->dictionary == nullptr) outOfMemory();
    addSentinel(tess, -kSentinelCoord);
    addSentinel(tess, kSentinelCoord);

    while (SPTessVertex* v = queueExtractMin(tess->queue)) {
        // All vertices at the same point are merged before the event is handled, so it sees every
        // edge there at once. Each one is extracted before the merge because its record then
        // disappears.
        for (;;) {
            SPTessVertex* w = queueMinimum(tess->queue);
            if (w == nullptr || !vertexEq(w, v)) break;
            w = queueExtractMin(tess->queue);
            mergeVertices(tess, v->edge, w->edge);
        }
        handleEvent(tess, v);
    }

    destroyDictionary(tess);
    queueDelete(tess->queue);
    tess->queue = nullptr;
    return dropTwoEdgeFaces(tess->mesh);
}

// Releases what an interrupted sweep left behind. Both parts accept null, so it may also run after
// a completed sweep or twice.
void sweepDiscard(SPTessellator* tess) {
    destroyDictionary(tess);
    if (tess->queue != nullptr) {
        queueDelete(tess->queue);
        tess->queue = nullptr;
    }
}

}  // namespace device
