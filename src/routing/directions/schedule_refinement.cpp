// The refinement of the raw direction list into one direction for each
// decision point, and the passes that join or drop directions that would
// confuse the driver.

#include "config/flavour.h"
#include "data/object_cache.h"
#include "geometry/primitives/measure.h"
#include "routing/directions/polyline_join.h"
#include "routing/directions/road_piece.h"
#include "routing/directions/schedule.h"
#include "routing/search/graph_knowledge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace directions {

using base::E_FAIL;
using base::S_OK;
using geometry::CPPOINT;
using routing::IDLink_t;

/// The links a raw item may leave its start node by, and what the refinement reads of them.
struct SPJunctionLinks {
    // Borrowed from the calculator, and needed before lineOf is called.
    const routing::CPRoadGraphMgr* graph = nullptr;
    // Only the first count entries of both arrays are filled by the graph.
    IDLink_t links[routing::kMaxAdjacentLinks] = {};
    data::IDNodeGlobal_t nodes[routing::kMaxAdjacentLinks] = {};
    int count = 0;
    data::IDNodeGlobal_t node = data::kNullNode;

    // Requiring two points lets callers read the first point and take a heading without further
    // tests.
    bool lineOf(IDLink_t link, geometry::CPPolylineGeometry* line) const {
        const kernel::SPObjectRef element = graph->getLinkRoadElement(link);
        return !element.isNull() && base::succeeded(getRoadElementLine(element, line)) && line->getPointCount() >= 2;
    }
};

namespace {

constexpr int kCodeKeepLeft = 26;
constexpr int kCodeKeepRight = 27;
constexpr int kCodeKeepMiddle = 28;
constexpr int kCodeSlightLeft = 22;
constexpr int kCodeSlightRight = 23;
constexpr int kCodeSharpLeft = 24;
constexpr int kCodeSharpRight = 25;
constexpr int kCodeRoundaboutRoad = 30;
// Lives only between analysis and convertCode31, which turns it into the roundabout code for
// directions between the first and the last.
constexpr int kCodeSlipRoad = 31;
// An internal verdict of classifyJunction: the road goes on and nothing rivals it. Later passes
// replace it by 1, so it is a working value and not an instruction.
constexpr int kCodeNoCompetitor = 32;
constexpr float kLongDirectionMetres = 25000.0f;

// Two directions on one street: both roads carry a name or a route number
// and it reads the same. Roads without either share only the words that
// stand in for a name, which make no street of them.
bool sameRoadName(CPRefinedDirection& a, CPRefinedDirection& b) {
    if (a.getRoadTextKind() == kRoadTextNone || b.getRoadTextKind() == kRoadTextNone) return false;
    // Zeroed buffers make a failed read an empty text, and the test below refuses an empty first
    // name, so two unreadable names never match.
    char16_t first[256] = {}, second[256] = {};
    base::ignoreResult(a.getRoadName(first, 256),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    base::ignoreResult(b.getRoadName(second, 256),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    return first[0] != 0 && std::u16string_view(first) == std::u16string_view(second);
}

// Classes from 8 up are laid over those from 1 up, so that both ranges compare on one scale: 8
// becomes 1 and 12 becomes 5, while 7 stays 7.
int foldClass(int c) { return c >= 8 ? c - 7 : c; }
int fold180(int angle) { return angle > 180 ? angle - 360 : angle; }
double fold180(double angle) { return angle > 180.0 ? angle - 360.0 : angle; }

// After one of these codes the next item always starts a direction of its own, and classifyTurns
// keeps it even when it runs straight. Code 17 is in isBreakCode but not here.
bool isStopOrBreak(int code) { return (code >= 4 && code <= 7) || (code >= 12 && code <= 16); }
// Tested on the code normaliseItem returns, so items it reset to 1 qualify too. Items with any
// other code are appended without a look at the junction.
bool entersJunctionAnalysis(int code) {
    return code == 1 || code == 18 || code == 19 || code == 20 || code == 21 || code == 29 || code == 30;
}
bool isRampCode(int code) { return code == kCodeRampOn || code == kCodeRampOff; }
bool isBreakCode(int code) { return code >= 12 && code <= 17; }

/// A line's first point and the point d along it (its other end when shorter), as a vector.
struct SPVector {
    double x = 0.0;
    double y = 0.0;
};

SPVector alongFromStart(const geometry::CPPolylineGeometry& line, double d) {
    const CPPOINT a = line.getPoints()[0];
    CPPOINT b = line.getPoints()[line.getPointCount() - 1];
    geometry::pointAtDistanceFromStart(line.getPoints(), static_cast<int>(line.getPointCount()), d, 0.0, &b);
    return {static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y};
}

// The vector starts at the line's last point and runs back into the line, so for a road that ends
// at a node it shows the heading by which one would leave that node.
SPVector alongFromEnd(const geometry::CPPolylineGeometry& line, double d) {
    const CPPOINT a = line.getPoints()[line.getPointCount() - 1];
    CPPOINT b = line.getPoints()[0];
    geometry::pointAtDistanceFromEnd(line.getPoints(), static_cast<int>(line.getPointCount()), d, 0.0, &b);
    return {static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y};
}

// Fractions of the components are cut off before the angle is taken.
int angleInt(const SPVector& a, const SPVector& b) {
    return geometry::vectorAngleDegInt(static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x),
                                       static_cast<int>(b.y));
}

// One closed direction is enough, whichever it is; a link closed both ways counts as well.
bool isOneWay(const routing::SPLinkAttributes& a) {
    return (a.b1 & (routing::kLinkClosedForward | routing::kLinkClosedBackward)) != 0;
}

kernel::SPObjectRef elementOf(const CPDirection& d) {
    kernel::SPObjectRef element;
    base::ignoreResult(d.getRoadElement(&element), "a miss leaves the output empty, which the lines below test");
    return element;
}

/// The way kind of an element that a link stands for. Where the graph
/// remembers that element for the link, its kind comes along, and the road
/// need not be fetched again.
int wayKindOf(const routing::CPRoadGraphMgr& graph, IDLink_t link, const kernel::SPObjectRef& element) {
    if (element.isNull()) return 0;
    // The remembered kind is used only if the link's element is the very one asked about. User
    // links are left out and take the slower way through the element.
    if (link != data::kNullLink && !graph.isUserLink(link) && graph.getLinkRoadElement(link) == element)
        return graph.getLinkElementKind(link) & 7;
    return getRoadElementWayKind(element);
}

// The buffer has room for one link, which is all the callers need to read road attributes. A null
// element and one without links both give the null link.
IDLink_t firstLinkOf(const routing::CPRoadGraphMgr& graph, const kernel::SPObjectRef& element) {
    data::IDLinkGlobal_t link = data::kNullLink;
    if (element.isNull() || getRoadElementGraphLinks(graph.getRoadGraph(), element, &link, 1) == 0)
        return data::kNullLink;
    return link;
}

// Whether the route passes a roundabout's ring without driving on it: at
// the node where P ends and E begins, neither of them on the ring, one of
// the other roads leaving is a piece of the ring. The route is then told as
// a passage through the roundabout, by the ring's piece found.
//
//          ( ring )
//      ==P==>N'===E===>
//
bool isSlipRoadJunction(const SPJunctionLinks& j, const kernel::SPObjectRef& e, IDLink_t eLink,
                        const kernel::SPObjectRef& p, IDLink_t pLink, kernel::SPObjectRef* ring) {
    if (wayKindOf(*j.graph, eLink, e) == kWayKindRoundaboutRing ||
        wayKindOf(*j.graph, pLink, p) == kWayKindRoundaboutRing)
        return false;
    for (int i = 0; i < j.count; ++i) {
        // Most roads have no piece of a ring at all; their elements need not be found.
        if (!j.graph->mayLinkElementHaveKind(j.links[i], kWayKindRoundaboutRing)) continue;
        const kernel::SPObjectRef other = j.graph->getLinkRoadElement(j.links[i]);
        // The roads driven in and out by are no candidates; the first other ring piece found is
        // enough.
        if (other == e || other == p || wayKindOf(*j.graph, j.links[i], other) != kWayKindRoundaboutRing) continue;
        *ring = other;
        return true;
    }
    return false;
}

// Whether the continuation stays on the same road: no other road of a class
// near the two joined here leaves the node. The other carriageway of a dual
// road, met at its end as it comes back towards us, does not count:
//
//      ====P====>  N  ====E====>
//      <===X======'
//
bool isSameRoadJunction(const SPJunctionLinks& j, IDLink_t eLink, IDLink_t pLink, const kernel::SPObjectRef& e,
                        const geometry::CPPolylineGeometry* pLine) {
    const routing::SPLinkAttributes ea = j.graph->getLinkAttributes(eLink);
    const routing::SPLinkAttributes pa = j.graph->getLinkAttributes(pLink);
    const int c2 = foldClass(pa.getRoadClass());
    // The larger class number of the two roads sets how far down the scale a rival is still looked
    // for.
    const int top = std::max(foldClass(ea.getRoadClass()), c2);
    // True when exactly one of the two roads is one-way, as where a divided road becomes a single
    // one. Only then can another carriageway be forgiven below.
    bool split = isOneWay(ea) != isOneWay(pa);
    const double d75 = metresToUnits(75.0);
    for (int i = 0; i < j.count; ++i) {
        const IDLink_t x = j.links[i];
        if (j.graph->linkStandsFor(x, e)) continue;
        const routing::SPLinkAttributes xa = j.graph->getLinkAttributes(x);
        const int xc = foldClass(xa.getRoadClass());
        // Rivals reach two classes beyond top, but only one when top is 4 or 5. With top 3, class
        // 5 counts and 6 does not; with top 4, again 5 is the last that counts. Smaller numbers
        // always count.
        if (!(xc - top <= 2 && ((top != 4 && top != 5) || xc - top <= 1))) continue;
        // A rival is forgiven only as the other carriageway: the road we come by and the rival
        // must both be one-way and of the same class. Anything else settles that the route leaves
        // its road.
        if (!split || !isOneWay(xa) || !isOneWay(pa) || c2 != xc) return false;
        geometry::CPPolylineGeometry xLine;
        if (!pLine || pLine->getPointCount() < 2 || !j.lineOf(x, &xLine)) continue;
        const CPPOINT pFirst = pLine->getPoints()[0];
        CPPOINT pFar = pLine->getPoints()[pLine->getPointCount() - 1];
        geometry::pointAtDistanceFromEnd(pLine->getPoints(), static_cast<int>(pLine->getPointCount()), d75, 0.0, &pFar);
        const SPVector vp{static_cast<double>(pFar.x) - pFirst.x, static_cast<double>(pFar.y) - pFirst.y};
        const CPPOINT pEnd = pLine->getPoints()[pLine->getPointCount() - 1];
        // The rival may be drawn either way; whichever end touches the approach's end is where its
        // vector starts.
        const SPVector vx = xLine.getPoints()[0] == pEnd ? alongFromStart(xLine, d75) : alongFromEnd(xLine, d75);
        const int angle = angleInt(vp, vx);
        // Between 121 and 239 the rival leaves within 59 degrees of straight back, as the opposite
        // carriageway does.
        if (angle < 121 || angle > 239) return false;
        // One carriageway uses up the allowance, so a second rival of a competing class makes the
        // answer false.
        split = false;
    }
    return true;
}

}  // namespace

// Measures the bend f from the approach to the road taken, then notes on which side of the road
// taken its rivals leave and how close. Bend and flags together choose a keep, slight-turn or
// neutral code. The bend is handed back through angle and replaces the caller's own measurement.
int CPSchedule::classifyJunction(const SPJunctionInput& in, int* angle) const {
    const geometry::CPPolylineGeometry* e = in.eLine;
    const geometry::CPPolylineGeometry* p = in.pLine;
    // Without two usable lines the answer is the neutral 1, and angle keeps what the caller had.
    if (!e || !p || e->getPointCount() < 2 || p->getPointCount() < 2) return 1;
    const bool device = isDeviceForm();
    const int minClass = std::min(foldClass(in.cClass), foldClass(in.pClass));
    const SPVector v = alongFromStart(*e, metresToUnits(75.0));
    const SPVector back = alongFromEnd(*p, 25.0);
    // alongFromEnd points backwards; negated, it is the heading driven into the junction, so f is
    // positive for a bend to the left.
    const SPVector w{-back.x, -back.y};
    const double f = fold180(geometry::vectorAngleDeg(w.x, w.y, v.x, v.y));
    bool moderate = false, leftWide = false, leftNear = false, rightNear = false, rightWide = false;
    const SPJunctionLinks& j = *in.junction;
    std::int32_t nx = 0, ny = 0;
    base::ignoreResult(
        j.graph->getNodeCoordinates(j.node, &nx, &ny),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    for (int i = 0; i < j.count; ++i) {
        const IDLink_t link = j.links[i];
        const int xc = foldClass(j.graph->getLinkAttributes(link).getRoadClass());
        // Folded classes up to 5 always count as rivals. The device form also takes any road at
        // least as low in number as the lower of the two driven: with both roads in class 6, a
        // side road of class 6 counts there but not elsewhere.
        if (!(xc <= 5 || (device && xc <= minClass))) continue;
        if (j.graph->linkStandsFor(link, in.eElement)) continue;
        geometry::CPPolylineGeometry xLine;
        if (!j.lineOf(link, &xLine)) continue;
        const CPPOINT x0 = xLine.getPoints()[0];
        // One unit of tolerance allows for rounded coordinates when deciding which end of the
        // rival lies at the node.
        const bool fromFirst = std::abs(x0.x - nx) <= 1 && std::abs(x0.y - ny) <= 1;
        const SPVector x =
            fromFirst ? alongFromStart(xLine, metresToUnits(75.0)) : alongFromEnd(xLine, metresToUnits(75.0));
        // A rival that covers the same vector as the road taken, within one unit each way, cannot
        // be told apart by direction and is passed over.
        if (std::abs(x.x - v.x) <= 1.0 && std::abs(x.y - v.y) <= 1.0) continue;
        double a = fold180(angleInt(v, x));
        // A difference below one degree can read as 0 in whole degrees. Taking it again with
        // fractions keeps its sign, which decides the side.
        if (a == 0.0) a = fold180(geometry::vectorAngleDeg(v.x, v.y, x.x, x.y));
        // The rival's own bend seen from the approach: with f at 30 and a at -70 it leaves at -40.
        const double total = f + a;
        if (f > -75.0 && f < 75.0) moderate = true;
        // The flags tell where the road taken lies, not the rival. A negative a puts the rival to
        // the right, so the road taken is the left one. Up to 30 degrees apart is near; beyond
        // that it is wide, if within 60 degrees or if the rival itself bends no more than 45 to
        // that side.
        if (a < -30.0) {
            if (a >= -60.0 || total >= -45.0) leftWide = true;
        } else if (a < 0.0) {
            leftNear = true;
        } else if (a > 0.0 && a <= 30.0) {
            rightNear = true;
        } else if (a > 30.0 && (a <= 60.0 || total <= 45.0)) {
            rightWide = true;
        }
    }
    int result = 1;
    // On the device, the near rules need at least one of the two roads to have a folded class of 5
    // or lower.
    const bool nearRules = !device || minClass <= 5;
    if (nearRules && rightNear) {
        // Rivals close on both sides make it the middle way. With one only on the left, a bend of
        // more than 15 degrees to the right is a slight right turn, and anything less means
        // keeping right.
        result = leftNear ? kCodeKeepMiddle : (f < -15.0 ? kCodeSlightRight : kCodeKeepRight);
    } else if (nearRules && leftNear) {
        result = f > 15.0 ? kCodeSlightLeft : kCodeKeepLeft;
    } else if (f > 15.0 && (device || moderate)) {
        // Bending 30 degrees left while another road leaves further left is no slight left turn,
        // as the driver could take the wrong one for it; past 45 degrees the bend is told
        // regardless.
        result = !rightWide || f > 45.0 ? kCodeSlightLeft : kCodeNoCompetitor;
    } else if (f < -15.0 && (device || moderate)) {
        result = !leftWide || f < -45.0 ? kCodeSlightRight : kCodeNoCompetitor;
    }
    if (angle) *angle = static_cast<int>(f);
    // This overrides the choices above: with no flag set, a bend of 30 degrees that had just been
    // called a slight left becomes 32 again.
    if (!rightNear && !leftNear && !rightWide && !leftWide && f >= -45.0 && f <= 45.0) result = kCodeNoCompetitor;
    return result;
}

/// The state of one refinement run.
struct CPSchedule::SPRefinement {
    // Points into a raw item owned by a direction in the output, so it stays valid while the
    // output list grows.
    const CPDirection* prev = nullptr;
    int prevCode = 1;
    // g is the name id of the item at hand and h that of the item before it; n is the id of the
    // item that opened the current direction. f holds the id that direction is known by.
    base::SPTextId g, h, f, n;
    // The texts follow the ids: str goes with g, buf with h and nameText2 with f. They let two ids
    // with the same wording count as one name.
    std::u16string buf, nameText2, str;
    bool haveName = false;
    float costTotal = 0.0f;
    float distanceTotal = 0.0f;
    // The last junction found, used again when the next one cannot be determined.
    SPDirectionPoint u;
    /// The ring of a roundabout the route passed at a node without driving on it.
    kernel::SPObjectRef passedRing;
    /// The road that leads to the junction where the last raw item has no length of its own (below).
    geometry::CPPolylineGeometry approach;
};

// The line a junction is measured from: the last raw item's own line, unless it has no length, as the piece from a
// stop that lies on a node to that node. Such a piece has no heading; the road it lies on has, up to the node:
//
//      ====road====N  stop's piece: N to N
//                   \== E
//
// The road's line then ends at N (reversed when it starts there). A road that runs through N leaves the piece's
// own line: which side of N the stop was reached from is not known.
const geometry::CPPolylineGeometry* CPSchedule::approachLine(SPRefinement& run) {
    const geometry::CPPolylineGeometry* own = run.prev->getLineGeometry();
    // A null line goes back unchanged; the functions that receive it test for that.
    if (!own || own->getPointCount() == 0) return own;
    const CPPOINT at = own->getPoints()[0];
    // One differing point is enough to give the piece a heading of its own.
    for (std::uint32_t i = 1; i < own->getPointCount(); ++i)
        if (!(own->getPoints()[i] == at)) return own;
    const kernel::SPObjectRef element = elementOf(*run.prev);
    geometry::CPPolylineGeometry road;
    if (element.isNull() || base::failed(getRoadElementLine(element, &road)) || road.getPointCount() < 2) return own;
    std::vector<CPPOINT> points(road.getPoints(), road.getPoints() + road.getPointCount());
    // A road that starts at the node is turned round, so that in either case it leads up to the
    // node.
    if (points.front() == at) std::reverse(points.begin(), points.end());
    if (!(points.back() == at)) return own;
    setPolylinePoints(run.approach, points);
    // The pointer leads into the run and holds until approachLine next stores a road there.
    return &run.approach;
}

// Walks the raw list once. Each item is copied and either merged into the last refined direction
// or opens a new one, while SPRefinement carries what the next item has to be compared with. The
// raw list itself is not changed.
HRESULT CPSchedule::refineDirections(const RawDirectionList& raw, RefinedDirectionList& out, int) {
    if (raw.empty()) return E_FAIL;
    out.reserve(out.size() + raw.size() / 10);
    SPRefinement run;
    auto start = std::make_unique<CPRefinedDirection>(std::make_unique<CPDirection>(*raw[0]));
    run.u = positionOf(*raw[0]);
    start->setManoeuvrePoint(run.u);
    attach(*start);
    // It must point at the copy the direction owns. Moving the direction into the list moves only
    // its owner, not the item.
    run.prev = start->getRawDirections().front().get();
    // Code 0 counts as 1 here, just as normaliseItem treats it for later items.
    run.prevCode = raw[0]->getCode() == 0 ? 1 : raw[0]->getCode();
    out.push_back(std::move(start));
    for (std::size_t i = 1; i < raw.size(); ++i) {
        if (isDeviceForm()) notifyStopsChanged();
        refineItem(run, raw, i, out);
    }
    // Settlements are assigned only when the schedule's own list was the one filled.
    if (&out == &m_items)
        base::ignoreResult(assignSecondSettlements(0), "assigning the second settlements answers S_OK");
    return S_OK;
}

SPDirectionPoint CPSchedule::positionOf(const CPDirection& d) {
    // A direction's own point goes before its line; with neither, the result is a default point.
    if (const SPDirectionPoint* p = d.getPoint()) return *p;
    const geometry::CPPolylineGeometry* line = d.getLineGeometry();
    if (line && line->getPointCount() > 0) return {double(line->getPoints()[0].x), double(line->getPoints()[0].y)};
    return {};
}

void CPSchedule::refineItem(SPRefinement& run, const RawDirectionList& raw, std::size_t i, RefinedDirectionList& out) {
    auto item = std::make_unique<CPDirection>(*raw[i]);
    int code = normaliseItem(run, *item);
    SPItemTurn turn;
    // The side that classifyTurns reads as a U-turn for this traffic: 0 where one drives on the
    // right, 1 on the left. It stands for a reversal, whose angle near 180 degrees says nothing
    // reliable about the side.
    turn.side = out.back()->isLeftHandTraffic() ? 1 : 0;
    // joinsLast is reached only if both tests before it pass. It may change code and turn, and
    // appendDirection goes on with the changed values.
    if (entersJunctionAnalysis(code) && !isStopOrBreak(run.prevCode) &&
        joinsLast(run, *out.back(), *item, code, turn)) {
        mergeIntoLast(run, std::move(item), code, out);
        return;
    }
    appendDirection(run, raw, i, std::move(item), code, turn, out);
}

int CPSchedule::normaliseItem(SPRefinement& run, CPDirection& e) {
    // The text is read only when the name id differs from that of the item before; otherwise str
    // still holds it.
    if (!isDeviceForm() && !(e.getNameTextId() == run.g)) {
        char16_t name[256] = {};
        base::ignoreResult(e.getRoadName(name, 256),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        run.str = name;
    }
    int code = e.getCode();
    if (code == 0 || code == kCodeEnterTown || code == kCodeLeaveTown || code == 11) {
        code = 1;
        base::ignoreResult(e.setCode(1), "a setter of a plain value, which cannot fail");
    }
    // Must follow the comparison at the top, which needs the id of the previous item.
    run.g = e.getNameTextId();
    return code;
}

bool CPSchedule::joinsLast(SPRefinement& run, const CPRefinedDirection& last, CPDirection& e, int& code,
                           SPItemTurn& turn) {
    const bool device = isDeviceForm();
    const bool bothRamps = run.prevCode == kCodeRoundabout && code == kCodeRoundabout;
    // True when exactly one of the two items is on a roundabout. Entering and leaving are told
    // separately.
    bool rampChange = (run.prevCode == kCodeRoundabout) != (code == kCodeRoundabout);
    // Two roundabout pieces in a row start as undecided, which below joins them whatever their
    // angle.
    bool undecided = bothRamps;
    bool keepSeparate = false;
    const base::SPTextId zero;
    const bool nameChanged =
        device ? (run.n == zero || !(run.n == e.getNameTextId()))
               : (run.h == zero || run.g == zero || !run.haveName || (!(run.h == run.g) && run.buf != run.str));
    if (device) {
        // On the device these differences split a direction before the junction is even looked at.
        // A changed name is overlooked between two roundabout pieces and for the third way kind.
        keepSeparate = last.getDistance() > kLongDirectionMetres || rampChange ||
                       run.prev->isRestricted() != e.isRestricted() ||
                       (nameChanged && !bothRamps && code != kCodeThirdWayKind);
    }
    const geometry::CPPolylineGeometry* approach = approachLine(run);
    turn.angle = turnAngle30(approach, e.getLineGeometry());
    // Angles of 178 degrees and more either way, and 0, keep the default side; only a clear turn
    // moves it.
    if (last.isLeftHandTraffic() && turn.angle > 0 && turn.angle < 178) turn.side = 0;
    if (!last.isLeftHandTraffic() && turn.angle > -178 && turn.angle < 0) turn.side = 1;
    // May overwrite the angle with the finer one from classifyJunction, so the thresholds below
    // must be worked out after it.
    analyseJunction(run, e, code, nameChanged, approach, &turn.angle, &undecided, &keepSeparate, rampChange);
    // A ramp code the analysis did not replace has done its work and goes back to neutral.
    if (isRampCode(code)) {
        base::ignoreResult(e.setCode(1), "a setter of a plain value, which cannot fail");
        code = 1;
    }
    const bool turned = std::abs(turn.angle) >= 15;
    const bool sharp = !undecided && std::abs(turn.angle) >= (device ? 60 : 75);
    keepSeparate = keepSeparate || rampChange;
    // The device joins undecided items, and others only when they bend less than 15 degrees under
    // the same name id or code 29. Elsewhere a 40 degree bend on the same name still joins,
    // whereas 80 degrees splits unless undecided, for sharp starts at 75.
    return device ? !keepSeparate && (undecided || (!turned && (run.n == e.getNameTextId() || code == 29)))
                  : !keepSeparate && !sharp && (!nameChanged || !turned || undecided);
}

void CPSchedule::appendDirection(SPRefinement& run, const RawDirectionList& raw, std::size_t i,
                                 std::unique_ptr<CPDirection> item, int code, const SPItemTurn& turn,
                                 RefinedDirectionList& out) {
    run.haveName = !run.str.empty();
    float runningTime = 0.0f, time = 0.0f;
    // The last direction takes no more items from here on, so its sums can now be entered in the
    // running totals.
    accumulateTotals(*out.back(), &runningTime, &time, run.costTotal, run.distanceTotal);
    // Start time of the direction before plus its own duration gives the start time of the new
    // one.
    runningTime += time;
    // Taken before the item is moved away; the new direction owns it from then on.
    const CPDirection* taken = item.get();
    auto k = std::make_unique<CPRefinedDirection>(std::move(item));
    attach(*k);
    k->setScheduleTime(runningTime);
    // The passage is named by the roundabout; its raw item keeps its own road, the one the route leaves on.
    k->setRoadNameFrom(run.passedRing);
    // Cleared at once, or the next direction would bear the name of this roundabout too.
    run.passedRing = kernel::SPObjectRef();
    // Break and stop items place their own point and get no side. They also leave run.prev alone,
    // so the next junction is still measured from the last road driven.
    if (!handleBreakItem(*k, i, raw, run) && !handleStopItem(*k, *taken)) {
        base::ignoreResult(k->setSide(static_cast<float>(std::abs(turn.angle)), turn.side),
                           "a setter of a plain value, which cannot fail");
        if (isRampCode(code)) {
            base::ignoreResult(k->setCode(1), "a setter of a plain value, which cannot fail");
            code = 1;
        }
        SPDirectionPoint onA, junction, onB;
        if (base::succeeded(nearestEnds(const_cast<CPDirection&>(*run.prev), *k->getRawDirections().front(), &onA,
                                        &junction, &onB)) &&
            !(junction.x == 0.0 && junction.y == 0.0))
            run.u = junction;
        // Without a junction from nearestEnds, the last known point is used.
        k->setManoeuvrePoint(run.u);
        run.prev = taken;
    }
    out.push_back(std::move(k));
    run.f = run.g;
    run.nameText2 = run.str;
    run.h = run.g;
    run.buf = run.str;
    run.n = taken->getNameTextId();
    // This is the code after analysis. For a passage past a ring it is the roundabout code,
    // although the item itself carries 31.
    run.prevCode = code;
}

void CPSchedule::accumulateTotals(CPRefinedDirection& d, float* runningTime, float* time, float& costTotal,
                                  float& distanceTotal) {
    // The direction's own share is added first, so its totals reach to its end and not to its
    // start.
    costTotal += d.getCost();
    distanceTotal += d.getDistance();
    d.setTotalCost(costTotal);
    d.setTotalDistance(distanceTotal);
    *runningTime = d.getScheduleTime();
    *time = d.getTime();
}

void CPSchedule::analyseJunction(SPRefinement& run, CPDirection& e, int& code, bool nameChanged,
                                 const geometry::CPPolylineGeometry* approach, int* turn, bool* undecided,
                                 bool* keepSeparate, bool rampChange) {
    // Without a calculator there is no graph to ask, and the item is judged by the plain angle
    // alone.
    if (!m_calculator) return;
    const bool device = isDeviceForm();
    const int gate = device ? 60 : 75;
    const routing::CPRoadGraphMgr& graph = m_calculator->getRoadGraphMgr();
    SPJunctionLinks j;
    j.graph = &graph;
    IDLink_t prevLink = run.prev->getLinkId();
    // User links are replaced by the null link before the graph is asked about neighbours.
    if (graph.isUserLink(prevLink)) prevLink = data::kNullLink;
    j.node = e.getNodeId();
    if (j.node == data::kNullNode || graph.isUserNode(j.node)) return;
    graph.getAdjacentLinks(j.node, j.links, j.nodes, &j.count, prevLink, 7);
    const int atNode = graph.getNodeLinkCount(j.node);
    // More than one way on always deserves a look. With a single one, the turn must reach the
    // gate; outside the device the node must also have other than two links and the name must
    // change.
    const bool enter = device ? (j.count > 1 || std::abs(*turn) >= gate)
                              : (j.count > 1 || (std::abs(*turn) >= gate && atNode != 2 && nameChanged));
    // A node without a choice is no decision point: the road just bends.
    if (!enter) {
        *undecided = true;
        return;
    }
    const kernel::SPObjectRef eElement = elementOf(e);
    kernel::SPObjectRef ring;
    if (isSlipRoadJunction(j, eElement, e.getLinkId(), elementOf(*run.prev), run.prev->getLinkId(), &ring)) {
        *keepSeparate = true;
        // The local code makes the following items see a roundabout behind them, while the item's
        // own code remembers that the ring was only passed.
        code = kCodeRoundabout;
        base::ignoreResult(e.setCode(kCodeSlipRoad), "a setter of a plain value, which cannot fail");
        // Kept for appendDirection, which is sure to follow because keepSeparate is set.
        run.passedRing = ring;
        return;
    }
    // Only bends below the gate are open to finer wording; sharper ones are left as plain turns.
    const bool candidate = (isRampCode(code) || code == 1 || code == 29 || code == kCodeRoundaboutRoad) &&
                           -gate < *turn && *turn < gate && !rampChange;
    if (!candidate) return;
    const IDLink_t eLink = firstLinkOf(graph, eElement);
    const IDLink_t pLink = prevLink != data::kNullLink ? prevLink : firstLinkOf(graph, elementOf(*run.prev));
    if (eLink == data::kNullLink || pLink == data::kNullLink) return;
    const bool same = isSameRoadJunction(j, eLink, pLink, eElement, approach);
    *undecided = *undecided || same;
    // Ramps are classified even when the road goes on as the same one; other items only when that
    // is not so and they bend less than 45 degrees.
    if (!(isRampCode(code) || (!*undecided && -45 < *turn && *turn < 45))) return;
    SPJunctionInput in;
    in.cClass = graph.getLinkAttributes(eLink).getRoadClass();
    in.pClass = graph.getLinkAttributes(pLink).getRoadClass();
    in.eLine = e.getLineGeometry();
    in.pLine = approach;
    in.eElement = eElement;
    in.junction = &j;
    int m = classifyJunction(in, turn);
    if (device) {
        // On the device any real verdict of the fork splits the direction, whatever the names say.
        if (m != 1 && m != kCodeNoCompetitor) *keepSeparate = true;
    } else {
        // Running on within 10 degrees under an unchanged name id needs no words, even where a
        // fork is near.
        if (m != kCodeKeepMiddle && m != kCodeNoCompetitor && *turn >= -10 && *turn <= 10 && run.g == run.h) m = 1;
        const base::SPTextId zero;
        // Compared with the name the whole direction is known by, not with that of the last piece,
        // so a brief nameless stretch does not count as a change.
        const bool nameChanged2 =
            run.f == zero || run.g == zero || !run.haveName || (!(run.f == run.g) && run.nameText2 != run.str);
        if (m != 1 && (nameChanged2 || isRampCode(code))) *keepSeparate = true;
        // Keeping right (left) at a fork reads as a slight turn that way, unless
        // the road bends the other way: then the keep phrase stays.
        if (m == kCodeKeepRight && *turn <= 0) m = kCodeSlightRight;
        if (m == kCodeKeepLeft && *turn >= 0) m = kCodeSlightLeft;
    }
    // The item keeps 32 for classifyTurns to read, while the run goes on with 1 as after any
    // straight piece.
    if (code != kCodeThirdWayKind) code = m == kCodeNoCompetitor ? 1 : m;
    base::ignoreResult(e.setCode(m), "a setter of a plain value, which cannot fail");
}

void CPSchedule::mergeIntoLast(SPRefinement& run, std::unique_ptr<CPDirection> item, int code,
                               RefinedDirectionList& out) {
    CPRefinedDirection& d = *out.back();
    if (d.getCode() == kCodeThirdWayKind)
        base::ignoreResult(d.setCode(1), "a setter of a plain value, which cannot fail");
    // The address outlives the move, since the merged direction takes over the item.
    const CPDirection* taken = item.get();
    base::ignoreResult(d.merge(std::move(item), false), kMergeKeepsSums);
    // The first direction has none before it, and so no turn to measure.
    if (out.size() >= 2) {
        CPRefinedDirection& before = *out[out.size() - 2];
        if (!d.isPointDirection() && !before.isPointDirection() && before.getCode() != kCodeReach) {
            SPJunctionTurn turn;
            // When the angle cannot be measured, the direction counts as straight on, with side 1.
            if (base::failed(angleBetween(before, d, &turn))) turn = {0.0f, 1, {}};
            base::ignoreResult(d.setSide(turn.angle, turn.side), "a setter of a plain value, which cannot fail");
        }
    }
    run.prevCode = code;
    run.prev = taken;
    // The device compares name ids with n alone, which stays that of the item that opened the
    // direction.
    if (isDeviceForm()) return;
    // A direction that began without a name takes the first one that turns up on a later piece,
    // and is compared by it from then on.
    if (!run.haveName && !run.str.empty()) {
        run.haveName = true;
        run.f = run.g;
        run.nameText2 = run.str;
    }
    run.h = run.g;
    run.buf = run.str;
}

bool CPSchedule::handleBreakItem(CPRefinedDirection& k, std::size_t i, const RawDirectionList& raw, SPRefinement& run) {
    if (!isBreakCode(raw[i]->getCode())) return false;
    for (std::size_t j = i + 1; j < raw.size(); ++j) {
        const int c = raw[j]->getCode();
        // Stops next to the break have no road to meet, so the search goes on to the next item
        // that is none.
        if (c >= 4 && c <= 7) continue;
        SPDirectionPoint onA, junction, onB;
        if (base::succeeded(nearestEnds(const_cast<CPDirection&>(*run.prev), *raw[j], &onA, &junction, &onB))) {
            // No clear junction leaves the break at the last known point; a found one is also kept
            // for later items.
            if (junction.x == 0.0 && junction.y == 0.0) {
                k.setManoeuvrePoint(run.u);
            } else {
                k.setManoeuvrePoint(junction);
                run.u = junction;
            }
        }
        // Only the first item that is not a stop is tried. If its ends cannot be compared, no
        // point is set here.
        break;
    }
    return true;
}

bool CPSchedule::handleStopItem(CPRefinedDirection& k, const CPDirection& e) {
    const int code = const_cast<CPDirection&>(e).getCode();
    if (code != kCodeWaypoint && code != kCodeEnd) return false;
    k.setManoeuvrePoint(positionOf(e));
    return true;
}

HRESULT CPSchedule::postProcess() {
    // With a start and an end alone there is nothing between them to join.
    if (getCount() <= 2) return S_OK;
    // The order matters. Classifying gives plain items the left and right codes that merging
    // consecutive turns looks for, and code 31 is converted last because the passes before it tell
    // it from a real roundabout.
    HRESULT(CPSchedule::*passes[])
    () = {&CPSchedule::mergeUTurnPairs, &CPSchedule::resolveKind29, &CPSchedule::classifyTurns,
          &CPSchedule::mergeConsecutiveTurns, &CPSchedule::convertCode31};
    for (auto pass : passes) {
        if (base::failed((this->*pass)())) return E_FAIL;
        // A pass may have removed directions, so listeners are told before the next one starts.
        notifyStopsChanged();
    }
    // Looks at no more than the first three pairs after the start, where two turns in a row on one
    // road element become a U-turn.
    for (int i = 1; i + 1 < getCount() && i < 4; ++i) {
        CPRefinedDirection& a = *getItem(i);
        CPRefinedDirection& b = *getItem(i + 1);
        if (elementOf(a) == elementOf(b) && a.isTurnCode() && b.isTurnCode())
            base::ignoreResult(b.setCode(kCodeUTurn), "a setter of a plain value, which cannot fail");
    }
    return S_OK;
}

HRESULT CPSchedule::mergeUTurnPairs() {
    for (int i = 1; i + 1 < getCount(); ++i) {
        CPRefinedDirection& d = *getItem(i);
        if (d.getCode() != kCodeUTurn) continue;
        CPRefinedDirection& next = *getItem(i + 1);
        float a = 0.0f, b = 0.0f;
        int s = 0, t = 0;
        base::ignoreResult(
            d.getSide(&a, &s),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        base::ignoreResult(
            next.getSide(&b, &t),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        // Only a turn to the same side continues the U-turn; one to the other side is told by
        // itself.
        if (!next.isTurnCode() || s != t) continue;
        // The sum must be stored before the removal, after which next can no longer be relied on.
        base::ignoreResult(d.setSide(a + b, s), "a setter of a plain value, which cannot fail");
        removeItemMerging(i + 1, 0);
    }
    return S_OK;
}

HRESULT CPSchedule::resolveKind29() {
    // No step in the loop head: after a removal the following direction has moved to index i and
    // must be looked at as well.
    for (int i = 1; i < getCount();) {
        CPRefinedDirection& d = *getItem(i);
        if (d.getCode() != kCodeThirdWayKind) {
            ++i;
            continue;
        }
        float a = 0.0f;
        int s = 0;
        base::ignoreResult(
            d.getSide(&a, &s),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        CPRefinedDirection* next = i + 1 < getCount() ? getItem(i + 1) : nullptr;
        if (next) {
            // Done before the code is read, so the tests below see a plain 1 in place of 32.
            if (next->getCode() == kCodeNoCompetitor)
                base::ignoreResult(next->setCode(1), "a setter of a plain value, which cannot fail");
            const int nc = next->getCode();
            if (next->isTurnCode() && nc != kCodeKeepLeft && nc != kCodeKeepRight && nc != kCodeKeepMiddle &&
                nc != kCodeRoundabout && nc != kCodeSlipRoad) {
                float b = 0.0f;
                int t = 0;
                base::ignoreResult(
                    next->getSide(&b, &t),
                    "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
                // Turns to one side add up and opposite ones cancel. With 30 left and then 50
                // right, 20 right remains; with 30 left and then 10 right, b falls to -20 and is
                // turned into 20 left.
                b = t == s ? b + a : b - a;
                if (b < 0.0f) {
                    t = t ? 0 : 1;
                    b = -b;
                }
                // At index 1 only the start lies before, and a near reversal is kept as summed.
                // Otherwise the turn is measured afresh from the direction before to the one
                // after, across the piece to be removed.
                if (i < 2 || std::abs(b) > 160.0f) {
                    base::ignoreResult(next->setSide(b, t), "a setter of a plain value, which cannot fail");
                } else {
                    CPRefinedDirection& before = *getItem(i - 1);
                    if (before.getCode() == kCodeRoundabout)
                        base::ignoreResult(d.setCode(1), "a setter of a plain value, which cannot fail");
                    double angle = 0.0;
                    int side = 1;
                    if (base::failed(angleAt50(before, *next, &angle, &side))) {
                        angle = 0.0;
                        side = 1;
                    }
                    base::ignoreResult(next->setSide(static_cast<float>(angle), side),
                                       "a setter of a plain value, which cannot fail");
                }
                if (next->getCode() != kCodeThirdWayKind && next->getCode() != kCodeRoundaboutRoad)
                    base::ignoreResult(next->setCode(1), "a setter of a plain value, which cannot fail");
                removeItemMerging(i, 1);
                continue;
            }
            // A small bend ahead of a roundabout is not worth telling; from 45 degrees on, the
            // direction stays and becomes neutral below.
            if ((nc == kCodeRoundabout || nc == kCodeSlipRoad) && a < 45.0f) {
                removeItemMerging(i, 0);
                continue;
            }
        }
        base::ignoreResult(d.setCode(1), "a setter of a plain value, which cannot fail");
        ++i;
    }
    return S_OK;
}

HRESULT CPSchedule::classifyTurns() {
    int pc = 1;
    for (int i = 1; i < getCount();) {
        CPRefinedDirection& d = *getItem(i);
        float a = 0.0f;
        int s = 0;
        base::ignoreResult(
            d.getSide(&a, &s),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        // Read before the code is rewritten, since both the branches and pc go by the original.
        const int k = d.getCode();
        bool removed = false;
        // A junction where no other road competes (32) on the road the
        // direction before it names is told like any straight run: on its
        // own only when it turns.
        const bool sameRoadOn = k == kCodeNoCompetitor && i > 1 && sameRoadName(*getItem(i - 1), d);
        if (k == kCodeNoCompetitor) base::ignoreResult(d.setCode(1), "a setter of a plain value, which cannot fail");
        if (k == 0 || k == 1 || sameRoadOn) {
            const int c = s ? kCodeRight : kCodeLeft;
            // Right after a stop or break the direction stays even when straight. Otherwise it
            // needs 15 degrees, and a turn behind a roundabout is folded in however large it is.
            if (isStopOrBreak(pc) || (a >= 15.0f && pc != kCodeRoundabout && pc != kCodeSlipRoad)) {
                if (a >= 15.0f && a <= 160.0f) {
                    base::ignoreResult(d.setCode(c), "a setter of a plain value, which cannot fail");
                } else if (a > 160.0f) {
                    // Past 160 degrees the side decides: where one drives on the right, 170 to the
                    // left is a U-turn but 170 to the right stays a right turn. Left-hand traffic
                    // mirrors this.
                    const bool uTurn = (s == 0 && !d.isLeftHandTraffic()) || (s == 1 && d.isLeftHandTraffic());
                    base::ignoreResult(d.setCode(uTurn ? kCodeUTurn : c),
                                       "a setter of a plain value, which cannot fail");
                }
            } else if (i > 1) {
                // Directions not worth telling are folded away, except at index 1, which follows
                // the start.
                removeItemMerging(i, 0);
                removed = true;
            }
        } else if (k == kCodeKeepMiddle || k == kCodeNoCompetitor) {
            base::ignoreResult(d.setCode(1), "a setter of a plain value, which cannot fail");
        } else if (k == kCodeArrive) {
            removeItemMerging(i, 0);
            removed = true;
        } else if (k == kCodeReach && i + 1 < getCount()) {
            removeItemMerging(i, 1);
            removed = true;
        }
        // The code counts even if its direction was just removed, so what follows is still judged
        // as coming after it.
        pc = k;
        if (!removed) ++i;
    }
    return S_OK;
}

/// The codes of one side: slight, plain and sharp turn.
struct SPTurnPair {
    int slight;
    int plain;
    int sharp;
    // The largest angle still told as a turn to this side; above it a U-turn comes into question.
    float limit;
};

int CPSchedule::turnCodeFor(float angle, const SPTurnPair& pair, bool uTurnAllowed, int unchanged) const {
    if (angle < 15.0f) return unchanged;
    if (angle < 45.0f) return pair.slight;
    // Only the device tells sharp turns: 130 degrees is sharp there and a plain turn elsewhere.
    // Above the limit, the old code stays unless a U-turn is allowed.
    if (isDeviceForm() && angle >= 120.0f && angle <= pair.limit) return pair.sharp;
    if (angle <= pair.limit) return pair.plain;
    return uTurnAllowed ? kCodeUTurn : unchanged;
}

HRESULT CPSchedule::mergeConsecutiveTurns() {
    const bool device = isDeviceForm();
    if (getCount() == 0) return S_OK;
    int pk = getItem(0)->getCode();
    float pa = 0.0f;
    int ps = 0;
    base::ignoreResult(
        getItem(0)->getSide(&pa, &ps),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    float plen = getItem(0)->getDistance();
    const base::SPTextId zero;
    // The two latest differing names. Remembering both recognises a road that is left and soon
    // joined again.
    base::SPTextId lastName, olderName;
    for (int i = 1; i < getCount(); ++i) {
        CPRefinedDirection& d = *getItem(i);
        float a = 0.0f;
        int s = 0;
        base::ignoreResult(
            d.getSide(&a, &s),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        const int k = d.getCode();
        const bool left = d.isLeftHandTraffic();
        const base::SPTextId name = d.getNameTextId();
        const bool sameName = !(name == zero) && (name == lastName || name == olderName);
        // Metres between two turns for them to count as one: wider on the same road, where both
        // are likely parts of one movement.
        const float closeness = sameName ? 50.0f : 10.0f;
        // The limit is lower on the side where a U-turn is made: left in right-hand traffic, right
        // in left-hand traffic.
        const SPTurnPair leftPair{kCodeSlightLeft, kCodeLeft, kCodeSharpLeft, left ? 180.0f : 160.0f};
        const SPTurnPair rightPair{kCodeSlightRight, kCodeRight, kCodeSharpRight, left ? 160.0f : 180.0f};
        const SPTurnPair* pair = nullptr;
        if (k == kCodeLeft || k == kCodeSlightLeft) pair = &leftPair;
        if (k == kCodeRight || k == kCodeSlightRight) pair = &rightPair;
        const bool afterRoundabout = pair && device && pk == kCodeRoundabout;
        if (afterRoundabout) {
            // A turn straight out of a roundabout is the roundabout's exit, and no pair with the next.
            base::ignoreResult(d.setCode(1), "a setter of a plain value, which cannot fail");
            base::ignoreResult(d.setSide(0.0f, 1), "a setter of a plain value, which cannot fail");
            pair = nullptr;
            a = 0.0f;
        }
        if (pair) {
            const bool samePair = pk == pair->slight || pk == pair->plain;
            const float sum = pa + a;
            // Two left turns of 80 degrees, 30 m apart on one named road, give 160 and stay a left
            // turn in right-hand traffic. Two of 90 give 180, which passes the limit of 160 and
            // becomes a U-turn, as the name allows it.
            if (samePair && plen < closeness && sum <= 190.0f) {
                base::ignoreResult(d.setCode(turnCodeFor(sum, *pair, sameName, k)),
                                   "a setter of a plain value, which cannot fail");
                base::ignoreResult(d.setSide(sum, s), "a setter of a plain value, which cannot fail");
                removeItemMerging(i - 1, 1);
                // The earlier turn is gone and this direction has moved down by one; without the
                // step back the loop would skip its successor.
                --i;
                a = sum;
            } else {
                base::ignoreResult(d.setCode(turnCodeFor(a, *pair, true, k)),
                                   "a setter of a plain value, which cannot fail");
            }
        }
        // The code from before any rewriting is kept, so a turn just made sharp or a U-turn can
        // still pair with the next one. A roundabout's exit counts as neutral.
        pk = afterRoundabout ? 1 : k;
        pa = a;
        plen = getItem(i)->getDistance();
        // Nameless pieces and repeats are not entered, which keeps the two remembered names
        // different.
        if (!(name == zero) && !(name == lastName)) {
            olderName = lastName;
            lastName = name;
        }
    }
    return S_OK;
}

HRESULT CPSchedule::convertCode31() {
    for (int i = 1; i + 1 < getCount(); ++i) {
        CPRefinedDirection& d = *getItem(i);
        if (d.getCode() != kCodeSlipRoad) continue;
        base::ignoreResult(d.setCode(kCodeRoundabout), "a setter of a plain value, which cannot fail");
        // The mark keeps the difference from a roundabout really driven through, which the code no
        // longer shows.
        d.markSlipRoad();
    }
    return S_OK;
}

HRESULT CPDeviceSchedule::classifyTurns() {
    // The device keeps every direction and decides by the angle alone.
    for (int i = 1; i < getCount(); ++i) {
        CPRefinedDirection& d = *getItem(i);
        float a = 0.0f;
        int s = 0;
        base::ignoreResult(
            d.getSide(&a, &s),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        const int k = d.getCode();
        if (k == 0 || k == 1) {
            const int c = s ? kCodeRight : kCodeLeft;
            // The same limits of 15 and 160 degrees as in the general pass, but a small angle only
            // makes the code neutral and nothing is removed.
            const bool uTurn = (s == 0 && !d.isLeftHandTraffic()) || (s == 1 && d.isLeftHandTraffic());
            base::ignoreResult(d.setCode(a < 15.0f ? 1 : (a <= 160.0f ? c : (uTurn ? kCodeUTurn : c))),
                               "a setter of a plain value, which cannot fail");
        } else if (k == kCodeNoCompetitor) {
            base::ignoreResult(d.setCode(1), "a setter of a plain value, which cannot fail");
        }
    }
    return S_OK;
}

// The flavour of the running program picks the class; the caller owns the schedule.
std::unique_ptr<CPSchedule> newSchedule() {
    if (kernel::flavour().kind == kernel::FlavourKind::device) return std::make_unique<CPDeviceSchedule>();
    return std::make_unique<CPSchedule>();
}

}  // namespace directions
