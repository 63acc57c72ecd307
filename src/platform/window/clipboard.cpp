#include "platform/window/clipboard.h"

#include "platform/gfx/qt_bridge.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <cstring>

namespace platform {

bool setClipboardBitmap(const Bitmap& picture) {
    ensureGuiApplication();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    // The wrapped image shares the bitmap's pixels; the clipboard keeps a copy of its own.
    clipboard->setImage(wrapBitmapConst(picture).copy());
    return true;
}

BitmapRef getClipboardBitmap() {
    ensureGuiApplication();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return nullptr;
    const QImage image = clipboard->image().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return nullptr;
    BitmapRef out;
    if (!Bitmap::create(image.width(), image.height(), Bitmap::Format::Rgb32, out) || !out) return nullptr;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out->row(y), image.constScanLine(y), static_cast<std::size_t>(image.width()) * 4);
    return out;
}

}  // namespace platform
