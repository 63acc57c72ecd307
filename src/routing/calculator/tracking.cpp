// Following the vehicle along the route: snapping its fixes to the route or
// a road, telling when it has left the route, the fast recalculation from
// its position and the removal of passed stops.

#include "data/object_cache.h"
#include "data/road_graph.h"
#include "routing/calculator/fc_road_info.h"
#include "routing/calculator/route_calculator.h"
#include "routing/directions/road_piece.h"

#include <deque>
#include <unordered_map>
#include <unordered_set>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace routing {

using base::E_FAIL;
using base::S_OK;

namespace {

constexpr double kUnlimitedRadius = 10000000.0;
// In metres: on a direction longer than this, fastRecalculate halves its search radius.
constexpr float kLongElementLength = 10000.0f;
constexpr float kAlignmentIndex = 14;  // the table's entry nearest to 20 degrees

/// The same stops in the same order, told apart by their ids.
bool sameStops(const CPStopList& a, const CPStopList& b) {
    if (a.getStopCount() != b.getStopCount()) return false;
    for (int i = 0; i < a.getStopCount(); ++i)
        if (a.getStop(i)->getSequenceNumber() != b.getStop(i)->getSequenceNumber()) return false;
    return true;
}

/// Sines of 256 steps of a full turn: the alignment test and the heading vector read them.
const std::array<float, 256>& sineTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int k = 0; k < 256; ++k) t[k] = static_cast<float>(std::sin(2.0 * std::numbers::pi * k / 256.0));
        return t;
    }();
    return table;
}

// Rounds to the nearest of 256 steps, about 1.4 degrees each. The mask wraps whole turns and
// negative angles alike: -90 degrees is step -64, which becomes 192 and reads -1.
float tableSine(float degrees) {
    const double radians = degrees * std::numbers::pi / 180.0;
    const long index = std::lround(radians * 256.0 / (2.0 * std::numbers::pi));
    return sineTable()[static_cast<std::size_t>(index & 0xFF)];
}

double metresPerUnit() {
    data::CPObjectCache* cache = nullptr;
    // Without the cache one map unit counts as one metre, so callers need no error path.
    if (base::failed(data::getObjectCache(&cache)) || !cache) return 1.0;
    return cache->unitsToMeters(1.0);
}

// The remainder is taken first, so angles more than a turn apart work too: 725 against 0 gives 5,
// and 350 against 0 gives 10.
float foldedDifference(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

/// Motorways and expressways are wide and driven fast: a fix there may lie
/// three times as far from the route before it is pulled onto it or counts
/// as off the route.
constexpr float kMainRoadMultiplier = 3.0f;

/// Clears a flag on every way out of a scope.
struct FlagScope {
    // The destructor writes 0, not the earlier value, so a second scope on the same flag inside
    // the first would clear it too soon. The flag must outlive the scope.
    int& flag;
    explicit FlagScope(int& f) : flag(f) { flag = 1; }
    ~FlagScope() { flag = 0; }
};

// The stop at the vehicle's position: bound as the tracking found it, and
// named by the road there, so that the itinerary's first row says where the
// route starts.
CPStop positionStop(const base::SPDPoint& at, int routeType) {
    CPStop stop = CPStop::atPosition(at, routeType);
    stop.setPositionStop(true);
    return stop;
}

}  // namespace

// Takes the direction's own link or, if that is null, the first link found among its raw
// directions. Without any link the multiplier is 1, so the limits in trackAlongRoute and
// checkOffRoute stay as configured.
float CPMemoryRouteCalculatorImplementation::elementMultiplier(int element) const {
    const directions::CPRefinedDirection& direction = *m_schedule->getItem(element);
    // A direction runs along the road of its first link; stop directions have none.
    data::IDLinkGlobal_t link = direction.getLinkId();
    for (const auto& raw : direction.getRawDirections()) {
        if (link != data::kNullLink) break;
        link = raw->getLinkId();
    }
    if (link == data::kNullLink) return 1.0f;
    return getRoadGraphMgr().getLinkAttributes(link).isMotorwayClass() ? kMainRoadMultiplier : 1.0f;
}

// Takes in one fix: it stores it, tries to pull it onto the route, then onto a road, and notifies
// subscribers unless the code is silent. `position` and `heading` are overwritten when the fix is
// snapped. The result is 1 when the vehicle was found off the route and a recalculation was due,
// whether or not it succeeded, and 0 otherwise.
int CPMemoryRouteCalculatorImplementation::trackPosition(base::SPDPoint* position, float speed, float* heading,
                                                         int code) {
    SPCalcRunState& run = getRunState();
    const CPRouteCalculatorAppConfig& settings = getRouteSettings();
    *heading = std::fmod(*heading, 360.0f);
    if (!run.positionKnown) setLastPosition(*position, speed, *heading);
    // Forgetting the position makes the next fix count as the first one again.
    if (code == kTrackStopped) {
        run.positionKnown = false;
        base::ignoreResult(notifyTracking(0, 0.0, kTrackStopped),
                           "a notice to subscribers, whose handling is their own");
        return 0;
    }
    // Compares the coordinates exactly; a new heading at the same place counts as unchanged. The
    // earlier snap is handed out again, so that a standing vehicle doesn't jump between its
    // snapped and its measured position.
    const bool unchanged = position->x == run.lastPosition.x && position->y == run.lastPosition.y;
    if (unchanged) {
        if (m_snapped) {
            *heading = m_snappedHeading;
            *position = m_snappedPoint;
        }
        // A new route may have arrived while the vehicle stands still. It has no current direction
        // yet, so it is matched here rather than at the next movement.
        if (getCurrentElement() < 0 && run.routeValid && run.tracking) followRoute();
        if (code != kTrackSilent)
            base::ignoreResult(notifyTracking(getCurrentElement(), m_distanceFromRoute, kTrackUnchanged),
                               "a notice to subscribers, whose handling is their own");
        return 0;
    }
    // Must come before the matching and snapping below, which read the fix from the run state and
    // not from the arguments.
    setLastPosition(*position, speed, *heading);
    // Only the road this fix is matched to may be left for a stop at the current position.
    rememberMatchedRoad(kernel::SPObjectRef(), 0.0f, base::SPDPoint());
    if (!run.tracking) return 0;
    // The faster the vehicle, the more reliable its heading and the smaller the allowed deviation:
    // 80 degrees up to 30 km/h, 60 at 60 km/h, and 20 from 120 km/h on.
    const float tolerance = std::clamp(100.0f - speed / 1.5f, 20.0f, 80.0f);
    m_snapped = false;
    int result = 0;
    if (run.routeValid) {
        // A value means that the fix is fully dealt with, notices included. An empty answer means
        // that the road snap and the closing notice below are still to come.
        if (const std::optional<int> done = trackAlongRoute(position, heading, speed, tolerance, code, result)) {
            return *done;
        }
    }
    if (!m_snapped)
        base::ignoreResult(snapToRoad(position, heading, settings.m_pullToRoadsDist, tolerance),
                           "without a road near enough the fix stays as measured, the answer for a fix not snapped");
    if (!run.routeValid) code = kTrackNoRoute;
    if (code != kTrackSilent)
        base::ignoreResult(notifyTracking(getCurrentElement(), m_distanceFromRoute, code),
                           "a notice to subscribers, whose handling is their own");
    return result;
}

// Handles a fix while a route exists: match it to the route, snap it, check whether the vehicle
// has left the route, then look for an arrival. An engaged result ends trackPosition with that
// value; an empty one lets it go on, with `result` as its later answer.
std::optional<int> CPMemoryRouteCalculatorImplementation::trackAlongRoute(base::SPDPoint* position, float* heading,
                                                                          float speed, float tolerance, int code,
                                                                          int& result) {
    SPCalcRunState& run = getRunState();
    const CPRouteCalculatorAppConfig& settings = getRouteSettings();
    followRoute();
    if (!m_routeLine || m_routeLine->getPointCount() < 2) {
        if (code != kTrackSilent)
            base::ignoreResult(notifyTracking(0, 0.0, code), "a notice to subscribers, whose handling is their own");
        return 0;
    }
    const int e = getCurrentElement();
    if (e < 0) return 0;
    const float m = elementMultiplier(e);
    const float pullLimit = m * settings.m_pullToRouteDist;
    // The nearer the fix is to the route, the more its heading may deviate. With a tolerance of
    // 60, a multiplier of 1 and a pull limit of 40 m, the limit is 75 degrees on the line, 45 at
    // 20 m and 15 near 40 m.
    const float angleLimit = m * tolerance * (10.0f / 8.0f - m_distanceFromRoute / pullLimit);
    if (m_headingDifference < angleLimit && m_distanceFromRoute < pullLimit &&
        getRouteType() != kRouteTypeStraightLine) {
        m_snappedHeading = m_routeDirection;
        m_snappedPoint = m_projectedPoint;
        *heading = m_snappedHeading;
        *position = m_snappedPoint;
        m_snapped = true;
        rememberRouteRoad(e);
    } else {
        base::ignoreResult(snapToRoad(position, heading, settings.m_pullToRoadsDist, tolerance),
                           "without a road near enough the fix stays as measured, the answer for a fix not snapped");
    }
    // A configured distance of 0 turns the off-route check off. The flag keeps a fix handled
    // during a recalculation from starting another one.
    if (settings.m_recalcDist > 0.0f && !m_trackingRecalculation) {
        if (const std::optional<int> done = checkOffRoute(e, m, speed, code, result)) return *done;
    }
    // Testing the flag before and after updateReachedStops finds the moment of arrival, so the
    // arrival notice goes out once and not with each later fix.
    if (!run.destinationReached) {
        updateReachedStops();
        if (run.destinationReached) {
            if (code != kTrackSilent)
                base::ignoreResult(notifyTracking(0, 0.0, kTrackDestinationReached),
                                   "a notice to subscribers, whose handling is their own");
            return result;
        }
    }
    return std::nullopt;
}

// Decides from distance, heading and speed whether the vehicle has left the route, and starts the
// recalculation or, after arrival, clears the route. An empty answer lets trackAlongRoute
// continue.
std::optional<int> CPMemoryRouteCalculatorImplementation::checkOffRoute(int e, float m, float speed, int code,
                                                                        int& result) {
    SPCalcRunState& run = getRunState();
    // A position of exactly 0, 0 is treated as no usable fix and doesn't start a recalculation.
    if (run.lastPosition.x == 0.0 && run.lastPosition.y == 0.0) {
        if (code != kTrackSilent)
            base::ignoreResult(notifyTracking(0, 0.0, kTrackUnchanged),
                               "a notice to subscribers, whose handling is their own");
        return 0;
    }
    float limit = m * getRouteSettings().m_recalcDist;
    // The factor turns km/h into metres per second, so a fast vehicle gets one second of driving
    // as extra room: at 100 km/h that is 27 m.
    if (speed > 60.0f) limit += std::floor(speed * 0.278f);
    const bool manoeuvre = m_schedule->getItem(e)->isTurnCode();
    // The heading difference is folded to at most 180 degrees, so 190 can't be exceeded. Away from
    // manoeuvres the heading therefore acts through k alone.
    const float angle = manoeuvre ? 160.0f : 190.0f;
    // Shrinks the allowed distance as the heading turns away from the route. At a manoeuvre a
    // difference of 90 degrees leaves about 0.35 of the limit, elsewhere about 0.70. A k above 1
    // has no effect, because the plain limit is tested as well.
    float k = std::pow((220.0f - m_headingDifference) / 220.0f, 2.0f);
    if (!manoeuvre) k *= 2.0f;
    const float slowest = getRouteType() == kRouteTypePedestrian ? 3.0f : 12.0f;
    // At or below the slowest speed the heading says little, so the plain distance limit decides
    // alone.
    const bool off = limit < m_distanceFromRoute ||
                     (speed > slowest && (k * limit < m_distanceFromRoute || m_headingDifference > angle));
    if (!off) {
        // Back on the route, the flag is cleared so that the next departure is reported again.
        m_offRouteReported = 0;
        return std::nullopt;
    }
    if (!m_offRouteReported) {
        m_offRouteReported = 1;
        if (code != kTrackSilent)
            base::ignoreResult(notifyTracking(e, m_distanceFromRoute, code),
                               "a notice to subscribers, whose handling is their own");
    }
    // `result` is set before the attempt, so trackPosition answers 1 even when the new route is
    // found and the call goes on.
    if (!run.destinationReached && getRouteType() != kRouteTypeStraightLine) {
        result = 1;
        return recalculateFromNearestRoad(e, limit, code);
    }
    // After arrival a vehicle that drives away needs no new route; the old one is cleared instead.
    if (run.destinationReached && limit < m_distanceFromRoute) {
        base::ignoreResult(reset(1, 0), "clearing the route always answers S_OK");
        m_offRouteReported = 0;
        if (code != kTrackSilent)
            base::ignoreResult(notifyTracking(0, 0.0, kTrackResetAfterArrival),
                               "a notice to subscribers, whose handling is their own");
        return result;
    }
    return std::nullopt;
}

// Recalculates only from a road that the vehicle plausibly drives on. It returns 1 when no attempt
// was made or the attempt failed, and an empty answer once the new route is matched.
std::optional<int> CPMemoryRouteCalculatorImplementation::recalculateFromNearestRoad(int e, float limit, int code) {
    SPCalcRunState& run = getRunState();
    SPNearestRoad road;
    IPRoadLocator* locator = getRoadLocator();
    if (!locator || base::failed(locator->findNearestRoad(run.lastPosition, getRouteType(), &road))) return 1;
    // The absolute sine treats both directions of a road alike: a difference of 175 degrees counts
    // as about 5.
    const float across = std::fabs(tableSine(road.direction - static_cast<float>(run.heading)));
    const float roadMetres = static_cast<float>(road.distance * metresPerUnit());
    // The table entry is the sine of about 19.7 degrees. A road from which the last attempt failed
    // is skipped, so that the same calculation isn't repeated with each fix along it; another road
    // or a success lifts this.
    if (across > sineTable()[static_cast<std::size_t>(kAlignmentIndex)] || roadMetres > limit ||
        road.element == m_failedRoad) {
        if (code != kTrackSilent)
            base::ignoreResult(notifyTracking(e, m_distanceFromRoute, code),
                               "a notice to subscribers, whose handling is their own");
        return 1;
    }
    // insertPositionStop takes its binding from this road, so the new route starts on the road
    // tested here.
    m_startRoad = road;
    m_hasStartRoad = true;
    m_trackingRecalculation = 1;
    const HRESULT hr = recalculateRoute(kCalcFast);
    // The earlier snap belonged to the old route. Clearing it lets trackPosition snap the fix
    // anew, and both recalculation flags are lowered before the error check so that neither exit
    // leaves them set.
    m_snapped = false;
    m_trackingRecalculation = 0;
    m_hasStartRoad = false;
    if (base::failed(hr)) {
        m_failedRoad = road.element;
        return 1;
    }
    m_failedRoad = kernel::SPObjectRef();
    // With no current direction, the matching that follows searches the whole new route instead of
    // a window around an index of the old one.
    base::ignoreResult(m_schedule->setCurrent(-1), "a setter of a plain value, which cannot fail");
    followRoute();
    return std::nullopt;
}

// Called with a null road it clears the cached match but keeps m_lastMatchedRoad. For the sequence
// A, none, A, B the previous road is therefore A once B is matched, and the gap leaves no trace.
void CPMemoryRouteCalculatorImplementation::rememberMatchedRoad(const kernel::SPObjectRef& element, float metres,
                                                                const base::SPDPoint& point) {
    SPCachedRoad& cached = getCachedRoad();
    if (!element.isNull() && element != m_lastMatchedRoad) {
        cached.previous = m_lastMatchedRoad;
        m_lastMatchedRoad = element;
    }
    cached.element = element;
    cached.distance = metres;
    cached.projection = point;
}

// Finds the road item under a fix that was pulled to the route. If no raw direction has both a
// usable line and a road element, the cached match stays cleared, as trackPosition left it.
void CPMemoryRouteCalculatorImplementation::rememberRouteRoad(int element) {
    // The road item of the direction that runs nearest to the point the fix was pulled to.
    float best = std::numeric_limits<float>::max();
    kernel::SPObjectRef road;
    for (const auto& raw : m_schedule->getItem(element)->getRawDirections()) {
        const geometry::CPPolylineGeometry* line = raw->getLineGeometry();
        kernel::SPObjectRef candidate;
        if (!line || line->getPointCount() < 2 || base::failed(raw->getRoadElement(&candidate))) continue;
        // Comparing squared distances is enough to find the nearest line.
        const float squared = line->projectPoint(&m_projectedPoint, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (squared < best) {
            best = squared;
            road = candidate;
        }
    }
    if (!road.isNull()) rememberMatchedRoad(road, m_distanceFromRoute, m_projectedPoint);
}

// S_OK means that a road was found, not that the fix was snapped: m_snapped tells that. The limits
// are in degrees and metres.
HRESULT CPMemoryRouteCalculatorImplementation::snapToRoad(base::SPDPoint* position, float* heading,
                                                          float maximumDistance, float maximumAngle) {
    IPRoadLocator* locator = getRoadLocator();
    if (!locator) return E_FAIL;
    SPNearestRoad road;
    const SPCalcRunState& run = getRunState();
    if (base::failed(locator->findNearestRoad(run.lastPosition, getRouteType(), &road))) return E_FAIL;
    const float metres = static_cast<float>(road.distance * metresPerUnit());
    // Here the direction of the road matters: with limits of 20 to 80 degrees, a road reported at
    // 170 degrees to the heading is refused, whereas recalculateFromNearestRoad would accept it.
    if (foldedDifference(road.direction, static_cast<float>(run.heading)) < maximumAngle && metres < maximumDistance) {
        m_snappedHeading = road.direction;
        m_snappedPoint = road.point;
        *heading = m_snappedHeading;
        *position = m_snappedPoint;
        m_snapped = true;
        rememberMatchedRoad(road.element, metres, road.point);
    }
    return S_OK;
}

// Works out how far ahead the new route may rejoin the old one, adapts the stops and calculates.
// The radius doubles with each attempt: with a first distance of 500 and a maximum count of 3 it
// is 500, 1000 and 2000 before the additions below, and the fourth attempt uses the full
// recalculation distance and starts the count again.
HRESULT CPMemoryRouteCalculatorImplementation::fastRecalculate(int resetCount, int unlimited) {
    const int c = std::max(getCurrentElement(), 0);
    const bool onRoute = c < m_schedule->getCount();
    // Metres driven along the route since its third direction.
    const float driven = c > 2 && onRoute
                             ? m_schedule->getItem(c)->getTotalDistance() - m_schedule->getItem(2)->getTotalDistance()
                             : 0.0f;
    if (driven > getFastRecalcResetDistance() || resetCount) m_fastRecalcCount = 0;
    double radius = getFastRecalcFirstDistance() * std::pow(2.0, m_fastRecalcCount);
    ++m_fastRecalcCount;
    if (onRoute && m_schedule->getItem(c)->getDistance() > kLongElementLength) radius /= 2.0;
    radius += m_distanceFromRoute;
    if (unlimited) radius = kUnlimitedRadius;
    // Comes last on purpose of the order: it replaces the radius whatever the steps above made of
    // it, the unlimited one included.
    if (m_fastRecalcCount > getFastRecalcMaxCount()) {
        m_fastRecalcCount = 0;
        radius = getFullRecalcDistance();
    }
    exchangeFastRecalcRadius(radius);
    // A calculation from the position that the navigation asks for keeps the
    // stops it was given when it finds no route: the position stop it placed
    // must not pile up in front of the destination attempt after attempt.
    std::optional<CPStopList> before;
    if (unlimited) before = getStopList();
    const HRESULT hr = [&] {
        const HRESULT r = updateStopsForRecalculation(0, unlimited ? 0 : 1);
        // Only a plain S_OK allows the calculation that builds on the kept legs. Otherwise the
        // whole route is calculated if two stops are left; a position stop left alone means there
        // is nowhere to go, and the route is cleared.
        if (r == S_OK) return calculateAllSegments(1);
        if (getStopCount() >= 2) return calculateRoute();
        getPoiSearcher().clearResults();
        if (getStopCount() == 1 && getStop(0)->isPositionStop())
            base::ignoreResult(reset(1, 1), "clearing the route always answers S_OK");
        return r;
    }();
    if (before && base::failed(hr) && !sameStops(getStopList(), *before)) {
        base::ignoreResult(getStopList().replaceStops(*before), "replacing the whole list cannot fail");
        base::ignoreResult(update(0, 1, getRunState().routeValid), "the update always answers success");
    }
    return hr;
}

// Unlike fastRecalculate, this puts links of the old route on the avoided list and collects no
// preferred links ahead.
HRESULT CPMemoryRouteCalculatorImplementation::recalculateFromPosition() {
    const HRESULT r = updateStopsForRecalculation(1, 0);
    if (base::failed(r)) return r;
    if (getStopCount() < 2) return E_FAIL;
    return calculateAllSegments(1);
}

// A stop direction whose stop has left the list doesn't count as passed here, while
// oldRouteElement does treat it so.
bool CPMemoryRouteCalculatorImplementation::isPassedStopElement(int element) {
    const directions::CPRefinedDirection& direction = *m_schedule->getItem(element);
    if (!direction.isStopDirection()) return false;
    const CPStop* stop = getStopBySequence(direction.getStopNumber());
    return stop && stop->isReached();
}

void CPMemoryRouteCalculatorImplementation::skipPassedWaypoints() {
    const int count = m_schedule->getCount();
    for (int i = std::max(getCurrentElement(), 0); i < count; ++i) {
        const directions::CPRefinedDirection& direction = *m_schedule->getItem(i);
        if (!direction.isStopDirection()) continue;
        // The first stop still to be reached ends the search, so the current direction isn't moved
        // on its account.
        if (!isPassedStopElement(i)) break;
        // A passed stop at direction 4 makes 6 the current one. The loop itself goes on from 5, so
        // a further passed stop moves it again; too close to the end it stays where it is.
        if (i + 2 < count)
            base::ignoreResult(m_schedule->setCurrent(i + 2), "a setter of a plain value, which cannot fail");
    }
}

// Walks ahead from the current direction and returns the one in which the summed length exceeds
// the radius. Starting at 3 with lengths 400, 500 and 300 and a radius of 1000, that is 5. An
// unreached stop ends the walk one direction earlier, which can give -1;
// updateStopsForRecalculation checks for that.
int CPMemoryRouteCalculatorImplementation::oldRouteElement(float radius) {
    // Passed stops have left the stop list by now: a stop direction without its stop was passed too.
    const int count = m_schedule->getCount();
    int index = std::max(getCurrentElement(), 0);
    float sum = 0.0f;
    for (int i = index; i < count; ++i) {
        const directions::CPRefinedDirection& direction = *m_schedule->getItem(i);
        if (direction.isStopDirection()) {
            const CPStop* stop = getStopBySequence(direction.getStopNumber());
            if (stop && !stop->isReached()) return i - 1;
        }
        sum += direction.getDistance();
        index = i;
        if (sum > radius) break;
    }
    return index;
}

// Prepares stops, legs and link lists for a new first leg from the vehicle's position. Passed
// stops go, a position stop comes to the front, and the index of the old route's direction is left
// in m_elementIndex. A failure can be reported after the stop list has already changed, which is
// why callers look at the stop count or restore the list.
HRESULT CPMemoryRouteCalculatorImplementation::updateStopsForRecalculation(int addDrivenLinks, int collectLinksAhead) {
    SPCalcRunState& run = getRunState();
    if (!run.positionKnown) return E_FAIL;
    FlagScope recalculating(m_recalculating);
    // restoreAfterFailedFastLeg puts back what these three hold, so nothing from an earlier run
    // may remain in them.
    m_savedLegNodes.clear();
    m_savedLegLinks.clear();
    m_removedStops.clear();
    // insertPositionStop compares with this count, so it has to be taken before any stop is
    // dropped.
    m_stopsBeforeUpdate = getStopCount();
    CPStopList& stops = getStopList();
    if (stops.getStopCount() == 0) return E_FAIL;
    // Must run while the passed stops are still in the list; once they are removed,
    // isPassedStopElement no longer recognises their directions.
    skipPassedWaypoints();

    const bool stays = firstStopStays();
    if (!stays) {
        dropPassedStops();
    } else if (!m_legNodes.empty()) {
        // The first stop remains a target, so the way from the vehicle to it becomes an additional
        // leg. The empty entries at the front keep the legs in step with the stops.
        m_legNodes.insert(m_legNodes.begin(), std::vector<IDNodeGlobal_t>());
        m_legLinks.insert(m_legLinks.begin(), std::vector<IDLink_t>());
        base::ignoreResult(m_schedule->setCurrent(-1), "a setter of a plain value, which cannot fail");
    }
    if (run.destinationReached) return E_FAIL;
    const HRESULT bound = insertPositionStop();
    if (base::failed(bound)) return bound;

    if (m_legNodes.empty()) return E_FAIL;
    // The later legs are to be kept as they are, so each stop between the first and the last must
    // have its leg calculated already.
    for (int i = 1; i + 1 < stops.getStopCount(); ++i)
        if (!stops.getStop(i)->isLegCalculated()) return E_FAIL;
    if (stops.getStopCount() < 2) return E_FAIL;
    m_nextStopId = stops.getStop(1)->getSequenceNumber();
    getAvoidedLinks().clear();
    getPreferredLinks().clear();

    HRESULT result = S_OK;
    const int index = stays ? 0 : oldRouteElement(static_cast<float>(exchangeFastRecalcRadius(run.fastRecalcRadius)));
    m_elementIndex = index;
    // The last direction is ruled out as well, since no route follows it. The failure is just
    // noted, and the link lists are still filled below.
    if (index < 0 || index >= m_schedule->getCount() - 1) {
        m_elementIndex = 0;
        result = E_FAIL;
    }
    if (collectLinksAhead && preferredLinkFactor() < 1.0f)
        this->collectLinksAhead(*stops.getStop(0), run.fastRecalcRadius);
    if (addDrivenLinks) avoidDrivenLinks();
    return result;
}

// In mode 2 an unreached first stop stays a target; in mode 1 it stays only while the vehicle is
// farther from it than the stop reach distance. A reached stop or an old position stop doesn't
// stay in any mode.
bool CPMemoryRouteCalculatorImplementation::firstStopStays() {
    const SPCalcRunState& run = getRunState();
    const CPRouteCalculatorAppConfig& settings = getRouteSettings();
    CPStop& first = *getStopList().getStop(0);
    const double dx = first.getPosition().x - run.lastPosition.x, dy = first.getPosition().y - run.lastPosition.y;
    const double awayMetres = std::sqrt(dx * dx + dy * dy) * metresPerUnit();
    return !first.isPositionStop() && !first.isReached() &&
           (settings.m_startNavMode == 2 || (settings.m_startNavMode == 1 && awayMetres > settings.m_stopReachDist));
}

// Removes reached stops and old position stops from the front, keeping copies in m_removedStops
// for a later restore.
void CPMemoryRouteCalculatorImplementation::dropPassedStops() {
    CPStopList& stops = getStopList();
    while (stops.getStopCount() > 0 && (stops.getStop(0)->isReached() || stops.getStop(0)->isPositionStop())) {
        m_removedStops.push_back(*stops.getStop(0));
        base::ignoreResult(stops.removeStop(0), "the index lies inside the list, where removing cannot fail");
        // A leg goes only when the stop at its far end is reached too. With A and B reached and C
        // ahead, removing A drops the leg A to B, while removing B keeps the leg to C, the one
        // being driven.
        if (stops.getStopCount() > 0 && stops.getStop(0)->isReached() && !m_legNodes.empty()) {
            m_savedLegNodes.push_back(std::move(m_legNodes.front()));
            m_savedLegLinks.push_back(std::move(m_legLinks.front()));
            m_legNodes.erase(m_legNodes.begin());
            m_legLinks.erase(m_legLinks.begin());
        }
    }
}

// Binds a stop at the vehicle's position and puts it at the front of the list. Binding comes
// first, so a failure doesn't leave an unbound stop in the list.
HRESULT CPMemoryRouteCalculatorImplementation::insertPositionStop() {
    const SPCalcRunState& run = getRunState();
    CPStopList& stops = getStopList();
    const int routeType = stops.getStopCount() > 0 ? stops.getStop(0)->getMode() : getRouteType();
    CPStop position = positionStop(run.lastPosition, routeType);
    if (m_hasStartRoad) {
        SPStopBinding binding;
        binding.element = m_startRoad.element;
        binding.projection = m_startRoad.point;
        position.setBinding(binding);
    }
    const HRESULT bound = bindStop(position);
    if (base::failed(bound)) return bound;
    base::ignoreResult(stops.insertStop(0, position), "inserting at an end of the list cannot fail");
    // True when no stop was dropped and the list has grown. With A and B and start mode 0, the
    // list becomes position, A, B; A is then taken out and the route leads from the position to B.
    if (stops.getStopCount() > m_stopsBeforeUpdate && stops.getStopCount() > 2 &&
        (stops.getStop(1)->isPositionStop() || getRouteSettings().m_startNavMode == 0)) {
        // Kept with the stops left behind, so that a failed fast leg puts it back.
        m_removedStops.push_back(*stops.getStop(1));
        base::ignoreResult(stops.removeStop(1), "the index lies inside the list, where removing cannot fail");
    }
    return bound;
}

void CPMemoryRouteCalculatorImplementation::avoidDrivenLinks() {
    // The route already driven costs more, so that the new one does not lead back along it.
    for (int i = 1; i <= m_elementIndex; ++i) {
        const directions::CPRefinedDirection& direction = *m_schedule->getItem(i);
        if (!direction.isTurnCode()) continue;
        for (const auto& raw : direction.getRawDirections())
            if (raw->getLinkId() != data::kNullLink) getAvoidedLinks().push_back(raw->getLinkId());
    }
    sortLinkArrays();
}

// Searches the road network from the vehicle's road, following it and roads that share its name,
// and puts the links ahead on the preferred list. It also finds how near this road comes to the
// next stop. Without a graph or a bound position nothing is collected.
void CPMemoryRouteCalculatorImplementation::collectLinksAhead(const CPStop& position, double radiusMetres) {
    CPRoadGraphMgr& adapter = getRoadGraphMgr();
    data::CPRoadGraph* graph = adapter.getRoadGraph();
    const SPStopBinding& binding = position.getBinding();
    if (!graph || binding.isEmpty()) return;
    const SPCalcRunState& run = getRunState();
    const float heading = static_cast<float>(run.heading);
    // Sine and cosine of the heading form a unit vector: a heading of 90 gives (1, 0), which is
    // east.
    const float hx = tableSine(heading), hy = tableSine(heading + 90.0f);  // north is +y
    const double radiusUnits = radiusMetres / metresPerUnit();
    // Kept squared, in map units, so that the loop can compare without taking roots. Links up to
    // three times the radius away qualify.
    const double limit = (3.0 * radiusUnits) * (3.0 * radiusUnits);
    float ramp = 3.4028235e38f;
    const CPStop* next = getStopBySequence(m_nextStopId);

    // The roads reached so far, by id; the first is the vehicle's own.
    std::unordered_map<std::uint32_t, CPFCRoadInfo> roads;
    const CPFCRoadInfo start = CPFCRoadInfo::of(binding.element);
    roads.emplace(binding.element.id.value, start);
    IDLink_t own[8];
    if (directions::getRoadElementGraphLinks(graph, binding.element, own, 8) == 0) return;
    std::deque<IDNodeGlobal_t> queue{graph->getEndNode(own[0])};
    std::unordered_set<IDLink_t> visited;
    std::unordered_set<IDNodeGlobal_t> queued{queue.front()};
    while (!queue.empty()) {
        const IDNodeGlobal_t node = queue.front();
        queue.pop_front();
        std::int32_t x = 0, y = 0;
        if (base::failed(graph->getNodePosition(node, &x, &y))) continue;
        // A new road may be joined only where a road already gathered ends, so a crossing halfway
        // along it doesn't lead the search astray.
        const bool roadEnd =
            std::any_of(roads.begin(), roads.end(), [&](const auto& road) { return road.second.isEnd(x, y); });
        const int count = graph->getLinkCount(node);
        for (int j = 0; j < count; ++j) {
            const IDLink_t link = graph->getNodeLink(node, j, data::kAllLevels, nullptr);
            if (link == data::kNullLink || visited.count(link)) continue;
            const kernel::SPObjectRef road = directions::getGraphLinkRoadElement(graph, link);
            if (!roads.count(road.id.value)) {
                if (!roadEnd) continue;
                CPFCRoadInfo info = CPFCRoadInfo::of(road);
                if (!info.sharesNameWith(start)) continue;
                roads.emplace(road.id.value, std::move(info));
            }
            // Marked after the checks above, so a link refused at one node can still be accepted
            // when it is met again from its other end.
            visited.insert(link);
            const double dx = x - run.lastPosition.x, dy = y - run.lastPosition.y;
            // The dot product with the heading is positive for nodes in front of the vehicle. The
            // test looks at the node being visited and limits just the preferred list; the search
            // itself continues behind the vehicle and beyond the radius.
            if (dx * dx + dy * dy <= limit && dx * hx + dy * hy > 0.0) getPreferredLinks().push_back(link);
            if (next) {
                const double nx = x - next->getPosition().x, ny = y - next->getPosition().y;
                ramp = std::min(ramp, static_cast<float>(nx * nx + ny * ny));
            }
            const IDNodeGlobal_t other = graph->getOtherNode(link, node);
            // The insertion tells whether the node is new, so each node enters the queue once and
            // loops in the network end.
            if (other != data::kNullNode && queued.insert(other).second) queue.push_back(other);
        }
    }
    // The value is a squared distance in map units, or the largest float when there is no next
    // stop.
    setPreferenceRampDistance(ramp);
    sortLinkArrays();
}

// Gathers the nodes of the first leg from the front of its array up to the node of the direction
// in m_elementIndex, sorted. The result stays empty without legs or with an index outside the
// schedule.
void CPMemoryRouteCalculatorImplementation::collectOldRouteNodes() {
    m_oldRouteNodes.clear();
    if (m_legNodes.empty() || m_elementIndex < 0 || m_elementIndex >= m_schedule->getCount()) return;
    const auto& nodes = m_legNodes.front();
    const IDNodeGlobal_t node = m_schedule->getItem(m_elementIndex)->getNodeId();
    std::size_t from = nodes.size();
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        if (nodes[k] == node) {
            from = k;
            // For a user node the entry before it is taken as the end of the stretch, unless it is
            // the first entry.
            if (getRoadGraphMgr().isUserNode(node) && k > 0) from = k - 1;
            break;
        }
    }
    // The direction's node isn't part of the leg, so the whole leg is taken, together with that
    // node and the next stop's node.
    if (from == nodes.size()) {
        if (CPStop* next = getStopBySequence(m_nextStopId)) m_oldRouteNodes.push_back(next->getNode());
        m_oldRouteNodes.push_back(node);
        if (nodes.empty()) {
            std::sort(m_oldRouteNodes.begin(), m_oldRouteNodes.end());
            return;
        }
        from = nodes.size() - 1;
    }
    for (std::size_t k = 0; k <= from; ++k) m_oldRouteNodes.push_back(nodes[k]);
    std::sort(m_oldRouteNodes.begin(), m_oldRouteNodes.end());
    // std::unique removes only neighbouring duplicates, so the sort has to come first.
    m_oldRouteNodes.erase(std::unique(m_oldRouteNodes.begin(), m_oldRouteNodes.end()), m_oldRouteNodes.end());
}

// Undoes the changes to legs and stops that dropPassedStops and insertPositionStop recorded. Both
// lists are read backwards because each entry goes in at the front: with A and B saved, B is
// inserted first and A then lands before it.
void CPMemoryRouteCalculatorImplementation::restoreAfterFailedFastLeg() {
    for (std::size_t i = m_savedLegNodes.size(); i-- > 0;) {
        m_legNodes.insert(m_legNodes.begin(), std::move(m_savedLegNodes[i]));
        m_legLinks.insert(m_legLinks.begin(), std::move(m_savedLegLinks[i]));
    }
    m_savedLegNodes.clear();
    m_savedLegLinks.clear();
    CPStopList& stops = getStopList();
    // The position stop was placed at the front, so it has to go before the old stops are put
    // there.
    if (stops.getStopCount() > 0 && stops.getStop(0)->isPositionStop())
        base::ignoreResult(stops.removeStop(0), "the index lies inside the list, where removing cannot fail");
    for (std::size_t i = m_removedStops.size(); i-- > 0;)
        base::ignoreResult(stops.insertStop(0, m_removedStops[i]), "inserting at an end of the list cannot fail");
    m_removedStops.clear();
}

// Reduces the list to a fresh position stop and the stops still to be reached, then recalculates
// the route or just updates it.
HRESULT CPMemoryRouteCalculatorImplementation::removePassedStops(int recalculate) {
    SPCalcRunState& run = getRunState();
    {
        // The inner block ends the flag's scope before recalculateRoute is called.
        FlagScope recalculating(m_recalculating);
        CPStopList& stops = getStopList();
        if (stops.getStopCount() == 0) return E_FAIL;
        // The destination is kept as a target even if it was reached, so the list can't become
        // empty and the stop read for the mode exists.
        stops.getStop(stops.getStopCount() - 1)->setReached(false);
        // Going backwards keeps the indices of the stops not yet visited valid after a removal.
        for (int i = stops.getStopCount() - 2; i >= 0; --i) {
            const CPStop* stop = stops.getStop(i);
            if (stop->isPositionStop() || stop->isReached())
                base::ignoreResult(stops.removeStop(i), "the index lies inside the list, where removing cannot fail");
        }
        CPStop position = positionStop(run.lastPosition, stops.getStop(0)->getMode());
        if (base::failed(bindStop(position))) return E_FAIL;
        base::ignoreResult(stops.insertStop(0, position), "inserting at an end of the list cannot fail");
    }
    if (recalculate) return recalculateRoute(kCalcFull);
    base::ignoreResult(update(0, 1, run.routeValid), "the update always answers success");
    return S_OK;
}

}  // namespace routing
