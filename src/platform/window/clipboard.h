#pragma once

// The desktop's clipboard, as far as the programs put pictures on it.

#include "platform/gfx/bitmap.h"

namespace platform {

/// Puts a copy of the picture on the clipboard; false when there is no clipboard to take it.
bool setClipboardBitmap(const Bitmap& picture);
/// The picture on the clipboard, as 32-bit pixels; null when it holds none.
BitmapRef getClipboardBitmap();

}  // namespace platform
