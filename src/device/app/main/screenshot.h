#pragma once
// Writes what the screen shows into a PNG file, for unattended runs that
// check the program's pages without a display.

#include <string>

#include "platform/gfx/bitmap.h"

/// False when the bitmap is empty or the file cannot be written.
bool writePng(const platform::Bitmap& bitmap, const std::string& path);
