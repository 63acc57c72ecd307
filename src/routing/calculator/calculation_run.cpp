// The calculation itself: the calculation types, the leg searches, the
// removal of duplicate stops and the ordering of the stops.

#include "config/flavour.h"
#include "data/object_cache.h"
#include "data/road_graph.h"
#include "routing/calculator/route_calculator.h"
#include "routing/search/travelling_salesman.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace routing {

using base::E_FAIL;
using base::S_OK;

namespace {

// Marks a pair of stops without a path in the cost matrix of orderStops. It is stored and copied
// unchanged, so the tests with == are exact.
constexpr float kLargestFloat = 3.4028235e38f;

// Without an object cache the value comes back unconverted, so callers get a number in either case
// and no error.
double unitsToMetres(double units) {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || !cache) return units;
    return cache->unitsToMeters(units);
}

double metresToUnits(double metres) {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || !cache) return metres;
    return cache->metersToUnits(metres);
}

double straightDistance(const CPStop& a, const CPStop& b) {
    const double dx = a.getPosition().x - b.getPosition().x;
    const double dy = a.getPosition().y - b.getPosition().y;
    return std::sqrt(dx * dx + dy * dy);
}

// Exact comparison of the coordinates: stops one map unit apart count as different.
bool samePosition(const CPStop& a, const CPStop& b) {
    return a.getPosition().x == b.getPosition().x && a.getPosition().y == b.getPosition().y;
}

// A radius stop may have been reached at another node than its own. The next leg then starts where
// the previous one ended, so the two legs join without a gap.
IDNodeGlobal_t startNodeOf(const CPStop& stop) {
    return stop.getType() == kStopTypeRadius && stop.getArrivalNode() != data::kNullNode ? stop.getArrivalNode()
                                                                                         : stop.getNode();
}

}  // namespace

CPMemoryRouteCalculatorImplementation::CPMemoryRouteCalculatorImplementation() { setUpdateOnChange(1); }

CPMemoryRouteCalculatorImplementation::~CPMemoryRouteCalculatorImplementation() {
    clearLegs();
    getRoadGraphMgr().clearUserItems();
    clearRouteElements();
    base::ignoreResult(removeAllChangeSubscribers(), "teardown: emptying the list cannot fail");
    getAvoidedLinks().clear();
    getPreferredLinks().clear();
}

// Runs one calculation of the given type. While suspended or busy it answers S_OK without
// calculating, so S_OK alone does not prove a new route. The busy flag keeps a subscriber that
// calls back during the notifications from starting a second run on the same legs. An unknown type
// falls through with E_FAIL, and the end is notified after a failure too.
HRESULT CPMemoryRouteCalculatorImplementation::recalculateRoute(int type) {
    SPCalcRunState& run = getRunState();
    if (run.suspended || run.busy) return S_OK;
    run.busy = 1;
    run.lastCalculationType = type;
    run.destinationReached = 0;
    HRESULT hr = E_FAIL;
    {
        // Binding the stops and building the directions ask for the links of the same roads again and again.
        const data::CPRoadWalkScope walks;
        switch (type) {
        case kCalcFull:
            hr = calculateRoute();
            break;
        case kCalcFastResetCount:
            hr = fastRecalculate(1, 0);
            break;
        case kCalcFromPosition:
            hr = recalculateFromPosition();
            break;
        case kCalcFast:
            hr = fastRecalculate(0, 0);
            break;
        case kCalcFastUnlimited:
            hr = fastRecalculate(1, 1);
            break;
        default:
            break;
        }
    }
    if (!base::failed(hr)) run.routeValid |= 1;
    setProgressLegCount(run.stopCount > 0 ? run.stopCount - 1 : 0);
    notifyCalculationEnd(m_totalLength);
    run.busy = 0;
    return hr;
}

// Duplicates go first because they can bring the count below two: in reorder mode 0, two stops on
// the same point leave one stop, and the run ends with E_FAIL before any search.
HRESULT CPMemoryRouteCalculatorImplementation::calculateRoute() {
    if (removeDuplicateStops()) base::ignoreResult(generateDirections(0), "building the directions answers S_OK");
    if (getStopCount() < 2) {
        getRunState().stopsChanged = 1;
        return E_FAIL;
    }
    return calculateAllSegments(0);
}

// Removes stops that share a position and tells whether any went. In mode 0 the order is kept, so
// only neighbours are compared and A, B, A stays whole. In the other modes every later stop is
// compared with stop i. Mode 1 also keeps both ends fixed.
bool CPMemoryRouteCalculatorImplementation::removeDuplicateStops() {
    CPStopList& stops = getStopList();
    const int mode = getRunState().reorderMode;
    bool removed = false;
    for (int i = 0; i + 1 < stops.getStopCount(); ++i) {
        if (mode == 0) {
            while (i + 1 < stops.getStopCount() && samePosition(*stops.getStop(i), *stops.getStop(i + 1))) {
                // A stop that cannot be removed ends the pruning: the loop would meet it again for ever.
                if (base::failed(stops.removeStop(i + 1))) return removed;
                removed = true;
            }
            continue;
        }
        for (int j = i + 1; j < stops.getStopCount();) {
            if (!samePosition(*stops.getStop(i), *stops.getStop(j))) {
                ++j;
                continue;
            }
            // Mode 1 with A, B, C, B: at i = 1 and j = 3 the equal stop is the fixed end, so the
            // earlier B goes and A, C, B remains. Index 1 now holds C, hence j restarts at i + 1.
            // With A, B, A the match is between both fixed ends and nothing is removed.
            const bool fixedEnd = mode == 1 && j == stops.getStopCount() - 1;
            if (!fixedEnd) {
                if (base::failed(stops.removeStop(j))) return removed;
                removed = true;
                continue;
            }
            // The fixed end stays: the earlier stop goes, unless it is the fixed start.
            if (i == 0) break;
            if (base::failed(stops.removeStop(i))) return removed;
            removed = true;
            j = i + 1;
        }
    }
    return removed;
}

// Runs all the steps of a calculation: binding the stops, searching the legs, then directions and
// route line. A full run drops the old legs and searches each leg anew. A fast run keeps them and
// searches only the first leg, which recordLeg splices into the old one.
HRESULT CPMemoryRouteCalculatorImplementation::calculateAllSegments(int fast) {
    SPCalcRunState& run = getRunState();
    CPStopList& stops = getStopList();
    setProgressLegCount(stops.getStopCount() > 0 ? stops.getStopCount() - 1 : 0);
    notifyCalculationStart();
    // Zero until the new route stands, so an early return leaves the route marked invalid. Only a
    // failed fast leg sets it back to 1 below, because calculateSegment has restored the old route
    // by then.
    run.routeValid = 0;
    run.stopCount = stops.getStopCount();
    if (!fast) {
        getAvoidedLinks().clear();
        getPreferredLinks().clear();
        clearLegs();
    }
    double straight = 0.0;
    for (int i = 0; i + 1 < stops.getStopCount(); ++i)
        straight += straightDistance(*stops.getStop(i), *stops.getStop(i + 1));
    notifyPreparing(static_cast<float>(unitsToMetres(straight)));

    if (const HRESULT bound = bindStops(); base::failed(bound)) return bound;
    if (getReloadAvoidedLinks())
        base::ignoreResult(reloadAvoidedLinks(),
                           "reloading the avoided links answers S_OK; a missing user cache adds none");
    base::ignoreResult(prepareStopLinks(stops.getStop(0)->getMode()), "preparing the stops' links answers S_OK");
    // Counts stops, not legs: 2 gives the single leg from stop 0 to stop 1, while 5 stops in a
    // full run give legs 0 to 3.
    const int routed = fast ? 2 : stops.getStopCount();
    // One search serves every calculation: its tables are large, and emptying the few slots a search
    // touched costs far less than making them anew.
    if (!m_search) m_search = std::make_unique<CPPathCalc>();

    // A fast run never reorders, whatever the mode, since the legs after the first are kept and
    // belong to the present order.
    if (run.reorderMode == 0 || fast) {
        for (int i = 0; i + 1 < routed; ++i) {
            if (!base::failed(searchLeg(i, fast))) continue;
            if (!fast) {
                getRoadGraphMgr().clearUserItems();
                clearLegs();
                reportFailedLeg(i + 1, i + 2);
                base::ignoreResult(update(0, 1, run.routeValid), "the update always answers success");
            } else {
                run.routeValid = 1;
            }
            m_search->releaseNodes();
            return E_FAIL;
        }
        // Node lists run from the end of a leg to its start, so front() is the node where the
        // previous leg arrived. A fast search does not set the arrival node itself, so it is
        // brought up to date here. The last stop is left out because no leg starts there.
        for (int i = 1; i + 1 < stops.getStopCount(); ++i) {
            CPStop* stop = stops.getStop(i);
            const auto& previous = m_legNodes[static_cast<std::size_t>(i - 1)];
            if (stop->getType() == kStopTypeRadius && !previous.empty()) stop->setArrivalNode(previous.front());
        }
    } else if (base::failed(orderStops())) {
        return E_FAIL;
    }

    // Possible only now: recordLeg has copied the nodes and links out of the search, so the legs
    // no longer depend on its nodes.
    m_search->releaseNodes();
    notifyDirectionsStart();
    m_recalculating = 0;
    // The subscribers hear of the new route once, when its summary is ready.
    base::ignoreResult(update(fast, 0, 1), "the update always answers success");
    base::ignoreResult(buildRouteLine(),
                       "a route without a usable line stands without one: its legs and directions are made");
    if (fast) {
        getAvoidedLinks().clear();
        getPreferredLinks().clear();
    }
    run.routeValid = 1;
    if (!m_notificationsWithheld) notifyRouteChanged();
    notifyModified();
    return S_OK;
}

// Searches the leg from stop index to the next one. The mode of the stop it leaves decides the
// route type and speeds, and both must be set before calculateSegment, which passes the current
// route type to the search.
HRESULT CPMemoryRouteCalculatorImplementation::searchLeg(int index, int fast) {
    CPStopList& stops = getStopList();
    CPStop* from = stops.getStop(index);
    CPStop* to = stops.getStop(index + 1);
    if (!from || !to) return E_FAIL;
    setRouteType(from->getMode());
    computeSearchSpeeds(from->getMode());
    // Stays 0 unless a full search heads for a radius stop in a mode other than straight line. The
    // speed weight widens the radius: 200 with a weight of 0.5 gives 300.
    float radius = 0.0f;
    if (to->getType() == kStopTypeRadius && !fast && from->getMode() != kRouteTypeStraightLine)
        radius = (1.0f + getSpeedWeight()) * to->getRadius();
    const HRESULT hr = calculateSegment(*from, *to, fast, radius);
    from->setLegCalculated(!base::failed(hr));
    return hr;
}

// Searches one path and stores it. A full search appends exactly one leg on success and none on
// failure, which orderStops relies on for its matrix. A fast search changes the first leg in
// place, or restores the old route when it fails.
HRESULT CPMemoryRouteCalculatorImplementation::calculateSegment(CPStop& from, CPStop& to, int fast, float radius) {
    SPCalcRunState& run = getRunState();
    run.legStart = from.getSequenceNumber();
    run.legEnd = to.getSequenceNumber();
    setProgressLeg(from.getIndex(), to.getIndex());
    const IDNodeGlobal_t startNode = startNodeOf(from);
    const IDNodeGlobal_t targetNode = to.getNode();
    int flags = (from.isOnRestrictedRoad() ? kPathStartOnClosedRoad : 0) |
                (to.isOnRestrictedRoad() ? kPathTargetOnClosedRoad : 0);
    if (!m_search) m_search = std::make_unique<CPPathCalc>();
    m_search->reset(0);
    const double radiusUnits = metresToUnits(radius);
    // The limit goes to the search as squared map units: a radius worth 50 units becomes 2500, and
    // no radius stays 0.
    const float nearTarget = static_cast<float>(radiusUnits * radiusUnits);
    const std::vector<IDNodeGlobal_t>* goals = nullptr;
    // A fast search may end at any node of the old route. The goals are passed by pointer to the
    // member, so m_oldRouteNodes must stay filled until the last prepare below has returned.
    if (fast) {
        collectOldRouteNodes();
        flags |= kPathGoalSet;
        goals = &m_oldRouteNodes;
    }
    data::CPRoadGraph* graph = getRoadGraphMgr().getRoadGraph();
    const SPStopProfile* fromProfile = from.getNeighbourhoodProfile(graph);
    const SPStopProfile* toProfile = to.getNeighbourhoodProfile(graph);
    HRESULT hr = m_search->prepare(startNode, targetNode, this, getRouteType(), flags, fromProfile, toProfile, goals,
                                   nearTarget);
    if (base::succeeded(hr) && to.isOnRestrictedRoad() && m_search->getResult()) {
        // A path that leaves a closed road and comes back to it is searched
        // again between the last open node and the first change.
        bool closed = true;
        int changes = 0;
        IDNodeGlobal_t firstChange = data::kNullNode, lastOpen = data::kNullNode;
        // The walk goes from the target back to the start. For open O1, closed C, open O2, closed
        // target it meets O2 first (change 1, firstChange), then C, then O1 (change 2, lastOpen),
        // so the second search runs from O1 to O2. A single change means the path enters the
        // closed road once and is kept.
        for (const CPPathNode* n = m_search->getResult(); n; n = n->parent) {
            const bool nodeClosed = n->closedArrival();
            if (closed && !nodeClosed) {
                if (++changes == 1) firstChange = n->node;
            }
            if (!nodeClosed) lastOpen = n->node;
            closed = nodeClosed;
        }
        if (changes > 1) {
            const IDNodeGlobal_t again = lastOpen != data::kNullNode ? lastOpen : startNode;
            const IDNodeGlobal_t until = firstChange != data::kNullNode ? firstChange : targetNode;
            m_search->reset(0);
            hr = m_search->prepare(again, until, this, getRouteType(), kPathSplice | (fast ? kPathGoalSet : 0), nullptr,
                                   nullptr, goals, nearTarget);
        }
    }
    if (!fast) {
        if (base::failed(hr)) return hr;
        // A search that reported success without a path leaves no leg: the run fails like a leg without a path.
        if (const HRESULT recorded = recordLeg(*m_search, 0); base::failed(recorded)) return recorded;
        // Both link lists hold for one search only. After a radius stop the avoided list is
        // refilled with the links of the leg just recorded, so that they count as avoided when the
        // next leg is searched. User links are left out, and the lists are sorted again after the
        // filling.
        getAvoidedLinks().clear();
        getPreferredLinks().clear();
        if (to.getType() == kStopTypeRadius && !m_legNodes.back().empty()) {
            to.setArrivalNode(m_legNodes.back().front());
            for (IDLink_t link : m_legLinks.back())
                if (link != data::kNullLink && !getRoadGraphMgr().isUserLink(link)) getAvoidedLinks().push_back(link);
            sortLinkArrays();
        }
        return hr;
    }
    // A splice that cannot be recorded is undone like a failed search: the old route stays.
    if (base::succeeded(hr)) hr = recordLeg(*m_search, 1);
    if (base::failed(hr)) {
        m_oldRouteNodes.clear();
        restoreAfterFailedFastLeg();
        return hr;
    }
    // What was kept of the old route is dropped only once the splice is recorded; the failure
    // branch above calls the restore before this point.
    m_removedStops.clear();
    m_savedLegNodes.clear();
    m_savedLegLinks.clear();
    return hr;
}

// Copies the path out of the search, from its end to its start; links[i] is the link by which
// nodes[i] was reached. Without splice it becomes a new last leg. The nodes, links and costs of a
// leg share one index, so the three lists must grow together.
HRESULT CPMemoryRouteCalculatorImplementation::recordLeg(const CPPathCalc& search, int splice) {
    const CPPathNode* result = search.getResult();
    if (!result) return E_FAIL;
    std::vector<IDNodeGlobal_t> nodes;
    std::vector<IDLink_t> links;
    for (const CPPathNode* n = result; n; n = n->parent) {
        nodes.push_back(n->node);
        links.push_back(n->arrivalLink);
    }
    if (!splice) {
        m_legNodes.push_back(std::move(nodes));
        m_legLinks.push_back(std::move(links));
        m_costs.push_back(result->g);
        return S_OK;
    }
    // The new path runs from where it met the old route back to the position.
    const IDNodeGlobal_t meeting = nodes.front();
    bool replaced = false;
    if (m_legNodes.empty() || m_legNodes.front().empty()) {
        if (m_legNodes.empty()) {
            m_legNodes.emplace_back();
            m_legLinks.emplace_back();
            m_costs.push_back(0.0f);
        }
        m_legNodes.front() = std::move(nodes);
        m_legLinks.front() = std::move(links);
        replaced = true;
    } else {
        auto& oldNodes = m_legNodes.front();
        auto& oldLinks = m_legLinks.front();
        // When the path is just the old leg's own start node, the position is still where the leg
        // begins and nothing needs replacing.
        if (!(oldNodes.back() == meeting && nodes.size() == 1)) {
            std::size_t at = 0;
            // Leg T, C, B, A (end first) and new path C, X, P: C is found at index 1, the leg is
            // cut to T and becomes T, C, X, P. Searching from the back takes the occurrence
            // nearest the old start if the node appears twice. If it is not found, at stays 0 and
            // the new path replaces the whole leg.
            for (std::size_t k = oldNodes.size(); k-- > 0;) {
                if (oldNodes[k] == meeting) {
                    at = k;
                    break;
                }
            }
            oldNodes.resize(at);
            oldLinks.resize(at);
            oldNodes.insert(oldNodes.end(), nodes.begin(), nodes.end());
            oldLinks.insert(oldLinks.end(), links.begin(), links.end());
        }
    }
    // A fully replaced leg starts again at element 0. Otherwise the search begins one element
    // before the current one, in the schedule as it stands before update() runs.
    m_elementIndex = replaced ? 0 : elementAfterNode(m_elementIndex - 1, meeting);
    m_oldRouteNodes.clear();
    return S_OK;
}

// Gives the index after the first element, from the given one on, that has the node among its raw
// directions: found in element 4, the answer is 5. A negative start counts as 0, and 0 is also the
// answer when the node is not found.
int CPMemoryRouteCalculatorImplementation::elementAfterNode(int from, IDNodeGlobal_t node) const {
    for (int i = std::max(from, 0); i < m_schedule->getCount(); ++i)
        for (const auto& raw : m_schedule->getItem(i)->getRawDirections())
            if (raw->getNodeId() == node) return i + 1;
    return 0;
}

// Fills a place that has a cost but no path, so that the indexes of the three lists stay in step.
void CPMemoryRouteCalculatorImplementation::appendEmptyLeg(float cost) {
    m_legNodes.emplace_back();
    m_legLinks.emplace_back();
    m_costs.push_back(cost);
}

void CPMemoryRouteCalculatorImplementation::clearLegs() {
    m_legNodes.clear();
    m_legLinks.clear();
    m_costs.clear();
}

// Both numbers count from 1; callers add one to their stop indexes.
void CPMemoryRouteCalculatorImplementation::reportFailedLeg(int from, int to) {
    // Only the device program tells its window which leg has no path.
    if (kernel::flavour().kind != kernel::FlavourKind::device || m_failureReportSuppressed) return;
    notifyKernelWindow(kMsgLegWithoutPath, static_cast<std::uintptr_t>(from), static_cast<std::intptr_t>(to));
}

// Fills an n by n cost matrix, lets the salesman choose the order, then keeps only the legs along
// it. The stop list gets its new order at the very end, so a failure leaves the old order in
// place.
HRESULT CPMemoryRouteCalculatorImplementation::orderStops() {
    CPStopList& stops = getStopList();
    const int n = stops.getStopCount();
    const int costMode = getRunState().costMatrixMode;
    clearLegs();
    // Each pair adds exactly one leg, so pair (p, q) lies at index p * n + q. Skipping a pair, or
    // adding two legs for one, would shift all later cells.
    for (int p = 0; p < n; ++p) {
        for (int q = 0; q < n; ++q) {
            if (p == q) {
                appendEmptyLeg(0.0f);
            } else if (p < q || costMode == 2) {
                if (costMode == 0) {
                    appendEmptyLeg(static_cast<float>(straightDistance(*stops.getStop(p), *stops.getStop(q))));
                } else if (base::failed(calculateSegment(*stops.getStop(p), *stops.getStop(q), 0, 0.0f))) {
                    appendEmptyLeg(kLargestFloat);
                }
            } else {
                // This cell is already filled because row q precedes row p: with n = 3, pair (2,
                // 0) reads cell 0 * 3 + 2 = 2. In mode 1 a pair without a path one way is searched
                // the other way, as one direction may be passable when the other is not.
                const float mirrored = m_costs[static_cast<std::size_t>(q * n + p)];
                if (costMode == 1 && mirrored == kLargestFloat) {
                    if (base::failed(calculateSegment(*stops.getStop(p), *stops.getStop(q), 0, 0.0f)))
                        appendEmptyLeg(kLargestFloat);
                } else {
                    appendEmptyLeg(mirrored);
                }
            }
        }
    }
    struct Sink : IPReorderProgress {
        CPMemoryRouteCalculatorImplementation* calculator;
        explicit Sink(CPMemoryRouteCalculatorImplementation* c) : calculator(c) {}
        void reorderProgress(float done) override { calculator->notifyReorderProgress(done); }
    } sink(this);
    CPTravellingSalesman salesman(getRunState().salesmanType);
    const std::vector<std::uint16_t> order = salesman.solve(&sink, getRunState().reorderMode, m_costs.data(), n);
    if (static_cast<int>(order.size()) < n) return E_FAIL;
    CPStopList ordered;
    std::vector<std::vector<IDNodeGlobal_t>> nodes;
    std::vector<std::vector<IDLink_t>> links;
    base::ignoreResult(ordered.insertStop(0, *stops.getStop(order[0])), "inserting at an end of the list cannot fail");
    int failedFrom = order[0], failedTo = order[0];
    for (int k = 1; k < n; ++k) {
        // With n = 4 and the order 0, 2, 1, 3 the cells are 2, 9 and 7. The failed pair is noted
        // before the tests, so a break leaves the right stops for the report.
        std::size_t cell = static_cast<std::size_t>(order[k - 1]) * n + order[k];
        failedFrom = order[k - 1];
        failedTo = order[k];
        if (m_costs[cell] == kLargestFloat) break;
        // A straight or mirrored cost has no path behind it, so the leg is searched now. It is
        // appended behind the matrix, which leaves the other cells' indexes valid, and is
        // therefore the last entry.
        if (m_legNodes[cell].empty()) {
            if (base::failed(calculateSegment(*stops.getStop(order[k - 1]), *stops.getStop(order[k]), 0, 0.0f))) break;
            cell = m_legNodes.size() - 1;
        }
        nodes.push_back(std::move(m_legNodes[cell]));
        links.push_back(std::move(m_legLinks[cell]));
        base::ignoreResult(ordered.insertStop(ordered.getStopCount(), *stops.getStop(order[k])),
                           "inserting at an end of the list cannot fail");
    }
    // Each break above leaves a stop out, so a short list means that some leg has no path.
    if (ordered.getStopCount() < n) {
        getRoadGraphMgr().clearUserItems();
        clearLegs();
        reportFailedLeg(failedFrom + 1, failedTo + 1);
        m_search->releaseNodes();
        return E_FAIL;
    }
    // Drops the whole matrix, so that only the n - 1 chosen legs remain, in travelling order.
    // Their matrix costs are not carried over; the zeros keep the cost list as long as the others.
    clearLegs();
    m_legNodes = std::move(nodes);
    m_legLinks = std::move(links);
    m_costs.assign(m_legNodes.size(), 0.0f);
    stops.replaceStops(ordered);
    // These legs did not pass through searchLeg, which otherwise sets the mark. It must follow
    // replaceStops so that the stops in the new order receive it.
    for (int i = 0; i + 1 < stops.getStopCount(); ++i) stops.getStop(i)->setLegCalculated(true);
    return S_OK;
}

// The message carries the address of the warning text, not a copy.
void CPMemoryRouteCalculatorImplementation::sendCantCalcRouteMessage(int warning, std::uintptr_t wParam) {
    notifyKernelWindow(kMsgRouteWarning, wParam, reinterpret_cast<std::intptr_t>(getRouteWarningText(warning)));
}

}  // namespace routing
