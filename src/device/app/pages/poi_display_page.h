#pragma once
// The page that chooses which kinds of points of interest the map draws. Each kind is a category of the POI
// searcher's catalogue with its visible value; the choice lives in poi.ini in the program folder and is applied
// to every drawing profile when the program starts and whenever the page is accepted. Kinds that give warnings
// are always drawn.
//
// poi.ini: section "Display" with "CategoriesCnt", then one section "Category<n>" (n from 1) per category with
// its "Name", "Visible" (0 or 1) and "FeatureCodes" (decimal, joined by ",").

#include <cstdint>

#include "base/text/cp_string.h"
#include "device/ui/button.h"
#include "device/ui/list_box.h"
#include "device/ui/page.h"
#include "device/ui/text_controls.h"

namespace device {

inline constexpr int kPOIDisplayPageId = 77;
inline constexpr char16_t kPOIDisplayFile[] = u"poi.ini";

class CPPOIDisplayPg : public CPQVPage {
public:
    static constexpr std::int32_t kCmdAccept = 2014;

    /// Loads the stored choice and applies it, so that the map shows it from the start.
    CPPOIDisplayPg();
    ~CPPOIDisplayPg() override;

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onCommand(std::int32_t command) override;
    int getStateText(char* buffer, int size) override;

    /// Takes the visible values of poi.ini for the categories it names by name and codes, then writes the file
    /// back; without a "Display" section the current values are written instead.
    void loadSettings();
    void saveSettings();
    /// Hides the codes of the categories that are not visible in every profile and shows the others and those
    /// of the warning categories.
    void applyDisplay();
    /// The rows' ticks become the categories' visible values.
    void takeChecks();
    /// One row per category of the catalogue, ticked when it is visible.
    void fillList();
    /// The ticks become the choice, which every profile and the map show at once and poi.ini keeps.
    void accept();
    /// Ticks every row (or none) and repaints the list.
    void checkAll(bool checked);

    CPCheckListBox& getCategories() { return categories_; }

private:
    static base::CPString settingsPath();

    CPCheckListBox categories_;
    CPStatic title_;
    CPButton selectAll_, deselectAll_;
};

}  // namespace device
