/*
 * Keeps an ordered, doubly linked list of geometries that it owns and deletes. The append, prepend
 * and insert calls store a clone, the attach calls take over the caller's pointer, and the detach
 * calls hand a member back to the caller. One cursor serves both the first/next/previous walk and
 * the search for the last node, so linking a member also moves the walk. Structural changes report
 * through boundsChanged, and getBounds rebuilds its cached box when it is next asked.
 */
#include "geometry/geometry_collection.h"

#include <new>

#include "geometry/numeric.h"

namespace geometry {

using base::failed;
using base::S_OK;

CPGeometryCollection::~CPGeometryCollection() { base::ignoreResult(clear(), "emptying cannot fail"); }

// Starts from the cursor to shorten the walk, which works because the cursor is either null or a
// node of this list.
SPGeometryNode* CPGeometryCollection::tail() const {
    SPGeometryNode* n = m_pCursor ? m_pCursor : m_pHead;
    if (!n) return nullptr;
    while (n->next) n = n->next;
    return n;
}

// Gives null past the end: in a list of two, index 2 steps to the second node and then to null. A
// negative index would give the head, so callers reject it beforehand.
SPGeometryNode* CPGeometryCollection::nodeAt(int index) const {
    SPGeometryNode* n = m_pHead;
    for (int i = 0; n && i < index; ++i) n = n->next;
    return n;
}

// On failure nothing is linked and g still belongs to the caller.
HRESULT CPGeometryCollection::linkAtEnd(CPGeometry* g) {
    auto* node = new (std::nothrow) SPGeometryNode{g, nullptr, nullptr};
    if (!node) return kGeomErrNoMemory;
    SPGeometryNode* last = tail();
    if (last) {
        last->next = node;
        node->prev = last;
    } else {
        m_pHead = node;
    }
    // Leaving the cursor on the new last node lets the next append find the tail without walking
    // the list.
    m_pCursor = node;
    boundsChanged();
    return S_OK;
}

HRESULT CPGeometryCollection::linkAtFront(CPGeometry* g) {
    // The node's fields are geometry, next, prev, so the old head becomes the successor.
    auto* node = new (std::nothrow) SPGeometryNode{g, m_pHead, nullptr};
    if (!node) return kGeomErrNoMemory;
    if (m_pHead) m_pHead->prev = node;
    m_pHead = node;
    m_pCursor = node;
    boundsChanged();
    return S_OK;
}

// Frees the node but not its geometry, which passes to the caller.
CPGeometry* CPGeometryCollection::unlink(SPGeometryNode* node) {
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    if (m_pHead == node) m_pHead = node->next;
    // The head must already be updated here: when the first node is removed while the cursor is on
    // it, the cursor would otherwise return to the node about to be deleted.
    if (m_pCursor == node) m_pCursor = m_pHead;
    CPGeometry* g = node->geometry;
    delete node;
    boundsChanged();
    return g;
}

// Deep copy through appendGeometry, which refuses invalid members, so a list holding one cannot be
// cloned. Deleting the partial copy also frees the members cloned so far. The nodes are walked
// directly because first and next would move the cursor.
HRESULT CPGeometryCollection::clone(CPGeometry** out) const {
    if (!out) return kGeomErrNullOutput;
    *out = nullptr;
    auto* copy = new (std::nothrow) CPGeometryCollection();
    if (!copy) return kGeomErrNoMemory;
    for (SPGeometryNode* n = m_pHead; n; n = n->next) {
        const HRESULT hr = copy->appendGeometry(n->geometry);
        if (failed(hr)) {
            delete copy;
            return hr;
        }
    }
    *out = copy;
    return S_OK;
}

HRESULT CPGeometryCollection::createEmpty(CPGeometry** out) const {
    if (!out) return kGeomErrNullOutput;
    *out = new (std::nothrow) CPGeometryCollection();
    return *out ? S_OK : kGeomErrNoMemory;
}

// An empty list counts as valid. The first member that is missing, fails or is not valid decides
// the answer.
HRESULT CPGeometryCollection::isValid(int* out) const {
    if (!out) return kGeomErrNullOutput;
    for (SPGeometryNode* n = m_pHead; n; n = n->next) {
        int v = 0;
        if (!n->geometry) {
            *out = 0;
            return S_OK;
        }
        const HRESULT hr = n->geometry->isValid(&v);
        if (failed(hr)) return hr;
        if (v != 1) {
            *out = v;
            return S_OK;
        }
    }
    *out = 1;
    return S_OK;
}

// Asks each member for its nearest point and keeps the closest. Squared distances are enough for
// comparing: with 25, 9 and 9 the second member wins, since a tie keeps the earlier one. A failing
// member ends the search with out untouched.
HRESULT CPGeometryCollection::getNearestPoint(const CPPointGeometry* p, CPPointGeometry* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!m_pHead) return kGeomErrFailed;
    if (!p) return kGeomErrInvalidArg;
    double best = 0;
    bool found = false;
    CPPointGeometry bestPoint;
    for (SPGeometryNode* n = m_pHead; n; n = n->next) {
        CPPointGeometry candidate;
        const HRESULT hr = n->geometry->getNearestPoint(p, &candidate);
        if (failed(hr)) return hr;
        const double d = squaredDistanceD(*p->getPoint(), *candidate.getPoint());
        if (!found || d < best) {
            best = d;
            bestPoint = candidate;
            found = true;
        }
    }
    *out = bestPoint;
    return S_OK;
}

HRESULT CPGeometryCollection::getBounds(CPPointGeometry* min, CPPointGeometry* max) const {
    if (!min || !max) return kGeomErrNullOutput;
    if (!m_pHead) return kGeomErrFailed;
    if (!m_bBoundsValid) {
        bool first = true;
        for (SPGeometryNode* n = m_pHead; n; n = n->next) {
            CPPointGeometry lo, hi;
            const HRESULT hr = n->geometry->getBounds(&lo, &hi);
            if (failed(hr)) return hr;
            // The first member sets the box outright; starting from zeros would wrongly pull the
            // origin into it.
            if (first) {
                m_ptMin = *lo.getPoint();
                m_ptMax = *hi.getPoint();
                first = false;
                continue;
            }
            if (lo.x() < m_ptMin.x) m_ptMin.x = lo.x();
            if (lo.y() < m_ptMin.y) m_ptMin.y = lo.y();
            if (hi.x() > m_ptMax.x) m_ptMax.x = hi.x();
            if (hi.y() > m_ptMax.y) m_ptMax.y = hi.y();
        }
        // Set only after the whole walk, so a member that fails midway cannot leave a partial box
        // marked as valid.
        m_bBoundsValid = true;
    }
    *min = CPPointGeometry(m_ptMin);
    *max = CPPointGeometry(m_ptMax);
    return S_OK;
}

HRESULT CPGeometryCollection::rotate(const CPPointGeometry* centre, const double* angle) {
    if (!m_pHead) return kGeomErrFailed;
    const HRESULT hr = forEach([&](CPGeometry* g) { return g->rotate(centre, angle); });
    if (failed(hr)) return hr;
    boundsChanged();
    return S_OK;
}

HRESULT CPGeometryCollection::scale(const CPPointGeometry* centre, const double* factor) {
    if (!m_pHead) return kGeomErrFailed;
    const HRESULT hr = forEach([&](CPGeometry* g) { return g->scale(centre, factor); });
    if (failed(hr)) return hr;
    boundsChanged();
    return S_OK;
}

HRESULT CPGeometryCollection::move(int dx, int dy) {
    if (!m_pHead) return kGeomErrFailed;
    const HRESULT hr = forEach([&](CPGeometry* g) { return g->move(dx, dy); });
    if (failed(hr)) return hr;
    boundsChanged();
    return S_OK;
}

HRESULT CPGeometryCollection::contains(const CPPointGeometry*, int*) const { return S_OK; }

int CPGeometryCollection::intersectsRect(const base::SPDRect*) const { return 0; }

// The result is borrowed and stays owned by the list. An index past the end succeeds with null,
// whereas detachGeometry treats it as a failure.
HRESULT CPGeometryCollection::getGeometry(CPGeometry** out, const int* index) const {
    if (!out) return kGeomErrNullOutput;
    if (!index || *index < 0) return kGeomErrInvalidArg;
    SPGeometryNode* n = nodeAt(*index);
    if (!n) {
        *out = nullptr;
        return S_OK;
    }
    if (!n->geometry) return kGeomErrFailed;
    *out = n->geometry;
    return S_OK;
}

HRESULT CPGeometryCollection::getLastGeometry(CPGeometry** out) const {
    if (!out) return kGeomErrNullOutput;
    SPGeometryNode* n = tail();
    *out = n ? n->geometry : nullptr;
    return S_OK;
}

HRESULT CPGeometryCollection::getFirstGeometry(CPGeometry** out) const {
    if (!out) return kGeomErrNullOutput;
    *out = m_pHead ? m_pHead->geometry : nullptr;
    return S_OK;
}

// Starts a walk that next continues. Linking a member during the walk moves the cursor to that
// member.
HRESULT CPGeometryCollection::first(CPGeometry** out) {
    if (!out) return kGeomErrNullOutput;
    m_pCursor = m_pHead;
    *out = m_pCursor ? m_pCursor->geometry : nullptr;
    return S_OK;
}

HRESULT CPGeometryCollection::next(CPGeometry** out) {
    if (!out) return kGeomErrNullOutput;
    // At the end the cursor stays on the last node, so a following previous returns the member
    // before the last.
    if (m_pCursor && m_pCursor->next) {
        m_pCursor = m_pCursor->next;
        *out = m_pCursor->geometry;
    } else {
        *out = nullptr;
    }
    return S_OK;
}

HRESULT CPGeometryCollection::previous(CPGeometry** out) {
    if (!out) return kGeomErrNullOutput;
    if (m_pCursor && m_pCursor->prev) {
        m_pCursor = m_pCursor->prev;
        *out = m_pCursor->geometry;
    } else {
        *out = nullptr;
    }
    return S_OK;
}

// Index may equal the member count: with two members, index 2 finds the last node as predecessor
// and appends, while index 3 finds none and fails.
HRESULT CPGeometryCollection::insertGeometry(const CPGeometry* g, const int* index) {
    if (!index) return kGeomErrInvalidArg;
    if (*index == 0) return prependGeometry(g);
    if (!g || !g->valid() || *index < 0) return kGeomErrInvalidArg;
    // Looked up before cloning, so a bad index costs no copy.
    SPGeometryNode* before = nodeAt(*index - 1);
    if (!before) return kGeomErrFailed;
    CPGeometry* copy = nullptr;
    if (failed(g->clone(&copy)) || !copy) return kGeomErrFailed;
    auto* node = new (std::nothrow) SPGeometryNode{copy, before->next, before};
    if (!node) {
        delete copy;
        return kGeomErrNoMemory;
    }
    // The old successor is reached through before->next, so its back link must be set before that
    // pointer is overwritten.
    if (before->next) before->next->prev = node;
    before->next = node;
    m_pCursor = node;
    boundsChanged();
    return S_OK;
}

// Ownership passes to the list only on success; after a failure the caller must still delete g.
HRESULT CPGeometryCollection::attachGeometry(CPGeometry* g) {
    if (!g || !g->valid()) return kGeomErrInvalidArg;
    return linkAtEnd(g);
}

HRESULT CPGeometryCollection::appendGeometry(const CPGeometry* g) {
    if (!g || !g->valid()) return kGeomErrInvalidArg;
    CPGeometry* copy = nullptr;
    if (failed(g->clone(&copy)) || !copy) return kGeomErrFailed;
    const HRESULT hr = linkAtEnd(copy);
    // The clone is known only here, so it is lost unless it is freed when linking fails.
    if (failed(hr)) delete copy;
    return hr;
}

HRESULT CPGeometryCollection::attachGeometryFirst(CPGeometry* g) {
    if (!g || !g->valid()) return kGeomErrInvalidArg;
    return linkAtFront(g);
}

HRESULT CPGeometryCollection::prependGeometry(const CPGeometry* g) {
    if (!g || !g->valid()) return kGeomErrInvalidArg;
    CPGeometry* copy = nullptr;
    const HRESULT cloned = g->clone(&copy);
    // Passes on the clone's own error code; a clone that reports success but gives null becomes
    // kGeomErrFailed.
    if (failed(cloned) || !copy) return failed(cloned) ? cloned : kGeomErrFailed;
    const HRESULT hr = linkAtFront(copy);
    if (failed(hr)) delete copy;
    return hr;
}

// The member leaves the list and the caller must delete it. Index 0 goes through
// detachFirstGeometry, which also reports an empty list as a failure.
HRESULT CPGeometryCollection::detachGeometry(CPGeometry** out, const int* index) {
    if (!index || *index < 0) return kGeomErrInvalidArg;
    if (*index == 0) return detachFirstGeometry(out);
    if (!out) return kGeomErrNullOutput;
    SPGeometryNode* n = nodeAt(*index);
    if (!n) return kGeomErrFailed;
    *out = unlink(n);
    return S_OK;
}

HRESULT CPGeometryCollection::detachLastGeometry(CPGeometry** out) {
    if (!out) return kGeomErrNullOutput;
    SPGeometryNode* n = tail();
    if (!n) return kGeomErrFailed;
    *out = unlink(n);
    return S_OK;
}

HRESULT CPGeometryCollection::detachFirstGeometry(CPGeometry** out) {
    if (!out) return kGeomErrNullOutput;
    if (!m_pHead) return kGeomErrFailed;
    *out = unlink(m_pHead);
    return S_OK;
}

HRESULT CPGeometryCollection::deleteGeometry(const int* index) {
    CPGeometry* g = nullptr;
    const HRESULT hr = detachGeometry(&g, index);
    // When detaching fails g is still null, and deleting null does nothing.
    delete g;
    return hr;
}

HRESULT CPGeometryCollection::deleteLastGeometry() {
    CPGeometry* g = nullptr;
    const HRESULT hr = detachLastGeometry(&g);
    delete g;
    return hr;
}

HRESULT CPGeometryCollection::deleteFirstGeometry() {
    CPGeometry* g = nullptr;
    const HRESULT hr = detachFirstGeometry(&g);
    delete g;
    return hr;
}

HRESULT CPGeometryCollection::isEmpty(int* out) const {
    if (!out) return kGeomErrNullOutput;
    *out = m_pHead ? 0 : 1;
    return S_OK;
}

// No count is stored, so each call walks the whole list.
int CPGeometryCollection::count() const {
    int c = 0;
    for (SPGeometryNode* n = m_pHead; n; n = n->next) ++c;
    return c;
}

HRESULT CPGeometryCollection::getGeometryCount(int* out) const {
    if (!out) return kGeomErrNullOutput;
    *out = count();
    return S_OK;
}

HRESULT CPGeometryCollection::copyTo(CPGeometryCollection* target) const {
    if (!target) return kGeomErrNullOutput;
    // An empty list skips the detour, because moveTo reports an empty source as a failure.
    if (target == this && m_pHead) {
        // Copied aside first: appending while walking the same list would never end.
        CPGeometryCollection copies;
        // Recurses only once, as the target is now a different list. Copying a list of A, B onto
        // itself gives A, B, A, B.
        const HRESULT hr = copyTo(&copies);
        if (failed(hr)) return hr;
        return copies.moveTo(target);
    }
    return forEach([&](CPGeometry* g) { return target->appendGeometry(g); });
}

// Hands over the pointers without cloning and leaves this list empty on success. An empty source
// fails, even when it is its own target.
HRESULT CPGeometryCollection::moveTo(CPGeometryCollection* target) {
    if (!target) return kGeomErrNullOutput;
    if (!m_pHead) return kGeomErrFailed;
    if (target == this) return S_OK;  // every member is where it is to go
    // Each member leaves this list only once the target holds it, so a move that fails loses none: unlinking
    // needs no memory, linking it back would.
    while (m_pHead) {
        // For a moment both lists hold the geometry; that is harmless because unlink drops only
        // the node. An invalid member is refused and stops the move, with it and its successors
        // still here.
        const HRESULT hr = target->attachGeometry(m_pHead->geometry);
        if (failed(hr)) return hr;
        unlink(m_pHead);
    }
    return S_OK;
}

HRESULT CPGeometryCollection::clear() {
    SPGeometryNode* n = m_pHead;
    while (n) {
        // Taken before the node is deleted, since its next pointer cannot be read afterwards.
        SPGeometryNode* following = n->next;
        delete n->geometry;
        delete n;
        n = following;
    }
    // Both pointers must be reset, or the next append would start its search for the tail from a
    // freed node.
    m_pHead = nullptr;
    m_pCursor = nullptr;
    boundsChanged();
    return S_OK;
}

CPGeometryCollection* CPGeometryCollection::assign(CPGeometryCollection* other) {
    // Must come before clear, which would otherwise empty the very list that is to be copied.
    if (other == this) return this;
    base::ignoreResult(clear(), "emptying cannot fail");
    if (!other) return this;
    CPGeometry* g = nullptr;
    // Walks with the other list's cursor, which ends on its last member; the appends move only
    // this list's cursor, so the two do not interfere.
    for (base::ignoreResult(other->first(&g), "a null piece ends the walk"); g;
         base::ignoreResult(other->next(&g), "a null piece ends the walk"))
        base::ignoreResult(appendGeometry(g), "fails only for a missing point or when memory runs out");
    return this;
}

}  // namespace geometry
