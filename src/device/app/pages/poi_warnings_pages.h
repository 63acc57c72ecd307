#pragma once
// The pages that choose what the driver is warned of. The warnings page lists the POI searcher's chosen
// categories in their order; categories can be added from those with points on this device, removed and moved,
// and each row's distances, angle, speed and repeat are set on the warning settings page. The page works on
// copies: only its Accept hands the list to the searcher, which stores it and searches again. Categories of
// user points and categories that are only shown are not listed and keep their places in the searcher's order.

#include <cstdint>
#include <span>
#include <vector>

#include "device/app/pages/list_page.h"
#include "device/search/poi_searcher.h"
#include "device/ui/button.h"
#include "device/ui/list_box.h"
#include "device/ui/list_items.h"
#include "device/ui/page.h"
#include "device/ui/spin_button.h"
#include "device/ui/text_controls.h"

namespace device {

inline constexpr int kPOIWarningsPageId = 72;
inline constexpr int kPOIWarningSettingsPageId = 73;

/// A row of the warnings list: a copy of its category and the index it has in the searcher's chosen list (-1 for
/// a category added on the page).
using CPPOIWarningsListItem = CPCategoryListItem;

class CPPOIWarningsPg : public CPQVPage {
public:
    static constexpr std::int32_t kCmdAccept = 2014;
    /// What the page waits for when it is shown again.
    enum : int { kIdle = 0, kChoosingCategory = 1, kEditingSettings = 2 };

    CPPOIWarningsPg();
    ~CPPOIWarningsPg() override;

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onCommand(std::int32_t command) override;
    int getStateText(char* buffer, int size) override;

    /// The rows from the searcher's chosen categories; the others are kept aside with their places.
    void fillList();
    /// Offers the categories with points on this device that no row holds yet.
    void fillAddChoices();
    /// Hands the rows and the categories kept aside to the searcher, which saves them and searches again.
    void apply();
    /// Opens the settings page on a row's category (none: the page changes nothing).
    void openSettings(CPPOISearcherCategory* category);

    void onAddSetting();
    void onDelSetting();
    void onMoveUp();
    void onMoveDown();
    void onDoubleTap();

    CPTextListBox& getChosenList() { return list_; }
    CPChoiceButton& getAddChoice() { return addSetting_; }
    CPPOIWarningsListItem* getRow(std::int32_t index) const;

private:
    struct SPHiddenCategory {
        CPPOISearcherCategory category;
        std::size_t index;
    };

    /// Exchanges the selected row with its neighbour and selects it where it went.
    void swapSelected(std::int32_t with);
    /// Appends a row for the catalogue's category, with its kind's defaults; null for an index beyond it.
    CPPOIWarningsListItem* addRowFromCatalogue(std::int32_t availableIndex);

    CPTextListBox list_;
    CPButton moveUp_, moveDown_, delSetting_;
    CPChoiceButton addSetting_;
    CPStatic title_;
    std::vector<SPHiddenCategory> hidden_;
    int waitingFor_ = kIdle;
};

/// One value control of the settings page: its skin name, the field of the category it edits and its choices.
struct SPWarningValueControl {
    const char16_t* name;
    float CPPOISearcherCategory::*field;
    std::span<const std::int32_t> values;
    int view;
};

class CPPOIWarningSettingsPg : public CPQVPage {
public:
    static constexpr std::int32_t kCmdAccept = 2014;
    static constexpr int kViewCount = 3;
    static constexpr int kRepeatView = 1;
    static constexpr std::size_t kValueControls = 7;

    CPPOIWarningSettingsPg();
    ~CPPOIWarningSettingsPg() override;

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onCommand(std::int32_t command) override;
    int getStateText(char* buffer, int size) override;

    /// Shows the category's values, each as the largest choice not above it; the page edits the category itself.
    void setCategory(CPPOISearcherCategory* category);
    /// Shows the controls of the current view and hides the others.
    void updateView();
    /// The chosen values become the category's.
    void accept();

    static std::span<const SPWarningValueControl> valueControls();
    CPSpinButton& getValue(std::size_t index) { return values_[index]; }
    CPCheckBox& getRepeat() { return repeat_; }
    int getView() const { return view_; }

private:
    CPPOISearcherCategory* category_ = nullptr;
    int view_ = 0;
    CPSpinButton values_[kValueControls];
    CPStatic labels_[kValueControls];
    CPCheckBox repeat_;
    CPStatic title_;
};

}  // namespace device
