#pragma once
// The bottom button bar of a page: it draws the buttons of the page state's
// model, shows a pressed button while the stylus is down and sends the
// button's command to the page view when the stylus is released.

#include "base/text/cp_string.h"
#include "device/ui/control.h"
#include "platform/window/window.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace device {

/// The buttons of one page state's toolbar, as the skin lays them out.
struct SPToolbarModel {
    static constexpr int kMaxButtons = 10;

    struct SPButtonGeometry {
        std::int32_t x = 0, y = 0, cx = 0, cy = 0;
        std::int32_t shift = 0;  // keeps the designed bar centred on a wider page
    };

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t designWidth = 0;
    std::array<std::int32_t, kMaxButtons> commandIds{};
    std::array<std::int32_t, kMaxButtons> enabled{};
    std::array<SPButtonGeometry, kMaxButtons> geometry{};
    std::int32_t declaredCount = 0;
    std::int32_t buttonCount = 0;
    std::array<base::CPString, kMaxButtons> normalImages;
    std::array<base::CPString, kMaxButtons> pressedImages;
    base::CPString imageName;
    platform::Color colour = 0;

    void init(std::int32_t declared, std::int32_t barWidth, std::int32_t barHeight, const char16_t* image,
              platform::Color barColour);
    /// False when the bar is full.
    bool addButton(std::int32_t commandId, const char16_t* normalImage, const char16_t* pressedImage, std::int32_t x,
                   std::int32_t y, std::int32_t cx, std::int32_t cy);
    void setSize(std::int32_t barWidth, std::int32_t barHeight);
};

class CPToolbar : public CPControl {
public:
    explicit CPToolbar(platform::Window* pageWindow);

    void setModel(SPToolbarModel* model);
    SPToolbarModel* getModel() const { return model_; }
    void setCommandEnabled(std::int32_t commandId, bool enable);
    void enableAllCommands();
    void refreshEnabledFlags();

    void onLButtonDown(std::int32_t x, std::int32_t y) override;
    void onLButtonUp(std::int32_t x, std::int32_t y) override;
    void draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) override;
    void setRect(const platform::Rect& rect) override;

    /// The page view's window, which receives the buttons' commands; one for the process, as the view is, and read
    /// by toolbars on the busy thread too.
    static void setCommandWindow(platform::Window* window);

private:
    /// The button under a point relative to the bar, or -1.
    int buttonAt(std::int32_t x, std::int32_t y) const;
    /// Draws a button's image straight into the page window.
    void drawButtonLook(int button, const base::CPString& image);

    SPToolbarModel* model_ = nullptr;
    platform::Window* pageWindow_;
    std::vector<std::int32_t> disabled_;
};

}  // namespace device
