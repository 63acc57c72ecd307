/*
 * Stores the latest GPS fix and answers a position pulled onto a road or onto the route being
 * followed. A caller passes a fix to `update`, then sets the radius, which in the
 * heading-and-speed matcher also freezes the speed and heading to report, and then asks for the
 * position. Road matching takes the nearest road element or picks among gathered candidate roads;
 * route matching searches a few elements around the current one. Where a lookup finds nothing, the
 * fix itself is the answer.
 */
#include "routing/gps/gps_map_match.h"

#include "data/object_cache.h"
#include "data/object_collection.h"
#include "data/shapes.h"
#include "features/fc_road_el.h"
#include "features/road.h"
#include "features/road_search.h"
#include "geometry/polyline_geometry.h"
#include "platform/os/clock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace routing {

using base::CPSmartPtr;
using base::E_ABORT;
using base::E_FAIL;
using base::S_OK;
using base::SPDPoint;

namespace {

std::atomic<bool> g_matchingOn{true};
// In map units; 0 means not converted yet, and `candidateRadius` fills it on the first call that
// has an object cache.
std::atomic<double> g_candidateRadius{0.0};

constexpr double kPi = 3.14159265358979323846;
/// 1e-4 as the receiver's single-precision value.
constexpr double kStandingHeading = static_cast<double>(0.0001f);
/// Largest heading change (tenths of a degree) a standing receiver's 0 may make.
constexpr double kStandingHeadingTolerance = 100.0;
constexpr std::uint32_t kFreshSentenceMs = 50;
constexpr double kCandidateRadiusMetres = 500.0;
// Compared with the gap between two values in -1..1, not with an angle.
constexpr double kKeepRoadDifference = 0.3;

geometry::CPPolylineGeometry* polylineOf(const CPSmartPtr<data::CPObject>& object) {
    void* line = nullptr;
    if (!object || base::failed(object->queryInterface(data::kClassLine, &line)) || !line) return nullptr;
    return static_cast<data::CPLine*>(line)->getPolyline();
}

/// The nearest point of a line, its squared distance and the segment it lies on.
struct SPNearest {
    double squared = std::numeric_limits<double>::max();
    SPDPoint point;
    int segment = -1;
};

// Projects p on each segment and keeps the closest foot; on a tie the earlier segment stays. For
// (0,0)-(10,0) and p (4,3), t is 0.4, the foot (4,0) and the squared distance 9. An empty line
// leaves the segment at -1, so callers check the point count first.
SPNearest nearestOnLine(const geometry::CPPolylineGeometry& line, const SPDPoint& p) {
    SPNearest best;
    const auto n = line.getPointCount();
    // n is unsigned, so n - 1 would wrap for an empty line. The second condition gives a one-point
    // line its single pass.
    for (std::uint32_t i = 0; i + 1 < n || (n == 1 && i == 0); ++i) {
        const double ax = line.at(i).x, ay = line.at(i).y;
        const double bx = n == 1 ? ax : line.at(i + 1).x, by = n == 1 ? ay : line.at(i + 1).y;
        const double dx = bx - ax, dy = by - ay;
        const double length2 = dx * dx + dy * dy;
        double t = length2 > 0 ? ((p.x - ax) * dx + (p.y - ay) * dy) / length2 : 0.0;
        // Without the clamp the foot could lie beyond the segment's ends.
        t = std::clamp(t, 0.0, 1.0);
        const SPDPoint q(ax + t * dx, ay + t * dy);
        const double d2 = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
        if (d2 < best.squared) best = {d2, q, static_cast<int>(i)};
        if (n == 1) break;
    }
    return best;
}

double candidateRadius(data::CPObjectCache* objects) {
    double r = g_candidateRadius.load();
    if (r < 0.1 && objects) {
        r = objects->metersToUnits(kCandidateRadiusMetres);
        g_candidateRadius.store(r);
    }
    return r;
}

}  // namespace

bool isMapMatchingOn() { return g_matchingOn.load(); }
void setMapMatchingOn(bool on) { g_matchingOn.store(on); }

CPGPSMapMatch::CPGPSMapMatch() {
    // Nothing else here asks for the link again, so a matcher built before the hook is installed
    // works without a route.
    base::ignoreResult(getRouteLink(&m_route),
                       "without a route link m_route stays empty, and matching keeps to the roads");
    base::ignoreResult(data::getObjectCache(&m_pObjects), "the cache manager is made on first use and always answered");
    CPGPSMapMatch::reset();
}

CPGPSMapMatch::~CPGPSMapMatch() = default;

// Leaves the route link, the gathered candidates and the last chosen road in place.
void CPGPSMapMatch::reset() {
    m_firstTick = m_lastTick = 0;
    m_dRadius = 0.0;
    m_positionTag = m_velocityTag = 0;
    m_input = SPDPoint();
    m_dSpeed = m_dHeading = 0.0;
    m_matchedWords[0] = m_matchedWords[1] = 0;
    m_matched = SPDPoint();
    m_dSpeedAtMatch = m_dHeadingAtMatch = 0.0;
}

SPDPoint CPGPSMapMatch::getPosition(bool raw) { return raw ? m_input : m_matched; }

void CPGPSMapMatch::update(const SPDPoint& position, double speed, double heading, int positionTag, int velocityTag) {
    m_positionTag = positionTag;
    m_velocityTag = velocityTag;
    setPosition(position);
    setSpeed(speed);
    setHeading(heading);
}

// With 900 stored, a 0 is dropped; with 60 stored, the change is within 100 and the 0 is taken.
void CPGPSMapMatch::setHeading(double heading) {
    if (heading >= kStandingHeading || std::fabs(heading - m_dHeading) <= kStandingHeadingTolerance)
        m_dHeading = heading;
}

HRESULT CPGPSMapMatch::acceptRadius(double metres) {
    if (!isMapMatchingOn()) {
        m_dRadius = 0.0;
        return E_ABORT;
    }
    m_dRadius = metres;
    m_lastTick = platform::tickCount();
    if (m_firstTick == 0) m_firstTick = m_lastTick;
    // The unsigned difference stays right when the tick counter wraps. A tag of 1000 gives 1 at
    // tick 1049 and 0 at tick 1050.
    return (m_lastTick - static_cast<std::uint32_t>(m_positionTag)) < kFreshSentenceMs ? 1 : 0;
}

SPDPoint CPGPSMapMatch::matchToRoadElement(double) {
    base::ignoreResult(acceptRadius(m_dRadius),
                       "only the radius and the time it records are wanted; with matching off the radius is 0");
    // Set first so that each failing exit below answers the plain fix.
    m_matched = m_input;
    kernel::SPObjectRef reference;
    geometry::CPPOINT point;
    // The search takes whole map units, so the fix is truncated for it; the snap below measures
    // from the full-precision fix.
    if (base::failed(features::findNearestRoadElement(static_cast<int>(m_input.x), static_cast<int>(m_input.y),
                                                      &reference, &point, 0)))
        return m_matched;
    CPSmartPtr<features::CPFCRoadEl> element(new features::CPFCRoadEl());
    if (base::failed(element->setSourceById(reference))) return m_matched;
    if (const auto* line = element->getGeometry(); line && line->getPointCount() > 0)
        m_matched = nearestOnLine(*line, m_input).point;
    return m_matched;
}

SPDPoint CPGPSMapMatch::matchToNearestRoad(double heading) {
    base::ignoreResult(acceptRadius(m_dRadius),
                       "only the radius and the time it records are wanted; with matching off the radius is 0");
    m_matched = m_input;
    CPSmartPtr<data::CPObject> road;
    if (base::failed(chooseRoad(m_input, &road, heading))) return m_matched;
    if (const auto* line = polylineOf(road); line && line->getPointCount() > 0)
        m_matched = nearestOnLine(*line, m_input).point;
    return m_matched;
}

int CPGPSMapMatch::refreshCandidateRoads(const SPDPoint& position) {
    const double r = candidateRadius(m_pObjects);
    // The list serves until the position is 90 % of the radius away from the query centre, that is
    // 450 m for a radius of 500 m.
    if (m_bCandidatesQueried && distance(m_candidateCentre, position) < r - r / 10.0) return 0;
    m_candidateCentre = position;
    m_bCandidatesQueried = true;
    m_candidates.clear();
    if (!m_pObjects) return 1;
    base::SPDRect square;
    square.left = position.x - r;
    square.right = position.x + r;
    square.bottom = position.y - r;
    square.top = position.y + r;
    data::CPCollectionArray regions;
    base::ignoreResult(m_pObjects->getObjectsInRect(square, regions),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    for (std::uint32_t c = 0; c < regions.getSize(); ++c) {
        const auto& region = regions[c];
        if (!region) continue;
        int at = region->getFirstPosition();
        while (at != 0) {
            CPSmartPtr<data::CPObject> object;
            if (base::failed(region->getNext(&at, &object)) || !object) continue;
            void* road = nullptr;
            if (base::failed(object->queryInterface(features::kClassRoad, &road)) || !road) continue;
            const auto* line = polylineOf(object);
            if (!line || line->getPointCount() == 0) continue;
            const double d = std::sqrt(nearestOnLine(*line, position).squared);
            // The square's corners lie about 1.41 radii away, so the true distance is tested too.
            // It is measured from the query centre; `chooseRoad` measures afresh.
            if (d <= r) m_candidates.push_back({object, d});
        }
    }
    return 1;
}

// Keeps the two nearest candidates in one pass, then lets direction decide. With differences of
// 0.5 for the nearest and 0.1 for the second, the second wins; but a nearest road that was the
// last answer and differs by 0.2 stays. On failure neither the output nor the last road changes.
HRESULT CPGPSMapMatch::chooseRoad(const SPDPoint& position, CPSmartPtr<data::CPObject>* out, double heading) {
    refreshCandidateRoads(position);
    struct SPPick {
        const SPCandidate* candidate = nullptr;
        float distance = 1e20f;
        double difference = 0.0;
    } best, second;
    double folded = heading;
    // Opposite headings count as one direction: 2700 folds to 900.
    if (folded > 1799.0) folded -= 1800.0;
    const double c = std::cos(folded * kPi / 1800.0);
    for (const SPCandidate& candidate : m_candidates) {
        const SPDPoint here = position;
        const auto* line = polylineOf(candidate.road);
        if (!line) continue;
        const SPNearest nearest = nearestOnLine(*line, here);
        const float d = static_cast<float>(std::sqrt(nearest.squared));
        if (!(d < best.distance || d < second.distance)) continue;
        // A one-point line makes s and next both 0; its length is then 0 and the direction value
        // falls back to 0 instead of dividing by zero.
        const int s = std::max(nearest.segment, 0);
        const int next = std::min<int>(s + 1, static_cast<int>(line->getPointCount()) - 1);
        const double dx = static_cast<double>(line->at(next).x) - line->at(s).x;
        const double dy = static_cast<double>(line->at(next).y) - line->at(s).y;
        const double length = std::sqrt(dx * dx + dy * dy);
        const double sign = dx * dy > 0 ? 1.0 : -1.0;
        const double value = length > 0 ? dx / length * sign : 0.0;
        const SPPick pick{&candidate, d, std::fabs(c - value)};
        if (d < best.distance) {
            second = best;
            best = pick;
        } else {
            second = pick;
        }
    }
    if (!best.candidate) return E_FAIL;
    const SPPick* answer = &best;
    if (second.candidate && second.difference < best.difference) answer = &second;
    for (const SPPick* kept : {&best, &second}) {
        if (kept->candidate && m_lastRoad && kept->candidate->road.get() == m_lastRoad.get() &&
            kept->difference < kKeepRoadDifference)
            answer = kept;
    }
    // Holding a reference keeps the object alive, so the pointer comparison above cannot meet
    // another road at a reused address.
    m_lastRoad = answer->candidate->road;
    *out = m_lastRoad;
    return S_OK;
}

double CPGPSMapMatch::distance(const SPDPoint& a, const SPDPoint& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// With y pointing up, a positive angle turns counter-clockwise: (1,0) about the origin by 900
// becomes (0,1).
SPDPoint CPGPSMapMatch::rotate(const SPDPoint& point, const SPDPoint& centre, double angle) {
    const double a = angle * kPi / 1800.0;
    const double dx = point.x - centre.x, dy = point.y - centre.y;
    return SPDPoint(centre.x + dx * std::cos(a) - dy * std::sin(a), centre.y + dx * std::sin(a) + dy * std::cos(a));
}

HRESULT CPGPSMM_HeadingAndSpeed::setRadius(double metres) {
    const HRESULT result = acceptRadius(metres);
    // `acceptRadius` stores 0 when matching is off; the caller's value is put back, and
    // `getPosition` tests the switch itself.
    m_dRadius = metres;
    // `getSpeed` and `getHeading` answer these copies, so a later update does not show there until
    // the next call.
    m_dSpeedAtMatch = m_dSpeed;
    m_dHeadingAtMatch = m_dHeading;
    return result;
}

SPDPoint CPGPSMM_HeadingAndSpeed::getPosition(bool raw) {
    if (raw || m_positionTag == 0) return m_input;
    m_matched = m_input;
    if (!isMapMatchingOn() || !m_route || !m_route->mapMatchingSwitch() || !m_route->isRouteValid() ||
        !m_route->hasRouteLine())
        return m_matched;
    const geometry::CPPOINT p{static_cast<std::int32_t>(m_input.x), static_cast<std::int32_t>(m_input.y)};
    geometry::CPPOINT nearest{};
    const float d = nearestRoutePoint(p, &nearest);
    const float r = m_pObjects ? static_cast<float>(m_pObjects->metersToUnits(m_dRadius)) : 0.0f;
    // Both sides are squared map units, so no root is needed. A radius of 0 never snaps.
    if (d < r * r) m_matched = SPDPoint(nearest.x, nearest.y);
    return m_matched;
}

float CPGPSMM_HeadingAndSpeed::nearestRoutePoint(const geometry::CPPOINT& p, geometry::CPPOINT* nearest) {
    float best = std::numeric_limits<float>::max();
    const IPRouteElementList* list = m_route->getElements();
    if (!list) return best;
    const int n = list->getCount();
    const int c = std::max(m_route->getCurrentElement(), 1);
    // The window runs from two elements behind the current one to one ahead and leaves out the
    // list's first and last. With 10 elements and current 5 it covers 3 to 6; a current of -1
    // counts as 1 and covers 1 and 2.
    const int first = c - 2 > 1 ? c - 2 : 1;
    const int end = c + 2 < n - 1 ? c + 2 : n - 1;
    const SPDPoint point(p.x, p.y);
    for (int i = first; i < end && i < n; ++i) {
        const IPRouteElement* element = list->getAt(i);
        const geometry::CPPolylineGeometry* line = element ? element->getLineGeometry() : nullptr;
        if (!line || line->getPointCount() == 0) continue;
        SPDPoint foot;
        const float d = line->projectPoint(&point, &foot, nullptr, nullptr, nullptr, nullptr);
        if (d < best) {
            best = d;
            nearest->x = static_cast<std::int32_t>(foot.x);
            nearest->y = static_cast<std::int32_t>(foot.y);
        }
    }
    return best;
}

}  // namespace routing
