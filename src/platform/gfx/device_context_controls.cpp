// Frames and controls drawn in the desktop's colours, icons and palettes.

#include "platform/gfx/device_context_impl.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

/// One border of a frame: the colour of its top and left sides and of its bottom and right sides.
struct Border {
    Color topLeft;
    Color bottomRight;
};

// The outer border lies on the rectangle's edge, the inner one a pixel inside:
//
//   L L L L L L B      L  top-left colour
//   L l l l l b B      B  bottom-right colour (it takes the two far corners)
//   L l       b B      l, b  the same for the inner border
//   L b b b b b B
//   B B B B B B B
std::array<std::optional<Border>, 2> bordersOf(std::uint32_t edge, std::uint32_t flags) {
    std::array<std::optional<Border>, 2> out;
    if (flags & BF_MONO) {
        if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) out[0] = Border{kColorControlText, kColorControlText};
        if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) out[1] = Border{kColorWindow, kColorWindow};
        return out;
    }
    if (flags & BF_FLAT) {
        if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) out[0] = Border{kColor3dShadow, kColor3dShadow};
        if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) out[1] = Border{kColor3dFace, kColor3dFace};
        return out;
    }
    if (edge & BDR_RAISEDOUTER) out[0] = Border{kColor3dLight, kColor3dDarkShadow};
    if (edge & BDR_SUNKENOUTER) out[0] = Border{kColor3dShadow, kColor3dHighlight};
    if (edge & BDR_RAISEDINNER) out[1] = Border{kColor3dHighlight, kColor3dShadow};
    if (edge & BDR_SUNKENINNER) out[1] = Border{kColor3dDarkShadow, kColor3dLight};
    return out;
}

/// The largest square centred in the rectangle.
Rect centredSquare(const Rect& r) {
    const std::int32_t side = std::min(r.width(), r.height());
    const std::int32_t left = r.left + (r.width() - side) / 2;
    const std::int32_t top = r.top + (r.height() - side) / 2;
    return {left, top, left + side, top + side};
}

Rect inset(const Rect& r, std::int32_t by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

}  // namespace

bool DeviceContext::drawEdge(Rect& rect, std::uint32_t edge, std::uint32_t flags) {
    if (rect.isEmpty()) return true;
    const Color savedBk = getBkColor();
    Rect r = rect;
    for (const auto& border : bordersOf(edge, flags)) {
        if (!border || r.isEmpty()) continue;
        if (flags & BF_LEFT) fillSolidRect({r.left, r.top, r.left + 1, r.bottom - 1}, border->topLeft);
        if (flags & BF_TOP) fillSolidRect({r.left, r.top, r.right - 1, r.top + 1}, border->topLeft);
        if (flags & BF_RIGHT) fillSolidRect({r.right - 1, r.top, r.right, r.bottom}, border->bottomRight);
        if (flags & BF_BOTTOM) fillSolidRect({r.left, r.bottom - 1, r.right, r.bottom}, border->bottomRight);
        if (flags & BF_LEFT) ++r.left;
        if (flags & BF_TOP) ++r.top;
        if (flags & BF_RIGHT) --r.right;
        if (flags & BF_BOTTOM) --r.bottom;
    }
    if ((flags & BF_MIDDLE) && !r.isEmpty()) fillSolidRect(r, (flags & BF_MONO) ? kColorWindow : kColor3dFace);
    setBkColor(savedBk);
    if (flags & BF_ADJUST) rect = r;
    return true;
}

namespace {

/// Draws a mark of a control in one colour with a solid pen and brush, leaving the context's objects as they were.
template <class F>
void withMarkColour(DeviceContext& dc, Color colour, std::int32_t penWidth, F draw) {
    PenRef oldPen = dc.selectObject(createPen(PS_SOLID, penWidth, colour));
    BrushRef oldBrush = dc.selectObject(createSolidBrush(colour));
    draw();
    if (oldPen) dc.selectObject(oldPen);
    if (oldBrush) dc.selectObject(oldBrush);
}

/// A solid triangle pointing up, down, left or right in the middle of the box.
void drawArrow(DeviceContext& dc, const Rect& box, std::uint32_t direction, Color colour) {
    const std::int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    const std::int32_t half = std::max(1, std::min(box.width(), box.height()) / 4);
    std::array<Point, 3> points{};
    switch (direction) {
    case DFCS_SCROLLUP:
        points = {Point{cx - half, cy + half / 2}, Point{cx + half, cy + half / 2}, Point{cx, cy - half / 2 - 1}};
        break;
    case DFCS_SCROLLDOWN:
        points = {Point{cx - half, cy - half / 2}, Point{cx + half, cy - half / 2}, Point{cx, cy + half / 2 + 1}};
        break;
    case DFCS_SCROLLLEFT:
        points = {Point{cx + half / 2, cy - half}, Point{cx + half / 2, cy + half}, Point{cx - half / 2 - 1, cy}};
        break;
    default:
        points = {Point{cx - half / 2, cy - half}, Point{cx - half / 2, cy + half}, Point{cx + half / 2 + 1, cy}};
        break;
    }
    withMarkColour(dc, colour, 1, [&] { dc.polygon(points); });
}

/// A tick in the box: down from the left third, then up to the top right.
void drawTick(DeviceContext& dc, const Rect& box, Color colour) {
    const std::int32_t w = box.width(), h = box.height();
    const std::array<Point, 3> points{Point{box.left + w / 5, box.top + h / 2},
                                      Point{box.left + 2 * w / 5, box.top + 3 * h / 4},
                                      Point{box.right - w / 5, box.top + h / 4}};
    withMarkColour(dc, colour, std::max(1, w / 6), [&] { dc.polyline(points); });
}

void drawCaptionMark(DeviceContext& dc, const Rect& box, std::uint32_t kind, Color colour) {
    const Rect m = inset(box, std::max(2, box.width() / 4));
    const std::int32_t thick = std::max(1, box.width() / 8);
    withMarkColour(dc, colour, thick, [&] {
        switch (kind) {
        case DFCS_CAPTIONCLOSE:
            dc.moveTo(m.left, m.top);
            dc.lineTo(m.right, m.bottom);
            dc.moveTo(m.right - 1, m.top);
            dc.lineTo(m.left - 1, m.bottom);
            break;
        case DFCS_CAPTIONMIN:
            dc.fillSolidRect({m.left, m.bottom - thick, m.right, m.bottom}, colour);
            break;
        case DFCS_CAPTIONMAX:
            dc.frameRect(m, createSolidBrush(colour));
            dc.fillSolidRect({m.left, m.top, m.right, m.top + thick}, colour);
            break;
        default: {  // restore: two windows, the front one lower left
            const std::int32_t step = std::max(1, m.width() / 3);
            dc.frameRect({m.left + step, m.top, m.right, m.bottom - step}, createSolidBrush(colour));
            dc.fillSolidRect({m.left, m.top + step, m.right - step, m.bottom}, kColor3dFace);
            dc.frameRect({m.left, m.top + step, m.right - step, m.bottom}, createSolidBrush(colour));
            break;
        }
        }
    });
}

}  // namespace

bool DeviceContext::drawFrameControl(Rect& rect, std::uint32_t type, std::uint32_t state) {
    if (rect.isEmpty()) return true;
    const std::uint32_t kind = state & DFCS_TYPEMASK;
    const bool pushed = (state & (DFCS_PUSHED | DFCS_CHECKED)) != 0;
    const bool inactive = (state & DFCS_INACTIVE) != 0;
    const Color markColour = inactive ? kColorGrayText : kColorControlText;
    const std::uint32_t look = state & (DFCS_FLAT | DFCS_MONO);
    const std::uint32_t lookFlags =
        ((look & DFCS_FLAT) ? std::uint32_t{BF_FLAT} : 0u) | ((look & DFCS_MONO) ? std::uint32_t{BF_MONO} : 0u);
    const std::uint32_t edgeFlags = BF_RECT | BF_MIDDLE | lookFlags;
    const Color savedBk = getBkColor();
    bool ok = true;
    switch (type) {
    case DFC_BUTTON:
        if (kind & DFCS_BUTTONPUSH) {
            Rect r = rect;
            drawEdge(r, (state & DFCS_PUSHED) || (state & DFCS_CHECKED) ? EDGE_SUNKEN : EDGE_RAISED, edgeFlags);
        } else if (kind & DFCS_BUTTONRADIO) {
            const Rect box = centredSquare(rect);
            withMarkColour(*this, kColor3dShadow, 1, [&] {
                BrushRef old =
                    selectObject(createSolidBrush(inactive || (state & DFCS_PUSHED) ? kColor3dFace : kColorWindow));
                ellipse(box.left, box.top, box.right, box.bottom);
                if (old) selectObject(old);
            });
            if (state & DFCS_CHECKED) {
                const Rect dot = inset(box, std::max(1, box.width() * 3 / 10));
                withMarkColour(*this, markColour, 1, [&] { ellipse(dot.left, dot.top, dot.right, dot.bottom); });
            }
        } else {  // check box
            Rect box = centredSquare(rect);
            drawEdge(box, EDGE_SUNKEN, BF_RECT | BF_ADJUST | lookFlags);
            fillSolidRect(box, inactive || (state & DFCS_PUSHED) ? kColor3dFace : kColorWindow);
            if (state & DFCS_CHECKED) drawTick(*this, box, markColour);
        }
        break;
    case DFC_SCROLL: {
        Rect r = rect;
        drawEdge(r, pushed ? EDGE_SUNKEN : EDGE_RAISED, edgeFlags);
        drawArrow(*this, rect, kind, markColour);
        break;
    }
    case DFC_CAPTION: {
        Rect r = rect;
        drawEdge(r, pushed ? EDGE_SUNKEN : EDGE_RAISED, edgeFlags);
        drawCaptionMark(*this, rect, kind, markColour);
        break;
    }
    case DFC_MENU:
        // Menu marks are black on white, for use as masks.
        fillSolidRect(rect, kColorWindow);
        if (kind == DFCS_MENUCHECK)
            drawTick(*this, rect, kColorControlText);
        else if (kind == DFCS_MENUBULLET)
            withMarkColour(*this, kColorControlText, 1, [&] {
                const Rect dot = inset(centredSquare(rect), std::max(1, std::min(rect.width(), rect.height()) / 3));
                ellipse(dot.left, dot.top, dot.right, dot.bottom);
            });
        else
            drawArrow(*this, rect, DFCS_SCROLLRIGHT, kColorControlText);
        break;
    default:
        ok = false;
        break;
    }
    setBkColor(savedBk);
    return ok;
}

bool DeviceContext::drawIcon(std::int32_t x, std::int32_t y, const Icon& icon) {
    if (!icon.image || !icon.mask) return false;
    DeviceContext image, mask;
    image.selectObject(icon.image);
    mask.selectObject(icon.mask);
    const Color savedBk = setBkColor(kColorWindow);
    const Color savedText = setTextColor(kColorControlText);
    // The mask clears the icon's place (white keeps the destination), the image then shows through XOR.
    const bool ok = bitBlt(x, y, icon.mask->width(), icon.mask->height(), &mask, 0, 0, SRCAND) &&
                    bitBlt(x, y, icon.image->width(), icon.image->height(), &image, 0, 0, SRCINVERT);
    setBkColor(savedBk);
    setTextColor(savedText);
    return ok;
}

PaletteRef DeviceContext::selectPalette(PaletteRef palette, bool) {
    if (!palette) return nullptr;
    return std::exchange(impl_->s.palette, std::move(palette));
}

const PaletteRef& DeviceContext::currentPalette() const { return impl_->s.palette; }

std::uint32_t DeviceContext::realizePalette() { return 0; }

}  // namespace platform
