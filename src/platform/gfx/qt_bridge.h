#pragma once

// How the platform's graphics libraries reach the toolkit that draws for them.
// Only their own sources use this; the types are declared, not included, so
// that no toolkit header reaches the code above the platform layer.

#include "platform/gfx/bitmap.h"
#include "platform/gfx/drawing_objects.h"
#include "platform/gfx/region.h"

#include <functional>

class QImage;
class QFont;
class QRegion;
class QPainter;

namespace platform {

/// Makes sure the toolkit's application object exists (fonts and windows need it).
/// The first call makes it, on the calling thread; later calls do nothing.
void ensureGuiApplication();

/// A toolkit image over the bitmap's own pixels (no copy); valid while the bitmap lives.
QImage wrapBitmap(Bitmap& bitmap);
QImage wrapBitmapConst(const Bitmap& bitmap);

/// The toolkit font of a font.
const QFont& qtFont(const Font& font);

const QRegion& qtRegion(const Region& region);
QRegion& qtRegion(Region& region);

class DeviceContext;
/// Runs toolkit drawing straight on the context's bitmap, in its coordinates and clip;
/// false when no bitmap is selected.
bool paintDirect(DeviceContext& dc, const std::function<void(QPainter&)>& draw);

}  // namespace platform
