#pragma once

// Semi-transparent drawing without blending support from the device: the
// destination is copied into an off-screen 24-bit bitmap, the shape drawn on
// the copy (or on the destination), and the two mixed byte by byte with a
// constant alpha. A batch keeps one copy open across many shapes, so a whole
// window of semi-transparent areas costs one copy and one blend.

#include "platform/gfx/bitmap.h"
#include "styling/pdc.h"

#include <cstdint>
#include <memory>
#include <span>

namespace styling {

/// Mixes two 24-bit bitmaps of one size into a third: equal bytes are kept,
/// others become (alpha × source + (255 − alpha) × background) >> 8. 1, or 0
/// (nothing done) for alpha 256 or more or bitmaps that do not match.
int blendDibs(const platform::Bitmap* source, const platform::Bitmap* background, platform::Bitmap* result,
              std::uint32_t alpha);

/// Blends the block of source at (sourceX, sourceY) onto dest at (x, y), both width × height.
/// 1 when the destination was written.
int alphaBlendDC(CPDC* dest, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 const CPDC* source, std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourceWidth,
                 std::int32_t sourceHeight, std::uint32_t alpha);

class CPGLAlphaBlend {
public:
    CPGLAlphaBlend() = default;
    virtual ~CPGLAlphaBlend();
    CPGLAlphaBlend(const CPGLAlphaBlend&) = delete;
    CPGLAlphaBlend& operator=(const CPGLAlphaBlend&) = delete;

    /// Raises the copy size to at least width × height; it never shrinks.
    void growExtent(std::int32_t width, std::int32_t height);
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

    HRESULT blend(CPDC* dest, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                  const CPDC* source, std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourceWidth,
                  std::int32_t sourceHeight, std::uint32_t alpha);
    /// Copies the target's block at (0, 0) of the copy size; answers the copy's context (null without one).
    CPDC* begin(CPDC* target);
    /// Blends the copy onto the target (the copy carries `alpha`) and drops it.
    HRESULT end(std::uint32_t alpha);

    HRESULT fillPolygon(CPDC* dc, std::span<const platform::Point> points, COLORREF colour, std::uint32_t alpha);
    HRESULT drawPolyline(CPDC* dc, std::span<const platform::Point> points, std::uint32_t penStyle, std::int32_t width,
                         COLORREF colour, std::uint32_t alpha);
    HRESULT fillEllipse(CPDC* dc, const platform::Rect& rect, COLORREF colour, std::uint32_t alpha);
    HRESULT drawText(CPDC* dc, const platform::FontRef& font, std::u16string_view text, platform::Rect rect,
                     std::uint32_t format, COLORREF colour, std::uint32_t alpha);

    HRESULT beginBatch(CPDC* dc, COLORREF colour, std::uint32_t alpha);
    HRESULT endBatch();
    bool inBatch() const { return batch_; }
    CPDC* batchDC() const { return batchDC_; }

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    CPDC* target_ = nullptr;
    std::unique_ptr<CPDC> memory_;
    platform::BitmapRef copy_;
    bool batch_ = false;
    COLORREF batchColour_ = 0;
    std::uint32_t batchAlpha_ = 0;
    CPDC* batchDC_ = nullptr;
};

}  // namespace styling
