// What the calculator keeps of a route and how it becomes the direction
// list: the legs, the stops' user nodes and links, the item build.

#include "base/codec/compact_length.h"
#include "data/data_errors.h"
#include "data/object_cache.h"
#include "data/road_graph.h"
#include "geometry/point_geometry.h"
#include "routing/calculator/route_calculator.h"
#include "routing/directions/polyline_join.h"
#include "routing/directions/road_piece.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace routing {

using base::CPPOINT;
using base::E_FAIL;
using base::S_OK;
using directions::CPDirection;

namespace {

// Upper bound of the user node numbers prepareStopLinks hands out. The bound itself is excluded by
// the loop there, so the highest number given is 16777214.
constexpr std::uint32_t kLastUserNodeNumber = (1u << 24) - 1;
// Size of the link buffers passed to getRoadElementGraphLinks, so bindStop, prepareStopLinks and
// linkStopToRoad look at no more than eight graph links of one road element.
constexpr int kMaxElementLinks = 8;
// From this speed on, in the unit of the run state's speed, linkStopToRoad lets the heading decide
// which way the vehicle may leave its position stop.
constexpr float kHeadingBitsSpeed = 5.0f;
// The heading counts only up to this distance between the stop and its foot on the road. It is
// squared before the comparison, because projectPoint's answer is compared as a squared distance:
// 50 becomes 2500.
constexpr double kHeadingBitsDistance = 50.0;
constexpr std::size_t kFullGrowth = 500;

// Factor from map units to metres, taken from the object cache. Without a cache it is 1.0, so
// lengths are then counted in map units as if they were metres.
double metresPerUnit() {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || !cache) return 1.0;
    return cache->unitsToMeters(1.0);
}

// The two parts of a link that a stop splits, in metres, shared out in the
// proportion of the element's line so that they add up to the link's own
// length. The graph measures its links apart from the line: a part taken from
// the line alone can come out longer than the whole link, and the search then
// drives past the stop to the far node and turns back to it.
std::pair<std::int32_t, std::int32_t> splitLinkLength(const SPLinkAttributes& link, std::int32_t toStart,
                                                      std::int32_t toEnd) {
    // Summed in 64 bits, since two large 32-bit parts could overflow. The products below stay in
    // 64 bits for the same reason.
    const std::int64_t whole = static_cast<std::int64_t>(toStart) + toEnd;
    const std::int64_t length = link.getLength();
    // With no extent on the line or no length on the link there is no proportion to apply, and a
    // zero `whole` would divide by zero. The measured parts are returned unchanged.
    if (whole <= 0 || length <= 0) return {toStart, toEnd};
    // Rounds to the nearest metre in integers by adding half the divisor. A link of 100 m with
    // parts 30 and 60 gives (100 * 30 * 2 + 90) / 180 = 33, and the remainder below gives 67, so
    // the sum is exactly 100.
    const auto start = static_cast<std::int32_t>((length * toStart * 2 + whole) / (whole * 2));
    return {start, static_cast<std::int32_t>(length - start)};
}

// Returns a copy of the attributes with another length. The length takes all of b0 and the low
// three bits of b1; the upper five bits of b1 are kept, so whatever the road has stored there
// carries over to the new link.
SPLinkAttributes withLength(SPLinkAttributes a, std::int32_t metres) {
    std::uint8_t mantissa = 0, scale = 0;
    base::encodeCompactLength(metres, mantissa, scale);
    a.b0 = mantissa;
    a.b1 = static_cast<std::uint8_t>((a.b1 & ~0x07) | (scale & 0x07));
    return a;
}

// Smallest angle between two directions in degrees, from 0 to 180, whichever way round they
// differ. For 350 and 10 the raw difference is 340, which folds to 20.
float foldedDifference(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

// Bearing in degrees from 0 up to 360, with 0 along growing y and 90 along growing x. The
// arguments of atan2 are swapped for this. A target straight towards smaller x gives -90, which
// becomes 270.
float bearingTo(const base::SPDPoint& from, const CPPOINT& to) {
    double deg = std::atan2(to.x - from.x, to.y - from.y) * 180.0 / std::numbers::pi;
    if (deg < 0) deg += 360.0;
    return static_cast<float>(deg);
}

}  // namespace

// Empties the item list alone; clearRouteElements of the memory calculator also clears the
// schedule and the indices that belong to it.
HRESULT CPRouteCalculator::clearDirections() {
    m_items.clear();
    return S_OK;
}

// Lends the calculator's own leg lists without copying them, so their contents change with the
// next clearLegs or calculation. Within a leg the nodes run from its end back to its beginning,
// and links[k] leads from nodes[k + 1] to nodes[k].
HRESULT CPMemoryRouteCalculatorImplementation::getLegArcLists(const std::vector<std::vector<IDNodeGlobal_t>>** nodes,
                                                              const std::vector<std::vector<IDLink_t>>** links) const {
    if (!nodes || !links) return base::E_POINTER;
    *nodes = &m_legNodes;
    *links = &m_legLinks;
    return S_OK;
}

// Items, schedule, current direction and element index are reset together, because
// regenerateDirections uses m_elementIndex as an index into the schedule.
void CPMemoryRouteCalculatorImplementation::clearRouteElements() {
    m_items.clear();
    m_schedule->clear();
    base::ignoreResult(m_schedule->setCurrent(-1), "a setter of a plain value, which cannot fail");
    m_elementIndex = 0;
}

// Empties the route and its stops. With `clearLegsToo` 0 the leg lists outlast the stops, which
// generateDirections allows for by asking for two stops before it lists legs. `full` also resets
// the run state, the flags and the settings, and is the one case that sends kMsgRouteCleared.
HRESULT CPMemoryRouteCalculatorImplementation::reset(int clearLegsToo, int full) {
    if (clearLegsToo) clearLegs();
    clearRouteElements();
    base::ignoreResult(getStopList().clearStops(), "emptying cannot fail");
    getRunState().routeValid = 0;
    getAvoidedLinks().clear();
    getPreferredLinks().clear();
    // The stops' user nodes and links leave the graph here, but m_userNodes keeps its entries.
    // prepareStopLinks gives such a node out again once the stop it names is no longer in the
    // list.
    getRoadGraphMgr().clearUserItems();
    dropRouteLine();
    m_stopDistances.clear();
    if (full) {
        SPCalcRunState& run = getRunState();
        run.positionKnown = false;
        run.speed = 0.0;
        run.heading = 0.0;
        run.suspended = 0;
        run.busy = 0;
        run.destinationReached = 0;
        run.routeValid = 0;
        run.stopsChanged = 0;
        m_trackingRecalculation = 0;
        m_recalculating = 0;
        m_notificationsWithheld = 0;
        m_failureReportSuppressed = 0;
        setUpdateOnChange(1);
        setVoiceWarnings(0);
        setGraphicWarnings(0);
        setRouteFileValue(0);
        setSpareValue(0);
        notifyKernelWindow(kMsgRouteCleared, 0, 0);
    }
    return S_OK;
}

// Rebuilds the directions from the legs. `keepLegs` 0 drops the legs first, so that the list then
// holds the stops alone, even with `regenerate` set. During a recalculation the call does nothing
// and still answers S_OK.
HRESULT CPMemoryRouteCalculatorImplementation::update(int regenerate, int notify, int keepLegs) {
    if (m_recalculating) return S_OK;
    // The legs and the stops' calculated flags go together: buildLegItems decides by the flag
    // whether a leg gets begin and end items.
    if (!keepLegs) {
        clearLegs();
        for (int i = 0; i < getStopCount(); ++i) getStop(i)->setLegCalculated(false);
    }
    if (regenerate)
        base::ignoreResult(regenerateDirections(1), "rebuilding the directions answers S_OK");
    else
        base::ignoreResult(generateDirections(keepLegs ? 1 : 0), "building the directions answers S_OK");
    if (notify && !m_recalculating && !m_notificationsWithheld) notifyRouteChanged();
    return S_OK;
}

// A valid route keeps its legs and only has its directions listed anew; the validity flag is
// passed as `keepLegs`. Without a valid route the legs are dropped.
void CPMemoryRouteCalculatorImplementation::optionsChanged() {
    if (!getUpdateOnChange()) return;
    base::ignoreResult(update(0, 1, getRunState().routeValid), "the update always answers success");
    notifyRefreshViews();
}

// Builds the item list in one of two shapes and hands it to the schedule. With legs it holds each
// leg's stop and manoeuvres and then the last stop; otherwise just the stops. Answers S_OK in both
// cases.
HRESULT CPMemoryRouteCalculatorImplementation::generateDirections(int withLegs) {
    m_items.clear();
    getRoadGraphMgr().refreshRoadElements();
    getPostCalcOptions().resetDay();
    std::vector<std::unique_ptr<CPDirection>> items;
    CPStopList& stops = getStopList();
    const int count = stops.getStopCount();
    // Legs need their two stops: a route whose stops were all removed lists no legs.
    const bool legs = withLegs && !m_legNodes.empty() && count >= 2;
    // Three stops become start, waypoint and end. A single stop is a start, because the test for
    // the first position comes before the one for the last.
    if (!legs) {
        for (int i = 0; i < count; ++i) {
            auto item = std::make_unique<CPDirection>(*this, *stops.getStop(i), directions::kKindStop);
            base::ignoreResult(
                item->setCode(i == 0 ? directions::kCodeStart
                                     : (i == count - 1 ? directions::kCodeEnd : directions::kCodeWaypoint)),
                "a setter of a plain value, which cannot fail");
            items.push_back(std::move(item));
        }
        m_items = std::move(items);
        base::ignoreResult(
            m_schedule->setDirections(m_items),
            "setting the directions answers S_OK; a list that cannot be refined leaves the schedule empty");
        return S_OK;
    }
    items.reserve(kFullGrowth);
    // The node total of all legs is the whole against which notifyLegProgress reports. `built` and
    // `counter` run on through the legs, so progress does not begin again with each leg.
    std::size_t allNodes = 0;
    for (const auto& leg : m_legNodes) allNodes += leg.size();
    std::size_t built = 0;
    int counter = -1;
    // A leg needs the stop after it, so surplus legs are left out: three stored legs with three
    // stops give min(3, 2) = 2.
    const int legCount = std::min<int>(static_cast<int>(m_legNodes.size()), count - 1);
    for (int leg = 0; leg < legCount; ++leg) buildLegItems(leg, items, allNodes, counter, built);
    // buildLegItems adds just the stop a leg starts from, so the last stop of the route has to be
    // added here, after the loop.
    auto end = std::make_unique<CPDirection>(*this, *stops.getStop(count - 1), directions::kKindStop);
    base::ignoreResult(end->setCode(directions::kCodeEnd), "a setter of a plain value, which cannot fail");
    base::ignoreResult(end->setCost(0.0f), "a setter of a plain value, which cannot fail");
    base::ignoreResult(end->setDistance(0.0f), "a setter of a plain value, which cannot fail");
    items.push_back(std::move(end));
    items.shrink_to_fit();
    // Has to run before the schedule receives the items, so that it gets lines that already follow
    // the direction of travel.
    orientDirectionGeometry(items);
    m_items = std::move(items);
    base::ignoreResult(m_schedule->setDirections(m_items),
                       "setting the directions answers S_OK; a list that cannot be refined leaves the schedule empty");
    return S_OK;
}

// Replaces the part of the itinerary before the element index by a newly built first leg and keeps
// the rest. Where that cannot be done it falls back to generateDirections: stops alone if
// `firstLegOnly` is 0, there are no legs or fewer than two stops, and the whole route if the index
// lies past the schedule.
HRESULT CPMemoryRouteCalculatorImplementation::regenerateDirections(int firstLegOnly) {
    getRoadGraphMgr().refreshRoadElements();
    getPostCalcOptions().resetDay();
    CPStopList& stops = getStopList();
    const int count = stops.getStopCount();
    if (!firstLegOnly || m_legNodes.empty() || count < 2) return generateDirections(0);
    // The itinerary goes on unchanged from the direction at the element index; the directions before it go, and
    // the new first leg is refined up to the node where that direction begins.
    int index = std::max(m_elementIndex, 0);
    if (index >= m_schedule->getCount()) return generateDirections(1);
    // Read before removeRange, which takes away the directions in front and so shifts the indices.
    const IDNodeGlobal_t until = m_schedule->getItem(index)->getNodeId();
    // A leg end at the index is not kept, because buildLegItems makes a new one when `until` is
    // the node where the leg ends. With a leg end at index 4, the index becomes 5 and directions 0
    // to 4 are removed.
    if (m_schedule->getItem(index)->getKind() == directions::kKindLegEnd) ++index;
    base::ignoreResult(m_schedule->removeRange(0, index - 1),
                       "fails only when index is 0, with nothing before it to remove");
    // The raw directions of what remains in the schedule are copied before m_items is cleared, so
    // that the new item list does not depend on the old one.
    std::vector<std::unique_ptr<CPDirection>> kept;
    for (const auto& direction : m_schedule->getItems())
        for (const auto& raw : direction->getRawDirections()) kept.push_back(std::make_unique<CPDirection>(*raw));
    m_items.clear();
    std::vector<std::unique_ptr<CPDirection>> items;
    std::size_t built = 0;
    int counter = -1;
    buildLegItems(0, items, m_legNodes.front().size(), counter, built, until);
    orientDirectionGeometry(items);
    // The schedule still holds the kept directions, so it is given the new ones alone. Appending
    // `kept` before this call would put those directions into the schedule twice.
    base::ignoreResult(m_schedule->prependRefined(items), "prepending the refined first leg answers S_OK");
    items.insert(items.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
    m_items = std::move(items);
    return S_OK;
}

// Appends the items of one leg to `out`: its stop, a leg begin, one item for each manoeuvre and a
// leg end. Returns the last item added, or null for a leg without nodes, whose stop has been added
// all the same. A non-null `until` ends the build at that node.
CPDirection* CPMemoryRouteCalculatorImplementation::buildLegItems(int leg,
                                                                  std::vector<std::unique_ptr<CPDirection>>& out,
                                                                  std::size_t allNodes, int& counter,
                                                                  std::size_t& built, IDNodeGlobal_t until) {
    CPStop& stop = *getStop(leg);
    auto first = std::make_unique<CPDirection>(*this, stop, directions::kKindStop);
    base::ignoreResult(first->setCode(leg == 0 ? directions::kCodeStart : directions::kCodeWaypoint),
                       "a setter of a plain value, which cannot fail");
    out.push_back(std::move(first));
    const auto& nodes = m_legNodes[static_cast<std::size_t>(leg)];
    const auto& links = m_legLinks[static_cast<std::size_t>(leg)];
    if (nodes.empty()) return nullptr;
    // The nodes are stored from the end of the leg to its beginning, so the walk starts at the
    // back. For nodes {C, B, A} it goes from A to B over links[1], then from B to C over links[0];
    // links[2] is not read.
    IDNodeGlobal_t previous = nodes.back();
    if (stop.isLegCalculated()) {
        auto begin = std::make_unique<CPDirection>(*this, stop, directions::kKindLegBegin);
        base::ignoreResult(begin->attachToNode(*this, previous), "attaching a direction to a node answers S_OK");
        out.push_back(std::move(begin));
    }
    bool reached = false;
    directions::CPRoadElementReader element;
    for (std::size_t k = nodes.size() - 1; k-- > 0;) {
        // The items from `until` on are those the old route keeps.
        reached = until != data::kNullNode && previous == until;
        if (reached) break;
        // A piece for which no manoeuvre can be built is left out of the list and of the progress
        // count, but `previous` still moves on, so the next piece starts at the right node.
        auto item = std::make_unique<CPDirection>(directions::kKindEmpty);
        if (base::succeeded(item->buildManoeuvres(*this, previous, nodes[k], links[k], leg, element))) {
            base::ignoreResult(item->attachToNode(*this, previous), "attaching a direction to a node answers S_OK");
            out.push_back(std::move(item));
            ++built;
            notifyLegProgress(counter, built, allNodes);
        }
        previous = nodes[k];
    }
    // A leg cut short at `until` gets no end item, since the kept directions carry on from there.
    // If `until` is the leg's last node, the loop runs out before `reached` is set, and the end
    // item is added.
    const bool legEnds = !reached || until == getStop(leg + 1)->getNode();
    if (stop.isLegCalculated() && legEnds) {
        auto end = std::make_unique<CPDirection>(*this, *getStop(leg + 1), directions::kKindLegEnd);
        base::ignoreResult(end->attachToNode(*this, previous), "attaching a direction to a node answers S_OK");
        out.push_back(std::move(end));
    }
    return out.back().get();
}

// Turns item lines so that each begins where the one before it ended, judging by which of their
// ends lie closest. Item 0 is the first stop and is not looked at; a point direction at 1 moves
// the start on by one.
void CPMemoryRouteCalculatorImplementation::orientDirectionGeometry(std::vector<std::unique_ptr<CPDirection>>& items) {
    if (items.size() < 2) return;
    std::size_t previous = 1, start = 2;
    if (items[1]->isPointDirection()) {
        previous = 2;
        start = 3;
    }
    // Squared distances order the same way as distances and need no root. They are computed in 64
    // bits because the product of two 32-bit differences overflows 32 bits.
    auto squared = [](const CPPOINT& a, const CPPOINT& b) {
        const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x, dy = static_cast<std::int64_t>(a.y) - b.y;
        return dx * dx + dy * dy;
    };
    auto reverse = [](geometry::CPPolylineGeometry& line) {
        directions::setPolylinePoints(line, directions::polylinePoints(line, true));
    };
    for (std::size_t i = start; i < items.size(); ++i) {
        CPDirection& current = *items[i];
        // `previous` stays where it is here, so the lines on both sides of a stop or other point
        // direction are compared with each other.
        if (current.isPointDirection()) continue;
        geometry::CPPolylineGeometry* line = current.getLineGeometry();
        geometry::CPPolylineGeometry* before = previous < items.size() ? items[previous]->getLineGeometry() : nullptr;
        if (line && before && line->getPointCount() && before->getPointCount()) {
            const CPPOINT& pf = before->getPoints()[0];
            const CPPOINT& pl = before->getPoints()[before->getPointCount() - 1];
            const CPPOINT& cf = line->getPoints()[0];
            const CPPOINT& cl = line->getPoints()[line->getPointCount() - 1];
            // All four distances are taken before any line is turned, since turning rewrites the
            // points referred to. With a line from (0,0) to (10,0) and the next from (20,0) to
            // (10,0), they are a = 400, b = 100, c = 100 and d = 0: the two last points meet, so
            // the current line is turned.
            const std::int64_t a = squared(pf, cf), b = squared(pf, cl), c = squared(pl, cf), d = squared(pl, cl);
            // The earlier line may still be turned only while it is the first of the chain.
            const bool mayTurnPrevious = i == 2 || items[i - 1]->isPointDirection();
            // The earlier line's end is nearest to this line's beginning, so both already run the
            // right way. Being tested first, this case also wins ties, and nothing is turned
            // without need.
            if (c <= a && c <= b && c <= d) {
            } else if (d <= a && d <= b && d <= c) {
                reverse(*line);
            } else if (a <= b && a <= c && a <= d) {
                if (mayTurnPrevious) reverse(*before);
            } else {
                reverse(*line);
                if (mayTurnPrevious) reverse(*before);
            }
        }
        // An item without a line becomes `previous` too. The line after it then has nothing to
        // compare with and stays as it is.
        previous = i;
    }
}

// Takes over a route given as leg lists instead of searching for one, in the end-to-beginning
// order that buildLegItems walks. The old legs are dropped even when the lists are refused. The
// answer is that of buildRouteLine.
HRESULT CPMemoryRouteCalculatorImplementation::calculateFromArcLists(
    const std::vector<std::vector<IDNodeGlobal_t>>& nodes, const std::vector<std::vector<IDLink_t>>& links) {
    clearLegs();
    if (nodes.empty() || nodes.size() != links.size() || getStopCount() < 2) return E_FAIL;
    // The mode of the first stop serves the whole route. The stops' user nodes and links must be
    // in the graph before update builds the items from the ids in the lists.
    base::ignoreResult(prepareStopLinks(getStop(0)->getMode()), "preparing the stops' links answers S_OK");
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].size() != links[i].size()) {
            clearLegs();
            return E_FAIL;
        }
        // There may be more legs than stops, hence the test of the pointer; generateDirections
        // leaves the surplus legs out.
        if (CPStop* stop = getStop(static_cast<int>(i))) stop->setLegCalculated(true);
        m_legNodes.push_back(nodes[i]);
        m_legLinks.push_back(links[i]);
    }
    getRunState().routeValid = 1;
    base::ignoreResult(update(0, 0, 1), "the update always answers success");
    return buildRouteLine();
}

// Ties a stop to the road nearest to it. A straight-line stop needs none and succeeds at once. A
// binding still valid under the present restriction setting is kept, so repeated calls do not
// search again.
HRESULT CPMemoryRouteCalculatorImplementation::bindStop(CPStop& stop) {
    if (stop.getMode() == kRouteTypeStraightLine) return S_OK;
    // The candidates near a stop are each looked at more than once, and often lie on one long road.
    const data::CPRoadWalkScope walks;
    // The driver who keeps the traffic restrictions starts and ends on a road open to the vehicle.
    const bool keepRestrictions = getIgnoreTrafficRestrictions() == 0;
    if (stop.isBindingValidFor(keepRestrictions)) return S_OK;
    // Without a locator the stop does its own binding, and the profile below is not filled in
    // here.
    IPRoadLocator* locator = getRoadLocator();
    if (!locator) return stop.bindToRoad(keepRestrictions);
    SPNearestRoad road;
    const HRESULT found = keepRestrictions ? locator->findNearestOpenRoad(stop.getPosition(), stop.getMode(), &road)
                                           : locator->findNearestRoad(stop.getPosition(), stop.getMode(), &road);
    if (base::failed(found) || road.element.isNull()) {
        // Roads the damaged graph could not confirm are no sign that none is near.
        const data::CPRoadGraph* graph = getRoadGraphMgr().getRoadGraph();
        return graph && graph->m_bGraphsCheckFailed ? data::kErrDamagedDataFile : kErrNoRoadNearStop;
    }
    // The binding is completed here and set in one step at the end, so a search that fails leaves
    // the stop's earlier binding in place.
    SPStopBinding binding;
    binding.element = road.element;
    binding.projection = road.point;
    // Records the mode and the restriction setting the road was chosen under, together with the
    // road itself.
    binding.filter = stopBindingFilter(stop.getMode(), keepRestrictions);
    IDLink_t links[kMaxElementLinks];
    data::CPRoadGraph* graph = getRoadGraphMgr().getRoadGraph();
    // The profile comes from the first graph link of the element alone. An element without links
    // is still bound, with the profile at its initial values.
    if (directions::getRoadElementGraphLinks(graph, road.element, links, kMaxElementLinks) > 0) {
        const SPLinkAttributes a = getRoadGraphMgr().getLinkAttributes(links[0]);
        binding.profile.setLink(a.getRoadClass(), a.getLevel(), false);
        if (stopModeToAccessType(stop.getMode()) == 4 && !a.isOpenForCars())
            binding.profile.flags |= SPStopProfile::kClosedToCars;
    }
    stop.setBinding(binding);
    return S_OK;
}

// Stops at the first failure; the stops before it keep the bindings they were given.
HRESULT CPMemoryRouteCalculatorImplementation::bindStops() {
    // The reason stays: a stop with no road near it is told apart from other failures.
    for (int i = 0; i < getStopCount(); ++i)
        if (const HRESULT hr = bindStop(*getStop(i)); base::failed(hr)) return hr;
    return S_OK;
}

// Binds the stop before it is inserted, so one that finds no road does not enter the list, and the
// stops are not flagged as changed.
HRESULT CPMemoryRouteCalculatorImplementation::addStop(const base::SPDPoint& position, int routeType) {
    CPStop stop(nullptr, position, 0.0, routeType);
    const HRESULT hr = bindStop(stop);
    if (base::failed(hr)) return hr;
    base::ignoreResult(getStopList().insertStop(getStopCount(), stop), "inserting at an end of the list cannot fail");
    flagStopsChanged();
    return S_OK;
}

// Puts the stops into the road graph for the search: first a user node for each, then links from
// these nodes to the road network or, for straight lines, from stop to stop. The old user items
// are cleared first, so the call can be repeated without doubling them.
HRESULT CPMemoryRouteCalculatorImplementation::prepareStopLinks(int routeType) {
    computeSearchSpeeds(routeType);
    CPRoadGraphMgr& graph = getRoadGraphMgr();
    graph.clearUserItems();
    CPStopList& stops = getStopList();
    for (int i = 0; i < stops.getStopCount(); ++i) {
        CPStop& stop = *stops.getStop(i);
        if (stop.getNode() == data::kNullNode) {
            const int source = static_cast<int>(stop.getBinding().element.id.getSource());
            // User nodes are numbered just above the real nodes of their source. With 1000 real
            // nodes the first candidate is 1001; if a stop still in the list holds it, 1002 is
            // tried. A number whose stop is gone is taken over.
            for (std::uint32_t number = graph.getRealNodeCount(source) + 1; number < kLastUserNodeNumber; ++number) {
                const IDNodeGlobal_t id = data::makeGraphId(source, number);
                const auto held = m_userNodes.find(id);
                if (held != m_userNodes.end() && getStopBySequence(held->second)) continue;
                m_userNodes[id] = stop.getSequenceNumber();
                stop.setNode(id);
                break;
            }
        }
        // Runs for nodes given out by an earlier call as well, since clearUserItems has removed
        // them from the graph.
        if (graph.isUserNode(stop.getNode()))
            graph.addStopNode(static_cast<std::int32_t>(stop.getPosition().x),
                              static_cast<std::int32_t>(stop.getPosition().y), stop.getNode());
    }
    // The link numbering below starts from the source of the first stop, so an empty list has to
    // leave here.
    if (stops.getStopCount() == 0) return S_OK;
    const int volume = static_cast<int>(stops.getStop(0)->getBinding().element.id.getSource());
    // One running link id is passed through all the addUserLink calls below, including those in
    // linkStopToRoad, which takes it by reference.
    IDLink_t nextLink = data::makeGraphId(volume, graph.getNextUserLinkIndex(volume));
    if (routeType == kRouteTypeStraightLine) {
        const double toMetres = metresPerUnit();
        for (int i = 0; i + 1 < stops.getStopCount(); ++i) {
            const CPStop& a = *stops.getStop(i);
            const CPStop& b = *stops.getStop(i + 1);
            const double dx = a.getPosition().x - b.getPosition().x, dy = a.getPosition().y - b.getPosition().y;
            SPLinkAttributes attributes =
                withLength(SPLinkAttributes{}, static_cast<std::int32_t>(std::sqrt(dx * dx + dy * dy) * toMetres));
            // Both closed bits are cleared, so the single link stands for travel in either
            // direction. It belongs to no road and carries an empty object reference.
            attributes.b1 &= static_cast<std::uint8_t>(~(kLinkClosedForward | kLinkClosedBackward));
            graph.addUserLink(a.getNode(), b.getNode(), &nextLink, attributes, kernel::SPObjectRef());
        }
        return S_OK;
    }
    for (int i = 0; i < stops.getStopCount(); ++i) {
        const CPStop& stop = *stops.getStop(i);
        if (graph.isUserNode(stop.getNode()) && !stop.getBinding().isEmpty())
            linkStopToRoad(stop, i, routeType, nextLink);
    }
    // Consecutive stops on one element are joined directly.
    for (int i = 0; i + 1 < stops.getStopCount(); ++i) {
        // linkStopToRoad joins a stop just to the end nodes of its element. Without a direct link,
        // a route between two stops on one element would have to run out to an end node and come
        // back.
        const CPStop& a = *stops.getStop(i);
        const CPStop& b = *stops.getStop(i + 1);
        if (a.getBinding().isEmpty() || !(a.getBinding().element == b.getBinding().element)) continue;
        geometry::CPPolylineGeometry line;
        if (base::failed(directions::getRoadElementLine(a.getBinding().element, &line))) continue;
        float alongA = 0.0f, alongB = 0.0f;
        base::SPDPoint foot;
        line.projectPoint(&a.getPosition(), &foot, &alongA, nullptr, nullptr, nullptr);
        line.projectPoint(&b.getPosition(), &foot, &alongB, nullptr, nullptr, nullptr);
        IDLink_t links[kMaxElementLinks];
        if (directions::getRoadElementGraphLinks(graph.getRoadGraph(), a.getBinding().element, links,
                                                 kMaxElementLinks) == 0)
            continue;
        const SPLinkAttributes road = graph.getLinkAttributes(links[0]);
        // The length is the stretch between the two feet, rounded to whole metres: positions 120
        // and 345 at 1 m a unit give 225 m.
        SPLinkAttributes attributes =
            withLength(road, static_cast<std::int32_t>(std::floor(std::fabs(alongA - alongB) * metresPerUnit() + 0.5)));
        // The closed bits are cleared because a forbidden direction is expressed here by adding no
        // link for it.
        attributes.b1 &= static_cast<std::uint8_t>(~(kLinkClosedForward | kLinkClosedBackward));
        const bool walking = routeType == kRouteTypePedestrian;
        // Along the digitising direction the element must not be closed forward, against it not backward.
        const bool aFirst = alongA <= alongB;
        const bool forwardOpen = walking || (road.b1 & kLinkClosedForward) == 0;
        const bool backwardOpen = walking || (road.b1 & kLinkClosedBackward) == 0;
        // If the element is closed backward and `a` lies at 10 and `b` at 50, `a` to `b` runs
        // forward and is added, while `b` to `a` is left out.
        if (aFirst ? forwardOpen : backwardOpen)
            graph.addUserLink(a.getNode(), b.getNode(), &nextLink, attributes, a.getBinding().element);
        if (aFirst ? backwardOpen : forwardOpen)
            graph.addUserLink(b.getNode(), a.getNode(), &nextLink, attributes, a.getBinding().element);
    }
    return S_OK;
}

// Splits each graph link of the stop's element at the stop's foot on the line and joins the stop
// to both end nodes. That makes up to four user links for one graph link. Without a usable line
// the stop gets none.
void CPMemoryRouteCalculatorImplementation::linkStopToRoad(const CPStop& stop, int index, int routeType,
                                                           IDLink_t& nextLink) {
    CPRoadGraphMgr& graph = getRoadGraphMgr();
    const kernel::SPObjectRef element = stop.getBinding().element;
    geometry::CPPolylineGeometry line;
    if (base::failed(directions::getRoadElementLine(element, &line)) || line.getPointCount() < 2) return;
    base::SPDPoint foot;
    float along = 0.0f;
    const float distance2 = line.projectPoint(&stop.getPosition(), &foot, &along, nullptr, nullptr, nullptr);
    // Link lengths are metres; the positions along the line are map units.
    const double toMetres = metresPerUnit();
    // d1 is the way from the line's first point to the foot, d2 the way from the foot to its last
    // point, both rounded to whole metres.
    const std::int32_t d1 = static_cast<std::int32_t>(std::floor(along * toMetres + 0.5));
    const std::int32_t d2 = static_cast<std::int32_t>(std::floor((line.getLength() - along) * toMetres + 0.5));
    IDLink_t links[kMaxElementLinks];
    const int count = directions::getRoadElementGraphLinks(graph.getRoadGraph(), element, links, kMaxElementLinks);
    const CPPOINT first = line.getPoints()[0];
    const CPPOINT last = line.getPoints()[line.getPointCount() - 1];
    const SPCalcRunState& run = getRunState();
    for (int k = 0; k < count; ++k) {
        const IDNodeGlobal_t startNode = graph.getLinkStartNode(links[k]);
        const IDNodeGlobal_t endNode = graph.getLinkEndNode(links[k]);
        std::int32_t sx = 0, sy = 0;
        base::ignoreResult(
            graph.getNodeCoordinates(startNode, &sx, &sy),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        // A graph link may run against its element's line. The link's start node is matched to the
        // nearer end of the line by the sum of the coordinate differences, which is enough to tell
        // the two ends apart.
        const bool startAtFirst =
            std::llabs(static_cast<long long>(sx) - first.x) + std::llabs(static_cast<long long>(sy) - first.y) <=
            std::llabs(static_cast<long long>(sx) - last.x) + std::llabs(static_cast<long long>(sy) - last.y);
        const SPLinkAttributes road = graph.getLinkAttributes(links[k]);
        // With d1 = 30, d2 = 70 and a link of 100 m that starts at the line's last point, the
        // parts are swapped: 70 m to the start node and 30 m to the end node.
        const auto [startPart, endPart] = splitLinkLength(road, startAtFirst ? d1 : d2, startAtFirst ? d2 : d1);
        SPLinkAttributes a = withLength(road, startPart);
        SPLinkAttributes b = withLength(road, endPart);
        // Pedestrians may use a one-way road in both directions, so both parts are opened.
        if (routeType == kRouteTypePedestrian) {
            a.b1 &= static_cast<std::uint8_t>(~(kLinkClosedForward | kLinkClosedBackward));
            b.b1 &= static_cast<std::uint8_t>(~(kLinkClosedForward | kLinkClosedBackward));
        }
        // A vehicle at its position stop may not start by turning back on its road.
        if (index == 0 && stop.isPositionStop() && run.positionKnown && routeType != kRouteTypePedestrian &&
            (road.b1 & (kLinkClosedForward | kLinkClosedBackward)) == 0 && run.speed >= kHeadingBitsSpeed &&
            distance2 <= kHeadingBitsDistance * kHeadingBitsDistance) {
            // Reached just for a two-way road near a vehicle that moves fast enough for its
            // heading to count. A road closed one way leaves no direction to choose.
            CPPOINT startPoint{sx, sy};
            std::int32_t ex = 0, ey = 0;
            base::ignoreResult(
                graph.getNodeCoordinates(endNode, &ex, &ey),
                "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
            const float toStart =
                foldedDifference(bearingTo(stop.getPosition(), startPoint), static_cast<float>(run.heading));
            const float toEnd =
                foldedDifference(bearingTo(stop.getPosition(), CPPOINT{ex, ey}), static_cast<float>(run.heading));
            // Closes the direction that leads away from the heading. For heading 90, with the
            // start node at bearing 270 and the end node at 90, toStart is 180 and toEnd is 0, so
            // backward is closed and the stop is left towards the end node.
            const std::uint8_t bit = toEnd < toStart ? kLinkClosedBackward : kLinkClosedForward;
            a.b1 |= bit;
            b.b1 |= bit;
        }
        // A part of 0 metres means the stop lies at that node. It is joined to the node in both
        // directions whatever the closed bits say, so a one-way road cannot cut it off there.
        const bool zeroStart = startPart == 0, zeroEnd = endPart == 0;
        // The forward links are start node to stop and stop to end node; the two after them are
        // the backward ones. Each part is tested by its own closed bits.
        if (zeroStart || !(a.b1 & kLinkClosedForward))
            graph.addUserLink(startNode, stop.getNode(), &nextLink, a, element);
        if (zeroEnd || !(b.b1 & kLinkClosedForward)) graph.addUserLink(stop.getNode(), endNode, &nextLink, b, element);
        if (zeroStart || !(a.b1 & kLinkClosedBackward))
            graph.addUserLink(stop.getNode(), startNode, &nextLink, a, element);
        if (zeroEnd || !(b.b1 & kLinkClosedBackward)) graph.addUserLink(endNode, stop.getNode(), &nextLink, b, element);
    }
}

// Builds the area around the route from the item lines and the stops. The calculator owns the
// result, which lives until the next call with a valid route replaces it; the caller must not
// delete it. On failure `out` is null.
HRESULT CPMemoryRouteCalculatorImplementation::getRouteCorridor(int firstWidth, int secondWidth,
                                                                const geometry::CPRouteNeighbourhoodGeometry** out) {
    if (!out) return base::E_POINTER;
    *out = nullptr;
    if (!getRunState().routeValid) return E_FAIL;
    base::CPArray<geometry::CPGeometry*> lines;
    for (const auto& item : m_items) {
        const int kind = item->getKind();
        // Stops and empty items add no line. The array below borrows the lines of the others,
        // which stay with their items.
        if (kind == directions::kKindEmpty || kind == directions::kKindStop) continue;
        if (geometry::CPPolylineGeometry* line = item->getLineGeometry(); line && line->getPointCount() >= 2)
            lines.add(line);
    }
    // `points` owns the stop geometries and `stopPoints` lists them for the call below. Because
    // each is held by its own pointer, their addresses stay valid while the vector grows.
    std::vector<std::unique_ptr<geometry::CPPointGeometry>> points;
    base::CPArray<geometry::CPGeometry*> stopPoints;
    for (int i = 0; i < getStopCount(); ++i) {
        const base::SPDPoint& at = getStop(i)->getPosition();
        points.push_back(std::make_unique<geometry::CPPointGeometry>(static_cast<std::int32_t>(at.x),
                                                                     static_cast<std::int32_t>(at.y)));
        stopPoints.add(points.back().get());
    }
    // The corridor handed out earlier is destroyed here, even if this call goes on to fail.
    m_corridor = std::make_unique<geometry::CPRouteNeighbourhoodGeometry>();
    if (lines.getSize() == 0) return E_FAIL;
    const auto* first = static_cast<const geometry::CPPolylineGeometry*>(lines[0]);
    // 1 when the first line begins exactly at the first stop, with the stop's position cut to
    // whole units. One unit of difference already makes it 0.
    const int forward = getStopCount() > 0 && !points.empty() && first->getPoints()[0].x == points[0]->x() &&
                                first->getPoints()[0].y == points[0]->y()
                            ? 1
                            : 0;
    // The corridor turns a first line that starts elsewhere; the route's own line stays as it is.
    std::unique_ptr<geometry::CPPolylineGeometry> turned;
    if (!forward) {
        turned = std::make_unique<geometry::CPPolylineGeometry>(*first);
        lines[0] = turned.get();
    }
    const HRESULT hr = m_corridor->setPartsFromArrays(&lines, &stopPoints, &firstWidth, &secondWidth, forward);
    if (base::failed(hr)) return hr;
    *out = m_corridor.get();
    return S_OK;
}

}  // namespace routing
