#pragma once

// The graphic database: the document of the map view on the PC. It turns the
// map objects that fall into a view into graphic objects, keeps them in
// collections (one per region of a source and feature code), draws them into
// the three layers of a map window in priority order (the geometry pass into
// the map layer, the label pass into the label layer, the overlay pass into
// the screen image), keeps the selection, and is told of changes of objects,
// caches and profiles. This is the abstract base; the generic database is the
// concrete one.

#include "base/containers/array.h"
#include "base/containers/list.h"
#include "base/containers/ref_count.h"
#include "data/object_collection.h"
#include "data/object_subscriber.h"
#include "mapview/gdb/draw_context.h"
#include "mapview/view/gp_doc.h"
#include "styling/presentation_cache.h"
#include "styling/profile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace data {
class CPObjectCache;
}

namespace mapview {

class CPGDBClass;
class CPGraphicObject;
class CPGraphicObjectClass;
class CPGraphicObjectCollection;

inline constexpr std::uint16_t kClassGraphicDatabase = 224;
inline constexpr std::uint16_t kClassGenericGraphicDatabase = 225;

/// Sources (the low byte of object ids) and regions per source.
inline constexpr std::int32_t kSourceCount = 256;
inline constexpr std::int32_t kRegionsPerSource = 32768;
inline constexpr std::int32_t kFeatureCodeCount = 65536;

/// Region key = source index * 32768 + region number.
constexpr std::uint32_t regionKeyOf(std::uint32_t source, std::uint32_t region) {
    return source * 32768u + (region & 0x7FFFu);
}

/// The selected graphic object (not owned) and its callout anchor.
class CPSelectionInfo {
public:
    virtual ~CPSelectionInfo() = default;
    CPGraphicObject* object = nullptr;
    SPDPoint anchor;
};

/// A drawn feature code and its sample object.
struct SPSampleFCObject {
    std::uint16_t featureCode = 0;
    CPGraphicObject* sample = nullptr;
};

/// The work area of one pass, reused from pass to pass.
struct SPPoolStructure {
    SPPoolStructure();
    ~SPPoolStructure();
    SPPoolStructure(const SPPoolStructure&) = delete;
    SPPoolStructure& operator=(const SPPoolStructure&) = delete;

    using Position = base::CPPosition;

    std::int32_t levelCounts[kPriorityLevels] = {};
    /// Positions in the map collection list queued per level.
    std::vector<Position> levelQueues[kPriorityLevels];
    /// Per feature code: its priority levels at the pass scale (made on first use and kept).
    std::unique_ptr<std::unique_ptr<base::CPArray<std::int32_t>>[]> codePriorities;
    /// Per feature code: the valid entries of its priority array in this pass (0 until computed).
    std::unique_ptr<std::int32_t[]> codePriorityCounts;
    /// Per source: a flag per region, 1 when the region lies in the view of this pass.
    std::array<std::unique_ptr<std::uint8_t[]>, kSourceCount> regionFlags;
    /// Per feature code: 1 when the code takes part in this pass (the filter handed to the data layer).
    std::unique_ptr<int[]> codeVisible;
    /// Per feature code: the highest priority level met.
    std::unique_ptr<std::uint8_t[]> codeLastLevels;
    CPDrawnObjectMap drawn;
    CPPointScratch pointBuffers[kScratchBufferCount];
    CPIntScratch intBuffers[kScratchBufferCount];
    data::CPCollectionArray regions;
    /// Collections made by `prepareObjects` (owned).
    std::vector<CPGraphicObjectCollection*> prepared;
};

class CPGraphicDatabase : public CPGPDoc, public styling::CPProfileChangeSubscriber, public data::CPObjectSubscriber {
public:
    using CollectionList = base::CPList<CPGraphicObjectCollection*>;

    CPGraphicDatabase();
    ~CPGraphicDatabase() override;

    // ---- the document's passes
    /// The geometry pass into the map layer; always 0.
    HRESULT drawObjects(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::int32_t scale,
                        std::int32_t spare) override;
    /// The label pass into the label layer.
    HRESULT drawLabels(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::int32_t scale,
                       std::int32_t spare) override;
    /// The selection and the overlay group into the screen image; 0.
    HRESULT drawOverlay(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::int32_t scale) override;
    /// Through the data-set manager's units.
    double unitsToMetres(double units) override;
    double metresToUnits(double metres) override;

    // ---- the database's own operations
    virtual const CPGDBClass* getStaticClass() const = 0;
    virtual HRESULT createSample(std::uint16_t featureCode, std::uint16_t objectType, CPGraphicObject** out) = 0;
    /// The sample of the code (building the whole table first when not done), or null.
    virtual CPGraphicObject* getSample(std::uint16_t featureCode);
    virtual CPSelectionInfo* getSelectionInfo() { return &m_selection; }
    virtual void attachProfile(std::uint16_t profileId) { (void)profileId; }
    virtual HRESULT registerObjectClass(const mapview::CPGraphicObjectClass* descriptor) = 0;
    virtual HRESULT createGraphicObject(const base::CPSmartPtr<data::CPObject>& object, CPGraphicObject** out) = 0;
    virtual void attachDefaultProfile() {}
    /// The map collection of the key and code, else the overlay collection, else null.
    virtual CPGraphicObjectCollection* findCollection(std::uint32_t regionKey, std::uint16_t featureCode);
    /// Told when a collection leaves the view of a pass; 0 keeps it.
    virtual int collectionLeftView(int flag, CPGraphicObjectCollection* collection, base::CPPosition position);
    /// 1 when the collection was released, 0 when it stays.
    virtual int releaseCollection(bool checkSource, CPGraphicObjectCollection* collection, base::CPPosition position);
    virtual int releaseAllCollections();
    virtual HRESULT drawLabelPass(styling::CPPresentationCache* cache, CPGP* view, styling::CPDC* dc,
                                  const SPDRect& rect, std::uint32_t scale, std::int32_t spare,
                                  SPPoolStructure* workArea);
    virtual base::CPSmartPtr<styling::CPProfile> getProfile() = 0;
    virtual std::uint16_t getClassId() const { return kClassGraphicDatabase; }

    // ---- profile notifications: nothing here
    void profileChanged() override {}
    void objectTypeChanged(std::uint16_t type) override { (void)type; }

    // ---- non-virtual parts of the passes
    void buildSampleTable();
    void ensureSample(std::uint16_t featureCode);
    HRESULT drawGeometryPass(styling::CPPresentationCache* cache, CPGP* view, styling::CPDC* dc, const SPDRect& rect,
                             std::uint32_t scale, std::int32_t spare, SPPoolStructure* workArea);
    /// Gathers the collections of a rectangle widened by half its size into the work area's prepared list.
    HRESULT prepareObjects(styling::CPPresentationCache* cache, const SPDRect& rect, std::uint32_t scale,
                           SPPoolStructure* workArea);
    SPPoolStructure* borrowWorkArea(bool labelPool);
    void returnWorkArea(SPPoolStructure* workArea, bool labelPool);
    void clearPrepared(SPPoolStructure* workArea);
    /// Destroys the work areas of both pools.
    void destroyWorkAreas();

    // ---- state read by the passes, the objects and tests
    styling::CPPresentationCache& getPresentationCache() { return m_presentationCache; }
    data::CPObjectCache* getObjectCache() const { return m_pObjectCache; }
    CollectionList& getMapCollections() { return m_mapCollections; }
    std::vector<CPGraphicObjectCollection*>& getOverlayCollections() { return m_overlayCollections; }
    /// The state of a region: low byte 1 when its collections are built, high byte how many were built.
    std::uint16_t getRegionState(std::uint32_t regionKey) const;
    void setRegionState(std::uint32_t regionKey, std::uint16_t state);
    std::int32_t getSourceWord(std::int32_t source) const { return m_sourceWords[source & 0xFF]; }
    std::uint32_t getGeometryScale() const { return m_nGeometryScale; }
    const std::vector<SPSampleFCObject>& getSamples() const { return m_samples; }
    std::size_t getPoolSize(bool labelPool) const;
    const SPDRect& getSelectionRect() const { return m_selectionRect; }

protected:
    /// Whether the data layer lets the passes read now.
    virtual bool beginDataAccess() { return true; }
    /// Reads a cache's source word and gives its source region states.
    void addSource(std::int32_t source);
    void dropSource(std::int32_t source);
    std::uint16_t* regionStates(std::int32_t source);

    struct SPGathering {
        SPPoolStructure* workArea = nullptr;
        bool borrowed = false;
        SPDRect rect;
        std::int32_t pixelExtent = 0;
    };
    enum class PassKind { geometry, labels, steps };
    /// Gathering and priority queues; E_FAIL when the data layer refuses, S_FALSE for a scale of 0.
    HRESULT gather(PassKind kind, bool labelLayer, styling::CPPresentationCache* cache, CPGP* view, const SPDRect& rect,
                   std::uint32_t scale, std::int32_t spare, SPPoolStructure* given, SPGathering& out);
    void gatherRegions(PassKind kind, styling::CPPresentationCache* cache, std::uint32_t scale,
                       SPPoolStructure* workArea);
    void buildQueues(bool labels, styling::CPPresentationCache* cache, std::uint32_t scale, SPPoolStructure* workArea);
    void drawQueues(bool labels, SPDrawContext& context, SPPoolStructure* workArea);
    void finishPass(SPGathering& gathering, bool labelPool);
    /// Gathers, queues and draws the geometry or the labels of the view's rectangle.
    HRESULT drawPass(bool labels, styling::CPPresentationCache* cache, CPGP* view, styling::CPDC* dc,
                     const SPDRect& rect, std::uint32_t scale, std::int32_t spare, SPPoolStructure* workArea);
    /// The pixel span of a map rectangle through the view: the larger pixel side plus 10.
    static std::int32_t pixelExtentOf(CPGP* view, const SPDRect& rect);
    /// Puts a new collection into the overlay group by its order (or at the end) or the map collections.
    void placeCollection(CPGraphicObjectCollection* collection, bool overlay, bool ordered);

    bool m_bSamplesBuilt = false;
    std::vector<CPGraphicObject*> m_sampleTable;
    std::vector<SPSampleFCObject> m_samples;
    std::vector<SPPoolStructure*> m_geometryPool;
    std::vector<SPPoolStructure*> m_labelPool;
    mutable std::mutex m_csGeometryPool;
    mutable std::mutex m_csLabelPool;
    data::CPObjectCache* m_pObjectCache = nullptr;
    CollectionList m_mapCollections;
    std::vector<CPGraphicObjectCollection*> m_overlayCollections;
    CPSelectionInfo m_selection;
    SPDRect m_selectionRect;
    styling::CPPresentationCache m_presentationCache;
    bool m_bProfileAttached = false;
    std::int32_t m_sourceWords[kSourceCount] = {};
    std::array<std::unique_ptr<std::uint16_t[]>, kSourceCount> m_regionStates;
    std::uint32_t m_nGeometryScale = 0;
};

/// The descriptor of a graphic database class: 227 at the root, which cannot create.
class CPGDBClass {
public:
    virtual ~CPGDBClass() = default;
    virtual int getClassId() const { return kClassGraphicObject_; }
    virtual HRESULT createInstance(CPGraphicDatabase** out) const;
    virtual bool isKindOf(const CPGDBClass* other) const { return other == this; }
    static CPGDBClass& instance();

protected:
    CPGDBClass() = default;
    static constexpr int kClassGraphicObject_ = 227;
};

}  // namespace mapview
