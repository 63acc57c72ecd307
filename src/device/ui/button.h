#pragma once
// Controls that react to taps: the push button, the check box and the image
// button of the menu pages.

#include "base/text/cp_string.h"
#include "device/ui/control.h"

#include <cstdint>

namespace device {

/// Draws `caption` into `rect` with one of the ten skin alignments (9 draws nothing). A caption that is `plain`
/// is drawn as it stands; otherwise an '&' marks the next letter, as in the skin's texts.
void drawAlignedCaption(platform::DeviceContext* dc, const base::CPString& caption, platform::Rect rect,
                        std::int32_t align, bool plain = false);

/// A push button from a two-frame strip (released left, pressed right) or a
/// coloured rectangle, with a caption.
class CPButton : public CPControl {
public:
    CPButton();
    ~CPButton() override;

    /// An empty text leaves the caption as it is.
    void setText(const char16_t* text);
    const base::CPString& getText() const { return caption_; }
    const base::CPString& getImageName() const { return imageName_; }
    void setImageName(const char16_t* name) { imageName_ = name; }
    bool isPressed() const { return pressed_; }
    /// Takes the other button's image name, caption, colours and font (a hidden template's look).
    void copyAppearance(const CPButton& other);
    /// Replaces the caption as it stands (no translation); an empty text empties it.
    void setCaption(const base::CPString& caption);
    /// A caption that shows a character or a name as it stands, such as a key of the on-screen keyboard: an '&'
    /// in it is drawn, not taken as a mark.
    void setPlainCaption(bool plain) { plainCaption_ = plain; }

    void applySkin(const SPSkinControl* entry) override;
    void onLButtonDown(std::int32_t x, std::int32_t y) override;
    void onLButtonUp(std::int32_t x, std::int32_t y) override;
    void onMouseMove(std::int32_t x, std::int32_t y) override;
    void draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) override;
    void onHide() override;
    void onShow(platform::DeviceContext* dc) override;

private:
    bool looksChangeWhenPressed() const;

    base::CPString imageName_;
    base::CPString caption_;
    platform::Color textColour_ = platform::rgb(0, 0, 63);
    platform::Color borderColour_ = platform::rgb(0, 0, 0);
    platform::Color pressedColour_ = platform::rgb(127, 127, 127);
    platform::Color releasedColour_ = platform::rgb(63, 63, 63);
    std::int32_t fontWeight_ = 500;
    std::int32_t fontHeight_ = 20;
    base::CPString fontName_;
    std::int32_t align_ = 0;
    platform::BitmapRef image_;
    platform::FontRef font_;
    bool pressed_ = false;
    bool plainCaption_ = false;
};

/// A two-frame picture (checked left, unchecked right) with a caption; every
/// release flips it.
class CPCheckBox : public CPControl {
public:
    CPCheckBox();
    ~CPCheckBox() override;

    void setChecked(bool checked);
    bool isChecked() const { return checked_; }
    const base::CPString& getText() const { return caption_; }

    void applySkin(const SPSkinControl* entry) override;
    void onLButtonUp(std::int32_t x, std::int32_t y) override;
    void draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) override;

private:
    base::CPString imageName_;
    base::CPString caption_;
    platform::Color textColour_ = platform::rgb(255, 255, 255);
    std::int32_t fontWeight_ = 700;
    std::int32_t fontHeight_ = 20;
    base::CPString fontName_;
    bool checked_ = false;
};

/// The image button of the menu pages: normal, pressed, pushed (checked) and
/// disabled looks, an icon and a wrapped caption; optionally a toggle.
class CPMenuButton : public CPControl {
public:
    /// The image names of the entry's looks.
    struct SPImages {
        base::CPString normal;
        base::CPString pressed;
        base::CPString disabledMask;
        base::CPString pushed;
        base::CPString icon;
    };

    CPMenuButton();
    ~CPMenuButton() override;

    /// Translated, without invalidating (for building the menu).
    void setText(const char16_t* text);
    void setCaption(const char16_t* text);
    const base::CPString& getCaption() const { return caption_; }
    void setChecked(bool checked);
    bool isChecked() const { return checked_; }
    void setToggle(bool toggle) { toggle_ = toggle; }
    bool isToggle() const { return toggle_; }
    void setToggleAllowed(bool allowed) { toggleAllowed_ = allowed; }
    bool isToggleAllowed() const { return toggleAllowed_; }
    bool isPressed() const { return pressed_; }
    SPImages& images() { return images_; }
    /// The entry's Text place and size and Image place, relative to the control.
    void setCaptionRect(const platform::Rect& rect) { captionRect_ = rect; }
    void setIconPosition(platform::Point position) { iconPosition_ = position; }

    void applySkin(const SPSkinControl* entry) override;
    void onLButtonDown(std::int32_t x, std::int32_t y) override;
    void onLButtonUp(std::int32_t x, std::int32_t y) override;
    void onMouseMove(std::int32_t x, std::int32_t y) override;
    void draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) override;
    void onHide() override;
    void onShow(platform::DeviceContext* dc) override;

private:
    platform::BitmapRef pressedBitmap_, maskBitmap_, normalBitmap_, pushedBitmap_, iconBitmap_;
    platform::FontRef font_;
    bool pressed_ = false;
    bool toggle_ = false;
    bool toggleAllowed_ = true;
    bool checked_ = false;
    base::CPString caption_;
    SPImages images_;
    platform::Color releasedColour_ = platform::rgb(255, 255, 255);
    platform::Color pressedColour_ = platform::rgb(0, 0, 0);
    platform::Color borderColour_ = platform::rgb(255, 0, 0);
    platform::Color textColour_ = platform::rgb(0, 0, 255);
    std::int32_t fontWeight_ = 0;
    std::int32_t fontHeight_ = 25;
    base::CPString fontName_;
    platform::Rect captionRect_;  // relative to the control
    platform::Point iconPosition_;
};

}  // namespace device
