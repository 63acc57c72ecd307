// Progress along the calculated route: which itinerary direction the vehicle
// is on, how far it has come, which stops it has reached, the stretch of the
// route ahead of it and where a new stop fits best.

#include "data/object_cache.h"
#include "geometry/point_geometry.h"
#include "geometry/primitives/measure.h"
#include "routing/calculator/route_calculator.h"
#include "routing/directions/polyline_join.h"
#include "routing/directions/refined_direction.h"
#include "routing/directions/road_piece.h"

#include <algorithm>
#include <cmath>

namespace routing {

using base::E_FAIL;
using base::S_OK;
using directions::CPRefinedDirection;

namespace {

// The search for the lowest score in matchPositionToRoute starts from the largest finite float, so
// the first direction with an ordinary score replaces it.
constexpr float kNoScore = 3.4028235e38f;
constexpr float kFarAway = 10000000.0f;
/// Below this speed (km/h) the heading of a fix is mostly noise.
constexpr double kSlowSpeed = 10.0;
/// A passed stop counts only while the vehicle is still this near (metres) to the direction before it.
constexpr double kReachedStopRange = 200.0;

// kCodeArrive is not among the three codes, so updateReachedStops has to skip that one by itself.
bool isStopItem(CPRefinedDirection& item) {
    const int code = item.getCode();
    return code == directions::kCodeStart || code == directions::kCodeWaypoint || code == directions::kCodeEnd;
}

// Folds three cases into one null answer: a point direction, a missing line and a line without
// vertices. Callers need a single test before they project onto the line or cut it.
const geometry::CPPolylineGeometry* lineOf(const CPRefinedDirection& item) {
    const geometry::CPPolylineGeometry* line = item.isPointDirection() ? nullptr : item.getLineGeometry();
    return line && line->getPointCount() > 0 ? line : nullptr;
}

/// Metres from the route's start to the start of a direction.
float startOf(const CPRefinedDirection& item) { return item.getTotalDistance() - item.getDistance(); }

// Takes the shorter way round the circle: 350 and 10 differ by 340, which folds to 20. There is no
// reduction by whole turns, so both angles must lie within the same 0 to 360 range.
float foldedDegrees(float a, float b) {
    const float d = std::fabs(a - b);
    return d > 180.0f ? 360.0f - d : d;
}

/// The part of a line before (or after) the point on it nearest to `at`.
geometry::CPPolylineGeometry cutAt(const geometry::CPPolylineGeometry& line, const base::CPPOINT& at, bool keepAfter) {
    geometry::CPPolylineGeometry before, after;
    const geometry::CPPointGeometry point(at);
    int single = 0;
    // A failed split gives an empty line, which getRouteAhead recognises by its point count and
    // skips.
    if (base::failed(line.splitAtNearest(&point, &before, &after, &single))) return {};
    return keepAfter ? after : before;
}

base::CPPOINT toPoint(const base::SPDPoint& p) {
    return {static_cast<std::int32_t>(std::lround(p.x)), static_cast<std::int32_t>(std::lround(p.y))};
}

}  // namespace

// Matches the last fix to a direction, then derives everything else from that match. The order
// matters: the travelled distance needs the match, getNextStop reads the current direction set
// here, and the distance to the next waypoint needs the travelled distance. Without a route line
// it fails and leaves the earlier values in place.
HRESULT CPMemoryRouteCalculatorImplementation::updateRouteProgress() {
    if (!m_routeLine) return E_FAIL;
    directions::RefinedDirectionList& items = m_schedule->getItems();
    const SPCalcRunState& run = getRunState();
    const int c = m_schedule->getCurrent();
    float alongItem = 0.0f;
    int b = matchPositionToRoute(run.lastPosition, static_cast<float>(run.heading), run.speed < kSlowSpeed, &alongItem);
    if (b >= 0 && static_cast<std::size_t>(b) < items.size()) {
        // Taken from the matched direction before the roundabout rule below may step back, so the
        // distance stays true to the vehicle's place. A direction with total 1500 and length 400
        // starts at 1100; 120 m along it gives 1220.
        m_travelledDistance = startOf(*items[static_cast<std::size_t>(b)]) + alongItem;
        // A roundabout is announced from the road that enters it, until the
        // vehicle leaves the ring: the road after the exit belongs to the
        // roundabout's direction, and what follows it must be announced.
        CPRefinedDirection& matched = *items[static_cast<std::size_t>(b)];
        // A ring end of 0 holds the announcement back for the whole length of the direction. Once
        // the roundabout's direction is the current one, b equals c and the step back no longer
        // applies.
        const float ringEnd = matched.getRingEnd();
        if (b != c && b > 0 && matched.getCode() == directions::kCodeRoundabout &&
            (ringEnd == 0.0f || alongItem < ringEnd))
            --b;
        if (b != c) base::ignoreResult(m_schedule->setCurrent(b), "a setter of a plain value, which cannot fail");
    }

    const base::SPDPoint& fix = run.lastPosition;
    if (CPStop* next = getNextStop()) {
        const double dx = next->getPosition().x - fix.x, dy = next->getPosition().y - fix.y;
        // The angle is measured against the vector (0, 1), which points along +y. The offsets are
        // cut to whole units first.
        m_bearingToNextStop =
            static_cast<float>(geometry::vectorAngleDegInt(static_cast<int>(dx), static_cast<int>(dy), 0, 1));
        m_distanceToNextStop = static_cast<float>(directions::unitsToMetres(std::hypot(dx, dy)));
        // A straight-line route has no road to measure along, so a stop counts as reached by its
        // direct distance from the fix. updateReachedStops leaves such routes early for the same
        // reason.
        if (getRouteType() == kRouteTypeStraightLine && getRouteSettings().m_waypointReachDist > m_distanceToNextStop) {
            next->setReached(true);
            if (next->getRole() == kStopDestination) getRunState().destinationReached = 1;
        }
    }
    m_distanceToNextWaypoint = m_distanceToNextStop;
    if (getRouteType() != kRouteTypeStraightLine) {
        // Needs m_stopDistances in ascending order. With stops at 500 and 1200 and 500 travelled,
        // upper_bound passes over the equal entry and the answer is 700. Beyond the last entry the
        // direct distance assigned above remains.
        const auto ahead = std::upper_bound(m_stopDistances.begin(), m_stopDistances.end(), m_travelledDistance);
        if (ahead != m_stopDistances.end()) m_distanceToNextWaypoint = *ahead - m_travelledDistance;
    }
    return S_OK;
}

// Scores the directions around the current one and returns the index with the lowest score,
// leaving distance, heading difference, route direction and foot point of the winner in members.
// Direction 0 is not scored; 0 is also the answer when nothing matches, and then the members keep
// the values of the previous fix.
int CPMemoryRouteCalculatorImplementation::matchPositionToRoute(const base::SPDPoint& position, float heading,
                                                                bool slow, float* alongItem) {
    directions::RefinedDirectionList& items = m_schedule->getItems();
    const int n = static_cast<int>(items.size());
    if (n == 0) return 0;
    const int c = m_schedule->getCurrent();
    // With a current direction 5 the window runs from 3 to 8. A negative current direction, as set
    // after a recalculation, opens the whole route to the search.
    int end = c < 0 ? n : c + 3;
    const double unit = directions::metresToUnits(0.1);
    // Scores are in squared map units, so the weight is scaled to them: one unit of offset costs
    // as much as 0.9 square metres. An offset of 10 thus weighs like lying 3 m off the line.
    const double overshootWeight = 90.0 * unit * unit;
    const bool straight = getRouteType() == kRouteTypeStraightLine;
    double bestScore = kNoScore;
    int best = 0;
    float previousDistance = 0.0f, previousOffset = 0.0f;
    for (int i = std::max(c - 2, 1); i < n && i <= end; ++i) {
        CPRefinedDirection& item = *items[static_cast<std::size_t>(i)];
        if (isStopItem(item)) {
            // The vehicle is not matched past a stop it has not reached.
            const CPStop* stop = getStopBySequence(item.getStopNumber());
            // A stop direction whose stop is no longer in the list ends the search just like an
            // unreached one.
            if (!stop || !stop->isReached()) break;
            if (straight) end = std::max(end, i + 2);
        }
        const geometry::CPPolylineGeometry* line = lineOf(item);
        if (!line) {
            // A direction without a line must not use up a place in the window, so the window
            // grows by one.
            ++end;
            continue;
        }
        base::SPDPoint foot;
        float along = 0.0f, azimuth = 0.0f, offset = 0.0f;
        // The result is a squared distance in map units; it goes into the score as it is, and its
        // root is converted to metres for the members.
        const float squared = line->projectPoint(&position, &foot, &along, &azimuth, &offset, nullptr);
        const float dist = static_cast<float>(directions::unitsToMetres(std::sqrt(squared)));
        const float diff = foldedDegrees(azimuth, heading);
        // Past a junction the next direction is nearer, or as near while the
        // fix overshoots the end of the one before: the turn is under way.
        if (i == best + 1 && ((std::fabs(previousDistance - dist) < 3.0f && (previousOffset > 4.0f || offset > 4.0f)) ||
                              previousDistance - dist > 2.0f))
            m_turnHeadingDifference = diff;
        // Above the slow limit a heading 90 degrees off adds 90 to the score, below it just 1.5.
        // The extra 4 for a direction other than the current one keeps the match from flickering
        // between two that fit equally well.
        const double score = squared + (slow ? diff / 60.0f : diff) + (i != c ? 4.0 : 0.0) + offset * overshootWeight;
        // The strict comparison lets the earlier direction win a tie.
        if (score < bestScore) {
            bestScore = score;
            best = i;
            m_distanceFromRoute = dist;
            *alongItem = static_cast<float>(directions::unitsToMetres(along));
            m_headingDifference = diff;
            m_routeDirection = azimuth;
            m_projectedPoint = foot;
            previousDistance = dist;
            previousOffset = offset;
        }
    }
    return best;
}

// Marks stops in two passes: first those whose directions lie before the current one, then those
// ahead that are within reach of the vehicle. It relies on the current direction, the travelled
// distance and the distance from the route, so updateRouteProgress has to run first.
void CPMemoryRouteCalculatorImplementation::updateReachedStops() {
    directions::RefinedDirectionList& items = m_schedule->getItems();
    const int a = m_schedule->getCurrent();
    if (a < 0 || static_cast<std::size_t>(a) >= items.size()) return;
    SPCalcRunState& run = getRunState();
    // Without tracking, the current direction alone is no proof that the vehicle drove there. If
    // the last position is too far from the direction before it, no stop is marked at all.
    if (a > 0 && !run.tracking) {
        float distance = 0.0f;
        items[static_cast<std::size_t>(a) - 1]->projectPoint(run.lastPosition.x, run.lastPosition.y, nullptr, &distance,
                                                             nullptr);
        if (directions::unitsToMetres(distance) > kReachedStopRange) return;
    }
    // The end direction also sets the run's destinationReached flag, even when its stop can't be
    // found in the list.
    auto reach = [&](CPRefinedDirection& item) {
        if (CPStop* stop = getStopBySequence(item.getStopNumber())) stop->setReached(true);
        if (item.getCode() == directions::kCodeEnd) run.destinationReached = 1;
    };
    for (int i = 0; i < a; ++i)
        if (isStopItem(*items[static_cast<std::size_t>(i)])) reach(*items[static_cast<std::size_t>(i)]);
    if (getRouteType() == kRouteTypeStraightLine) return;
    const float stopReach = getRouteSettings().m_stopReachDist;
    for (std::size_t i = static_cast<std::size_t>(a); i < items.size(); ++i) {
        CPRefinedDirection& item = *items[i];
        if (item.getCode() == directions::kCodeArrive) continue;
        if (isStopItem(item)) reach(item);
        // The test comes after the marking, so it decides whether the next direction may still be
        // looked at. With a reach of 50, 1000 travelled and 5 m off the route, a direction ending
        // at 1030 gives 35 and the loop goes on; one ending at 1060 gives 65 and ends it.
        if (stopReach < item.getTotalDistance() - m_travelledDistance + m_distanceFromRoute) break;
    }
}

// Not a plain query: it marks newly reached stops before it looks for the first one left. The
// answer is -1 when all are reached.
int CPMemoryRouteCalculatorImplementation::getFirstUnreachedStop() {
    updateReachedStops();
    for (int i = 0; i < getStopCount(); ++i)
        if (!getStop(i)->isReached()) return i;
    return -1;
}

// The stop number of the current direction is looked up in the stop list, and the stop after it is
// the next one. Without a valid current direction, or when no stop has that number, the first stop
// is taken.
CPStop* CPMemoryRouteCalculatorImplementation::getNextStop() {
    const int c = m_schedule->getCurrent();
    int index = 0;
    if (c >= 0 && c < m_schedule->getCount()) {
        const int number = m_schedule->getItem(c)->getStopNumber();
        for (int i = 0; i < getStopCount(); ++i)
            if (getStop(i)->getSequenceNumber() == number) {
                // For the last stop this index equals the stop count, so callers must be ready for
                // a null answer, as updateRouteProgress is.
                index = i + 1;
                break;
            }
    }
    return getStop(index);
}

// Walks the route leg by leg, finds the direction nearest to the point in each leg and estimates
// the detour through the point. The answer is the list index at which the new stop would split the
// cheapest leg. It is 0 with fewer than two stops, without a valid route or when no leg comes near
// enough.
int CPMemoryRouteCalculatorImplementation::getBestInsertionIndex(const base::SPDPoint& point) {
    directions::RefinedDirectionList& items = m_schedule->getItems();
    if (getStopCount() < 2 || !getRunState().routeValid) return 0;
    int bestLeg = -1;
    double bestDetour = 0.0;
    std::size_t i = 0;
    for (int leg = 0; leg + 1 < getStopCount() && i < items.size(); ++leg) {
        const std::size_t first = i;
        if (isStopItem(*items[i])) ++i;  // the stop that begins the leg
        float nearest = kFarAway, nearestAlong = 0.0f;
        std::size_t nearestItem = items.size();
        // The loop halts on the stop that ends the leg without stepping over it, because the next
        // round takes that same direction as its beginning.
        for (; i < items.size() && !isStopItem(*items[i]); ++i) {
            float distance = 0.0f, along = 0.0f;
            items[i]->projectPoint(point.x, point.y, nullptr, &distance, &along);
            if (distance < nearest) {
                nearest = distance;
                nearestAlong = along;
                nearestItem = i;
            }
        }
        // The leg is passed over but still counted, which keeps leg numbers in step with stop
        // indices.
        if (nearestItem == items.size()) continue;
        // Distances along the route in metres; the point's own distance from it in metres too.
        const double d = directions::unitsToMetres(nearest);
        const double t0 = items[first]->getTotalDistance();
        const double t1 = nearestItem > 0 ? items[nearestItem - 1]->getTotalDistance() : 0.0;
        const double t2 = items[std::min(i, items.size() - 1)]->getTotalDistance();
        const double p = t1 + directions::unitsToMetres(nearestAlong);
        // Treats the leg as a straight line with the point beside it at distance d. For a leg from
        // 0 to 1000 with p at 400 and d at 300, the two ways are 500 and about 671, so the detour
        // is about 171.
        const double detour = std::hypot(p - t0, d) + std::hypot(t2 - p, d) - (t2 - t0);
        if (bestLeg < 0 || detour < bestDetour) {
            bestLeg = leg;
            bestDetour = detour;
        }
    }
    return bestLeg < 0 ? 0 : bestLeg + 1;
}

// Collects the route's pieces from the vehicle's projected point onward until the wanted metres
// are covered. Directions without a line add neither a piece nor any length.
void CPMemoryRouteCalculatorImplementation::getRouteAhead(geometry::CPGeometryCollection* out, double distance) {
    base::ignoreResult(out->clear(), "emptying cannot fail");
    directions::RefinedDirectionList& items = m_schedule->getItems();
    const int c = std::max(m_schedule->getCurrent(), 0);
    double accumulated = 0.0;
    for (std::size_t i = static_cast<std::size_t>(c); i < items.size() && distance > accumulated; ++i) {
        const geometry::CPPolylineGeometry* line = lineOf(*items[i]);
        if (!line) continue;
        // The current direction alone is cut, at the point the last match projected onto the
        // route; later ones are taken from their start.
        geometry::CPPolylineGeometry piece =
            static_cast<int>(i) == c ? cutAt(*line, toPoint(m_projectedPoint), true) : *line;
        if (piece.getPointCount() == 0) continue;
        const double length = piece.getLength();
        // Up to a fifth too much is accepted so that a short remainder isn't cut off. With 1000
        // wanted and 800 collected, a piece of 350 goes in whole, while one of 450 is cut after
        // 200.
        if (distance * 1.2 > accumulated + length) {
            base::ignoreResult(out->appendGeometry(&piece), "fails only for a missing point or when memory runs out");
        } else {
            const double rest = distance - accumulated;
            geometry::CPPointGeometry cut;
            if (base::succeeded(piece.getPointAtDistance(&rest, &cut))) {
                const geometry::CPPolylineGeometry part = cutAt(piece, *cut.getPoint(), false);
                base::ignoreResult(out->appendGeometry(&part),
                                   "fails only for a missing point or when memory runs out");
            }
        }
        // The full length is added even after a cut, which takes the sum to the wanted distance or
        // beyond and ends the loop.
        accumulated += length;
    }
}

bool CPMemoryRouteCalculatorImplementation::getRouteAhead(double distance, geometry::CPPolylineGeometry& out) {
    base::ignoreResult(out.clear(), "emptying cannot fail");
    if (!m_routeLine) return false;
    geometry::CPGeometryCollection pieces;
    getRouteAhead(&pieces, distance);
    geometry::CPGeometry* piece = nullptr;
    // The cast is valid because the overload above puts nothing but polylines into the collection.
    for (HRESULT hr = pieces.first(&piece); base::succeeded(hr) && piece; hr = pieces.next(&piece))
        base::ignoreResult(directions::appendPolyline(out, *static_cast<geometry::CPPolylineGeometry*>(piece), 0),
                           "fails only for a missing point or when memory runs out");
    return out.getPointCount() > 0;
}

// Falls back in three steps: the route line's box, the box around the stops, then the extent of
// the map data. The rectangle belongs to the calculator and is overwritten by the next call, so a
// caller that wants to keep it must copy it.
HRESULT CPMemoryRouteCalculatorImplementation::getRouteExtent(const base::SPDRect** out) {
    if (!m_routeExtent) m_routeExtent = std::make_unique<base::SPDRect>();
    *out = m_routeExtent.get();
    base::CPPOINT min{}, max{};
    if (getRunState().routeValid && m_routeLine && base::succeeded(m_routeLine->getBoundingBox(&min, &max))) {
        // The rectangle takes left, top, right, bottom, and y grows upward, so the larger y is the
        // top.
        m_routeExtent->set(min.x, max.y, max.x, min.y);
    } else if (getStopCount() > 0) {
        // Where the stops' flags are shown; a stop without a measured flag counts by its position.
        base::SPDRect box;
        for (int i = 0; i < getStopCount(); ++i) {
            const CPStop& stop = *getStop(i);
            base::SPDRect flag(stop.getPosition(), stop.getPosition());
            base::ignoreResult(stop.getMarkerExtent(&flag),
                               "without a measured marker the flag is the stop's own position, as set above");
            if (i == 0)
                box = flag;
            else
                box.set(std::min(box.left, flag.left), std::max(box.top, flag.top), std::max(box.right, flag.right),
                        std::min(box.bottom, flag.bottom));
        }
        *m_routeExtent = box;
    } else {
        data::CPObjectCache* cache = nullptr;
        geometry::CPPointGeometry low, high;
        // If the cache or its extent isn't available, the rectangle keeps what it held before and
        // the call still answers S_OK.
        if (base::succeeded(data::getObjectCache(&cache)) && cache && base::succeeded(cache->getExtent(&low, &high)))
            m_routeExtent->set(low.getPoint()->x, high.getPoint()->y, high.getPoint()->x, low.getPoint()->y);
    }
    return S_OK;
}

// The list receives its own copy of the line. A valid route without a line adds nothing and still
// succeeds.
HRESULT CPMemoryRouteCalculatorImplementation::appendRouteLine(CPPolylineList& lines) {
    if (!getRunState().routeValid) return E_FAIL;
    if (m_routeLine) lines.push_back(std::make_unique<geometry::CPPolylineGeometry>(*m_routeLine));
    return S_OK;
}

HRESULT CPMemoryRouteCalculatorImplementation::getRouteTime(float* out) {
    *out = 0.0f;
    if (!getRunState().routeValid || m_schedule->getCount() == 0) return E_FAIL;
    *out = m_schedule->getItem(m_schedule->getCount() - 1)->getScheduleTime();
    return S_OK;
}

HRESULT CPMemoryRouteCalculatorImplementation::insertCurrentPositionStop() {
    const SPCalcRunState& run = getRunState();
    if (!run.positionKnown) return E_FAIL;
    return insertFirstStop(nullptr, run.lastPosition.x, run.lastPosition.y, 0.0, 1);
}

// Keeps the part of a road between one of its ends, given by `point`, and `position`. `point` must
// equal the first or last vertex exactly; otherwise the call fails with `out` already emptied. On
// a closed line both match and the start wins.
HRESULT CPMemoryRouteCalculatorImplementation::clipRoadAtPoint(const base::CPPOINT& point,
                                                               const base::CPPOINT& position,
                                                               const geometry::CPPolylineGeometry& line,
                                                               geometry::CPPolylineGeometry* out) {
    if (!out) return E_FAIL;
    base::ignoreResult(out->clear(), "emptying cannot fail");
    const int n = static_cast<int>(line.getPointCount());
    if (n < 2) return E_FAIL;
    const base::CPPOINT& first = line.getPoints()[0];
    const base::CPPOINT& last = line.getPoints()[n - 1];
    const bool fromStart = point == first;
    if (!fromStart && !(point == last)) return E_FAIL;
    geometry::CPPolylineGeometry before, after;
    if (position == last) {
        // Nothing lies beyond the last vertex.
        before = line;
        after = geometry::CPPolylineGeometry::copyOf(&last, 1);
    } else {
        const geometry::CPPointGeometry at(position);
        int single = 0;
        const HRESULT hr = line.splitAtNearest(&at, &before, &after, &single);
        // The split-at-end code is accepted, since the two parts are still used in that case.
        if (base::failed(hr) && hr != geometry::kGeomErrSplitAtEnd) return E_FAIL;
    }
    *out = fromStart ? before : after;
    return S_OK;
}

// Gives the vector of the segment that starts at the vertex nearest to the point, not scaled to
// unit length. It returns 0 for a line without vertices; a single vertex returns 1 with a zero
// vector.
int CPMemoryRouteCalculatorImplementation::getSegmentDirection(const base::SPDPoint& point,
                                                               const geometry::CPPolylineGeometry& line,
                                                               base::SPDPoint* out) {
    *out = base::SPDPoint(0.0, 0.0);
    const std::uint32_t n = line.getPointCount();
    if (n == 0) return 0;
    const base::CPPOINT* p = line.getPoints();
    double best = kFarAway;
    std::uint32_t nearest = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
        const double dx = p[k].x - point.x, dy = p[k].y - point.y;
        // With equal distances the later vertex wins.
        if (dx * dx + dy * dy <= best) {
            best = dx * dx + dy * dy;
            nearest = k;
        }
    }
    if (n == 1) return 1;
    // The last vertex starts no segment, so the one leading to it is used: with 4 vertices and the
    // nearest at 3, the segment runs from 2 to 3.
    const std::uint32_t from = nearest + 1 < n ? nearest : nearest - 1;
    *out = base::SPDPoint(p[from + 1].x - p[from].x, p[from + 1].y - p[from].y);
    return 1;
}

}  // namespace routing
