/*
 * Turns a raw direction list into the refined items that m_items owns, and answers questions about
 * them by index, distance or position. New content runs from setDirections through build and
 * refineDirections into cleanUp, which folds short turns into their neighbours, post-processes,
 * and then calls sumTotals and markStops. That order matters: merging and removing change what the
 * sums and the stop count run over. The distance queries read the running totals stored on the
 * items, so they are only as current as the last sumTotals or the loaded data. The calculator
 * supplies stops and break options; several steps do without it when it is null.
 */
#include "routing/directions/schedule.h"
#include "routing/directions/road_piece.h"

#include "base/io/archive.h"
#include "data/object_cache.h"
#include "routing/search/graph_knowledge.h"

#include <algorithm>
#include <cmath>

namespace directions {

using base::E_FAIL;
using base::S_OK;

namespace {

constexpr float kShortestTurnMetres = 10.0f;
constexpr int kSmallTownLimit = 5000;
constexpr int kTownLimit = 10000;
constexpr double kFarAway = 1e14;

/// Codes that a short turn keeps: roundabouts and their exits, U-turns, stop connections.

bool keepsShortTurn(int code) { return code == 29 || code == 30 || code == 18 || code == 31 || code == 5 || code == 4; }

constexpr int kCodeFirstBreak = 12;
constexpr int kCodeGeneralBreak = 15;
constexpr int kCodeRestAndMeal = 17;

// Code 17 lies outside the range, so a break that an earlier call turned into 17 is passed over by
// a later call.
bool isMergedBreak(int code) { return code >= kCodeFirstBreak && code <= kCodeGeneralBreak; }

/// Break merging over a list that owns its items; a joined break leaves the list.
template <class D>
HRESULT mergeBreaksIn(std::vector<std::unique_ptr<D>>& list, routing::IGraphKnowledge* calculator) {
    if (list.size() < 2 || !calculator) return S_OK;
    const routing::CPPostCalcOptions& options = calculator->getPostCalcOptions();
    const float halfInterval = static_cast<float>(options.getBreakInterval() / 2);
    std::vector<bool> joined(list.size(), false);
    // The break that takes the joins, and the driving time at the end of the last break met: after a join
    // the dropped break stays the one to measure from, but only the kept one changes.
    D* kept = nullptr;
    float lastEnd = 0.0f, keptDuration = 0.0f, running = 0.0f;
    for (std::size_t i = 0; i < list.size(); ++i) {
        D& item = *list[i];
        // The item's own time is added before the test, so the gap between two breaks runs from
        // the end of one to the end of the next and includes the second break's own time.
        running += item.getTime();
        const int code = item.getCode();
        if (!isMergedBreak(code)) continue;
        // With a half interval of 60 and breaks ending at 100, 140 and 190, the second joins the
        // first (40) and the third joins too (50), because lastEnd has moved to 140, although the
        // third ends 90 after the kept one.
        if (kept && running - lastEnd < halfInterval) {
            if (kept->getCode() != code)
                base::ignoreResult(kept->setCode(kCodeRestAndMeal), "a setter of a plain value, which cannot fail");
            // The duration comes from the options for each code, not from the items' times, and
            // the longest one met so far wins.
            keptDuration = std::max(keptDuration, options.getBreakDuration(code));
            base::ignoreResult(kept->setTime(keptDuration), "a setter of a plain value, which cannot fail");
            joined[i] = true;
        } else {
            kept = &item;
            keptDuration = options.getBreakDuration(code);
        }
        lastEnd = running;
    }
    // Erasing from the back keeps the lower indices in line with the flags in joined.
    for (std::size_t i = list.size(); i-- > 0;)
        if (joined[i]) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    return S_OK;
}

// Exact equality, without tolerance: it finds points that were copied from the same coordinates,
// not points that merely lie close.
bool samePoint(const geometry::CPPOINT& a, const geometry::CPPOINT& b) { return a.x == b.x && a.y == b.y; }

std::int64_t squaredDistance(const geometry::CPPOINT& a, const geometry::CPPOINT& b) {
    // The coordinates are widened before the subtraction, since both the difference and its square
    // can leave 32 bits: 100000 units apart already squares to 10^10.
    const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x, dy = static_cast<std::int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

/// Stop items and the connections of a stop to its road have no road of their own to name.
bool namesNoRoad(int code) {
    return code == kCodeStart || code == kCodeWaypoint || code == kCodeEnd || code == kCodeArrive || code == kCodeReach;
}

}  // namespace

CPSchedule::CPSchedule() { m_items.reserve(128); }

CPSchedule::~CPSchedule() { clear(); }

void CPSchedule::clear() { m_items.clear(); }

// Hands out the schedule's own list, not a copy. The pointer is good as long as the schedule
// lives, and changes made through it do not update totals or stop numbers.
HRESULT CPSchedule::getItemsOut(RefinedDirectionList** out) {
    if (!out) return E_FAIL;
    *out = &m_items;
    return S_OK;
}

HRESULT CPSchedule::setStopList(void* stops) {
    m_stopList = stops;
    return S_OK;
}

HRESULT CPSchedule::mergeBreaks(RawDirectionList& list) { return mergeBreaksIn(list, m_calculator); }

HRESULT CPSchedule::mergeBreaks(RefinedDirectionList& list) { return mergeBreaksIn(list, m_calculator); }

HRESULT CPSchedule::collectTrafficNames(std::vector<SPTrafficName>& out) {
    const TrafficNameLookup& lookup = features::trafficNameLookup();
    if (!lookup) return E_FAIL;
    for (int i = 0; i < getCount(); ++i) {
        const geometry::CPPolylineGeometry* line = getItem(i)->getLineGeometry();
        if (line && line->getPointCount() > 0) collectDirectionTrafficNames(*getItem(i), i, lookup, out);
    }
    return S_OK;
}

// Walks the raw items in driving order, asks the lookup for the name of each road element in the
// direction driven, and maps each piece's two end points to indices in the direction's whole line.
// The caller must have checked that the direction has a line with points, because it is
// dereferenced at once.
void CPSchedule::collectDirectionTrafficNames(const CPRefinedDirection& direction, int index,
                                              const TrafficNameLookup& lookup, std::vector<SPTrafficName>& out) {
    const geometry::CPPolylineGeometry& line = *direction.getLineGeometry();
    const int pointCount = static_cast<int>(line.getPointCount());
    std::vector<SPTrafficName> names;
    base::CPString last(u"_");
    geometry::CPPOINT previousEnd{};
    for (const auto& raw : direction.getRawDirections()) {
        const geometry::CPPolylineGeometry* piece = raw->getLineGeometry();
        if (raw->isPointDirection() || !piece || piece->getPointCount() == 0) {
            const SPDirectionPoint at = positionOf(*raw);
            // A point item has no line to end, so its position stands in as the place where the
            // next piece is expected to begin; the cast brings it to the whole units that
            // samePoint compares.
            previousEnd = {static_cast<std::int32_t>(at.x), static_cast<std::int32_t>(at.y)};
            continue;
        }
        geometry::CPPOINT a = piece->getPoints()[0], b = piece->getPoints()[piece->getPointCount() - 1];
        // A piece may be stored against the driving direction. If its last point is where the
        // previous item ended, the ends are swapped, so that a is where the piece is entered and b
        // where it is left.
        if (samePoint(b, previousEnd)) std::swap(a, b);
        kernel::SPObjectRef element;
        geometry::CPPolylineGeometry elementLine;
        if (!namesNoRoad(raw->getCode()) && base::succeeded(raw->getRoadElement(&element)) &&
            base::succeeded(getRoadElementLine(element, &elementLine)) && elementLine.getPointCount() >= 2) {
            const geometry::CPPOINT& first = elementLine.getPoints()[0];
            // The element counts as driven forward when its first point is at least as near to the
            // entry a as to the exit b. With the first point at x = 0, a at 10 and b at 90, 8100
            // >= 100 gives forward; a tie is forward too.
            const bool forward = squaredDistance(first, b) >= squaredDistance(first, a);
            base::CPString name;
            if (base::succeeded(lookup(element, forward, name)) && !name.isEmpty()) {
                // A new stretch starts with an inverted range, first = pointCount and last = 0, so
                // the first matching point sets both ends. The same name again extends the open
                // stretch, even across pieces without a name, because last changes only when a
                // name is found.
                if (name != last) names.push_back({name, index, pointCount, 0});
                SPTrafficName& current = names.back();
                for (int k = 0; k < pointCount; ++k) {
                    if (!samePoint(line.getPoints()[k], a) && !samePoint(line.getPoints()[k], b)) continue;
                    current.firstPoint = std::min(current.firstPoint, k);
                    current.lastPoint = std::max(current.lastPoint, k);
                }
                last = name;
            }
        }
        previousEnd = b;
    }
    // Only stretches covering at least two different points are handed out. One that matched no
    // point still has its inverted range, and one that matched a single point has equal ends; both
    // drop out here.
    for (SPTrafficName& name : names)
        if (name.firstPoint < name.lastPoint) out.push_back(std::move(name));
}

HRESULT CPSchedule::setDirections(const RawDirectionList& raw) {
    clear();
    base::ignoreResult(
        build(raw, 0),
        "an empty raw list leaves the schedule empty, and setting the directions answers 0 all the same");
    // build resets the index only on its successful path, so this call covers the case where the
    // refinement failed.
    base::ignoreResult(setCurrent(-1), "a setter of a plain value, which cannot fail");
    return S_OK;
}

HRESULT CPSchedule::build(const RawDirectionList& raw, int) {
    m_items.clear();
    // A failed refinement may have left items behind, so the list is emptied again before E_FAIL
    // goes back.
    if (base::failed(refineDirections(raw, m_items, 1))) {
        m_items.clear();
        return E_FAIL;
    }
    base::ignoreResult(setCurrent(-1), "a setter of a plain value, which cannot fail");
    base::ignoreResult(cleanUp(m_items), "teardown: nothing is left to undo when letting go fails");
    return S_OK;
}

HRESULT CPSchedule::setCurrent(int index) {
    // m_currentItem belongs to the current index: it starts again at 0 on a change and survives
    // when the same index is set twice.
    if (index != m_current) {
        m_currentItem = 0;
        m_current = index;
    }
    return S_OK;
}

// The item gets a plain pointer back to this schedule and the calculator known at this moment.
// setCalculator does not pass a later one on to items already attached, so it has to be called
// first.
void CPSchedule::attach(CPRefinedDirection& direction) {
    direction.setDirectionList(this);
    direction.setStopManager(m_calculator);
    direction.setTextForm(isDeviceForm() ? DirectionTextForm::device : DirectionTextForm::pc);
}

int CPSchedule::indexOf(const CPRefinedDirection* item) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item) return static_cast<int>(i);
    return -1;
}

CPRefinedDirection* CPSchedule::getPrevious(const CPRefinedDirection* item) const {
    const int i = indexOf(item);
    return i > 0 ? getItem(i - 1) : nullptr;
}

CPRefinedDirection* CPSchedule::getNext(const CPRefinedDirection* item) const {
    const int i = indexOf(item);
    // The check for i >= 0 matters: an item that is not in the list has index -1, and without it
    // the first item would be returned as its next.
    return i >= 0 && i + 1 < getCount() ? getItem(i + 1) : nullptr;
}

HRESULT CPSchedule::replaceItems(RefinedDirectionList list) {
    clear();
    for (auto& item : list) {
        attach(*item);
        m_items.push_back(std::move(item));
    }
    return S_OK;
}

HRESULT CPSchedule::removeRange(int a, int b) {
    // The order is tested before the clamping. Of 5 items, -2 to 9 removes all of them, while 7 to
    // 9 becomes 7 to 4, removes nothing and still answers S_OK.
    if (b < a) return E_FAIL;
    a = std::max(a, 0);
    b = std::min(b, getCount() - 1);
    if (a <= b) m_items.erase(m_items.begin() + a, m_items.begin() + b + 1);
    return S_OK;
}

HRESULT CPSchedule::prependRefined(const RawDirectionList& raw) {
    RefinedDirectionList front;
    base::ignoreResult(refineDirections(raw, front, 0),
                       "fails only for an empty raw list, which adds nothing in front; the items kept stay");
    // The directions kept were cleaned up when they were made. The passes are
    // not idempotent (a second one folds the straight runs after roundabouts
    // and quiet junctions away), so only the new ones are cleaned; the totals
    // and the stops run over the whole itinerary.
    std::swap(m_items, front);
    // cleanUp post-processes only when it is given m_items, and its sums and stop marks run over
    // m_items as well, so the new items must sit there while it runs. The swap after it puts the
    // kept items back and leaves the cleaned ones in front.
    base::ignoreResult(cleanUp(m_items), "teardown: nothing is left to undo when letting go fails");
    std::swap(m_items, front);
    m_items.insert(m_items.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
    sumTotals();
    markStops();
    m_items.shrink_to_fit();
    base::ignoreResult(setCurrent(-1), "a setter of a plain value, which cannot fail");
    return S_OK;
}

int CPSchedule::indexAtDistance(double d) const {
    // The comparison is strict, so a distance exactly at the end of one direction belongs to the
    // next: with totals of 100, 350 and 600, 99 gives 0, 100 gives 1 and 600 gives 2 as the last
    // index. An empty schedule gives -1.
    for (int i = 0; i < getCount(); ++i)
        if (getItem(i)->getTotalDistance() > d) return i;
    return getCount() - 1;
}

HRESULT CPSchedule::getBoundsFromDistance(SPDirectionPoint* min, SPDirectionPoint* max, double d) const {
    if (!min || !max) return E_FAIL;
    const int first = indexAtDistance(d);
    *min = {};
    *max = {};
    // This happens only for an empty schedule; a distance past the end yields the box of the last
    // direction.
    if (first < 0) return E_FAIL;
    bool any = false;
    for (int i = first; i < getCount(); ++i) {
        SPDirectionPoint lo, hi;
        if (base::failed(getItem(i)->getBoundingBox(&lo, &hi))) continue;
        // The first box found replaces the zeros instead of being joined with them; otherwise the
        // point (0, 0) would always be part of the result.
        if (!any) {
            *min = lo;
            *max = hi;
            any = true;
            continue;
        }
        min->x = std::min(min->x, lo.x);
        min->y = std::min(min->y, lo.y);
        max->x = std::max(max->x, hi.x);
        max->y = std::max(max->y, hi.y);
    }
    return S_OK;
}

void CPSchedule::removeItemMerging(int index, int intoNext) {
    if (index < 0 || index >= getCount()) return;
    const int target = intoNext ? index + 1 : index - 1;
    if (target < 0 || target >= getCount()) return;
    CPRefinedDirection& from = *getItem(index);
    CPRefinedDirection& into = *getItem(target);
    std::vector<std::unique_ptr<CPDirection>> raw = from.takeRawDirections();
    if (intoNext) {
        // Items going to the front of the next direction are merged last one first, so that 1, 2,
        // 3 end up there in driving order.
        for (auto it = raw.rbegin(); it != raw.rend(); ++it)
            base::ignoreResult(into.merge(std::move(*it), true), kMergeKeepsSums);
    } else {
        for (auto& item : raw) base::ignoreResult(into.merge(std::move(item), false), kMergeKeepsSums);
    }
    // The references from and into point at objects that the list owns, so the erase has to come
    // after the last merge.
    m_items.erase(m_items.begin() + index);
}

HRESULT CPSchedule::assignSecondSettlements(int smallTowns) {
    // Only the low byte counts as the flag: 0x100 selects the limit of 10000, 1 that of 5000.
    const int limit = (smallTowns & 0xFF) ? kSmallTownLimit : kTownLimit;
    data::IDObject_t big = 0;
    for (auto& d : m_items) {
        const data::IDObject_t id = d->getObjectId();
        if (id == 0) continue;
        // The id is set before big is updated, so a large settlement names the one before it, not
        // itself. With sizes 20000, 800, 12000 and 500 at the 10000 limit, the second and third
        // items get the first's id and the fourth gets the third's. Items without an id neither
        // receive one nor reset big.
        if (big != 0) d->setSecondSettlementId(big);
        if (d->getSettlementSize() > limit) big = id;
    }
    return S_OK;
}

HRESULT CPSchedule::cleanUp(RefinedDirectionList& list) {
    const int n = static_cast<int>(list.size());
    // Evaluated anew at every use, so an item that has just taken over a neighbour's raw items is
    // judged by its state after the merge. A turn of exactly 10 m is kept.
    auto marked = [&](int i) {
        CPRefinedDirection& d = *list[static_cast<std::size_t>(i)];
        return d.getDistance() < kShortestTurnMetres && d.isTurnCode() && !keepsShortTurn(d.getStoredCode());
    };
    std::vector<char> removed(static_cast<std::size_t>(std::max(n, 0)), 0);
    // The point a manoeuvre falls back on is where the itinerary begins: the first item's own point (a stop's
    // position), not its manoeuvre point, which nothing may have set yet.
    SPDirectionPoint p;
    if (n > 0) {
        const SPDirectionGeometry first = list[0]->getGeometryPtr();
        if (first.point) {
            p = *first.point;
        } else if (first.line && first.line->getPointCount() > 0) {
            p = {static_cast<double>(first.line->getPoints()[0].x), static_cast<double>(first.line->getPoints()[0].y)};
        }
    }
    // The first and last items are never removed, so both neighbours a and b exist for every item
    // looked at.
    for (int i = 1; i + 1 < n; ++i) {
        if (!marked(i)) continue;
        removed[static_cast<std::size_t>(i)] = 1;
        CPRefinedDirection& a = *list[static_cast<std::size_t>(i - 1)];
        CPRefinedDirection& d = *list[static_cast<std::size_t>(i)];
        CPRefinedDirection& b = *list[static_cast<std::size_t>(i + 1)];
        std::vector<std::unique_ptr<CPDirection>> raw = d.takeRawDirections();
        // The short item goes back into A only when A is not a short turn itself and B is no turn.
        // Otherwise it goes to the front of B, which also carries a run of short turns forward
        // until an item takes them all.
        if (!marked(i - 1) && !b.isTurnCode()) {
            for (auto& item : raw) base::ignoreResult(a.merge(std::move(item), false), kMergeKeepsSums);
        } else {
            for (auto it = raw.rbegin(); it != raw.rend(); ++it)
                base::ignoreResult(b.merge(std::move(*it), true), kMergeKeepsSums);
        }
        // The way onto the road from a stop beside it is no road the driver turns from: after it, B keeps the
        // turn it has on the road itself, as a merge after it does.
        //
        //      stop *               the leg's begin: a straight line from the stop to the road
        //            `-.
        //      ====road=+==D==+====B====>
        //
        SPJunctionTurn turn;
        const bool fromRoad = !a.isPointDirection() && a.getCode() != kCodeReach;
        // With D dropped, the turn told at B is measured from A, so that it describes the whole
        // change of direction and not just the last part of it.
        if (fromRoad && base::succeeded(angleBetween(a, b, &turn)))
            base::ignoreResult(b.setSide(turn.angle, turn.side), "a setter of a plain value, which cannot fail");
        SPDirectionPoint onA, junction, onB;
        if (base::succeeded(nearestEnds(a, b, &onA, &junction, &onB))) {
            // A junction at (0, 0) counts as not found. B then takes the last junction that was
            // found in this pass, or the beginning of the itinerary if there was none yet.
            if (junction.x == 0.0 && junction.y == 0.0) {
                b.setManoeuvrePoint(p);
            } else {
                p = junction;
            }
        }
    }
    // Removal waits until the loop above is done, since that loop and the flags address the items
    // by their original index; going backwards keeps the remaining indices right.
    for (int i = n - 1; i >= 0; --i)
        if (removed[static_cast<std::size_t>(i)]) list.erase(list.begin() + i);
    notifyStopsChanged();
    const HRESULT hr = &list == &m_items ? postProcess() : S_OK;
    sumTotals();
    markStops();
    return hr;
}

// Each total includes the item itself: lengths of 100, 250 and 250 store 100, 350 and 600. The
// distance queries subtract an item's own length to get its start.
void CPSchedule::sumTotals() {
    float cost = 0.0f, distance = 0.0f, time = 0.0f;
    for (auto& d : m_items) {
        cost += d->getCost();
        distance += d->getDistance();
        time += d->getTime();
        d->setTotalCost(cost);
        d->setTotalDistance(distance);
        d->setScheduleTime(time);
    }
}

void CPSchedule::markStops() {
    int counter = -1;
    int number = -1;
    for (auto& d : m_items) {
        if (d->isStopDirection()) {
            // Stops are matched purely by order: the nth stop direction belongs to the
            // calculator's nth stop, counted from 0. A stop direction lost or added shifts all
            // that follow.
            ++counter;
            const routing::CPStop* stop = m_calculator ? m_calculator->getStop(counter) : nullptr;
            if (stop) {
                number = stop->getSequenceNumber();
                switch (stop->getRole()) {
                case routing::kStopStart:
                    base::ignoreResult(d->setCode(kCodeStart), "a setter of a plain value, which cannot fail");
                    break;
                case routing::kStopDestination:
                    base::ignoreResult(d->setCode(kCodeEnd), "a setter of a plain value, which cannot fail");
                    break;
                case routing::kStopWaypoint:
                case routing::kStopWithStay:
                    base::ignoreResult(d->setCode(kCodeWaypoint), "a setter of a plain value, which cannot fail");
                    break;
                default:
                    break;
                }
            }
        }
        // Directions between stops carry the number of the last stop passed; it is -1 until a
        // first stop is found.
        d->setStopNumber(number);
    }
}

void CPSchedule::notifyStopsChanged() {
    if (m_calculator) m_calculator->notifyStopsChanged();
}

int CPSchedule::measurePosition(const base::SPDPoint& position, double tolerance, double* result, int fromCurrent) {
    // A current index of -1, meaning none is set, measures from the first item.
    const int s = std::max(fromCurrent ? m_current : 0, 0);
    if (s >= getCount()) return 0;
    double best = kFarAway;
    double bestAlong = 1e7;
    int bestIndex = -1;
    int near = 0;
    // The last item is not tested as a candidate.
    for (int i = s; i < getCount() - 1; ++i) {
        CPRefinedDirection& d = *getItem(i);
        const geometry::CPPolylineGeometry* line = d.getLineGeometry();
        if (!line || line->getPointCount() < 2) continue;
        SPDirectionPoint lo, hi;
        if (base::failed(d.getBoundingBox(&lo, &hi))) continue;
        // A cheap test before the projection: a line whose box, widened by the tolerance, does not
        // contain the position cannot lie within the tolerance.
        if (position.x < lo.x - tolerance || position.x > hi.x + tolerance || position.y < lo.y - tolerance ||
            position.y > hi.y + tolerance)
            continue;
        base::SPDPoint foot;
        float along = 0.0f;
        const double d2 = line->projectPoint(&position, &foot, &along, nullptr, nullptr, nullptr);
        // projectPoint's value is compared as a square, hence the squared tolerance.
        if (d2 < tolerance * tolerance) near = 1;
        if (d2 < best) {
            best = d2;
            bestIndex = i;
            bestAlong = along;
        }
    }
    // The result is written for the nearest candidate even when it lies outside the tolerance, so
    // the caller has to look at the return value too. For lengths of 100, 200 and 300, measured
    // from item 1 with the position on item 2, the runs before are 300 and 100, which puts 200 in
    // front of the way along item 2.
    if (bestIndex >= 0 && result) {
        // The runs before the two directions, so that a position in a later
        // direction counts the whole of the current one.
        *result = std::sqrt(best) + unitsToMetres(bestAlong) +
                  (getItem(bestIndex)->getTotalDistance() - getItem(bestIndex)->getDistance()) -
                  (getItem(s)->getTotalDistance() - getItem(s)->getDistance());
    }
    return near;
}

HRESULT CPSchedule::serialize(base::CPArchive& archive) {
    HRESULT hr = S_OK;
    if (archive.isStoring()) {
        archive << static_cast<std::int32_t>(m_items.size());
        for (auto& d : m_items) hr = d->serialize(archive);
        return hr;
    }
    clear();
    std::int32_t n = 0;
    archive >> n;
    for (std::int32_t i = 0; i < n; ++i) {
        auto d = std::make_unique<CPRefinedDirection>();
        hr = d->serialize(archive);
        if (base::failed(hr)) return hr;
        // Attaching is part of loading, because the pointers to the schedule and the calculator
        // belong to this process and have to be set on every new item.
        attach(*d);
        m_items.push_back(std::move(d));
    }
    return hr;
}

}  // namespace directions
