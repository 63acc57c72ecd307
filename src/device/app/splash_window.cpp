/*
 * Shows a picture chosen by screen size in a window covering the screen, with status text over it.
 * The constructor does all the setup: it takes the picture from the shared image cache, centres
 * it, creates the window and paints it. Each later setText repaints through present, which ends in
 * windowProc and paint. If the picture or the window fails, the object remains usable but shows
 * nothing, and setText returns early.
 */
#include "device/app/splash_window.h"

#include "device/app/qv_app.h"
#include "device/ui/image_cache.h"
#include "platform/gfx/device_context.h"

namespace device {

CPSplashWnd::CPSplashWnd(const char16_t* text) : text_(text ? text : u"") { create(); }

CPSplashWnd::~CPSplashWnd() {
    if (!pictureName_.isEmpty()) CPImageCache::instance().releaseImage(pictureName_);
    // The host was built on this window, so it goes before the window is destroyed.
    host_.reset();
    if (isCreated()) destroy();
}

base::CPString CPSplashWnd::pictureName(std::int32_t screenWidth, std::int32_t screenHeight) {
    base::CPString name;
    name.format(u"Splash\\Splash%dx%d.jpg", screenWidth, screenHeight);
    return name;
}

void CPSplashWnd::create() {
    const platform::Size screen = screenSize();
    screenWidth_ = screen.cx;
    screenHeight_ = screen.cy;
    pictureName_ = pictureName(screenWidth_, screenHeight_);
    SPImageEntry* entry = CPImageCache::instance().acquireImage(pictureName_);
    if (!entry || !entry->bitmap) return;
    picture_ = entry->bitmap;
    pictureWidth_ = entry->width;
    pictureHeight_ = entry->height;
    if (pictureWidth_ <= 0 || pictureHeight_ <= 0) {
        pictureWidth_ = pictureHeight_ = 0;
        return;
    }
    // Centres the picture: 480 x 272 on an 800 x 480 screen gives left 160 and top 104. A picture
    // larger than the screen gets a negative origin and is cut evenly on both sides.
    left_ = (screenWidth_ - pictureWidth_) / 2;
    top_ = (screenHeight_ - pictureHeight_) / 2;
    if (!Window::create(nullptr, {0, 0, screenWidth_, screenHeight_}, kTitle, true)) return;
    // The whole screen, as the program's own window takes it later.
    host_ = std::make_unique<platform::ScreenHost>(*this, kTitle, false);
    host_->showOnWholeScreen();
    present();
}

void CPSplashWnd::present() {
    invalidateRect(nullptr, true);
    // Has the invalidated window painted now instead of waiting for a message loop; presentNow
    // then brings the result to the screen.
    updateWindow();
    if (host_) host_->presentNow();
}

void CPSplashWnd::setText(const char16_t* text) {
    if (!isCreated()) return;
    text_ = text ? text : u"";
    present();
}

void CPSplashWnd::paint(platform::DeviceContext& dc) {
    auto source = platform::DeviceContext::createCompatible(&dc);
    source->selectObject(picture_);
    dc.bitBlt(left_, top_, pictureWidth_, pictureHeight_, source.get(), 0, 0, platform::SRCCOPY);
    if (text_.isEmpty()) return;
    dc.setTextColor(kTextColour);
    dc.setBkMode(platform::TRANSPARENT);
    const std::u16string_view text(text_.getTextPtr(), static_cast<std::size_t>(text_.getLength()));
    platform::Rect measured{left_, top_, left_ + pictureWidth_ - 2, top_ + pictureHeight_ - 2};
    // DT_CALCRECT draws nothing and only fits the rectangle to the wrapped text. The second call
    // draws at the place worked out from that size: for a picture whose right and bottom edges are
    // 640 and 376, text of 120 x 16 goes to 520, 360, 640, 376.
    dc.drawText(text, measured, platform::DT_WORDBREAK | platform::DT_RIGHT | platform::DT_CALCRECT);
    const std::int32_t right = left_ + pictureWidth_, bottom = top_ + pictureHeight_;
    platform::Rect place{right - measured.width(), bottom - measured.height(), right, bottom};
    dc.drawText(text, place, platform::DT_WORDBREAK | platform::DT_RIGHT);
}

platform::LResult CPSplashWnd::windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    switch (message) {
    case platform::WM_PAINT: {
        platform::PaintStruct ps;
        if (beginPaint(ps)) {
            if (ps.dc && picture_) paint(*ps.dc);
            endPaint(ps);
        }
        return 0;
    }
    case platform::WM_ERASEBKGND:
        // The white default only where the picture leaves screen uncovered.
        if (pictureWidth_ < screenWidth_ || pictureHeight_ < screenHeight_)
            return defWindowProc(message, wParam, lParam);
        // Reports the background as erased, since the picture covers it all; this avoids a white
        // flash before each repaint.
        return 1;
    default:
        return Window::windowProc(message, wParam, lParam);
    }
}

}  // namespace device
