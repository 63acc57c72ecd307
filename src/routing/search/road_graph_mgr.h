#pragma once

// The route search's view of the road graph. The road graph of the data sets
// is shared and read-only, but a route starts and ends anywhere on a road:
// around its calculations the calculator adds stop nodes at the stops'
// positions and directed user links that join them to the graph. This adapter
// answers every question of the search for real and user items alike.
//
// Ids carry the volume in the top byte and an index in the low 24 bits; an
// index above the volume's real count names a user item.

#include "base/result.h"
#include "config/small_types.h"
#include "data/file_graph.h"
#include "routing/search/link_attributes.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace data {
class CPRoadGraph;
}
namespace features {
class CPFCRoadEl;
}
namespace geometry {
class CPPointGeometry;
}

namespace routing {

using base::HRESULT;
using data::IDNodeGlobal_t;
using IDLink_t = data::IDLinkGlobal_t;

/// The neighbour arrays of one adjacency question hold this many entries.
inline constexpr int kMaxAdjacentLinks = 32;

/// The coordinates (map units) of the nodes of one adjacency question, and
/// the attributes of its links as `getLinkAttributes` answers them.
struct SPNodePositions {
    std::int32_t x[kMaxAdjacentLinks];
    std::int32_t y[kMaxAdjacentLinks];
    SPLinkAttributes attributes[kMaxAdjacentLinks];
};

/// A graph node at a stop's position (map units).
struct SPStopNode {
    std::int32_t x = 0;
    std::int32_t y = 0;
    IDNodeGlobal_t node = data::kNullNode;
};

/// A directed link from or to a stop node, with the attributes of the road it follows.
struct SPUserLink {
    IDNodeGlobal_t from = data::kNullNode;
    IDNodeGlobal_t to = data::kNullNode;
    IDLink_t link = data::kNullLink;
    kernel::SPObjectRef roadElement;
    SPLinkAttributes attributes;
};

class CPRoadGraphMgr {
public:
    /// Takes the road graph singleton when one can be had.
    CPRoadGraphMgr();
    explicit CPRoadGraphMgr(data::CPRoadGraph* graph);
    CPRoadGraphMgr(const CPRoadGraphMgr&) = delete;
    CPRoadGraphMgr& operator=(const CPRoadGraphMgr&) = delete;

    data::CPRoadGraph* getRoadGraph() const { return m_graph; }
    /// Replaces the graph and copies its node and link counts again.
    void setRoadGraph(data::CPRoadGraph* graph);

    bool isUserNode(IDNodeGlobal_t node) const { return data::numberOf(node) > getRealNodeCount(data::volumeOf(node)); }
    bool isUserLink(IDLink_t link) const {
        return link != data::kNullLink && data::numberOf(link) > getRealLinkCount(data::volumeOf(link));
    }

    HRESULT getNodeCoordinates(IDNodeGlobal_t node, std::int32_t* x, std::int32_t* y) const;
    HRESULT getNodeCoordinates(IDNodeGlobal_t node, float* x, float* y) const;
    HRESULT getNodePoint(IDNodeGlobal_t node, geometry::CPPointGeometry* point) const;

    SPLinkAttributes getLinkAttributes(IDLink_t link) const;
    int getLinkLevel(IDLink_t link) const { return getLinkAttributes(link).getLevel(); }
    /// A real link's element is looked up once and then remembered until
    /// `forgetRoadElements`: the directions ask for the links of every junction
    /// several times, and each lookup decodes the road.
    kernel::SPObjectRef getLinkRoadElement(IDLink_t link) const;
    /// The kind of that element (`CPFCRoad::getElementKind`), remembered with
    /// it; 0 for user links and for links that stand for no element.
    int getLinkElementKind(IDLink_t link) const;
    /// Whether `getLinkRoadElement` of the link is the element; where the
    /// link's road is another than the element's, the element is not looked up.
    bool linkStandsFor(IDLink_t link, const kernel::SPObjectRef& element) const;
    /// False only when the element the link stands for cannot have the kind
    /// in its low three bits (no element of its road has); true for user links.
    bool mayLinkElementHaveKind(IDLink_t link, int kind) const;
    /// Drops the remembered elements and road kinds.
    void forgetRoadElements();
    /// What the calculator calls before each calculation and direction build:
    /// the remembered elements are dropped only when the data sets or the
    /// graph changed since they were read (`data::getDataRevision`), or when
    /// they grew past a bound; otherwise the next route reuses them.
    void refreshRoadElements();
    IDNodeGlobal_t getLinkStartNode(IDLink_t link) const;
    IDNodeGlobal_t getLinkEndNode(IDLink_t link) const;

    IDNodeGlobal_t getRoadElementStartNode(const features::CPFCRoadEl& element) const;
    IDNodeGlobal_t getRoadElementEndNode(const features::CPFCRoadEl& element) const;
    /// The node reached from `node` along the element's link; null when that way is closed.
    IDNodeGlobal_t getRoadElementNextNode(const features::CPFCRoadEl& element, IDNodeGlobal_t node) const;
    HRESULT getRoadElementStartPoint(const features::CPFCRoadEl& element, geometry::CPPointGeometry* point) const;
    HRESULT getRoadElementEndPoint(const features::CPFCRoadEl& element, geometry::CPPointGeometry* point) const;

    int getNodeLinkCount(IDNodeGlobal_t node) const;
    std::uint32_t getRealNodeCount(int volume) const {
        return volume >= 0 && volume < data::kGraphVolumeCount ? m_realNodeCounts[volume] : 0;
    }
    std::uint32_t getRealLinkCount(int volume) const {
        return volume >= 0 && volume < data::kGraphVolumeCount ? m_realLinkCounts[volume] : 0;
    }
    std::uint32_t getNextUserNodeIndex(int volume) const;
    std::uint32_t getNextUserLinkIndex(int volume) const;

    /// The user link with this id, or null.
    const SPUserLink* getUserLink(IDLink_t link) const;
    /// The other end of a user link seen from `node`; null when no stop node's links hold it.
    IDNodeGlobal_t getUserLinkOtherEnd(IDLink_t link, IDNodeGlobal_t node) const;

    /// The links leaving a node at a level and the nodes they reach, into
    /// arrays of kMaxAdjacentLinks entries. Answers the road graph's turn flag:
    /// another link at the node leads back to where the arrival link came from.
    /// With `positions`, also the coordinates of each node reached, as
    /// `getNodeCoordinates` answers them.
    bool getAdjacentLinks(IDNodeGlobal_t node, IDLink_t* links, IDNodeGlobal_t* nodes, int* count, IDLink_t arrivalLink,
                          int level, SPNodePositions* positions = nullptr) const;
    /// The same for walking: every level, no turn flag.
    void getPedestrianAdjacentLinks(IDNodeGlobal_t node, IDLink_t* links, IDNodeGlobal_t* nodes, int* count,
                                    IDLink_t arrivalLink, SPNodePositions* positions = nullptr) const;

    /// Answers the index of the new stop node.
    int addStopNode(std::int32_t x, std::int32_t y, IDNodeGlobal_t node);
    /// Adds a link from or to a stop node; its id is the given id's index plus
    /// one, written back. Nothing happens between two nodes that are no stop nodes.
    void addUserLink(IDNodeGlobal_t from, IDNodeGlobal_t to, IDLink_t* link, SPLinkAttributes attributes,
                     const kernel::SPObjectRef& roadElement);
    void clearUserItems();

    const std::vector<SPStopNode>& getStopNodes() const { return m_stopNodes; }
    const std::vector<SPUserLink>& getUserLinks() const { return m_userLinks; }

private:
    struct SPKnownElement {
        kernel::SPObjectRef element;
        int kind = 0;
    };
    /// The user links leaving one node.
    struct UserAdjacency {
        IDNodeGlobal_t from = data::kNullNode;
        std::vector<IDNodeGlobal_t> nodes;
        std::vector<IDLink_t> links;
    };

    bool isStopNode(IDNodeGlobal_t node) const;
    /// The user links leaving the node, or null.
    const UserAdjacency* findUserAdjacency(IDNodeGlobal_t node) const;
    /// False when no user link leaves the node; true when one may.
    bool mayHaveUserLinks(IDNodeGlobal_t node) const {
        return (m_userAdjacencyBits & (std::uint64_t{1} << (node & 63))) != 0;
    }
    void appendUserAdjacency(IDNodeGlobal_t node, IDLink_t* links, IDNodeGlobal_t* nodes, int* count,
                             SPNodePositions* positions) const;
    void collectAdjacent(IDNodeGlobal_t node, IDLink_t* links, IDNodeGlobal_t* nodes, int* count, IDLink_t arrivalLink,
                         int level, SPNodePositions* positions, bool* turn) const;
    IDLink_t realLinkOf(const features::CPFCRoadEl& element) const;
    const SPKnownElement& knownElement(IDLink_t link) const;

    data::CPRoadGraph* m_graph = nullptr;
    std::vector<SPStopNode> m_stopNodes;
    std::vector<SPUserLink> m_userLinks;
    /// The search asks for every node it expands, and only a few nodes about the stops have user links:
    /// a short array sorted by node answers that with a few comparisons.
    std::vector<UserAdjacency> m_userAdjacency;
    /// Bit k set when a node of m_userAdjacency has k as its low six bits: most nodes are ruled out by it alone.
    std::uint64_t m_userAdjacencyBits = 0;
    mutable std::unordered_map<IDLink_t, SPKnownElement> m_roadElements;
    /// For each road asked by `mayLinkElementHaveKind`, bit k set when one of
    /// its elements has kind k in its low three bits.
    mutable std::unordered_map<data::IDObject_t, std::uint8_t> m_roadKinds;
    /// The data revision the remembered elements and kinds were read at.
    std::uint64_t m_elementsRevision = 0;
    std::array<std::uint32_t, data::kGraphVolumeCount> m_realNodeCounts{};
    std::array<std::uint32_t, data::kGraphVolumeCount> m_realLinkCounts{};
};

}  // namespace routing
