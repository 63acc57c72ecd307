/*
 * Answers the search's questions by first deciding whether an id names a real or a user item,
 * judged by the counts per volume copied in setRoadGraph, and then reading either the graph or the
 * lists of stop nodes and user links. Those lists are filled by addStopNode and then addUserLink,
 * in that order, and emptied together by clearUserItems. Adjacency questions merge both sources:
 * collectAdjacent lets the graph write its links first and appends the user links behind them.
 * Road elements and road kinds are remembered in mutable maps, so const lookups also change the
 * object's state.
 */
#include "routing/search/road_graph_mgr.h"

#include "data/data_revision.h"
#include "data/object_cache.h"
#include "data/road_graph.h"
#include "features/fc_road_el.h"
#include "features/road_search.h"
#include "geometry/point_geometry.h"

#include <algorithm>

namespace routing {

using base::E_FAIL;
using base::S_OK;
using data::kNullLink;
using data::kNullNode;
using data::numberOf;
using data::volumeOf;

CPRoadGraphMgr::CPRoadGraphMgr() {
    data::CPRoadGraph* graph = nullptr;
    if (base::failed(data::getRoadGraph(&graph))) graph = nullptr;
    setRoadGraph(graph);
}

CPRoadGraphMgr::CPRoadGraphMgr(data::CPRoadGraph* graph) { setRoadGraph(graph); }

void CPRoadGraphMgr::setRoadGraph(data::CPRoadGraph* graph) {
    m_graph = graph;
    // The remembered elements are keyed by link id and go with the old graph.
    forgetRoadElements();
    // Zeroed before the null check, so that no counts of a former graph remain. Without a graph
    // each id with an index above 0 then counts as a user item.
    m_realNodeCounts.fill(0);
    m_realLinkCounts.fill(0);
    if (!m_graph) return;
    std::array<IDNodeGlobal_t, data::kGraphVolumeCount> bounds{};
    m_graph->copyNodeBounds(bounds.data());
    // The bound's index is taken as the highest real one: with 500, node 500 is real and 501 is a
    // user node.
    for (int v = 0; v < data::kGraphVolumeCount; ++v) m_realNodeCounts[v] = numberOf(bounds[v]);
    m_graph->copyLinkBounds(bounds.data());
    for (int v = 0; v < data::kGraphVolumeCount; ++v) m_realLinkCounts[v] = numberOf(bounds[v]);
}

HRESULT CPRoadGraphMgr::getNodeCoordinates(IDNodeGlobal_t node, std::int32_t* x, std::int32_t* y) const {
    if (isUserNode(node)) {
        for (const SPStopNode& stop : m_stopNodes) {
            if (stop.node == node) {
                *x = stop.x;
                *y = stop.y;
                return S_OK;
            }
        }
    }
    // A user node that no stop holds also ends here, and the graph decides the result.
    return m_graph ? m_graph->getNodePosition(node, x, y) : E_FAIL;
}

// Both outputs are written even on failure, which is why the integers start at 0. A float holds
// whole numbers exactly only up to 2^24, so 16777217 becomes 16777216.
HRESULT CPRoadGraphMgr::getNodeCoordinates(IDNodeGlobal_t node, float* x, float* y) const {
    std::int32_t ix = 0;
    std::int32_t iy = 0;
    const HRESULT hr = getNodeCoordinates(node, &ix, &iy);
    *x = static_cast<float>(ix);
    *y = static_cast<float>(iy);
    return hr;
}

// On failure the point keeps its former coordinates.
HRESULT CPRoadGraphMgr::getNodePoint(IDNodeGlobal_t node, geometry::CPPointGeometry* point) const {
    std::int32_t x = 0;
    std::int32_t y = 0;
    const HRESULT hr = getNodeCoordinates(node, &x, &y);
    if (base::succeeded(hr)) {
        base::ignoreResult(point->setX(x), "a setter of a plain value, which cannot fail");
        base::ignoreResult(point->setY(y), "a setter of a plain value, which cannot fail");
    }
    return hr;
}

SPLinkAttributes CPRoadGraphMgr::getLinkAttributes(IDLink_t link) const {
    // The null link is no user link to isUserLink, so without this test it would go on to the
    // graph.
    if (link == kNullLink) return SPLinkAttributes::defaults();
    if (isUserLink(link)) {
        const SPUserLink* user = getUserLink(link);
        return user ? user->attributes : SPLinkAttributes::defaults();
    }
    std::uint8_t bytes[3];
    if (!m_graph || !m_graph->getLinkLengthBytes(link, bytes)) return SPLinkAttributes::defaults();
    return {bytes[0], bytes[1], bytes[2]};
}

kernel::SPObjectRef CPRoadGraphMgr::getLinkRoadElement(IDLink_t link) const {
    if (link == kNullLink) return {};
    if (isUserLink(link)) {
        const SPUserLink* user = getUserLink(link);
        return user ? user->roadElement : kernel::SPObjectRef();
    }
    return knownElement(link).element;
}

int CPRoadGraphMgr::getLinkElementKind(IDLink_t link) const {
    if (link == kNullLink || isUserLink(link)) return 0;
    return knownElement(link).kind;
}

bool CPRoadGraphMgr::linkStandsFor(IDLink_t link, const kernel::SPObjectRef& element) const {
    // The road comparison only saves decoding an element, so it is skipped when the element is
    // already remembered. A null element must take the full lookup, because a link that stands for
    // no element does match it.
    if (link != kNullLink && !isUserLink(link) && !element.isNull() &&
        m_roadElements.find(link) == m_roadElements.end() && features::getLinkRoad(link) != element.id.value) {
        return false;
    }
    return getLinkRoadElement(link) == element;
}

bool CPRoadGraphMgr::mayLinkElementHaveKind(IDLink_t link, int kind) const {
    if (link == kNullLink || isUserLink(link)) return true;
    const auto known = m_roadElements.find(link);
    // A remembered element gives an exact answer instead of a possible one. Only the low three
    // bits count: a stored kind of 10 (binary 1010) matches 2.
    if (known != m_roadElements.end()) return (known->second.element.isNull() ? 0 : known->second.kind & 7) == kind;
    const data::IDObject_t road = features::getLinkRoad(link);
    auto kinds = m_roadKinds.find(road);
    // The mask is kept per road, so one lookup serves all links of the same road.
    if (kinds == m_roadKinds.end()) {
        kinds = m_roadKinds.emplace(road, features::getLinkRoadElementKinds(link)).first;
    }
    // A kind beyond three bits matches no element; only a missing road answers true for it.
    if (kind < 0 || kind > 7) return kinds->second == 0xFF && features::mayLinkElementHaveKind(link, kind);
    // The kind is 0 to 7 here, which keeps the shift in range. With a mask of 0x05, kinds 0 and 2
    // answer true and kind 1 false.
    return ((kinds->second >> kind) & 1) != 0;
}

void CPRoadGraphMgr::forgetRoadElements() {
    m_roadElements.clear();
    m_roadKinds.clear();
    // Whatever is remembered from now on counts as read at this revision; a later change of the
    // data is noticed only when refreshRoadElements runs.
    m_elementsRevision = data::getDataRevision();
}

void CPRoadGraphMgr::refreshRoadElements() {
    // A route across a country reads a few thousand elements; far more means a
    // long run of routes, and the memory is better given back.
    constexpr std::size_t kMaxRemembered = 16384;
    // The bound is tested only here, so the maps may grow past it during a calculation. One map
    // with 16385 entries is enough to drop both.
    if (m_elementsRevision != data::getDataRevision() || m_roadElements.size() > kMaxRemembered ||
        m_roadKinds.size() > kMaxRemembered) {
        forgetRoadElements();
    }
}

// The reference stays valid while further links are added, since an unordered_map does not move
// its elements, but it ends with forgetRoadElements. A link without an element is remembered too
// and not looked up again.
const CPRoadGraphMgr::SPKnownElement& CPRoadGraphMgr::knownElement(IDLink_t link) const {
    const auto known = m_roadElements.find(link);
    if (known != m_roadElements.end()) return known->second;
    SPKnownElement found;
    found.element = features::getLinkRoadElement(link, &found.kind);
    return m_roadElements.emplace(link, found).first->second;
}

IDNodeGlobal_t CPRoadGraphMgr::getLinkStartNode(IDLink_t link) const {
    if (isUserLink(link)) {
        const SPUserLink* user = getUserLink(link);
        return user ? user->from : kNullNode;
    }
    return m_graph && link != kNullLink ? m_graph->getStartNode(link) : kNullNode;
}

IDNodeGlobal_t CPRoadGraphMgr::getLinkEndNode(IDLink_t link) const {
    if (isUserLink(link)) {
        const SPUserLink* user = getUserLink(link);
        return user ? user->to : kNullNode;
    }
    return m_graph && link != kNullLink ? m_graph->getEndNode(link) : kNullNode;
}

// An element without a source has no link; the node getters below turn the null link into the null
// node.
IDLink_t CPRoadGraphMgr::realLinkOf(const features::CPFCRoadEl& element) const {
    if (element.getSource() == nullptr) return kNullLink;
    return features::getRoadElementLink(element.getObjectRef());
}

IDNodeGlobal_t CPRoadGraphMgr::getRoadElementStartNode(const features::CPFCRoadEl& element) const {
    const IDLink_t link = realLinkOf(element);
    return link != kNullLink && m_graph ? m_graph->getStartNode(link) : kNullNode;
}

IDNodeGlobal_t CPRoadGraphMgr::getRoadElementEndNode(const features::CPFCRoadEl& element) const {
    const IDLink_t link = realLinkOf(element);
    return link != kNullLink && m_graph ? m_graph->getEndNode(link) : kNullNode;
}

IDNodeGlobal_t CPRoadGraphMgr::getRoadElementNextNode(const features::CPFCRoadEl& element, IDNodeGlobal_t node) const {
    const IDLink_t link = realLinkOf(element);
    return link != kNullLink && m_graph ? m_graph->getNextNode(link, node) : kNullNode;
}

HRESULT CPRoadGraphMgr::getRoadElementStartPoint(const features::CPFCRoadEl& element,
                                                 geometry::CPPointGeometry* point) const {
    // A missing link is not caught here: the null node is passed on, and the coordinate lookup
    // gives the result.
    return getNodePoint(getRoadElementStartNode(element), point);
}

HRESULT CPRoadGraphMgr::getRoadElementEndPoint(const features::CPFCRoadEl& element,
                                               geometry::CPPointGeometry* point) const {
    return getNodePoint(getRoadElementEndNode(element), point);
}

// Counts the graph's links only; user links at the node are not included.
int CPRoadGraphMgr::getNodeLinkCount(IDNodeGlobal_t node) const { return m_graph ? m_graph->getLinkCount(node) : 0; }

std::uint32_t CPRoadGraphMgr::getNextUserNodeIndex(int volume) const {
    return getRealNodeCount(volume) + static_cast<std::uint32_t>(m_stopNodes.size());
}

std::uint32_t CPRoadGraphMgr::getNextUserLinkIndex(int volume) const {
    // This is the index to hand to addUserLink, which adds one itself: with 500 real and 2 user
    // links it is 502, and the new link gets 503. User links of all volumes are counted together,
    // so an index may be skipped.
    return getRealLinkCount(volume) + static_cast<std::uint32_t>(m_userLinks.size());
}

// The pointer leads into m_userLinks, so adding a link or clearing the user items may invalidate
// it.
const SPUserLink* CPRoadGraphMgr::getUserLink(IDLink_t link) const {
    for (const SPUserLink& user : m_userLinks)
        if (user.link == link) return &user;
    return nullptr;
}

// Only links that leave a stop node are found; one that runs from a real node to a stop answers
// the null node.
IDNodeGlobal_t CPRoadGraphMgr::getUserLinkOtherEnd(IDLink_t link, IDNodeGlobal_t node) const {
    for (const SPStopNode& stop : m_stopNodes) {
        const UserAdjacency* entry = findUserAdjacency(stop.node);
        if (!entry) continue;
        const auto& links = entry->links;
        const auto at = std::find(links.begin(), links.end(), link);
        if (at == links.end()) continue;
        // The position in links is also the position in nodes. Any node other than the link's
        // start gets the start as its answer.
        return entry->from == node ? entry->nodes[static_cast<std::size_t>(at - links.begin())] : entry->from;
    }
    return kNullNode;
}

void CPRoadGraphMgr::appendUserAdjacency(IDNodeGlobal_t node, IDLink_t* links, IDNodeGlobal_t* nodes, int* count,
                                         SPNodePositions* positions) const {
    const UserAdjacency* found = findUserAdjacency(node);
    if (!found) return;
    const UserAdjacency& entry = *found;
    // The graph's links are already in the arrays, so user links get only the room left: after 30
    // real links two more fit, and the rest are dropped silently.
    for (std::size_t i = 0; i < entry.links.size() && *count < kMaxAdjacentLinks; ++i) {
        links[*count] = entry.links[i];
        nodes[*count] = entry.nodes[i];
        if (positions) {
            positions->x[*count] = 0;
            positions->y[*count] = 0;
            base::ignoreResult(
                getNodeCoordinates(entry.nodes[i], &positions->x[*count], &positions->y[*count]),
                "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
            positions->attributes[*count] = getLinkAttributes(entry.links[i]);
        }
        ++*count;
    }
}

void CPRoadGraphMgr::collectAdjacent(IDNodeGlobal_t node, IDLink_t* links, IDNodeGlobal_t* nodes, int* count,
                                     IDLink_t arrivalLink, int level, SPNodePositions* positions, bool* turn) const {
    // The road graph never sees user ids.
    if (isUserLink(arrivalLink)) arrivalLink = kNullLink;
    *count = 0;
    // The graph may name another node here, whose user links are then appended instead of those of
    // the node asked for.
    IDNodeGlobal_t outer = kNullNode;
    // For a user node, or without a graph, the turn flag is not written; the caller must set it
    // beforehand.
    if (!isUserNode(node) && m_graph) {
        data::SPLinkRequest request{arrivalLink, node, links, nodes, count, level, &outer};
        std::uint32_t linkBytes[kMaxAdjacentLinks];
        if (positions) {
            request.xs = positions->x;
            request.ys = positions->y;
            request.linkBytes = linkBytes;
        }
        const bool flag = m_graph->collectLeadingLinks(request);
        if (turn) *turn = flag;
        for (int i = 0; positions && i < *count; ++i) {
            const std::uint32_t bytes = linkBytes[i];
            // A link beyond the counts taken at construction is asked for as a user link.
            if ((bytes & data::kLinkBytesRead) && !isUserLink(links[i])) {
                // The three attribute bytes are packed lowest first: 0x030201 in the low 24 bits
                // gives 1, 2, 3, in the order getLinkAttributes uses.
                positions->attributes[i] = {static_cast<std::uint8_t>(bytes), static_cast<std::uint8_t>(bytes >> 8),
                                            static_cast<std::uint8_t>(bytes >> 16)};
            } else {
                positions->attributes[i] = getLinkAttributes(links[i]);
            }
        }
    }
    const IDNodeGlobal_t from = outer != kNullNode ? outer : node;
    // Appending must come after the graph's answer, since it continues at the count the graph
    // left.
    if (mayHaveUserLinks(from)) appendUserAdjacency(from, links, nodes, count, positions);
}

bool CPRoadGraphMgr::getAdjacentLinks(IDNodeGlobal_t node, IDLink_t* links, IDNodeGlobal_t* nodes, int* count,
                                      IDLink_t arrivalLink, int level, SPNodePositions* positions) const {
    bool turn = false;
    collectAdjacent(node, links, nodes, count, arrivalLink, level, positions, &turn);
    return turn;
}

void CPRoadGraphMgr::getPedestrianAdjacentLinks(IDNodeGlobal_t node, IDLink_t* links, IDNodeGlobal_t* nodes, int* count,
                                                IDLink_t arrivalLink, SPNodePositions* positions) const {
    collectAdjacent(node, links, nodes, count, arrivalLink, data::kAllLevels, positions, nullptr);
}

int CPRoadGraphMgr::addStopNode(std::int32_t x, std::int32_t y, IDNodeGlobal_t node) {
    m_stopNodes.push_back({x, y, node});
    return static_cast<int>(m_stopNodes.size()) - 1;
}

const CPRoadGraphMgr::UserAdjacency* CPRoadGraphMgr::findUserAdjacency(IDNodeGlobal_t node) const {
    if (!mayHaveUserLinks(node)) return nullptr;
    // The binary search relies on the order by start node that addUserLink keeps. It is still
    // needed after the bit test, because nodes 5 and 69 share bit 5.
    const auto at = std::lower_bound(m_userAdjacency.begin(), m_userAdjacency.end(), node,
                                     [](const UserAdjacency& a, IDNodeGlobal_t n) { return a.from < n; });
    return at != m_userAdjacency.end() && at->from == node ? &*at : nullptr;
}

bool CPRoadGraphMgr::isStopNode(IDNodeGlobal_t node) const {
    return std::any_of(m_stopNodes.begin(), m_stopNodes.end(), [&](const SPStopNode& s) { return s.node == node; });
}

void CPRoadGraphMgr::addUserLink(IDNodeGlobal_t from, IDNodeGlobal_t to, IDLink_t* link, SPLinkAttributes attributes,
                                 const kernel::SPObjectRef& roadElement) {
    // The stop node must have been added before its links. A refused call leaves the caller's id
    // unchanged.
    if (!isStopNode(from) && !isStopNode(to)) return;
    // Writing the id back lets calls be chained: from index 500 the links get 501, 502 and so on.
    // The index passed in must be at least the volume's real link count, or isUserLink would take
    // the new link for a real one.
    const IDLink_t id = data::makeGraphId(volumeOf(*link), numberOf(*link) + 1);
    *link = id;
    // A link whose id is already in use is not added, though the caller's id has moved on.
    if (getUserLink(id)) return;
    m_userLinks.push_back({from, to, id, roadElement, attributes});
    auto at = std::lower_bound(m_userAdjacency.begin(), m_userAdjacency.end(), from,
                               [](const UserAdjacency& a, IDNodeGlobal_t n) { return a.from < n; });
    if (at == m_userAdjacency.end() || at->from != from) {
        // Inserting at the lower bound keeps the array sorted. The bit must be set along with it,
        // or findUserAdjacency would never reach the new entry.
        at = m_userAdjacency.insert(at, UserAdjacency());
        at->from = from;
        m_userAdjacencyBits |= std::uint64_t{1} << (from & 63);
    }
    UserAdjacency& entry = *at;
    // Nodes and links grow in pairs, so that one index serves both.
    entry.nodes.push_back(to);
    entry.links.push_back(id);
}

void CPRoadGraphMgr::clearUserItems() {
    // Elements of real links outlive the user items unless they are outdated or too many.
    refreshRoadElements();
    m_userAdjacency.clear();
    // The bits are cleared with the entries they describe; stale ones would only cause needless
    // searches.
    m_userAdjacencyBits = 0;
    m_userLinks.clear();
    m_stopNodes.clear();
}

}  // namespace routing
