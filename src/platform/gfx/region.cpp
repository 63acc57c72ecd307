/*
 * Keeps a set of pixels in a QRegion behind a private struct, so that the header needs no Qt type.
 * The static makers build a region from one shape, combine() merges two into this one, and
 * qtRegion() lends the inner object to the other drawing sources.
 */
#include "platform/gfx/region.h"

#include "platform/gfx/qt_bridge.h"

#include <QPolygon>
#include <QRegion>

namespace platform {

struct Region::Impl {
    QRegion region;
};

const QRegion& qtRegion(const Region& region) { return region.impl().region; }
QRegion& qtRegion(Region& region) { return region.impl().region; }

Region::Region() : impl_(std::make_unique<Impl>()) {}
Region::~Region() = default;
// Copying makes a separate Impl, so changing one region leaves the other as it was.
Region::Region(const Region& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
Region& Region::operator=(const Region& other) {
    *impl_ = *other.impl_;
    return *this;
}

Region Region::rect(const Rect& r) {
    Region out;
    // An empty rectangle leaves the default, empty region.
    if (!r.isEmpty()) out.impl_->region = QRegion(r.left, r.top, r.width(), r.height());
    return out;
}

Region Region::polygon(std::span<const Point> points, int fillMode) {
    Region out;
    QPolygon polygon;
    for (const Point& p : points) polygon << QPoint(p.x, p.y);
    out.impl_->region = QRegion(polygon, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return out;
}

Region Region::ellipse(const Rect& bounds) {
    Region out;
    if (!bounds.isEmpty())
        out.impl_->region = QRegion(bounds.left, bounds.top, bounds.width(), bounds.height(), QRegion::Ellipse);
    return out;
}

int Region::combine(const Region& a, const Region& b, int mode) {
    switch (mode) {
    case RGN_AND:
        // The result is complete before it is assigned, so this region may itself be `a` or `b`.
        impl_->region = a.impl_->region.intersected(b.impl_->region);
        break;
    case RGN_OR:
        impl_->region = a.impl_->region.united(b.impl_->region);
        break;
    case RGN_XOR:
        impl_->region = a.impl_->region.xored(b.impl_->region);
        break;
    case RGN_DIFF:
        impl_->region = a.impl_->region.subtracted(b.impl_->region);
        break;
    case RGN_COPY:
        impl_->region = a.impl_->region;
        break;
    default:
        // An unknown mode returns before anything is assigned, so the region keeps its old shape.
        return RGN_ERROR;
    }
    Rect ignored;
    return box(ignored);
}

void Region::offset(std::int32_t dx, std::int32_t dy) { impl_->region.translate(dx, dy); }
bool Region::contains(Point p) const { return impl_->region.contains(QPoint(p.x, p.y)); }
bool Region::isEmpty() const { return impl_->region.isEmpty(); }

int Region::box(Rect& out) const {
    const QRect r = impl_->region.boundingRect();
    // Right and bottom are exclusive. QRect::right() would be one less, so the width is added
    // instead: left 10 and width 5 give 15, not 14.
    out = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    if (impl_->region.isEmpty()) return NULLREGION;
    return impl_->region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace platform
