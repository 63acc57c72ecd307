/*
 * Lets the driver tick the categories the map draws and carries the ticks to the drawing profiles
 * and the settings file. The searcher's catalogue holds the visible values that the methods share:
 * loading fills them from the file, the list shows them as ticks, and accepting reads the ticks
 * back. Until then a change lives just in the rows. Both at construction and on accepting, the
 * catalogue has to be up to date before the profiles are set from it.
 */
#include "device/app/pages/poi_display_page.h"

#include "base/file_path.h"
#include "base/io/ini_file.h"
#include "device/app/pages/map_page.h"
#include "device/app/route_option_commands.h"
#include "device/engine3d/engine.h"
#include "device/engine3d/map_window.h"
#include "device/search/poi_searcher.h"
#include "device/search/show_object_on_map.h"
#include "device/ui/page_view.h"
#include "styling/profile_manager.h"

namespace device {

namespace {

constexpr char16_t kSkinPage[] = u"POIDisplay";
constexpr char16_t kDisplaySection[] = u"Display";

// Numbers start at 1 in the file while the catalogue counts from 0, so the entry at index 2 is
// stored under Category3.
base::CPString categorySection(std::size_t number) {
    base::CPString name;
    name.format(u"Category%d", static_cast<int>(number));
    return name;
}

/// Hides (0) or shows (2) the points of the codes in one profile, with every presentation under each code's own.
void setCodeVisibility(styling::CPProfile& profile, const std::vector<std::uint16_t>& codes, int visibility) {
    for (std::uint16_t code : codes) {
        base::CPSmartPtr<styling::CPFeatureCodePresentation> presentation;
        const styling::WORD wanted = code;
        if (base::succeeded(profile.getFeatureCodePresentation(&wanted, presentation)) && presentation)
            presentation->setVisibility(visibility);
    }
}

}  // namespace

CPPOIDisplayPg::CPPOIDisplayPg() {
    setSkinPageName(kSkinPage);
    loadSettings();
    applyDisplay();
}

CPPOIDisplayPg::~CPPOIDisplayPg() { removeOwnControls(); }

void CPPOIDisplayPg::createControls() {
    addMemberControls({{&categories_, u"Categories"},
                       {&title_, u"PageTitle"},
                       {&selectAll_, u"SelectAll"},
                       {&deselectAll_, u"DeselectAll"}});
    CPEventHandlers& events = eventHandlers();
    events.connect(&selectAll_, kEventStylusUp, [this](const SPControlEvent&) { checkAll(true); });
    events.connect(&deselectAll_, kEventStylusUp, [this](const SPControlEvent&) { checkAll(false); });
}

int CPPOIDisplayPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    // The rows are rebuilt just when the page is entered going forward; on a return the ticks made
    // so far stay as they are.
    if (forward) {
        fillList();
        categories_.setSelected(-1);
    }
    return result;
}

int CPPOIDisplayPg::getStateText(char* buffer, int size) { return writeStateText(buffer, size, "CPPOIDisplayPg"); }

int CPPOIDisplayPg::onCommand(std::int32_t command) {
    switch (command) {
    case kCmdAccept:
        accept();
        if (CQVView* view = CQVView::s_pView) view->back(0);
        return 1;
    default:
        return categories_.scrollByPage(command) ? 1 : 0;
    }
}

void CPPOIDisplayPg::accept() {
    CPSavingSettings saving;
    // The ticks go into the catalogue first, because applyDisplay() and saveSettings() both read
    // the choice from there and not from the list.
    takeChecks();
    applyDisplay();
    // The scene is built anew from the changed profiles at the map's next paint.
    CP3DEngine& engine = CP3DEngine::getInstance();
    engine.flushCaches();
    engine.reapplyProfile();
    if (CPMapPg* map = CPMapPg::fromView(); map && map->getMapWnd()) map->getMapWnd()->requestRebuild();
    refreshMapDocument();
    saveSettings();
}

base::CPString CPPOIDisplayPg::settingsPath() {
    base::CPFilePath path;
    path.setPath(kPOIDisplayFile);
    path.resolveInAppDir();
    return path.getPath();
}

void CPPOIDisplayPg::loadSettings() {
    base::CPIniFile ini;
    ini.attach(settingsPath());
    if (!ini.selectSection(kDisplaySection)) {
        saveSettings();
        return;
    }
    // A count that cannot be read is taken as 0: no section is looked at, and the save at the end
    // writes the catalogue's own values.
    std::uint32_t count = 0;
    if (base::failed(ini.readDWord(count, u"CategoriesCnt"))) count = 0;
    std::vector<CPPOISearcherCategoryInfo>& available = CPPOISearcher::getInstance().getAvailableCategories();
    // An empty catalogue ends the loop before the remainder by its size below could divide by
    // zero.
    for (std::uint32_t n = 1; n <= count && !available.empty(); ++n) {
        if (!ini.selectSection(categorySection(n))) continue;
        base::CPString codesText, name;
        base::ignoreResult(ini.readString(codesText, u"FeatureCodes"), "a value that is missing keeps its default");
        const std::vector<std::uint16_t> codes = parseFeatureCodes(codesText);
        if (codes.empty()) continue;
        base::ignoreResult(ini.readString(name, u"Name"), "a value that is missing keeps its default");
        // A section without "Visible" leaves the category shown.
        std::uint32_t visible = 1;
        base::ignoreResult(ini.readDWord(visible, u"Visible"), "a value that is missing keeps its default");
        // Files written in catalogue order match at the first try; every match is taken.
        for (std::size_t k = 0; k < available.size(); ++k) {
            // The search starts at the section's own position and wraps round: with 5 entries and
            // n = 3 it tries 2, 3, 4, 0, 1.
            CPPOISearcherCategoryInfo& info = available[(n - 1 + k) % available.size()];
            // The mask keeps the two low bits, so a stored 5 becomes 1 and a stored 4 becomes 0,
            // which hides the category.
            if (info.name == name && info.hasSameCodes(codes)) info.visible = visible & 3u;
        }
    }
    // Writing back numbers the sections in catalogue order, so the next load matches at the first
    // try as long as the catalogue stays the same.
    saveSettings();
}

void CPPOIDisplayPg::saveSettings() {
    base::CPIniFile ini;
    ini.attach(settingsPath());
    const std::vector<CPPOISearcherCategoryInfo>& available = CPPOISearcher::getInstance().getAvailableCategories();
    // The writes name no section and go to the one created last, so the count has to be written
    // before the first category section is made.
    ini.createSection(kDisplaySection);
    // The values go into the file's text in memory; only the save below touches the disk.
    (void)ini.writeDWord(static_cast<std::uint32_t>(available.size()), u"CategoriesCnt");
    for (std::size_t i = 0; i < available.size(); ++i) {
        if (!ini.createSection(categorySection(i + 1))) break;
        (void)ini.writeString(available[i].name, u"Name");
        (void)ini.writeDWord(available[i].visible, u"Visible");
        (void)ini.writeString(joinFeatureCodes(available[i].featureCodes), u"FeatureCodes");
    }
    // The page has no way to report it: a file that cannot be written keeps the choices it held.
    (void)ini.save();
}

// A code may belong to several categories, so the last pass to touch it decides. Hiding comes
// first, then showing, then the warning categories: a code shared by a hidden and a visible
// category ends up shown, and so does a hidden category's code that a chosen warning also uses.
// Another order would let the hidden ones win.
void CPPOIDisplayPg::applyDisplay() {
    const CPPOISearcher& searcher = CPPOISearcher::getInstance();
    base::CPArray<base::CPSmartPtr<styling::CPProfile>> profiles;
    base::ignoreResult(styling::CPProfileManager::getInstance()->getProfiles(profiles),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    for (std::uint32_t p = 0; p < profiles.getSize(); ++p) {
        styling::CPProfile* profile = profiles[p].get();
        if (!profile) continue;
        profile->beginUpdate();
        for (const CPPOISearcherCategoryInfo& info : searcher.getAvailableCategories())
            if (info.visible == 0) setCodeVisibility(*profile, info.featureCodes, styling::kVisibilityHidden);
        for (const CPPOISearcherCategoryInfo& info : searcher.getAvailableCategories())
            if (info.visible != 0) setCodeVisibility(*profile, info.featureCodes, styling::kVisibilityByScale);
        // The points of warning categories are always drawn.
        for (const CPPOISearcherCategory& category : searcher.getChosenCategories())
            setCodeVisibility(*profile, category.featureCodes, styling::kVisibilityByScale);
        profile->endUpdate();
    }
}

void CPPOIDisplayPg::takeChecks() {
    std::vector<CPPOISearcherCategoryInfo>& available = CPPOISearcher::getInstance().getAvailableCategories();
    for (std::int32_t row = 0; row < categories_.getCount(); ++row) {
        const CPListItem* item = categories_.getItemAt(row);
        // The item's data is the catalogue index that fillList() stored; a missing item gives -1,
        // which the range check below rejects.
        const std::int32_t index = item ? item->getData() : -1;
        // A tick yields 1 or 0, so a category loaded with 2 or 3 and left ticked becomes 1 here.
        if (index >= 0 && static_cast<std::size_t>(index) < available.size())
            available[static_cast<std::size_t>(index)].visible = item->getChecked() ? 1u : 0u;
    }
}

void CPPOIDisplayPg::fillList() {
    categories_.removeAllItems();
    const std::vector<CPPOISearcherCategoryInfo>& available = CPPOISearcher::getInstance().getAvailableCategories();
    for (std::size_t i = 0; i < available.size(); ++i) {
        auto* item = new CPListItem;
        item->setText(available[i].name);
        // takeChecks() finds the category through this index, so the catalogue must keep its order
        // while the rows exist.
        item->setData(static_cast<std::int32_t>(i));
        item->setChecked(available[i].visible != 0 ? 1 : 0);
        categories_.addItem(item);
    }
}

void CPPOIDisplayPg::checkAll(bool checked) {
    for (std::int32_t row = 0; row < categories_.getCount(); ++row)
        if (CPListItem* item = categories_.getItemAt(row)) item->setChecked(checked ? 1 : 0);
    // The ticks are set on the items themselves, so the list is repainted once, after the loop.
    categories_.invalidate();
}

}  // namespace device
