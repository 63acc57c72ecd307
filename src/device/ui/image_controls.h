#pragma once
// Controls that show pictures: one frame of a strip, a label over a picture
// or a filled background, and a progress bar cut from one picture.

#include "base/text/cp_string.h"
#include "device/ui/control.h"
#include "device/ui/text_controls.h"

#include <cstdint>

namespace device {

/// One frame of a horizontal strip of equally wide frames; a still picture
/// is a strip of one frame. Magenta is transparent when the skin asks for it.
class CPImage : public virtual CPControl {
public:
    CPImage();
    ~CPImage() override;

    void setFrameCount(std::int32_t count) { frameCount_ = count; }
    std::int32_t getFrameCount() const { return frameCount_; }
    void setFrame(std::int32_t frame);
    std::int32_t getFrame() const { return frame_; }
    /// Steps to the next frame, from the last back to the first.
    void nextFrame();
    void setMirrored(bool mirrored) { mirrored_ = mirrored; }
    void setImageName(const char16_t* name) { imageName_ = name ? name : u""; }
    const base::CPString& getImageName() const { return imageName_; }

    void applySkin(const SPSkinControl* entry) override;
    void draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) override;
    void onHide() override;
    void onShow(platform::DeviceContext* dc) override;

protected:
    void readImageSkin(const SPSkinControl& entry);
    /// Width of one frame and the picture's height; 0, 0 without a picture.
    platform::Size frameSize() const;
    /// Copies the current frame's part under the dirty rectangle to dc.
    void copyDirtyPart(platform::DeviceContext* dc, bool flipped);

    base::CPString imageName_;
    bool transparent_ = false;
    std::int32_t frameCount_ = 1;
    std::int32_t frame_ = 0;
    bool mirrored_ = false;
    platform::BitmapRef bitmap_;
};

/// A label standing on a picture or a filled background.
class CPImageLabel : public CPStatic, public CPImage {
public:
    CPImageLabel();

    void applySkin(const SPSkinControl* entry) override;
    void readSkinGeometry() override;
    void draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) override;
    void setRect(const platform::Rect& rect) override;
    /// The repainted area never reaches beyond the picture.
    void invalidateRect(const platform::Rect& rect) override;
    void onHide() override;
    void onShow(platform::DeviceContext* dc) override;
};

/// Filled from the left with the left half of its picture, the rest with the right half.
class CPProgressBar : public CPControl {
public:
    CPProgressBar();
    ~CPProgressBar() override;

    void setRange(std::int32_t range);
    void setPos(std::int32_t position);
    std::int32_t getPos() const { return position_; }
    void setImageName(const char16_t* name) { imageName_ = name ? name : u""; }

    void applySkin(const SPSkinControl* entry) override;
    void draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) override;
    void onHide() override;
    void onShow(platform::DeviceContext* dc) override;

private:
    base::CPString imageName_;
    std::int32_t range_ = 100;
    std::int32_t position_ = 0;
    platform::BrushRef filled_;
    platform::BrushRef empty_;
};

}  // namespace device
