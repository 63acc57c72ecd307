#pragma once
// What the controls need of the skin and of the shared picture store: the
// place and size of a skin entry, the screen-size class, and pictures by name.
// The skin model and the image cache fill these in when they start.

#include "platform/gfx/bitmap.h"
#include "platform/gfx/drawing_types.h"

#include <mutex>

namespace device {

/// The skin entry of one control: its place and size, already evaluated
/// against the skin's constants and multiplier.
struct SPSkinControl {
    virtual ~SPSkinControl() = default;
    virtual platform::Point getPosition() const = 0;
    virtual platform::Size getSize() const = 0;
};

/// Pictures shared by name; every acquire is matched by a release.
class CPImageSource {
public:
    virtual ~CPImageSource() = default;
    virtual platform::BitmapRef acquireImage(const char16_t* name) = 0;
    virtual void releaseImage(const char16_t* name) = 0;
};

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
