#pragma once

// The routable network of the installed map data, seen as one graph across
// all volumes. Each map data file may bring a graph file beside it (".kvg"),
// or, in split mode, a main file (".mkvg") and seven level files (".0kvg" to
// ".6kvg"). The volume is the data file's index in the data-file table. Graph
// files are mapped when first touched and unmapped again when address space
// runs short; records are read in place. Volumes are joined by external
// nodes: a border point has a copy in each of the two volumes that meet there.
//
// Used from one thread at a time; no lock of its own.

#include "base/containers/ref_count.h"
#include "base/io/disk_file.h"
#include "base/io/memory_mapped_file.h"
#include "base/result.h"
#include "data/cache_manager.h"
#include "data/file_graph.h"
#include "data/mapped_file_list.h"
#include "data/object_id.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace geometry {
class CPPointGeometry;
}

namespace data {

class CPObjectCache;
class CPRoadGraph;

/// Releases road graph volumes on request of the shared mapped-file list.
class CPKVGMappingsList : public CPMappingsListBase {
public:
    explicit CPKVGMappingsList(CPRoadGraph* graph) : CPMappingsListBase(kMappedRoadGraphFile), m_graph(graph) {}
    HRESULT releaseMapping(int volume) override;

private:
    CPRoadGraph* m_graph;
};

/// What the graph needs of the map data file of a volume.
struct SPGraphDataFile {
    std::u16string path;
    /// The kind byte of the data file's header; 0 for ordinary map data.
    int kind = 0;
    std::uint8_t identifier[16] = {};
};
/// Answers the data file registered under a volume; false when there is none.
/// Without a lookup installed the data-file table is asked; tests install their own.
using GraphDataFileLookup = bool (*)(int volume, SPGraphDataFile* out);
void setGraphDataFileLookup(GraphDataFileLookup lookup);
bool findGraphDataFile(int volume, SPGraphDataFile* out);

/// What the system says of a data set whose graph files are damaged.
inline constexpr char16_t kGraphsCheckFailedText[] =
    u"Uszkodzone pliki nawigacyjne.\nCPRoadGraph::m_bGraphsCheckFailed";

/// Size of the graph file header that is read.
inline constexpr std::size_t kGraphFileHeaderSize = 125;
/// The volume that never gets a graph loaded.
inline constexpr int kVolumeWithoutGraph = 70;
/// External node numbers run from 1 to 31,999.
inline constexpr int kExternalNodeCount = 32000;

/// One graph file of a volume; owns its mapping and, for a compressed graph
/// parcel, the inflated payload.
class CPGraphFile {
public:
    CPGraphFile(const SPGraphDataFile& dataFile, char nameLetter, bool split);
    ~CPGraphFile();
    CPGraphFile(const CPGraphFile&) = delete;
    CPGraphFile& operator=(const CPGraphFile&) = delete;

    /// Maps the file when needed; false when it cannot be mapped or has no graph payload.
    bool map();
    /// The file opened, but holds no graph that can be read: no room made for it helps, and it is not
    /// mapped again.
    bool isDamaged() const { return m_damaged; }
    void markDamaged() { m_damaged = true; }
    /// Closes the mapping; true when closing succeeded.
    bool unmap();
    bool isMapped() const { return m_file.isMapped(); }

    /// The graph payload: the buffer that holds it and where it starts.
    base::ByteView getBuffer() const { return m_buffer; }
    std::size_t getHeaderOffset() const { return m_header; }
    /// The graph header (payload start to buffer end); empty while unmapped.
    base::ByteView getGraphHeader() const;
    const std::u16string& getPath() const { return m_path; }
    const SPGraphDataFile& getDataFile() const { return m_dataFile; }

    /// The graph file of a data file: the extension replaced by ".kvg", or
    /// ".%ckvg" with the name letter in split mode; empty without a '.'.
    static std::u16string graphPathOf(const std::u16string& dataPath, char nameLetter, bool split);

    /// The use counter's value at the last access; -1 while unmapped.
    std::int64_t m_nLastUse = -1;

private:
    bool locatePayload();

    SPGraphDataFile m_dataFile;
    std::u16string m_path;
    base::CPMemoryMappedFile m_file;
    base::ByteView m_buffer;
    std::size_t m_header = 0;
    std::vector<std::uint8_t> m_inflated;
    bool m_damaged = false;
};

/// The request of `collectLeadingLinks` and `collectLinks`.
struct SPLinkRequest {
    IDLinkGlobal_t arrivalLink = kNullLink;
    IDNodeGlobal_t node = kNullNode;
    IDLinkGlobal_t* links = nullptr;
    IDNodeGlobal_t* nodes = nullptr;
    int* count = nullptr;
    int maxLevel = kAllLevels;
    IDNodeGlobal_t* twin = nullptr;
    /// When given, the position of each node written to `nodes`.
    std::int32_t* xs = nullptr;
    std::int32_t* ys = nullptr;
    /// When given, the stored bytes 9 to 11 of each link written to `links`
    /// (length value, flags, class and access), the first in the low byte,
    /// with kLinkBytesRead set; without it when the link has no such bytes.
    std::uint32_t* linkBytes = nullptr;
};
inline constexpr std::uint32_t kLinkBytesRead = 1u << 24;

/// The request of `findRoadLinks`.
struct SPRoadLinkRequest {
    IDObject_t road = kNullObjectId;
    std::int32_t ax = 0, ay = 0;
    std::int32_t bx = 0, by = 0;
    IDLinkGlobal_t* links = nullptr;
    int maximum = 0;
};

/// While one lives on a thread, `findRoadLinks` walks each road once, whole,
/// and answers every later request on that road from what the walk met: the
/// links of a long road are otherwise walked again from its first link for
/// each of its elements. The answers are the walk's own, in the same order.
/// Scopes nest. The record is kept for the scopes that follow on the thread,
/// and dropped whenever the data a road id stands for changes (another graph,
/// a graph file registered or released) or it has grown large.
class CPRoadWalkScope {
public:
    CPRoadWalkScope();
    ~CPRoadWalkScope();
    CPRoadWalkScope(const CPRoadWalkScope&) = delete;
    CPRoadWalkScope& operator=(const CPRoadWalkScope&) = delete;
};

class CPRoadGraph : public base::CPRefCount {
public:
    CPRoadGraph();
    ~CPRoadGraph() override;

    virtual int getNodesAtSamePlace(IDNodeGlobal_t node, IDNodeGlobal_t* out, int maximum);
    virtual int unloadVolume(int volume);
    virtual bool hasGraphFile(int volume);
    virtual bool isVolumeLoaded(int volume);
    virtual void copyLinkBounds(IDLinkGlobal_t* out);
    virtual void copyNodeBounds(IDNodeGlobal_t* out);
    /// The node's record; empty when the volume cannot be loaded or the node has none.
    virtual base::ByteView getNodeRecord(IDNodeGlobal_t node);
    virtual bool collectLeadingLinks(const SPLinkRequest& request);
    virtual void collectLinks(const SPLinkRequest& request);
    virtual int unloadAll();
    virtual int releaseStaleVolumes(std::int64_t age, bool inVolumeOrder);
    /// Registers the graph file of the volume's data file; kErrIndexInUse when it has one.
    virtual HRESULT registerGraphFile(int volume, int level);
    virtual int getLinkLevel(IDLinkGlobal_t link);
    virtual void releaseAll();
    virtual void releaseVolume(int volume);
    [[nodiscard]] virtual HRESULT loadVolume(int volume);
    virtual IDNodeGlobal_t getNodeBoundOfLevel(int volume, int level);
    virtual IDNodeGlobal_t getNodeBound(int volume);
    virtual IDLinkGlobal_t getLinkBound(int volume);
    virtual int countObjectLinks(IDObject_t road);
    virtual IDLinkGlobal_t getObjectLink(IDObject_t road, int k);
    virtual IDLinkGlobal_t findRoadLink(IDObject_t road, std::int32_t ax, std::int32_t ay, std::int32_t bx,
                                        std::int32_t by);
    virtual IDLinkGlobal_t getFirstLink(IDObject_t road);
    virtual int findRoadLinks(const SPRoadLinkRequest& request);
    virtual IDObject_t getRoad(IDLinkGlobal_t link);
    virtual bool isLinkDisconnected(IDLinkGlobal_t link);
    /// Device program: the road is in the disconnected set of its file.
    virtual bool isRoadDisconnected(IDObject_t road);
    /// Device program: the road has no first link, or its first link is closed
    /// both ways and the road has no further links.
    virtual bool isRoadClosed(IDObject_t road);
    virtual IDNodeGlobal_t getStartNode(IDLinkGlobal_t link);
    virtual IDNodeGlobal_t getEndNode(IDLinkGlobal_t link);
    virtual IDNodeGlobal_t getNextNode(IDLinkGlobal_t link, IDNodeGlobal_t node);
    virtual IDNodeGlobal_t getOtherNode(IDLinkGlobal_t link, IDNodeGlobal_t node);
    virtual int getLeadingLinkCount(IDNodeGlobal_t node);
    virtual int getLinkCount(IDNodeGlobal_t node);
    virtual IDLinkGlobal_t getNodeLink(IDNodeGlobal_t node, int j, int maxLevel, IDNodeGlobal_t* twin);
    /// `getNodeLink`, with the node at the link's other end from `node` in
    /// `other` (kNullNode when it has none, or when there is no link).
    virtual IDLinkGlobal_t getNodeLinkTo(IDNodeGlobal_t node, int j, int maxLevel, IDNodeGlobal_t* twin,
                                         IDNodeGlobal_t* other);
    virtual int getLinkLength(IDLinkGlobal_t link);
    virtual int getLinkClass(IDLinkGlobal_t link);
    virtual HRESULT getNodePosition(IDNodeGlobal_t node, std::int32_t* x, std::int32_t* y);
    virtual HRESULT getNodePoint(IDNodeGlobal_t node, geometry::CPPointGeometry* point);
    virtual base::ByteView getGraphHeader(int volume);
    virtual base::ByteView getLinkArray(std::uint32_t id);
    virtual base::ByteView getNodeIndex(std::uint32_t id);
    static HRESULT readHeader(const char16_t* path, int* dataSet, int* volume, std::uint8_t* identifier);
    virtual bool readExtraHeader(base::CPDiskFile& file, std::uint32_t version, std::uint8_t* present);
    [[nodiscard]] virtual HRESULT writeExtraTable(base::CPDiskFile& file);
    [[nodiscard]] virtual HRESULT writeExtraHeader(base::CPDiskFile& file, std::uint32_t version,
                                                   const std::uint8_t* present, std::uint32_t count);
    [[nodiscard]] virtual HRESULT loadExternalNodes(bool rebuild, const char16_t* folder);
    virtual int dumpBadConnections(int volume1, int volume2);
    virtual HRESULT checkConnectivity(int volume);
    [[nodiscard]] virtual HRESULT loadDisconnectedRoads(bool rebuild, const char16_t* folder);
    [[nodiscard]] virtual HRESULT loadAll();
    [[nodiscard]] virtual HRESULT load(const char16_t* folder, CPObjectCache* cache);
    virtual void releaseExternalNodes(int volume);
    virtual bool isExternalNode(IDNodeGlobal_t node);
    virtual int checkExternalNodes(int volume);
    virtual int getMinLinkLevel(IDNodeGlobal_t node);
    virtual HRESULT hasUserDataCache();

    /// The highest level (the smallest number) that a link of any volume
    /// carries: 0 on a map with motorways. Read once from the links of every
    /// volume with a graph file, again after a graph file comes or goes;
    /// kAllLevels when no volume has a link.
    int getTopLevel();
    /// The three stored bytes 9 to 11 of the link (length value, flags, class
    /// and access); false when the volume cannot be loaded.
    bool getLinkLengthBytes(IDLinkGlobal_t link, std::uint8_t* out);
    /// The decoder of a loaded volume, or null.
    CPFileGraph* getFileGraph(int volume) const;
    /// The pair of border-node copies of an external node number.
    std::pair<IDNodeGlobal_t, IDNodeGlobal_t> getExternalPair(std::uint32_t number) const;
    /// Starts the graph: registers the data sets' graph files and loads the
    /// extra data from the data root. False when the graph check failed.
    bool initialize(const char16_t* dataRoot);
    /// Writes the connectivity log and the diagnostic listings into this
    /// folder. Without one they go beside the extra data that the graph last
    /// read or built, and without that nowhere: their fixed names lie in the
    /// root of the PC's disk, which the programs never write.
    void setLogFolder(const std::u16string& folder) { m_logFolder = folder; }

    /// Set when a graph file of the data set is damaged; never cleared.
    bool m_bGraphsCheckFailed = false;
    /// A volume whose graph file was found damaged; it is not mapped again while the file stays registered.
    bool isVolumeDamaged(int volume) const;

protected:
    /// The work of `collectLeadingLinks` (leading) and `collectLinks`; with
    /// inPlace the records of single-file volumes are read straight from
    /// their files, which a graph that answers node questions its own way
    /// must not ask for.
    bool collectNodeLinks(const SPLinkRequest& request, bool leading, bool inPlace);
    /// Walks the links of the road breadth first from its first link, handing
    /// each to `meet(link, x, y, otherKnown, ox, oy)`: the position of the node
    /// it was reached from, and that of its far end when it could be read.
    /// Stops when `meet` answers true.
    template <class Meet>
    void walkRoad(IDObject_t road, Meet&& meet);
    /// The decoder of a main graph file whose header names this kind; null for a kind this graph does not read.
    virtual std::unique_ptr<CPFileGraph> makeFileGraph(std::uint8_t kind) const;
    /// Loads the volume when its decoder is missing; null when it cannot be loaded.
    CPFileGraph* ensureLoaded(int volume);
    /// The volume's single-file decoder, loaded when needed, when its records can be read straight from
    /// its file; null otherwise.
    CPSingleFileGraph* inPlaceVolume(int volume);
    /// The 12-byte record of a link; empty when it cannot be had.
    virtual base::ByteView linkRecord(IDLinkGlobal_t link);
    /// Whether a node's link entry past the graph's threshold refers to a border node rather than a link; twin,
    /// when given, then gets the copy of node on the other side of the border.
    bool isExternalEntry(IDNodeGlobal_t node, IDLinkGlobal_t entry, std::uint32_t threshold,
                         IDNodeGlobal_t* twin) const {
        if (numberOf(entry) <= threshold) return false;
        if (twin) {
            const auto pair = getExternalPair(kExternalReferenceBase - numberOf(entry));
            *twin = pair.first == node ? pair.second : pair.first;
        }
        return true;
    }
    /// Maps the graph file; while mapping fails, the least recently used
    /// mapped file of any kind is released and the mapping tried again. A
    /// file that opens but holds no graph is refused at once.
    bool mapWithEviction(CPGraphFile& file, int volume);
    /// Records that a graph file is damaged and answers the code of damaged data.
    HRESULT refuseDamaged(CPGraphFile& file);
    void touchLoaded(int volume);
    void forgetLoaded(int volume);
    /// One folder's graph files of one pattern; level -1 for single and main files.
    HRESULT registerFolderFiles(const std::u16string& folder, const char16_t* pattern, int level, bool useCache);
    [[nodiscard]] HRESULT loadFolders(bool split);
    std::u16string logPath(const char16_t* fixedPath) const;
    HRESULT readDisconnectedRoadIds(bool rebuild, const std::u16string& path);
    bool samePosition(IDNodeGlobal_t a, IDNodeGlobal_t b);

    std::array<std::pair<IDNodeGlobal_t, IDNodeGlobal_t>, kExternalNodeCount> m_aExternalNodes{};
    std::array<IDNodeGlobal_t, kGraphVolumeCount> m_aNodeBounds{};
    std::array<IDLinkGlobal_t, kGraphVolumeCount> m_aLinkBounds{};
    /// In ascending order, which is also the order they are stored in.
    std::array<std::set<IDLinkGlobal_t>, kGraphVolumeCount> m_aDisconnectedLinks;
    /// The device program's form: road ids, by the file their low byte names.
    std::array<std::set<IDObject_t>, kGraphVolumeCount> m_aDisconnectedRoads;
    CPKVGCacheManager m_cacheManager;

    std::array<std::unique_ptr<CPFileGraph>, kGraphVolumeCount> m_aFileGraphs;
    std::array<std::unique_ptr<CPGraphFile>, kGraphVolumeCount> m_aGraphFiles;
    CPKVGMappingsList m_mappings{this};
    std::int64_t m_nUseCounter = 0;
    std::u16string m_logFolder;
    /// The folder of the extra data last read or built; empty before.
    std::u16string m_extraFolder;
    bool m_split = false;
    /// What `getTopLevel` read; -1 until it reads it.
    int m_topLevel = -1;
};

class CPSplittedRoadGraph : public CPRoadGraph {
public:
    CPSplittedRoadGraph();
    ~CPSplittedRoadGraph() override;

    int unloadVolume(int volume) override;
    int unloadAll() override;
    int releaseStaleVolumes(std::int64_t age, bool inVolumeOrder) override;
    HRESULT registerGraphFile(int volume, int level) override;
    int getLinkLevel(IDLinkGlobal_t link) override;
    void releaseVolume(int volume) override;
    int getLeadingLinkCount(IDNodeGlobal_t node) override;
    int getLinkCount(IDNodeGlobal_t node) override;
    IDLinkGlobal_t getNodeLink(IDNodeGlobal_t node, int j, int maxLevel, IDNodeGlobal_t* twin) override;
    IDLinkGlobal_t getNodeLinkTo(IDNodeGlobal_t node, int j, int maxLevel, IDNodeGlobal_t* twin,
                                 IDNodeGlobal_t* other) override;
    HRESULT getNodePosition(IDNodeGlobal_t node, std::int32_t* x, std::int32_t* y) override;
    base::ByteView getLinkArray(std::uint32_t id) override;
    base::ByteView getNodeIndex(std::uint32_t id) override;
    base::ByteView getNodeRecord(IDNodeGlobal_t node) override;
    bool collectLeadingLinks(const SPLinkRequest& request) override;
    void collectLinks(const SPLinkRequest& request) override;
    [[nodiscard]] HRESULT loadAll() override;
    [[nodiscard]] virtual HRESULT loadLevel(int volume, int level);

    CPGraphFile* getLevelFile(int volume, int level) const;

protected:
    std::unique_ptr<CPFileGraph> makeFileGraph(std::uint8_t kind) const override;
    base::ByteView linkRecord(IDLinkGlobal_t link) override;

private:
    /// Attaches the level when needed and stamps the volume's files; the
    /// decoder, or null when the level cannot be had.
    CPSplittedFileGraph* touchLevel(int volume, int level);

    std::array<std::array<std::unique_ptr<CPGraphFile>, kGraphLevelCount>, kGraphVolumeCount> m_aLevelFiles;
};

/// Installs the creator of the road graph singleton with the data-set manager.
void registerRoadGraph();

}  // namespace data
