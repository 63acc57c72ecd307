#pragma once

// The desktop's clipboard, as far as the programs put pictures and metafiles on it.

#include "platform/gfx/bitmap.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

/// Puts a copy of the picture on the clipboard; false when there is no clipboard to take it.
bool setClipboardBitmap(const Bitmap& picture);
/// The picture on the clipboard, as 32-bit pixels; null when it holds none.
BitmapRef getClipboardBitmap();

/// Puts bytes on the clipboard under a named format (a media type), in place of what it held; false when there
/// is no clipboard to take them.
bool setClipboardData(std::string_view format, std::span<const std::uint8_t> bytes);
/// Whether the clipboard holds data of the format.
bool hasClipboardData(std::string_view format);
/// The clipboard's bytes of the format; false when it holds none.
bool getClipboardData(std::string_view format, std::vector<std::uint8_t>& out);

}  // namespace platform
