#pragma once

// The routable road graph of a data file being written: directed links between
// junction nodes, border nodes that continue into another volume, and the
// manoeuvre restrictions between links. Restrictions are not stored as such:
// they are turned into ghost copies of links and nodes, so that a route search
// that knows nothing of manoeuvres can neither drive a prohibited sequence nor
// leave a mandatory one. The graph is then checked, optionally thinned and
// split by level class, numbered and written as the road graph parcel body.

#include "base/containers/ids.h"
#include "base/containers/storable.h"
#include "base/io/file.h"
#include "base/io/log_file.h"
#include "base/result.h"
#include "manager/writers/id_map.h"
#include "manager/writers/object_arena.h"
#include "manager/writers/room_list.h"

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <memory_resource>
#include <vector>

namespace manager {

using base::HRESULT;

/// Link and node numbers, counted from 1 (0 is none); stored in 3 bytes.
using IDLink_t = std::uint32_t;
using IDNode_t = std::uint32_t;

/// Relation codes of the manoeuvre restrictions.
inline constexpr std::int32_t kManouverMandatory = 2102;
inline constexpr std::int32_t kManouverProhibited = 2103;

/// The origin byte that marks a ghost id {1, n, 252, 0}.
inline constexpr std::uint8_t kGhostOrigin = 252;
inline constexpr std::uint32_t kRoadGraphPropertyWord = 0x00FCF2BEu;
inline constexpr int kLevelClasses = 7;
/// Attribute byte 1: closed forward, closed backward, level class.
inline constexpr std::uint8_t kClosedForward = 0x08;
inline constexpr std::uint8_t kClosedBackward = 0x10;
/// Link flags: the link is routable.
inline constexpr std::uint8_t kLinkRoutable = 0x10;

/// Kinds of the stored graph headers.
inline constexpr std::uint8_t kGraphUnsplit = 1;
inline constexpr std::uint8_t kGraphSplitMain = 3;
inline constexpr std::uint8_t kGraphSplitLevel = 4;
inline constexpr std::uint32_t kUnsplitHeaderSize = 28;
inline constexpr std::uint32_t kSplitMainHeaderSize = 109;
inline constexpr std::uint32_t kSplitLevelHeaderSize = 35;
inline constexpr std::uint32_t kLinkRecordSize = 12;

bool isGhostId(const base::CPId& id);

/// The bytes of a stored graph while they are laid out.
using CPGraphBytes = std::pmr::vector<std::uint8_t>;

/// Source ids to numbers while a graph is numbered.
struct CPGraphIdMaps {
    CPIdNumberMap links;
    CPIdNumberMap nodes;
};

class CPIdTranslation;

/// A directed piece of road between two nodes.
class CPLinkW : public base::CPStorableObjectW {
public:
    CPLinkW(const base::CPId& road, const base::CPId& from, const base::CPId& to, const std::uint8_t attrs[3],
            std::uint8_t linkFlags);

    /// The ghost id for a ghost copy, else the road element's id.
    const base::CPId& key() const { return ghostId.isEmpty() ? roadId : ghostId; }
    int levelClass() const { return attributes[1] >> 5; }
    bool closedForward() const { return (attributes[1] & kClosedForward) != 0; }
    bool closedBackward() const { return (attributes[1] & kClosedBackward) != 0; }
    /// Whether the link can be driven away from the node of this key.
    bool canLeave(const base::CPId& node) const;
    /// Drivable only from `fromNode` to `toNode`.
    void makeOneWay();

    void setIndex(IDLink_t number, CPGraphIdMaps& maps);
    /// Takes the road element's final id from the translation and the end nodes' numbers.
    HRESULT renumRel(const CPIdTranslation& translation, const CPGraphIdMaps& maps);
    /// The 12-byte record.
    void appendRecord(CPGraphBytes& out) const;
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

    IDLink_t index = 0;
    IDNode_t fromIndex = 0;
    IDNode_t toIndex = 0;
    base::CPId roadId;
    base::CPId fromNode;
    base::CPId toNode;
    std::uint8_t attributes[3] = {0, 0, 0};
    std::uint8_t flags = 0;
    base::CPId ghostId;
};

/// A junction or link end. Its lists take their room from `lists`, which
/// must outlive the node.
class CPNodeW : public base::CPStorableObjectW {
public:
    CPNodeW(std::uint32_t external, const base::CPId& id, std::int32_t px, std::int32_t py,
            std::pmr::memory_resource* lists = std::pmr::get_default_resource());
    ~CPNodeW() override;

    const base::CPId& key() const { return ghostId.isEmpty() ? nodeId : ghostId; }
    /// Puts a link at the front of `links`, lowering `level` to its class.
    void putFront(const base::CPId& link, int linkLevel);
    void append(const base::CPId& link) { links.push_back(link, room_); }
    /// Removes the first occurrence; false when absent.
    bool remove(const base::CPId& link) { return links.remove(link); }
    bool holds(const base::CPId& link) const { return links.contains(link); }
    /// Makes room for `n` links.
    void reserveLinks(std::size_t n) { links.reserve(n, room_); }

    void setIndex(IDNode_t number, CPGraphIdMaps& maps);
    HRESULT renumRel(const CPGraphIdMaps& maps);
    /// The size of the record: 9 bytes, then 3 per entry.
    std::size_t recordSize() const { return 9 + 3 * (relations.size() + (externalId != 0 ? 1 : 0)); }
    void appendRecord(CPGraphBytes& out) const;
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

    // Ordered so that nothing pads between them.
    std::uint32_t externalId = 0;
    IDNode_t index = 0;
    base::CPId nodeId;
    std::int32_t x = 0;
    std::int32_t y = 0;
    base::CPId ghostId;
    std::int32_t level = 100;
    std::uint8_t outgoingCount = 0;
    CPRoomList<IDLink_t> relations;
    CPRoomList<base::CPId> links;

private:
    std::pmr::memory_resource* room_;
};

/// A node that continues into the graph of another volume.
class CPExternalNodeW : public base::CPStorableObjectW {
public:
    CPExternalNodeW(std::uint32_t external, const base::CPId& node) : externalId(external), nodeId(node) {}
    /// E_FAIL when the node was not numbered.
    HRESULT resolve(const CPGraphIdMaps& maps);
    void appendRecord(CPGraphBytes& out) const;
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

    std::uint32_t externalId = 0;
    IDNode_t nodeIndex = 0;
    base::CPId nodeId;
};

/// A manoeuvre restriction as the producer delivers it: the first link, the
/// via node, then the following links in driving order. The path (nodes,
/// links, directions) is filled in when the restriction is checked.
class CPManouver {
public:
    CPManouver(std::int32_t manouverId, std::int32_t code) : id(manouverId), relationCode(code) {}
    virtual ~CPManouver() = default;

    std::int32_t id;
    std::int32_t relationCode;
    std::vector<base::CPId> features;
    std::vector<CPNodeW*> nodes;
    std::vector<CPLinkW*> links;
    /// 0 when the link is driven from its from node, 1 backward.
    std::vector<std::uint32_t> directions;
};

/// The ghost network of the accepted restrictions that share a first link
/// and the direction in which it is driven. The graph owns its objects.
struct CPGhostPathTree {
    /// Ghost nodes by the id of the real node they copy.
    std::map<base::CPId, CPNodeW*> nodes;
    /// Ghost links by the road element id of the real link they copy.
    std::map<base::CPId, CPLinkW*> links;
    /// Ghost links that leave the network towards a real node.
    std::list<CPLinkW*> exits;
    std::list<CPManouver*> manouvers;
};

/// The trees of one first link: driven backward, driven forward.
struct CPLinkGhostPaths {
    std::unique_ptr<CPGhostPathTree> backward;
    std::unique_ptr<CPGhostPathTree> forward;
};

struct CPRoadToLink {
    base::CPId road;
    base::CPId ghostLink;
};

/// The 6-byte duplicate-link record: a road element and one ghost link on it.
struct SPRoadToGhostLink {
    std::uint32_t road = 0;  // bits 8-31 of the road element's final id
    IDLink_t link = 0;
};

class CPRoadGraphW : public base::CPStorableObjectW {
public:
    explicit CPRoadGraphW(std::uint8_t volume);
    ~CPRoadGraphW() override;

    virtual void addLink(const base::CPId& roadId, const base::CPId& fromNode, const base::CPId& toNode,
                         const std::uint8_t attributes[3], std::uint8_t flags);
    virtual void addNode(const base::CPId& nodeId, const base::SPIntPoint& position,
                         const std::vector<base::CPId>& linkIds, std::uint32_t externalId);
    /// The new restriction, owned by the graph; the producer fills its features.
    virtual CPManouver* addManouver(std::int32_t id, std::int32_t relationCode);
    virtual HRESULT processManouvers(base::CPLogFile* log);
    virtual HRESULT processGraph();
    virtual HRESULT optimize(std::int32_t prune, std::int32_t split);
    /// Numbers the graph and resolves every reference; the translation's
    /// road element map gives the final ids of the road elements.
    virtual HRESULT renumRel(const CPIdTranslation& translation);
    virtual void setEnabled(std::int32_t value) { enabled = value; }
    virtual void setProcessingFailed(std::int32_t value) { processingFailed = value; }
    virtual bool isEmpty() const { return nodes.empty() && levelNodeStart[7] == 0; }
    virtual bool isProcessingFailed() const { return processingFailed != 0; }
    virtual HRESULT internalSerializeSplit(base::CPFile& file);
    virtual HRESULT internalSerializeLevel(base::CPFile& file, std::int32_t level);
    /// The unsplit body at the file's position.
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

    /// One restriction's check and registration in its ghost path tree.
    HRESULT checkManouvers(CPManouver& manouver);

    std::int32_t ghostCounter = 0;
    base::CPLogFile* log = nullptr;
    std::int32_t enabled = 1;
    std::int32_t processingFailed = 1;
    std::uint8_t volumeId = 0;
    std::uint32_t propertyWord = kRoadGraphPropertyWord;

private:
    // Every link and node of the model, ghosts and those dropped from it
    // among them, and the room of the nodes' lists; the maps below refer to
    // them. Declared first, so that they go last.
    std::pmr::monotonic_buffer_resource listRoom_{platform::largeBlocks()};
    CPObjectArena<CPLinkW> linkStore_;
    CPObjectArena<CPNodeW> nodeStore_;

public:
    CPIdMap<CPNodeW> nodes;
    CPIdMap<CPLinkW> links;
    std::list<std::unique_ptr<CPExternalNodeW>> externalNodes;
    std::list<std::unique_ptr<CPManouver>> manouvers;
    std::map<base::CPId, std::unique_ptr<CPLinkGhostPaths>> ghostPaths;
    std::list<base::CPPairId> ghostEnds;
    std::map<base::CPPairId, base::CPId> ghostEntries;
    std::list<CPRoadToLink> roadToGhostLinks;
    /// Further road objects that stand for a link's stretch besides the road
    /// element the link belongs to (the whole road pieces beside a
    /// routing-level road): {road, link key}. The graph's index leads from
    /// each of them to its link; the link names only its own road element.
    std::vector<std::pair<base::CPId, base::CPId>> roadAliases;
    std::vector<SPRoadToGhostLink> m_aRoadToGhostLinkRenumed;
    std::unique_ptr<CPGraphIdMaps> numbering;
    /// A road element's (region number << 9 | object index) and its link
    /// number, in ascending order of the road element, one entry each.
    std::vector<std::pair<std::uint32_t, IDLink_t>> linkIndex;
    std::int32_t manoeuvresProcessed = 0;
    std::int32_t pruned = 0;
    std::int32_t split = 0;
    std::array<CPIdMap<CPLinkW>, kLevelClasses> levelLinks;
    std::array<CPIdMap<CPNodeW>, kLevelClasses> levelNodes;
    std::array<std::uint32_t, 8> levelLinkStart{};
    std::array<std::uint32_t, 8> levelNodeStart{};

private:
    base::CPId newGhostId();
    CPLinkW* copyLink(const CPLinkW& link);
    CPNodeW* copyNode(const CPNodeW& node);
    CPNodeW* findNode(const base::CPId& key);
    CPLinkW* findLink(const base::CPId& key);
    void report(const char* format, ...);

    /// The steps of a restriction's check: its first link and the two nodes at its ends, the links after it,
    /// no link or node twice, and its place in the tree of its first link. Each reports why it fails.
    bool startManouverPath(CPManouver& m);
    bool continueManouverPath(CPManouver& m);
    CPNodeW* takeManouverNode(CPManouver& m, const base::CPId& id, int index);
    bool manouverPathIsSimple(const CPManouver& m);
    HRESULT fileManouver(CPManouver& m);

    HRESULT addGhostExits(CPGhostPathTree& tree, CPNodeW& real, CPNodeW& ghost, const CPLinkW& previous,
                          const CPLinkW& next);
    HRESULT createFirstCommon(CPGhostPathTree& tree, const CPManouver& m);
    HRESULT continueProh(CPGhostPathTree& tree, const CPManouver& m, std::size_t from, CPNodeW* ghost);
    HRESULT continueMandatory(CPGhostPathTree& tree, const CPManouver& m, std::size_t from, CPNodeW* ghost);
    HRESULT createFirstProh(CPGhostPathTree& tree, const CPManouver& m);
    HRESULT createFirstMandatory(CPGhostPathTree& tree, const CPManouver& m);
    HRESULT createNextProh(CPGhostPathTree& tree, const CPManouver& m);
    HRESULT createNextMandatory(CPGhostPathTree& tree, const CPManouver& m);
    HRESULT removeGhostLink(CPGhostPathTree& tree, const base::CPId& roadKey);
    HRESULT pruneGhostTree(CPGhostPathTree& tree);
    HRESULT extendGhostExits(CPGhostPathTree& tree);
    const CPLinkW* findOpenLink(const CPNodeW& from, const CPNodeW& target) const;
    void collectGhostEnds(CPGhostPathTree& tree);
    void closeFirstLink(CPGhostPathTree& tree);
    HRESULT mergeGhostTree(CPGhostPathTree& tree);
    HRESULT linkGhostTrees();
    template <class STEP>
    HRESULT forEachTree(STEP step);

    HRESULT numberNodes(CPIdMap<CPNodeW>& map, IDNode_t& next);
    /// The steps of the renumbering: the numbers of every node and link (by level when split), the references
    /// resolved to them, the index from road elements to links, and the roads that lead to ghost links.
    void numberAll();
    HRESULT resolveAll(const CPIdTranslation& translation);
    void buildLinkIndex(const CPIdTranslation& translation);
    HRESULT mapRoadsToGhostLinks(const CPIdTranslation& translation);
    void appendLinkArray(CPGraphBytes& out, const CPIdMap<CPLinkW>& map, std::uint32_t before) const;
    HRESULT appendNodeIndex(CPGraphBytes& out, const CPIdMap<CPNodeW>& map, std::uint32_t first, bool unsplit) const;
    HRESULT appendLinkIndex(CPGraphBytes& out, const char* overflowTag) const;
    /// The bytes that `appendLinkIndex` and `appendDuplicatesAndExternals` append.
    std::size_t linkIndexSize() const;
    std::size_t duplicatesAndExternalsSize() const;
    /// The bytes of a node index and its records.
    static std::size_t nodeIndexSize(const CPIdMap<CPNodeW>& map);
    void appendDuplicatesAndExternals(CPGraphBytes& out, std::size_t duplicateField, std::size_t externalField) const;
};

}  // namespace manager
