#pragma once
// What the controls need of the skin and of the shared picture store: the
// place and size of a skin entry, the screen-size class, and pictures by name.
// The skin model and the image cache fill these in when they start.

#include "platform/gfx/bitmap.h"
#include "platform/gfx/drawing_objects.h"
#include "platform/gfx/drawing_types.h"

#include <cstdint>
#include <mutex>

namespace device {

/// The Text part of a skin entry: its value (a message key or plain text)
/// and the font and colour it is drawn with. Unset colours are 0xFFFFFFFF.
struct SPSkinText {
    const char16_t* value = u"";
    const char16_t* fontName = u"";
    std::int32_t fontWeight = 0;
    std::int32_t fontHeight = 0;
    platform::Color colour = 0xFFFFFFFFu;
    /// The Text's own Position and Size, relative to the control, when given.
    bool hasPosition = false;
    platform::Point position;
    bool hasSize = false;
    platform::Size size;
};

/// The skin entry of one control: its place and size (already evaluated
/// against the skin's constants and multiplier) and the values the control
/// kinds read. A kind reads only the values that exist for it.
struct SPSkinControl {
    virtual ~SPSkinControl() = default;
    virtual platform::Point getPosition() const = 0;
    virtual platform::Size getSize() const = 0;
    /// Null when the entry has no Text part.
    virtual const SPSkinText* getText() const { return nullptr; }
    virtual const char16_t* getImageFile() const { return u""; }
    /// True when the entry names a transparent colour (the key itself is always magenta).
    virtual bool hasTransparentColour() const { return false; }
    /// The Image's Position relative to the control; false when not given.
    virtual bool getImagePosition(platform::Point&) const { return false; }
    /// The image of a named look ("normal", "pressed", "pushed"); empty when none.
    virtual const char16_t* getStateImage(const char16_t*) const { return u""; }
    virtual std::int32_t getAlign(std::int32_t fallback) const { return fallback; }
    virtual platform::Color getColor(platform::Color fallback) const { return fallback; }
    virtual std::int32_t getRoundness(std::int32_t fallback) const { return fallback; }
    /// The number of visible rows of a list.
    virtual std::int32_t getItemsCount(std::int32_t fallback) const { return fallback; }
    virtual platform::Color getBorderColor(platform::Color fallback) const { return fallback; }
    virtual platform::Color getPressedColor(platform::Color fallback) const { return fallback; }
    virtual platform::Color getReleasedColor(platform::Color fallback) const { return fallback; }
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
void setImageSource(CPImageSource* source);

/// True when the larger side of the main window is at least 480 pixels.
bool isHighResolution();
void setHighResolution(bool high);

/// The lock that guards drawing into the shared offscreen context and the
/// picture and font caches; re-entrant.
std::recursive_mutex& uiDrawingLock();

}  // namespace device
