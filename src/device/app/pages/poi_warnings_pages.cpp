/*
 * Runs the two pages on which the driver edits the warning categories: a list to add, delete and
 * reorder them, and a page for the values of one. The list works on copies of the searcher's
 * chosen categories, and the searcher gets the changes when the list is accepted, which replaces
 * its whole set. The settings page writes straight into the category of the row that opened it,
 * through a pointer it is handed before it is shown. A table of names, fields and permitted values
 * drives its value controls for filling, showing and storing alike.
 */
#include "device/app/pages/poi_warnings_pages.h"

#include <utility>

#include "config/translation.h"
#include "device/app/pages/map_page.h"
#include "device/app/route_option_commands.h"
#include "device/engine3d/map_window.h"
#include "device/ui/page_view.h"

namespace device {

namespace {

constexpr char16_t kAddCaption[] = u"APP_POI_ADD_WARNING";

}  // namespace

// ---- the warnings page

CPPOIWarningsPg::CPPOIWarningsPg() { setSkinPageName(u"POIWarnings"); }

CPPOIWarningsPg::~CPPOIWarningsPg() { removeOwnControls(); }

void CPPOIWarningsPg::createControls() {
    addMemberControls({{&list_, u"ChosenCategories"},
                       {&moveUp_, u"MoveUp"},
                       {&moveDown_, u"MoveDown"},
                       {&delSetting_, u"DelSetting"},
                       {&addSetting_, u"AddSetting"},
                       {&title_, u"PageTitle"}});
    CPEventHandlers& events = eventHandlers();
    events.connect(&addSetting_, kEventStylusUp, [this](const SPControlEvent&) { onAddSetting(); });
    events.connect(&delSetting_, kEventStylusUp, [this](const SPControlEvent&) { onDelSetting(); });
    events.connect(&list_, kEventDoubleTap, [this](const SPControlEvent&) { onDoubleTap(); });
    events.connect(&moveUp_, kEventStylusUp, [this](const SPControlEvent&) { onMoveUp(); });
    events.connect(&moveDown_, kEventStylusUp, [this](const SPControlEvent&) { onMoveDown(); });
}

int CPPOIWarningsPg::getStateText(char* buffer, int size) { return writeStateText(buffer, size, "CPPOIWarningsPg"); }

// Going forward, the rows are loaded anew from the searcher, dropping edits that were not applied.
// On a return while a category was being chosen, the choice becomes a new row and its settings
// open at once; other returns leave the rows alone.
int CPPOIWarningsPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    if (forward) {
        fillList();
    } else if (waitingFor_ == kChoosingCategory) {
        const std::int32_t chosen = addSetting_.getSelectedIndex();
        if (chosen >= 0) {
            // The value is read before its entry goes. Text and value are removed at the same
            // position to keep the two in step, and the category cannot be picked a second time.
            const std::int32_t available = addSetting_.getValue(chosen);
            addSetting_.removeText(chosen);
            addSetting_.removeValue(chosen);
            waitingFor_ = kIdle;
            if (CPPOIWarningsListItem* row = addRowFromCatalogue(available)) openSettings(&row->category);
        }
    }
    // Cleared whichever branch ran, so that a later return does not take the same choice again.
    waitingFor_ = kIdle;
    // The choice shows the chosen category, or nothing once it was opened; the button keeps its own caption.
    addSetting_.setCaption(kernel::translate(kAddCaption));
    return result;
}

int CPPOIWarningsPg::onCommand(std::int32_t command) {
    switch (command) {
    case kCmdAccept:
        apply();
        if (CQVView* view = CQVView::s_pView) view->back(0);
        return 1;
    default:
        return list_.scrollByPage(command) ? 1 : 0;
    }
}

CPPOIWarningsListItem* CPPOIWarningsPg::getRow(std::int32_t index) const {
    return dynamic_cast<CPPOIWarningsListItem*>(list_.getItemAt(index));
}

void CPPOIWarningsPg::fillList() {
    list_.removeAllItems();
    hidden_.clear();
    const std::vector<CPPOISearcherCategory>& chosen = CPPOISearcher::getInstance().getChosenCategories();
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const CPPOISearcherCategory& category = chosen[i];
        // These categories get no row but must survive apply(), which empties the searcher first,
        // so a copy is kept with its position in the chosen list.
        if (category.categoryOrigin == 1 || category.categoryType == 2) {
            SPHiddenCategory kept{{}, i};
            kept.category.copyFrom(category);
            hidden_.push_back(std::move(kept));
            continue;
        }
        CPPOIWarningsListItem* row = addCategoryItem(list_);
        row->category.copyFrom(category);
        row->index = static_cast<std::int32_t>(i);
        // Just the row's text is translated; the category keeps its own name, which
        // fillAddChoices() compares with the catalogue.
        row->setText(kernel::translate(category.name));
    }
    // Needs the finished rows, since it leaves out what is already listed.
    fillAddChoices();
    list_.setSelected(-1);
}

void CPPOIWarningsPg::fillAddChoices() {
    addSetting_.clear();
    const std::vector<CPPOISearcherCategoryInfo>& available = CPPOISearcher::getInstance().getAvailableCategories();
    for (std::size_t i = 0; i < available.size(); ++i) {
        const CPPOISearcherCategoryInfo& info = available[i];
        if (info.categoryOrigin == 1 || info.categoryType == 2 || info.hasData == 0) continue;
        bool listed = false;
        for (std::int32_t r = 0; r < list_.getCount() && !listed; ++r) {
            const CPPOIWarningsListItem* row = getRow(r);
            listed = row && row->category.name == info.name && info.hasSameCodes(row->category.featureCodes);
        }
        if (listed) continue;
        addSetting_.addText(kernel::translate(info.name));
        // Choices and catalogue differ in position once an entry is skipped, so the catalogue
        // index is stored: with entry 0 listed and entry 1 not, the first choice holds 1.
        addSetting_.addValue(static_cast<std::int32_t>(i));
    }
}

// Returns null for an index outside the catalogue. The new category exists in its row alone until
// apply() hands it to the searcher.
CPPOIWarningsListItem* CPPOIWarningsPg::addRowFromCatalogue(std::int32_t availableIndex) {
    const std::vector<CPPOISearcherCategoryInfo>& available = CPPOISearcher::getInstance().getAvailableCategories();
    if (availableIndex < 0 || static_cast<std::size_t>(availableIndex) >= available.size()) return nullptr;
    const CPPOISearcherCategoryInfo& info = available[static_cast<std::size_t>(availableIndex)];
    CPPOIWarningsListItem* row = addCategoryItem(list_);
    row->category = info.makeCategory();
    row->setText(kernel::translate(info.name));
    return row;
}

void CPPOIWarningsPg::apply() {
    CPSavingSettings saving;
    CPPOISearcher& searcher = CPPOISearcher::getInstance();
    searcher.removeAllCategories();
    // The categories kept aside go back to their places; the rows fill the others in list order.
    std::size_t row = 0, kept = 0;
    const auto rows = static_cast<std::size_t>(list_.getCount());
    // k is the position being filled. With kept categories at 0 and 3 and rows A, B, C, the order
    // becomes kept, A, B, kept, C. If A is the only row left, the rows have run out at k = 2 and
    // the second kept one follows A directly.
    for (std::size_t k = 0; row < rows || kept < hidden_.size(); ++k) {
        // fillList() collects the kept ones in rising order, so it is enough to look at the next
        // one.
        if (kept < hidden_.size() && (hidden_[kept].index == k || row == rows)) {
            searcher.addCategory(hidden_[kept++].category);
        } else if (const CPPOIWarningsListItem* item = getRow(static_cast<std::int32_t>(row++))) {
            searcher.addCategory(item->category);
        }
    }
    // The symbols of the warned kinds are drawn anew.
    if (CPMapPg* map = CPMapPg::fromView(); map && map->getMapWnd()) map->getMapWnd()->requestRebuild();
    // Saving and searching come after the loop, when the searcher holds the full set again.
    searcher.saveSettings();
    searcher.search(true);
}

// The pointer leads into a row of the list, so that row must exist for as long as the settings
// page may store to it.
void CPPOIWarningsPg::openSettings(CPPOISearcherCategory* category) {
    waitingFor_ = kEditingSettings;
    CQVView* view = CQVView::s_pView;
    auto* settings = view ? dynamic_cast<CPPOIWarningSettingsPg*>(view->getPage(kPOIWarningSettingsPageId)) : nullptr;
    if (!settings) return;
    // The category is handed over before the page is shown, because the page's activation sets
    // which controls are visible and not their values.
    settings->setCategory(category);
    view->showPage(kPOIWarningSettingsPageId, 0, nullptr, 0);
}

void CPPOIWarningsPg::onAddSetting() {
    // The button opens its list itself once this has run.
    waitingFor_ = kChoosingCategory;
    // With no entry selected, activate() can tell a real choice, index 0 or more, from a list left
    // without one.
    addSetting_.selectItem(-1);
}

void CPPOIWarningsPg::onDelSetting() {
    const std::int32_t selected = list_.getSelected();
    if (selected < 0 || selected >= list_.getCount()) return;
    list_.removeItem(selected);
    list_.setSelected(-1);
    // The deleted category can be offered again now; the searcher itself keeps it until apply().
    fillAddChoices();
    list_.invalidate();
}

void CPPOIWarningsPg::onDoubleTap() {
    CPPOIWarningsListItem* row = getRow(list_.getSelected());
    openSettings(row ? &row->category : nullptr);
}

// Both items are fetched before either place is overwritten. The selection moves with the item, so
// repeated taps carry the same row on. apply() follows the list order, not the index stored in the
// row.
void CPPOIWarningsPg::swapSelected(std::int32_t with) {
    const std::int32_t selected = list_.getSelected();
    CPListItem* a = list_.getItemAt(selected);
    CPListItem* b = list_.getItemAt(with);
    if (!a || !b) return;
    list_.setItemAt(selected, b);
    list_.setItemAt(with, a);
    list_.setSelected(with);
    list_.invalidate();
}

void CPPOIWarningsPg::onMoveUp() {
    const std::int32_t selected = list_.getSelected();
    if (selected >= 1 && list_.getCount() >= 2) swapSelected(selected - 1);
}

void CPPOIWarningsPg::onMoveDown() {
    const std::int32_t selected = list_.getSelected();
    if (selected >= 0 && selected < list_.getCount() - 1 && list_.getCount() >= 2) swapSelected(selected + 1);
}

// ---- the settings page of one warning category

namespace {

// choiceFor() needs these tables in rising order, as it takes the last value that is not above the
// stored one.
constexpr std::int32_t kRouteDistances[] = {100, 200, 300, 400, 500, 1000, 1500, 2000};
constexpr std::int32_t kSideDistances[] = {1, 5, 10, 20, 50, 100, 150, 200, 300, 400, 500};
constexpr std::int32_t kAngles[] = {20, 40, 60, 90, 120, 180, 360};
constexpr std::int32_t kSpeeds[] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
constexpr std::int32_t kPointSpacings[] = {0, 10, 20, 50, 100, 150, 200, 300, 400, 500};

// An entry's position ties it to values_ and labels_, its name to the skin control, and its last
// number to the view that shows it.
const SPWarningValueControl kValueControlTable[CPPOIWarningSettingsPg::kValueControls] = {
    {u"DistOnRoute", &CPPOISearcherCategory::maxDistance, kRouteDistances, 0},
    {u"DistOnLeft", &CPPOISearcherCategory::left, kSideDistances, 0},
    {u"DistOnRight", &CPPOISearcherCategory::right, kSideDistances, 0},
    {u"Radius", &CPPOISearcherCategory::radius, kRouteDistances, 1},
    {u"Angle", &CPPOISearcherCategory::angle, kAngles, 1},
    {u"MinSpeed", &CPPOISearcherCategory::minSpeed, kSpeeds, 2},
    {u"DistBetweenPOIs", &CPPOISearcherCategory::minDistanceDifference, kPointSpacings, 2},
};

/// The last choice not above the value: the first when it is below all, the last when above all.
std::int32_t choiceFor(std::span<const std::int32_t> values, float value) {
    // The fraction is cut off first. For 450 in the route distances the result is index 3, the
    // value 400; for 50 it stays 0, the value 100. Accepting the page then stores the listed
    // value.
    const auto whole = static_cast<std::int64_t>(value);
    std::int32_t chosen = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] <= whole) chosen = static_cast<std::int32_t>(i);
    return chosen;
}

}  // namespace

std::span<const SPWarningValueControl> CPPOIWarningSettingsPg::valueControls() { return kValueControlTable; }

CPPOIWarningSettingsPg::CPPOIWarningSettingsPg() { setSkinPageName(u"POIWarningSettings"); }

CPPOIWarningSettingsPg::~CPPOIWarningSettingsPg() { removeOwnControls(); }

void CPPOIWarningSettingsPg::createControls() {
    for (std::size_t i = 0; i < kValueControls; ++i) {
        const SPWarningValueControl& entry = kValueControlTable[i];
        CPSpinButton& value = values_[i];
        addMemberControl(&value, entry.name);
        value.setRange(CPSpinButton::kModeList, 0, 0, 0);
        value.removeAllItems();
        for (const std::int32_t v : entry.values) {
            base::CPString text;
            text.format(u"%d", static_cast<int>(v));
            // The number itself is kept as the item's data, so accept() needs no parsing. Items
            // are added in table order, which lets the index from choiceFor() serve as the
            // control's value.
            value.setItemData(value.addItem(text.getTextPtr()), v);
        }
        base::CPString label(entry.name);
        label += u"Label";
        addMemberControl(&labels_[i], label);
    }
    addMemberControl(&repeat_, u"Repeat");
    addMemberControl(&title_, u"PageTitle");
}

int CPPOIWarningSettingsPg::getStateText(char* buffer, int size) {
    return writeStateText(buffer, size, "CPPOIWarningSettingsPg");
}

void CPPOIWarningSettingsPg::setCategory(CPPOISearcherCategory* category) {
    // The category is borrowed, not copied: the controls are set from it here, and accept() writes
    // back to it. With null the controls keep what they show and accept() does nothing.
    category_ = category;
    if (!category_) return;
    for (std::size_t i = 0; i < kValueControls; ++i) {
        const SPWarningValueControl& entry = kValueControlTable[i];
        values_[i].setValue(choiceFor(entry.values, category_->*entry.field));
    }
    repeat_.setChecked(category_->repeat != 0);
}

int CPPOIWarningSettingsPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    // The view number is not reset on entry, so the page keeps the view it was last left on.
    updateView();
    return result;
}

void CPPOIWarningSettingsPg::updateView() {
    // Stepping back from view 0 gives -1, and the remainder of a negative number stays negative,
    // so the count is added before the second remainder. Thus -1 becomes the last view and
    // kViewCount becomes 0.
    view_ = ((view_ % kViewCount) + kViewCount) % kViewCount;
    for (std::size_t i = 0; i < kValueControls; ++i) {
        const bool shown = kValueControlTable[i].view == view_;
        values_[i].setVisible(shown);
        labels_[i].setVisible(shown);
    }
    repeat_.setVisible(view_ == kRepeatView);
    // Comes last, once it is settled which controls are visible.
    refreshFocus();
}

void CPPOIWarningSettingsPg::accept() {
    if (!category_) return;
    for (std::size_t i = 0; i < kValueControls; ++i) {
        const SPWarningValueControl& entry = kValueControlTable[i];
        const std::int32_t chosen = values_[i].getValue();
        // A control without a valid choice stores 0 instead of asking for item data outside its
        // list.
        const bool valid = chosen >= 0 && chosen < values_[i].getCount();
        category_->*entry.field = valid ? static_cast<float>(values_[i].getItemData(chosen)) : 0.0f;
    }
    category_->repeat = repeat_.isChecked() ? 1u : 0u;
}

int CPPOIWarningSettingsPg::onCommand(std::int32_t command) {
    switch (command) {
    case kCmdAccept:
        // This changes the category in the row; the searcher gets it when the warnings page is
        // accepted in turn.
        accept();
        if (CQVView* view = CQVView::s_pView) view->back(0);
        return 1;
    case kCmdPrevious:
    case kCmdNext:
        // The step may leave the range at either end; updateView() wraps it before the number is
        // used.
        view_ += command == kCmdNext ? 1 : -1;
        updateView();
        return 1;
    default:
        return 0;
    }
}

}  // namespace device
