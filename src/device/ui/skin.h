#pragma once
// The skin of the device user interface for one screen size, read from its
// XML file: the pages with their controls and states, the bottom toolbars and
// backgrounds that states name, the layout of the generic menu pages and the
// named constants that control places and sizes are written over.

#include "base/text/cp_string.h"
#include "device/ui/skin_access.h"
#include "device/ui/skin_value.h"
#include "platform/gfx/drawing_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace device {

/// A page background: a picture tiled over the page, or a colour.
struct SPSkinBackground {
    base::CPString name;
    /// Empty for a colour background.
    std::u16string image;
    platform::Color colour = 0;
};

/// A bottom bar of buttons; its controls are the buttons.
struct SPSkinToolbar {
    base::CPString name;
    std::u16string image;
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    platform::Color colour = 0;
    std::vector<std::unique_ptr<SPSkinControl>> controls;
};

/// One state of a page: the bar and the background shown while in it.
struct SPSkinState {
    /// A toolbar of the same skin, or null.
    const SPSkinToolbar* toolbar = nullptr;
    /// A copy of the named background, or null.
    std::unique_ptr<SPSkinBackground> background;
};

struct SPSkinPage {
    base::CPString name;
    std::vector<std::unique_ptr<SPSkinControl>> controls;
    /// State n of the page is its n-th State element.
    std::vector<std::unique_ptr<SPSkinState>> states;

    /// Null when the index is not below the number of controls.
    SPSkinControl* getControl(std::size_t index) const;
    /// The first control of both that class and that name; null when none.
    SPSkinControl* findControl(const char16_t* className, const char16_t* name) const;
};

/// The grid of buttons of the generic menu pages.
struct SPSkinMenu {
    std::int32_t cols = 0;
    std::int32_t rows = 0;
    std::u16string normalImage;
    std::u16string pressedImage;
    std::u16string disabledImage;
    /// The look of a checked switch.
    std::u16string pushedImage;
    std::int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    platform::Size size;
    platform::Point position;
    platform::Point imagePosition;
    platform::Point textPosition;
};

class SPSkin {
public:
    explicit SPSkin(const char16_t* name);
    ~SPSkin();
    SPSkin(const SPSkin&) = delete;
    SPSkin& operator=(const SPSkin&) = delete;

    /// Reads the file made for a screen of width x height: false when it cannot
    /// be opened, is not well-formed XML or has no Skin element. Whatever else
    /// is wrong in it is skipped and noted in `getProblems`.
    bool load(const char16_t* path, std::int32_t width, std::int32_t height);
    /// Sets "PX" and "PY" to the size in skin units (divided by the multiplier,
    /// plus the remainder), so that expressions see the page being laid out.
    void setScreenSize(std::int32_t width, std::int32_t height);

    const SPSkinPage* findPage(const char16_t* name) const;
    const SPSkinToolbar* findToolbar(const char16_t* name) const;
    const SPSkinBackground* findBackground(const char16_t* name) const;

    const base::CPString& getName() const { return name_; }
    std::int32_t getWidth() const { return width_; }
    std::int32_t getHeight() const { return height_; }
    std::int32_t getMultiplier() const { return multiplier_; }
    const SPSkinConstants& getConstants() const { return constants_; }
    const std::vector<std::unique_ptr<SPSkinPage>>& getPages() const { return pages_; }
    const std::vector<std::unique_ptr<SPSkinToolbar>>& getToolbars() const { return toolbars_; }
    const std::vector<std::unique_ptr<SPSkinBackground>>& getBackgrounds() const { return backgrounds_; }
    SPSkinMenu* getMenu() const { return menu_.get(); }
    /// What the reader skipped, one line each: "file:line: what".
    const std::vector<std::u16string>& getProblems() const { return problems_; }

private:
    friend class SPSkinReader;

    base::CPString name_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::unique_ptr<SPSkinPage>> pages_;
    std::vector<std::unique_ptr<SPSkinToolbar>> toolbars_;
    std::unique_ptr<SPSkinMenu> menu_;
    std::vector<std::unique_ptr<SPSkinBackground>> backgrounds_;
    SPSkinConstants constants_;
    std::int32_t multiplier_ = 1;
    std::vector<std::u16string> problems_;
};

}  // namespace device
