#include "platform/window/clipboard.h"

#include "platform/gfx/qt_bridge.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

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

namespace {

QString formatName(std::string_view format) {
    return QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size()));
}

}  // namespace

bool setClipboardData(std::string_view format, std::span<const std::uint8_t> bytes) {
    ensureGuiApplication();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    auto* data = new QMimeData;
    data->setData(formatName(format),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    clipboard->setMimeData(data);  // the clipboard owns it now
    return true;
}

bool hasClipboardData(std::string_view format) {
    ensureGuiApplication();
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasFormat(formatName(format));
}

bool getClipboardData(std::string_view format, std::vector<std::uint8_t>& out) {
    if (!hasClipboardData(format)) return false;
    const QByteArray bytes = QGuiApplication::clipboard()->mimeData()->data(formatName(format));
    out.assign(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
               reinterpret_cast<const std::uint8_t*>(bytes.constData()) + bytes.size());
    return true;
}

}  // namespace platform
