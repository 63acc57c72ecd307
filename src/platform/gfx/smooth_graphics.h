#pragma once

// Antialiased and semi-transparent drawing on a device context's bitmap: the
// lines, fills, ellipses and texts that the map draws smoothly on the PC.
// Colours carry their alpha (0xAARRGGBB); coordinates are the context's
// logical ones, in fractions of a pixel.

#include "platform/gfx/device_context.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

/// A colour with alpha, 0xAARRGGBB (alpha in the high byte, blue in the low one).
using ArgbColor = std::uint32_t;
constexpr ArgbColor argb(unsigned a, unsigned r, unsigned g, unsigned b) {
    return ((a & 0xFFu) << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}
constexpr ArgbColor argbFromColor(unsigned alpha, Color c) { return argb(alpha, redOf(c), greenOf(c), blueOf(c)); }

struct PointF {
    float x = 0;
    float y = 0;
};

struct RectF {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

class SmoothGraphics {
public:
    enum class LineCap { Flat, Square, Round };
    enum class LineJoin { Miter, Bevel, Round };

    explicit SmoothGraphics(DeviceContext& dc) : dc_(dc) {}

    void setAntialias(bool on) { antialias_ = on; }
    bool antialias() const { return antialias_; }
    void setLineCap(LineCap cap) { cap_ = cap; }
    void setLineJoin(LineJoin join) { join_ = join; }

    bool fillPolygon(std::span<const PointF> points, ArgbColor color, int fillMode = ALTERNATE);
    bool drawLines(std::span<const PointF> points, ArgbColor color, float width);
    bool drawPolygon(std::span<const PointF> points, ArgbColor color, float width);
    bool fillRectangle(const RectF& rect, ArgbColor color);
    bool fillEllipse(const RectF& rect, ArgbColor color);
    bool drawEllipse(const RectF& rect, ArgbColor color, float width);
    /// Text with its top-left corner at `origin`, turned by the font's escapement about it.
    bool drawString(std::u16string_view text, const Font& font, PointF origin, ArgbColor color);
    /// Draws a bitmap into a rectangle with an opacity (0..1), smoothly scaled.
    bool drawImage(const Bitmap& bitmap, const RectF& rect, float opacity = 1.0f);

private:
    DeviceContext& dc_;
    bool antialias_ = true;
    LineCap cap_ = LineCap::Flat;
    LineJoin join_ = LineJoin::Miter;
};

}  // namespace platform
