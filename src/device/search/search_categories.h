#pragma once

// The categories of points of interest and of the other searchable object
// types, as the map metadata groups them: a category per object type, and
// in it subcategories that each stand for one or more feature codes. The list
// says which subcategories have objects in the installed map data or in the
// user data, and carries the user's choice for the next search. It lives
// while the search module does.

#include "base/result.h"
#include "base/text/cp_string.h"
#include "device/search/search_page.h"
#include "device/ui/spin_button.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace device {

inline constexpr std::uint16_t kCategoryTypePOI = 369;
inline constexpr std::uint16_t kCategoryTypeDrawingName = 404;
/// The user-data variant of a feature code.
inline constexpr std::uint16_t kUserDataCodeBit = 0x8000;

struct SPSearchSubcategory {
    base::CPString name;
    std::vector<std::uint16_t> featureCodes;  // at least one
    bool available = false;                   // objects exist in the map data or the user data
    bool selected = false;
    bool userDataPresent = false;
    bool favouritesSelected = false;  // search the user's own objects of this subcategory
    base::CPString symbolName;        // the symbol that draws the first code
    bool userDefined = false;

    bool holds(std::uint16_t code) const;
};

struct SPSearchCategory {
    base::CPString name;
    std::uint16_t objectType = 0;
    std::vector<std::unique_ptr<SPSearchSubcategory>> subcategories;  // in metadata order
    bool selected = false;
};

/// The process's category list, in metadata order.
const std::vector<std::unique_ptr<SPSearchCategory>>& getSearchCategories();
/// Rebuilds the list from the metadata's category group 2: the number of categories, or the metadata's error.
[[nodiscard]] base::HRESULT loadSearchCategories();
void freeSearchCategories();
void clearCategorySelection();
SPSearchCategory* findCategory(std::uint16_t objectType);
SPSearchSubcategory* findSubcategory(std::uint16_t code);
void selectFeatureCode(std::uint16_t code);
void selectFavouriteFeatureCode(std::uint16_t code);
/// Re-reads the availability of the first subcategory holding the code; its new available flag.
bool refreshSubcategoryAvailability(std::uint16_t code);
/// The name of the symbol that draws the code's points of interest; empty and the failing step's error when none.
base::HRESULT getCategorySymbolName(std::uint16_t code, base::CPString& name);

/// A category of the user's own points: a subcategory that the user defined, by its name and first feature code.
struct SPUserCategory {
    base::CPString name;
    std::uint16_t featureCode = 0;
};
/// The user categories in the list's order; the list is read first when it is empty.
std::vector<SPUserCategory> getUserCategories();

/// Fills a choice of the point-of-interest subcategories: "APP_ALL" without a value first, then every available
/// subcategory of the point-of-interest categories in list order, its value being its place among them plus 1;
/// the first item is selected.
void fillCategoryChoice(CPSpinButton& choice);
/// The subcategory that the choice's selected item stands for; null for "APP_ALL" or no item.
SPSearchSubcategory* getChosenSubcategory(const CPSpinButton& choice);
/// Selects, by the choice, the chosen subcategory and its category, or every point-of-interest category and all
/// their subcategories.
void selectCategoryChoice(const CPSpinButton& choice);

/// The list as the dispatcher reads the selection.
IPSearchCategories& getSearchCategorySelection();

}  // namespace device
