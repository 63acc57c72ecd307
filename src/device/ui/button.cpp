/*
 * Implements three controls that turn presses, drags and releases into state changes and paint
 * themselves from skin data. applySkin copies names, colours and font values from a skin entry.
 * For the two buttons, onShow turns those names into bitmaps and a font, draw paints with them,
 * and onHide gives them back under the same names; the names must therefore stay unchanged while a
 * button is shown. The check box instead acquires its picture inside draw. Mouse handlers update
 * the state, ask for a repaint where the look changes and hand the event to CPControl, while
 * s_pCapture points to the button being pressed.
 */
#include "device/ui/button.h"

#include "config/translation.h"
#include "device/ui/skin_access.h"

namespace device {

using platform::Rect;

namespace {
constexpr platform::Color kUnset = 0xFFFFFFFFu;
constexpr std::int32_t kJustify = 9;
constexpr platform::Color kDisabledText = platform::rgb(150, 150, 150);

// A null text becomes an empty one here, so the translator is not handed a null pointer.
const char16_t* translated(const char16_t* text) { return kernel::translate(text ? text : u""); }

// Font name, weight and height are overwritten even when the skin text leaves them at their
// defaults; the colour is replaced only when the entry sets one, so the control's own colour
// survives otherwise.
void readText(const SPSkinText& text, platform::Color& colour, base::CPString& fontName, std::int32_t& weight,
              std::int32_t& height) {
    fontName = text.fontName;
    weight = text.fontWeight;
    height = text.fontHeight;
    if (text.colour != kUnset) colour = text.colour;
}

/// Fills a rectangle with a solid colour, outlined by a 2-pixel pen.
void drawPlate(platform::DeviceContext* dc, const Rect& r, platform::Color fill, platform::Color border) {
    // Restoring the saved state takes the new brush and pen out of the context again, so later
    // drawing does not inherit them.
    const int saved = dc->saveDC();
    dc->selectObject(platform::createSolidBrush(fill));
    dc->selectObject(platform::createPen(platform::PS_SOLID, 2, border));
    dc->rectangle(r.left, r.top, r.right, r.bottom);
    dc->restoreDC(saved);
}

/// Copies a block of a bitmap into dc.
void blit(platform::DeviceContext* dc, const platform::BitmapRef& bitmap, std::int32_t x, std::int32_t y,
          std::int32_t width, std::int32_t height, std::int32_t sourceX, std::uint32_t rop = platform::SRCCOPY) {
    // The source row is fixed at 0, so the frames of a picture must lie side by side; sourceX
    // picks the frame.
    auto source = platform::DeviceContext::createCompatible(dc);
    source->selectObject(bitmap);
    dc->bitBlt(x, y, width, height, source.get(), sourceX, 0, rop);
}
}  // namespace

void drawAlignedCaption(platform::DeviceContext* dc, const base::CPString& caption, Rect rect, std::int32_t align) {
    using namespace platform;
    // Indexed by the alignment: align % 3 gives left, centre or right, and align / 3 gives middle,
    // top or bottom. Alignment 5 is thus right (5 % 3 = 2) and top (5 / 3 = 1). The order of the
    // entries must not change.
    static constexpr std::uint32_t kFormats[] = {
        DT_LEFT | DT_VCENTER | DT_SINGLELINE,  DT_CENTER | DT_VCENTER | DT_SINGLELINE,
        DT_RIGHT | DT_VCENTER | DT_SINGLELINE, DT_LEFT | DT_TOP | DT_SINGLELINE,
        DT_CENTER | DT_TOP | DT_SINGLELINE,    DT_RIGHT | DT_TOP | DT_SINGLELINE,
        DT_LEFT | DT_BOTTOM | DT_SINGLELINE,   DT_CENTER | DT_BOTTOM | DT_SINGLELINE,
        DT_RIGHT | DT_BOTTOM | DT_SINGLELINE,
    };
    // The range check also guards the table index: the table has nine entries, 0 to 8, so 9 and
    // negative values must leave here.
    if (caption.isEmpty() || align < 0 || align >= kJustify) return;
    // A caption wider than its button ends in an ellipsis instead of running over the button's edges; captions
    // are texts, not menu entries, so an '&' is shown, never taken as a mnemonic mark.
    dc->drawText(static_cast<const char16_t*>(caption), rect, kFormats[align] | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// ---- push button

CPButton::CPButton() { type_ = u"Button"; }

CPButton::~CPButton() = default;

void CPButton::setText(const char16_t* text) {
    if (!text || !*text) return;
    caption_ = translated(text);
    invalidate();
}

void CPButton::setCaption(const base::CPString& caption) {
    // An equal caption returns early, which saves a repaint when a caller sets the same text
    // repeatedly.
    if (caption_ == caption) return;
    caption_ = caption;
    invalidate();
}

// Position, size and pressed state stay this button's own. Copying from itself returns early,
// before anything is released.
void CPButton::copyAppearance(const CPButton& other) {
    if (&other == this) return;
    // A shown button holds its picture and font by name: let them go before the names change.
    const bool wasShown = shown_;
    if (wasShown) onHide();
    imageName_ = other.imageName_;
    caption_ = other.caption_;
    textColour_ = other.textColour_;
    borderColour_ = other.borderColour_;
    pressedColour_ = other.pressedColour_;
    releasedColour_ = other.releasedColour_;
    fontWeight_ = other.fontWeight_;
    fontHeight_ = other.fontHeight_;
    fontName_ = other.fontName_;
    align_ = other.align_;
    // Acquires the picture and font again, now under the copied names, so that the next onHide
    // releases what is really held.
    if (wasShown) onShow(nullptr);
    invalidate();
}

void CPButton::applySkin(const SPSkinControl* entry) {
    CPControl::applySkin(entry);
    if (!entry) return;
    imageName_ = entry->getImageFile();
    if (const SPSkinText* text = entry->getText()) {
        // Goes through setText, so the skin text is translated, and an empty one keeps the caption
        // set before.
        setText(text->value);
        readText(*text, textColour_, fontName_, fontWeight_, fontHeight_);
    }
    align_ = entry->getAlign(align_);
    pressedColour_ = entry->getPressedColor(pressedColour_);
    releasedColour_ = entry->getReleasedColor(releasedColour_);
    borderColour_ = entry->getBorderColor(borderColour_);
}

// With equal colours and no picture, both states look the same, and the press and release handlers
// skip the repaint.
bool CPButton::looksChangeWhenPressed() const { return pressedColour_ != releasedColour_ || !imageName_.isEmpty(); }

void CPButton::onLButtonDown(std::int32_t x, std::int32_t y) {
    // A second press without a release in between changes nothing here, but the base class still
    // receives it.
    if (!pressed_) {
        s_pCapture = this;
        pressed_ = true;
        if (looksChangeWhenPressed()) invalidate();
    }
    CPControl::onLButtonDown(x, y);
}

void CPButton::onLButtonUp(std::int32_t x, std::int32_t y) {
    if (pressed_) {
        if (s_pCapture == this) s_pCapture = nullptr;
        pressed_ = false;
        if (looksChangeWhenPressed()) invalidate();
    }
    CPControl::onLButtonUp(x, y);
}

void CPButton::onMouseMove(std::int32_t x, std::int32_t y) {
    // Leaving the button gives up both the press and the capture. Moving back in does not press it
    // again; that takes a new onLButtonDown.
    if (pressed_ && !hitTest(x, y, 0)) {
        if (s_pCapture == this) s_pCapture = nullptr;
        pressed_ = false;
        invalidate();
    }
    CPControl::onMouseMove(x, y);
}

void CPButton::onHide() {
    if (shown_) {
        // Released by name, weight and height, the same values that onShow passed. An empty
        // reference means that nothing was acquired, so there is nothing to give back.
        if (font_) releaseFont(fontName_, fontWeight_, fontHeight_);
        if (image_) releaseImage(imageName_);
        font_.reset();
        image_.reset();
    }
    shown_ = false;
}

void CPButton::onShow(platform::DeviceContext* dc) {
    // The test of shown_ keeps a repeated onShow from acquiring twice, since onHide releases only
    // once.
    if (visible_ && !shown_) {
        font_ = acquireFont(fontName_, fontWeight_, fontHeight_);
        image_ = acquireImage(imageName_);
    }
    CPControl::onShow(dc);
}

void CPButton::draw(platform::DeviceContext* dc, const platform::BrushRef&) {
    if (!visible_ || !dc) return;
    CPTemporaryShow show(*this, dc);
    const int saved = dc->saveDC();
    dc->setTextColor(textColour_);
    dc->setBkMode(platform::TRANSPARENT);
    if (font_) dc->selectObject(font_);
    // Without a picture, a plate in the state's colour stands in. With one, the strip is halved: a
    // picture 160 wide is copied from x 0 when released and from x 80 when pressed. The block
    // copied has the control's size, so a control wider than one half would also show part of the
    // next frame.
    if (!image_)
        drawPlate(dc, getRect(), pressed_ ? pressedColour_ : releasedColour_, borderColour_);
    else
        blit(dc, image_, x_, y_, cx_, cy_, pressed_ ? image_->width() / 2 : 0);
    Rect area = getRect();
    // Keeps the caption off the 2-pixel outline: a button from x 10 to 110 gets a caption area
    // from 12 to 108.
    area.left += 2;
    area.right -= 2;
    drawAlignedCaption(dc, caption_, area, align_);
    dc->restoreDC(saved);
}

// ---- check box

CPCheckBox::CPCheckBox() { type_ = u"CheckBox"; }

CPCheckBox::~CPCheckBox() = default;

void CPCheckBox::setChecked(bool checked) {
    checked_ = checked;
    invalidate();
}

void CPCheckBox::applySkin(const SPSkinControl* entry) {
    CPControl::applySkin(entry);
    if (!entry) return;
    imageName_ = entry->getImageFile();
    if (const SPSkinText* text = entry->getText()) {
        // Assigned directly, unlike CPButton::setText, so an empty skin text empties the caption.
        caption_ = translated(text->value);
        readText(*text, textColour_, fontName_, fontWeight_, fontHeight_);
    }
}

void CPCheckBox::onLButtonUp(std::int32_t x, std::int32_t y) {
    // Flipped before the base class gets the release, so code that runs from there and asks
    // isChecked() reads the new state. There is no test for an earlier press or for the position.
    checked_ = !checked_;
    invalidate();
    CPControl::onLButtonUp(x, y);
}

void CPCheckBox::draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) {
    if (!visible_ || !dc) return;
    CPTemporaryShow show(*this, dc);
    const int saved = dc->saveDC();
    std::int32_t frameWidth = 0;
    std::int32_t imageHeight = 0;
    if (!imageName_.isEmpty()) {
        // The old caption has to be painted over first, because the new one is drawn with a
        // transparent background and the picture covers only its own frame.
        if (backgroundBrush) dc->fillRect(getRect(), backgroundBrush);
        if (platform::BitmapRef image = acquireImage(imageName_)) {
            // The checked frame is on the left: a picture 40 wide has frames of 20, copied from x
            // 0 when checked and from x 20 when not. The caption then starts at x_ + 25, in a
            // strip as high as the picture.
            frameWidth = image->width() / 2;
            imageHeight = image->height();
            blit(dc, image, x_, y_, frameWidth, imageHeight, checked_ ? 0 : frameWidth);
            // The picture is needed only for the copy above, so it is given back at once and this
            // class needs no onShow or onHide of its own.
            releaseImage(imageName_);
        }
    }
    if (platform::FontRef font = makeFont(fontName_, fontWeight_, fontHeight_)) dc->selectObject(font);
    dc->setTextColor(textColour_);
    dc->setBkMode(platform::TRANSPARENT);
    if (!caption_.isEmpty()) {
        Rect area{x_ + frameWidth + 5, y_, x_ + cx_, y_ + imageHeight};
        dc->drawText(static_cast<const char16_t*>(caption_), area,
                     platform::DT_LEFT | platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_NOPREFIX);
    }
    dc->restoreDC(saved);
}

// ---- menu button

CPMenuButton::CPMenuButton() {
    type_ = u"Button";
    x_ = y_ = cx_ = cy_ = -1;
}

CPMenuButton::~CPMenuButton() = default;

void CPMenuButton::setText(const char16_t* text) { caption_ = translated(text); }

void CPMenuButton::setCaption(const char16_t* text) {
    caption_ = text ? text : u"";
    invalidate();
}

void CPMenuButton::setChecked(bool checked) {
    checked_ = checked;
    invalidate();
}

void CPMenuButton::applySkin(const SPSkinControl* entry) {
    CPControl::applySkin(entry);
    if (!entry) return;
    // Starting values for an entry that gives no places: the caption covers the whole control and
    // the icon sits in its top left corner.
    captionRect_ = {0, 0, cx_, cy_};
    iconPosition_ = {0, 0};
    entry->getImagePosition(iconPosition_);
    if (const SPSkinText* text = entry->getText()) {
        caption_ = translated(text->value);
        readText(*text, textColour_, fontName_, fontWeight_, fontHeight_);
        if (text->hasPosition) {
            captionRect_.left = text->position.x;
            captionRect_.top = text->position.y;
        }
        if (text->hasSize) {
            captionRect_.right = captionRect_.left + text->size.cx;
            captionRect_.bottom = captionRect_.top + text->size.cy;
        } else {
            // Without a size, the area keeps the control's size and moves with the position: a
            // text at (10, 5) in a control of 100 by 40 gets 10 to 110 across and 5 to 45 down.
            captionRect_.right = captionRect_.left + cx_;
            captionRect_.bottom = captionRect_.top + cy_;
        }
    }
    // The disabled mask is not read from the entry; its name stays as set through images().
    images_.normal = entry->getStateImage(u"normal");
    images_.pressed = entry->getStateImage(u"pressed");
    images_.pushed = entry->getStateImage(u"pushed");
    images_.icon = entry->getImageFile();
    releasedColour_ = entry->getReleasedColor(releasedColour_);
    pressedColour_ = entry->getPressedColor(pressedColour_);
    borderColour_ = entry->getBorderColor(borderColour_);
}

void CPMenuButton::onLButtonDown(std::int32_t x, std::int32_t y) {
    // A disabled button drops the press entirely: no capture, no repaint and no call to the base
    // class.
    if (!enabled_) return;
    if (!pressed_) {
        s_pCapture = this;
        pressed_ = true;
        invalidate();
    }
    CPControl::onLButtonDown(x, y);
}

void CPMenuButton::onLButtonUp(std::int32_t x, std::int32_t y) {
    if (!enabled_) return;
    const bool inside = hitTest(x, y, 0);
    if (pressed_) {
        // The state flips only if the press is still alive, the release is inside, and the button
        // is a toggle that may change now. Dragging out ends the press, so coming back in and
        // releasing leaves checked_ as it was.
        if (inside && toggle_ && toggleAllowed_) checked_ = !checked_;
        pressed_ = false;
    }
    // Done outside the test of pressed_, because onMouseMove clears pressed_ but leaves the
    // capture for this release to end.
    if (s_pCapture == this) s_pCapture = nullptr;
    // A release outside is kept from the base class, so the user can cancel a tap by dragging off
    // the button.
    if (inside) CPControl::onLButtonUp(x, y);
    invalidate();
}

void CPMenuButton::onMouseMove(std::int32_t x, std::int32_t y) {
    if (pressed_ && !hitTest(x, y, 0)) {
        pressed_ = false;  // the capture stays until the release
        invalidate();
    }
    CPControl::onMouseMove(x, y);
}

void CPMenuButton::onHide() {
    if (shown_) {
        // Pairs each bitmap with the name it was acquired under. A look added to onShow needs a
        // row here as well, or it would not be given back.
        const std::pair<platform::BitmapRef*, const base::CPString*> looks[] = {
            {&pressedBitmap_, &images_.pressed}, {&maskBitmap_, &images_.disabledMask},
            {&normalBitmap_, &images_.normal},   {&pushedBitmap_, &images_.pushed},
            {&iconBitmap_, &images_.icon},
        };
        for (const auto& [bitmap, name] : looks) {
            if (*bitmap) releaseImage(*name);
            bitmap->reset();
        }
        if (font_) releaseFont(fontName_, fontWeight_, fontHeight_);
        font_.reset();
    }
    shown_ = false;
}

void CPMenuButton::onShow(platform::DeviceContext* dc) {
    if (visible_ && !shown_) {
        // From here until onHide the names in images_ must not change, although images() hands out
        // a writable reference: the release goes by name.
        pressedBitmap_ = acquireImage(images_.pressed);
        maskBitmap_ = acquireImage(images_.disabledMask);
        normalBitmap_ = acquireImage(images_.normal);
        pushedBitmap_ = acquireImage(images_.pushed);
        iconBitmap_ = acquireImage(images_.icon);
        font_ = acquireFont(fontName_, fontWeight_, fontHeight_);
    }
    CPControl::onShow(dc);
}

void CPMenuButton::draw(platform::DeviceContext* dc, const platform::BrushRef&) {
    if (!visible_ || !dc) return;
    CPTemporaryShow show(*this, dc);
    const int saved = dc->saveDC();
    dc->setTextColor(enabled_ ? textColour_ : kDisabledText);
    dc->setBkMode(platform::TRANSPARENT);
    if (font_) dc->selectObject(font_);
    // Both the normal and the pressed picture are needed, else the coloured plate is drawn. An
    // enabled pressed button takes the pressed picture first, then a checked one the pushed
    // picture, or the normal one if there is no pushed picture. A disabled button does not get the
    // pressed picture.
    if (pressedBitmap_ && normalBitmap_) {
        const platform::BitmapRef& look = pressed_ && enabled_ ? pressedBitmap_
                                          : checked_           ? (pushedBitmap_ ? pushedBitmap_ : normalBitmap_)
                                                               : normalBitmap_;
        blit(dc, look, x_, y_, cx_, cy_, 0);
    } else {
        drawPlate(dc, getRect(), pressed_ ? pressedColour_ : releasedColour_, borderColour_);
    }
    // Drawn at the icon's own size, not the control's. The mask is copied with the icon's width
    // and height, so it should be at least as large; SRCAND combines the bits, so white mask
    // pixels leave the icon as it is and black ones turn it black.
    if (iconBitmap_) {
        const std::int32_t ix = x_ + iconPosition_.x;
        const std::int32_t iy = y_ + iconPosition_.y;
        blit(dc, iconBitmap_, ix, iy, iconBitmap_->width(), iconBitmap_->height(), 0);
        // The mask greys the icon of a disabled button.
        if (!enabled_ && maskBitmap_)
            blit(dc, maskBitmap_, ix, iy, iconBitmap_->width(), iconBitmap_->height(), 0, platform::SRCAND);
    }
    if (!caption_.isEmpty()) {
        // Moves the caption area from control to page coordinates: a control at (50, 20) with an
        // area from (10, 5) to (90, 35) draws between (60, 25) and (140, 55). Long captions wrap
        // at words and start at the top of that area.
        Rect area{x_ + captionRect_.left, y_ + captionRect_.top, x_ + captionRect_.right, y_ + captionRect_.bottom};
        dc->drawText(static_cast<const char16_t*>(caption_), area,
                     platform::DT_CENTER | platform::DT_WORDBREAK | platform::DT_NOPREFIX);
    }
    dc->restoreDC(saved);
}

}  // namespace device
