#include "device/renderer/screen_objects.h"

#include "base/memory/object_pool.h"
#include "device/renderer/fixed_geometry.h"
#include "device/renderer/text_label.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace device {

namespace {

base::CPObjectPool<SPScrObj>& screenObjectPool() {
    static base::CPObjectPool<SPScrObj> pool(SPScrObj::kPoolName, 0);
    return pool;
}

CPFixedRect boxOf(const SPScrObj& o) { return CPFixedRect::fromCorners(o.m_vA, o.m_vB); }
CPFixedSegment segmentOf(const SPScrObj& o) { return {o.m_vA, o.m_vB}; }

/// The box grown by a margin on every side.
CPFixedRect grown(const CPFixedRect& r, CPFixed margin) {
    return CPFixedRect::fromCorners({r.first.x - margin, r.first.y - margin},
                                    {r.second.x + margin, r.second.y + margin});
}

/// A text is shown whole or not at all: its box, or its segment with its thickness, lies inside the screen.
bool onScreen(const SPScrObj& o) {
    const CPFixed m = o.m_nKind == kScrObjBox ? CPFixed{0} : o.m_fxHalfWidth;
    const auto inside = [m](const CPFixedVector2& p) {
        return p.x - m >= -FIXED_ONE && p.x + m <= FIXED_ONE && p.y - m >= -FIXED_ONE && p.y + m <= FIXED_ONE;
    };
    return inside(o.m_vA) && inside(o.m_vB);
}

}  // namespace

// Repeats of one name keep two lengths of the first apart, midpoint to midpoint:
//
//   ===A===  <- 2 |A| ->  ===B===      closer than that: B repeats A too near and is left out
int isNearRepeat(const SPScrObj& l1, const SPScrObj& l2) {
    if (!l1.m_pOwner || !l2.m_pOwner || l1.m_pOwner->getKind() != 3 || l2.m_pOwner->getKind() != 3) return 0;
    const auto* a = static_cast<const CPGLTextLabel*>(l1.m_pOwner);
    const auto* b = static_cast<const CPGLTextLabel*>(l2.m_pOwner);
    if (a->m_nTextHash != b->m_nTextHash) return 0;
    const CPFixedSegment s1 = segmentOf(l1), s2 = segmentOf(l2);
    const CPFixedVector2 d = s1.midpoint() - s2.midpoint(), l = s1.end - s1.start;
    const auto squared = [](const CPFixedVector2& v) {
        return fixedToDouble(v.x) * fixedToDouble(v.x) + fixedToDouble(v.y) * fixedToDouble(v.y);
    };
    return squared(d) < 4.0 * squared(l) ? 1 : 0;
}

bool screenObjectsCollide(const SPScrObjList& list, const SPScrObj& taken, const SPScrObj& entry) {
    const bool takenBox = taken.m_nKind == kScrObjBox, newBox = entry.m_nKind == kScrObjBox;
    // A text along a road is as thick as its letters: its segment is tested against the box grown by its half
    // height, and two such texts must keep both half heights apart, so that no letter lies over another.
    if (takenBox && newBox) return boxOf(taken).intersects(boxOf(entry));
    if (takenBox) return segmentOf(entry).intersectsRect(grown(boxOf(taken), entry.m_fxHalfWidth));
    if (newBox) return segmentOf(taken).intersectsRect(grown(boxOf(entry), taken.m_fxHalfWidth));
    const CPFixedSegment t = segmentOf(taken), e = segmentOf(entry);
    const CPFixed apart = std::max(list.m_fxThreshold, taken.m_fxHalfWidth + entry.m_fxHalfWidth);
    return t.intersects(e) || isNearRepeat(taken, entry) || t.isWithinDistance(e, apart) ||
           e.isWithinDistance(t, apart);
}

int fitsScreenObject(const SPScrObjList& list, const SPScrObj& entry) {
    bool parentPresent = false;
    for (const SPScrObj* taken = list.m_pFirst; taken; taken = taken->m_pNext) {
        if (entry.m_pParent && taken->m_pOwner == entry.m_pParent) {
            parentPresent = true;
            continue;
        }
        if (screenObjectsCollide(list, *taken, entry)) return 0;
    }
    // A dependent text is shown only when its icon was placed in this frame.
    return !entry.m_pParent || parentPresent ? 1 : 0;
}

int addScreenObject(SPScrObjList& list, std::int32_t kind, const CPFixedVector2& a, const CPFixedVector2& b,
                    CPGLSceneObject* owner, CPGLSceneObject* parent, std::int32_t force, CPFixed halfWidth) {
    void* memory = screenObjectPool().allocate();
    if (!memory) return 0;
    auto* entry = new (memory) SPScrObj;
    entry->m_nKind = kind;
    if (kind == kScrObjBox) {
        entry->m_vA = {std::min(a.x, b.x), std::min(a.y, b.y)};
        entry->m_vB = {std::max(a.x, b.x), std::max(a.y, b.y)};
    } else {
        entry->m_vA = a;
        entry->m_vB = b;
    }
    entry->m_pOwner = owner;
    entry->m_pParent = parent;
    entry->m_fxHalfWidth = kind == kScrObjBox ? CPFixed{0} : halfWidth;
    const bool wholeOnScreen = !owner || owner->getKind() != 3 || onScreen(*entry);
    const int fits = wholeOnScreen ? fitsScreenObject(list, *entry) : 0;
    if (!force && !fits) {
        screenObjectPool().release(entry);
        return 0;
    }
    entry->m_pNext = list.m_pFirst;
    list.m_pFirst = entry;
    return fits;
}

void clearScreenObjects(SPScrObjList& list) {
    while (SPScrObj* head = list.m_pFirst) {
        list.m_pFirst = head->m_pNext;
        screenObjectPool().release(head);
    }
}

bool isReservedAt(const SPScrObjList& list, const CPFixedVector2& point, CPFixed margin) {
    for (const SPScrObj* o = list.m_pFirst; o; o = o->m_pNext)
        if (o->m_nKind == kScrObjBox && !o->m_pOwner && grown(boxOf(*o), margin).contains(point)) return true;
    return false;
}

std::int32_t screenObjectCount(const SPScrObjList& list) {
    std::int32_t n = 0;
    for (const SPScrObj* o = list.m_pFirst; o; o = o->m_pNext) ++n;
    return n;
}

}  // namespace device
