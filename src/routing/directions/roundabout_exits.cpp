// Counting the exits of a roundabout along its ring: how many roads leave it
// and which of them the route takes.

#include "data/road_graph.h"
#include "routing/directions/refined_direction.h"
#include "routing/directions/road_piece.h"
#include "routing/stops/stop_mgr.h"

#include <algorithm>

namespace directions {

using base::E_FAIL;
using base::S_OK;

namespace {

constexpr int kWayKindRing = 2;
constexpr int kWayKindThird = 3;
// Bounds the local link arrays; links of an element beyond the eighth are not considered when ends
// are found or roads compared.
constexpr int kMaxElementLinks = 8;
// The largest value the four-bit count field in m_dwRefinedFlags can hold.
constexpr int kMaxCount = 15;
constexpr int kAllLevels = 7;

bool isRing(const kernel::SPObjectRef& element) { return getRoadElementWayKind(element) == kWayKindRing; }

// A null link is the answer for an element without links, and it is what stops the walk in
// calculateRoundaboutExits.
data::IDLinkGlobal_t firstLinkOn(data::CPRoadGraph* graph, const kernel::SPObjectRef& element) {
    data::IDLinkGlobal_t link = data::kNullLink;
    return getRoadElementGraphLinks(graph, element, &link, 1) > 0 ? link : data::kNullLink;
}

// The node at which the route enters (or leaves) a ring piece. A ring is
// one-way: its piece is driven from the start node of the first link that is
// open only forward (closed backward), else against it.
//
//      entry --> o====>====>====o --> exit      (forward: bit 3 clear)
//
data::IDNodeGlobal_t ringEndNode(const routing::CPRoadGraphMgr& graph, const kernel::SPObjectRef& element, bool entry) {
    data::IDLinkGlobal_t links[kMaxElementLinks];
    const int count = getRoadElementGraphLinks(graph.getRoadGraph(), element, links, kMaxElementLinks);
    if (count <= 0) return data::kNullNode;
    // These starting values apply when each link is closed both ways: the last link is then used,
    // driven against its direction.
    int direction = 1;
    data::IDLinkGlobal_t link = links[count - 1];
    for (int i = 0; i < count; ++i) {
        const std::uint8_t flags = graph.getLinkAttributes(links[i]).b1;
        const bool closedForward = (flags & routing::kLinkClosedForward) != 0;
        const bool closedBackward = (flags & routing::kLinkClosedBackward) != 0;
        if (closedForward && closedBackward) continue;
        link = links[i];
        // 0 means the piece is driven along the link, 1 against it. A link open both ways counts
        // as driven along.
        direction = closedForward ? 1 : 0;
        break;
    }
    // Driven along the link, the entry is its start node and the exit its end node; driven against
    // it, the two swap. So entry with direction 1 gives the end node, and so does exit with
    // direction 0.
    const bool toNode = entry ? direction == 1 : direction != 1;
    return toNode ? graph.getLinkEndNode(link) : graph.getLinkStartNode(link);
}

kernel::SPObjectRef lastRawElement(const CPRefinedDirection& d) {
    kernel::SPObjectRef element;
    if (d.getRawCount() > 0)
        base::ignoreResult(d.getRawDirections().back()->getRoadElement(&element),
                           "a miss leaves the output empty, which the lines below test");
    return element;
}

// Whether two elements are one stretch of road. A data set can hold a road
// piece twice, as a whole road and as a routing-level element, and the graph's
// links stand for the routing-level one, while the device binds its stops to
// whole roads: a route that starts or ends beside a ring meets the road it
// arrives or leaves by in the other form. Both forms ride the same link.
bool isSameRoad(data::CPRoadGraph* graph, const kernel::SPObjectRef& a, const kernel::SPObjectRef& b) {
    // Equal references are settled before the graph is needed, so this answer holds even without
    // one. Two null references that compare equal are also one road.
    if (a == b) return true;
    if (a.isNull() || b.isNull() || !graph) return false;
    data::IDLinkGlobal_t ours[kMaxElementLinks], theirs[kMaxElementLinks];
    const int n = getRoadElementGraphLinks(graph, a, ours, kMaxElementLinks);
    const int m = getRoadElementGraphLinks(graph, b, theirs, kMaxElementLinks);
    for (int i = 0; i < n; ++i)
        if (std::find(theirs, theirs + m, ours[i]) != theirs + m) return true;
    return false;
}

// True when no road leads into the roundabout from a previous direction. The null test comes
// first, so callers that get false may use the pointer.
bool beginsOnFoot(CPRefinedDirection* d) { return !d || d->isStopDirection() || d->getCode() == kCodeReach; }

}  // namespace

void CPRefinedDirection::setRoundaboutExitsCount(int count) {
    // The count sits in bits 8 to 11, and the other flags are preserved: 5 is stored as 0x500. A
    // count of 16 would be masked to 0, so the walk caps its result at 15 before storing it.
    m_dwRefinedFlags = (m_dwRefinedFlags & ~(0x0Fu << 8)) | ((static_cast<std::uint32_t>(count) & 0x0F) << 8);
}

int CPRefinedDirection::getRoundaboutExitsCount() {
    if (getCode() != kCodeRoundabout) return 0;
    // Zero in the field means not analysed yet. The first request triggers the work, and later
    // ones read the stored value unless the count really came out as 0.
    if (((m_dwRefinedFlags >> 8) & 0x0F) == 0)
        base::ignoreResult(analyseJunction(),
                           "a junction that cannot be analysed leaves the number 0, the answer then");
    return static_cast<int>((m_dwRefinedFlags >> 8) & 0x0F);
}

int CPRefinedDirection::getRoundaboutEntryNumber() {
    if (getCode() != kCodeRoundabout) return 0;
    if (getRoundaboutEntryNumberField() == 0)
        base::ignoreResult(analyseJunction(),
                           "a junction that cannot be analysed leaves the number 0, the answer then");
    return getRoundaboutEntryNumberField();
}

// Finds the ring piece to start from and the nodes where the route enters and leaves, then leaves
// the counting to calculateRoundaboutExits. Which nodes are used depends on whether the
// direction's first road is already part of the ring.
HRESULT CPRefinedDirection::analyseJunction() {
    if (m_rawDirections.empty() || !m_pStops) return E_FAIL;
    const routing::CPRoadGraphMgr& graph = m_pStops->getRoadGraphMgr();
    if (!graph.getRoadGraph()) return E_FAIL;
    kernel::SPObjectRef first;
    base::ignoreResult(m_rawDirections.front()->getRoadElement(&first),
                       "a direction without a road answers a null reference, for which the lookups below find nothing");
    const data::IDNodeGlobal_t start = ringEndNode(graph, first, true);
    data::IDNodeGlobal_t exit = data::kNullNode;
    if (!isRing(first)) {
        // The direction begins before the ring: the ring is the piece that
        // meets the approach at its end.
        CPRefinedDirection* previous = m_pList ? m_pList->getPreviousDirection(*this) : nullptr;
        // With no road arriving there is nothing to count from, so fixed numbers are stored: exit
        // 1 of 3. The return also guards the use of previous below, which may be null.
        if (beginsOnFoot(previous)) {
            setRoundaboutEntryNumber(1);
            setRoundaboutExitsCount(3);
            return S_OK;
        }
        data::IDLinkGlobal_t links[routing::kMaxAdjacentLinks];
        data::IDNodeGlobal_t nodes[routing::kMaxAdjacentLinks];
        int count = 0;
        const data::IDLinkGlobal_t arrival = previous->getRawDirections().back()->getLinkId();
        graph.getAdjacentLinks(start, links, nodes, &count, arrival, kAllLevels);
        kernel::SPObjectRef ring;
        for (int i = 0; i < count; ++i) {
            const kernel::SPObjectRef element = graph.getLinkRoadElement(links[i]);
            if (!(element == first) && isRing(element)) ring = element;
        }
        // No ring at this node: the call succeeds but leaves both numbers as they were.
        if (ring.isNull()) return S_OK;
        first = ring;
        exit = start;
    } else {
        kernel::SPObjectRef last;
        base::ignoreResult(
            m_rawDirections.back()->getRoadElement(&last),
            "a direction without a road answers a null reference, for which the lookups below find nothing");
        exit = ringEndNode(graph, last, false);
    }
    const HRESULT hr = calculateRoundaboutExits(start, exit, first);
    // Zero would read as not analysed and start the analysis again on the next request, so the
    // lowest number kept is 1.
    if (getRoundaboutEntryNumberField() == 0) setRoundaboutEntryNumber(1);
    return hr;
}

// Walks the ring node by node from start, adding up the side roads: exits over the whole round,
// entry only until the exit node is reached. Take a ring with nodes A, B, C and D, one side road
// each, entered at A and left at C by the next direction. The exits run 1, 2, 3, 4; the entry
// number stays 0 at A, where the arrival road is left out, becomes 1 at B and 2 at C. The result
// is exit 2 of 4.
HRESULT CPRefinedDirection::calculateRoundaboutExits(data::IDNodeGlobal_t start, data::IDNodeGlobal_t exit,
                                                     const kernel::SPObjectRef& firstRoad) {
    setRoundaboutEntryNumber(0);
    setRoundaboutExitsCount(0);
    if (!m_pStops || !m_pStops->getRoadGraphMgr().getRoadGraph()) return E_FAIL;
    const routing::CPRoadGraphMgr& graph = m_pStops->getRoadGraphMgr();
    CPRefinedDirection* previous = m_pList ? m_pList->getPreviousDirection(*this) : nullptr;
    data::IDNodeGlobal_t node = start;
    kernel::SPObjectRef road = firstRoad;
    data::IDLinkGlobal_t link = firstLinkOn(graph.getRoadGraph(), road);
    bool firstPass = true;
    bool done = false;
    int exits = 0, entry = 0;
    data::IDLinkGlobal_t links[routing::kMaxAdjacentLinks];
    data::IDNodeGlobal_t nodes[routing::kMaxAdjacentLinks];
    while (link != data::kNullLink) {
        data::IDNodeGlobal_t far = graph.getLinkEndNode(link);
        // A link may be stored against the direction of the walk, so the far end is whichever end
        // is not the current node.
        if (far == node) far = graph.getLinkStartNode(link);
        int count = 0;
        graph.getAdjacentLinks(node, links, nodes, &count, link, kAllLevels);
        std::vector<kernel::SPObjectRef> sides;
        for (int i = 0; i < count; ++i) {
            if (graph.isUserLink(links[i])) continue;
            const kernel::SPObjectRef element = graph.getLinkRoadElement(links[i]);
            const int kind = getRoadElementWayKind(element);
            // Pieces of the ring itself, and those of kind 3, are not ways out.
            if (kind == kWayKindRing || kind == kWayKindThird) continue;
            // One side road can bring several links to the node, for instance one per carriageway,
            // and must still count once.
            if (std::find(sides.begin(), sides.end(), element) == sides.end()) sides.push_back(element);
        }
        // Added before the arrival road is removed below, so the total includes the road the route
        // came in by while the entry number does not.
        exits += static_cast<int>(sides.size());
        if (!done) {
            if (firstPass) {
                if (beginsOnFoot(previous)) {
                    sides.clear();
                } else {
                    const kernel::SPObjectRef arrived = lastRawElement(*previous);
                    const auto arrival = std::find_if(sides.begin(), sides.end(), [&](const kernel::SPObjectRef& e) {
                        // Compared by shared links rather than by reference alone, since the
                        // arrival road may be known in the other form of road data.
                        return isSameRoad(graph.getRoadGraph(), e, arrived);
                    });
                    if (arrival != sides.end()) sides.erase(arrival);
                }
            }
            if (node == exit) {
                entry = exitNumberAt(sides, entry, firstPass && getRawCount() == 1);
                // A ring left where it was entered is walked round once more for its count.
                done = !(firstPass && getRawCount() > 1);
            } else {
                entry += static_cast<int>(sides.size());
            }
        }
        kernel::SPObjectRef next;
        graph.getAdjacentLinks(far, links, nodes, &count, link, kAllLevels);
        for (int i = 0; i < count && next.isNull(); ++i) {
            const kernel::SPObjectRef element = graph.getLinkRoadElement(links[i]);
            if (isRing(element)) next = element;
        }
        // Stops where the ring does not continue, or once the count can no longer be stored. One
        // node may add several roads at once, which is why the totals are capped again after the
        // loop.
        if (next.isNull() || exits >= kMaxCount) break;
        firstPass = false;
        node = far;
        road = next;
        link = firstLinkOn(graph.getRoadGraph(), road);
        // One full round is finished when the walk is back at its first node or first piece.
        // Leaving here keeps the start node from being counted twice and the loop from running on.
        if (far == start || road == firstRoad) break;
    }
    setRoundaboutExitsCount(std::min(exits, kMaxCount));
    setRoundaboutEntryNumber(std::min(entry, kMaxCount));
    return S_OK;
}

// Turns the number of roads passed so far into the number of the road taken at this node. The way
// out is this direction's own line if ownLine is set, otherwise the next direction's. Without a
// next direction, or when that is an arrival or a point, the route takes no side road and counted
// is returned as it came.
int CPRefinedDirection::exitNumberAt(const std::vector<kernel::SPObjectRef>& sideRoads, int counted, bool ownLine) {
    CPRefinedDirection* chosen = this;
    if (!ownLine) {
        chosen = m_pList ? m_pList->getNextDirection(*this) : nullptr;
        if (!chosen || chosen->getCode() == kCodeArrive || chosen->isPointDirection()) return counted;
    }
    if (sideRoads.size() <= 1) return counted + 1;
    const geometry::CPPolylineGeometry* line = chosen->getLineGeometry();
    // With no usable line the sides cannot be told apart, so the road taken is assumed to be the
    // last one at the node.
    if (!line || line->getPointCount() < 2) return counted + static_cast<int>(sideRoads.size());
    const base::CPPOINT p0 = line->getPoints()[0], p1 = line->getPoints()[1];
    kernel::SPObjectRef taken;
    if (chosen->getRawCount() > 0)
        base::ignoreResult(
            chosen->getRawDirections().front()->getRoadElement(&taken),
            "a direction without a road answers a null reference, for which the lookups below find nothing");
    // Side roads to the right of the way out are passed before it is taken.
    for (const kernel::SPObjectRef& element : sideRoads) {
        if (isSameRoad(m_pStops ? m_pStops->getRoadGraphMgr().getRoadGraph() : nullptr, element, taken)) {
            ++counted;
            continue;
        }
        geometry::CPPolylineGeometry road;
        if (base::failed(getRoadElementLine(element, &road)) || road.getPointCount() < 2) continue;
        const base::CPPOINT* p = road.getPoints();
        // The point next to the junction gives the side road's heading. A road whose line starts
        // at p0 supplies its second point; otherwise it is taken to end there and supplies the
        // last but one.
        const base::CPPOINT q = p[0] == p0 ? p[1] : p[road.getPointCount() - 2];
        // The sign of the cross product tells the side. With p0 at (0,0), p1 at (0,10) and y
        // growing upward, q at (5,0) gives -50, to the right and counted, while q at (-5,0) gives
        // 50 and is not. Multiplying as float avoids integer overflow on long segments.
        const float cross = static_cast<float>(p1.x - p0.x) * static_cast<float>(q.y - p0.y) -
                            static_cast<float>(p1.y - p0.y) * static_cast<float>(q.x - p0.x);
        if (cross < 0.0f) ++counted;
    }
    return counted;
}

}  // namespace directions
