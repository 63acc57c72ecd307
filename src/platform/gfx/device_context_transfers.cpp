/*
 * Moves pixels between device contexts on the CPU: plain and stretched copies, raster operations,
 * colour keying, masking, scrolling and alpha blending. A transfer checks its arguments, then
 * either hands a closure to the recorder for later replay or maps its destination to bitmap
 * pixels, cuts that to the drawable region and writes into the selected bitmap. patBlt and bitBlt
 * are thin calls into stretchBlt, which picks the row copy or the general pixel loop. Destinations
 * go through the target's world transform, while source positions are only shifted by the source's
 * viewport and surface origins. Recorded calls keep a snapshot of the source, because its pixels
 * may change before the replay.
 */
#include "platform/gfx/device_context_impl.h"

#include "platform/gfx/raster_operations.h"

#include <algorithm>
#include <cmath>

namespace platform {

// ---- block transfers

namespace {

struct BlitSource {
    // Null when the raster operation needs no source; combinePixels then feeds 0 as the source
    // value.
    const Bitmap* bitmap = nullptr;
    QRect rect;  // bitmap pixels, may have negative size for mirroring
    // Background colour of the source context, which decides the pixels that become set when
    // colour is reduced to one bit.
    Color bkColor = 0;
};

/// Where a transfer lands, in bitmap pixels. A negative size mirrors: it runs
/// from the start point backwards (x0, x0 - 1, ...).
struct BlitDestination {
    // The start pixel belongs to the transfer, and dw and dh are signed pixel counts measured from
    // it.
    int x0 = 0, y0 = 0;
    int dw = 0, dh = 0;
    QRect box;

    // Both corners are rounded on their own and the size is taken from the rounded values, so
    // neighbouring transfers meet without a gap. At a scale of 1.5, x 0 with width 3 covers 0 to
    // 4, and x 3 with width 3 starts at 5 and ends at 8.
    static BlitDestination of(const QTransform& world, std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height) {
        const QPointF d0 = world.map(QPointF(x, y));
        const QPointF d1 = world.map(QPointF(x + width, y + height));
        BlitDestination d;
        d.x0 = static_cast<int>(std::lround(d0.x()));
        d.y0 = static_cast<int>(std::lround(d0.y()));
        const int x1 = static_cast<int>(std::lround(d1.x())), y1 = static_cast<int>(std::lround(d1.y()));
        d.dw = x1 - d.x0;
        d.dh = y1 - d.y0;
        // QRect built from two points includes both corners, hence the plus and minus ones. For x0
        // 10 and x1 7 the size is -3 and the box runs from 8 to 10, the same pixels that a
        // backward walk from 10 visits.
        d.box = QRect(QPoint(d.dw > 0 ? d.x0 : x1 + 1, d.dh > 0 ? d.y0 : y1 + 1),
                      QPoint(d.dw > 0 ? x1 - 1 : d.x0, d.dh > 0 ? y1 - 1 : d.y0));
        return d;
    }
    // Rounding can collapse a size that was not zero: width 1 at x 0 under a scale of 0.25 ends at
    // 0.25, which rounds to 0. Such transfers must stop here, because the size is later a divisor
    // in nearestSource.
    bool isEmpty() const { return dw == 0 || dh == 0; }
};

/// The source pixel nearest the centre of destination pixel `index` of `count`, for a source run of
/// `extent` pixels from `start` (a negative extent runs backwards).
int nearestSource(long long index, int start, int extent, int count) {
    // Working with 2 * index + 1 keeps the half-pixel centre in whole numbers, and the 64-bit
    // product leaves room for large sizes.
    const long long num = (2LL * index + 1) * extent;
    // Floor, not truncation, keeps backward runs even. With start 10, extent -3 and count 3 the
    // quotients are -0.5, -1.5 and -2.5, which give 9, 8 and 7; truncation would give 10, 9 and 8.
    // When stretching 2 pixels to 4, indexes 0 to 3 give 0, 0, 1, 1.
    return start + static_cast<int>(std::floor(static_cast<double>(num) / (2.0 * count)));
}

/// The same for sizes that are both positive, as the keyed and blended transfers take them.
int sampledSource(int start, int offset, int extent, int count) {
    // Integer division truncates, which equals floor only because offset, extent and count are not
    // negative here. Shrinking 3 pixels to 2 gives 3 / 4 = 0 and 9 / 4 = 2, so the middle pixel is
    // dropped. The offset added to start stays below extent as long as offset is below count.
    return start + static_cast<int>((2LL * offset + 1) * extent / (2LL * count));
}

/// A copy of the same size between 32-bit bitmaps: whole rows at a time, inside both bitmaps.
void copyRows(Bitmap& target, const QRegion& area, const BlitSource& src, const BlitDestination& dest) {
    // The source bounds are moved into target coordinates, so one intersection keeps the source
    // pointers in range. With x0 50, source left 5 and a source 20 pixels wide, the columns become
    // 45 to 64, and target column 64 reads source column 19.
    const QRect inSource = QRect(0, 0, src.bitmap->width(), src.bitmap->height())
                               .translated(dest.x0 - src.rect.left(), dest.y0 - src.rect.top());
    for (const QRect& part : area.intersected(inSource)) {
        for (int py = part.top(); py <= part.bottom(); ++py) {
            std::uint8_t* d = target.row(py) + static_cast<std::size_t>(part.left()) * 4;
            const std::uint8_t* s = src.bitmap->row(py - dest.y0 + src.rect.top()) +
                                    static_cast<std::size_t>(part.left() - dest.x0 + src.rect.left()) * 4;
            for (int i = 0; i < part.width(); ++i) {
                d[4 * i + 0] = s[4 * i + 0];
                d[4 * i + 1] = s[4 * i + 1];
                d[4 * i + 2] = s[4 * i + 2];
                // The fourth byte is the one alphaBlend reads as alpha, so it is set to opaque
                // here whatever the source held.
                d[4 * i + 3] = 0xFF;
            }
        }
    }
}

/// What a ternary raster operation combines besides the source: the brush, where the operation uses it,
/// and the colours that one-bit bitmaps stand for.
struct BlitPattern {
    // Null when the operation ignores the brush or none is selected; the pattern value is then 0.
    const Brush* brush = nullptr;
    Point org;  // the brush origin in bitmap pixels
    Color bkColor = 0;
    // Pixel values for a one-bit source: clear bits become textPixel and set bits become bkPixel.
    std::uint32_t textPixel = 0, bkPixel = 0;
};

/// Any other transfer: pixel by pixel, stretching to the nearest source pixel, through the raster operation.
void combinePixels(Bitmap& target, const QRegion& area, const BlitSource& src, const BlitDestination& dest,
                   std::uint32_t rop, const BlitPattern& pattern) {
    // Sizes are made positive for the divisor, while the direction is kept in the sign tests on dw
    // and dh below. The area must lie inside the target, since the loops check only the source
    // bounds.
    const int countX = std::abs(dest.dw), countY = std::abs(dest.dh);
    const bool monoTarget = target.format() == Bitmap::Format::Mono;
    const bool monoSource = src.bitmap && src.bitmap->format() == Bitmap::Format::Mono;
    // Used only when a colour source meets a one-bit target: pixels equal to this value become set
    // and all others clear.
    const std::uint32_t key = toPixel(src.bkColor);
    for (const QRect& part : area) {
        for (int py = part.top(); py <= part.bottom(); ++py) {
            int sy = 0;
            if (src.bitmap) {
                // The distance from the start point is counted in the direction of travel, so a
                // mirrored transfer still begins at index 0.
                sy =
                    nearestSource(dest.dh > 0 ? py - dest.y0 : dest.y0 - py, src.rect.top(), src.rect.height(), countY);
                // Rows and columns that fall outside the source are skipped, which leaves the
                // target pixels as they were.
                if (sy < 0 || sy >= src.bitmap->height()) continue;
            }
            for (int px = part.left(); px <= part.right(); ++px) {
                std::uint32_t s = 0;
                if (src.bitmap) {
                    const int sx = nearestSource(dest.dw > 0 ? px - dest.x0 : dest.x0 - px, src.rect.left(),
                                                 src.rect.width(), countX);
                    if (sx < 0 || sx >= src.bitmap->width()) continue;
                    s = loadPixel(*src.bitmap, sx, sy);
                    if (monoTarget && !monoSource) s = s == key ? kRgbMask : 0;
                    if (monoSource && !monoTarget) s = s ? pattern.bkPixel : pattern.textPixel;
                }
                // The brush is looked up at the target position relative to its origin, so the
                // pattern is not stretched with the source and lines up across separate transfers.
                const std::uint32_t p =
                    pattern.brush ? patternPixel(*pattern.brush, px, py, pattern.org, pattern.bkColor) : 0;
                const std::uint32_t d = loadPixel(target, px, py);
                // The target pixel is read just before it is written, because the operation may
                // combine it. The mask removes bits above the three colour channels that an
                // inverting operation would set.
                storePixel(target, px, py, applyRop3(rop, p, s, d) & kRgbMask);
            }
        }
    }
}

}  // namespace

// The source must have a bitmap selected, which callers check first, as it is dereferenced at
// once. Besides the pixels, only the two origins and the background colour are carried over: these
// are what the transfers read from a source context.
std::shared_ptr<DeviceContext> DeviceContext::Impl::snapshotOf(const DeviceContext& source) {
    const Impl& si = *source.impl_;
    auto snapshot = std::make_shared<DeviceContext>();
    snapshot->selectObject(si.s.bitmap->convertTo(si.s.bitmap->format()));
    snapshot->impl_->s.viewportOrg = si.s.viewportOrg;
    snapshot->impl_->surfaceOrigin = si.surfaceOrigin;
    snapshot->impl_->s.bkColor = si.s.bkColor;
    return snapshot;
}

bool DeviceContext::patBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t rop) {
    // There is no source to pass, so an operation that needs one fails in stretchBlt with false.
    return stretchBlt(x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

bool DeviceContext::bitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           const DeviceContext* source, std::int32_t sourceX, std::int32_t sourceY, std::uint32_t rop) {
    // Source and destination sizes are equal in logical units, but a scaling world transform on
    // the target still stretches the result.
    return stretchBlt(x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

bool DeviceContext::stretchBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               const DeviceContext* source, std::int32_t sourceX, std::int32_t sourceY,
                               std::int32_t sourceWidth, std::int32_t sourceHeight, std::uint32_t rop) {
    const bool usesSource = ropUsesSource(rop);
    // Checked before recording, so a missing source is reported to the caller and not discovered
    // at replay.
    if (usesSource && (!source || !source->impl_->s.bitmap)) return false;
    if (impl_->recorder) {
        // The source's pixels are taken now, as they are when recorded.
        std::shared_ptr<DeviceContext> snapshot;
        if (usesSource) snapshot = Impl::snapshotOf(*source);
        // Captures by value, so the shared snapshot lives as long as the recorded closure. It
        // stays null when the operation uses no source. The coordinates are stored untransformed
        // and meet the world transform of the context that replays them.
        impl_->recorder([=](DeviceContext& dc) {
            dc.stretchBlt(x, y, width, height, snapshot.get(), sourceX, sourceY, sourceWidth, sourceHeight, rop);
        });
        return true;
    }
    Bitmap* target = impl_->s.bitmap.get();
    if (!target) return false;
    // Nothing to draw counts as success, but only once a target bitmap is known to exist.
    if (width == 0 || height == 0) return true;
    const BlitDestination dest = BlitDestination::of(impl_->world(), x, y, width, height);
    if (dest.isEmpty()) return true;

    BlitSource src;
    if (usesSource) {
        const auto& si = *source->impl_;
        src.bitmap = si.s.bitmap.get();
        src.rect = QRect(sourceX + si.s.viewportOrg.x + si.surfaceOrigin.x,
                         sourceY + si.s.viewportOrg.y + si.surfaceOrigin.y, sourceWidth, sourceHeight);
        src.bkColor = si.s.bkColor;
        if (sourceWidth == 0 || sourceHeight == 0) return true;
    }
    const QRegion area = impl_->drawable().intersected(dest.box);
    // The row copy cannot combine, stretch or convert pixels, so it needs a plain copy, equal
    // signed sizes and four bytes per pixel on both sides. Everything else takes the slower loop.
    if (rop == SRCCOPY && src.bitmap && dest.dw == src.rect.width() && dest.dh == src.rect.height() &&
        target->format() != Bitmap::Format::Mono && src.bitmap->format() != Bitmap::Format::Mono &&
        bytesPerPixel(*target) == 4 && bytesPerPixel(*src.bitmap) == 4) {
        copyRows(*target, area, src, dest);
    } else {
        const State& s = impl_->s;
        const Point vp{s.viewportOrg.x + impl_->surfaceOrigin.x, s.viewportOrg.y + impl_->surfaceOrigin.y};
        BlitPattern pattern;
        if (ropUsesPattern(rop)) pattern.brush = s.brush.get();
        // The brush origin gets the same viewport and surface shifts as other positions, which
        // turns it into bitmap pixels to match px and py in the loop.
        pattern.org = {s.brushOrg.x + vp.x, s.brushOrg.y + vp.y};
        pattern.bkColor = s.bkColor;
        // Colours for a one-bit source come from the target context, not from the source.
        pattern.textPixel = toPixel(s.textColor);
        pattern.bkPixel = toPixel(s.bkColor);
        combinePixels(*target, area, src, dest, rop, pattern);
    }
    target->touch();
    return true;
}

bool DeviceContext::transparentBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                   const DeviceContext* source, std::int32_t sourceX, std::int32_t sourceY,
                                   std::int32_t sourceWidth, std::int32_t sourceHeight, Color keyColor) {
    // Mirroring is not offered here: sampledSource divides with truncation and is right only for
    // positive sizes.
    if (!source || !source->impl_->s.bitmap || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return false;
    if (impl_->recorder) {
        auto snapshot = Impl::snapshotOf(*source);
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
    // mapRect returns an upright rectangle with a positive size, and sampling is spread over its
    // mapped width and height, so world scaling stretches the source too.
    const QRect dest = impl_->world().mapRect(QRect(x, y, width, height));
    const int sx0 = sourceX + si.s.viewportOrg.x + si.surfaceOrigin.x;
    const int sy0 = sourceY + si.s.viewportOrg.y + si.surfaceOrigin.y;
    const std::uint32_t key = toPixel(keyColor);
    for (const QRect& part : impl_->drawable().intersected(dest)) {
        for (int py = part.top(); py <= part.bottom(); ++py) {
            const int sy = sampledSource(sy0, py - dest.top(), sourceHeight, dest.height());
            if (sy < 0 || sy >= sb.height()) continue;
            for (int px = part.left(); px <= part.right(); ++px) {
                const int sx = sampledSource(sx0, px - dest.left(), sourceWidth, dest.width());
                if (sx < 0 || sx >= sb.width()) continue;
                const std::uint32_t s = loadPixel(sb, sx, sy);
                // The key is compared with the sampled source pixel, and no colours are mixed
                // while stretching, so edges against the key colour stay sharp.
                if (s != key) storePixel(*target, px, py, s);
            }
        }
    }
    target->touch();
    return true;
}

bool DeviceContext::maskBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            const DeviceContext* source, std::int32_t sourceX, std::int32_t sourceY,
                            const BitmapRef& mask, std::int32_t maskX, std::int32_t maskY, std::uint32_t rop4) {
    const std::uint32_t foreground = rop4 & 0x00FF0000u;
    // The operation for clear mask pixels sits in the top byte and is shifted to where applyRop3
    // expects it. For 0xAACC0000 the foreground is 0x00CC0000, which copies the source, and the
    // background is 0x00AA0000, which keeps the destination.
    const std::uint32_t background = (rop4 >> 8) & 0x00FF0000u;
    if (!mask) return bitBlt(x, y, width, height, source, sourceX, sourceY, foreground);
    // One pass serves both operations, so the source is required as soon as either of them reads
    // it.
    const bool usesSource = ropUsesSource(foreground) || ropUsesSource(background);
    if (usesSource && (!source || !source->impl_->s.bitmap)) return false;
    // The mask must cover the whole requested rectangle. The sums are 64-bit because an offset
    // plus a width near the 32-bit limit would overflow and slip past the comparison.
    if (width < 0 || height < 0 || maskX < 0 || maskY < 0 || maskX + std::int64_t{width} > mask->width() ||
        maskY + std::int64_t{height} > mask->height())
        return false;
    if (impl_->recorder) {
        std::shared_ptr<DeviceContext> snapshot;
        if (usesSource) snapshot = Impl::snapshotOf(*source);
        // The mask is copied for the same reason as the source: the caller may change it before
        // the replay.
        BitmapRef maskCopy = mask->convertTo(mask->format());
        impl_->recorder([=](DeviceContext& dc) {
            dc.maskBlt(x, y, width, height, snapshot.get(), sourceX, sourceY, maskCopy, maskX, maskY, rop4);
        });
        return true;
    }
    Bitmap* target = impl_->s.bitmap.get();
    if (!target) return false;
    const QRect dest = impl_->world().mapRect(QRect(x, y, width, height));
    const State& s = impl_->s;
    const Point vp{s.viewportOrg.x + impl_->surfaceOrigin.x, s.viewportOrg.y + impl_->surfaceOrigin.y};
    const Point org{s.brushOrg.x + vp.x, s.brushOrg.y + vp.y};
    const bool patterned = (ropUsesPattern(foreground) || ropUsesPattern(background)) && s.brush;
    const Bitmap* sb = usesSource ? source->impl_->s.bitmap.get() : nullptr;
    int sx0 = 0, sy0 = 0;
    if (sb) {
        const auto& si = *source->impl_;
        sx0 = sourceX + si.s.viewportOrg.x + si.surfaceOrigin.x;
        sy0 = sourceY + si.s.viewportOrg.y + si.surfaceOrigin.y;
    }
    const bool monoSource = sb && sb->format() == Bitmap::Format::Mono;
    for (const QRect& part : impl_->drawable().intersected(dest)) {
        for (int py = part.top(); py <= part.bottom(); ++py) {
            const int oy = py - dest.top();
            for (int px = part.left(); px <= part.right(); ++px) {
                // Offsets from the destination corner index the source and the mask alike, one
                // pixel for one pixel, without resampling.
                const int ox = px - dest.left();
                std::uint32_t sp = 0;
                if (sb) {
                    const int sx = sx0 + ox, sy = sy0 + oy;
                    if (sx < 0 || sy < 0 || sx >= sb->width() || sy >= sb->height()) continue;
                    sp = loadPixel(*sb, sx, sy);
                    if (monoSource) sp = sp ? toPixel(s.bkColor) : toPixel(s.textColor);
                }
                // Any colour bit makes a mask pixel count as set, so masks deeper than one bit
                // work as well.
                const bool front = (loadPixel(*mask, maskX + ox, maskY + oy) & kRgbMask) != 0;
                const std::uint32_t p = patterned ? patternPixel(*s.brush, px, py, org, s.bkColor) : 0;
                const std::uint32_t d = loadPixel(*target, px, py);
                storePixel(*target, px, py, applyRop3(front ? foreground : background, p, sp, d) & kRgbMask);
            }
        }
    }
    target->touch();
    return true;
}

bool DeviceContext::scrollDC(std::int32_t dx, std::int32_t dy, const Rect* scroll, const Rect* clip,
                             Region* updateRegion, Rect* updateRect) {
    Rect area;
    if (scroll) {
        area = *scroll;
    } else {
        getClipBox(area);
    }
    // The moved rectangle keeps its size. Scrolling columns 0 to 100 by dx 10 gives 10 to 110, so
    // columns 0 to 10 are uncovered; a clip starting at 5 reduces that to 5 to 10.
    const Rect moved{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy};
    // The uncovered part: where the scrolled rectangle was and is no more, inside the clip.
    Region uncovered;
    uncovered.combine(Region::rect(area), Region::rect(moved), RGN_DIFF);
    if (clip) uncovered.combine(uncovered, Region::rect(*clip), RGN_AND);
    // Both outputs are filled before the target is looked up, so the caller gets them even when
    // the call then fails for want of a bitmap. They are in the same coordinates as the scroll
    // rectangle.
    if (updateRegion) *updateRegion = uncovered;
    if (updateRect) {
        Rect box;
        uncovered.box(box);
        *updateRect = box;
    }
    WENDAR_RECORD_ONLY(scrollDC(dx, dy, scroll ? &area : nullptr, clip, nullptr, nullptr), true);
    Bitmap* target = impl_->s.bitmap.get();
    if (!target) return false;
    // Leaves before the whole bitmap is copied for a scroll that moves nothing.
    if (area.isEmpty() || (dx == 0 && dy == 0)) return true;
    const QTransform world = impl_->world();
    QRegion landing =
        impl_->drawable().intersected(world.mapRect(QRect(moved.left, moved.top, moved.width(), moved.height())));
    if (clip) landing = landing.intersected(world.mapRect(QRect(clip->left, clip->top, clip->width(), clip->height())));
    // Limits where pixels may come from: the scrolled rectangle cut to the bitmap, but not to the
    // clip. Pixels can therefore move into the clip from outside it.
    const QRect from = world.mapRect(QRect(area.left, area.top, area.width(), area.height()))
                           .intersected(QRect(0, 0, target->width(), target->height()));
    // The pixels are read from a copy: source and destination overlap.
    const BitmapRef before = target->convertTo(target->format());
    if (!before) return false;
    for (const QRect& part : landing) {
        for (int py = part.top(); py <= part.bottom(); ++py) {
            for (int px = part.left(); px <= part.right(); ++px) {
                const int sx = px - dx, sy = py - dy;
                // A landing pixel whose origin lies outside that rectangle keeps its old value.
                if (from.contains(sx, sy)) storePixel(*target, px, py, loadPixel(*before, sx, sy));
            }
        }
    }
    target->touch();
    return true;
}

namespace {

/// Source channels are premultiplied when the source has an alpha; the result is
/// source × constant + destination × (1 - source alpha × constant).
std::uint32_t blendPixel(std::uint32_t s, std::uint32_t d, unsigned sourceAlpha, unsigned constant) {
    // Adding 127 before dividing by 255 rounds to nearest. With source 100, destination 200, alpha
    // 255 and constant 128, effective is 128, the source part is 50, the destination part is 200 *
    // 127 / 255 = 100, and the channel becomes 150.
    const unsigned effective = (sourceAlpha * constant + 127u) / 255u;
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned sc = (s >> shift) & 0xFFu;
        const unsigned dc = (d >> shift) & 0xFFu;
        const unsigned v = (sc * constant + 127u) / 255u + (dc * (255u - effective) + 127u) / 255u;
        // A source channel larger than its alpha can push the sum past 255: 255 with alpha 0 over
        // 255 gives 510. Without the limit it would spill into the next channel. The top byte of
        // the result stays 0.
        out |= std::min(v, 255u) << shift;
    }
    return out;
}

}  // namespace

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
    // Unlike the keyed transfer, this one refuses a source rectangle that leaves the bitmap. The
    // loop below relies on that and reads rows and columns without a bounds check. It also runs
    // before recording, so the failure reaches the caller.
    if (sx0 < 0 || sy0 < 0 || sx0 + sourceWidth > sb.width() || sy0 + sourceHeight > sb.height()) return false;
    if (impl_->recorder) {
        auto snapshot = Impl::snapshotOf(*source);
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
            const int sy = sampledSource(sy0, py - dest.top(), sourceHeight, dest.height());
            for (int px = part.left(); px <= part.right(); ++px) {
                const int sx = sampledSource(sx0, px - dest.left(), sourceWidth, dest.width());
                // The alpha byte is read only if the caller asks for it and the source format has
                // one; otherwise the pixel counts as opaque and the constant alone sets the mix.
                const unsigned sa = perPixel && premultiplied ? sb.row(sy)[static_cast<std::size_t>(sx) * 4 + 3] : 255u;
                storePixel(*target, px, py,
                           blendPixel(loadPixel(sb, sx, sy), loadPixel(*target, px, py), sa, constant));
            }
        }
    }
    target->touch();
    return true;
}

}  // namespace platform
