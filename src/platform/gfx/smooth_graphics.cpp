/*
 * Draws shapes, text and images with a QPainter that paintDirect() opens on the context's bitmap.
 * Each method checks its input where needed, then passes a lambda that sets the antialiasing, pen
 * and brush it depends on before drawing. The result is false for rejected input or when the
 * context has no bitmap. Cap, join and antialiasing settings are kept in the object and read at
 * the time of each call that uses them.
 */
#include "platform/gfx/smooth_graphics.h"

#include "platform/gfx/qt_bridge.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace platform {

namespace {

// Splits the packed value into the channels QColor expects: 0x80FF0000 becomes red 255 with alpha
// 128.
QColor toQColor(ArgbColor c) {
    return QColor(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF),
                  static_cast<int>(c >> 24));
}

QPolygonF toPolygon(std::span<const PointF> points) {
    QPolygonF poly;
    for (const PointF& p : points) poly << QPointF(p.x, p.y);
    return poly;
}

QRectF toRect(const RectF& r) { return QRectF(r.x, r.y, r.width, r.height); }

}  // namespace

bool SmoothGraphics::fillPolygon(std::span<const PointF> points, ArgbColor color, int fillMode) {
    // Fewer than three points enclose no area.
    if (points.size() < 3) return false;
    return paintDirect(dc_, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, antialias_);
        // Without this the painter's pen would add an outline around the fill.
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(color));
        p.drawPolygon(toPolygon(points), fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    });
}

bool SmoothGraphics::drawLines(std::span<const PointF> points, ArgbColor color, float width) {
    // A zero width must not reach QPen, which takes it as a line one pixel wide whatever the
    // scale.
    if (points.size() < 2 || width <= 0) return false;
    return paintDirect(dc_, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, antialias_);
        QPen pen(toQColor(color), width);
        pen.setCapStyle(cap_ == LineCap::Round ? Qt::RoundCap : cap_ == LineCap::Square ? Qt::SquareCap : Qt::FlatCap);
        pen.setJoinStyle(join_ == LineJoin::Round   ? Qt::RoundJoin
                         : join_ == LineJoin::Bevel ? Qt::BevelJoin
                                                    : Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(toPolygon(points));
    });
}

bool SmoothGraphics::drawPolygon(std::span<const PointF> points, ArgbColor color, float width) {
    // Two points are enough here: the outline closes itself and runs along the line and back. No
    // cap style is set below because a closed outline has no ends.
    if (points.size() < 2 || width <= 0) return false;
    return paintDirect(dc_, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, antialias_);
        QPen pen(toQColor(color), width);
        pen.setJoinStyle(join_ == LineJoin::Round   ? Qt::RoundJoin
                         : join_ == LineJoin::Bevel ? Qt::BevelJoin
                                                    : Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(toPolygon(points));
    });
}

bool SmoothGraphics::fillRectangle(const RectF& rect, ArgbColor color) {
    return paintDirect(dc_, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, antialias_);
        p.fillRect(toRect(rect), toQColor(color));
    });
}

bool SmoothGraphics::fillEllipse(const RectF& rect, ArgbColor color) {
    // Takes no size check: the rectangle goes to Qt as it is.
    return paintDirect(dc_, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, antialias_);
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(color));
        p.drawEllipse(toRect(rect));
    });
}

bool SmoothGraphics::drawEllipse(const RectF& rect, ArgbColor color, float width) {
    if (width <= 0) return false;
    return paintDirect(dc_, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, antialias_);
        p.setPen(QPen(toQColor(color), width));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(toRect(rect));
    });
}

bool SmoothGraphics::drawString(std::u16string_view text, const Font& font, PointF origin, ArgbColor color) {
    // The length is passed because a string view need not end in a zero.
    const QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    return paintDirect(dc_, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, antialias_);
        p.setRenderHint(QPainter::TextAntialiasing, antialias_);
        // A copy, so that the style strategy set below does not alter the font object that other
        // callers share.
        QFont f = qtFont(font);
        f.setStyleStrategy(antialias_ ? QFont::PreferAntialias : QFont::NoAntialias);
        // The origin is moved first so that the rotation turns about it. Escapement counts tenths
        // of a degree counterclockwise while Qt turns clockwise, hence the sign: 900 becomes -90
        // degrees.
        p.translate(origin.x, origin.y);
        p.rotate(-font.description().escapement / 10.0);
        p.setFont(f);
        p.setPen(toQColor(color));
        // Qt places text by its baseline, so moving down by the ascent puts the top of the line at
        // the origin.
        p.drawText(QPointF(0, QFontMetricsF(f).ascent()), s);
    });
}

bool SmoothGraphics::drawImage(const Bitmap& bitmap, const RectF& rect, float opacity) {
    return paintDirect(dc_, [&](QPainter& p) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, antialias_);
        p.setOpacity(opacity);
        // The wrapper shares the bitmap's pixels without copying, which is enough as it is used
        // only within this call.
        p.drawImage(toRect(rect), wrapBitmapConst(bitmap));
    });
}

}  // namespace platform
