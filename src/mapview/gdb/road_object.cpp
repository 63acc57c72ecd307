/*
 * Draws a road on the map and reports the pass levels in which its layers appear. A road with
 * elements is cut into runs of neighbouring elements that share a name or a number, and each run
 * is labelled as one; a road without elements is drawn from its own line, name and numbers. Line
 * layers, names and shields appear only in the pass whose level equals their priority, while house
 * numbers depend on the scale alone. Picking and hit testing write the chosen element into the
 * road's selection, which the drawing of the selection reads back. The extent and the street run
 * of a plain road are worked out once and kept.
 */
#include "mapview/gdb/road_object.h"

#include "features/fc_road.h"
#include "features/fc_road_el.h"
#include "features/road.h"
#include "geometry/calculator/geom_calculator.h"
#include "geometry/geometry_collection.h"
#include "geometry/point_geometry.h"
#include "geometry/polyline_geometry.h"
#include "geometry/primitives/measure.h"
#include "mapview/gdb/draw_steps.h"
#include "mapview/gdb/label_baseline.h"
#include "mapview/gdb/presentation_set.h"
#include "mapview/view/gp.h"
#include "mapview/window/out_reduction.h"
#include "metadata/obj_metadata_manager.h"
#include "styling/draw_result.h"
#include "styling/gl.h"
#include "styling/gl_color.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>

namespace mapview {

using base::CPPOINT;
using base::S_OK;

MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicFCRoadObject, CPGraphicFCRoadObjectClass, CPGraphicObjectClass,
                             features::CPFCRoad::CPFCRoadClass::instance())

namespace {

// Presentation attributes of a road's feature code.
constexpr std::size_t kFirstLine = 0;
constexpr std::size_t kStreetFont = 1;
constexpr std::size_t kSecondLine = 3;
constexpr std::size_t kThirdLine = 4;
// Presentations of the road's code plus 200 whose passes draw the overlay sections over the first, the second and
// the third layer.
constexpr std::size_t kOverlayOnFirst = 7;
constexpr std::size_t kOverlayOnSecond = 8;
constexpr std::size_t kOverlayOnThird = 9;
// Only the pass level of this entry is used here; the symbol comes from kShieldLabel of the
// shield's own feature code.
constexpr std::size_t kShieldPass = 6;
// The values 8 and 9 occur twice in this list: here they index the set of the road's own code,
// above that of its code plus 200.
constexpr std::size_t kCentredName = 8;
constexpr std::size_t kReported = 9;
constexpr std::size_t kShieldLabel = 1;
// Lengths in characters, the closing zero included.
constexpr unsigned kTextLength = 256;
constexpr unsigned kCalloutLength = 1024;
constexpr int kLinesSlot = 5;

// Shield feature codes by the road number's letter or value.
constexpr std::uint16_t kShieldMotorway = 11080;
constexpr std::uint16_t kShieldEuropean = 11081;
constexpr std::uint16_t kShieldExpressway = 11085;
constexpr std::uint16_t kShieldNational = 11082;
constexpr std::uint16_t kShieldRegional = 11083;
constexpr std::uint16_t kShieldOther = 11084;

// The buffer must hold a closing zero, because the length is found by searching for it.
std::u16string textOf(const char16_t* buffer) { return std::u16string(buffer); }

/// The code whose presentations draw a road's bridges and tunnels: its own code plus 200, as long as that code is
/// not one that the catalogue gives to objects of another type. The road network's codes (21001...) take their
/// bridges' (21201...) this way, but a plain road piece's code plus 200 lands among the areas (1001 + 200 is a
/// lake), whose presentations must not add passes to the road or draw over it. 0 when there is none.
std::uint16_t overlayCodeOf(std::uint16_t featureCode) {
    const auto overlay = static_cast<std::uint16_t>(featureCode + mapview::kRoadOverlayCodeOffset);
    const metadata::CPObjMetadataManager* catalogue = metadata::getObjMetadataManager();
    styling::WORD roadType = 0, overlayType = 0;
    // The sum is refused only when both types are known and differ. Without a catalogue, or when
    // it cannot resolve one of the two codes, the sum is used as it is.
    if (catalogue && base::succeeded(catalogue->getObjectTypeOfFeatureCode(overlay, &overlayType)) &&
        base::succeeded(catalogue->getObjectTypeOfFeatureCode(featureCode, &roadType)) && overlayType != roadType)
        return 0;
    return overlay;
}

// A name that cannot be read counts as empty, so nameRuns puts such an element together with
// unnamed neighbours.
std::u16string elementName(features::CPFCRoad& road, int element) {
    char16_t text[kTextLength] = {};
    if (base::failed(road.getElementName(element, text, kTextLength))) return {};
    return textOf(text);
}

// The name as the map shows it: replaced through the data file's table of substitutes when it has one, the name
// itself where the table gives nothing.
std::u16string displayName(features::CPFCRoad& road, int element) {
    char16_t text[kTextLength] = {};
    if (base::succeeded(road.getElementShortName(element, text, kTextLength)) && text[0] != 0) return textOf(text);
    return elementName(road, element);
}

// Only the number at index 0 is read: an element with several numbers is grouped and labelled by
// its first.
std::u16string elementNumber(features::CPFCRoad& road, int element) {
    if (road.getElementNumberCount(element) < 1) return {};
    char16_t text[kTextLength] = {};
    if (base::failed(road.getElementNumber(element, 0, text, kTextLength))) return {};
    return textOf(text);
}

// The points of elements first to last, which follow each other in the road's polyline.
bool runPoints(features::CPFCRoad& road, int first, int last, const CPPOINT** points, int* count) {
    // The start comes from the first element and the end from the last; the other half of each
    // answer is dropped. The points handed out lie inside the road's polyline and are not a copy,
    // so they must not be used after that line changes or goes away.
    int from = 0, to = 0, unused = 0;
    if (base::failed(road.getElementPointRange(first, &from, &unused)) ||
        base::failed(road.getElementPointRange(last, &unused, &to)))
        return false;
    geometry::CPPolylineGeometry* line = road.getPolyline();
    // The end index is inclusive: 4 to 9 means 6 points, and 9 must still be below the point
    // count.
    if (!line || from < 0 || to < from || static_cast<std::uint32_t>(to) >= line->getPointCount()) return false;
    *points = line->getPoints() + from;
    *count = to - from + 1;
    return true;
}

// With no points the answer is false and min and max stay as the caller had them.
bool boundsOf(const CPPOINT* points, int count, CPPOINT& min, CPPOINT& max) {
    if (!points || count < 1) return false;
    min = max = points[0];
    for (int i = 1; i < count; ++i) {
        min.x = std::min(min.x, points[i].x);
        min.y = std::min(min.y, points[i].y);
        max.x = std::max(max.x, points[i].x);
        max.y = std::max(max.y, points[i].y);
    }
    return true;
}

// Tests the box around the run's points, edges included, and not the line itself: a point well
// away from a diagonal road still counts when it lies in its box.
bool runContains(features::CPFCRoad& road, int first, int last, const SPDPoint& p) {
    const CPPOINT* points = nullptr;
    int count = 0;
    CPPOINT min, max;
    return runPoints(road, first, last, &points, &count) && boundsOf(points, count, min, max) && min.x <= p.x &&
           p.x <= max.x && min.y <= p.y && p.y <= max.y;
}

bool runMeets(features::CPFCRoad& road, int first, int last, const SPDRect& rect) {
    const CPPOINT* points = nullptr;
    int count = 0;
    CPPOINT min, max;
    if (!runPoints(road, first, last, &points, &count) || !boundsOf(points, count, min, max)) return false;
    SPDRect box;
    // The larger y goes in as the top, as the top of these rectangles lies above their bottom in
    // y.
    box.set(min.x, max.y, max.x, min.y);
    return box.intersects(rect);
}

// Groups neighbouring elements whose key texts are equal. The keys A, A, empty, A give the runs 0
// to 1, 2 to 2 and 3 to 3: a text that returns after a gap starts a new run, and empty texts make
// runs of their own, which the drawing code has to skip. The runs cover the elements in order
// without gaps, which runPoints needs to treat a run as one stretch.
std::vector<CPGraphicFCRoadObject::SPRun> runsBy(features::CPFCRoad& road,
                                                 std::u16string (*key)(features::CPFCRoad&, int)) {
    std::vector<CPGraphicFCRoadObject::SPRun> runs;
    const int count = road.getElementCount();
    std::u16string current;
    for (int e = 0; e < count; ++e) {
        std::u16string text = key(road, e);
        // An empty first key equals the initial value of current, so without the test for an empty
        // list back() would be called on a list with no runs.
        if (!runs.empty() && text == current) {
            runs.back().last = e;
        } else {
            runs.push_back({e, e});
            current = std::move(text);
        }
    }
    return runs;
}

// Whether the points hold the segment from a to b, in either direction.
bool holdsSegment(const geometry::CPPolylineGeometry& line, const CPPOINT& a, const CPPOINT& b) {
    const CPPOINT* p = line.getPoints();
    // Written as i + 1 < count because count - 1 would wrap round to a huge number for a line
    // without points.
    for (std::uint32_t i = 0; i + 1 < line.getPointCount(); ++i)
        if ((p[i] == a && p[i + 1] == b) || (p[i] == b && p[i + 1] == a)) return true;
    return false;
}

}  // namespace

// A street is stored as chains of consecutive roads, one for each way of its source, and its name belongs to the
// whole stretch that the chains make together. Chains are joined end to end where they alone meet; where a third
// chain of the street ends too (a fork, or a carriageway beside the other), the stretch stops:
//
//     A ======= B ======= C           A-B and B-C meet alone at B: one run from A to C
//
//                 D
//                /
//     A ======= B                     A-B, B-C and B-D end at B: the run through A-B stops at B
//                \_ C
std::vector<CPPOINT> streetRunThrough(const std::vector<geometry::CPPolylineGeometry>& chains, const CPPOINT* road,
                                      int count) {
    // The road is looked for by its first segment, which takes two points. An empty result tells
    // the caller to fall back on the road's own line.
    if (!road || count < 2) return {};
    const std::size_t n = chains.size();
    // The first chain that holds that segment is the one the run grows from, even if a later chain
    // holds it as well.
    std::size_t start = 0;
    while (start < n && !holdsSegment(chains[start], road[0], road[1])) ++start;
    if (start == n) return {};
    // These two need a chain that has points; their users test for at least two points before they
    // call them.
    const auto first = [&](std::size_t c) { return chains[c].at(0); };
    const auto last = [&](std::size_t c) { return chains[c].at(chains[c].getPointCount() - 1); };
    // Counts the chain ends at p, those of chains already taken included. At the end of the run, 1
    // means that the street stops there, 2 that one other end meets it, and 3 or more a fork. A
    // chain that closes on itself at p counts twice.
    const auto endsAt = [&](const CPPOINT& p) {
        int ends = 0;
        for (std::size_t c = 0; c < n; ++c)
            if (chains[c].getPointCount() >= 2) ends += (first(c) == p) + (last(c) == p);
        return ends;
    };
    const CPPOINT* points = chains[start].getPoints();
    // A deque, because the run grows at the front as well as at the back.
    std::deque<CPPOINT> run(points, points + chains[start].getPointCount());
    std::vector<bool> taken(n, false);
    taken[start] = true;
    // Grows the run at one end for as long as exactly one other chain ends where it ends.
    const auto extend = [&](bool atBack) {
        // Each round either returns or marks one more chain as taken, so the loop ends after at
        // most as many rounds as there are chains.
        for (;;) {
            const CPPOINT end = atBack ? run.back() : run.front();
            if (endsAt(end) != 2) return;
            std::size_t next = 0;
            while (next < n &&
                   (taken[next] || chains[next].getPointCount() < 2 || (first(next) != end && last(next) != end)))
                ++next;
            // The other end there is the run's own: the street closes on itself.
            if (next == n) return;
            taken[next] = true;
            const CPPOINT* p = chains[next].getPoints();
            const std::uint32_t m = chains[next].getPointCount();
            // The chain's points from the shared end outwards, without the shared one.
            const bool forward = first(next) == end;
            // For a chain of 4 points, one that starts at the shared end gives points 1, 2, 3, and
            // one that finishes there gives 2, 1, 0. Starting at 1 keeps the shared point from
            // appearing twice in the run.
            for (std::uint32_t i = 1; i < m; ++i) {
                const CPPOINT& q = p[forward ? i : m - 1 - i];
                if (atBack)
                    run.push_back(q);
                else
                    run.push_front(q);
            }
        }
    };
    // In a street that closes on itself the back collects the remaining chains all the way round,
    // and the front then finds none left to take.
    extend(true);
    extend(false);
    return {run.begin(), run.end()};
}

// A first letter A, E or S decides alone, whatever follows it. Otherwise the whole text has to be
// a number: "7" gives the national shield, "44" the regional one, while "131", "12a", "-5" and an
// empty or null text give the shield for other roads.
std::uint16_t shieldFeatureCode(const char16_t* number) {
    if (!number || !*number) return kShieldOther;
    switch (number[0]) {
    case u'A':
        return kShieldMotorway;
    case u'E':
        return kShieldEuropean;
    case u'S':
        return kShieldExpressway;
    default:
        break;
    }
    // The whole text must be a decimal number.
    long value = 0;
    const char16_t* c = number;
    const bool negative = *c == u'-';
    if (negative) ++c;
    if (*c < u'0' || *c > u'9') return kShieldOther;
    for (; *c; ++c) {
        if (*c < u'0' || *c > u'9') return kShieldOther;
        // The cap keeps a long row of digits from overflowing. It lies far above 99, so it cannot
        // change which shield is chosen.
        value = std::min(value * 10 + (*c - u'0'), 1000000L);
    }
    if (negative) value = -value;
    if (value >= 1 && value <= 20) return kShieldNational;
    if (value >= 21 && value <= 99) return kShieldRegional;
    return kShieldOther;
}

// Runs follow the full name and not the substitute that displayName may put in its place on the
// map.
std::vector<CPGraphicFCRoadObject::SPRun> CPGraphicFCRoadObject::nameRuns(features::CPFCRoad& road) {
    return runsBy(road, elementName);
}

std::vector<CPGraphicFCRoadObject::SPRun> CPGraphicFCRoadObject::numberRuns(features::CPFCRoad& road) {
    return runsBy(road, elementNumber);
}

// Tries the boxes of single elements first and then those of whole name runs, which also cover the
// space between their elements; a hit on a run answers its first element. Where boxes overlap, the
// lowest element wins. A hit is stored as the road's selection, while a miss returns -1 and leaves
// the selection as it was.
int CPGraphicFCRoadObject::pickRoadElementAt(features::CPFCRoad& road, const SPDPoint& point) {
    int found = -1;
    for (int e = 0; e < road.getElementCount() && found < 0; ++e)
        if (runContains(road, e, e, point)) found = e;
    if (found < 0) {
        for (const SPRun& run : nameRuns(road)) {
            if (runContains(road, run.first, run.last, point)) {
                found = run.first;
                break;
            }
        }
    }
    if (found >= 0) {
        // The selected house number stays; it is chosen through the road itself.
        int mode = 0, element = -1, label = -1;
        road.getSelection(&mode, &element, &label);
        road.setSelection(1, found, label);
    }
    return found;
}

// The extent is owned here and made on demand by getExtent, so it may still be null, which delete
// accepts.
CPGraphicFCRoadObject::~CPGraphicFCRoadObject() { delete m_pRoadExtent; }

// Null for a road without elements; drawLabels takes that as the sign to label it as a plain road.
features::CPFCRoad* CPGraphicFCRoadObject::road() const { return features::asFCRoad(m_object.get()); }

data::CPLine* CPGraphicFCRoadObject::roadLine() const {
    // A road of the map's data files answers the same class id as a routing-level road; it has no elements, but
    // its line is drawn all the same.
    if (features::CPFCRoad* r = road()) return r;
    // The interface comes back as an untyped pointer, so the cast below must name the class that
    // belongs to the id asked for.
    void* out = nullptr;
    if (!m_object || base::failed(m_object->queryInterface(data::kClassLine, &out)) || !out) return nullptr;
    return static_cast<data::CPLine*>(out);
}

// Appends up to seven levels, four from the road's own code and three from the overlay code. Equal
// levels are not merged here.
HRESULT CPGraphicFCRoadObject::getPriorities(CPGraphicDatabase*, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                                             std::int32_t* count, styling::CPPresentationCache* cache,
                                             std::uint16_t featureCode) {
    appendPriorities(cache, featureCode, scale, {kFirstLine, kSecondLine, kThirdLine, kReported}, out, count);
    const std::uint16_t overlay = overlayCodeOf(featureCode);
    if (!overlay) return S_OK;
    CPPresentationSet q;
    // The result is not needed: entries 7 to 9 may exist although attribute 0 does not, and a set
    // that could not be filled has nothing to append.
    q.fetch(cache, overlay, scale);
    for (std::size_t i : {kOverlayOnFirst, kOverlayOnSecond, kOverlayOnThird}) q.appendPriority(i, out, count);
    return S_OK;
}

HRESULT CPGraphicFCRoadObject::getLabelPriorities(CPGraphicDatabase*, std::uint32_t scale,
                                                  base::CPArray<std::int32_t>* out, std::int32_t* count,
                                                  styling::CPPresentationCache* cache, std::uint16_t featureCode) {
    // The entries reported here are the ones that hasLabels tests; the two methods have to change
    // together, or a road would announce labels without a pass for them.
    CPPresentationSet p;
    p.fetch(cache, featureCode, scale);
    p.appendPriority(kStreetFont, out, count);
    p.appendPriority(kShieldPass, out, count);
    return S_OK;
}

bool CPGraphicFCRoadObject::isGeometryVisible(CPGraphicDatabase*, std::uint16_t featureCode, std::uint32_t scale,
                                              styling::CPPresentationCache* cache) {
    return hasPresentation(cache, featureCode, scale);
}

bool CPGraphicFCRoadObject::hasLabels(CPGraphicDatabase*, std::uint16_t featureCode, std::uint32_t scale,
                                      styling::CPPresentationCache* cache) {
    CPPresentationSet p;
    p.fetch(cache, featureCode, scale);
    return p.has(kStreetFont) || p.has(kShieldPass);
}

// The rectangle is made at the first call and kept, before it is known whether the road has
// bounds. A road without a line therefore keeps the default rectangle and is not asked again, and
// no method here notices a later change of shape.
const SPDRect* CPGraphicFCRoadObject::getExtent() {
    if (m_pRoadExtent) return m_pRoadExtent;
    m_pRoadExtent = new SPDRect();
    data::CPLine* r = roadLine();
    geometry::CPPointGeometry min, max;
    if (r && base::succeeded(r->getBounds(&min, &max))) *m_pRoadExtent = rectBetween(min, max);
    return m_pRoadExtent;
}

// The centre of the rectangle is written first, for example (50, 20) for a rectangle from (0, 0)
// to (100, 40). It is replaced only when the outline of the rectangle and the road's shape have a
// common piece whose first point can be found; a step that fails on the way still answers S_OK
// with the centre.
HRESULT CPGraphicFCRoadObject::getAnchorPoint(const SPDRect& rect, SPDPoint* out) {
    if (!out) return base::E_POINTER;
    *out = SPDPoint(rect.left + (rect.right - rect.left) * 0.5, rect.bottom + (rect.top - rect.bottom) * 0.5);
    features::CPFCRoad* r = road();
    geometry::CPGeometry* shape = r ? r->getGeometry() : nullptr;
    if (!shape) return S_OK;
    // The first corner is repeated at the end to close the outline, and the corners are cut to
    // whole map units.
    CPPOINT ring[5] = {{base::truncToInt(rect.left), base::truncToInt(rect.bottom)},
                       {base::truncToInt(rect.left), base::truncToInt(rect.top)},
                       {base::truncToInt(rect.right), base::truncToInt(rect.top)},
                       {base::truncToInt(rect.right), base::truncToInt(rect.bottom)},
                       {base::truncToInt(rect.left), base::truncToInt(rect.bottom)}};
    geometry::CPPolylineGeometry outline(5, ring, 1);
    geometry::CPGeometryCollection common;
    // A road whose piece in the rectangle cannot be found keeps the rectangle's centre set above.
    if (base::failed(geometry::CPGeomCalculator::intersection(&outline, shape, &common))) return S_OK;
    geometry::CPGeometry* first = nullptr;
    if (base::failed(common.getFirstGeometry(&first)) || !first) return S_OK;
    geometry::CPPointGeometry point;
    if (base::succeeded(geometry::CPGeomCalculator::getFirstPoint(first, &point))) {
        int x = 0, y = 0;
        base::ignoreResult(
            point.getX(&x),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        base::ignoreResult(
            point.getY(&y),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        *out = SPDPoint(x, y);
    }
    return S_OK;
}

// The answer is that of the base class. The search below only decides which element becomes
// selected and never turns a hit into a miss.
bool CPGraphicFCRoadObject::hitTest(const SPDRect& rect) {
    const bool hit = CPGraphicSpatialObject::hitTest(rect);
    features::CPFCRoad* r = road();
    if (!hit || !r) return hit;
    // The element the rectangle meets, else the first of a name run, else of a number run.
    int found = -1;
    for (int e = 0; e < r->getElementCount() && found < 0; ++e)
        if (runMeets(*r, e, e, rect)) found = e;
    for (auto runs : {nameRuns(*r), numberRuns(*r)}) {
        // The break leaves only the inner loop, so found is tested again at the start of each run.
        // This makes an element win over a name run, and a name run over a number run.
        for (const SPRun& run : runs) {
            if (found >= 0) break;
            if (runMeets(*r, run.first, run.last, rect)) found = run.first;
        }
    }
    // Without an element the mode is 0 and the element -1. The selected house number is dropped in
    // either case, whereas pickRoadElementAt keeps it.
    r->setSelection(found >= 0 ? 1 : 0, found, -1);
    return hit;
}

// Draws at most one line layer and one kind of overlay in a pass. The cheap tests for
// presentations, level and size come before the geometry is touched, since the method has nothing
// to do in passes of other levels.
HRESULT CPGraphicFCRoadObject::drawRoadLines(SPDrawContext* context) {
    data::CPLine* r = roadLine();
    if (!context || !context->view || !r) return S_OK;
    const std::uint16_t featureCode = r->getFeatureCode();
    CPPresentationSet p;
    if (!p.fetch(context->presentations, featureCode, context->scale)) return S_OK;
    // The overlay sections take the line styles of the road's own layers, in the passes of the presentations of
    // the road's code plus 200.
    CPPresentationSet q;
    if (const std::uint16_t overlay = overlayCodeOf(featureCode))
        q.fetch(context->presentations, overlay, context->scale);
    const std::int32_t level = context->level;
    const bool lines = p.inPass(kFirstLine, level) || p.inPass(kSecondLine, level) || p.inPass(kThirdLine, level);
    const bool overlays =
        q.inPass(kOverlayOnFirst, level) || q.inPass(kOverlayOnSecond, level) || q.inPass(kOverlayOnThird, level);
    if (!lines && !overlays) return S_OK;
    const double pixel = pixelSize(*context);
    const SPDRect* extent = getExtent();
    // The longer side decides: a road whose box is 0.4 by 3 pixels is drawn, one of 0.4 by 0.6 is
    // not.
    if (std::max(std::fabs(extent->right - extent->left), std::fabs(extent->top - extent->bottom)) < pixel) return S_OK;
    // A line that is missing or shrinks to a single spot takes its overlays with it. In a pass
    // that has overlays alone, drawLayer is not called and they are drawn without this test.
    if (lines && !drawLayer(*context, *r, p, pixel)) return S_OK;
    if (overlays) drawOverlaySections(*context, p, q);
    return S_OK;
}

bool CPGraphicFCRoadObject::drawLayer(SPDrawContext& context, data::CPLine& r, const CPPresentationSet& p,
                                      double pixel) {
    geometry::CPPolylineGeometry* line = r.getPolyline();
    if (!line || line->getPointCount() < 2) return false;
    const CPPOINT* thin = nullptr;
    const int kept =
        simplifyInto(context, kLinesSlot, line->getPoints(), static_cast<int>(line->getPointCount()), pixel, &thin);
    // Two equal points are what remains of a road whose thinned line has collapsed to one spot.
    if (kept < 2 || (kept == 2 && thin[0] == thin[1])) return false;
    std::int32_t style = 0;
    // When several layers share this level, the first in this order gives the style, and the line
    // is drawn once.
    for (std::size_t i : {kFirstLine, kSecondLine, kThirdLine}) {
        if (p.inPass(i, context.level)) {
            style = p.glId(i);
            break;
        }
    }
    base::ignoreResult(context.view->drawPolyline(context.dc, style, thin, kept, 0, 0, 0), styling::kRedrawnNextFrame);
    return true;
}

void CPGraphicFCRoadObject::drawOverlaySections(SPDrawContext& context, const CPPresentationSet& p,
                                                const CPPresentationSet& q) {
    features::CPFCRoad* r = road();
    if (!r) return;
    // The first layer and the third are drawn with flat ends, the second with rounded ones; the first rule that
    // holds decides.
    std::int32_t style = 0;
    bool flat = true;
    // The two sets play different parts: q says whether the sections belong to this pass, p gives
    // the style. If the second layer has style 12 and entry 8 of q has priority 40, the sections
    // appear in pass 40 with style 12.
    if (p.has(kFirstLine) && q.inPass(kOverlayOnFirst, context.level)) {
        style = p.glId(kFirstLine);
    } else if (p.has(kSecondLine) && q.inPass(kOverlayOnSecond, context.level)) {
        style = p.glId(kSecondLine);
        flat = false;
    } else if (p.has(kThirdLine) && q.inPass(kOverlayOnThird, context.level)) {
        style = p.glId(kThirdLine);
    }
    // Zero means that no rule held, or that glId found no GL object for the layer.
    if (style == 0) return;
    std::vector<const geometry::CPPolylineGeometry*> sections;
    if (base::failed(r->getOverlayGeometries(sections))) return;
    for (const geometry::CPPolylineGeometry* section : sections)
        base::ignoreResult(context.view->drawPolyline(context.dc, style, section->getPoints(),
                                                      static_cast<int>(section->getPointCount()), flat ? 1 : 0, 0, 0),
                           styling::kRedrawnNextFrame);
}

void CPGraphicFCRoadObject::drawStreetNames(SPDrawContext& context, features::CPFCRoad& road,
                                            const CPPresentationSet& p) {
    CPGP* view = context.view;
    // Names laid along the road take their substitutes only where the texts are drawn antialiased (on a straight
    // baseline); the centred names of squares and roundabouts always do.
    const bool substitutes = view->getGL() && view->getGL()->isAntialiasTexts();
    for (const SPRun& run : nameRuns(road)) {
        // The first element speaks for its whole run: its kind decides between a centred name and
        // one along the road, also for later elements of another kind.
        const int kind = road.getElementKind(run.first);
        const bool centred = kind == 1 || kind == 2;
        const std::u16string text =
            centred || substitutes ? displayName(road, run.first) : elementName(road, run.first);
        if (text.empty()) continue;
        const CPPOINT* points = nullptr;
        int count = 0;
        // Centred names do not use these points, but success here also shows that the polyline
        // exists, which the code for them takes for granted.
        if (!runPoints(road, run.first, run.last, &points, &count)) continue;
        if (centred) {
            if (!p.inPass(kCentredName, context.level)) continue;
            CPPOINT min, max;
            int from = 0, to = 0;
            if (base::failed(road.getElementPointRange(run.first, &from, &to))) continue;
            if (!boundsOf(road.getPolyline()->getPoints() + from, to - from + 1, min, max)) continue;
            // The middle of the first element's box, not of the whole run: corners (0, 0) and
            // (100, 60) put the name at (50, 30).
            const SPDPoint centre((min.x + max.x) / 2, (min.y + max.y) / 2);
            // The label kind is a state of the view, so it is set just before the text is drawn
            // and put back right after it; otherwise it would still stand for whatever is drawn
            // next.
            view->setLabelKind(kLabelRoadName);
            base::ignoreResult(
                view->drawText(context.dc, p.glId(kCentredName), getCharSet(), centre, 0,
                               styling::CPGLColor::getTransparent(), true, false, nullptr, kLiteralText, text.c_str()),
                styling::kRedrawnNextFrame);
            view->setLabelKind(kLabelNone);
            continue;
        }
        if (!p.inPass(kStreetFont, context.level)) continue;
        drawNameAlong(context, p, text, points, count);
    }
}

// Used for roads with elements and for plain ones. The name is measured first, so that one that is
// too long is dropped before the clipping; then the longest visible piece is thinned and carries
// the text, on a straight baseline or along its bends.
void CPGraphicFCRoadObject::drawNameAlong(SPDrawContext& context, const CPPresentationSet& p,
                                          const std::u16string& text, const CPPOINT* points, int count) {
    CPGP* view = context.view;
    const bool straightNames = view->getGL() && view->getGL()->isAntialiasTexts();
    const double pixel = pixelSize(context);
    const std::int32_t font = p.glId(kStreetFont);
    double width = 0, height = 0;
    // Without its font the name has no width to fit and cannot be drawn.
    if (base::failed(view->measureText(context.dc, font, text.c_str(), &width, &height))) return;
    CPPOINT min, max;
    boundsOf(points, count, min, max);
    // The corners become doubles before the subtraction, so that far apart coordinates cannot
    // overflow.
    const double diagonal = std::hypot(double(max.x) - min.x, double(max.y) - min.y);
    // The box is that of the whole run, not of its visible part. A run in a box of 300 by 400 has
    // a diagonal of 500 and takes names up to 600 wide.
    if (width > 1.2 * diagonal) return;
    // The longest visible piece (the first of equally long ones) carries the name.
    const CPPOINT* best = nullptr;
    int bestCount = 0;
    float bestLength = -1.0f;
    // The pointer to the best piece is kept beyond the callback, so the points of a piece have to
    // stay in place until simplifyInto has read them.
    forEachClippedPiece(context, points, count, context.rect, [&](const CPPOINT* piece, int n) {
        const float length = n > 1 ? geometry::polylineLengthF(piece, n) : 0.0f;
        if (length > bestLength) {
            best = piece;
            bestCount = n;
            bestLength = length;
        }
        return false;
    });
    if (!best || bestCount < 2) return;
    const CPPOINT* thin = nullptr;
    // Thinned at twice the tolerance that the road's line uses, so that small kinks do not reach
    // the baseline.
    const int kept = simplifyInto(context, 2, best, bestCount, 2 * pixel, &thin);
    if (kept < 2) return;
    view->setLabelKind(kLabelRoadName);
    if (straightNames) {
        SPLabelBaseline baseline{thin[0], thin[1]};
        // Two points already are a straight baseline; with three or more, one has to be fitted to
        // the bends for the width of the name.
        if (kept >= 3) fitLabelBaseline(thin, kept, static_cast<float>(width), baseline);
        stretchLabelBaseline(baseline, static_cast<float>(width), &context.rect);
        const CPPOINT chord[2] = {baseline.start, baseline.end};
        base::ignoreResult(
            view->drawTextAlongPath(context.dc, font, getCharSet(), chord, 2, true, kLiteralText, text.c_str()),
            styling::kRedrawnNextFrame);
    } else {
        base::ignoreResult(
            view->drawTextAlongPath(context.dc, font, getCharSet(), thin, kept, true, kLiteralText, text.c_str()),
            styling::kRedrawnNextFrame);
    }
    view->setLabelKind(kLabelNone);
}

// Gives each number run one shield at most. The elements are tried in order until one takes it,
// and those of a kind other than 0, such as squares and roundabouts with centred names, are passed
// over.
void CPGraphicFCRoadObject::drawShields(SPDrawContext& context, features::CPFCRoad& road) {
    const SPDRect inner = shieldRect(context);
    for (const SPRun& run : numberRuns(road)) {
        const std::u16string text = elementNumber(road, run.first);
        for (int k = run.first; k <= run.last; ++k) {
            if (road.getElementKind(k) != 0) continue;
            if (text.empty()) continue;
            CPPresentationSet s;
            s.fetch(context.presentations, shieldFeatureCode(text.c_str()), context.scale);
            // The shield depends on the number alone, so the other elements of the run would fare
            // no better.
            if (!s.has(kShieldLabel)) break;
            const CPPOINT* points = nullptr;
            int count = 0;
            if (!runPoints(road, k, k, &points, &count)) continue;
            // Placed or refused, the run is done; only an error tries the next element.
            if (!base::failed(drawShieldOn(context, inner, s.glId(kShieldLabel), text, points, count))) break;
        }
    }
}

SPDRect CPGraphicFCRoadObject::shieldRect(const SPDrawContext& context) {
    // Shields keep clear of the window's edges.
    SPDRect inner = context.rect;
    // Two hundredths on each side: a window 1000 wide loses 20 at the left and 20 at the right,
    // which leaves 960.
    const double dx = 0.02 * (context.rect.right - context.rect.left);
    const double dy = 0.02 * (context.rect.top - context.rect.bottom);
    inner.left += dx;
    inner.right -= dx;
    inner.bottom += dy;
    inner.top -= dy;
    return inner;
}

// Puts the shield at the middle of a visible piece. The result starts as an error and is replaced
// only by the answer of drawSymbol, so an element with no piece inside the inner rectangle makes
// drawShields go on to the next one.
HRESULT CPGraphicFCRoadObject::drawShieldOn(SPDrawContext& context, const SPDRect& inner, std::int32_t label,
                                            const std::u16string& text, const CPPOINT* points, int count) {
    CPGP* view = context.view;
    const double pixel = pixelSize(context);
    HRESULT result = base::E_FAIL;
    forEachClippedPiece(context, points, count, inner, [&](const CPPOINT* piece, int n) {
        const CPPOINT* thin = nullptr;
        const int kept = simplifyInto(context, 2, piece, n, pixel, &thin);
        if (kept < 1) return true;
        // A piece thinned to a single point carries the shield on that point.
        CPPOINT middle = thin[0];
        if (kept > 1)
            base::ignoreResult(geometry::polylineMidPoint(thin, kept, &middle),
                               "a line of two points or more always has a middle");
        view->setLabelKind(kLabelRoadShield);
        result = view->drawSymbol(context.dc, false, false, label, SPDPoint(middle), 0, true, true, nullptr,
                                  kLiteralText, text.c_str());
        view->setLabelKind(kLabelNone);
        return true;
    });
    return result;
}

// Does for a road without elements what drawStreetNames and drawShields do for the others: one
// name, along the street's run when there is one and along the road's own line otherwise, and one
// shield. The name and the shield test their own pass levels, so either can appear without the
// other.
void CPGraphicFCRoadObject::drawPlainRoadLabels(SPDrawContext& context, features::CPRoad& road,
                                                const CPPresentationSet& p) {
    geometry::CPPolylineGeometry* line = road.getPolyline();
    if (!line || line->getPointCount() < 2) return;
    const CPPOINT* points = line->getPoints();
    const int count = static_cast<int>(line->getPointCount());
    // The street name along its run: the stretch of the street's chains that goes through the road.
    base::CPSmartPtr<data::CPObject> name;
    if (p.inPass(kStreetFont, context.level) && !road.isLabelSuppressed() && road.hasName() &&
        base::succeeded(road.getRoadName(&name)) && name) {
        char16_t text[kTextLength] = {};
        base::ignoreResult(name->getName(text, kTextLength),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        // The result of the call is not looked at, so the closing zero is set here in any case
        // before the text is used.
        text[kTextLength - 1] = 0;
        if (text[0]) {
            // A reference to the run kept in this object, not a copy.
            const std::vector<CPPOINT>& run = plainNameRun(road, name.get());
            if (run.size() >= 2)
                drawNameAlong(context, p, text, run.data(), static_cast<int>(run.size()));
            else
                drawNameAlong(context, p, text, points, count);
        }
    }
    if (!p.inPass(kShieldPass, context.level)) return;
    features::CPObjectArray numbers;
    base::ignoreResult(road.getRouteNumbers(numbers),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    const SPDRect inner = shieldRect(context);
    for (std::uint32_t i = 0; i < numbers.getSize(); ++i) {
        if (!numbers[i]) continue;
        char16_t text[kTextLength] = {};
        base::ignoreResult(numbers[i]->getName(text, kTextLength),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        text[kTextLength - 1] = 0;
        if (!text[0]) continue;
        CPPresentationSet s;
        s.fetch(context.presentations, shieldFeatureCode(text), context.scale);
        // Another number may have another shield code, so the search goes on here, while
        // drawShields gives up because its run has a single number.
        if (!s.has(kShieldLabel)) continue;
        // One shield for the road: its first number that can be placed or is refused.
        if (!base::failed(drawShieldOn(context, inner, s.glId(kShieldLabel), text, points, count))) break;
    }
}

const std::vector<CPPOINT>& CPGraphicFCRoadObject::plainNameRun(features::CPRoad& road, data::CPObject* name) {
    if (m_plainNameRunKnown) return m_plainNameRun;
    // Set before the work starts, so that a failure is remembered as an empty run and not tried
    // again in each pass.
    m_plainNameRunKnown = true;
    void* street = nullptr;
    geometry::CPPolylineGeometry* line = road.getPolyline();
    if (!line || base::failed(name->queryInterface(features::kClassRoadName, &street)) || !street)
        return m_plainNameRun;
    // The chains are only read: streetRunThrough returns its own copy of the points, which may
    // outlive them.
    const std::vector<geometry::CPPolylineGeometry>* chains = nullptr;
    const std::vector<base::CPArray<std::int32_t>>* namePoints = nullptr;
    // A name whose chains cannot be read leaves the road its own line.
    if (base::succeeded(static_cast<features::CPRoadName*>(street)->getAggregateGeometries(&chains, &namePoints)) &&
        chains)
        m_plainNameRun = streetRunThrough(*chains, line->getPoints(), static_cast<int>(line->getPointCount()));
    return m_plainNameRun;
}

void CPGraphicFCRoadObject::drawPointLabels(SPDrawContext& context, features::CPFCRoad& road) {
    CPPresentationSet h;
    // The style comes from a feature code of its own and not from the road's. Both attribute 0,
    // which fetch demands, and entry 1, which draws the text, have to exist.
    if (!h.fetch(context.presentations, kRoadPointLabelCode, context.scale) || !h.has(1)) return;
    for (int e = 0; e < road.getElementCount(); ++e) {
        for (int i = 0; i < road.getElementAddressCount(e); ++i) {
            char16_t text[kTextLength] = {};
            CPPOINT position;
            if (base::failed(road.getAddressNumber(e, i, text, kTextLength)) || text[0] == 0 ||
                base::failed(road.getAddressPosition(e, i, &position)))
                continue;
            base::ignoreResult(
                context.view->drawText(context.dc, h.glId(1), getCharSet(), SPDPoint(position), 0,
                                       styling::CPGLColor::getTransparent(), true, false, nullptr, kLiteralText, text),
                styling::kRedrawnNextFrame);
        }
    }
}

// Splits the work between roads with elements and plain ones. In both cases attribute 0 of the
// road's code must exist at this scale, otherwise no label is drawn, house numbers included.
HRESULT CPGraphicFCRoadObject::drawLabels(SPDrawContext* context) {
    if (!context || !context->view) return S_OK;
    features::CPFCRoad* r = road();
    if (!r) {
        // A road of the map's data files has no elements: its name and numbers are its own.
        auto* plain = dynamic_cast<features::CPRoad*>(m_object.get());
        CPPresentationSet p;
        if (plain && p.fetch(context->presentations, plain->getFeatureCode(), context->scale))
            drawPlainRoadLabels(*context, *plain, p);
        return S_OK;
    }
    CPPresentationSet p;
    if (!p.fetch(context->presentations, r->getFeatureCode(), context->scale)) return S_OK;
    // Names test the level inside, run by run, because centred names and names along the road have
    // separate levels. Shields have a single one, so their test stands outside the call.
    drawStreetNames(*context, *r, p);
    if (p.inPass(kShieldPass, context->level)) drawShields(*context, *r);
    // House numbers follow no pass level: they are tried on every label pass at large scales.
    if (context->scale <= kRoadPointLabelMaxScale) drawPointLabels(*context, *r);
    return S_OK;
}

// Outlines the element at the anchor and sets a text marker with its name. This is not mere
// drawing: the pick also stores the element in the road's selection.
HRESULT CPGraphicFCRoadObject::drawSelection(std::uint32_t, void*, CPGP* view, styling::CPDC* dc,
                                             styling::CPPresentationCache*, const SPDRect&, const SPDPoint& anchor,
                                             SPDRect* calloutRect) {
    features::CPFCRoad* r = road();
    if (!view || !r) return S_OK;
    const int element = pickRoadElementAt(*r, anchor);
    if (element < 0) {
        // An empty rectangle tells the caller that no callout was drawn, instead of leaving an
        // earlier one in place.
        if (calloutRect) *calloutRect = SPDRect();
        return S_OK;
    }
    base::CPSmartPtr<features::CPFCRoadEl> selected(new features::CPFCRoadEl());
    // The element is a temporary view of the road, made for its geometry and display name and
    // released at the end of the method.
    selected->setSource(r, static_cast<std::uint16_t>(element));
    if (geometry::CPPolylineGeometry* line = selected->getGeometry(); line && line->getPointCount() > 0) {
        base::ignoreResult(view->drawPolyline(dc, kDefaultLineStyleId, line->getPoints(),
                                              static_cast<int>(line->getPointCount()), 0, 0, 0),
                           styling::kRedrawnNextFrame);
    }
    SPDPoint point = anchor;
    int mode = 0, picked = -1, label = -1;
    // The pick above kept the index of the selected house number, if there was one. The marker
    // moves to that number's position on the picked element and stays at the anchor when the
    // position cannot be read.
    if (r->getSelection(&mode, &picked, &label) && label >= 0) {
        CPPOINT position;
        if (base::succeeded(r->getAddressPosition(element, label, &position))) point = SPDPoint(position);
    }
    char16_t text[kCalloutLength] = {};
    base::ignoreResult(selected->getDisplayName(text, kCalloutLength),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    base::ignoreResult(view->drawTextMarker(dc, getCharSet(), point, true, calloutRect, kLiteralText, text),
                       styling::kRedrawnNextFrame);
    return S_OK;
}

}  // namespace mapview
