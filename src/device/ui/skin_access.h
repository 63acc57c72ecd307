#pragma once
// What the controls need of the skin and of the shared picture store: the
// place and size of a skin entry, the screen-size class, and pictures by name.
// The skin model and the image cache fill these in when they start.

#include "base/text/cp_string.h"
#include "device/ui/skin_value.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/drawing_objects.h"
#include "platform/gfx/drawing_types.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace device {

/// The Text part of a skin entry: its value (a message key or plain text)
/// and the font and colour it is drawn with. Unset colours are 0xFFFFFFFF;
/// the skin reader starts its texts at colour 0, weight 400 and height 8.
struct SPSkinText {
    base::CPString value;
    base::CPString fontName;
    std::int32_t fontWeight = 0;
    std::int32_t fontHeight = 0;
    platform::Color colour = 0xFFFFFFFFu;
    /// The Text's own Position and Size, relative to the control, when given.
    bool hasPosition = false;
    platform::Point position;
    bool hasSize = false;
    platform::Size size;

    void setPosition(std::int32_t x, std::int32_t y) {
        hasPosition = true;
        position = {x, y};
    }
    void setSize(std::int32_t cx, std::int32_t cy) {
        hasSize = true;
        size = {cx, cy};
    }
};

class SPSkin;

/// The skin entry of one control, as a skin file describes it. Controls read
/// it through the accessors; each kind reads only the values that exist for
/// it, and an accessor given a fallback answers it when the file left the
/// value out. Place and size are expressions, evaluated at every read against
/// the owning skin's constants and multiplied by its multiplier.
class SPSkinControl {
public:
    static constexpr platform::Color kUnset = 0xFFFFFFFFu;

    SPSkinControl() = default;
    explicit SPSkinControl(const SPSkin* skin) : skin_(skin) {}
    virtual ~SPSkinControl();
    SPSkinControl(const SPSkinControl&) = delete;
    SPSkinControl& operator=(const SPSkinControl&) = delete;

    /// (0, 0) without a Position.
    virtual platform::Point getPosition() const;
    /// (0, 0) without a Size; a negative extent becomes 0.
    virtual platform::Size getSize() const;
    /// Null when the entry has no Text part.
    virtual const SPSkinText* getText() const { return text_.get(); }
    virtual const char16_t* getImageFile() const { return image_.c_str(); }
    /// True when the entry names a transparent colour (the key itself is always magenta).
    virtual bool hasTransparentColour() const { return hasTransparentColour_; }
    /// The Image's Position relative to the control; false when not given.
    virtual bool getImagePosition(platform::Point& out) const;
    /// The image of a named look ("normal", "pressed", "pushed", "disabled"); empty when none.
    virtual const char16_t* getStateImage(const char16_t* state) const;
    virtual std::int32_t getAlign(std::int32_t fallback) const { return hasAlign_ ? align_ : fallback; }
    virtual platform::Color getColor(platform::Color fallback) const { return pick(colour_, fallback); }
    virtual std::int32_t getRoundness(std::int32_t fallback) const { return hasRoundness_ ? roundness_ : fallback; }
    /// The number of visible rows of a list.
    virtual std::int32_t getItemsCount(std::int32_t fallback) const { return hasItems_ ? itemCount_ : fallback; }
    virtual platform::Color getBorderColor(platform::Color fallback) const { return pick(borderColour_, fallback); }
    virtual platform::Color getPressedColor(platform::Color fallback) const { return pick(pressedColour_, fallback); }
    virtual platform::Color getReleasedColor(platform::Color fallback) const { return pick(releasedColour_, fallback); }

    const base::CPString& getClass() const { return class_; }
    const base::CPString& getName() const { return name_; }
    const base::CPString& getHint() const { return hint_; }
    SPSkinText* getTextRecord() { return text_.get(); }
    platform::Color getTransparentColour() const { return transparentColour_; }
    const SPSkin* getSkin() const { return skin_; }

    // Completion of menu buttons from the skin's menu layout.
    void setSize(std::int32_t cx, std::int32_t cy);
    void setImagePosition(std::int32_t x, std::int32_t y);
    void setNormalImage(const char16_t* file) { normalImage_ = file ? file : u""; }
    void setPressedImage(const char16_t* file) { pressedImage_ = file ? file : u""; }
    void setDisabledImage(const char16_t* file) { disabledImage_ = file ? file : u""; }
    void setPushedImage(const char16_t* file) { pushedImage_ = file ? file : u""; }

private:
    friend class SPSkinReader;
    static platform::Color pick(platform::Color value, platform::Color fallback) {
        return value == kUnset ? fallback : value;
    }
    std::int32_t multiplier() const;

    base::CPString class_;
    base::CPString name_;
    std::unique_ptr<SPSkinText> text_;
    mutable std::unique_ptr<SPSkinValuePair> position_;
    mutable std::unique_ptr<SPSkinValuePair> size_;
    std::u16string image_;
    bool hasImagePosition_ = false;
    platform::Point imagePosition_;
    std::u16string normalImage_;
    std::u16string pressedImage_;
    std::u16string pushedImage_;
    std::u16string disabledImage_;
    platform::Color releasedColour_ = kUnset;
    platform::Color pressedColour_ = kUnset;
    platform::Color borderColour_ = kUnset;
    platform::Color colour_ = kUnset;
    platform::Color transparentColour_ = kUnset;
    bool hasTransparentColour_ = false;
    std::int32_t roundness_ = 2;
    bool hasRoundness_ = false;
    std::int32_t align_ = 0;
    bool hasAlign_ = false;
    base::CPString hint_;
    std::int32_t itemCount_ = 3;
    bool hasItems_ = false;
    const SPSkin* skin_ = nullptr;
};

/// Pictures and fonts shared by name; every acquire is matched by a release.
class CPImageSource {
public:
    virtual ~CPImageSource() = default;
    virtual platform::BitmapRef acquireImage(const char16_t* name) = 0;
    virtual void releaseImage(const char16_t* name) = 0;
    /// An empty face gives no font.
    virtual platform::FontRef acquireFont(const char16_t* face, std::int32_t weight, std::int32_t height);
    virtual void releaseFont(const char16_t* face, std::int32_t weight, std::int32_t height);
};

/// The picture of `name` from the process-wide source, or none; and its release.
platform::BitmapRef acquireImage(const char16_t* name);
void releaseImage(const char16_t* name);
/// A font of the face, weight and height (from the source when one is set).
platform::FontRef acquireFont(const char16_t* face, std::int32_t weight, std::int32_t height);
void releaseFont(const char16_t* face, std::int32_t weight, std::int32_t height);
/// A font made for one drawing only, with ClearType quality; none for an empty face.
platform::FontRef makeFont(const char16_t* face, std::int32_t weight, std::int32_t height);

/// The process-wide picture source; null (no pictures) until one is set.
CPImageSource* imageSource();
/// One for the process: the skin's images are read through the one image cache, from the busy thread too.
void setImageSource(CPImageSource* source);

/// The client size of the application's main window, as the main frame last
/// stored it; the device screen's width or height where it has stored none
/// (0 without a device).
platform::Size screenClientSize();
void setScreenClientSize(std::int32_t width, std::int32_t height);

/// True when the larger side of the main window is at least 480 pixels;
/// worked out on the first call and kept for the run.
bool isHighResolution();
/// The same test on a given size.
bool isHighResolutionSize(platform::Size size);
/// Fixes the answer of `isHighResolution` (start-up and tests).
void setHighResolution(bool high);

/// The lock that guards drawing into the shared offscreen context and the
/// picture and font caches; re-entrant. One for the process, as what it guards is.
std::recursive_mutex& uiDrawingLock();

}  // namespace device
