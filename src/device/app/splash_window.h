#pragma once
// The full-screen window shown while the program starts and again while it
// closes: the splash picture made for the screen size, centred on white, with
// one line of status text in the picture's bottom right corner.

#include <cstdint>
#include <memory>

#include "base/text/cp_string.h"
#include "platform/window/screen_host.h"
#include "platform/window/window.h"

namespace device {

class CPSplashWnd : public platform::Window {
public:
    static constexpr char16_t kTitle[] = u"Splash Wendar";
    static constexpr platform::Color kTextColour = platform::rgb(100, 100, 100);

    /// Stores the text and creates the window; without a picture for the screen there is no window.
    explicit CPSplashWnd(const char16_t* text = u"");
    /// Releases the picture and destroys the window.
    ~CPSplashWnd() override;

    /// Replaces the status text and repaints at once; nothing without a window.
    void setText(const char16_t* text);
    const base::CPString& getText() const { return text_; }
    /// "Splash\Splash<W>x<H>.jpg" of the program folder.
    static base::CPString pictureName(std::int32_t screenWidth, std::int32_t screenHeight);
    platform::Point pictureOrigin() const { return {left_, top_}; }

    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;

private:
    void create();
    void paint(platform::DeviceContext& dc);
    /// Paints the window and puts it on the screen now: the start that shows it runs no loop meanwhile.
    void present();

    base::CPString pictureName_;
    platform::BitmapRef picture_;
    std::int32_t screenWidth_ = 0, screenHeight_ = 0;
    std::int32_t pictureWidth_ = 0, pictureHeight_ = 0;
    std::int32_t left_ = 0, top_ = 0;
    base::CPString text_;
    std::unique_ptr<platform::ScreenHost> host_;
};

}  // namespace device
