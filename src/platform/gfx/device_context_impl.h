#pragma once

// The inside of a device context: its saved state and the steps that turn the
// selected objects into toolkit drawing. Only the context's own sources include
// this; it is the one header of the folder that names toolkit types.

#include "platform/gfx/device_context.h"

#include <QBrush>
#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <QString>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

inline QColor toQColor(Color c) {
    return QColor(static_cast<int>(redOf(c)), static_cast<int>(greenOf(c)), static_cast<int>(blueOf(c)));
}

inline QString toQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

/// What saveDC keeps and restoreDC brings back.
struct State {
    PenRef pen;
    BrushRef brush;
    FontRef font;
    BitmapRef bitmap;
    PaletteRef palette;
    int rop2 = R2_COPYPEN;
    Color bkColor = rgb(255, 255, 255);
    Color textColor = rgb(0, 0, 0);
    int bkMode = OPAQUE;
    int fillMode = ALTERNATE;
    std::uint32_t textAlign = TA_LEFT | TA_TOP;
    Point brushOrg;
    Point viewportOrg;
    Point current;
    std::optional<QRegion> clip;  // device coordinates
};

struct DeviceContext::Impl {
    State s;
    std::vector<State> saved;
    DeviceMetrics metrics;
    Point surfaceOrigin;
    std::optional<QRect> surfaceArea;
    QRegion surfaceCovered;  // bitmap pixels of surfaceArea that belong to something else
    QTransform playback;
    std::function<void(Command)> recorder;

    // Drawing straight onto the selected bitmap.
    QImage image;
    std::unique_ptr<QPainter> painter;

    // Path collection.
    bool pathOpen = false;
    bool pathReady = false;
    QPainterPath path;

    ~Impl() { endPainter(); }

    void endPainter() {
        if (painter) painter->end();
        painter.reset();
        image = QImage();
    }

    /// Logical to bitmap pixels.
    QTransform world() const {
        return playback *
               QTransform::fromTranslate(s.viewportOrg.x + surfaceOrigin.x, s.viewportOrg.y + surfaceOrigin.y);
    }

    QRect bitmapRect() const { return s.bitmap ? QRect(0, 0, s.bitmap->width(), s.bitmap->height()) : QRect(); }

    /// Where drawing may land, in bitmap pixels.
    QRegion drawable() const;

    bool clipped() const { return s.clip.has_value() || surfaceArea.has_value() || !surfaceCovered.isEmpty(); }

    /// The painter on the selected bitmap, set to the context's transform and clip; null without a bitmap.
    QPainter* directPainter();

    QPen qPen() const;
    QBrush qBrush(const Brush& brush) const;

    /// Paints with a brush (and optionally the pen) into `draw`: the background of hatches
    /// in opaque mode first, then the brush itself.
    void withBrush(QPainter& p, const Brush& brush, const QPen& pen, const std::function<void(QPainter&)>& shape) const;

    /// Runs a drawing in the context's raster operation. The copy operation draws straight onto
    /// the bitmap; the others draw into a scratch layer and combine its covered pixels bit by bit.
    /// `bounds` (bitmap pixels) limits the scratch layer; none means the whole drawable area.
    bool paint(std::optional<QRect> bounds, const std::function<void(QPainter&)>& draw);

    void combineLayer(const QImage& layer, QPoint at);

    /// The bitmap pixels that logical points may reach, for a scratch layer.
    std::optional<QRect> boundsOf(const QPolygon& logical, int margin) const;

    int penMargin() const { return (s.pen && s.pen->width() > 1 ? s.pen->width() : 1) + 2; }

    /// Fills a shape that lies in the box `r` (logical coordinates) with the
    /// selected brush and outlines it with the pen, in the context's raster operation.
    bool paintInBox(const QRect& r, const std::function<void(QPainter&)>& shape);

    QFont font() const;

    /// The text's drawing origin relative to the reference point, for the alignment: x of the
    /// left edge and y of the baseline.
    QPoint alignOffset(const QFontMetrics& m, int width) const;

    double escapementDegrees() const { return s.font ? s.font->description().escapement / 10.0 : 0.0; }

    /// Runs `draw` with the raster operation set to copying, as fills and text always draw.
    bool paintCopying(const std::function<void(QPainter&)>& draw);

    /// A context over a copy of the source's pixels, with its origins and background colour, for a
    /// transfer recorded now and played back later.
    static std::shared_ptr<DeviceContext> snapshotOf(const DeviceContext& source);
};

// Between a recorder's begin and end, calls are kept for playback instead of run.
#define WENDAR_RECORD(call) \
    if (impl_->recorder) impl_->recorder([=](DeviceContext& dc) { dc.call; })

#define WENDAR_RECORD_ONLY(call, answer) \
    if (impl_->recorder) {               \
        WENDAR_RECORD(call);             \
        return answer;                   \
    }

}  // namespace platform
