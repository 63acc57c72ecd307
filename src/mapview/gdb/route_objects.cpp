/*
 * Draws a calculated route and the places a route avoids, and answers hit, anchor and extent
 * queries for both. For a route, drawGeometry paints the line direction by direction, notes the
 * lines around the current manoeuvre, then lets drawOverlay add chevrons, the manoeuvre arrow and
 * the stop flags, in that order. The rectangles of the drawn flags are kept, so later hit tests
 * and extents depend on the last drawing. Widths and flag variants are set on library objects
 * found by id, so widths are put back after use. An avoided place is reduced to its road element's
 * line, whose middle carries the symbol, the label and the hit test.
 */
#include "mapview/gdb/route_objects.h"

#include "data/object_cache.h"
#include "features/fc_road_el.h"
#include "features/object_fetch.h"
#include "features/road_search.h"
#include "features/run_time_classes.h"
#include "geometry/point_geometry.h"
#include "geometry/primitives/clip.h"
#include "mapview/gdb/draw_context.h"
#include "mapview/gdb/graphic_database.h"
#include "mapview/gdb/graphic_database_manager.h"
#include "mapview/gdb/presentation_set.h"
#include "mapview/view/gp.h"
#include "routing/areas/avoided_place.h"
#include "routing/calculator/route_calculator.h"
#include "routing/directions/refined_direction.h"
#include "routing/directions/schedule.h"
#include "styling/draw_result.h"
#include "styling/gl.h"
#include "styling/gl_builtin_symbols.h"
#include "styling/gl_line_style.h"
#include "styling/gl_types.h"
#include "styling/pdc.h"
#include "styling/presentation_cache.h"
#include "styling/profile.h"
#include "styling/profile_manager.h"

#include <algorithm>
#include <cmath>

namespace mapview {

using base::CPPOINT;
using base::E_FAIL;
using base::E_POINTER;
using base::S_OK;

MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicRouteCalculatorObject, CPGraphicRouteCalculatorObjectClass, CPGraphicObjectClass,
                             routing::CPRouteCalculator::CPRouteCalculatorClass::instance())
MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicAvoidedPlaceObject, CPGraphicAvoidedPlaceObjectClass, CPGraphicObjectClass,
                             routing::CPAvoidedPlace::CPAvoidedPlaceClass::instance())

namespace {

/// The route line's narrowest width, in the library's hundredths of a millimetre.
constexpr std::int32_t kMinimumRouteWidth = 300;
/// Bridges and tunnels (road code + 10300) are drawn with the widths of their road (code + 10100).
constexpr std::uint16_t kFirstBrunnelCode = 10301;
constexpr std::uint16_t kLastBrunnelCode = 10398;
// Taken off a bridge or tunnel code to reach its road: 10305 becomes 10105.
constexpr std::uint16_t kBrunnelToRoad = 200;
// How many presentations routeWidthOnRoad asks for; it reads entries 0 and 3, so this must stay
// above 3.
constexpr std::uint32_t kRoadPresentationCount = 10;
/// The dashed centre line over the route: palette-relative white.
constexpr platform::Color kCentreLineColour = 0xFFFFFFu;
/// Chevrons and the manoeuvre arrow: fill and outline colour ids, widths.
constexpr std::uint16_t kArrowFill = 61;
constexpr std::uint16_t kArrowOutline = 10;
// Both arrow widths are set on the same line style, in the same unit as the route width: 100 is 1
// mm, 200 is 2 mm.
constexpr std::int32_t kChevronWidth = 100;
constexpr std::int32_t kManoeuvreArrowWidth = 200;
/// The chevrons cover the view widened by a fifth on each side; five chevrons fit its height.
constexpr double kChevronMargin = 0.2;
constexpr double kChevronsPerHeight = 5.0;
// The length of a chevron as a share of the spacing between two of them.
constexpr double kChevronLengthShare = 1.0 / 15.0;
/// How far the manoeuvre arrow reaches back along the current direction and on along the next, in metres.
constexpr double kArrowReachMetres = 50.0;
/// An end flag closer than this to another stop's flag is drawn mirrored (hundredths of a millimetre).
constexpr std::int32_t kFlagCrowding = 400;
constexpr std::int32_t kFlagVariantMirrored = 1;
constexpr std::int32_t kFlagVariantNormal = 3;
constexpr std::size_t kLabelLength = 1024;

constexpr int kRoleStart = 1;
constexpr int kRoleEnd = 3;

// Gives 0 for id 0, a missing object and an object that is not a line style alike, so callers can
// read 0 as "no width here".
std::int32_t lineWidthOf(styling::CPGL* library, std::int32_t id) {
    styling::CPGLObject* object = nullptr;
    if (!library || id == 0 || base::failed(library->getObject(id, object))) return 0;
    auto* line = dynamic_cast<styling::CPGLLineStyle*>(object);
    return line ? line->getWidth() : 0;
}

// Null when the library, the object or the line style type is missing; ScopedWidth accepts that
// null and then does nothing.
styling::CPGLLineStyle* lineStyleOf(styling::CPGL* library, std::int32_t id) {
    styling::CPGLObject* object = nullptr;
    if (!library || base::failed(library->getObject(id, object))) return nullptr;
    return dynamic_cast<styling::CPGLLineStyle*>(object);
}

/// A line style's width set for the length of a drawing and put back after it.
class ScopedWidth {
public:
    // The width found here is the one the destructor puts back, so a guard made while another one
    // holds the same style restores that guard's width, not the style's own.
    ScopedWidth(styling::CPGLLineStyle* style, std::int32_t width) : m_style(style) {
        if (!m_style) return;
        m_saved = m_style->getWidth();
        set(width);
    }
    // Runs on every way out of the scope, early returns included, so the style never keeps a
    // drawing's temporary width.
    ~ScopedWidth() { set(m_saved); }
    ScopedWidth(const ScopedWidth&) = delete;
    ScopedWidth& operator=(const ScopedWidth&) = delete;
    void set(std::int32_t width) {
        if (!m_style) return;
        // The style is released before each change of width, the restoring one included; keep this
        // order when adding another setter.
        base::ignoreResult(m_style->release(), "teardown: nothing is left to undo when letting go fails");
        m_style->setWidth(width);
    }

private:
    styling::CPGLLineStyle* m_style;
    std::int32_t m_saved = 0;
};

}  // namespace

std::int32_t routeWidthOnRoad(SPDrawContext& context, std::uint16_t roadCode) {
    // A bridge or tunnel takes the width of its road, so the route does not change width where it
    // crosses one.
    if (roadCode >= kFirstBrunnelCode && roadCode <= kLastBrunnelCode) roadCode -= kBrunnelToRoad;
    CPPresentationSet p;
    std::int32_t w0 = 0, w3 = 0;
    if (p.fetch(context.presentations, roadCode, context.scale, kRoadPresentationCount)) {
        styling::CPGL* library = context.view->getGL();
        // Entry 3 counts only beside an entry 0 that has a width; the route then lies halfway
        // between the two widths.
        w0 = lineWidthOf(library, p.glId(0));
        if (w0 != 0) w3 = p.has(3) ? lineWidthOf(library, p.glId(3)) : 0;
        if (w0 == 0) w3 = 0;
    }
    // Widths of 500 and 300 give 400. A lone 200 is raised to the minimum of 300, which is also
    // the answer when no presentation is found and both widths are still 0.
    return std::max(kMinimumRouteWidth, w3 > 0 ? (w0 + w3) / 2 : w0);
}

namespace {

/// Distance along a line to each of its points.
std::vector<double> runningLengths(const CPPOINT* p, int n) {
    // A negative count would turn into a huge size, so it is treated as an empty line. For a
    // non-empty line the first entry is 0 and the last is the whole length.
    std::vector<double> at(static_cast<std::size_t>(std::max(n, 0)), 0.0);
    for (int i = 1; i < n; ++i)
        at[static_cast<std::size_t>(i)] =
            at[static_cast<std::size_t>(i) - 1] + std::hypot(double(p[i].x) - p[i - 1].x, double(p[i].y) - p[i - 1].y);
    return at;
}

/// The point at a distance along a line (its ends outside it).
CPPOINT pointAlong(const CPPOINT* p, const std::vector<double>& at, double d) {
    // Needs a line of at least one point, with the running lengths made from that same line.
    const int n = static_cast<int>(at.size());
    if (d <= 0) return p[0];
    for (int i = 1; i < n; ++i) {
        // The lengths never decrease, so the first vertex at or beyond the distance ends the
        // segment sought. On (0,0), (100,0), (100,50) the lengths are 0, 100, 150; a distance of
        // 120 stops at the last vertex with t = 20/50 = 0.4 and gives (100,20).
        if (at[static_cast<std::size_t>(i)] < d) continue;
        const double len = at[static_cast<std::size_t>(i)] - at[static_cast<std::size_t>(i) - 1];
        const double t = len > 0 ? (d - at[static_cast<std::size_t>(i) - 1]) / len : 0.0;
        return CPPOINT{static_cast<std::int32_t>(std::lround(p[i - 1].x + t * (p[i].x - p[i - 1].x))),
                       static_cast<std::int32_t>(std::lround(p[i - 1].y + t * (p[i].y - p[i - 1].y)))};
    }
    return p[n - 1];
}

double lengthOf(const geometry::CPPolylineGeometry& line) {
    const int n = static_cast<int>(line.getPointCount());
    return n < 2 ? 0.0 : runningLengths(line.getPoints(), n).back();
}

/// The feature code of the road a direction follows; 0 when it follows none.
std::uint16_t roadCodeOf(const directions::CPDirection& direction) {
    kernel::SPObjectRef element;
    base::CPSmartPtr<data::CPObject> road;
    // Each step needs the one before it: the reference must be had before the fetch, and a fetch
    // that succeeds may still leave no road.
    if (base::failed(direction.getRoadElement(&element)) || base::failed(features::fetchObject(element.id, &road)) ||
        !road)
        return 0;
    return road->getFeatureCode();
}

bool meets(const SPDRect& a, const SPDRect& b) { return a.intersects(b); }

}  // namespace

// ---------------------------------------------------------------- the route

routing::CPMemoryRouteCalculatorImplementation* CPGraphicRouteCalculatorObject::calculator() {
    // Null when there is no object or it is of another kind, so every caller tests the result
    // before using it.
    return dynamic_cast<routing::CPMemoryRouteCalculatorImplementation*>(peekObject());
}

HRESULT CPGraphicRouteCalculatorObject::getPriorities(CPGraphicDatabase* database, std::uint32_t scale,
                                                      base::CPArray<std::int32_t>* out, std::int32_t* count,
                                                      styling::CPPresentationCache* cache, std::uint16_t featureCode) {
    // The base class fills the list first, then the overlay priority is added to it; a failure of
    // the base leaves the overlay out.
    const HRESULT hr = CPGraphicObject::getPriorities(database, scale, out, count, cache, featureCode);
    return base::failed(hr) ? hr : getLabelPriorities(database, scale, out, count, cache, featureCode);
}

HRESULT CPGraphicRouteCalculatorObject::getLabelPriorities(CPGraphicDatabase*, std::uint32_t,
                                                           base::CPArray<std::int32_t>* out, std::int32_t* count,
                                                           styling::CPPresentationCache*, std::uint16_t) {
    if (!out || !count) return E_POINTER;
    // Inserted in front of whatever the list already holds, and the count grows with it instead of
    // being set anew.
    out->insertAt(0, kRouteOverlayPriority);
    ++*count;
    return S_OK;
}

bool CPGraphicRouteCalculatorObject::isVisible(CPGraphicDatabase*, std::uint16_t featureCode, std::uint32_t scale,
                                               styling::CPPresentationCache* cache) {
    return hasPresentation(cache, featureCode, scale);
}

const SPDRect* CPGraphicRouteCalculatorObject::getExtent() {
    auto* route = calculator();
    const SPDRect* extent = nullptr;
    // Without a route or its extent, the extent of the last successful call is returned, never
    // null.
    if (!route || base::failed(route->getRouteExtent(&extent)) || !extent) return &m_extent;
    // Copied afresh on each call, so the widening below does not add up from call to call.
    m_extent = *extent;
    if (!m_symbolRects.empty()) {
        const SPDRect& flag = m_symbolRects.front();
        // The larger side of the first flag is added all round, since a flag may reach beyond the
        // line. A flag 30 wide and 40 high widens the extent by 40 each way. Before any flag is
        // drawn nothing is added.
        const double side = std::max(std::fabs(flag.right - flag.left), std::fabs(flag.top - flag.bottom));
        m_extent.inflate(side, side);
    }
    return &m_extent;
}

HRESULT CPGraphicRouteCalculatorObject::getAnchorPoint(const SPDRect& rect, SPDPoint* out) {
    if (!out) return E_POINTER;
    *out = SPDPoint((rect.left + rect.right) * 0.5, (rect.bottom + rect.top) * 0.5);
    auto* route = calculator();
    if (!route) return S_OK;
    // A stop under the rectangle replaces its centre by the exact stop position, which
    // drawStopLabel can then match by equality.
    const int hit = hitStop(*route, rect);
    if (hit >= 0) *out = route->getStop(hit)->getPosition();
    return S_OK;
}

bool CPGraphicRouteCalculatorObject::hitTest(const SPDRect& rect) {
    auto* route = calculator();
    return route && hitStop(*route, rect) >= 0;
}

int CPGraphicRouteCalculatorObject::hitStop(routing::CPMemoryRouteCalculatorImplementation& route,
                                            const SPDRect& rect) const {
    // The search does not stop at the first match: flags are drawn in stop order, so the last one
    // that meets the rectangle is the one on top. -1 means none.
    int hit = -1;
    if (!m_symbolRects.empty()) {
        // The rectangles date from the last drawing and the stops may have changed since, so only
        // indices valid in both are tried.
        const int stops = std::min(route.getStopCount(), static_cast<int>(m_symbolRects.size()));
        for (int k = 0; k < stops; ++k)
            if (meets(m_symbolRects[static_cast<std::size_t>(k)], rect)) hit = k;
        return hit;
    }
    // No flags were drawn: where they would stand counts.
    for (int k = 0; k < route.getStopCount(); ++k) {
        SPDRect marker;
        if (base::succeeded(route.getStop(k)->getMarkerExtent(&marker)) && meets(marker, rect)) hit = k;
    }
    return hit;
}

void CPGraphicRouteCalculatorObject::setArrowState(const geometry::CPPolylineGeometry* current,
                                                   const geometry::CPPolylineGeometry* next,
                                                   const geometry::CPPolylineGeometry* routeLine,
                                                   std::int32_t styleId) {
    // Only the pointers are kept, not the points. The lines must outlive the next
    // drawManoeuvreArrow, and the current line needs at least one point, because its last point is
    // read there.
    m_arrow = SPArrowState{current, next, routeLine, styleId};
}

HRESULT CPGraphicRouteCalculatorObject::drawGeometry(SPDrawContext* context) {
    if (!context || !context->view) return E_FAIL;
    // Stays in scope for the whole drawing, as calculator() hands out a plain pointer from
    // peekObject.
    const auto held = getObject();
    auto* route = calculator();
    if (!route) return E_POINTER;
    // A route that is not valid yet has no line to draw, but its stop flags still appear through
    // the overlay.
    if (route->isRouteValid() && route->getRouteLine()) {
        const HRESULT hr = drawRouteLine(*context, *route);
        if (hr != S_OK) return hr;
    }
    // Cleared before the overlay, which can fail before it reaches the flags; hit tests then use
    // the stops' marker extents instead of old rectangles.
    m_symbolRects.clear();
    return drawOverlay(context);
}

// Each direction of the itinerary is drawn as wide as the road it follows, so that the route covers the road
// at every scale; a dashed white line runs down its middle.
HRESULT CPGraphicRouteCalculatorObject::drawRouteLine(SPDrawContext& context,
                                                      routing::CPMemoryRouteCalculatorImplementation& route) {
    CPPresentationSet first, second;
    // Both presentations must be there at this scale, although only the first supplies the style.
    // S_OK lets the caller go on to the overlay.
    if (!first.fetch(context.presentations, features::kFeatureCodeRoute, context.scale, 1) ||
        !second.fetch(context.presentations, features::kFeatureCodeRouteSecondStyle, context.scale, 1))
        return S_OK;
    styling::CPGL* library = context.view->getGL();
    const std::int32_t styleId = first.glId(0);
    styling::CPGLLineStyle* style = lineStyleOf(library, styleId);
    // Unlike a missing presentation, a missing style is a failure, and drawGeometry then returns
    // without drawing chevrons or flags.
    if (!style) return E_FAIL;
    directions::CPSchedule* schedule = route.getSchedule();
    if (!schedule) return S_OK;
    {
        // One guard covers all directions: each one sets its own width, and the width from before
        // the loop comes back at the end of this block.
        ScopedWidth width(style, style->getWidth());
        for (const auto& item : schedule->getItems()) {
            const geometry::CPPolylineGeometry* line = item->getLineGeometry();
            if (item->isPointDirection() || !line || line->getPointCount() < 2) continue;
            directions::SPDirectionPoint low, high;
            if (base::failed(item->getBoundingBox(&low, &high))) continue;
            SPDRect box;
            // The rectangle takes left, top, right, bottom, and the top is the larger y.
            box.set(low.x, high.y, high.x, low.y);
            // Directions outside the view are dropped here, before the road is fetched and its
            // width looked up.
            if (!box.intersects(context.rect)) continue;
            width.set(routeWidthOnRoad(context, roadCodeOf(*item)));
            const std::int32_t n = static_cast<std::int32_t>(line->getPointCount());
            base::ignoreResult(context.view->drawPolyline(context.dc, styleId, line->getPoints(), n, 0, 0, 0),
                               styling::kRedrawnNextFrame);
            // The dashed line is drawn straight on the device context, so it needs the points in
            // pixels, one for each map point.
            std::vector<platform::Point> pixels(static_cast<std::size_t>(n));
            base::ignoreResult(context.view->mapPointsToScreen(line->getPoints(), n, pixels.data()),
                               "a transform by the current view, which cannot fail");
            const platform::PenRef old =
                context.dc->selectObject(platform::createPen(platform::PS_DASH, 0, kCentreLineColour));
            context.dc->polyline(pixels);
            // The former pen goes back after each direction, so later drawing on this context does
            // not turn out dashed.
            context.dc->selectObject(old);
        }
    }
    // A printed map carries no manoeuvre arrow. The index must also lie within the schedule, since
    // there may be no current direction.
    const int current = schedule->getCurrent();
    if (!context.dc->isPrinting() && current >= 0 && current < schedule->getCount()) {
        const geometry::CPPolylineGeometry* line = schedule->getItem(current)->getLineGeometry();
        const geometry::CPPolylineGeometry* next =
            current + 1 < schedule->getCount() ? schedule->getItem(current + 1)->getLineGeometry() : nullptr;
        // A current direction without a real line clears the state, so no arrow of an earlier
        // drawing is left. For the last direction next is null, and drawManoeuvreArrow then draws
        // nothing.
        if (!line || line->getPointCount() < 2)
            m_arrow = SPArrowState{};
        else
            setArrowState(line, next, route.getRouteLine(), styleId);
    }
    return S_OK;
}

HRESULT CPGraphicRouteCalculatorObject::drawOverlay(SPDrawContext* context) {
    if (!context || !context->view) return E_FAIL;
    auto* route = calculator();
    if (!route) return E_POINTER;
    if (context->scale <= kChevronScaleLimit && route->isRouteValid() && route->getRouteLine())
        drawChevrons(*context, *route->getRouteLine());
    const HRESULT hr = drawManoeuvreArrow(context);
    // Dropped after every attempt, failed ones included, so the pointers are not kept for a later
    // drawing. An overlay drawn by itself shows no arrow until the state is set again.
    m_arrow.current = nullptr;
    if (base::failed(hr)) return hr;
    // Emptied even when the stops are hidden; hit tests then go by the marker extents.
    m_symbolRects.clear();
    if (showStops) drawStopFlags(*context->view, context->dc, *route, nullptr);
    return S_OK;
}

void CPGraphicRouteCalculatorObject::drawChevrons(SPDrawContext& context, const geometry::CPPolylineGeometry& line) {
    SPDRect wide = context.rect;
    const double height = std::fabs(wide.top - wide.bottom);
    wide.inflate(kChevronMargin * std::fabs(wide.right - wide.left), kChevronMargin * height);
    // Measured on the widened rectangle: a view 1000 high grows to 1400, so chevrons stand 280
    // apart and are about 19 long.
    const double spacing = std::fabs(wide.top - wide.bottom) / kChevronsPerHeight;
    const int count = static_cast<int>(line.getPointCount());
    // A spacing of 0, as from a view without height, would keep the loop over t from ever ending.
    if (count < 2 || spacing <= 0) return;
    // Room for the worst case, where every segment is cut into a piece of its own: 10 points make
    // 9 segments and up to 18 points, within the 20 asked for. The buffers come from the drawing
    // context and are not freed here.
    CPPOINT* pieces = context.getPointBuffer(0, 2 * count);
    std::int32_t* counts = context.getIntBuffer(0, 2 * count);
    int points = 0, parts = 0;
    if (!pieces || !counts ||
        base::failed(geometry::clipPolylineToRect(line.getPoints(), count, pieces, counts, &points, &parts, wide)))
        return;
    ScopedWidth width(lineStyleOf(context.view->getGL(), styling::kIdDefLineRouteArrow), kChevronWidth);
    const CPPOINT* at = pieces;
    // The pieces lie one after another in the buffer. The pointer moves on by the current count
    // before the index does, also when a piece is skipped.
    for (int part = 0; part < parts; at += counts[part], ++part) {
        const std::vector<double> lengths = runningLengths(at, counts[part]);
        if (lengths.size() < 2) continue;
        // Each piece starts its own count at half a spacing, so a piece no longer than that gets
        // no chevron. With a spacing of 280, a piece of 700 gets them at 140 and 420; 700 itself
        // is excluded.
        for (double t = spacing / 2; t < lengths.back(); t += spacing) {
            // Two points in the direction of travel make the chevron point along the route; near
            // the end of a piece the second is held at the last point.
            const CPPOINT chevron[2] = {pointAlong(at, lengths, t),
                                        pointAlong(at, lengths, t + spacing * kChevronLengthShare)};
            if (!wide.contains(SPDPoint(chevron[0].x, chevron[0].y))) continue;
            base::ignoreResult(context.view->drawArrowLine(context.dc, styling::kIdDefLineRouteArrow, chevron, 2,
                                                           kArrowFill, kArrowOutline),
                               styling::kRedrawnNextFrame);
        }
    }
}

HRESULT CPGraphicRouteCalculatorObject::drawManoeuvreArrow(SPDrawContext* context) {
    if (!m_arrow.current) return S_OK;
    auto* route = calculator();
    if (!context || !context->view || !route || !route->isRouteValid()) return S_OK;
    // A different route line means the stored lines belong to another route. Only addresses are
    // compared, and the state is dropped before the stored lines are read.
    if (route->getRouteLine() != m_arrow.routeLine) {
        m_arrow = SPArrowState{};
        return S_OK;
    }
    if (!m_arrow.next || m_arrow.next->getPointCount() == 0) return S_OK;
    // The arrow runs from 50 m before the manoeuvre to 50 m after it, or along the whole line that is shorter.
    using Calculator = routing::CPMemoryRouteCalculatorImplementation;
    const double reach = data::metresToMapUnits(kArrowReachMetres);
    const geometry::CPPolylineGeometry& current = *m_arrow.current;
    const geometry::CPPolylineGeometry& next = *m_arrow.next;
    // Each side is limited by its own line: with 30 m behind and 200 m ahead, the arrow runs from
    // 30 m before the manoeuvre to 50 m after it.
    const double back = std::min(reach, lengthOf(current));
    geometry::CPPointGeometry from;
    HRESULT hr = current.getPointAtDistanceFromEnd(&back, &from);
    if (base::failed(hr)) return hr;
    // The piece between the manoeuvre, which is the last point of the current line, and the point
    // found before it. The call further down does the same from the first point of the next line.
    hr = Calculator::clipRoadAtPoint(current.getPoints()[current.getPointCount() - 1], *from.getPoint(), current,
                                     &m_arrowBefore);
    if (base::failed(hr)) return hr;
    const double on = std::min(reach, lengthOf(next));
    geometry::CPPointGeometry to;
    hr = next.locatePointAtDistance(&on, &to);
    if (base::failed(hr)) return hr;
    hr = Calculator::clipRoadAtPoint(next.getPoints()[0], *to.getPoint(), next, &m_arrowAfter);
    if (base::failed(hr)) return hr;
    // With no second point after the manoeuvre there is no direction to point in, so no arrow is
    // drawn.
    if (m_arrowAfter.getPointCount() < 2) return S_OK;
    std::vector<CPPOINT> points(m_arrowBefore.getPoints(), m_arrowBefore.getPoints() + m_arrowBefore.getPointCount());
    // The first point after the manoeuvre is left out because it repeats the last one before it: 3
    // points and 4 points join to 6.
    points.insert(points.end(), m_arrowAfter.getPoints() + 1, m_arrowAfter.getPoints() + m_arrowAfter.getPointCount());
    ScopedWidth width(lineStyleOf(context->view->getGL(), styling::kIdDefLineRouteArrow), kManoeuvreArrowWidth);
    base::ignoreResult(
        context->view->drawArrowLine(context->dc, styling::kIdDefLineRouteArrow, points.data(),
                                     static_cast<std::int32_t>(points.size()), kArrowFill, kArrowOutline),
        styling::kRedrawnNextFrame);
    return S_OK;
}

HRESULT CPGraphicRouteCalculatorObject::drawStopLabel(CPGP* view, styling::CPDC* dc, const SPDPoint& position) {
    auto* route = calculator();
    if (!view || !route) return E_POINTER;
    // Draws only the flags at exactly this position and leaves the stored rectangles alone, so hit
    // tests still see the last full drawing.
    drawStopFlags(*view, dc, *route, &position);
    return S_OK;
}

// Stops are numbered from 1 in their order; the start has the start flag, the end the end flag and every other
// stop the waypoint flag. An end flag that would cover another stop's flag is mirrored:
//
//     |>1  3<|      the end (3) next to the start (1) points the other way
//
void CPGraphicRouteCalculatorObject::drawStopFlags(CPGP& view, styling::CPDC* dc,
                                                   routing::CPMemoryRouteCalculatorImplementation& route,
                                                   const SPDPoint* only) {
    // All stops are mapped to the screen first, even when one flag is asked for, because the
    // crowding test needs the others.
    const int stops = route.getStopCount();
    std::vector<platform::Point> screen(static_cast<std::size_t>(stops));
    for (int k = 0; k < stops; ++k)
        base::ignoreResult(view.mapToScreen(route.getStop(k)->getPosition(), screen[static_cast<std::size_t>(k)]),
                           "a transform by the current view, which cannot fail");
    // Without a device context the limit is 0 and no distance is below it, so no flag is mirrored.
    const std::int32_t crowding = dc ? dc->himetricToPixels(kFlagCrowding) : 0;
    for (int k = 0; k < stops; ++k) {
        const routing::CPStop& stop = *route.getStop(k);
        // The coordinates are compared exactly, so the caller must pass a stop's own position, not
        // a point near it. Stops sharing a position are all drawn.
        if (only && !(stop.getPosition().x == only->x && stop.getPosition().y == only->y)) continue;
        const int role = stop.getRole();
        const std::int32_t symbolId = role == kRoleStart ? styling::kIdDefFlagBegin
                                      : role == kRoleEnd ? styling::kIdDefFlagEnd
                                                         : styling::kIdDefFlagMid;
        std::int32_t variant = kFlagVariantNormal;
        // The loop runs only for the end flag. With a limit of 15 pixels, another stop 10 pixels
        // away mirrors it.
        for (int j = 0; role == kRoleEnd && j < stops; ++j)
            if (j != k && CPGP::pixelDistance(screen[static_cast<std::size_t>(k)],
                                              screen[static_cast<std::size_t>(j)]) < crowding)
                variant = kFlagVariantMirrored;
        styling::CPGLObject* object = nullptr;
        // The symbol is looked up in the library and keeps its variant, so it is set before every
        // flag, the normal one too; otherwise a mirrored flag would affect the next drawing.
        if (view.getGL() && base::succeeded(view.getGL()->getObject(symbolId, object)))
            if (auto* flag = dynamic_cast<styling::CPGLSymbolFlag*>(object)) flag->setVariant(variant);
        SPDRect drawn;
        base::ignoreResult(
            view.drawSymbol(dc, false, false, symbolId, stop.getPosition(), 0, false, false, &drawn, u"%d", k + 1),
            styling::kRedrawnNextFrame);
        // In a full drawing every stop adds a rectangle, even if its symbol failed to draw, so
        // that an index here is also the stop's index in hitStop.
        if (!only) m_symbolRects.push_back(drawn);
    }
}

// ---------------------------------------------------------------- avoided places

geometry::CPPolylineGeometry CPGraphicAvoidedPlaceObject::elementLine() {
    // Goes from the place to its link, from the link to a road element and from there to the line.
    // A failure at any step returns the empty line, which callers recognise by its point count.
    geometry::CPPolylineGeometry line;
    auto* place = dynamic_cast<routing::CPAvoidedPlace*>(peekObject());
    data::IDLinkGlobal_t link = data::kNullLink;
    if (!place || base::failed(place->getLink(&link))) return line;
    const kernel::SPObjectRef reference = features::getLinkRoadElement(link);
    if (reference.isNull()) return line;
    base::CPSmartPtr<features::CPFCRoadEl> element(new features::CPFCRoadEl());
    if (base::failed(element->setSourceById(reference))) return line;
    // The element's own line lives with the element: the copy must own its points.
    if (const geometry::CPPolylineGeometry* g = element->getGeometry())
        line = geometry::CPPolylineGeometry::copyOf(g->getPoints(), g->getPointCount());
    return line;
}

bool CPGraphicAvoidedPlaceObject::getMiddlePoint(SPDPoint* out) {
    const auto held = getObject();
    // The element is looked up again on every call, so the hit test and the drawing each pay for
    // it. On false the output is left untouched.
    const geometry::CPPolylineGeometry line = elementLine();
    CPPOINT middle{};
    if (line.getPointCount() == 0 || base::failed(line.getMidPoint(&middle))) return false;
    *out = SPDPoint(middle.x, middle.y);
    return true;
}

const SPDRect* CPGraphicAvoidedPlaceObject::getExtent() {
    // Worked out once and then kept, also when the line could not be read; the rectangle then
    // stays as constructed.
    if (!m_extent) {
        m_extent = std::make_unique<SPDRect>();
        const auto held = getObject();
        const geometry::CPPolylineGeometry line = elementLine();
        CPPOINT low{}, high{};
        if (line.getPointCount() > 0 && base::succeeded(line.getBoundingBox(&low, &high)))
            m_extent->set(low.x, high.y, high.x, low.y);
    }
    return m_extent.get();
}

HRESULT CPGraphicAvoidedPlaceObject::getAnchorPoint(const SPDRect& rect, SPDPoint* out) {
    if (!out) return E_POINTER;
    SPDPoint middle;
    if (!getMiddlePoint(&middle)) middle = SPDPoint((rect.left + rect.right) * 0.5, (rect.bottom + rect.top) * 0.5);
    *out = SPDPoint(std::clamp(middle.x, std::min(rect.left, rect.right), std::max(rect.left, rect.right)),
                    std::clamp(middle.y, std::min(rect.bottom, rect.top), std::max(rect.bottom, rect.top)));
    return S_OK;
}

bool CPGraphicAvoidedPlaceObject::hitTest(const SPDRect& rect) {
    // Only the middle, where the symbol stands, counts; a rectangle over another part of the road
    // does not hit.
    SPDPoint middle;
    return getMiddlePoint(&middle) && rect.contains(middle);
}

HRESULT CPGraphicAvoidedPlaceObject::drawGeometry(SPDrawContext* context) {
    if (!context || !context->view) return E_FAIL;
    SPDPoint middle;
    // A place without a usable line is passed over without an error, while a missing presentation
    // below is a failure.
    if (!getMiddlePoint(&middle)) return S_OK;
    base::CPSmartPtr<styling::CPPresentation> presentation;
    if (!lookUpPresentation(routing::kFeatureCodeAvoidedPlace, 0, context->scale, presentation)) return E_FAIL;
    styling::CPOrdinaryPresentation* ordinary = ordinaryOf(presentation.get());
    if (!ordinary) return E_FAIL;
    const HRESULT hr = context->view->drawSymbol(context->dc, false, false, ordinary->getGLObjID(), middle, 0, false,
                                                 false, nullptr, nullptr);
    if (base::failed(hr)) return hr;
    // The label is drawn only once the symbol has been drawn without failure, at the same middle
    // point.
    return drawLabel(context->view, context->dc);
}

HRESULT CPGraphicAvoidedPlaceObject::drawLabel(CPGP* view, styling::CPDC* dc) {
    if (!view) return E_POINTER;
    const auto held = getObject();
    SPDPoint middle;
    if (!held || !getMiddlePoint(&middle)) return S_OK;
    char16_t text[kLabelLength] = {};
    base::ignoreResult(held->getDescription(text, kLabelLength),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    // The description is passed as an argument, not as the format, so a percent sign in it is
    // printed as it stands.
    return view->drawText(dc, styling::kIdDefFont, getCharSet(), middle, 0, nullptr, false, false, nullptr, u"%s",
                          text);
}

HRESULT registerRouteGraphicClasses(CPGraphicDatabaseManager* manager) {
    // A missing manager is the only failure reported to the caller; the results of the two
    // registrations are ignored.
    if (!manager) return E_FAIL;
    base::ignoreResult(
        manager->registerObjectClass({&CPGraphicRouteCalculatorObject::CPGraphicRouteCalculatorObjectClass::instance(),
                                      kClassGenericGraphicDatabase}),
        "fails only for a missing class");
    base::ignoreResult(
        manager->registerObjectClass(
            {&CPGraphicAvoidedPlaceObject::CPGraphicAvoidedPlaceObjectClass::instance(), kClassGenericGraphicDatabase}),
        "fails only for a missing class");
    return S_OK;
}

}  // namespace mapview
