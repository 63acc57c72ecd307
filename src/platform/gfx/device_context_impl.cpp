/*
 * Turns a device context's saved state into Qt drawing on the selected bitmap. Colours, pens,
 * brushes and the text alignment are translated here, and drawing goes through paint() or
 * paintDirect(). paint() looks at the raster operation: copying uses one painter that is kept
 * between calls, and the others draw into a scratch layer that combineLayer() merges pixel by
 * pixel. Because that painter is shared, directPainter() sets its clip and transform anew on each
 * call. A selected bitmap is needed to draw; without one both routes answer false.
 */
#include "platform/gfx/device_context_impl.h"

#include "platform/gfx/qt_bridge.h"
#include "platform/gfx/raster_operations.h"

#include <QFont>

namespace platform {

namespace {

// Pixels the hatch does not cover stay transparent, so whatever lies beneath shows between the
// lines. withBrush() relies on this to put the background colour under the tile in opaque mode.
QImage hatchTile(int hatchStyle, Color color) {
    QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    const QRgb c =
        qRgb(static_cast<int>(redOf(color)), static_cast<int>(greenOf(color)), static_cast<int>(blueOf(color)));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (Brush::hatchCovers(hatchStyle, x, y)) tile.setPixel(x, y, c);
    return tile;
}

// Qt measures dashes in pen widths: {3, 1} on a pen 5 wide gives 15 on and 5 off, while {18, 6} on
// a one-pixel pen gives 18 and 6 pixels. An empty result means a solid line.
QVector<qreal> dashPattern(std::uint32_t style, bool geometric) {
    switch (style) {
    case PS_DASH:
        return geometric ? QVector<qreal>{3, 1} : QVector<qreal>{18, 6};
    case PS_DOT:
        return geometric ? QVector<qreal>{1, 1} : QVector<qreal>{3, 3};
    case PS_DASHDOT:
        return geometric ? QVector<qreal>{3, 1, 1, 1} : QVector<qreal>{9, 6, 3, 6};
    case PS_DASHDOTDOT:
        return geometric ? QVector<qreal>{3, 1, 1, 1, 1, 1} : QVector<qreal>{9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE:
        return {1, 1};
    default:
        return {};
    }
}

}  // namespace

QRegion DeviceContext::Impl::drawable() const {
    // Starting from the bitmap's own rectangle keeps the result inside the bitmap, so callers can
    // test a point against it before they load or store a pixel.
    QRegion area(surfaceArea ? surfaceArea->intersected(bitmapRect()) : bitmapRect());
    if (!surfaceCovered.isEmpty()) area = area.subtracted(surfaceCovered);
    // The clip is kept in device coordinates, so only the surface origin is added, not the
    // viewport origin. With a surface origin of (10, 20), a clip that starts at (0, 0) starts at
    // bitmap pixel (10, 20).
    if (s.clip) area = area.intersected(s.clip->translated(surfaceOrigin.x, surfaceOrigin.y));
    return area;
}

QPainter* DeviceContext::Impl::directPainter() {
    if (!s.bitmap) return nullptr;
    // The painter is made on first use and then kept. It draws on the member image, so
    // endPainter() has to end it before that image is released.
    if (!painter) {
        image = wrapBitmap(*s.bitmap);
        painter = std::make_unique<QPainter>(&image);
    }
    if (painter->renderHints() & QPainter::Antialiasing) painter->setRenderHint(QPainter::Antialiasing, false);
    if (clipped()) {
        // Qt reads a clip region in the painter's current coordinates, but drawable() is in bitmap
        // pixels. The transform must therefore be cleared first and set again afterwards.
        painter->resetTransform();
        painter->setClipRegion(drawable());
    } else if (painter->hasClipping()) {
        // Also drops a clip that an earlier drawing, such as clipped text, left on the shared
        // painter.
        painter->setClipping(false);
    }
    const QTransform w = world();
    if (painter->transform() != w) painter->setTransform(w);
    return painter.get();
}

QPen DeviceContext::Impl::qPen() const {
    const Pen& pen = *s.pen;
    if (pen.isNull()) return QPen(Qt::NoPen);
    const bool geometric = pen.isGeometric() && pen.width() > 1;
    QPen q(toQColor(pen.color()));
    if (geometric) {
        q.setWidth(pen.width());
        switch (pen.style() & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE:
            q.setCapStyle(Qt::SquareCap);
            break;
        case PS_ENDCAP_FLAT:
            q.setCapStyle(Qt::FlatCap);
            break;
        default:
            q.setCapStyle(Qt::RoundCap);
            break;
        }
        switch (pen.style() & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL:
            q.setJoinStyle(Qt::BevelJoin);
            break;
        case PS_JOIN_MITER:
            q.setJoinStyle(Qt::MiterJoin);
            break;
        default:
            q.setJoinStyle(Qt::RoundJoin);
            break;
        }
    } else if (!pen.isGeometric() && pen.width() > 1) {
        // An old-style wide pen: round ends and joins, as wide lines are drawn by default.
        q.setWidth(pen.width());
        q.setCapStyle(Qt::RoundCap);
        q.setJoinStyle(Qt::RoundJoin);
    } else {
        q.setWidth(1);
        // A cosmetic pen stays one pixel wide whatever scale the world transform has.
        q.setCosmetic(true);
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(Qt::MiterJoin);
    }
    const auto dashes = dashPattern(pen.lineStyle(), pen.isGeometric());
    if (!dashes.isEmpty()) q.setDashPattern(dashes);
    return q;
}

QBrush DeviceContext::Impl::qBrush(const Brush& brush) const {
    switch (brush.kind()) {
    case Brush::Kind::Solid:
        return QBrush(toQColor(brush.color()));
    case Brush::Kind::Hatch:
        return QBrush(hatchTile(brush.hatchStyle(), brush.color()));
    case Brush::Kind::Pattern: {
        const Bitmap& b = *brush.patternBitmap();
        if (b.format() != Bitmap::Format::Mono) return QBrush(wrapBitmapConst(b).convertToFormat(QImage::Format_RGB32));
        // A one-bit pattern takes the text colour for its black bits and the background colour for white.
        QImage tile(b.width(), b.height(), QImage::Format_RGB32);
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                tile.setPixel(x, y,
                              (b.pixel(x, y) & kRgbMask) ? toQColor(s.bkColor).rgb() : toQColor(s.textColor).rgb());
        return QBrush(tile);
    }
    default:
        return QBrush(Qt::NoBrush);
    }
}

// The shape may be run twice, so it must be repeatable and must leave the pen and brush alone. The
// first pass has no pen, so the outline is drawn just once, over the finished background.
void DeviceContext::Impl::withBrush(QPainter& p, const Brush& brush, const QPen& pen,
                                    const std::function<void(QPainter&)>& shape) const {
    p.setBrushOrigin(QPointF(s.brushOrg.x, s.brushOrg.y));
    if (brush.kind() == Brush::Kind::Hatch && s.bkMode == OPAQUE) {
        p.setPen(Qt::NoPen);
        p.setBrush(QBrush(toQColor(s.bkColor)));
        shape(p);
    }
    p.setPen(pen);
    p.setBrush(qBrush(brush));
    shape(p);
}

bool DeviceContext::Impl::paint(std::optional<QRect> bounds, const std::function<void(QPainter&)>& draw) {
    if (!s.bitmap) return false;
    // Leaving the destination as it is counts as success, so nothing is drawn. A missing bitmap
    // has already answered false.
    if (s.rop2 == R2_NOP) return true;
    if (s.rop2 == R2_COPYPEN) {
        draw(*directPainter());
        s.bitmap->touch();
        return true;
    }
    const QRegion area = drawable();
    QRect box = area.boundingRect();
    if (bounds) box = box.intersected(*bounds);
    if (box.isEmpty()) return true;
    QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before combineLayer() reads the layer.
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing, false);
        // The layer covers just the box, so with a box at (40, 30) bitmap pixel (45, 32) is layer
        // pixel (5, 2). The clip is set under this shift alone because it is in bitmap pixels; the
        // drawing then goes through world() first and the shift second.
        const QTransform toLayer = QTransform::fromTranslate(-box.left(), -box.top());
        lp.setTransform(toLayer);
        lp.setClipRegion(area);
        lp.setTransform(world() * toLayer);
        draw(lp);
    }
    combineLayer(layer, box.topLeft());
    return true;
}

void DeviceContext::Impl::combineLayer(const QImage& layer, QPoint at) {
    Bitmap& b = *s.bitmap;
    for (int y = 0; y < layer.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        const int by = y + at.y();
        for (int x = 0; x < layer.width(); ++x) {
            // Pixels less than half covered leave the bitmap untouched. The others count as fully
            // covered, since a bitwise operation cannot blend.
            if (qAlpha(src[x]) < 128) continue;
            const int bx = x + at.x();
            const QRgb c = qUnpremultiply(src[x]);
            const std::uint32_t pen = static_cast<std::uint32_t>(c) & kRgbMask;
            // With R2_XORPEN, a white pen over 0x123456 stores 0xEDCBA9, and a second pass brings
            // back 0x123456.
            storePixel(b, bx, by, applyRop2(s.rop2, pen, loadPixel(b, bx, by)) & kRgbMask);
        }
    }
    b.touch();
}

std::optional<QRect> DeviceContext::Impl::boundsOf(const QPolygon& logical, int margin) const {
    // No points means no limit: paint() then takes the whole drawable area.
    if (logical.isEmpty()) return std::nullopt;
    return world().mapRect(QRectF(logical.boundingRect())).toAlignedRect().adjusted(-margin, -margin, margin, margin);
}

bool DeviceContext::Impl::paintInBox(const QRect& r, const std::function<void(QPainter&)>& shape) {
    QPolygon corners;
    corners << r.topLeft() << r.bottomRight();
    const QPen pen = qPen();
    return paint(boundsOf(corners, penMargin()), [&](QPainter& p) { withBrush(p, *s.brush, pen, shape); });
}

QPoint DeviceContext::Impl::alignOffset(const QFontMetrics& m, int width) const {
    int dx = 0;
    // TA_CENTER and TA_BASELINE share bits with TA_RIGHT and TA_BOTTOM, so they are compared whole
    // and first. For a width of 50, an ascent of 12 and a descent of 3, centred top text gets
    // (-25, 12) and right-aligned bottom text (-50, -3).
    if ((s.textAlign & TA_CENTER) == TA_CENTER)
        dx = -width / 2;
    else if (s.textAlign & TA_RIGHT)
        dx = -width;
    int dy = m.ascent();
    if ((s.textAlign & TA_BASELINE) == TA_BASELINE)
        dy = 0;
    else if (s.textAlign & TA_BOTTOM)
        dy = -m.descent();
    return {dx, dy};
}

QFont DeviceContext::Impl::font() const { return qtFont(s.font ? *s.font : *stockFont(SYSTEM_FONT)); }

bool DeviceContext::Impl::paintCopying(const std::function<void(QPainter&)>& draw) {
    // Swapped in the state itself because paint() reads the operation from there. No bounds are
    // needed, as copying makes no layer.
    const int rop2 = std::exchange(s.rop2, R2_COPYPEN);
    const bool ok = paint(std::nullopt, draw);
    s.rop2 = rop2;
    return ok;
}

bool paintDirect(DeviceContext& dc, const std::function<void(QPainter&)>& draw) {
    QPainter* p = dc.impl_->directPainter();
    if (!p) return false;
    // The painter outlives this call, so whatever the callback changes on it is undone afterwards.
    p->save();
    draw(*p);
    p->restore();
    dc.impl_->s.bitmap->touch();
    return true;
}

}  // namespace platform
