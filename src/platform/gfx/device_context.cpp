#include "platform/gfx/device_context.h"

#include "platform/gfx/qt_bridge.h"
#include "platform/gfx/raster_operations.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

namespace {

QColor toQColor(Color c) {
    return QColor(static_cast<int>(redOf(c)), static_cast<int>(greenOf(c)), static_cast<int>(blueOf(c)));
}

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

QString toQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

struct State {
    PenRef pen;
    BrushRef brush;
    FontRef font;
    BitmapRef bitmap;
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
    QRegion drawable() const {
        QRegion area(surfaceArea ? surfaceArea->intersected(bitmapRect()) : bitmapRect());
        if (!surfaceCovered.isEmpty()) area = area.subtracted(surfaceCovered);
        if (s.clip) area = area.intersected(s.clip->translated(surfaceOrigin.x, surfaceOrigin.y));
        return area;
    }

    bool clipped() const { return s.clip.has_value() || surfaceArea.has_value() || !surfaceCovered.isEmpty(); }

    QPainter* directPainter() {
        if (!s.bitmap) return nullptr;
        if (!painter) {
            image = wrapBitmap(*s.bitmap);
            painter = std::make_unique<QPainter>(&image);
        }
        if (painter->renderHints() & QPainter::Antialiasing) painter->setRenderHint(QPainter::Antialiasing, false);
        if (clipped()) {
            painter->resetTransform();
            painter->setClipRegion(drawable());
        } else if (painter->hasClipping()) {
            painter->setClipping(false);
        }
        const QTransform w = world();
        if (painter->transform() != w) painter->setTransform(w);
        return painter.get();
    }

    QPen qPen() const {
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
            q.setCosmetic(true);
            q.setCapStyle(Qt::FlatCap);
            q.setJoinStyle(Qt::MiterJoin);
        }
        const auto dashes = dashPattern(pen.lineStyle(), pen.isGeometric());
        if (!dashes.isEmpty()) q.setDashPattern(dashes);
        return q;
    }

    QBrush qBrush(const Brush& brush) const {
        switch (brush.kind()) {
        case Brush::Kind::Solid:
            return QBrush(toQColor(brush.color()));
        case Brush::Kind::Hatch:
            return QBrush(hatchTile(brush.hatchStyle(), brush.color()));
        case Brush::Kind::Pattern: {
            const Bitmap& b = *brush.patternBitmap();
            if (b.format() != Bitmap::Format::Mono)
                return QBrush(wrapBitmapConst(b).convertToFormat(QImage::Format_RGB32));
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

    /// Paints with a brush (and optionally the pen) into `draw`: the background of hatches
    /// in opaque mode first, then the brush itself.
    void withBrush(QPainter& p, const Brush& brush, const QPen& pen,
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

    /// Runs a drawing in the context's raster operation. The copy operation draws straight onto
    /// the bitmap; the others draw into a scratch layer and combine its covered pixels bit by bit.
    /// `bounds` (bitmap pixels) limits the scratch layer; none means the whole drawable area.
    bool paint(std::optional<QRect> bounds, const std::function<void(QPainter&)>& draw) {
        if (!s.bitmap) return false;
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
            QPainter lp(&layer);
            lp.setRenderHint(QPainter::Antialiasing, false);
            const QTransform toLayer = QTransform::fromTranslate(-box.left(), -box.top());
            lp.setTransform(toLayer);
            lp.setClipRegion(area);
            lp.setTransform(world() * toLayer);
            draw(lp);
        }
        combineLayer(layer, box.topLeft());
        return true;
    }

    void combineLayer(const QImage& layer, QPoint at) {
        Bitmap& b = *s.bitmap;
        for (int y = 0; y < layer.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
            const int by = y + at.y();
            for (int x = 0; x < layer.width(); ++x) {
                if (qAlpha(src[x]) < 128) continue;
                const int bx = x + at.x();
                const QRgb c = qUnpremultiply(src[x]);
                const std::uint32_t pen = static_cast<std::uint32_t>(c) & kRgbMask;
                storePixel(b, bx, by, applyRop2(s.rop2, pen, loadPixel(b, bx, by)) & kRgbMask);
            }
        }
        b.touch();
    }

    /// The bitmap pixels that logical points may reach, for a scratch layer.
    std::optional<QRect> boundsOf(const QPolygon& logical, int margin) const {
        if (logical.isEmpty()) return std::nullopt;
        return world()
            .mapRect(QRectF(logical.boundingRect()))
            .toAlignedRect()
            .adjusted(-margin, -margin, margin, margin);
    }

    int penMargin() const { return (s.pen && s.pen->width() > 1 ? s.pen->width() : 1) + 2; }

    /// Fills a shape that lies in the box `r` (logical coordinates) with the
    /// selected brush and outlines it with the pen, in the context's raster operation.
    bool paintInBox(const QRect& r, const std::function<void(QPainter&)>& shape) {
        QPolygon corners;
        corners << r.topLeft() << r.bottomRight();
        const QPen pen = qPen();
        return paint(boundsOf(corners, penMargin()), [&](QPainter& p) { withBrush(p, *s.brush, pen, shape); });
    }

    QFont font() const { return qtFont(s.font ? *s.font : *stockFont(SYSTEM_FONT)); }

    /// The text's drawing origin relative to the reference point, for the alignment: x of the
    /// left edge and y of the baseline.
    QPoint alignOffset(const QFontMetrics& m, int width) const {
        int dx = 0;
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

    double escapementDegrees() const { return s.font ? s.font->description().escapement / 10.0 : 0.0; }
};

bool paintDirect(DeviceContext& dc, const std::function<void(QPainter&)>& draw) {
    QPainter* p = dc.impl_->directPainter();
    if (!p) return false;
    p->save();
    draw(*p);
    p->restore();
    dc.impl_->s.bitmap->touch();
    return true;
}

// ---- construction

DeviceContext::DeviceContext() : impl_(std::make_unique<Impl>()) {
    ensureGuiApplication();
    impl_->s.pen = stockPen(BLACK_PEN);
    impl_->s.brush = stockBrush(WHITE_BRUSH);
    impl_->s.font = stockFont(SYSTEM_FONT);
}

DeviceContext::~DeviceContext() = default;

std::unique_ptr<DeviceContext> DeviceContext::createCompatible(const DeviceContext* other) {
    auto dc = std::make_unique<DeviceContext>();
    if (other) dc->impl_->metrics = other->impl_->metrics;
    return dc;
}

BitmapRef DeviceContext::createCompatibleBitmap(const DeviceContext* dc, std::int32_t width, std::int32_t height) {
    Bitmap::Format format = Bitmap::Format::Rgb32;
    if (dc && dc->impl_->s.bitmap) {
        format = dc->impl_->s.bitmap->format();
        if (format == Bitmap::Format::Argb32) format = Bitmap::Format::Rgb32;
    }
    return Bitmap::make(width, height, format);
}

// ---- recording

void DeviceContext::setRecorder(std::function<void(Command)> recorder) { impl_->recorder = std::move(recorder); }
bool DeviceContext::isRecording() const { return static_cast<bool>(impl_->recorder); }

void DeviceContext::setPlaybackTransform(double scaleX, double scaleY, double offsetX, double offsetY) {
    impl_->playback = QTransform(scaleX, 0, 0, scaleY, offsetX, offsetY);
}

#define WENDAR_RECORD(call) \
    if (impl_->recorder) impl_->recorder([=](DeviceContext& dc) { dc.call; })

#define WENDAR_RECORD_ONLY(call, answer) \
    if (impl_->recorder) {               \
        WENDAR_RECORD(call);             \
        return answer;                   \
    }

// ---- objects

PenRef DeviceContext::selectObject(PenRef pen) {
    if (!pen) return nullptr;
    WENDAR_RECORD(selectObject(pen));
    return std::exchange(impl_->s.pen, std::move(pen));
}

BrushRef DeviceContext::selectObject(BrushRef brush) {
    if (!brush) return nullptr;
    WENDAR_RECORD(selectObject(brush));
    return std::exchange(impl_->s.brush, std::move(brush));
}

FontRef DeviceContext::selectObject(FontRef font) {
    if (!font) return nullptr;
    WENDAR_RECORD(selectObject(font));
    return std::exchange(impl_->s.font, std::move(font));
}

BitmapRef DeviceContext::selectObject(BitmapRef bitmap) {
    if (!bitmap || impl_->recorder) return nullptr;
    impl_->endPainter();
    BitmapRef old = std::exchange(impl_->s.bitmap, std::move(bitmap));
    return old;
}

bool DeviceContext::selectStockObject(int index) {
    if (PenRef pen = stockPen(index)) return selectObject(pen) != nullptr;
    if (BrushRef brush = stockBrush(index)) return selectObject(brush) != nullptr;
    if (FontRef font = stockFont(index)) return selectObject(font) != nullptr;
    return false;
}

const PenRef& DeviceContext::currentPen() const { return impl_->s.pen; }
const BrushRef& DeviceContext::currentBrush() const { return impl_->s.brush; }
const FontRef& DeviceContext::currentFont() const { return impl_->s.font; }
const BitmapRef& DeviceContext::currentBitmap() const { return impl_->s.bitmap; }

// ---- attributes

int DeviceContext::setROP2(int rop2) {
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    WENDAR_RECORD(setROP2(rop2));
    return std::exchange(impl_->s.rop2, rop2);
}
int DeviceContext::getROP2() const { return impl_->s.rop2; }

Color DeviceContext::setBkColor(Color color) {
    WENDAR_RECORD(setBkColor(color));
    return std::exchange(impl_->s.bkColor, color & kRgbMask);
}
Color DeviceContext::getBkColor() const { return impl_->s.bkColor; }

Color DeviceContext::setTextColor(Color color) {
    WENDAR_RECORD(setTextColor(color));
    return std::exchange(impl_->s.textColor, color & kRgbMask);
}
Color DeviceContext::getTextColor() const { return impl_->s.textColor; }

int DeviceContext::setBkMode(int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    WENDAR_RECORD(setBkMode(mode));
    return std::exchange(impl_->s.bkMode, mode);
}
int DeviceContext::getBkMode() const { return impl_->s.bkMode; }

int DeviceContext::setPolyFillMode(int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    WENDAR_RECORD(setPolyFillMode(mode));
    return std::exchange(impl_->s.fillMode, mode);
}
int DeviceContext::getPolyFillMode() const { return impl_->s.fillMode; }

std::uint32_t DeviceContext::setTextAlign(std::uint32_t align) {
    WENDAR_RECORD(setTextAlign(align));
    return std::exchange(impl_->s.textAlign, align);
}
std::uint32_t DeviceContext::getTextAlign() const { return impl_->s.textAlign; }

Point DeviceContext::setBrushOrg(std::int32_t x, std::int32_t y) {
    WENDAR_RECORD(setBrushOrg(x, y));
    return std::exchange(impl_->s.brushOrg, Point{x, y});
}
Point DeviceContext::getBrushOrg() const { return impl_->s.brushOrg; }

Point DeviceContext::setViewportOrg(std::int32_t x, std::int32_t y) {
    WENDAR_RECORD(setViewportOrg(x, y));
    return std::exchange(impl_->s.viewportOrg, Point{x, y});
}
Point DeviceContext::getViewportOrg() const { return impl_->s.viewportOrg; }

int DeviceContext::saveDC() {
    WENDAR_RECORD(saveDC());
    impl_->saved.push_back(impl_->s);
    return static_cast<int>(impl_->saved.size());
}

bool DeviceContext::restoreDC(int saved) {
    auto& stack = impl_->saved;
    const int count = static_cast<int>(stack.size());
    const int target = saved < 0 ? count + saved + 1 : saved;
    if (target < 1 || target > count) return false;
    WENDAR_RECORD(restoreDC(saved));
    const bool bitmapChanges = stack[target - 1].bitmap != impl_->s.bitmap;
    if (bitmapChanges) impl_->endPainter();
    impl_->s = std::move(stack[target - 1]);
    stack.resize(target - 1);
    return true;
}

// ---- clipping

namespace {

int regionKind(const QRegion& r) {
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

QRegion combineRegions(const QRegion& a, const QRegion& b, int mode) {
    switch (mode) {
    case RGN_AND:
        return a.intersected(b);
    case RGN_OR:
        return a.united(b);
    case RGN_XOR:
        return a.xored(b);
    case RGN_DIFF:
        return a.subtracted(b);
    default:
        return b;
    }
}

}  // namespace

int DeviceContext::selectClipRgn(const Region* region, int mode) {
    if (mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
    if (impl_->recorder) {
        std::optional<Region> copy;
        if (region) copy = *region;
        impl_->recorder([copy, mode](DeviceContext& dc) { dc.selectClipRgn(copy ? &*copy : nullptr, mode); });
        return SIMPLEREGION;
    }
    auto& clip = impl_->s.clip;
    if (!region) {
        if (mode != RGN_COPY) return RGN_ERROR;
        clip.reset();
        return SIMPLEREGION;
    }
    const QRegion everything = impl_->drawable().translated(-impl_->surfaceOrigin.x, -impl_->surfaceOrigin.y);
    const QRegion current = clip ? *clip : everything;
    clip = mode == RGN_COPY ? qtRegion(*region) : combineRegions(current, qtRegion(*region), mode);
    return regionKind(*clip);
}

int DeviceContext::intersectClipRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    WENDAR_RECORD_ONLY(intersectClipRect(left, top, right, bottom), SIMPLEREGION);
    const QRect device = QTransform::fromTranslate(impl_->s.viewportOrg.x, impl_->s.viewportOrg.y)
                             .mapRect(QRect(left, top, right - left, bottom - top));
    Region r =
        Region::rect({device.left(), device.top(), device.left() + device.width(), device.top() + device.height()});
    return selectClipRgn(&r, RGN_AND);
}

int DeviceContext::excludeClipRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    WENDAR_RECORD_ONLY(excludeClipRect(left, top, right, bottom), SIMPLEREGION);
    Region r = Region::rect({left + impl_->s.viewportOrg.x, top + impl_->s.viewportOrg.y,
                             right + impl_->s.viewportOrg.x, bottom + impl_->s.viewportOrg.y});
    return selectClipRgn(&r, RGN_DIFF);
}

int DeviceContext::offsetClipRgn(std::int32_t dx, std::int32_t dy) {
    WENDAR_RECORD_ONLY(offsetClipRgn(dx, dy), SIMPLEREGION);
    if (!impl_->s.clip) return SIMPLEREGION;
    impl_->s.clip->translate(dx, dy);
    return regionKind(*impl_->s.clip);
}

int DeviceContext::getClipBox(Rect& out) const {
    const QRegion area = impl_->drawable();
    const QRect box = impl_->world().inverted().mapRect(area.boundingRect());
    out = {box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    if (!impl_->s.bitmap) return RGN_ERROR;
    return regionKind(area);
}

bool DeviceContext::rectVisible(const Rect& rect) const {
    if (rect.isEmpty()) return false;
    const QRect device = impl_->world().mapRect(QRect(rect.left, rect.top, rect.width(), rect.height()));
    return impl_->drawable().intersects(device);
}

// ---- lines and shapes

Point DeviceContext::moveTo(std::int32_t x, std::int32_t y) {
    WENDAR_RECORD(moveTo(x, y));
    if (impl_->pathOpen) impl_->path.moveTo(x, y);
    return std::exchange(impl_->s.current, Point{x, y});
}

Point DeviceContext::getCurrentPosition() const { return impl_->s.current; }

bool DeviceContext::lineTo(std::int32_t x, std::int32_t y) {
    WENDAR_RECORD_ONLY(lineTo(x, y), true);
    const Point from = std::exchange(impl_->s.current, Point{x, y});
    if (impl_->pathOpen) {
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
    all.push_back(impl_->s.current);
    all.insert(all.end(), points.begin(), points.end());
    impl_->s.current = points.back();
    return polyline(all);
}

bool DeviceContext::polyPolyline(std::span<const Point> points, std::span<const std::uint32_t> counts) {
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
    const Qt::FillRule rule = impl_->s.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    if (impl_->pathOpen) {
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
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (impl_->pathOpen) {
        impl_->path.addRect(left, top, right - left, bottom - top);
        return true;
    }
    const QRect r(left, top, right - left - 1, bottom - top - 1);
    return impl_->paintInBox(r, [&](QPainter& q) { q.drawRect(r); });
}

bool DeviceContext::ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    WENDAR_RECORD_ONLY(ellipse(left, top, right, bottom), true);
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (impl_->pathOpen) {
        impl_->path.addEllipse(left, top, right - left, bottom - top);
        return true;
    }
    const QRect r(left, top, right - left - 1, bottom - top - 1);
    return impl_->paintInBox(r, [&](QPainter& q) { q.drawEllipse(r); });
}

bool DeviceContext::roundRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                              std::int32_t width, std::int32_t height) {
    WENDAR_RECORD_ONLY(roundRect(left, top, right, bottom, width, height), true);
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const QRect r(left, top, right - left - 1, bottom - top - 1);
    if (impl_->pathOpen) {
        impl_->path.addRoundedRect(QRectF(r), width / 2.0, height / 2.0);
        return true;
    }
    return impl_->paintInBox(r, [&](QPainter& q) { q.drawRoundedRect(r, width / 2.0, height / 2.0); });
}

bool DeviceContext::fillRect(const Rect& rect, const BrushRef& brush) {
    if (!brush) return false;
    WENDAR_RECORD_ONLY(fillRect(rect, brush), true);
    if (rect.isEmpty()) return true;
    // Filling a rectangle ignores the raster operation of the context: it always copies.
    const int rop2 = std::exchange(impl_->s.rop2, R2_COPYPEN);
    const QRect r(rect.left, rect.top, rect.width(), rect.height());
    const bool ok = impl_->paint(std::nullopt, [&](QPainter& p) {
        impl_->withBrush(p, *brush, QPen(Qt::NoPen), [&](QPainter& q) { q.drawRect(r); });
    });
    impl_->s.rop2 = rop2;
    return ok;
}

bool DeviceContext::frameRect(const Rect& rect, const BrushRef& brush) {
    if (!brush || rect.isEmpty()) return false;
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
        if (((x + y) & 1) != 0) return;
        const QPoint at = world.map(QPoint(x, y));
        if (!area.contains(at)) return;
        storePixel(*target, at.x(), at.y(), ~loadPixel(*target, at.x(), at.y()) & kRgbMask);
    };
    for (int x = rect.left; x < rect.right; ++x) {
        invert(x, rect.top);
        if (rect.bottom - 1 != rect.top) invert(x, rect.bottom - 1);
    }
    for (int y = rect.top + 1; y < rect.bottom - 1; ++y) {
        invert(rect.left, y);
        if (rect.right - 1 != rect.left) invert(rect.right - 1, y);
    }
    target->touch();
    return true;
}

void DeviceContext::fillSolidRect(const Rect& rect, Color color) {
    setBkColor(color);
    extTextOut(rect.left, rect.top, ETO_OPAQUE, &rect, u"");
}

bool DeviceContext::fillRgn(const Region& region, const BrushRef& brush) {
    if (!brush) return false;
    WENDAR_RECORD_ONLY(fillRgn(region, brush), true);
    const QRegion r = qtRegion(region);
    const int rop2 = std::exchange(impl_->s.rop2, R2_COPYPEN);
    const bool ok = impl_->paint(std::nullopt, [&](QPainter& p) {
        impl_->withBrush(p, *brush, QPen(Qt::NoPen), [&](QPainter& q) {
            for (const QRect& part : r) q.drawRect(part);
        });
    });
    impl_->s.rop2 = rop2;
    return ok;
}

Color DeviceContext::setPixel(std::int32_t x, std::int32_t y, Color color) {
    WENDAR_RECORD_ONLY(setPixel(x, y, color), color);
    if (!impl_->s.bitmap) return kInvalidColor;
    const QPoint at = impl_->world().map(QPoint(x, y));
    if (!impl_->drawable().contains(at)) return kInvalidColor;
    storePixel(*impl_->s.bitmap, at.x(), at.y(), toPixel(color));
    impl_->s.bitmap->touch();
    return fromPixel(loadPixel(*impl_->s.bitmap, at.x(), at.y()));
}

Color DeviceContext::getPixel(std::int32_t x, std::int32_t y) const {
    if (!impl_->s.bitmap) return kInvalidColor;
    const QPoint at = impl_->world().map(QPoint(x, y));
    if (!impl_->drawable().contains(at)) return kInvalidColor;
    return fromPixel(loadPixel(*impl_->s.bitmap, at.x(), at.y()));
}

// ---- block transfers

namespace {

struct BlitSource {
    const Bitmap* bitmap = nullptr;
    QRect rect;  // bitmap pixels, may have negative size for mirroring
    Color bkColor = 0;
};

}  // namespace

bool DeviceContext::patBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t rop) {
    return stretchBlt(x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

bool DeviceContext::bitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           const DeviceContext* source, std::int32_t sourceX, std::int32_t sourceY, std::uint32_t rop) {
    return stretchBlt(x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

bool DeviceContext::stretchBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               const DeviceContext* source, std::int32_t sourceX, std::int32_t sourceY,
                               std::int32_t sourceWidth, std::int32_t sourceHeight, std::uint32_t rop) {
    const bool usesSource = ropUsesSource(rop);
    if (usesSource && (!source || !source->impl_->s.bitmap)) return false;
    if (impl_->recorder) {
        // The source's pixels are taken now, as they are when recorded.
        std::shared_ptr<DeviceContext> snapshot;
        if (usesSource) {
            snapshot = std::make_shared<DeviceContext>();
            snapshot->selectObject(source->impl_->s.bitmap->convertTo(source->impl_->s.bitmap->format()));
            snapshot->impl_->s.viewportOrg = source->impl_->s.viewportOrg;
            snapshot->impl_->surfaceOrigin = source->impl_->surfaceOrigin;
            snapshot->impl_->s.bkColor = source->impl_->s.bkColor;
        }
        impl_->recorder([=](DeviceContext& dc) {
            dc.stretchBlt(x, y, width, height, snapshot.get(), sourceX, sourceY, sourceWidth, sourceHeight, rop);
        });
        return true;
    }
    Bitmap* target = impl_->s.bitmap.get();
    if (!target) return false;
    if (width == 0 || height == 0) return true;

    // Destination in bitmap pixels; a negative size mirrors.
    const QTransform world = impl_->world();
    const QPointF d0 = world.map(QPointF(x, y));
    const QPointF d1 = world.map(QPointF(x + width, y + height));
    const int dx0 = static_cast<int>(std::lround(d0.x())), dy0 = static_cast<int>(std::lround(d0.y()));
    const int dx1 = static_cast<int>(std::lround(d1.x())), dy1 = static_cast<int>(std::lround(d1.y()));
    const int dw = dx1 - dx0, dh = dy1 - dy0;
    if (dw == 0 || dh == 0) return true;
    // A negative size runs from the start point backwards: x0, x0 - 1, ...
    const QRect destBox = QRect(QPoint(dw > 0 ? dx0 : dx1 + 1, dh > 0 ? dy0 : dy1 + 1),
                                QPoint(dw > 0 ? dx1 - 1 : dx0, dh > 0 ? dy1 - 1 : dy0));
    const int countX = std::abs(dw), countY = std::abs(dh);

    BlitSource src;
    if (usesSource) {
        const auto& si = *source->impl_;
        src.bitmap = si.s.bitmap.get();
        src.rect = QRect(sourceX + si.s.viewportOrg.x + si.surfaceOrigin.x,
                         sourceY + si.s.viewportOrg.y + si.surfaceOrigin.y, sourceWidth, sourceHeight);
        src.bkColor = si.s.bkColor;
        if (sourceWidth == 0 || sourceHeight == 0) return true;
    }
    const bool usesPattern = ropUsesPattern(rop);
    const Brush& brush = *impl_->s.brush;
    const Point vp{impl_->s.viewportOrg.x + impl_->surfaceOrigin.x, impl_->s.viewportOrg.y + impl_->surfaceOrigin.y};
    const Point org{impl_->s.brushOrg.x + vp.x, impl_->s.brushOrg.y + vp.y};
    const bool monoTarget = target->format() == Bitmap::Format::Mono;
    const bool monoSource = src.bitmap && src.bitmap->format() == Bitmap::Format::Mono;
    const std::uint32_t key = toPixel(src.bkColor);
    const std::uint32_t textPixel = toPixel(impl_->s.textColor), bkPixel = toPixel(impl_->s.bkColor);

    const QRegion area = impl_->drawable().intersected(destBox);
    if (rop == SRCCOPY && src.bitmap && dw == src.rect.width() && dh == src.rect.height() && !monoTarget &&
        !monoSource && bytesPerPixel(*target) == 4 && bytesPerPixel(*src.bitmap) == 4) {
        // A plain copy of the same size: whole rows at a time, inside both bitmaps.
        const QRect inSource = QRect(0, 0, src.bitmap->width(), src.bitmap->height())
                                   .translated(dx0 - src.rect.left(), dy0 - src.rect.top());
        for (const QRect& part : area.intersected(inSource)) {
            for (int py = part.top(); py <= part.bottom(); ++py) {
                std::uint8_t* d = target->row(py) + static_cast<std::size_t>(part.left()) * 4;
                const std::uint8_t* s = src.bitmap->row(py - dy0 + src.rect.top()) +
                                        static_cast<std::size_t>(part.left() - dx0 + src.rect.left()) * 4;
                for (int i = 0; i < part.width(); ++i) {
                    d[4 * i + 0] = s[4 * i + 0];
                    d[4 * i + 1] = s[4 * i + 1];
                    d[4 * i + 2] = s[4 * i + 2];
                    d[4 * i + 3] = 0xFF;
                }
            }
        }
        target->touch();
        return true;
    }
    for (const QRect& part : area) {
        for (int py = part.top(); py <= part.bottom(); ++py) {
            int sy = 0;
            if (src.bitmap) {
                // Nearest source row for the centre of the destination row.
                const long long index = dh > 0 ? py - dy0 : dy0 - py;
                const long long num = (2LL * index + 1) * src.rect.height();
                sy = src.rect.top() + static_cast<int>(std::floor(static_cast<double>(num) / (2.0 * countY)));
                if (sy < 0 || sy >= src.bitmap->height()) continue;
            }
            for (int px = part.left(); px <= part.right(); ++px) {
                std::uint32_t s = 0;
                if (src.bitmap) {
                    const long long index = dw > 0 ? px - dx0 : dx0 - px;
                    const long long num = (2LL * index + 1) * src.rect.width();
                    const int sx =
                        src.rect.left() + static_cast<int>(std::floor(static_cast<double>(num) / (2.0 * countX)));
                    if (sx < 0 || sx >= src.bitmap->width()) continue;
                    s = loadPixel(*src.bitmap, sx, sy);
                    if (monoTarget && !monoSource) s = s == key ? kRgbMask : 0;
                    if (monoSource && !monoTarget) s = s ? bkPixel : textPixel;
                }
                const std::uint32_t p = usesPattern ? patternPixel(brush, px, py, org, impl_->s.bkColor) : 0;
                const std::uint32_t d = loadPixel(*target, px, py);
                storePixel(*target, px, py, applyRop3(rop, p, s, d) & kRgbMask);
            }
        }
    }
    target->touch();
    return true;
}

bool DeviceContext::transparentBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                   const DeviceContext* source, std::int32_t sourceX, std::int32_t sourceY,
                                   std::int32_t sourceWidth, std::int32_t sourceHeight, Color keyColor) {
    if (!source || !source->impl_->s.bitmap || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return false;
    if (impl_->recorder) {
        auto snapshot = std::make_shared<DeviceContext>();
        snapshot->selectObject(source->impl_->s.bitmap->convertTo(source->impl_->s.bitmap->format()));
        snapshot->impl_->s.viewportOrg = source->impl_->s.viewportOrg;
        snapshot->impl_->surfaceOrigin = source->impl_->surfaceOrigin;
        impl_->recorder([=](DeviceContext& dc) {
            dc.transparentBlt(x, y, width, height, snapshot.get(), sourceX, sourceY, sourceWidth, sourceHeight,
                              keyColor);
        });
        return true;
    }
    Bitmap* target = impl_->s.bitmap.get();
    if (!target) return false;
    const auto& si = *source->impl_;
    const Bitmap& sb = *si.s.bitmap;
    const QRect dest = impl_->world().mapRect(QRect(x, y, width, height));
    const int sx0 = sourceX + si.s.viewportOrg.x + si.surfaceOrigin.x;
    const int sy0 = sourceY + si.s.viewportOrg.y + si.surfaceOrigin.y;
    const std::uint32_t key = toPixel(keyColor);
    for (const QRect& part : impl_->drawable().intersected(dest)) {
        for (int py = part.top(); py <= part.bottom(); ++py) {
            const int sy = sy0 + static_cast<int>((2LL * (py - dest.top()) + 1) * sourceHeight / (2LL * dest.height()));
            if (sy < 0 || sy >= sb.height()) continue;
            for (int px = part.left(); px <= part.right(); ++px) {
                const int sx =
                    sx0 + static_cast<int>((2LL * (px - dest.left()) + 1) * sourceWidth / (2LL * dest.width()));
                if (sx < 0 || sx >= sb.width()) continue;
                const std::uint32_t s = loadPixel(sb, sx, sy);
                if (s != key) storePixel(*target, px, py, s);
            }
        }
    }
    target->touch();
    return true;
}

bool DeviceContext::alphaBlend(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               const DeviceContext* source, std::int32_t sourceX, std::int32_t sourceY,
                               std::int32_t sourceWidth, std::int32_t sourceHeight, BlendFunction blend) {
    if (!source || !source->impl_->s.bitmap || blend.op != AC_SRC_OVER || width <= 0 || height <= 0 ||
        sourceWidth <= 0 || sourceHeight <= 0)
        return false;
    const auto& si = *source->impl_;
    const Bitmap& sb = *si.s.bitmap;
    const int sx0 = sourceX + si.s.viewportOrg.x + si.surfaceOrigin.x;
    const int sy0 = sourceY + si.s.viewportOrg.y + si.surfaceOrigin.y;
    if (sx0 < 0 || sy0 < 0 || sx0 + sourceWidth > sb.width() || sy0 + sourceHeight > sb.height()) return false;
    if (impl_->recorder) {
        auto snapshot = std::make_shared<DeviceContext>();
        snapshot->selectObject(sb.convertTo(sb.format()));
        snapshot->impl_->s.viewportOrg = si.s.viewportOrg;
        snapshot->impl_->surfaceOrigin = si.surfaceOrigin;
        impl_->recorder([=](DeviceContext& dc) {
            dc.alphaBlend(x, y, width, height, snapshot.get(), sourceX, sourceY, sourceWidth, sourceHeight, blend);
        });
        return true;
    }
    Bitmap* target = impl_->s.bitmap.get();
    if (!target) return false;
    const QRect dest = impl_->world().mapRect(QRect(x, y, width, height));
    const unsigned constant = blend.sourceConstantAlpha;
    const bool perPixel = (blend.alphaFormat & AC_SRC_ALPHA) != 0;
    const bool premultiplied = sb.format() == Bitmap::Format::Argb32;
    for (const QRect& part : impl_->drawable().intersected(dest)) {
        for (int py = part.top(); py <= part.bottom(); ++py) {
            const int sy = sy0 + static_cast<int>((2LL * (py - dest.top()) + 1) * sourceHeight / (2LL * dest.height()));
            for (int px = part.left(); px <= part.right(); ++px) {
                const int sx =
                    sx0 + static_cast<int>((2LL * (px - dest.left()) + 1) * sourceWidth / (2LL * dest.width()));
                const std::uint32_t s = loadPixel(sb, sx, sy);
                const std::uint32_t d = loadPixel(*target, px, py);
                // Source channels are premultiplied when the source has an alpha; the result is
                // source × constant + destination × (1 - source alpha × constant).
                const unsigned sa = perPixel && premultiplied ? sb.row(sy)[static_cast<std::size_t>(sx) * 4 + 3] : 255u;
                const unsigned effective = (sa * constant + 127u) / 255u;
                std::uint32_t out = 0;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const unsigned sc = (s >> shift) & 0xFFu;
                    const unsigned dc = (d >> shift) & 0xFFu;
                    const unsigned v = (sc * constant + 127u) / 255u + (dc * (255u - effective) + 127u) / 255u;
                    out |= std::min(v, 255u) << shift;
                }
                storePixel(*target, px, py, out);
            }
        }
    }
    target->touch();
    return true;
}

// ---- text

bool DeviceContext::textOut(std::int32_t x, std::int32_t y, std::u16string_view text) {
    return extTextOut(x, y, 0, nullptr, text);
}

bool DeviceContext::extTextOut(std::int32_t x, std::int32_t y, std::uint32_t options, const Rect* rect,
                               std::u16string_view text) {
    if (impl_->recorder) {
        std::optional<Rect> r;
        if (rect) r = *rect;
        std::u16string copy(text);
        impl_->recorder([=](DeviceContext& dc) { dc.extTextOut(x, y, options, r ? &*r : nullptr, copy); });
        return true;
    }
    const QFont font = impl_->font();
    const QFontMetrics m(font);
    const QString s = toQString(text);
    const int width = m.horizontalAdvance(s);
    const QPoint off = impl_->alignOffset(m, width);
    const double angle = impl_->escapementDegrees();
    if (impl_->pathOpen) {
        QPainterPath glyphs;
        glyphs.addText(QPointF(off), font, s);
        QTransform t;
        t.translate(x, y);
        t.rotate(-angle);
        impl_->path.addPath(t.map(glyphs));
        return true;
    }
    if (!impl_->s.bitmap) return false;
    const Color textColor = impl_->s.textColor;
    const Color bkColor = impl_->s.bkColor;
    const bool opaqueCell = impl_->s.bkMode == OPAQUE && !s.isEmpty();
    // Text output always copies, whatever the pen's raster operation.
    const int rop2 = std::exchange(impl_->s.rop2, R2_COPYPEN);
    const bool ok = impl_->paint(std::nullopt, [&](QPainter& p) {
        if (rect && (options & ETO_OPAQUE))
            p.fillRect(QRect(rect->left, rect->top, rect->width(), rect->height()), toQColor(bkColor));
        if (rect && (options & ETO_CLIPPED))
            p.setClipRect(QRect(rect->left, rect->top, rect->width(), rect->height()), Qt::IntersectClip);
        if (s.isEmpty()) return;
        p.save();
        p.translate(x, y);
        p.rotate(-angle);
        if (opaqueCell)
            p.fillRect(QRect(off.x(), off.y() - m.ascent(), width, m.ascent() + m.descent()), toQColor(bkColor));
        p.setRenderHint(QPainter::TextAntialiasing, !(font.styleStrategy() & QFont::NoAntialias));
        p.setFont(font);
        p.setPen(toQColor(textColor));
        p.drawText(off, s);
        p.restore();
    });
    impl_->s.rop2 = rop2;
    return ok;
}

std::int32_t DeviceContext::drawText(std::u16string_view text, Rect& rect, std::uint32_t format) {
    if (impl_->recorder && !(format & DT_CALCRECT)) {
        std::u16string copy(text);
        Rect r = rect;
        impl_->recorder([=](DeviceContext& dc) mutable { dc.drawText(copy, r, format); });
        return getTextExtent(text).cy;
    }
    const QFont font = impl_->font();
    const QFontMetrics m(font);
    QString s = toQString(text);
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
    }
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    if (!(format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
    const QRect box(rect.left, rect.top, rect.width(), rect.height());
    if (format & DT_END_ELLIPSIS) s = m.elidedText(s, Qt::ElideRight, std::max(box.width(), 0));
    QRect used = m.boundingRect(box.isEmpty() ? QRect(rect.left, rect.top, 1 << 20, 1 << 20) : box, flags, s);
    if (format & DT_SINGLELINE) {
        // One line measures as its text extent, placed in the box by the alignment.
        QString shown = s;
        if (!(format & DT_NOPREFIX)) shown.remove(QLatin1Char('&'));
        const int w = m.horizontalAdvance(shown), h = m.ascent() + m.descent();
        int left = rect.left, top = rect.top;
        if (format & DT_CENTER)
            left = rect.left + (rect.width() - w) / 2;
        else if (format & DT_RIGHT)
            left = rect.right - w;
        if (format & DT_VCENTER)
            top = rect.top + (rect.height() - h) / 2;
        else if (format & DT_BOTTOM)
            top = rect.bottom - h;
        used = QRect(left, top, w, h);
    }
    if (format & DT_CALCRECT) {
        rect.right = rect.left + used.width();
        rect.bottom = rect.top + used.height();
        return used.height();
    }
    if (impl_->pathOpen) {
        // Paths take single lines: the text at the position the alignment gives it.
        QPainterPath glyphs;
        glyphs.addText(QPointF(used.left(), used.top() + m.ascent()), font, s.remove(QLatin1Char('&')));
        impl_->path.addPath(glyphs);
        return used.height();
    }
    if (!impl_->s.bitmap) return 0;
    const Color textColor = impl_->s.textColor;
    const Color bkColor = impl_->s.bkColor;
    const bool opaque = impl_->s.bkMode == OPAQUE;
    const int rop2 = std::exchange(impl_->s.rop2, R2_COPYPEN);
    impl_->paint(std::nullopt, [&](QPainter& p) {
        if (!(format & DT_NOCLIP)) p.setClipRect(box, Qt::IntersectClip);
        if (opaque) p.fillRect(used, toQColor(bkColor));
        p.setFont(font);
        p.setPen(toQColor(textColor));
        if (format & DT_SINGLELINE) {
            QString shown = s;
            if (!(format & DT_NOPREFIX)) shown.remove(QLatin1Char('&'));
            p.drawText(QPoint(used.left(), used.top() + m.ascent()), shown);
        } else {
            p.drawText(box.isEmpty() ? used : box, flags, s);
        }
    });
    impl_->s.rop2 = rop2;
    return used.height();
}

Size DeviceContext::getTextExtent(std::u16string_view text) const {
    const QFontMetrics m(impl_->font());
    return {m.horizontalAdvance(toQString(text)), m.ascent() + m.descent()};
}

Size DeviceContext::getTextExtentEx(std::u16string_view text, std::int32_t maxExtent, std::int32_t* fit,
                                    std::span<std::int32_t> partialExtents) const {
    const QFontMetrics m(impl_->font());
    const QString s = toQString(text);
    std::int32_t fitting = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const int extent = m.horizontalAdvance(s.left(i + 1));
        if (static_cast<std::size_t>(i) < partialExtents.size()) partialExtents[static_cast<std::size_t>(i)] = extent;
        if (extent <= maxExtent) fitting = static_cast<std::int32_t>(i + 1);
    }
    if (fit) *fit = fitting;
    return {m.horizontalAdvance(s), m.ascent() + m.descent()};
}

TextMetrics DeviceContext::getTextMetrics() const {
    return (impl_->s.font ? impl_->s.font : stockFont(SYSTEM_FONT))->metrics();
}

std::u16string DeviceContext::getTextFace() const {
    return (impl_->s.font ? impl_->s.font : stockFont(SYSTEM_FONT))->actualFace();
}

// ---- paths

bool DeviceContext::beginPath() {
    if (impl_->recorder) return false;
    impl_->pathOpen = true;
    impl_->pathReady = false;
    impl_->path = QPainterPath();
    return true;
}

bool DeviceContext::endPath() {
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

// ---- device

int DeviceContext::getDeviceCaps(int index) const {
    const DeviceMetrics& m = impl_->metrics;
    const int w = impl_->surfaceArea ? impl_->surfaceArea->width() : (impl_->s.bitmap ? impl_->s.bitmap->width() : 1);
    const int h = impl_->surfaceArea ? impl_->surfaceArea->height() : (impl_->s.bitmap ? impl_->s.bitmap->height() : 1);
    switch (index) {
    case HORZRES:
        return w;
    case VERTRES:
        return h;
    case LOGPIXELSX:
        return m.logPixelsX;
    case LOGPIXELSY:
        return m.logPixelsY;
    case HORZSIZE:
        return m.horzSizeMm > 0 ? m.horzSizeMm : static_cast<int>(std::lround(w * 25.4 / m.logPixelsX));
    case VERTSIZE:
        return m.vertSizeMm > 0 ? m.vertSizeMm : static_cast<int>(std::lround(h * 25.4 / m.logPixelsY));
    case BITSPIXEL:
        return impl_->s.bitmap ? impl_->s.bitmap->bitsPerPixel() : 32;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT;
    default:
        return 0;
    }
}

void DeviceContext::setDeviceMetrics(const DeviceMetrics& metrics) { impl_->metrics = metrics; }
const DeviceMetrics& DeviceContext::deviceMetrics() const { return impl_->metrics; }

void DeviceContext::setSurface(Point origin, const Rect* area, const Region* covered) {
    impl_->surfaceOrigin = origin;
    impl_->surfaceCovered = covered ? qtRegion(*covered) : QRegion();
    if (area)
        impl_->surfaceArea = QRect(area->left, area->top, area->width(), area->height());
    else
        impl_->surfaceArea.reset();
}

}  // namespace platform
