/*
 * Draws areas, lines, arrows, symbols with labels, rasters and circles, given in map coordinates,
 * on a device context. The usual path is to test a drawing switch and the style id, count the item
 * in the statistics, map the points into a reused pixel buffer, look up the style and let it draw.
 * Failures of a style's own drawing are mostly dropped, since the next frame draws the item again.
 * Symbols and labels also go through the out-reduction, which knows the places already taken and
 * can refuse one. The current line style and current symbol are carried from one call to the next,
 * so the order of calls matters.
 */
#include "mapview/view/gp.h"

#include "base/text/wide_format.h"
#include "mapview/view/gp_helpers.h"
#include "mapview/window/layers.h"
#include "mapview/window/out_reduction.h"
#include "styling/draw_result.h"
#include "styling/gl.h"
#include "styling/gl_color.h"
#include "styling/gl_font.h"
#include "styling/gl_line_style.h"
#include "styling/gl_pattern.h"
#include "styling/gl_symbol.h"
#include "styling/pdc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mapview {

using base::E_FAIL;
using base::E_NOTIMPL;
using base::E_POINTER;
using base::S_OK;
using platform::Point;
using styling::CPDC;
using styling::CPGLFont;
using styling::CPGLLineStyle;
using styling::CPGLObject;
using styling::CPGLPattern;
using styling::CPGLSymbol;

using gp_detail::anchoredBox;
using gp_detail::findStyle;
using gp_detail::formatText;
using gp_detail::unionInto;

namespace {

// A tolerance instead of a test for zero, so that rounding residue in the angle does not count as
// a turn.
bool isRotated(double angle) { return std::fabs(angle) > 1e-10; }

/// The label anchor beside a symbol's pixel box for a position.
Point labelAnchor(const platform::Rect& box, std::int32_t position, bool boxFlag) {
    // Pixel y grows downwards, so positions 1 to 3 lie along the lower edge and 7 to 9 along the
    // upper one, with 4 on the right and 6 on the left. The offset applies when boxFlag is set:
    // for a box from (100, 50) to (120, 70), position 4 gives (120, 60), or (128, 60) with the
    // flag. Position 5 has no case of its own and falls to the default, which equals position 1.
    const std::int32_t w = box.right - box.left, h = box.bottom - box.top;
    Point p;
    Point offset;
    switch (position) {
    case 1:
        p = {box.left, box.bottom}, offset = {8, 4};
        break;
    case 2:
        p = {box.left + w / 2, box.bottom}, offset = {0, 4};
        break;
    case 3:
        p = {box.right, box.bottom}, offset = {8, 4};
        break;
    case 4:
        p = {box.right, box.top + h / 2}, offset = {8, 0};
        break;
    case 6:
        p = {box.left, box.top + h / 2}, offset = {-8, 0};
        break;
    case 7:
        p = {box.left, box.top}, offset = {-8, -4};
        break;
    case 8:
        p = {box.left + w / 2, box.top}, offset = {0, -4};
        break;
    case 9:
        p = {box.right, box.top}, offset = {8, -4};
        break;
    default:
        p = {box.left, box.bottom}, offset = {8, 4};
        break;
    }
    if (boxFlag) p = {p.x + offset.x, p.y + offset.y};
    return p;
}

}  // namespace

// ---- areas

HRESULT CPGP::drawPolygon(CPDC* dc, std::int32_t lineStyleId, std::int32_t patternId, const CPPOINT* points,
                          std::int32_t count) {
    // Without a pattern the area is skipped altogether, its outline included.
    if (!m_drawAreas || patternId == 0) return S_OK;
    // Counted before the points are checked, so an area without points is in the statistics too.
    countArea(count);
    if (!points || count < 1) return S_OK;
    Point* pixels = pixelsOf(points, count);
    CPGLLineStyle* line = lineStyleId ? useLineStyle(dc, lineStyleId, false, nullptr, nullptr) : nullptr;
    CPGLPattern* pattern = usePattern(dc, patternId, true);
    if (pattern) base::ignoreResult(pattern->drawPolygon(dc, pixels, count, true), styling::kRedrawnNextFrame);
    // The outline comes after the fill, which would otherwise cover the inner half of the line.
    if (line) outlineRing(dc, line, pixels, count);
    return S_OK;
}

// Closes the ring in a second buffer, leaving the caller's pixels as they are: corners A, B, C go
// out as A, B, C, A with a count of 4. A ring that already repeats its first point gets one more
// segment of no length.
void CPGP::outlineRing(CPDC* dc, CPGLLineStyle* line, const Point* pixels, std::int32_t count) {
    if (count < 2) return;
    // The ring's outline runs back to its first point, whether or not the ring repeats it.
    Point* ring = m_pixels2.reserve(count + 1);
    std::copy(pixels, pixels + count, ring);
    ring[count] = pixels[0];
    base::ignoreResult(line->drawPolyline(dc, ring, count + 1, true, false, 0, false), styling::kRedrawnNextFrame);
}

// The variant for double coordinates. It differs from drawPolygon in how the line style is
// prepared and in the pattern's last argument, which is true when the line style was looked up or
// when there is none.
HRESULT CPGP::drawDPolygon(CPDC* dc, std::int32_t lineStyleId, std::int32_t patternId, const SPDPoint* points,
                           std::int32_t count) {
    if (!m_drawAreas || patternId == 0) return S_OK;
    countArea(count);
    if (!points || count < 1) return S_OK;
    Point* pixels = pixelsOf(points, count);
    bool lookedUp = false;
    CPGLLineStyle* line = lineStyleId ? useLineStyle(dc, lineStyleId, true, nullptr, &lookedUp) : nullptr;
    CPGLPattern* pattern = usePattern(dc, patternId, true);
    if (pattern)
        base::ignoreResult(pattern->drawPolygon(dc, pixels, count, lookedUp || !line), styling::kRedrawnNextFrame);
    if (line) outlineRing(dc, line, pixels, count);
    return S_OK;
}

// The points of all rings lie one after another, and ringCounts says how many belong to each.
// totalPoints must equal the sum of the counts: rings of 4 and 3 points need 7. The sum is not
// checked here, and the styles walk the pixels by the counts.
HRESULT CPGP::drawPolyPolygon(CPDC* dc, std::int32_t lineStyleId, std::int32_t patternId, const CPPOINT* points,
                              const std::int32_t* ringCounts, std::int32_t totalPoints, std::int32_t ringCount) {
    if (!m_drawAreas || patternId == 0) return S_OK;
    if (!points || !ringCounts || ringCount < 1) return S_OK;
    // Each ring counts as an area of its own in the statistics.
    for (std::int32_t i = 0; i < ringCount; ++i) countArea(ringCounts[i]);
    Point* pixels = pixelsOf(points, totalPoints);
    CPGLLineStyle* line = lineStyleId ? useLineStyle(dc, lineStyleId, false, nullptr, nullptr) : nullptr;
    CPGLPattern* pattern = usePattern(dc, patternId, true);
    if (pattern)
        base::ignoreResult(pattern->drawPolyPolygon(dc, pixels, ringCounts, ringCount, true, nullptr),
                           styling::kRedrawnNextFrame);
    if (line)
        base::ignoreResult(line->drawPolyPolyline(dc, pixels, ringCounts, ringCount, totalPoints, true, false, 0,
                                                  m_pGL && m_pGL->isAntialiasAreas()),
                           styling::kRedrawnNextFrame);
    return S_OK;
}

HRESULT CPGP::drawDPolyPolygon(CPDC* dc, std::int32_t lineStyleId, std::int32_t patternId, const SPDPoint* points,
                               const std::int32_t* ringCounts, std::int32_t totalPoints, std::int32_t ringCount) {
    if (!m_drawAreas || patternId == 0) return S_OK;
    if (!points || !ringCounts || ringCount < 1) return S_OK;
    for (std::int32_t i = 0; i < ringCount; ++i) countArea(ringCounts[i]);
    Point* pixels = pixelsOf(points, totalPoints);
    // Keeps the coordinates within the signed 16-bit range. A vertex at x = 100000 moves to 32000
    // while its y stays, so an edge that runs far outside the window can change its slope.
    for (std::int32_t i = 0; i < totalPoints; ++i) {
        pixels[i].x = std::clamp(pixels[i].x, -32000, 32000);
        pixels[i].y = std::clamp(pixels[i].y, -32000, 32000);
    }
    bool lookedUp = false;
    CPGLLineStyle* line = lineStyleId ? useLineStyle(dc, lineStyleId, true, nullptr, &lookedUp) : nullptr;
    CPGLPattern* pattern = usePattern(dc, patternId, true);
    if (pattern)
        base::ignoreResult(pattern->drawPolyPolygon(dc, pixels, ringCounts, ringCount, lookedUp || !line, nullptr),
                           styling::kRedrawnNextFrame);
    return S_OK;
}

// ---- lines

HRESULT CPGP::drawPolyline(CPDC* dc, std::int32_t lineStyleId, const CPPOINT* points, std::int32_t count,
                           std::int32_t p1, std::int32_t p2, std::int32_t p3) {
    if (!m_drawLines || lineStyleId == 0) return S_OK;
    // The line is counted before its points are checked; one with fewer than two points is counted
    // but not drawn.
    countLine(count);
    if (!points || count < 2) return S_OK;
    // p1 and p3 are used as flags, for flat ends and for an arrow at the end; p2 is handed to the
    // style unchanged.
    return strokePixels(dc, lineStyleId, pixelsOf(points, count), count, p1 != 0, p2, p3 != 0);
}

// The variant for double coordinates. It has no parameter for an arrow end and passes false for
// it.
HRESULT CPGP::drawDPolyline(CPDC* dc, std::int32_t lineStyleId, const SPDPoint* points, std::int32_t count,
                            std::int32_t p1, std::int32_t p2) {
    if (!m_drawLines || lineStyleId == 0) return S_OK;
    ++m_stats.totalLines;
    ++m_stats.passLines;
    if (!points || count < 2) return S_OK;
    return strokePixels(dc, lineStyleId, pixelsOf(points, count), count, p1 != 0, p2, false);
}

// The common end of the single-line calls, working on points already mapped to pixels. A failure
// to prepare the style is returned to the caller, while a failure of the drawing itself is not.
HRESULT CPGP::strokePixels(CPDC* dc, std::int32_t lineStyleId, Point* pixels, std::int32_t count, bool flatEnds,
                           std::int32_t p2, bool arrowEnd) {
    // Noted before useLineStyle so that the drawing can be told whether the style differs from the
    // one in use before this call.
    CPGLLineStyle* previous = m_currentLineStyle;
    HRESULT prepared = S_OK;
    CPGLLineStyle* line = useLineStyle(dc, lineStyleId, true, &prepared, nullptr);
    if (base::failed(prepared)) return prepared;
    if (line)
        base::ignoreResult(line->drawPolyline(dc, pixels, count, line != previous, flatEnds, p2, arrowEnd),
                           styling::kRedrawnNextFrame);
    return S_OK;
}

// Draws a line and stores its screen points as a run in the cache; the index returned is what
// redrawCachedPolyline needs, and -1 means nothing was stored. The run holds pixels, so it fits
// only the view it was made with and has to be made anew after a pan or zoom.
std::int32_t CPGP::drawPolylineCached(CPDC* dc, std::int32_t lineStyleId, const CPPOINT* points, std::int32_t count,
                                      base::CPScreenPointCache* cache, std::int32_t p1, std::int32_t p2) {
    if (!cache || !points || count < 1) return -1;
    std::int32_t index = -1;
    base::SPIntPoint* run = cache->allocateRun(count, index);
    if (!run) return -1;
    // The cast relies on CPPOINT and SPIntPoint having the same layout. The run is filled before
    // drawing and whatever the drawing does, so it is complete even while lines are switched off.
    m_transform.mapPointsToScreen(reinterpret_cast<const base::SPIntPoint*>(points), static_cast<std::size_t>(count),
                                  run);
    base::ignoreResult(drawPolyline(dc, lineStyleId, points, count, p1, p2, 0), styling::kRedrawnNextFrame);
    return index;
}

// Draws a stored run again without mapping its points. The answer is the run's length, or 0 when
// there is no such run; a caller gets the length even if the switch or a zero style id kept the
// line from being drawn.
std::int32_t CPGP::redrawCachedPolyline(CPDC* dc, std::int32_t lineStyleId, base::CPScreenPointCache* cache,
                                        std::int32_t runIndex, std::int32_t p1, std::int32_t p2) {
    if (!cache) return 0;
    std::int32_t length = 0;
    const base::SPIntPoint* run = cache->getRun(runIndex, length);
    if (!run || length < 1) return 0;
    if (!m_drawLines || lineStyleId == 0) return length;
    Point* pixels = m_pixels.reserve(length);
    // Copied point by point because the cache and the drawing use different point types.
    for (std::int32_t i = 0; i < length; ++i) pixels[i] = {run[i].x, run[i].y};
    CPGLLineStyle* previous = m_currentLineStyle;
    CPGLLineStyle* line = useLineStyle(dc, lineStyleId, true, nullptr, nullptr);
    if (line && length > 1)
        base::ignoreResult(line->drawPolyline(dc, pixels, length, line != previous, p1 != 0, p2, false),
                           styling::kRedrawnNextFrame);
    return length;
}

namespace {
// Joins parts that meet end to end into one run of points. Each part after the first leaves out
// its starting point, which is the end of the part before it: parts of 3 and 4 points give 6. A
// reversed part is read from its last point back, so the point left out is then its last one.
template <class P>
std::int32_t joinParts(P* out, std::int32_t capacity, std::int32_t partCount, const bool* reversed,
                       const std::int32_t* counts, const P* const* parts) {
    std::int32_t n = 0;
    for (std::int32_t part = 0; part < partCount; ++part) {
        const std::int32_t c = counts[part];
        const P* p = parts[part];
        const bool back = reversed && reversed[part];
        // The capacity also bounds the loop: parts that hold more points than the caller announced
        // are cut off, not written past the buffer.
        for (std::int32_t k = (part == 0 ? 0 : 1); k < c && n < capacity; ++k) out[n++] = back ? p[c - 1 - k] : p[k];
    }
    return n;
}
}  // namespace

// Joins the parts in map coordinates and draws them as one polyline, so the style treats the whole
// as a single line and not as pieces with ends at each joint. totalPoints is the room reserved and
// may be larger than the result, since the shared points drop out.
HRESULT CPGP::drawJoinedPolyline(CPDC* dc, std::int32_t lineStyleId, std::int32_t totalPoints, std::int32_t partCount,
                                 const bool* reversed, const std::int32_t* counts, const CPPOINT* const* parts,
                                 std::int32_t p1, std::int32_t p2) {
    if (!m_drawLines) return S_OK;
    if (lineStyleId == 0 || !counts || !parts || partCount < 1 || totalPoints < 1) return S_OK;
    CPPOINT* joined = m_joined.reserve(totalPoints);
    const std::int32_t n = joinParts(joined, totalPoints, partCount, reversed, counts, parts);
    return drawPolyline(dc, lineStyleId, joined, n, p1, p2, 0);
}

HRESULT CPGP::drawJoinedDPolyline(CPDC* dc, std::int32_t lineStyleId, std::int32_t totalPoints, std::int32_t partCount,
                                  const bool* reversed, const std::int32_t* counts, const SPDPoint* const* parts,
                                  std::int32_t p1, std::int32_t p2) {
    if (!m_drawLines || lineStyleId == 0) return S_OK;
    if (!counts || !parts || partCount < 1 || totalPoints < 1) return S_OK;
    SPDPoint* joined = m_doubles.reserve(totalPoints);
    // The joined count, not totalPoints, goes on to the drawing; the rest of the buffer holds no
    // valid points.
    const std::int32_t n = joinParts(joined, totalPoints, partCount, reversed, counts, parts);
    return drawDPolyline(dc, lineStyleId, joined, n, p1, p2);
}

// Several separate lines in one call. As with the polygons, the parts lie one after another and
// totalPoints must be the sum of partCounts.
HRESULT CPGP::drawPolyPolyline(CPDC* dc, std::int32_t lineStyleId, const CPPOINT* points,
                               const std::int32_t* partCounts, std::int32_t partCount, std::int32_t totalPoints,
                               std::int32_t p1, std::int32_t p2) {
    if (!m_drawLines || lineStyleId == 0) return S_OK;
    if (!points || !partCounts || partCount < 1) return S_OK;
    // Each part counts as a line of its own.
    for (std::int32_t i = 0; i < partCount; ++i) countLine(partCounts[i]);
    strokePixelParts(dc, lineStyleId, pixelsOf(points, totalPoints), partCounts, partCount, totalPoints, p1 != 0, p2);
    return S_OK;
}

HRESULT CPGP::drawDPolyPolyline(CPDC* dc, std::int32_t lineStyleId, const SPDPoint* points,
                                const std::int32_t* partCounts, std::int32_t partCount, std::int32_t totalPoints,
                                std::int32_t p1, std::int32_t p2) {
    if (!m_drawLines) return S_OK;
    if (!points || !partCounts || partCount < 1) return S_OK;
    // The parts are counted before the style id is tested, so here lines with id 0 are in the
    // statistics although nothing is drawn.
    for (std::int32_t i = 0; i < partCount; ++i) countLine(partCounts[i]);
    if (lineStyleId == 0) return S_OK;
    strokePixelParts(dc, lineStyleId, pixelsOf(points, totalPoints), partCounts, partCount, totalPoints, p1 != 0, p2);
    return S_OK;
}

// The counterpart of strokePixels for several parts. It has no result: if the style cannot be
// prepared, nothing is drawn and the caller is not told.
void CPGP::strokePixelParts(CPDC* dc, std::int32_t lineStyleId, Point* pixels, const std::int32_t* partCounts,
                            std::int32_t partCount, std::int32_t totalPoints, bool flatEnds, std::int32_t p2) {
    CPGLLineStyle* previous = m_currentLineStyle;
    CPGLLineStyle* line = useLineStyle(dc, lineStyleId, true, nullptr, nullptr);
    if (line)
        base::ignoreResult(line->drawPolyPolyline(dc, pixels, partCounts, partCount, totalPoints, line != previous,
                                                  flatEnds, p2, false),
                           styling::kRedrawnNextFrame);
}

// ---- arrows

void CPGP::getDArrowHead(const SPDPoint& tip, const SPDPoint& previous, std::int32_t size, Point out[3]) const {
    // The head is twice the line's width long but at least 7 pixels: width 5 gives 10, width 3
    // gives 7 instead of 6.
    const double s = std::max(2 * size, 7);
    Point p, q;
    base::ignoreResult(mapToScreen(tip, p), "a transform by the current view, which cannot fail");
    base::ignoreResult(mapToScreen(previous, q), "a transform by the current view, which cannot fail");
    // The tip is pushed beyond the line's end by the head's length, so that the line runs up to
    // the head's base and does not show beside its point.
    if (!(p == q)) {
        const double dx = p.x - q.x, dy = p.y - q.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        p.x += static_cast<std::int32_t>(s * dx / d);
        p.y += static_cast<std::int32_t>(s * dy / d);
    } else {
        // Both points fall on the same pixel, so the pixels give no direction. It is taken from
        // the map coordinates instead, less the view's rotation, and negated because pixel y grows
        // downwards. The shift of at least 7 pixels then separates the two points, which the angle
        // below depends on.
        double a = std::atan2(tip.y - previous.y, tip.x - previous.x) - m_transform.getRotation();
        const double twoPi = 6.2831855f, pi = 3.1415927f;
        while (a > pi) a -= twoPi;
        while (a <= -pi) a += twoPi;
        a = -a;
        p.x += static_cast<std::int32_t>(s * std::cos(a));
        p.y += static_cast<std::int32_t>(s * std::sin(a));
    }
    // The two base corners lie s back from the tip and s / 2 to either side. For a line from (0,
    // 0) to (100, 0) and size 5, s is 10, the tip moves to (110, 0) and the corners are (100, 5)
    // and (100, -5).
    const double a = std::atan2(static_cast<double>(p.y - q.y), static_cast<double>(p.x - q.x));
    const double c = std::cos(a), n = std::sin(a);
    out[0] = p;
    out[1] = {p.x + static_cast<std::int32_t>(-s * c - s / 2 * n), p.y + static_cast<std::int32_t>(-s * n + s / 2 * c)};
    out[2] = {p.x + static_cast<std::int32_t>(-s * c + s / 2 * n), p.y - static_cast<std::int32_t>(s / 2 * c + s * n)};
}

void CPGP::getArrowHead(const CPPOINT& tip, const CPPOINT& previous, std::int32_t size, Point out[3]) const {
    getDArrowHead(SPDPoint(tip), SPDPoint(previous), size, out);
}

// Draws a line with an arrow at its last point, in a fill colour with a rim of the outline colour.
// The style supplies the width; pens and brushes are made here. Everything in the outline colour
// is drawn first and slightly larger, then the fill goes over it, so changing the order would hide
// the fill.
HRESULT CPGP::drawArrowLine(CPDC* dc, std::int32_t styleId, const CPPOINT* points, std::int32_t count,
                            std::uint16_t fillColourId, std::uint16_t outlineColourId) {
    if (!points || count < 2) return E_FAIL;
    Point* pixels = pixelsOf(points, count);
    // The straight distance between first and last point is measured, not the length along the
    // line. Below 100 hundredths of a millimetre, which is 1 mm, the arrow is refused; a long line
    // that returns to its start is refused as well.
    if (pixelDistance(pixels[0], pixels[count - 1]) < dc->himetricToPixels(100)) return kLabelRefused;
    CPGLLineStyle* style = findStyle<CPGLLineStyle>(m_pGL, styleId);
    if (!style) return E_FAIL;
    // Released before the colour changes, so that no drawing object made for the old colour stays
    // in use. The style keeps the new colour after this call.
    base::ignoreResult(style->release(), "teardown: nothing is left to undo when letting go fails");
    style->setColorIndex(fillColourId);
    std::int32_t w = dc->himetricToPixels(style->getWidth());
    // An odd width has a middle pixel, so the line, its rim and the round start stay centred on
    // each other. A width of 4 becomes 5.
    if (w % 2 == 0) ++w;
    // The mask keeps the three colour bytes and clears the top byte.
    const platform::Color fill = styling::CPGLColor::fromId(fillColourId)->getColor() & 0x00FFFFFFu;
    const platform::Color outline = styling::CPGLColor::fromId(outlineColourId)->getColor() & 0x00FFFFFFu;
    std::vector<Point> line(pixels, pixels + count);
    Point head[3];
    // The head's direction comes from the last segment alone, whatever course the line took before
    // it.
    getArrowHead(points[count - 1], points[count - 2], w, head);
    // Draws a filled circle in one colour, with pen and brush alike, and puts the previous objects
    // back so that the context is left as it was found.
    auto disc = [&](Point c, std::int32_t r, platform::Color colour) {
        const platform::BrushRef old = dc->selectObject(platform::createSolidBrush(colour));
        const platform::PenRef oldPen = dc->selectObject(platform::createPen(platform::PS_SOLID, 1, colour));
        dc->ellipse(platform::Rect{c.x - r, c.y - r, c.x + r, c.y + r});
        dc->selectObject(oldPen);
        dc->selectObject(old);
    };
    bool ok = true;
    {
        // The pen is 4 pixels wider than the fill, which leaves a rim of 2 on each side: for w = 5
        // the outline is 9 wide.
        const platform::PenRef old = dc->selectObject(platform::createPen(platform::PS_SOLID, w + 4, outline));
        // The drawing call stands to the left of && so that it runs even if an earlier one failed;
        // ok then remembers a failure.
        ok = dc->polyline(line) && ok;
        // The pen this call returns is the outline pen from above and may be dropped; old still
        // holds the context's own pen for the restore below.
        dc->selectObject(platform::createPen(platform::PS_SOLID, 5, outline));
        const Point closed[4] = {head[0], head[1], head[2], head[0]};
        ok = dc->polyline(closed) && ok;
        dc->selectObject(old);
    }
    // Rounds off the start of the line. For w = 5 the radius is 4 here and 2 for the fill disc
    // later, matching the half widths of the two lines.
    disc(line.front(), (w + 4) / 2, outline);
    // Small discs round the corners of the rim around the head.
    for (const Point& h : head) disc(h, 2, outline);
    {
        const platform::PenRef old = dc->selectObject(platform::createPen(platform::PS_SOLID, w, fill));
        ok = dc->polyline(line) && ok;
        dc->selectObject(old);
    }
    disc(line.front(), (w + 4) / 2 - 2, fill);
    {
        const platform::BrushRef old = dc->selectObject(platform::createSolidBrush(fill));
        const platform::PenRef oldPen = dc->selectObject(platform::createPen(platform::PS_SOLID, 1, fill));
        // The filled head covers the inner half of the outline drawn along its edges, so the outer
        // half remains as its rim.
        ok = dc->polygon(head) && ok;
        dc->selectObject(oldPen);
        dc->selectObject(old);
    }
    return ok ? S_OK : E_FAIL;
}

// Draws the head alone for a segment of exactly two points, the second being the tip. It uses the
// same limit of 1 mm as drawArrowLine, but the width is not made odd and the head gets a thin
// black edge.
HRESULT CPGP::drawArrowHead(CPDC* dc, std::int32_t styleId, const CPPOINT* points, std::int32_t count,
                            std::uint16_t colourId) {
    if (!points || count != 2) return E_FAIL;
    Point* pixels = pixelsOf(points, count);
    if (pixelDistance(pixels[0], pixels[1]) < dc->himetricToPixels(100)) return kLabelRefused;
    CPGLLineStyle* style = findStyle<CPGLLineStyle>(m_pGL, styleId);
    if (!style) return E_FAIL;
    base::ignoreResult(style->release(), "teardown: nothing is left to undo when letting go fails");
    style->setColorIndex(colourId);
    Point head[3];
    getArrowHead(points[1], points[0], dc->himetricToPixels(style->getWidth()), head);
    const platform::Color colour = styling::CPGLColor::fromId(colourId)->getColor() & 0x00FFFFFFu;
    const platform::BrushRef old = dc->selectObject(platform::createSolidBrush(colour));
    const platform::PenRef oldPen =
        dc->selectObject(platform::createPen(platform::PS_SOLID, 1, platform::rgb(0, 0, 0)));
    dc->polygon(head);
    dc->selectObject(oldPen);
    dc->selectObject(old);
    // The style is let go again after use, and that result is the answer of the whole call; the
    // result of the polygon is not looked at.
    return style->release();
}

// ---- symbols

HRESULT CPGP::drawSymbol(CPDC* dc, bool selected, bool focused, std::int32_t symbolId, const SPDPoint& point,
                         std::int16_t angle, bool overlapTest, bool registerItem, SPDRect* outRect,
                         const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const HRESULT hr =
        drawSymbolV(dc, selected, focused, symbolId, point, angle, overlapTest, registerItem, outRect, format, args);
    va_end(args);
    return hr;
}

// Draws one symbol at a map point, optionally with formatted text in it. With overlapTest the
// out-reduction is asked first, and a refused symbol returns kLabelRefused with nothing drawn and
// outRect untouched. Without the test it is drawn in any case. A symbol id that yields no symbol
// counts as success.
HRESULT CPGP::drawSymbolV(CPDC* dc, bool selected, bool focused, std::int32_t symbolId, const SPDPoint& point,
                          std::int16_t angle, bool overlapTest, bool registerItem, SPDRect* outRect,
                          const char16_t* format, va_list args) {
    if (!m_drawSymbols || symbolId == 0) return S_OK;
    // Counted before the overlap test, so refused symbols are in the statistics too.
    ++m_stats.totalSymbols;
    ++m_stats.passSymbols;
    Point anchor;
    base::ignoreResult(mapToScreen(point, anchor), "a transform by the current view, which cannot fail");
    CPGLSymbol* symbol = useSymbol(dc, symbolId);
    if (!symbol) return S_OK;
    // A symbol already created was made for its old angle; it is released so that the creation
    // below makes it again with the new one.
    if (symbol->getHandle() && symbol->getAngle() != angle)
        base::ignoreResult(symbol->release(), "teardown: nothing is left to undo when letting go fails");
    symbol->setAngle(angle);
    char16_t text[kMaxFormattedText];
    text[0] = 0;
    if (format) {
        // Works on a copy of the argument list, so that the caller's list can still be read
        // afterwards.
        va_list copy;
        va_copy(copy, args);
        base::formatBounded(text, kMaxFormattedText, format, copy);
        va_end(copy);
    }
    // A symbol with text is created on each call, since the text may differ; one without text is
    // created when it has no handle. The finished text is passed through "%s" so that a percent
    // sign in it is not read as a format again.
    if (!symbol->getHandle() || format) {
        const HRESULT hr = format ? symbol->createF(dc, u"%s", text) : symbol->create(dc);
        if (base::failed(hr)) return hr;
    }
    const std::int32_t position = symbol->getPosition();
    const platform::Size size = symbol->getPixelSize(dc);
    const CPGPSize boxSize(size.cx, size.cy);
    // Without the test the place is registered before drawing, if asked for. With the test it is
    // registered further down, after the drawing has succeeded, and then whatever registerItem
    // says.
    if (!overlapTest) {
        if (registerItem && m_outReduction) m_outReduction->addText(m_labelKind, anchor, boxSize, position, nullptr);
    } else if (m_outReduction && !m_outReduction->canPlaceRect(m_labelKind, dc, anchor, boxSize, position, nullptr)) {
        return kLabelRefused;
    }
    // Preset with the expected box, so that outRect gets a sensible rectangle even if the drawing
    // does not write one.
    platform::Rect drawn = anchoredBox(anchor, size, position);
    const HRESULT hr =
        format ? symbol->drawFormatted(dc, anchor.x, anchor.y, position, selected, focused, &drawn, u"%s", text)
               : symbol->draw(dc, anchor.x, anchor.y, position, selected, focused, &drawn);
    if (outRect) *outRect = pixelRectToMap(drawn);
    if (base::succeeded(hr) && overlapTest && m_outReduction)
        m_outReduction->addText(m_labelKind, anchor, boxSize, position, nullptr);
    return hr;
}

// Draws a symbol and then its label beside it, trying other positions around the symbol if asked.
// kLabelRefused can mean that the symbol was refused, or that it was drawn and its label found no
// place. With symbols switched off there is no label either.
HRESULT CPGP::drawSymbolLabelTries(CPDC* dc, bool selected, bool focused, std::int32_t symbolId, const SPDPoint& point,
                                   std::int16_t angle, std::int32_t fontId, std::uint8_t charset,
                                   const styling::CPGLColor* background, bool mayDrop, bool tryAllPositions,
                                   bool fixedPosition, std::int32_t fixed, bool boxFlag, SPDRect* outRect,
                                   const char16_t* format, va_list args) {
    const HRESULT symbolResult =
        drawSymbolV(dc, selected, focused, symbolId, point, angle, mayDrop, true, outRect, nullptr, args);
    if (symbolResult == kLabelRefused) return kLabelRefused;
    if (!m_drawSymbols || symbolId == 0) return symbolResult;
    char16_t text[kMaxFormattedText];
    va_list copy;
    va_copy(copy, args);
    const bool ok = formatText(text, format, copy);
    va_end(copy);
    if (!ok) return symbolResult;
    CPGLSymbol* symbol = m_currentSymbol;
    Point anchor;
    base::ignoreResult(mapToScreen(point, anchor), "a transform by the current view, which cannot fail");
    // Repeats the box the symbol was placed in, from the same anchor, size and position, so that
    // the label can be set against its edges.
    const platform::Rect symbolBox =
        symbol ? anchoredBox(anchor, symbol->getPixelSize(dc), symbol->getPosition()) : platform::Rect{};
    CPGLFont* font = useFont(dc, fontId, charset, m_defaultFont);
    if (!font) return symbolResult;
    const std::int32_t ownPosition = font->getPosition();
    // The starting position: a fixed one as given, with 5 replaced by 1 because the middle belongs
    // to the symbol, or else the font's own position, with 1 standing in for 0.
    std::int32_t p = fixedPosition ? (fixed == 5 ? 1 : fixed) : (ownPosition ? ownPosition : 1);
    const std::int32_t tries = (!fixedPosition && tryAllPositions) ? 9 : 1;
    // While positions are being tried the overlap test is on in any case; without it the first
    // attempt would succeed and the others would never be reached.
    const bool test = (!fixedPosition && tryAllPositions) ? true : mayDrop;
    HRESULT result = kLabelRefused;
    SPDRect labelRect;
    auto attempt = [&](std::int32_t position, bool overlap) {
        font->setPosition(position);
        // The text is placed by the map point of its anchor pixel, which the text drawing maps back to a pixel
        // by truncation. Taken at the pixel's corner, the point comes back a pixel short whenever the inverse
        // transform rounds below it: a name meant to start at the symbol's right edge would overlap the symbol
        // and be refused there. The pixel's centre comes back to the same pixel.
        const Point pixel = labelAnchor(symbolBox, position, boxFlag);
        const SPDPoint labelPoint = m_transform.transformInverse(SPDPoint(pixel.x + 0.5, pixel.y + 0.5));
        return drawTextV(dc, fontId, charset, labelPoint, 0, background, overlap, boxFlag, &labelRect, text);
    };
    for (std::int32_t i = 0; i < tries; ++i) {
        std::int32_t position = p + i;
        // Wraps round after 9. Starting from 7 the order is 7, 8, 9, 1, 2, 3, 4, 6; position 5 is
        // left out, which makes eight attempts.
        if (position > 9) position -= 9;
        if (position == 5) continue;
        result = attempt(position, test);
        // Any answer other than a refusal ends the search, a real failure included.
        if (result != kLabelRefused) break;
    }
    // A label that must not be dropped is drawn at its starting position after all, without the
    // test and so possibly over something else.
    if (!fixedPosition && tryAllPositions && !mayDrop && result == kLabelRefused) result = attempt(p, false);
    // The attempts changed the position in the font object, which outlives this call; later texts
    // in the same font would otherwise inherit it.
    font->setPosition(ownPosition);
    // outRect already holds the symbol's box from the first step and grows to take in the label,
    // provided the label was drawn.
    if (outRect && result == S_OK) unionInto(*outRect, labelRect);
    return result;
}

// The label goes to the record's one fixed position and no other is tried. A reference would not
// do for the record: va_start must not be given a parameter of reference type.
HRESULT CPGP::drawSymbolWithLabelAt(SPSymbolLabelRecord record, ...) {  // by value: the format's arguments follow it
    if (!record.point) return E_POINTER;
    va_list args;
    va_start(args, record);
    const HRESULT hr =
        drawSymbolLabelTries(record.dc, record.selected, record.focused, record.symbolId, *record.point, record.angle,
                             record.fontId, record.charset, record.background, record.overlapTest, false, true,
                             record.position, record.boxFlag, record.outRect, record.format, args);
    va_end(args);
    return hr;
}

// The label starts at the font's own position. mayDrop lets both symbol and label be refused;
// tryAllPositions lets the label move round the symbol first.
HRESULT CPGP::drawSymbolWithLabel(CPDC* dc, bool selected, bool focused, std::int32_t symbolId, const SPDPoint& point,
                                  std::int16_t angle, std::int32_t fontId, std::uint8_t charset,
                                  const styling::CPGLColor* background, bool mayDrop, bool tryAllPositions,
                                  bool boxFlag, SPDRect* outRect, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const HRESULT hr = drawSymbolLabelTries(dc, selected, focused, symbolId, point, angle, fontId, charset, background,
                                            mayDrop, tryAllPositions, false, 0, boxFlag, outRect, format, args);
    va_end(args);
    return hr;
}

// ---- rasters and circles

namespace {
// Builds a bitmap from 24-bit rows stored bottom row first and blue byte first, so both the rows
// and the colour bytes are turned round here. pixels must hold a full stride for each row.
platform::BitmapRef rasterBitmap(const std::uint8_t* pixels, const CPGPSize& size) {
    platform::BitmapRef bitmap = platform::Bitmap::make(size.cx, size.cy);
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and occupy 16.
    const std::int32_t stride = (size.cx * 3 + 3) & ~3;
    for (std::int32_t y = 0; y < size.cy; ++y) {
        // The cast comes before the multiplication, so the offset into a large picture is computed
        // in size_t and not in 32 bits.
        const std::uint8_t* row = pixels + static_cast<std::size_t>(size.cy - 1 - y) * stride;
        for (std::int32_t x = 0; x < size.cx; ++x)
            bitmap->setPixel(x, y, platform::rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
    }
    return bitmap;
}
}  // namespace

// Stretches the picture over a map rectangle. Two corners are mapped and the picture fills the
// upright box between them, so a turn of the view does not turn the picture.
HRESULT CPGP::drawRaster(CPDC* dc, const SPDRect& rect, const std::uint8_t* pixels, const CPGPSize& size) {
    if (!m_drawAreas) return S_OK;
    if (!pixels || size.cx <= 0 || size.cy <= 0) return E_FAIL;
    CPDC memory;
    if (!memory.createCompatible(dc)) return E_FAIL;
    memory.selectObject(rasterBitmap(pixels, size));
    Point corners[2];
    base::ignoreResult(mapRectToScreen(rect, corners), "a transform by the current view, which cannot fail");
    dc->stretchBlt(corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y, &memory, 0, 0,
                   size.cx, size.cy, platform::SRCCOPY);
    memory.deleteDC();
    return S_OK;
}

HRESULT CPGP::drawRasterBlended(CPDC* dc, const SPDRect& rect, const std::uint8_t* pixels, const CPGPSize& size,
                                std::uint8_t alpha) {
    // On a printer the blended picture is left out, and that counts as success.
    if (!m_drawAreas || dc->isPrinting()) return S_OK;
    if (!pixels || size.cx <= 0 || size.cy <= 0) return E_FAIL;
    CPDC memory;
    if (!memory.createCompatible(dc)) return E_FAIL;
    memory.selectObject(rasterBitmap(pixels, size));
    Point corners[2];
    base::ignoreResult(mapRectToScreen(rect, corners), "a transform by the current view, which cannot fail");
    platform::BlendFunction blend;
    // One opacity for the whole picture, on top of no per-pixel value of its own: 0 leaves the
    // background as it is and 255 covers it.
    blend.sourceConstantAlpha = alpha;
    dc->out().alphaBlend(corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y,
                         memory.getOutputDC(), 0, 0, size.cx, size.cy, blend);
    memory.deleteDC();
    return S_OK;
}

// Draws a circle whose radius is in map units. The radius in pixels is taken from the mapped
// square around it, and fill and outline share one box about the mapped centre.
HRESULT CPGP::drawCircle(CPDC* dc, std::int32_t lineStyleId, std::int32_t patternId, const SPDPoint& centre,
                         double radius) {
    const SPDRect square(SPDPoint(centre.x - radius, centre.y - radius),
                         SPDPoint(centre.x + radius, centre.y + radius));
    Point corners[2];
    base::ignoreResult(mapRectToScreen(square, corners), "a transform by the current view, which cannot fail");
    std::int32_t r = 0;
    if (!isRotated(m_transform.getRotation())) {
        // Without rotation the sides stay upright, so half the difference in x is the radius:
        // corners at 100 and 160 give 30.
        r = (corners[1].x - corners[0].x) / 2;
    } else {
        Point topRight;
        base::ignoreResult(mapToScreen(SPDPoint(square.right, square.top), topRight),
                           "a transform by the current view, which cannot fail");
        // In a turned view the difference in x no longer is the side's length: for a square with
        // sides of 100 pixels turned by 45 degrees, opposite corners differ by 0 or about 141. A
        // distance between mapped corners is used instead.
        r = pixelDistance(corners[0], topRight) / 2;
    }
    // The sign depends on the direction in which the corners were mapped, and the box below needs
    // a positive radius. A circle that shrinks to 0 pixels is not drawn.
    r = std::abs(r);
    if (r == 0) return S_OK;
    Point c;
    base::ignoreResult(mapToScreen(centre, c), "a transform by the current view, which cannot fail");
    const platform::Rect box{c.x - r, c.y - r, c.x + r, c.y + r};
    // A circle answers 0 whatever its fill and outline gave.
    if (patternId != 0) {
        CPGLPattern* pattern = usePattern(dc, patternId, false);
        if (pattern) base::ignoreResult(pattern->drawEllipse(dc, &box), styling::kRedrawnNextFrame);
    }
    if (lineStyleId != 0) {
        HRESULT prepared = S_OK;
        CPGLLineStyle* line = useLineStyle(dc, lineStyleId, false, &prepared, nullptr);
        // By now the fill has been drawn, so a failure returned here can leave a circle without
        // its outline.
        if (base::failed(prepared)) return prepared;
        if (line && line->getWidth() > 0) base::ignoreResult(line->drawEllipse(dc, &box), styling::kRedrawnNextFrame);
    }
    return S_OK;
}

}  // namespace mapview
