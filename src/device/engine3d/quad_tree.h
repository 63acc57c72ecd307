#pragma once

// The map objects of the area around the view for one scale step. An index knows, through its data source, which
// feature codes are drawn at its step, loads the objects of those codes from the data-set manager into a tree of
// square nodes, and answers a rectangle with the objects grouped by feature code. Moving the view grows or
// re-centres the tree; a new scale step starts it over.
//
// Rectangles are map rectangles (left, top, right, bottom) with top the larger y. Two rectangles intersect when
// their overlap is not empty, shared edges included.

#include "base/containers/ref_count.h"
#include "base/coords/d_point.h"
#include "base/memory/object_pool.h"
#include "data/object.h"
#include "device/engine3d/map_rect.h"
#include "features/run_time_classes.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace device {

class CPPresentationResolverBase3D;

bool intersects(const SPQuadRect& a, const SPQuadRect& b);
/// Whether `inner` lies wholly inside `outer`.
bool contains(const SPQuadRect& outer, const SPQuadRect& inner);
/// The rectangle made square about its centre, keeping its longer side (odd sides raised by one first).
SPQuadRect makeSquare(const SPQuadRect& rect);

/// Feature codes and class ids of the two groups that every query starts with.
inline constexpr std::uint16_t kRouteFeatureCode = 15000;
inline constexpr std::uint16_t kGpsTraceFeatureCode = 15003;
/// The seeded groups' bounds are at least this many map units on each side.
inline constexpr std::int32_t kSeedMinimumSide = 25000;

/// Where the route and the recorded GPS trace come from: the layers that own them register here at start.
struct SPSceneOverlaySource {
    base::CPSmartPtr<data::CPObject> (*route)() = nullptr;
    base::CPSmartPtr<data::CPObject> (*gpsTrace)() = nullptr;
    /// The route's bounding box; false when there is no calculated route.
    bool (*routeBounds)(base::SPDRect* out) = nullptr;
};
void setSceneOverlaySource(const SPSceneOverlaySource& source);
const SPSceneOverlaySource& sceneOverlaySource();

/// A node: a square that holds objects as a leaf, or four children and the objects that no child holds wholly.
class CPQuadTree : public base::CPPooledObject<CPQuadTree> {
public:
    static constexpr const char* kPoolName = "CPQuadTree";
    /// A leaf holding this many objects splits at the next insertion.
    static constexpr std::size_t kLeafCapacity = 5120;

    CPQuadTree(int quadrant, const SPQuadRect& bounds);
    ~CPQuadTree();
    CPQuadTree(const CPQuadTree&) = delete;
    CPQuadTree& operator=(const CPQuadTree&) = delete;

    /// Drops every object; an inner node frees its children and becomes a leaf. The square stays.
    void empty();
    /// The deepest node at or below this one that holds the rectangle wholly; null when none does.
    CPQuadTree* findNode(const SPQuadRect& rect);
    void insert(const base::CPSmartPtr<data::CPObject>& object, const SPQuadRect& bounds);
    bool isLeaf() const { return m_bLeaf != 0; }
    std::size_t objectCount() const;

    std::uint32_t m_nQuadrant : 2;
    std::unique_ptr<CPQuadTree> m_apChild[4];
    SPQuadRect m_rcBounds;
    std::vector<base::CPSmartPtr<data::CPObject>> m_aLeafObjects;
    std::vector<SPQuadRect> m_aLeafBounds;
    std::vector<base::CPSmartPtr<data::CPObject>> m_aObjects;
    std::vector<SPQuadRect> m_aBounds;
    std::int32_t m_bLeaf = 1;
    SPQuadRect m_aQuarters[4];
    SPQuadRect m_rcScratch;
    std::uint16_t m_nGrowCount = 0;
    std::int32_t m_nSide = 0;

private:
    bool split();
    void place(const base::CPSmartPtr<data::CPObject>& object, const SPQuadRect& bounds);
};

/// The objects of one feature code found by a query.
struct SPQuadTreeGroup {
    std::uint16_t featureCode = 0;
    std::uint16_t classId = 0;
    SPQuadRect bounds;
    std::vector<base::CPSmartPtr<data::CPObject>> objects;
    std::vector<SPQuadRect> objectBounds;
    std::uint32_t objectCount = 0;
};

/// The pooled record of one feature code's data. The engine has its pool like every record of its own, but keeps
/// the objects of a feature code in the query's groups above, so nothing ever takes an element from it and the
/// pool holds no memory.
struct SPFCDataSet : base::CPPooledObject<SPFCDataSet> {
    static constexpr const char* kPoolName = "SPFCDataSet";
};

/// An index of scene objects fed by a data source.
class CPSceneIndex3D {
public:
    virtual ~CPSceneIndex3D() = default;
    virtual void setDataSource(CPPresentationResolverBase3D* source) { m_pDataSource = source; }
    virtual int getDataExtent(SPQuadRect* rect) = 0;
    virtual int update(const std::uint16_t* codes, int codeCount, const SPQuadRect& rect, int scaleStep,
                       SPQuadTreeGroup** groups, int* groupCount, double loadExtent) = 0;
    /// The engine's entry: asks the data source for the codes of the step, then `update`s.
    virtual int load(const SPQuadRect& rect, int scaleStep, SPQuadTreeGroup** groups, int* groupCount, int* maxPriority,
                     double loadExtent);
    virtual void define(int scaleStep, const std::uint16_t* codes, int codeCount, const SPQuadRect& rect) = 0;

    CPPresentationResolverBase3D* getDataSource() const { return m_pDataSource; }

protected:
    CPPresentationResolverBase3D* m_pDataSource = nullptr;
    std::vector<std::uint16_t> m_codeBuffer;
};

/// Adds the feature-code filter handed to the data-set manager and the extent of all attached data.
class CPFilteredSceneIndex3D : public CPSceneIndex3D {
public:
    /// Entries of the filter: one per 16-bit feature code, as the data caches index it.
    static constexpr std::size_t kFilterSize = 0x10000;

    CPFilteredSceneIndex3D();
    int getDataExtent(SPQuadRect* rect) override;

protected:
    std::unique_ptr<int[]> m_filter;
    std::unique_ptr<SPQuadRect> m_pExtent;
};

class CPQuadTreeIndex : public CPFilteredSceneIndex3D {
public:
    CPQuadTreeIndex();
    ~CPQuadTreeIndex() override;
    CPQuadTreeIndex(const CPQuadTreeIndex&) = delete;
    CPQuadTreeIndex& operator=(const CPQuadTreeIndex&) = delete;

    /// Loads what the rectangle needs and queries it; the number of objects found (seeded ones not counted).
    int update(const std::uint16_t* codes, int codeCount, const SPQuadRect& rect, int scaleStep,
               SPQuadTreeGroup** groups, int* groupCount, double loadExtent) override;
    /// Starts the tree over for a scale step and a code list, over the rectangle made square.
    void define(int scaleStep, const std::uint16_t* codes, int codeCount, const SPQuadRect& rect) override;
    /// Back to the undefined state; with `releaseCachedMemory` the caches are asked to give memory back.
    virtual void clear(bool releaseCachedMemory);

    /// Asks the caches to release memory, under the lock that all indexes share.
    static void releaseMemory();

    int scaleStep() const { return m_nScaleStep; }
    const SPQuadRect& loadedRect() const { return m_rcLoaded; }
    const CPQuadTree* root() const { return m_pRoot.get(); }
    bool extentLoaded() const { return m_bExtentLoaded != 0; }
    /// How many times the index asked the data-set manager for objects.
    int loadCount() const { return m_nLoads; }

private:
    void emptyQuery();
    void resetRoot(const SPQuadRect& square);
    void grow(bool towardWest, bool towardNorth, const SPQuadRect& rect);
    void loadRect(const SPQuadRect& rect, int scaleStep, double loadExtent);
    void query(const SPQuadRect& rect);
    void collect(const CPQuadTree* node, const SPQuadRect& rect, bool isRoot);
    void addToGroup(const base::CPSmartPtr<data::CPObject>& object, const SPQuadRect& bounds);
    void seedGroups(const SPQuadRect& rect);

    std::unordered_map<std::uint16_t, int> m_codeIndex;
    SPQuadRect m_rcQuery;
    bool m_bQueryValid = false;
    int m_nGroups = 0;
    std::vector<SPQuadTreeGroup> m_aGroups;
    std::unordered_map<std::uint16_t, int> m_groupIndex;
    int m_nTotal = 0;
    std::unique_ptr<CPQuadTree> m_pRoot;
    SPQuadRect m_rcExtent;
    SPQuadRect m_rcLoaded;
    std::vector<std::uint16_t> m_codes;
    int m_nScaleStep = -1;
    std::int32_t m_bExtentLoaded = 0;
    int m_nLoads = 0;
};

}  // namespace device
