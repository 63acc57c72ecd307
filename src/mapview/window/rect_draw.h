#pragma once

// The rubber band of the mouse commands: the outline of a rectangle or a
// closed polygon in device pixels, optionally filled, drawn in an inverting
// raster mode so that drawing the same shape twice takes it away again. A
// small shape also shows a dotted centre cross, so that the user sees where a
// click-sized rectangle lands.
//
// Beside it, the view quadrangle: four map points that stand for a possibly
// rotated rectangle of the view.

#include "base/coords/d_point.h"
#include "mapview/view/gp_types.h"
#include "platform/gfx/drawing_objects.h"

#include <cstdint>

namespace styling {
class CPDC;
}

namespace mapview {

class CPRectDraw {
public:
    explicit CPRectDraw(bool fill) : m_bFill(fill) {}
    virtual ~CPRectDraw() = default;
    CPRectDraw(const CPRectDraw&) = delete;
    CPRectDraw& operator=(const CPRectDraw&) = delete;

    /// The band of the closed polygon through the points (device pixels).
    virtual void drawPolygon(styling::CPDC* dc, const CPGPPoint* points, std::int32_t count);
    /// The band of a rectangle; nothing for one of zero width or height.
    virtual void drawRect(styling::CPDC* dc, const CPGPRect& rect);
    virtual CPGPSize* getCrossSize() { return &m_crossSize; }
    /// Shows the centre cross of this size for shapes smaller than it in both directions.
    virtual void setCentreCross(const CPGPSize& size) {
        m_bCentreCross = true;
        m_crossSize = size;
    }
    virtual void mapRect(const base::SPDRect& source, base::SPDRect& target) const { target = source; }
    /// The cross's rectangle, centred on the shape's centre.
    virtual void getCrossRect(const CPGPRect& shape, CPGPRect& out) const;

private:
    /// Pen, brush and raster mode of a drawing; answers whether the shape is filled.
    bool setUp(styling::CPDC* dc, platform::PenRef& oldPen, platform::BrushRef& oldBrush);
    void drawCross(styling::CPDC* dc, const CPGPRect& shape, bool filling);

    platform::PenRef m_hPen;
    platform::BrushRef m_hBrush;
    bool m_bFill = false;
    bool m_bCentreCross = false;
    CPGPSize m_crossSize;
};

/// Four map corners in the order top-left, top-right, bottom-right, bottom-left
/// of the rectangle they stand for.
class CPViewQuadrangle {
public:
    CPViewQuadrangle() = default;
    explicit CPViewQuadrangle(const base::SPDRect& rect);

    /// The smallest rectangle holding the four corners.
    void getBounds(base::SPDRect& out) const;
    /// Even-odd test of the point against the closed ring of the corners.
    bool contains(const base::SPDPoint& point) const;
    /// Grows the quadrangle by dx to the left and right and dy up and down, in the
    /// frame of the view, which is turned by `rotation`.
    void inflateRotated(double dx, double dy, const base::CPRotation& rotation);

    base::SPDPoint corners[4];
};

}  // namespace mapview
