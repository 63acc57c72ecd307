/*
 * Draws lines, boxes, polygons, regions and single pixels, and collects and paints paths. Most
 * drawing calls take one of three routes: with a recorder set they are stored for playback, with a
 * path open they add to the path, and otherwise they reach the bitmap through paint() or a helper
 * built on it. Pixel access and the focus rectangle skip the painter and check drawable()
 * themselves. A path has to go through beginPath() and endPath() before it can be stroked or
 * filled, and that use consumes it. Line calls share the current position in the saved state.
 */
#include "platform/gfx/device_context_impl.h"

#include "platform/gfx/qt_bridge.h"
#include "platform/gfx/raster_operations.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// Corners of boxed shapes are held within this many pixels of the origin, so that a box's width and height, and
// the corners that the raster engine works out from them, stay within an int. A rectangle that reaches farther is
// the same picture on any bitmap; an ellipse that large is drawn as the one that fits the held box.
constexpr std::int32_t kBoxReach = 1 << 28;

/// Orders a box's corners and holds them within reach.
void orderedBox(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom) {
    // Corners may come in either order: 10 and 4 become 4 and 10. After clamping, a side is at
    // most 2^29 long, so the subtractions in the callers cannot overflow.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    for (std::int32_t* v : {&left, &top, &right, &bottom}) *v = std::clamp(*v, -kBoxReach, kBoxReach);
}

}  // namespace

// ---- lines and shapes

Point DeviceContext::moveTo(std::int32_t x, std::int32_t y) {
    // Recorded and also run at once, unlike the drawing calls, because the answer is this
    // context's previous position.
    WENDAR_RECORD(moveTo(x, y));
    if (impl_->pathOpen) impl_->path.moveTo(x, y);
    return std::exchange(impl_->s.current, Point{x, y});
}

Point DeviceContext::getCurrentPosition() const { return impl_->s.current; }

bool DeviceContext::lineTo(std::int32_t x, std::int32_t y) {
    WENDAR_RECORD_ONLY(lineTo(x, y), true);
    const Point from = std::exchange(impl_->s.current, Point{x, y});
    if (impl_->pathOpen) {
        // A path that has no elements yet starts at the current position, which may have been set
        // before beginPath() and so is not in the path.
        if (impl_->path.elementCount() == 0) impl_->path.moveTo(from.x, from.y);
        impl_->path.lineTo(x, y);
        return true;
    }
    QPolygon poly;
    poly << QPoint(from.x, from.y) << QPoint(x, y);
    const QPen pen = impl_->qPen();
    return impl_->paint(impl_->boundsOf(poly, impl_->penMargin()), [&](QPainter& p) {
        p.setPen(pen);
        p.drawLine(poly[0], poly[1]);
    });
}

bool DeviceContext::polyline(std::span<const Point> points) {
    if (points.size() < 2) return false;
    // The span does not own its points and playback comes later, so the recorded call carries its
    // own copy.
    if (impl_->recorder) {
        std::vector<Point> copy(points.begin(), points.end());
        impl_->recorder([copy](DeviceContext& dc) { dc.polyline(copy); });
        return true;
    }
    QPolygon poly;
    for (const Point& pt : points) poly << QPoint(pt.x, pt.y);
    if (impl_->pathOpen) {
        impl_->path.addPolygon(QPolygonF(poly));
        return true;
    }
    const QPen pen = impl_->qPen();
    return impl_->paint(impl_->boundsOf(poly, impl_->penMargin()), [&](QPainter& p) {
        p.setPen(pen);
        p.drawPolyline(poly);
    });
}

bool DeviceContext::polylineTo(std::span<const Point> points) {
    if (points.empty()) return false;
    std::vector<Point> all;
    all.reserve(points.size() + 1);
    // The current position becomes the first point. From (0, 0), the points (5, 0) and (5, 5) give
    // a polyline of three points and leave the position at (5, 5).
    all.push_back(impl_->s.current);
    all.insert(all.end(), points.begin(), points.end());
    impl_->s.current = points.back();
    return polyline(all);
}

bool DeviceContext::polyPolyline(std::span<const Point> points, std::span<const std::uint32_t> counts) {
    // All counts are checked before anything is drawn, so a bad one leaves no partial picture.
    // Counts {2, 3} need five points; with four, the second count fails and the call answers
    // false.
    std::size_t at = 0;
    for (const std::uint32_t n : counts) {
        if (n < 2 || at + n > points.size()) return false;
        at += n;
    }
    at = 0;
    for (const std::uint32_t n : counts) {
        polyline(points.subspan(at, n));
        at += n;
    }
    return true;
}

bool DeviceContext::polygon(std::span<const Point> points) {
    const std::int32_t count = static_cast<std::int32_t>(points.size());
    return polyPolygon(points, std::span<const std::int32_t>(&count, 1));
}

bool DeviceContext::polyPolygon(std::span<const Point> points, std::span<const std::int32_t> counts) {
    std::size_t at = 0;
    for (const std::int32_t n : counts) {
        // The test for n < 2 comes before the cast, so a negative count cannot turn into a huge
        // size.
        if (n < 2 || at + static_cast<std::size_t>(n) > points.size()) return false;
        at += static_cast<std::size_t>(n);
    }
    if (impl_->recorder) {
        std::vector<Point> copy(points.begin(), points.end());
        std::vector<std::int32_t> countsCopy(counts.begin(), counts.end());
        impl_->recorder([copy, countsCopy](DeviceContext& dc) { dc.polyPolygon(copy, countsCopy); });
        return true;
    }
    std::vector<QPolygon> polys;
    polys.reserve(counts.size());
    at = 0;
    for (const std::int32_t n : counts) {
        QPolygon poly(n);
        for (std::int32_t i = 0; i < n; ++i) poly.setPoint(i, points[at + i].x, points[at + i].y);
        at += static_cast<std::size_t>(n);
        polys.push_back(std::move(poly));
    }
    // For two nested squares drawn in the same direction, the odd-even rule leaves the inner one
    // as a hole and the winding rule fills it.
    const Qt::FillRule rule = impl_->s.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    if (impl_->pathOpen) {
        // The rule is not stored with the path here. usePath() takes the fill mode in force when
        // the path is painted.
        for (const QPolygon& poly : polys) {
            impl_->path.addPolygon(QPolygonF(poly));
            impl_->path.closeSubpath();
        }
        return true;
    }
    // The scratch layer of other raster operations needs the bounds; copying does not.
    std::optional<QRect> bounds;
    if (impl_->s.rop2 != R2_COPYPEN) {
        QPolygon all;
        for (const QPolygon& poly : polys) all << poly;
        bounds = impl_->boundsOf(all, impl_->penMargin());
    }
    const QPen pen = impl_->qPen();
    const Brush& brush = *impl_->s.brush;
    if (polys.size() == 1)
        return impl_->paint(bounds, [&](QPainter& p) {
            impl_->withBrush(p, brush, pen, [&](QPainter& q) { q.drawPolygon(polys[0], rule); });
        });
    // Several polygons go into one path so that the fill rule sees them together. Painted one by
    // one, an inner polygon would be filled over instead of making a hole.
    QPainterPath shape;
    shape.setFillRule(rule);
    for (const QPolygon& poly : polys) {
        shape.addPolygon(QPolygonF(poly));
        shape.closeSubpath();
    }
    return impl_->paint(bounds,
                        [&](QPainter& p) { impl_->withBrush(p, brush, pen, [&](QPainter& q) { q.drawPath(shape); }); });
}

bool DeviceContext::rectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    WENDAR_RECORD_ONLY(rectangle(left, top, right, bottom), true);
    orderedBox(left, top, right, bottom);
    if (impl_->pathOpen) {
        impl_->path.addRect(left, top, right - left, bottom - top);
        return true;
    }
    // The right and bottom edges lie outside the box, and Qt's outline reaches one pixel past the
    // rectangle's width and height. For (0, 0, 10, 5) the rectangle is 9 by 4, and a one-pixel pen
    // touches columns 0 to 9 and rows 0 to 4.
    const QRect r(left, top, right - left - 1, bottom - top - 1);
    return impl_->paintInBox(r, [&](QPainter& q) { q.drawRect(r); });
}

bool DeviceContext::ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    WENDAR_RECORD_ONLY(ellipse(left, top, right, bottom), true);
    orderedBox(left, top, right, bottom);
    if (impl_->pathOpen) {
        impl_->path.addEllipse(left, top, right - left, bottom - top);
        return true;
    }
    // One less each way, for the same reason as in rectangle().
    const QRect r(left, top, right - left - 1, bottom - top - 1);
    return impl_->paintInBox(r, [&](QPainter& q) { q.drawEllipse(r); });
}

bool DeviceContext::roundRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                              std::int32_t width, std::int32_t height) {
    WENDAR_RECORD_ONLY(roundRect(left, top, right, bottom, width, height), true);
    orderedBox(left, top, right, bottom);
    const QRect r(left, top, right - left - 1, bottom - top - 1);
    if (impl_->pathOpen) {
        impl_->path.addRoundedRect(QRectF(r), width / 2.0, height / 2.0);
        return true;
    }
    // The caller gives the full width and height of the corner ellipse, while Qt takes radii, so a
    // width of 8 becomes a radius of 4.
    return impl_->paintInBox(r, [&](QPainter& q) { q.drawRoundedRect(r, width / 2.0, height / 2.0); });
}

bool DeviceContext::fillRect(const Rect& rect, const BrushRef& brush) {
    if (!brush) return false;
    WENDAR_RECORD_ONLY(fillRect(rect, brush), true);
    if (rect.isEmpty()) return true;
    // Filling a rectangle ignores the raster operation of the context: it always copies.
    const QRect r(rect.left, rect.top, rect.width(), rect.height());
    return impl_->paintCopying(
        [&](QPainter& p) { impl_->withBrush(p, *brush, QPen(Qt::NoPen), [&](QPainter& q) { q.drawRect(r); }); });
}

bool DeviceContext::frameRect(const Rect& rect, const BrushRef& brush) {
    if (!brush || rect.isEmpty()) return false;
    // Four strips one unit thick. They overlap at the corners, which does no harm because
    // fillRect() copies, so painting a pixel twice gives the same result.
    return fillRect({rect.left, rect.top, rect.right, rect.top + 1}, brush) &&
           fillRect({rect.left, rect.bottom - 1, rect.right, rect.bottom}, brush) &&
           fillRect({rect.left, rect.top, rect.left + 1, rect.bottom}, brush) &&
           fillRect({rect.right - 1, rect.top, rect.right, rect.bottom}, brush);
}

bool DeviceContext::invertRect(const Rect& rect) {
    return patBlt(rect.left, rect.top, rect.width(), rect.height(), DSTINVERT);
}

bool DeviceContext::drawFocusRect(const Rect& rect) {
    WENDAR_RECORD_ONLY(drawFocusRect(rect), true);
    Bitmap* target = impl_->s.bitmap.get();
    if (!target || rect.isEmpty()) return false;
    const QRegion area = impl_->drawable();
    const QTransform world = impl_->world();
    const auto invert = [&](int x, int y) {
        // Every other pixel is inverted, chosen by its logical coordinates, so the same call made
        // again restores the picture. For (0, 0, 4, 3), the rows at y 0 and 2 change x 0 and 2,
        // and between them only (3, 1) changes.
        if (((x + y) & 1) != 0) return;
        const QPoint at = world.map(QPoint(x, y));
        if (!area.contains(at)) return;
        storePixel(*target, at.x(), at.y(), ~loadPixel(*target, at.x(), at.y()) & kRgbMask);
    };
    for (int x = rect.left; x < rect.right; ++x) {
        invert(x, rect.top);
        // In a rectangle one row high, top and bottom are the same row, and inverting it twice
        // would cancel out. The column loop guards a width of one in the same way.
        if (rect.bottom - 1 != rect.top) invert(x, rect.bottom - 1);
    }
    // Starts and ends one row in, because the corners were already inverted with the rows.
    for (int y = rect.top + 1; y < rect.bottom - 1; ++y) {
        invert(rect.left, y);
        if (rect.right - 1 != rect.left) invert(rect.right - 1, y);
    }
    target->touch();
    return true;
}

void DeviceContext::fillSolidRect(const Rect& rect, Color color) {
    // ETO_OPAQUE fills with the background colour, so the colour has to be set first. It stays set
    // after the call.
    setBkColor(color);
    extTextOut(rect.left, rect.top, ETO_OPAQUE, &rect, u"");
}

bool DeviceContext::fillRgn(const Region& region, const BrushRef& brush) {
    if (!brush) return false;
    WENDAR_RECORD_ONLY(fillRgn(region, brush), true);
    const QRegion r = qtRegion(region);
    return impl_->paintCopying([&](QPainter& p) {
        impl_->withBrush(p, *brush, QPen(Qt::NoPen), [&](QPainter& q) {
            for (const QRect& part : r) q.drawRect(part);
        });
    });
}

Color DeviceContext::setPixel(std::int32_t x, std::int32_t y, Color color) {
    WENDAR_RECORD_ONLY(setPixel(x, y, color), color);
    if (!impl_->s.bitmap) return kInvalidColor;
    const QPoint at = impl_->world().map(QPoint(x, y));
    // A point outside the clip or the bitmap is not written and answers kInvalidColor, just as
    // with no bitmap.
    if (!impl_->drawable().contains(at)) return kInvalidColor;
    storePixel(*impl_->s.bitmap, at.x(), at.y(), toPixel(color));
    impl_->s.bitmap->touch();
    // Read back from the bitmap, so the answer is the colour as stored, which may differ from the
    // one asked for.
    return fromPixel(loadPixel(*impl_->s.bitmap, at.x(), at.y()));
}

Color DeviceContext::getPixel(std::int32_t x, std::int32_t y) const {
    if (!impl_->s.bitmap) return kInvalidColor;
    const QPoint at = impl_->world().map(QPoint(x, y));
    if (!impl_->drawable().contains(at)) return kInvalidColor;
    return fromPixel(loadPixel(*impl_->s.bitmap, at.x(), at.y()));
}

// ---- paths

bool DeviceContext::beginPath() {
    // No path opens while a recorder is set. Otherwise a new path drops both an unfinished and a
    // finished one.
    if (impl_->recorder) return false;
    impl_->pathOpen = true;
    impl_->pathReady = false;
    impl_->path = QPainterPath();
    return true;
}

bool DeviceContext::endPath() {
    // Without an open path this fails and leaves a path that is already finished ready for use.
    if (!impl_->pathOpen) return false;
    impl_->pathOpen = false;
    impl_->pathReady = true;
    return true;
}

void DeviceContext::abortPath() {
    impl_->pathOpen = false;
    impl_->pathReady = false;
    impl_->path = QPainterPath();
}

namespace {

enum class PathUse { Stroke, Fill, Both };

}  // namespace

static bool usePath(DeviceContext::Impl& impl, PathUse use) {
    if (!impl.pathReady) return false;
    // Taking the path out makes it good for one use: a second strokePath() answers false until
    // another path is finished. This happens even if the painting below fails.
    impl.pathReady = false;
    QPainterPath path = std::exchange(impl.path, QPainterPath());
    path.setFillRule(impl.s.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    const QPen pen = use == PathUse::Fill ? QPen(Qt::NoPen) : impl.qPen();
    const auto margin = impl.penMargin();
    const std::optional<QRect> bounds =
        impl.world().mapRect(path.boundingRect()).toAlignedRect().adjusted(-margin, -margin, margin, margin);
    return impl.paint(bounds, [&](QPainter& p) {
        if (use == PathUse::Stroke) {
            p.setPen(pen);
            // The shared painter may still hold the brush of an earlier shape, which would fill
            // the path being stroked.
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        } else {
            impl.withBrush(p, *impl.s.brush, pen, [&](QPainter& q) { q.drawPath(path); });
        }
    });
}

bool DeviceContext::strokePath() { return usePath(*impl_, PathUse::Stroke); }
bool DeviceContext::fillPath() { return usePath(*impl_, PathUse::Fill); }
bool DeviceContext::strokeAndFillPath() { return usePath(*impl_, PathUse::Both); }

}  // namespace platform
