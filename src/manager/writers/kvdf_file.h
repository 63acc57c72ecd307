#pragma once

// The in-memory model of one map data file while it is produced: header
// data, metadata, layers and the written objects. `prepare` decides
// everything the writer needs to lay the file out: which layer holds each
// object, the regions of every layer, final ids, text offsets and the
// geometry configurations.

#include "base/containers/storable.h"
#include "manager/writers/geometry_config.h"
#include "manager/writers/kvdf_region.h"
#include "manager/writers/object_arena.h"
#include "manager/writers/object_w.h"
#include "manager/writers/string_table_w.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace manager {

/// No layer holds an object / no spatial object was added.
inline constexpr HRESULT kErrNoLayerWithObjects = base::resultCode(0xC0042901u);
inline constexpr HRESULT kErrNoSpatialObject = base::resultCode(0xC0042902u);

/// The class and feature-code index: which class every feature code
/// belongs to and how many objects carry it.
class CPClassFCIndexW : public base::CPStorableObjectW {
public:
    struct Entry {
        std::uint16_t featureCode;
        std::uint16_t classId;
        std::uint32_t count;
    };
    /// Counts one object; E_FAIL when the code belongs to another class.
    HRESULT add(std::uint16_t featureCode, std::uint16_t classId);
    /// Builds the stored table: the ghost entry, then the codes ascending.
    void build();
    bool isBuilt() const { return built_; }
    const std::vector<std::uint8_t>& getTable() const { return table_; }
    const std::map<std::uint16_t, Entry>& getEntries() const { return entries_; }

    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

private:
    std::map<std::uint16_t, Entry> entries_;
    std::vector<std::uint8_t> table_;
    bool built_ = false;
};

/// The configuration block of the file. Only the class index is filled by
/// this system; the other members are carried and written empty.
struct CPKVDFConfig {
    const void* copyFrom = nullptr;
    std::int32_t copyValues[2] = {0, 0};
    CPClassFCIndexW classIndex;
    base::CPBArray<std::uint16_t> codeArray;
    std::uint32_t block[3] = {0, 0, 0};
    std::uint16_t blockWord = 0;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> codeList;
};

/// The metadata list: key and value strings, the latest pair first.
class CPKVDFManifestW : public base::CPLArray<CPKVDFHashedStringW*> {};

/// The index from final ids back to source ids. This system leaves it
/// disabled and empty, and the writer then emits no parcel for it.
class CPKVDFSourceIndexW : public base::CPStorableObjectW {
public:
    bool hasEntries() const { return enabled && !entries.empty(); }
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

    std::uint8_t volumeId = 0;
    bool enabled = false;
    std::map<std::uint32_t, CPId> entries;  // final id -> source id
};

/// What the file writer needs of a road graph; the point-of-interest files
/// carry none.
class IPRoadGraphParcel {
public:
    virtual ~IPRoadGraphParcel() = default;
    virtual bool hasNodesOrLinks() const { return false; }
    virtual bool processingFailed() const { return false; }
    virtual HRESULT resolveReferences(const CPIdTranslation&) { return base::S_OK; }
    virtual base::CPStorableObjectW* body() { return nullptr; }
};

class CPKVDFFile;

/// Class masks of a layer (its `level`): the bits that the readers' layer
/// queries ask for. A layer answers every query whose mask shares a bit with
/// its own; a layer of mask 0 is only drawn.
inline constexpr std::uint8_t kLayerDrawnOnly = 0x00;
/// Settlement areas, as the PC's area search asks for them.
inline constexpr std::uint8_t kLayerSettlementAreas = 0x01;
/// Routing-level roads (the PC's road searches), also the device's areas
/// and the search's administrative units.
inline constexpr std::uint8_t kLayerRoutingRoads = 0x02;
inline constexpr std::uint8_t kLayerAdminUnits = 0x02;
/// Whole roads: the device's road searches and the search's roads.
inline constexpr std::uint8_t kLayerWholeRoads = 0x04;
/// Road names, route numbers and address-point names for the search.
inline constexpr std::uint8_t kLayerNames = 0x08;
/// Points of interest along a route, and the search's points.
inline constexpr std::uint8_t kLayerRoutePOIs = 0x10;
inline constexpr std::uint8_t kLayerPoints = 0x20;

class CPKVDFLayer {
public:
    explicit CPKVDFLayer(CPKVDFFile& file, std::uint8_t number, std::uint8_t level);
    virtual ~CPKVDFLayer() = default;

    bool accepts(std::uint16_t featureCode) const;

    CPKVDFFile& file;
    SPBoxW boundingBox;
    std::uint8_t number;
    std::uint8_t level;
    std::vector<std::uint16_t> featureCodes;
    std::uint16_t minFeatureCode = 0, maxFeatureCode = 0;
    std::unique_ptr<CPKVDFRegion> rootRegion;
    /// After numbering: the data regions, then the empty ones.
    std::vector<CPKVDFRegion*> regions;
    std::int32_t firstEmptyNumber = 0, emptyCount = 0, firstDataNumber = 0, dataCount = 0;
    std::map<std::uint16_t, std::int32_t> presentFeatureCodes;
};

class CPKVDFFile {
public:
    CPKVDFFile(std::uint32_t albumId, std::uint32_t volumeId);
    virtual ~CPKVDFFile();
    CPKVDFFile(const CPKVDFFile&) = delete;
    CPKVDFFile& operator=(const CPKVDFFile&) = delete;

    CPKVDFLayer* addLayer(std::uint8_t number, std::uint8_t level);
    /// Takes the object; E_FAIL (and the caller keeps it) when its feature
    /// code belongs to another class. A null object is ignored. A spatial
    /// object's geometry is final once it is taken: it may be packed into
    /// the model's store.
    HRESULT addObject(std::unique_ptr<CPObjectW>& object);
    void setMetadata(const base::CPString& value, const base::CPString& key);
    HRESULT prepare();
    /// Gives up the objects, their layers' regions and their geometry once
    /// the regions' parcels are written; the ids' translation stays.
    void releaseObjects();

    const SPFileGeometryConfig& getGeometryConfig() const { return geometry_; }
    const std::deque<std::unique_ptr<CPObjectW>>& getObjects() const { return objects_; }
    std::vector<std::unique_ptr<CPKVDFLayer>>& getLayers() { return layers_; }

    CPKVDFConfig config;
    CPKVDFSourceIndexW sourceIndex;
    CPKVDFStringTableW stringTable;
    CPKVDFManifestW manifest;
    std::unique_ptr<IPRoadGraphParcel> roadGraph;
    /// What makes the road graph once the file's objects are written and
    /// gone, so that a country's graph need not stand beside them: set only
    /// for a graph that will have links; none when the graph is whole. The
    /// graph's references are resolved after it.
    std::function<HRESULT()> completeRoadGraph;
    std::uint32_t albumId;
    std::uint32_t volumeId;
    std::uint16_t codePage = 1250;
    std::uint16_t charset = 238;
    std::uint8_t fileKind = 0;
    std::vector<std::uint8_t> volumeIds;
    std::uint8_t fileGuid[32] = {};
    SPBoxW boundingBox;
    std::int32_t unitNumerator = 0, unitDenominator = 0;
    std::vector<std::uint8_t> coordinateSystem;
    std::int32_t firstEmptyRegion = 0, emptyRegionCount = 0, firstDataRegion = 0, dataRegionCount = 0;
    std::uint32_t minLayerNumber = 0xFFFFFFFFu, maxLayerNumber = 0;
    CPIdTranslation translation;
    /// The packed geometry of the objects; it outlives them.
    CPByteArena geometryStore;
    /// Leaves the regions' box tables and their objects' encoded geometry
    /// out of `prepare`: the writer then makes them for a batch of regions
    /// at a time and gives them up once the batch is written, so that a
    /// country's do not stand whole beside its objects. Either way the file
    /// is the same.
    bool geometryWhenWritten = false;

private:
    /// Finds the layer of every object and where its entry stands in its layer's root.
    HRESULT distribute();
    /// Makes the entries of some layers' roots, as `distribute` placed them;
    /// `again` for layers whose boxes and codes have been counted.
    void placeLayers(std::span<const std::size_t> layers, bool again = false);
    HRESULT splitLayers();
    /// Splits the layers that `holds` anew at the larger capacity, in `order`.
    /// The ghosts that splitting made stand in the store from `firstGhost` on.
    HRESULT splitLarger(const std::vector<std::size_t>& order, const std::vector<bool>& holds, std::size_t firstGhost);
    /// Gives up what `distribute` found, once every layer is placed.
    void releasePlacing();
    HRESULT numberRegions();
    /// The layers' root regions, in the order of the layers.
    std::vector<CPKVDFRegion*> layerRoots() const;

    std::vector<std::unique_ptr<CPKVDFLayer>> layers_;
    // In blocks that stay in place as objects are added: one array of a
    // country's millions of objects would stand in memory twice each time
    // it was copied to grow.
    std::deque<std::unique_ptr<CPObjectW>> objects_;
    CPKVDFRegion::GhostStore ghosts_;
    // From distributing until every layer is placed: each object's layer
    // (`kNoLayer` for none), where each chunk of objects starts in each
    // layer's root, and for each layer the entries placed before and in all.
    static constexpr std::uint16_t kNoLayer = 0xFFFF;
    static constexpr std::size_t kPlaceChunk = 1 << 12;
    struct SPPlacing {
        std::vector<CPKVDFRegion::SPEntry<CPSpatialObjectW>> before;
        std::size_t total = 0;
    };
    std::vector<std::uint16_t> layerOf_;
    std::vector<std::size_t> chunkStarts_;
    std::vector<SPPlacing> placing_;
    std::vector<std::unique_ptr<CPKVDFHashedStringW>> manifestStrings_;
    SPFileGeometryConfig geometry_;
};

}  // namespace manager
