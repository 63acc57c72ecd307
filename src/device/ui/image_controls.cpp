#include "device/ui/image_controls.h"

#include "device/ui/skin_access.h"

#include <algorithm>
#include <cmath>

namespace device {

using platform::Rect;

namespace {
std::unique_ptr<platform::DeviceContext> contextOn(const platform::DeviceContext* like,
                                                   const platform::BitmapRef& bitmap) {
    auto dc = platform::DeviceContext::createCompatible(like);
    dc->selectObject(bitmap);
    return dc;
}

/// A copy of a block of a bitmap.
platform::BitmapRef cut(const platform::DeviceContext* like, const platform::BitmapRef& source, std::int32_t sx,
                        std::int32_t width, std::int32_t height) {
    auto bitmap = platform::DeviceContext::createCompatibleBitmap(like, width, height);
    auto to = contextOn(like, bitmap);
    auto from = contextOn(like, source);
    to->bitBlt(0, 0, width, height, from.get(), sx, 0, platform::SRCCOPY);
    to->selectObject(platform::BitmapRef());
    return bitmap;
}
}  // namespace

// ---- image

CPImage::CPImage() { type_ = u"Image"; }

CPImage::~CPImage() = default;

void CPImage::setFrame(std::int32_t frame) {
    if (frame == frame_) return;
    frame_ = frame < frameCount_ ? frame : frameCount_ - 1;
    invalidate();
}

void CPImage::nextFrame() { setFrame(frame_ + 1 >= frameCount_ ? 0 : frame_ + 1); }

void CPImage::readImageSkin(const SPSkinControl& entry) {
    imageName_ = entry.getImageFile();
    transparent_ = entry.hasTransparentColour();
}

void CPImage::applySkin(const SPSkinControl* entry) {
    CPControl::applySkin(entry);
    if (entry) readImageSkin(*entry);
}

void CPImage::onHide() {
    if (shown_ && bitmap_) releaseImage(imageName_);
    bitmap_.reset();
    shown_ = false;
}

void CPImage::onShow(platform::DeviceContext* dc) {
    if (visible_ && !shown_) bitmap_ = acquireImage(imageName_);
    CPControl::onShow(dc);
}

platform::Size CPImage::frameSize() const {
    if (!bitmap_) return {};
    const std::int32_t width = frameCount_ >= 2 ? bitmap_->width() / frameCount_ : bitmap_->width();
    return {width, bitmap_->height()};
}

void CPImage::copyDirtyPart(platform::DeviceContext* dc, bool flipped) {
    const platform::Size frame = frameSize();
    auto source = contextOn(dc, bitmap_);
    const std::int32_t sx = frame_ * frame.cx + dirty_.left - x_;
    const std::int32_t sy = dirty_.top - y_;
    if (!flipped) {
        dc->bitBlt(dirty_.left, dirty_.top, dirty_.width(), dirty_.height(), source.get(), sx, sy, platform::SRCCOPY);
    } else {
        dc->stretchBlt(dirty_.left + frame.cx, dirty_.top, -dirty_.width(), dirty_.height(), source.get(), sx, sy,
                       dirty_.width(), dirty_.height(), platform::SRCCOPY);
    }
}

void CPImage::draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) {
    if (!visible_ || frameCount_ == 0 || !dc) return;
    CPTemporaryShow show(*this, dc);
    const platform::Size frame = frameSize();
    if (frame.cx == 0 || frame.cy == 0) return;
    if (!transparent_) {
        copyDirtyPart(dc, mirrored_);
        return;
    }
    if (!backgroundBrush) return;
    // The page background shows through the magenta parts, its pattern in line with the page.
    auto composed = platform::DeviceContext::createCompatibleBitmap(dc, frame.cx, frame.cy);
    auto work = contextOn(dc, composed);
    work->setBrushOrg(-x_, -y_);
    work->fillRect({0, 0, frame.cx + x_, frame.cy + y_}, backgroundBrush);
    auto source = contextOn(dc, bitmap_);
    work->transparentBlt(0, 0, frame.cx, frame.cy, source.get(), frame_ * frame.cx, 0, frame.cx, frame.cy,
                         platform::kKeyMagenta);
    dc->bitBlt(x_, y_, frame.cx, frame.cy, work.get(), 0, 0, platform::SRCCOPY);
}

// ---- image label

CPImageLabel::CPImageLabel() { type_ = u"Static"; }

void CPImageLabel::applySkin(const SPSkinControl* entry) {
    CPStatic::applySkin(entry);
    if (entry) readImageSkin(*entry);
}

void CPImageLabel::readSkinGeometry() { CPStatic::readSkinGeometry(); }

void CPImageLabel::setRect(const Rect& rect) {
    CPStatic::setRect(rect);
    CPControl::setRect(rect);
}

void CPImageLabel::invalidateRect(const Rect& rect) {
    dirty_ = rect;
    if (imageName_.isEmpty()) return;
    platform::BitmapRef picture = bitmap_ ? bitmap_ : acquireImage(imageName_);
    if (!picture) return;
    dirty_.right = std::min(dirty_.right, x_ + picture->width());
    dirty_.bottom = std::min(dirty_.bottom, y_ + picture->height());
    if (!bitmap_) releaseImage(imageName_);
}

void CPImageLabel::onHide() {
    const bool wasShown = shown_;
    CPImage::onHide();
    shown_ = wasShown;
    CPStatic::onHide();
}

void CPImageLabel::onShow(platform::DeviceContext* dc) {
    const bool wasShown = shown_;
    CPStatic::onShow(dc);
    shown_ = wasShown;
    CPImage::onShow(dc);
}

void CPImageLabel::draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) {
    if (!visible_ || frameCount_ == 0 || !dc) return;
    CPTemporaryShow show(*this, dc);
    if (bitmap_) {
        const platform::Size frame = frameSize();
        if (!transparent_ && frame.cx && frame.cy) copyDirtyPart(dc, false);
    } else if (backColour_ != 0xFFFFFFFFu) {
        dc->fillSolidRect(dirty_, backColour_);
    } else if (backgroundBrush) {
        if (borderColour_ != 0xFFFFFFFFu && borderWidth_ >= 1) {
            const int saved = dc->saveDC();
            dc->selectObject(backgroundBrush);
            dc->selectObject(platform::createPen(platform::PS_SOLID, borderWidth_, borderColour_));
            dc->rectangle(dirty_.left, dirty_.top, dirty_.right, dirty_.bottom);
            dc->restoreDC(saved);
        } else {
            dc->fillRect(dirty_, backgroundBrush);
        }
    } else {
        dc->fillSolidRect(dirty_, platform::rgb(255, 255, 255));
    }
    CPStatic::draw(dc, nullptr);
}

// ---- progress bar

CPProgressBar::CPProgressBar() { type_ = u"ProgressBar"; }

CPProgressBar::~CPProgressBar() = default;

void CPProgressBar::setRange(std::int32_t range) {
    range_ = range;
    invalidate();
}

void CPProgressBar::setPos(std::int32_t position) {
    position_ = position;
    invalidate();
}

void CPProgressBar::applySkin(const SPSkinControl* entry) {
    CPControl::applySkin(entry);
    if (entry) imageName_ = entry->getImageFile();
}

void CPProgressBar::onHide() {
    filled_.reset();
    empty_.reset();
    shown_ = false;
}

void CPProgressBar::onShow(platform::DeviceContext* dc) {
    if (visible_ && !shown_) {
        if (platform::BitmapRef picture = acquireImage(imageName_)) {
            const std::int32_t half = picture->width() / 2;
            if (half > 0) {
                empty_ = platform::createPatternBrush(cut(dc, picture, half, half, picture->height()));
                filled_ = platform::createPatternBrush(cut(dc, picture, 0, half, picture->height()));
            }
            releaseImage(imageName_);
        }
    }
    CPControl::onShow(dc);
}

void CPProgressBar::draw(platform::DeviceContext* dc, const platform::BrushRef&) {
    if (!visible_ || !dc) return;
    CPTemporaryShow show(*this, dc);
    if (!filled_ || !empty_) return;
    // A range of 0 or less would divide by zero: such a bar shows as empty.
    const double share = range_ > 0 ? static_cast<double>(position_) / range_ : 0.0;
    const double filled = std::clamp(std::trunc(share * cx_), 0.0, static_cast<double>(cx_));
    const std::int32_t split = x_ + static_cast<std::int32_t>(filled);
    const platform::Point origin = dc->setBrushOrg(x_, y_);
    dc->fillRect({x_, y_, split, y_ + cy_}, filled_);
    dc->fillRect({split, y_, x_ + cx_, y_ + cy_}, empty_);
    dc->setBrushOrg(origin.x, origin.y);
}

}  // namespace device
