#pragma once
// A value between a left and a right arrow; a tap on an arrow steps it down
// or up. The value is an index into a list of texts, or a number in a range.

#include "base/text/cp_string.h"
#include "device/ui/control.h"

#include <cstdint>
#include <vector>

namespace device {

class CPSpinButton : public CPControl {
public:
    enum : std::int32_t { kModeList = 0, kModeRange = 1 };

    CPSpinButton();
    ~CPSpinButton() override;

    void setRange(std::int32_t mode, std::int32_t minimum, std::int32_t maximum, std::int32_t step);
    /// List mode: appends the translated text; answers its index (0 in range mode, nothing added).
    std::int32_t addItem(const char16_t* text);
    void removeAllItems();
    /// Out-of-range values are answered with the nearest limit and change nothing.
    std::int32_t setValue(std::int32_t value);
    std::int32_t getValue() const;
    base::CPString getText() const;
    base::CPString getItemText(std::int32_t index) const;
    void selectText(const char16_t* text);
    void setItemText(std::int32_t index, const char16_t* text);
    void setItemData(std::int32_t index, std::int32_t datum);
    std::int32_t getItemData(std::int32_t index) const;
    std::int32_t getCount() const;
    bool isMiddleTapped() const { return middleTapped_; }

    void applySkin(const SPSkinControl* entry) override;
    void onLButtonDown(std::int32_t x, std::int32_t y) override;
    void onLButtonUp(std::int32_t x, std::int32_t y) override;
    void onMouseMove(std::int32_t x, std::int32_t y) override;
    void draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) override;

    // Pages may set the mode and range directly.
    std::int32_t mode = kModeList;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t step = 0;

private:
    bool isList() const { return mode == kModeList; }
    bool validIndex(std::int32_t index) const;
    void releaseArrow(bool& pressed);

    base::CPString imageName_;
    platform::Color textColour_ = platform::rgb(0, 0, 0);
    platform::Color borderColour_ = platform::rgb(0, 0, 0);
    platform::Color backColour_ = platform::rgb(80, 80, 80);
    std::int32_t fontWeight_ = 500;
    std::int32_t fontHeight_ = 20;
    base::CPString fontName_;
    std::int32_t align_ = 1;
    bool leftPressed_ = false;
    bool rightPressed_ = false;
    std::int32_t value_ = 0;
    bool middleTapped_ = false;
    platform::Rect leftArrow_;
    platform::Rect rightArrow_;
    platform::Rect valueArea_;
    std::vector<base::CPString> items_;
    std::vector<std::int32_t> itemData_;
};

}  // namespace device
