/*
 * Keeps the objects of a loaded square in a quadtree and hands out those that meet a view
 * rectangle, grouped by feature code. load fetches the codes of the scale and passes them to
 * update, which decides whether the tree is kept, started over, or grown and refilled by loadRect;
 * query then collects the groups. The route and the GPS trace are no tree objects but are seeded
 * into the groups at every query. Rectangles have top above bottom, and their edges belong to
 * them. The groups handed out live in the index and change with its next update.
 */
#include "device/engine3d/quad_tree.h"

#include "data/object_cache.h"
#include "data/region_usage.h"
#include "device/engine3d/memory_service.h"
#include "device/engine3d/presentation_resolver.h"
#include "geometry/point_geometry.h"

#include <algorithm>
#include <mutex>

namespace device {

using base::CPSmartPtr;
using data::CPObject;

namespace {

/// Source numbers from this one up are memory caches, which have no data-file regions.
constexpr int kLastDataFileSource = 239;
/// Objects of this code are the route, which the query seeds itself.
constexpr std::uint16_t kSkippedCode = kRouteFeatureCode;
/// A square narrower than this cannot be split into smaller quarters.
constexpr std::int64_t kSmallestSplitSide = 2;

std::mutex& memoryLock() {
    static std::mutex lock;
    return lock;
}

// One source for the whole process: a change through setSceneOverlaySource reaches all indexes at
// their next query.
SPSceneOverlaySource& overlaySource() {
    static SPSceneOverlaySource source;
    return source;
}

// Values past the 32-bit range stop at its ends; a plain cast would wrap them to the other side of
// the map.
std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

SPQuadRect quarterOf(const SPQuadRect& r, int quadrant) {
    // Bit 0 of the quadrant selects the east half and bit 1 the south half. For left 0, top 100,
    // right 100, bottom 0 the centre is 50, 50, and quadrant 1 is left 50, top 100, right 100,
    // bottom 50. Neighbouring quarters share the centre lines.
    const std::int32_t cx = clamp32((std::int64_t{r.left} + r.right) / 2);
    const std::int32_t cy = clamp32((std::int64_t{r.top} + r.bottom) / 2);
    switch (quadrant) {
    case 0:
        return {r.left, r.top, cx, cy};
    case 1:
        return {cx, r.top, r.right, cy};
    case 2:
        return {r.left, cy, cx, r.bottom};
    default:
        return {cx, cy, r.right, r.bottom};
    }
}

/// A rectangle widened about its centre so that no side is shorter than the minimum.
SPQuadRect widenToMinimum(SPQuadRect r) {
    if (std::int64_t{r.right} - r.left < kSeedMinimumSide) {
        const std::int64_t cx = (std::int64_t{r.left} + r.right) / 2;
        r.left = clamp32(cx - kSeedMinimumSide / 2);
        r.right = clamp32(cx + kSeedMinimumSide / 2);
    }
    if (std::int64_t{r.top} - r.bottom < kSeedMinimumSide) {
        const std::int64_t cy = (std::int64_t{r.top} + r.bottom) / 2;
        r.bottom = clamp32(cy - kSeedMinimumSide / 2);
        r.top = clamp32(cy + kSeedMinimumSide / 2);
    }
    return r;
}

// The members run left, top, right, bottom, so the largest y comes second.
SPQuadRect fromCorners(const data::CPRECT& r) { return {r.minX, r.maxY, r.maxX, r.minY}; }

}  // namespace

bool intersects(const SPQuadRect& a, const SPQuadRect& b) {
    // Shared edges count: a box ending at 100 meets one starting at 100, and a box without width
    // or height can still be found.
    return std::max(a.left, b.left) <= std::min(a.right, b.right) &&
           std::max(a.bottom, b.bottom) <= std::min(a.top, b.top);
}

bool contains(const SPQuadRect& outer, const SPQuadRect& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom &&
           inner.top <= outer.top;
}

SPQuadRect makeSquare(const SPQuadRect& rect) {
    std::int64_t w = std::int64_t{rect.right} - rect.left;
    std::int64_t h = std::int64_t{rect.top} - rect.bottom;
    std::int64_t right = rect.right;
    std::int64_t top = rect.top;
    // An odd side is counted as one longer, so that the centre and the halves below come out
    // whole.
    if (w % 2 != 0) {
        ++w;
        ++right;
    }
    if (h % 2 != 0) {
        ++h;
        ++top;
    }
    SPQuadRect out = rect;
    // Only the shorter side is widened, about its centre, so the result still holds the rectangle.
    // Left 0, top 40, right 100, bottom 0 has its centre at y 20 and becomes top 70, bottom -30.
    if (w > h) {
        const std::int64_t cy = (rect.bottom + top) / 2;
        out.top = clamp32(cy + w / 2);
        out.bottom = clamp32(cy - w / 2);
    } else if (h > w) {
        const std::int64_t cx = (rect.left + right) / 2;
        out.left = clamp32(cx - h / 2);
        out.right = clamp32(cx + h / 2);
    }
    return out;
}

void setSceneOverlaySource(const SPSceneOverlaySource& source) { overlaySource() = source; }
const SPSceneOverlaySource& sceneOverlaySource() { return overlaySource(); }

// ---- nodes

CPQuadTree::CPQuadTree(int quadrant, const SPQuadRect& bounds)
    : m_nQuadrant(static_cast<std::uint32_t>(quadrant) & 3u),
      m_rcBounds(bounds),
      m_nSide(clamp32(std::int64_t{bounds.right} - bounds.left)) {}

CPQuadTree::~CPQuadTree() = default;

void CPQuadTree::empty() {
    // The node becomes a leaf without objects but keeps its square, side and grow count; resetRoot
    // sets those separately.
    m_aLeafObjects.clear();
    m_aLeafBounds.clear();
    m_aObjects.clear();
    m_aBounds.clear();
    for (auto& child : m_apChild) child.reset();
    m_bLeaf = 1;
}

std::size_t CPQuadTree::objectCount() const {
    std::size_t n = m_aLeafObjects.size() + m_aObjects.size();
    for (const auto& child : m_apChild)
        if (child) n += child->objectCount();
    return n;
}

// A leaf answers only for a rectangle it holds wholly: an object kept in a leaf then never reaches beyond the
// leaf's square, which the query relies on when it skips leaves outside its rectangle.
CPQuadTree* CPQuadTree::findNode(const SPQuadRect& rect) {
    if (!intersects(rect, m_rcBounds) || !contains(m_rcBounds, rect)) return nullptr;
    if (m_bLeaf) return this;
    for (const auto& child : m_apChild) {
        if (!child) continue;
        // The first child that holds the rectangle wins, so a point on a shared centre line goes
        // to the lower quadrant.
        if (CPQuadTree* found = child->findNode(rect)) return found;
    }
    // No child holds it whole, as with a box from 40 to 60 across the centre of a square from 0 to
    // 100: this node is then the deepest one that does.
    return this;
}

void CPQuadTree::insert(const CPSmartPtr<CPObject>& object, const SPQuadRect& bounds) {
    CPQuadTree* node = this;
    while (!node->m_bLeaf) {
        CPQuadTree* found = node->findNode(bounds);
        // The object stays at this node when it crosses the quarters' borders, or when findNode
        // gives null because it reaches beyond the node's square, which can happen at the root.
        if (found == node || !found) {
            node->m_aObjects.push_back(object);
            node->m_aBounds.push_back(bounds);
            return;
        }
        node = found;
    }
    // A leaf that is full but cannot be split takes the object all the same, so the capacity is a
    // threshold for splitting and not a limit.
    if (node->m_aLeafObjects.size() < kLeafCapacity || !node->split()) {
        node->m_aLeafObjects.push_back(object);
        node->m_aLeafBounds.push_back(bounds);
        return;
    }
    node->place(object, bounds);
}

// Called on a node that has just been split: hands the object to the node below that holds it, or
// keeps it here when none does.
void CPQuadTree::place(const CPSmartPtr<CPObject>& object, const SPQuadRect& bounds) {
    CPQuadTree* found = findNode(bounds);
    if (found && found != this) {
        found->insert(object, bounds);
    } else {
        m_aObjects.push_back(object);
        m_aBounds.push_back(bounds);
    }
}

// Splits a full leaf into four and spreads its objects; false (the leaf unchanged) when the square is too small
// to divide or no node can be had.
bool CPQuadTree::split() {
    // This test ends the recursion: objects stacked on one point fall into the same quarter at
    // each split, and a side of 1 would give a quarter as large as its parent.
    if (std::int64_t{m_rcBounds.right} - m_rcBounds.left < kSmallestSplitSide ||
        std::int64_t{m_rcBounds.top} - m_rcBounds.bottom < kSmallestSplitSide)
        return false;
    // The children are gathered here and attached only when all four exist, so giving up half way
    // leaves the leaf as it was.
    std::unique_ptr<CPQuadTree> children[4];
    for (int q = 0; q < 4; ++q) {
        m_aQuarters[q] = quarterOf(m_rcBounds, q);
        // The pool answers null when it has no memory left.
        children[q] = std::make_unique<CPQuadTree>(q, m_aQuarters[q]);
        if (!children[q]) return false;
    }
    for (int q = 0; q < 4; ++q) m_apChild[q] = std::move(children[q]);
    // Cleared before the objects are placed: findNode answers a leaf with the leaf itself, and
    // they would all stay in this node.
    m_bLeaf = 0;
    std::vector<CPSmartPtr<CPObject>> objects;
    std::vector<SPQuadRect> bounds;
    // The lists are moved out first, since an inner node keeps no leaf objects. Placing them can
    // split a child in turn when they crowd into one quarter.
    objects.swap(m_aLeafObjects);
    bounds.swap(m_aLeafBounds);
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i]) place(objects[i], bounds[i]);
    return true;
}

// ---- index bases

int CPSceneIndex3D::load(const SPQuadRect& rect, int scaleStep, SPQuadTreeGroup** groups, int* groupCount,
                         int* maxPriority, double loadExtent) {
    int priority = 0;
    // Asked twice: without a buffer for the count, then again to copy. The first call already
    // builds the table of a new scale, so the second only reads it.
    const int count = m_pDataSource
                          ? m_pDataSource->getFeatureCodes(&rect, scaleStep, nullptr,
                                                           CPPresentationResolverBase3D::kQueryCapacity, &priority)
                          : 0;
    if (maxPriority) *maxPriority = priority;
    // With no codes to draw, update is not run: the tree stays as it is and `groups` is not
    // written, so the caller has to go by the count.
    if (count <= 0) {
        if (groupCount) *groupCount = 0;
        return 0;
    }
    m_codeBuffer.resize(static_cast<std::size_t>(count));
    const int copied = m_pDataSource->getFeatureCodes(&rect, scaleStep, m_codeBuffer.data(), count, &priority);
    if (maxPriority) *maxPriority = priority;
    return update(m_codeBuffer.data(), std::min(copied, count), rect, scaleStep, groups, groupCount, loadExtent);
}

CPFilteredSceneIndex3D::CPFilteredSceneIndex3D() : m_filter(new int[kFilterSize]()) {}

int CPFilteredSceneIndex3D::getDataExtent(SPQuadRect* rect) {
    // The extent is read once and kept for the life of the index; if the cache cannot give it, the
    // default rectangle is kept in the same way.
    if (!m_pExtent) {
        m_pExtent = std::make_unique<SPQuadRect>();
        data::CPObjectCache* cache = nullptr;
        base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
        geometry::CPPointGeometry min, max;
        if (cache && base::succeeded(cache->getExtent(&min, &max))) {
            *m_pExtent = {min.x(), max.y(), max.x(), min.y()};
        }
    }
    *rect = *m_pExtent;
    return 1;
}

// ---- the quadtree index

CPQuadTreeIndex::CPQuadTreeIndex() {
    memoryLock();  // the shared lock exists before the first index and outlives the last
    getDataExtent(&m_rcExtent);
    m_pRoot = std::make_unique<CPQuadTree>(0, makeSquare(m_rcExtent));
}

CPQuadTreeIndex::~CPQuadTreeIndex() { emptyQuery(); }

void CPQuadTreeIndex::emptyQuery() {
    m_bQueryValid = false;
    m_rcQuery = SPQuadRect();
    // The group slots are kept for reuse and only their lists are emptied. Their objectCount stays
    // until a slot is taken again, so m_nGroups alone tells which slots count.
    for (int i = 0; i < m_nGroups; ++i) {
        m_aGroups[static_cast<std::size_t>(i)].objects.clear();
        m_aGroups[static_cast<std::size_t>(i)].objectBounds.clear();
    }
    m_nGroups = 0;
    m_groupIndex.clear();
    m_nTotal = 0;
}

void CPQuadTreeIndex::resetRoot(const SPQuadRect& square) {
    if (!m_pRoot) m_pRoot = std::make_unique<CPQuadTree>(0, square);
    if (!m_pRoot) return;
    m_pRoot->empty();
    m_pRoot->m_rcBounds = square;
    // With the count back at zero the new square can be grown once more.
    m_pRoot->m_nGrowCount = 0;
    m_pRoot->m_nSide = clamp32(std::int64_t{square.right} - square.left);
}

// Sets up an empty tree for a new scale and code list; it reads no objects, so loadRect has to
// follow.
void CPQuadTreeIndex::define(int scaleStep, const std::uint16_t* codes, int codeCount, const SPQuadRect& rect) {
    if (m_pRoot) m_pRoot->empty();
    m_rcLoaded = SPQuadRect();
    m_nScaleStep = scaleStep;
    m_codes.assign(codes, codes + std::max(codeCount, 0));
    m_codeIndex.clear();
    // emplace keeps the first position of a code that is listed twice.
    for (std::size_t i = 0; i < m_codes.size(); ++i) m_codeIndex.emplace(m_codes[i], static_cast<int>(i));
    // The whole square is loaded, not only the rectangle: a later rectangle inside the square loads nothing and
    // must find its objects there.
    const SPQuadRect square = makeSquare(rect);
    resetRoot(square);
    m_rcLoaded = square;
    emptyQuery();
    m_bExtentLoaded = 0;
}

void CPQuadTreeIndex::clear(bool releaseCachedMemory) {
    if (m_pRoot) m_pRoot->empty();
    m_rcLoaded = SPQuadRect();
    // Differs from the step of a normal request, so the next update defines the tree anew.
    m_nScaleStep = -1;
    m_codes.clear();
    m_codeIndex.clear();
    emptyQuery();
    if (releaseCachedMemory) releaseMemory();
    m_bExtentLoaded = 0;
}

void CPQuadTreeIndex::releaseMemory() {
    // The lock is shared by all indexes, so two of them never release the cached memory at the
    // same time through this method.
    std::lock_guard<std::mutex> hold(memoryLock());
    releaseCachedMemory();
}

void CPQuadTreeIndex::grow(bool towardWest, bool towardNorth, const SPQuadRect& rect) {
    CPQuadTree* root = m_pRoot.get();
    if (root->m_nGrowCount != 0) {
        // A grown root is not grown again: it moves, at its size, to the rectangle's centre.
        root->empty();
        const std::int64_t cx = (std::int64_t{rect.left} + rect.right) / 2;
        const std::int64_t cy = (std::int64_t{rect.top} + rect.bottom) / 2;
        const std::int64_t half = root->m_nSide / 2;
        // With side 200 and the rectangle centred on 500, 300, the square becomes left 400, top
        // 400, right 600, bottom 200. The rectangle may still not fit, which update checks
        // afterwards.
        root->m_rcBounds = {clamp32(cx - half), clamp32(cy + half), clamp32(cx + half), clamp32(cy - half)};
        return;
    }
    const SPQuadRect old = root->m_rcBounds;
    const std::int64_t side = std::int64_t{old.right} - old.left;
    SPQuadRect square = old;
    if (towardWest)
        square.left = clamp32(old.left - side);
    else
        square.right = clamp32(old.right + side);
    if (towardNorth)
        square.top = clamp32(old.top + side);
    else
        square.bottom = clamp32(old.bottom - side);
    // The old square becomes the quarter opposite to the growth. Left 0, top 100, right 100,
    // bottom 0 grown west and north becomes left -100, top 200, right 100, bottom 0, with the old
    // one as its south-east quarter, quadrant 3.
    const int oldQuadrant = towardWest ? (towardNorth ? 3 : 1) : (towardNorth ? 2 : 0);
    // All new nodes are made before the old root is moved, so the fallback below still has a root
    // to reset.
    auto grown = std::make_unique<CPQuadTree>(0, square);
    std::unique_ptr<CPQuadTree> others[4];
    bool made = grown != nullptr;
    for (int q = 0; q < 4 && made; ++q) {
        if (q == oldQuadrant) continue;
        others[q] = std::make_unique<CPQuadTree>(q, quarterOf(square, q));
        made = others[q] != nullptr;
    }
    if (!made) {
        // Without nodes the tree cannot grow; it starts over on the rectangle instead.
        resetRoot(makeSquare(rect));
        return;
    }
    for (int q = 0; q < 4; ++q) {
        grown->m_aQuarters[q] = quarterOf(square, q);
        grown->m_apChild[q] = q == oldQuadrant ? std::move(m_pRoot) : std::move(others[q]);
    }
    // `root` is still valid: its node was moved into the new root's child slot, not deleted.
    root->m_nQuadrant = static_cast<std::uint32_t>(oldQuadrant);
    grown->m_bLeaf = 0;
    // Sends the next call of grow into the branch that moves the square instead of doubling it
    // again.
    grown->m_nGrowCount = 1;
    m_pRoot = std::move(grown);
}

int CPQuadTreeIndex::update(const std::uint16_t* codes, int codeCount, const SPQuadRect& rect, int scaleStep,
                            SPQuadTreeGroup** groups, int* groupCount, double loadExtent) {
    if (!m_pRoot) m_pRoot = std::make_unique<CPQuadTree>(0, makeSquare(rect));
    if (m_pRoot) {
        // The cases run from most to least work saved or lost by scale: a new step rebuilds
        // everything, a rectangle inside the square loads nothing, one wholly outside starts a new
        // square, and one that overlaps grows the tree. If the square already holds the data
        // extent, an overlapping rectangle is only queried.
        if (scaleStep != m_nScaleStep) {
            define(scaleStep, codes, codeCount, rect);
            loadRect(m_rcLoaded, scaleStep, loadExtent);
        } else if (rect == m_rcLoaded || contains(m_pRoot->m_rcBounds, rect)) {
            // Loaded already.
        } else if (!intersects(rect, m_pRoot->m_rcBounds)) {
            const SPQuadRect square = makeSquare(rect);
            resetRoot(square);
            m_rcLoaded = square;
            releaseMemory();
            loadRect(m_rcLoaded, scaleStep, loadExtent);
        } else if (!m_bExtentLoaded) {
            const SPQuadRect& loaded = m_rcLoaded;
            // The rectangle is compared with the loaded square to choose the direction; where
            // nothing points west or north, growth goes east and south. For a square from 0 to 100
            // on both axes, a rectangle with left 50, top 130, right 150, bottom 30 gives east and
            // north, and the grown square, 0 to 200, holds it.
            const bool towardWest = rect.left < loaded.left;
            const bool verticalChange = rect.top != loaded.top || rect.bottom != loaded.bottom;
            const bool towardNorth = verticalChange && !(rect.bottom < loaded.bottom);
            grow(towardWest, towardNorth, rect);
            m_rcLoaded = m_pRoot->m_rcBounds;
            // One step of growth may not be enough, for instance when the rectangle sticks out on
            // two opposite sides; the tree then starts over on the rectangle's own square.
            if (!contains(m_rcLoaded, rect)) {
                const SPQuadRect square = makeSquare(rect);
                resetRoot(square);
                m_rcLoaded = square;
            }
            // loadRect reads the whole square again, so objects left in the old quarter would be
            // entered a second time.
            m_pRoot->empty();
            loadRect(m_rcLoaded, scaleStep, loadExtent);
        }
    }
    query(rect);
    if (groups) *groups = m_aGroups.data();
    if (groupCount) *groupCount = m_nGroups;
    // The total counts the objects taken from the tree; the seeded route and trace are not in it.
    return m_nTotal;
}

void CPQuadTreeIndex::loadRect(const SPQuadRect& rect, int scaleStep, double loadExtent) {
    ++m_nLoads;
    // Also marks the query as stale; otherwise a query for the same rectangle would return the
    // groups collected before this load.
    emptyQuery();
    std::fill_n(m_filter.get(), kFilterSize, 0);
    for (std::uint16_t code : m_codes) m_filter[code] = 1;
    bool incomplete = false;
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    if (cache) {
        base::SPDRect view;
        view.set(rect.left, rect.top, rect.right, rect.bottom);
        data::CPCollectionArray collections;
        int count = 0;
        // A data source that fails part way still gives what it read; the step is then forgotten, so that the
        // next update defines the tree again and reads the area once more instead of keeping the gap.
        if (base::failed(cache->getObjectsInView(view, static_cast<std::uint32_t>(scaleStep), collections,
                                                 m_filter.get(), &count)))
            incomplete = true;
        // Cut to a whole number, with negatives raised to zero: 12.7 becomes 12 and -3 becomes 0.
        const auto threshold = static_cast<std::uint32_t>(std::max(0, static_cast<int>(loadExtent)));
        for (std::uint32_t i = 0; i < collections.getSize(); ++i) {
            data::CPObjectCollection* collection = collections[i].get();
            if (!collection) continue;
            const int key = collection->getRegionKey();
            // Bits 15 to 22 of the key are the source number and the low 15 bits the region within
            // it: key 98309 is source 3, region 5.
            const int source = (key >> 15) & 0xFF;
            if (source <= kLastDataFileSource) data::registerCachedRegion(source, key & 0x7FFF);
            for (int pos = collection->getFirstFeatureCodePosition(); pos != 0;) {
                const std::uint16_t code = collection->getNextFeatureCode(&pos);
                if (code == kSkippedCode || !m_codeIndex.count(code)) continue;
                data::SPCollectionPos it = collection->findFirstOfFeatureCode(code, &view, threshold);
                while (it.position != 0) {
                    CPSmartPtr<CPObject> object;
                    data::CPRECT bounds;
                    // An error ends the walk for this code only; the collection's next code is
                    // still read.
                    if (base::failed(collection->getNextOfFeatureCodeWithBounds(&it, &object, &bounds))) break;
                    if (object) m_pRoot->insert(object, fromCorners(bounds));
                }
            }
        }
    }
    // Set only after a complete read. From then on, update loads nothing for a rectangle that
    // overlaps the square, since the known data lies inside it.
    m_bExtentLoaded = !incomplete && contains(m_rcLoaded, m_rcExtent) ? 1 : 0;
    if (incomplete) m_nScaleStep = -1;
}

void CPQuadTreeIndex::seedGroups(const SPQuadRect& rect) {
    const SPSceneOverlaySource& source = sceneOverlaySource();
    SPQuadRect box = rect;
    base::SPDRect route;
    if (source.routeBounds && source.routeBounds(&route))
        box = {base::truncToInt(route.left), base::truncToInt(route.top), base::truncToInt(route.right),
               base::truncToInt(route.bottom)};
    // Both seeded groups get this one box, so the trace too carries the route's bounds, or the
    // view's when there is no route.
    box = widenToMinimum(box);
    const struct {
        std::uint16_t code, classId;
        CPSmartPtr<CPObject> (*object)();
    } seeds[] = {{kRouteFeatureCode, features::kClassRouteCalculator, source.route},
                 {kGpsTraceFeatureCode, features::kClassGPSTrace, source.gpsTrace}};
    for (const auto& seed : seeds) {
        // A group seeded before keeps its place; its object is taken anew, since the route and the trace change
        // while the view stands still.
        const auto seeded = m_groupIndex.find(seed.code);
        const bool known = seeded != m_groupIndex.end();
        if (!known && static_cast<std::size_t>(m_nGroups) >= m_aGroups.size()) m_aGroups.resize(m_aGroups.size() + 64);
        // The reference is taken after the resize above, which can move the groups in memory.
        SPQuadTreeGroup& group = m_aGroups[static_cast<std::size_t>(known ? seeded->second : m_nGroups)];
        group.featureCode = seed.code;
        group.classId = seed.classId;
        group.bounds = box;
        group.objects.clear();
        group.objectBounds.clear();
        group.objectCount = 0;
        // Without its object (no route layer registered) the group stays in place, empty.
        if (CPSmartPtr<CPObject> object = seed.object ? seed.object() : CPSmartPtr<CPObject>()) {
            group.objects.push_back(object);
            group.objectBounds.push_back(box);
            group.objectCount = 1;
        }
        // After emptyQuery the route takes slot 0 and the trace slot 1, ahead of the map's groups.
        if (!known) m_groupIndex[seed.code] = m_nGroups++;
    }
}

void CPQuadTreeIndex::query(const SPQuadRect& rect) {
    if (m_bQueryValid && rect == m_rcQuery) {
        seedGroups(rect);  // the map's objects are those of the last query; the route may not be
        return;
    }
    // This must precede the two assignments below, since it resets the stored rectangle and the
    // valid flag.
    emptyQuery();
    seedGroups(rect);
    m_rcQuery = rect;
    m_bQueryValid = true;
    if (m_pRoot) collect(m_pRoot.get(), rect, true);
}

// The root may hold objects that reach beyond its square (they were loaded for its rectangle); below it every
// leaf object lies inside its leaf.
void CPQuadTreeIndex::collect(const CPQuadTree* node, const SPQuadRect& rect, bool isRoot) {
    // Objects held by an inner node cross its quarters' borders, so each is tested by its own box.
    for (std::size_t i = 0; i < node->m_aObjects.size(); ++i)
        if (intersects(node->m_aBounds[i], rect)) addToGroup(node->m_aObjects[i], node->m_aBounds[i]);
    if (isRoot || intersects(node->m_rcBounds, rect)) {
        for (std::size_t i = 0; i < node->m_aLeafObjects.size(); ++i)
            if (intersects(node->m_aLeafBounds[i], rect)) addToGroup(node->m_aLeafObjects[i], node->m_aLeafBounds[i]);
    }
    for (const auto& child : node->m_apChild)
        if (child) collect(child.get(), rect, false);
}

void CPQuadTreeIndex::addToGroup(const CPSmartPtr<CPObject>& object, const SPQuadRect& bounds) {
    // The object must not be null; loadRect and split let no null objects into the tree.
    const std::uint16_t code = object->getFeatureCode();
    auto found = m_groupIndex.find(code);
    int index = 0;
    if (found == m_groupIndex.end()) {
        if (static_cast<std::size_t>(m_nGroups) >= m_aGroups.size()) m_aGroups.resize(m_aGroups.size() + 64);
        index = m_nGroups++;
        SPQuadTreeGroup& group = m_aGroups[static_cast<std::size_t>(index)];
        // A reused slot still carries the count and class of an earlier query, so it is reset as a
        // whole.
        group = SPQuadTreeGroup();
        group.featureCode = code;
        const data::CPObjectClass* descriptor = object->getClass();
        // The group's first object gives the class id for all of them, and the presentation
        // manager picks the presentation by it. Without a class descriptor it is 0.
        group.classId = static_cast<std::uint16_t>(descriptor ? descriptor->getClassId() : 0);
        m_groupIndex.emplace(code, index);
    } else {
        index = found->second;
    }
    SPQuadTreeGroup& group = m_aGroups[static_cast<std::size_t>(index)];
    // Repeats are not filtered here: an object that was entered twice appears twice, and the
    // presentation's pass builds it once.
    group.objects.push_back(object);
    group.objectBounds.push_back(bounds);
    ++group.objectCount;
    ++m_nTotal;
}

}  // namespace device
