/*
 * Adds, removes and reorders the calculator's stops and works out which road a moving vehicle is
 * on. The two meet in addStopEx, which places a stop made at the current position on the road
 * being driven before binding and inserting it. That road is either a cached choice, good for one
 * stop, or the best scored of the elements collected around the last fix. The collection is reused
 * until the vehicle has moved far enough from where it was made. The methods that change the list
 * also reset the route file value and set off the reaction to the change, which a change made
 * directly on the list skips.
 */
#include "routing/stops/stop_mgr.h"

#include "data/object_cache.h"
#include "data/road_graph.h"
#include "features/fake_search_object.h"
#include "features/fc_road_el.h"
#include "features/road.h"
#include "features/road_search.h"
#include "routing/search/link_attributes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace routing {

using base::E_FAIL;
using base::S_OK;

namespace {

/// A fix slower than this (km/h) tells no direction of travel.
constexpr double kHeadingSpeed = 5.0;
/// How far (metres) the road of a stop at the current position may lie, and how near it takes the stop onto it.
constexpr float kRoadForPositionMetres = 200.0f;
constexpr float kSnapMetres = 20.0f;
constexpr unsigned kRoadNameCapacity = 256;
// The gap to kCollectionMetres is what lets a collection be reused: 800 - 300 leaves 500 m to move
// on either axis while the elements within 300 m are still covered.
constexpr double kCandidateRadiusMetres = 300.0;
constexpr double kCollectionMetres = 800.0;
constexpr int kMaxElementLinks = 16;

// Without an object cache the value passes through unchanged, so a metre then counts as one map
// unit. unitsToMetres falls back the same way, which keeps the two consistent.
double metresToUnits(double metres) {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || !cache) return metres;
    return cache->metersToUnits(metres);
}

double unitsToMetres(double units) {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || !cache) return units;
    return cache->unitsToMeters(units);
}

/// The candidate's score for sorting: an unscored one counts as -1, ahead of every scored one.
std::int64_t sortScore(const SPRoadCandidate& c) {
    // kUnscored is the largest value of the 25-bit field, 33554431, and would sort last if
    // compared as it stands. The signed 64-bit result makes room for the -1.
    return c.getScore() == SPRoadCandidate::kUnscored ? -1 : static_cast<std::int64_t>(c.getScore());
}

/// The name of a routing-level element, or of a whole road (element index 0); empty without one.
base::CPString roadNameOf(const kernel::SPObjectRef& element) {
    char16_t name[kRoadNameCapacity] = {};
    features::CPFCRoadEl piece;
    if (base::succeeded(piece.setSourceById(element)) && base::succeeded(piece.getName(name, kRoadNameCapacity)))
        return base::CPString(name);
    // Only a whole road gets this second attempt through the object cache; a piece with another
    // index whose own name cannot be read stays nameless.
    data::CPObjectCache* cache = nullptr;
    base::CPSmartPtr<data::CPObject> object, roadName;
    const data::IDObject_t id = element.id;
    if (element.index != 0 || base::failed(data::getObjectCache(&cache)) || !cache ||
        base::failed(cache->getObject(&id, &object)) || !object)
        return {};
    features::CPRoad* road = features::asRoad(object.get());
    if (!road || !road->hasName() || base::failed(road->getRoadName(&roadName)) || !roadName ||
        base::failed(roadName->getName(name, kRoadNameCapacity)))
        return {};
    // Ends the text after 255 characters at the latest, because the string is built from the bare
    // buffer without a length.
    name[kRoadNameCapacity - 1] = 0;
    return base::CPString(name);
}

/// A place on a road element at a point (map units), named by the road: a search object of the memory cache, so
/// that a stop can carry it.
base::CPSmartPtr<data::CPObject> placeOnRoad(const kernel::SPObjectRef& element, double x, double y) {
    base::CPSmartPtr<features::CPFakeSearchObject> fake;
    features::createFakeSearchObject(&fake, 0);
    if (!fake) return nullptr;
    fake->setName(roadNameOf(element));
    // The casts drop the fraction, so 1200.9 becomes 1200; addStopEx still gives the stop's
    // descriptor the full doubles.
    fake->setPosition(static_cast<int>(x), static_cast<int>(y));
    fake->setRoadElement(element);
    return base::CPSmartPtr<data::CPObject>(fake.get());
}

}  // namespace

// A direction counts as closed only when every link with readable attributes closes it, so one
// open link opens the element. Unreadable links are passed over. If none can be read, both
// directions stay closed and the answer is 0, the same as without a graph, links or a line.
int getElementDirection(data::CPRoadGraph* graph, features::CPFCRoadEl& element) {
    data::IDLinkGlobal_t links[kMaxElementLinks];
    const int count = features::getRoadElementLinks(element.getObjectRef(), links, kMaxElementLinks);
    const geometry::CPPolylineGeometry* line = element.getGeometry();
    if (!graph || count <= 0 || !line || line->getPointCount() == 0) return 0;
    const geometry::CPPOINT first = line->getPoints()[0];
    bool closedForward = true, closedBackward = true;
    for (int i = 0; i < count; ++i) {
        std::uint8_t bytes[3];
        if (!graph->getLinkLengthBytes(links[i], bytes)) continue;
        const bool forward = (bytes[1] & kLinkClosedForward) != 0, backward = (bytes[1] & kLinkClosedBackward) != 0;
        std::int32_t x = 0, y = 0;
        // The flags are relative to the link, the result is relative to the line. When the link
        // does not start exactly at the line's first point the flags change places, so a link
        // closed forward then closes the line backward.
        const bool alongLine = base::succeeded(graph->getNodePosition(graph->getStartNode(links[i]), &x, &y)) &&
                               x == first.x && y == first.y;
        closedForward = closedForward && (alongLine ? forward : backward);
        closedBackward = closedBackward && (alongLine ? backward : forward);
    }
    if (closedForward && closedBackward) return 0;
    if (closedForward) return 2;
    if (closedBackward) return 1;
    return 3;
}

// A radius of 800 m or more brings the limit to zero or below, which no distance can undercut, so
// such a call always collects again.
void CPStopMgr::refreshCandidates(double radiusMetres) {
    const SPCalcRunState& run = getRunState();
    const double r = metresToUnits(radiusMetres), b = metresToUnits(kCollectionMetres), limit = b - r;
    const base::SPDPoint& fix = run.lastPosition;
    // With a radius of 300 m the limit is 500 m: a fix 400 m east and 450 m north of the last
    // collection keeps the list, one 510 m east replaces it. Keeping the list also keeps the order
    // that chooseRoadForPosition sorted it into.
    if (std::fabs(fix.x - m_candidatePoint.x) < limit && std::fabs(fix.y - m_candidatePoint.y) < limit) return;
    // Recorded before the search, so an empty or failed collection is not tried again until the
    // vehicle has moved on.
    m_candidatePoint = fix;
    m_candidates.clear();
    base::CPArray<kernel::SPObjectRef> refs;
    base::ignoreResult(features::findRoadElementsInRect(base::SPDRect({fix.x - b, fix.y - b}, {fix.x + b, fix.y + b}),
                                                        refs, stopModeToAccessType(getRouteType())),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    data::CPRoadGraph* graph = getRoadGraphMgr().getRoadGraph();
    for (std::uint32_t i = 0; i < refs.getSize(); ++i) {
        SPRoadCandidate c;
        c.element = new features::CPFCRoadEl();
        if (base::failed(c.element->setSourceById(refs[i]))) continue;
        const data::IDLinkGlobal_t link = features::getRoadElementLink(refs[i]);
        const int roadClass = link != data::kNullLink && graph ? graph->getLinkClass(link) : c.element->getRoadClass();
        // Fills bits 0-6 and leaves the score bits at unscored. One-way code 3 with road class 4
        // gives 3 + 4 * 8 = 35; the mask 0x0F keeps a larger class from spilling into the score.
        c.word = (c.word & ~0x7Fu) | static_cast<std::uint32_t>(getElementDirection(graph, *c.element)) |
                 static_cast<std::uint32_t>(roadClass & 0x0F) << 3;
        m_candidates.push_back(std::move(c));
    }
}

//   A two-way road met across the heading is driven the other way:
//
//        heading ^        road azimuth 120 degrees from the heading
//                |      /                 counts as 60 degrees, and
//                |    /                   its azimuth turns by 180.
//                |  /
kernel::SPObjectRef CPStopMgr::chooseRoadForPosition(kernel::SPObjectRef* element, float* distance, int* roadHeading,
                                                     base::SPDPoint* projection, int* roadClass) {
    const SPCalcRunState& run = getRunState();
    float best = std::numeric_limits<float>::max();
    // Converts degrees into metres for the score. Up to 5 km/h it is 0 and distance alone decides;
    // at 55 km/h it is 0.5, so being 40 degrees off weighs as much as 20 m of distance.
    const float weight = std::max(0.0f, static_cast<float>(run.speed - kHeadingSpeed) / 100.0f);
    refreshCandidates(kCandidateRadiusMetres);
    kernel::SPObjectRef chosen;
    std::size_t scanned = 0;
    for (; scanned < m_candidates.size(); ++scanned) {
        SPRoadCandidate& c = m_candidates[scanned];
        const int code = c.getOneWayCode();
        const geometry::CPPolylineGeometry* line = c.element ? c.element->getGeometry() : nullptr;
        if (code == 0 || !line || line->getPointCount() < 2) continue;
        base::SPDPoint foot;
        float bearing = 0.0f, offset = 0.0f;
        const float squaredUnits = line->projectPoint(&run.lastPosition, &foot, nullptr, &bearing, &offset, nullptr);
        const float metres = static_cast<float>(unitsToMetres(std::sqrt(static_cast<double>(squaredUnits))));
        int azimuth = static_cast<int>(bearing);
        float angle = std::fabs(static_cast<float>(azimuth) - static_cast<float>(run.heading));
        // Takes the shorter way round the circle: a bearing of 350 against a heading of 10 differs
        // by 340, which becomes 20.
        if (angle > 180.0f) angle = std::fabs(angle - 360.0f);
        // A road open only against its line is turned whatever the angle. If the heading is 10
        // degrees off the line the vehicle would be driving the wrong way, and the angle becomes
        // 170, which scores badly at speed. An azimuth of 200 turns into 20.
        if (code == 2 || (code == 3 && angle > 90.0f)) {
            angle = 180.0f - angle;
            azimuth = azimuth <= 180 ? azimuth + 180 : azimuth - 180;
        }
        const float score = angle * weight + metres;
        // Kept in tenths, so a score of 12.34 is stored as 123. setScore caps the value below
        // kUnscored, so a very large score is not mistaken for a missing one.
        c.setScore(static_cast<std::uint32_t>(std::lround(score * 10.0f)));
        // The strict comparison keeps the earlier of two equal candidates. The out values are
        // written together at each improvement, so they describe the chosen element and stay
        // untouched when nothing was scored.
        if (score < best) {
            best = score;
            chosen = c.element->getObjectRef();
            if (element) *element = chosen;
            if (distance) *distance = metres;
            if (roadHeading) *roadHeading = azimuth;
            if (projection) *projection = foot;
            if (roadClass) *roadClass = c.getRoadClass();
            // A match this close ends the search, even if a candidate further on would score
            // lower. The break skips the loop's own increment, so scanned is raised by hand to
            // bring this candidate into the range sorted below.
            if (angle < 20.0f && metres < 10.0f && offset < 1.0f) {
                ++scanned;
                break;
            }
        }
    }
    // Orders only the part looked at in this pass; the rest keeps its place. The best road moves
    // towards the front, so the next fix on the same road can reach the early exit after few
    // projections.
    std::sort(m_candidates.begin(), m_candidates.begin() + static_cast<std::ptrdiff_t>(scanned),
              [](const SPRoadCandidate& a, const SPRoadCandidate& b) { return sortScore(a) < sortScore(b); });
    return chosen;
}

bool CPStopMgr::takeRoadForPosition(SPCachedRoad* road) {
    if (!m_cachedRoad.element.isNull()) {
        *road = m_cachedRoad;
        // Clearing the element marks the cached choice as used, so the next stop needs a new one.
        // The copy has to be taken first, or the caller would get the cleared reference.
        m_cachedRoad.element = kernel::SPObjectRef();
        return true;
    }
    return !chooseRoadForPosition(&road->element, &road->distance, nullptr, &road->projection, nullptr).isNull();
}

bool CPStopMgr::isDataFileRoutable(int fileIndex) {
    data::CPRoadGraph* graph = getRoadGraphMgr().getRoadGraph();
    return graph && graph->hasGraphFile(fileIndex);
}

// An unknown number gives index -1, which getStop answers with null.
CPStop* CPStopMgr::getStopBySequence(std::int32_t id) { return m_stops.getStop(indexOfStopSequence(id)); }

int CPStopMgr::indexOfStopSequence(std::int32_t id) const {
    for (int i = 0; i < m_stops.getStopCount(); ++i)
        if (m_stops.getStop(i)->getSequenceNumber() == id) return i;
    return -1;
}

CPStop* CPStopMgr::findStopByNode(data::IDNodeGlobal_t node) {
    for (int i = 0; i < m_stops.getStopCount(); ++i)
        if (m_stops.getStop(i)->getNode() == node) return m_stops.getStop(i);
    return nullptr;
}

int CPStopMgr::getStopLegFlag(int index) const {
    const CPStop* stop = m_stops.getStop(index);
    return stop && stop->isLegCalculated() ? 1 : 0;
}

void CPStopMgr::setStopLegFlag(int index, int value) {
    if (CPStop* stop = m_stops.getStop(index)) stop->setLegCalculated(value != 0);
}

int CPStopMgr::anyStopOnRestrictedRoad() const {
    for (int i = 0; i < m_stops.getStopCount(); ++i)
        if (m_stops.getStop(i)->isBoundToRestrictedRoad()) return 1;
    return 0;
}

// The common ending of removing, moving and reversing. addStopEx makes the same two calls itself,
// because a failed insertion resets the route file value but must not go on to flagStopsChanged.
void CPStopMgr::markStopsChanged() {
    setRouteFileValue(0);
    flagStopsChanged();
}

HRESULT CPStopMgr::addStopEx(int index, const base::CPSmartPtr<data::CPObject>& object, double x, double y,
                             double radius, int currentPosition) {
    // Settled before the descriptor is built, since both it and the insertion use the index. In a
    // list of 3 stops, -1 and 7 both become 3.
    if (index < 0 || index > getStopCount()) index = getStopCount();
    const int mode = getRouteType();
    // A stop at the current position of a moving vehicle lies on the road it drives along.
    SPCachedRoad road;
    const SPCalcRunState& run = getRunState();
    // The order of the tests matters: takeRoadForPosition uses up the cached road, so it is asked
    // only after the other conditions hold.
    const bool onRoad = currentPosition && run.positionKnown && run.speed > kHeadingSpeed &&
                        takeRoadForPosition(&road) && road.distance <= kRoadForPositionMetres;
    // At 15 m the stop moves onto the road and its radius becomes 0. At 120 m it keeps the given
    // point but is still tied to the road; beyond 200 m it is handled like any other stop.
    if (onRoad && road.distance < kSnapMetres) {
        x = road.projection.x;
        y = road.projection.y;
        radius = 0.0;
    }
    // Such a stop is a place on that road, named by it.
    const base::CPSmartPtr<data::CPObject> place = onRoad ? placeOnRoad(road.element, x, y) : nullptr;
    // If no place could be made for the road, the caller's object is used instead.
    CPStop stop(
        SPStopDescriptor{index, place ? place : object, x, y, radius, kStopWaypoint, mode, currentPosition, -1});
    // Set before bindNewStop runs, so the binding step already finds the chosen element on the
    // stop.
    if (onRoad) {
        SPStopBinding binding;
        binding.element = road.element;
        binding.projection = road.projection;
        stop.setBinding(binding);
    }
    HRESULT hr = S_OK;
    if (mode != kRouteTypeStraightLine && base::failed(bindNewStop(stop))) hr = kErrNoRoadNearStop;
    if (!base::failed(hr)) {
        if (currentPosition) stop.setType(kStopTypeOnRequest);
        hr = m_stops.insertStop(index, stop);
    }
    setRouteFileValue(0);
    if (base::failed(hr)) {
        getRunState().stopsChanged = 1;
        return hr;
    }
    flagStopsChanged();
    return S_OK;
}

HRESULT CPStopMgr::removeStop(int index) {
    // An index outside the list returns here, before the route is marked as changed.
    if (base::failed(m_stops.removeStop(index))) return E_FAIL;
    markStopsChanged();
    return S_OK;
}

HRESULT CPStopMgr::removeMarkedStops(const std::vector<int>& marks) {
    base::ignoreResult(m_stops.removeFlaggedStops(marks), "removing the flagged stops always answers success");
    markStopsChanged();
    return S_OK;
}

HRESULT CPStopMgr::moveStop(int from, int to) {
    base::ignoreResult(m_stops.moveStop(from, to),
                       "a move beyond the list changes nothing; the stops count as changed either way");
    markStopsChanged();
    return S_OK;
}

HRESULT CPStopMgr::reverseStops() {
    base::ignoreResult(m_stops.reverseStops(), "reversing the list always answers success");
    markStopsChanged();
    return S_OK;
}

HRESULT CPStopMgr::clearStops() {
    base::ignoreResult(m_stops.clearStops(), "emptying cannot fail");
    setRouteFileValue(0);
    optionsChanged();
    return S_OK;
}

HRESULT CPStopMgr::setTransportMode(int index, int mode) {
    if (index == -1) {
        for (int i = 0; i < getStopCount(); ++i)
            base::ignoreResult(m_stops.setStopRouteType(i, mode),
                               "the index lies inside the list, where setting cannot fail");
    } else {
        base::ignoreResult(m_stops.setStopRouteType(index, mode),
                           "an index outside the list sets no stop's mode; the calculator's own mode still follows");
    }
    // The calculator takes over the mode even when it was set for a single stop, and addStopEx
    // gives it to stops added later. It is set before optionsChanged, so that the reaction finds
    // the new mode.
    if (mode != getRouteType()) {
        setRouteType(mode);
        setRouteFileValue(0);
        getRunState().stopsChanged = 1;
        optionsChanged();
    }
    return S_OK;
}

}  // namespace routing
