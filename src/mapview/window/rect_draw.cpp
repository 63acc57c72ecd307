/*
 * Draws a rectangle or polygon outline with R2_NOTXORPEN, under which drawing the same shape again
 * restores the pixels beneath, and handles the four corners of a possibly turned view. Both draw
 * methods set the mode, let setUp select the pen and brush, draw, put the old objects back and
 * then add the centre cross. The quadrangle methods rely on the corners being stored in order
 * around the shape.
 */
#include "mapview/window/rect_draw.h"

#include "styling/pdc.h"

#include <algorithm>
#include <vector>

namespace mapview {

namespace {

// The band's pen is half a millimetre wide.
constexpr std::int32_t kPenWidth = 50;
// Under R2_NOTXORPEN a black pen inverts what lies beneath it.
constexpr platform::Color kPaletteBandColour = platform::rgb(0, 0, 0);
// Appears blue on a white ground, and white on a ground of the same blue.
constexpr platform::Color kBandColour = platform::rgb(0, 0, 255);
// Combined with the ground, this light grey only tints it: a channel of 255 becomes 240 and one of
// 200 becomes 199. The second drawing turns 199 back into 200.
constexpr platform::Color kFillColour = platform::rgb(240, 240, 240);

}  // namespace

// The old brush is set only when the result is true, so callers must restore it only then. The pen
// is made once and reused, with the width and colour that suited the first device context.
bool CPRectDraw::setUp(styling::CPDC* dc, platform::PenRef& oldPen, platform::BrushRef& oldBrush) {
    const bool palette = dc->isPaletteDevice();
    if (!m_hPen) {
        m_hPen = platform::createPen(platform::PS_SOLID, dc->himetricToPixels(kPenWidth),
                                     palette ? kPaletteBandColour : kBandColour);
    }
    const bool filling = m_bFill && !palette;
    if (filling && !m_hBrush) m_hBrush = platform::createSolidBrush(kFillColour);
    oldPen = dc->selectObject(m_hPen);
    if (filling) oldBrush = dc->selectObject(m_hBrush);
    return filling;
}

void CPRectDraw::getCrossRect(const CPGPRect& shape, CPGPRect& out) const {
    const std::int32_t cx = (shape.left + shape.right) / 2;
    const std::int32_t cy = (shape.top + shape.bottom) / 2;
    const std::int32_t left = cx - m_crossSize.cx / 2;
    const std::int32_t top = cy - m_crossSize.cy / 2;
    // Adding the full size to the near edges keeps the cross at its exact size when halves are
    // rounded.
    out = CPGPRect(left, top, left + m_crossSize.cx, top + m_crossSize.cy);
}

void CPRectDraw::drawCross(styling::CPDC* dc, const CPGPRect& shape, bool filling) {
    if (!m_bCentreCross) return;
    // The cross appears only while the shape is smaller than it in both directions; a 10 by 30
    // shape gets none with a 16 by 16 cross.
    if (!(shape.right - shape.left < m_crossSize.cx && shape.bottom - shape.top < m_crossSize.cy)) return;
    const auto oldBrush = dc->selectObject(platform::stockBrush(platform::NULL_BRUSH));
    CPGPRect cross;
    getCrossRect(shape, cross);
    dc->drawFocusRect(cross);
    const auto dotted = platform::createPen(platform::PS_ALTERNATE, 1, platform::rgb(0, 0, 0));
    const auto oldPen = dc->selectObject(dotted);
    const std::int32_t midX = cross.left + (cross.right - cross.left) / 2;
    const std::int32_t midY = cross.top + (cross.bottom - cross.top) / 2;
    dc->moveTo(midX, cross.top);
    dc->lineTo(midX, cross.bottom);
    dc->moveTo(cross.left, midY);
    dc->lineTo(cross.right, midY);
    dc->selectObject(oldPen);
    // Without filling, the rectangle takes the brush that was selected on entry. The dotted pen is
    // already deselected, so the border uses the caller's pen.
    dc->selectObject(filling ? m_hBrush : oldBrush);
    dc->rectangle(cross);
    dc->selectObject(oldBrush);
}

void CPRectDraw::drawRect(styling::CPDC* dc, const CPGPRect& rect) {
    if (!dc || rect.top == rect.bottom || rect.left == rect.right) return;
    platform::PenRef oldPen;
    platform::BrushRef oldBrush;
    const int oldMode = dc->setROP2(platform::R2_NOTXORPEN);
    const bool filling = setUp(dc, oldPen, oldBrush);
    dc->rectangle(rect);
    // The caller's objects go back before drawCross, which saves and restores whatever it finds
    // selected. The drawing mode is reset last, because the cross must also vanish on a second
    // drawing.
    if (filling) dc->selectObject(oldBrush);
    dc->selectObject(oldPen);
    drawCross(dc, rect, filling);
    dc->setROP2(oldMode);
}

void CPRectDraw::drawPolygon(styling::CPDC* dc, const CPGPPoint* points, std::int32_t count) {
    if (!dc || !points || count < 1) return;
    platform::PenRef oldPen;
    platform::BrushRef oldBrush;
    const int oldMode = dc->setROP2(platform::R2_NOTXORPEN);
    const bool filling = setUp(dc, oldPen, oldBrush);
    // A polyline does not close itself, so the first point is repeated: four corners give five
    // points. It isn't filled either; the brush made by setUp serves only the cross.
    std::vector<platform::Point> ring(points, points + count);
    ring.push_back(points[0]);
    dc->polyline(ring);
    if (filling) dc->selectObject(oldBrush);
    dc->selectObject(oldPen);
    // Starting from the first point rather than from zero keeps the origin out of the bounds.
    CPGPRect bounds(points[0].x, points[0].y, points[0].x, points[0].y);
    for (std::int32_t i = 1; i < count; ++i) {
        bounds.left = std::min(bounds.left, points[i].x);
        bounds.right = std::max(bounds.right, points[i].x);
        bounds.top = std::min(bounds.top, points[i].y);
        bounds.bottom = std::max(bounds.bottom, points[i].y);
    }
    drawCross(dc, bounds, filling);
    dc->setROP2(oldMode);
}

CPViewQuadrangle::CPViewQuadrangle(const base::SPDRect& rect)
    : corners{{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}} {}

void CPViewQuadrangle::getBounds(base::SPDRect& out) const {
    // Any corner can start the search. Since y grows upwards, bottom takes the smallest y and top
    // the largest.
    out.left = out.right = corners[0].x;
    out.bottom = out.top = corners[0].y;
    for (const auto& c : corners) {
        out.left = std::min(out.left, c.x);
        out.right = std::max(out.right, c.x);
        out.bottom = std::min(out.bottom, c.y);
        out.top = std::max(out.top, c.y);
    }
}

// Counts the edges to the right of the point; an odd number means inside. For a square from 0 to
// 10, point (4, 5) has only the edge at x = 10 to its right and is inside, while (-3, 5) has two
// and is outside.
bool CPViewQuadrangle::contains(const base::SPDPoint& p) const {
    bool inside = false;
    for (int i = 0; i < 4; ++i) {
        const base::SPDPoint& a = corners[i];
        const base::SPDPoint& b = corners[(i + 1) % 4];
        if (p.y < std::min(a.y, b.y) || p.y > std::max(a.y, b.y)) continue;
        // A horizontal edge has no single x at the point's height: it counts when the point lies left of it.
        const double x = a.y == b.y ? std::min(a.x, b.x) : a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (p.x < x) inside = !inside;
    }
    return inside;
}

void CPViewQuadrangle::inflateRotated(double dx, double dy, const base::CPRotation& rotation) {
    // Turning back by the opposite angle about the same centre lines the sides up with the axes,
    // so the margins can be added per corner before turning forward again. Each margin applies on
    // both sides: 100 by 50 with margins 10 and 5 becomes 120 by 60.
    const base::CPRotation back(-rotation.angle, rotation.centre);
    base::SPDPoint turned[4];
    for (int i = 0; i < 4; ++i) back.transform(corners[i], turned[i]);
    // Top-left, top-right, bottom-right, bottom-left; map y grows upwards.
    turned[0].x -= dx, turned[0].y += dy;
    turned[1].x += dx, turned[1].y += dy;
    turned[2].x += dx, turned[2].y -= dy;
    turned[3].x -= dx, turned[3].y -= dy;
    for (int i = 0; i < 4; ++i) rotation.transform(turned[i], corners[i]);
}

}  // namespace mapview
