/*
 * Draws translucent shapes and text by painting them opaquely on an off-screen copy of the target
 * and then mixing that copy with the target's own pixels. A drawing call opens the copy with
 * begin, paints on it, and lets end blend it back and release it. A batch keeps one copy open
 * across several ellipses and blends once at its close. The extent must have been grown
 * beforehand, as it fixes the area, measured from the target's origin, that is copied and blended.
 */
#include "styling/alpha_blend.h"

namespace styling {

using platform::Bitmap;
using platform::BitmapRef;

// Alpha is the weight of the source and 255 - alpha that of the background. With alpha 128, bytes
// 200 and 100 give (25600 + 12700) >> 8 = 149. An alpha above 255 is refused, as the unsigned
// inverse would wrap around.
int blendDibs(const Bitmap* source, const Bitmap* background, Bitmap* result, std::uint32_t alpha) {
    if (alpha >= 256 || !source || !background || !result) return 0;
    if (source->format() != Bitmap::Format::Bgr24) return 0;
    if (background->format() != source->format() || result->format() != source->format()) return 0;
    // The loops use the result's width and height for all three bitmaps, so equal sizes keep the
    // row pointers within bounds.
    if (background->size() != source->size() || result->size() != source->size()) return 0;
    if (!source->byteCount() || !background->byteCount() || !result->byteCount()) return 0;
    const std::uint32_t inverse = 255 - alpha;
    for (std::int32_t y = 0; y < result->height(); ++y) {
        const std::uint8_t* s = source->row(y);
        const std::uint8_t* b = background->row(y);
        std::uint8_t* r = result->row(y);
        for (std::int32_t x = 0; x < result->width(); ++x) {
            for (int k = 2; k >= 0; --k) {
                const std::size_t i = static_cast<std::size_t>(x) * 3 + k;
                // Equal bytes stay exact: the truncating shift would darken them by one step.
                r[i] = s[i] == b[i] ? s[i] : static_cast<std::uint8_t>((alpha * s[i] + inverse * b[i]) >> 8);
            }
        }
    }
    result->touch();
    return 1;
}

namespace {

struct Block {
    CPDC dc;
    BitmapRef bitmap;
    bool make(CPDC* like, std::int32_t w, std::int32_t h) {
        bitmap = Bitmap::make(w, h, Bitmap::Format::Bgr24);
        if (!bitmap || !dc.createCompatible(like)) return false;
        dc.selectObject(bitmap);
        return true;
    }
};

}  // namespace

// The source size parameters are unnamed and ignored: nothing is scaled, and an area of width by
// height is read from the source.
int alphaBlendDC(CPDC* dest, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 const CPDC* source, std::int32_t sourceX, std::int32_t sourceY, std::int32_t, std::int32_t,
                 std::uint32_t alpha) {
    if (!dest || !source || width <= 0 || height <= 0) return 0;
    Block s, b, r;
    if (!s.make(dest, width, height) || !b.make(dest, width, height) || !r.make(dest, width, height)) return 0;
    if (!s.dc.bitBlt(0, 0, width, height, source, sourceX, sourceY, platform::SRCCOPY)) return 0;
    if (!b.dc.bitBlt(0, 0, width, height, dest, x, y, platform::SRCCOPY)) return 0;
    const int blended = blendDibs(s.bitmap.get(), b.bitmap.get(), r.bitmap.get(), alpha);
    // The destination is written only after a successful blend, so a refused alpha or a failed
    // copy leaves it as it was.
    if (blended == 1) dest->bitBlt(x, y, width, height, &r.dc, 0, 0, platform::SRCCOPY);
    return blended;
}

CPGLAlphaBlend::~CPGLAlphaBlend() = default;

// The extent never shrinks here. It must cover what is to be drawn, since begin copies just this
// area and refuses a width or height of zero.
void CPGLAlphaBlend::growExtent(std::int32_t width, std::int32_t height) {
    if (width > width_) width_ = width;
    if (height > height_) height_ = height;
}

HRESULT CPGLAlphaBlend::blend(CPDC* dest, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                              const CPDC* source, std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourceWidth,
                              std::int32_t sourceHeight, std::uint32_t alpha) {
    return alphaBlendDC(dest, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, alpha) == 1
               ? base::S_OK
               : base::E_FAIL;
}

CPDC* CPGLAlphaBlend::begin(CPDC* target) {
    target_ = target;
    if (!target || width_ <= 0 || height_ <= 0) return nullptr;
    copy_ = Bitmap::make(width_, height_, Bitmap::Format::Bgr24);
    auto memory = std::make_unique<CPDC>();
    if (!copy_ || !memory->createCompatible(target)) {
        copy_.reset();
        return nullptr;
    }
    memory->selectObject(copy_);
    // Starting from the target's pixels is what confines the effect to the shape: where nothing is
    // painted, both inputs of blendDibs are equal and the byte is kept exactly.
    memory->bitBlt(0, 0, width_, height_, target, 0, 0, platform::SRCCOPY);
    memory_ = std::move(memory);
    return memory_.get();
}

HRESULT CPGLAlphaBlend::end(std::uint32_t alpha) {
    HRESULT hr = base::E_FAIL;
    if (target_ && memory_) hr = blend(target_, 0, 0, width_, height_, memory_.get(), 0, 0, width_, height_, alpha);
    // The memory DC goes before the bitmap selected into it, and both only after the blend has
    // read them. batchDC_ is cleared as well because it points at the same DC.
    memory_.reset();
    copy_.reset();
    target_ = nullptr;
    batchDC_ = nullptr;
    return hr;
}

HRESULT CPGLAlphaBlend::fillPolygon(CPDC* dc, std::span<const platform::Point> points, COLORREF colour,
                                    std::uint32_t alpha) {
    // Too few points for an area: nothing is drawn, and the non-negative 1 still counts as success
    // for an HRESULT.
    if (points.size() < 3) return 1;
    CPDC* copy = begin(dc);
    if (copy) {
        copy->selectObject(platform::createSolidBrush(colour & 0xFFFFFFu));
        copy->polygon(points);
    }
    // Called even when begin failed; it then finds no memory DC, clears the stored target and
    // returns E_FAIL.
    return end(alpha);
}

HRESULT CPGLAlphaBlend::drawPolyline(CPDC* dc, std::span<const platform::Point> points, std::uint32_t penStyle,
                                     std::int32_t width, COLORREF colour, std::uint32_t alpha) {
    if (points.size() < 2) return 1;
    CPDC* copy = begin(dc);
    if (copy) {
        copy->selectObject(platform::createPen(penStyle, width, colour & 0xFFFFFFu));
        copy->polyline(points);
    }
    return end(alpha);
}

HRESULT CPGLAlphaBlend::fillEllipse(CPDC* dc, const platform::Rect& rect, COLORREF colour, std::uint32_t alpha) {
    // Within a batch the dc, colour and alpha arguments are ignored in favour of the batch's own.
    // Overlapping ellipses do not add up, as the shared copy is blended once.
    if (batch_) {
        if (batchDC_) {
            auto oldBrush = batchDC_->selectObject(platform::createSolidBrush(batchColour_ & 0xFFFFFFu));
            auto oldPen = batchDC_->selectObject(platform::stockPen(platform::NULL_PEN));
            batchDC_->ellipse(rect);
            // The copy stays in use for the next ellipse, so the old brush and pen are put back.
            batchDC_->selectObject(oldBrush);
            batchDC_->selectObject(oldPen);
        }
        return base::S_OK;
    }
    CPDC* copy = begin(dc);
    if (copy) {
        copy->selectObject(platform::createSolidBrush(colour & 0xFFFFFFu));
        copy->ellipse(rect);
    }
    return end(alpha);
}

HRESULT CPGLAlphaBlend::drawText(CPDC* dc, const platform::FontRef& font, std::u16string_view text, platform::Rect rect,
                                 std::uint32_t format, COLORREF colour, std::uint32_t alpha) {
    CPDC* copy = begin(dc);
    if (copy) {
        const int saved = copy->saveDC();
        copy->selectObject(font);
        // Keeps the text background from being painted, so pixels between the glyphs still equal
        // the target and survive the blend unchanged.
        copy->setBkMode(platform::TRANSPARENT);
        copy->setTextColor(colour);
        copy->drawText(text, rect, format);
        copy->restoreDC(saved);
    }
    return end(alpha);
}

HRESULT CPGLAlphaBlend::beginBatch(CPDC* dc, COLORREF colour, std::uint32_t alpha) {
    // A second call while a batch is open succeeds but keeps the first colour and alpha.
    if (batch_) return base::S_OK;
    batchDC_ = begin(dc);
    if (!batchDC_) return base::E_FAIL;
    batchColour_ = colour;
    batchAlpha_ = alpha;
    // Set only once the copy exists; after a failed start, fillEllipse goes on drawing each
    // ellipse by itself.
    batch_ = true;
    return base::S_OK;
}

HRESULT CPGLAlphaBlend::endBatch() {
    if (!batch_) return base::S_OK;
    const HRESULT hr = end(batchAlpha_);
    // Cleared even when the blend failed, so that a new batch can begin.
    batch_ = false;
    return hr;
}

}  // namespace styling
