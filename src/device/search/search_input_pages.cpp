/*
 * Runs three keyboard search pages that differ in their fields and in what counts as enough input.
 * Each builds its fields on top of the base page's controls, tells through canSearch whether a
 * search may start, and in storeInput writes the typed texts to inherited members and the shared
 * search parameters. The postal code page also checks the format when the search command arrives,
 * and the point-of-interest page passes its category on through flags in the category list.
 */
#include "device/search/search_input_pages.h"

#include "device/search/keyboard_page.h"
#include "device/search/search_categories.h"
#include "search/search_text.h"

#include <string>

namespace device {

using base::CPString;

namespace {

constexpr int kShortest = 3;
constexpr char16_t kWrongPostCode[] = u"APP_WRONG_POST_CODE_FORMAT";

void emptyFields(std::initializer_list<SPSearchField*> fields) {
    for (SPSearchField* f : fields) f->edit.setText(u"");
}

}  // namespace

// ---- postal code

CPSearchZipPg::CPSearchZipPg() { setSkinPageName(u"SearchZip"); }

CPSearchZipPg::~CPSearchZipPg() {
    clearEventHandlers();
    removeOwnControls();
}

void CPSearchZipPg::createControls() {
    CPSearchPage::createControls();
    addField(townField_, u"City", kKeyboardTown, u"APP_TELL_CITY");
    addField(codeField_, u"PostCode", kKeyboardDigits, u"APP_TELL_POST_CODE");
}

int CPSearchZipPg::onLeave(int final) {
    if (final) emptyFields({&townField_, &codeField_});
    return CPSearchPage::onLeave(final);
}

bool CPSearchZipPg::isPostCode(const CPString& text) {
    // The qualified name reaches the free function; a plain isPostCode would find this member
    // instead. A null text pointer is replaced by an empty literal.
    return device::isPostCode(
        std::u16string_view(text.getTextPtr() ? text.getTextPtr() : u"", static_cast<std::size_t>(text.getLength())));
}

int CPSearchZipPg::onCommand(std::int32_t command) {
    // canSearch only asks for a code that is not empty, so the format is checked here, before the
    // base class sees the command. A wrong code ends the command with 1, and the message appears
    // only when a host exists.
    if (command == kCmdSearch && !isPostCode(codeField_.edit.getText())) {
        if (IPSearchPageHost* host = getSearchPageHost()) host->messageBox(kWrongPostCode, 0);
        return 1;
    }
    return CPSearchPage::onCommand(command);
}

void CPSearchZipPg::showResultsMode(int show) {
    CPSearchPage::showResultsMode(show);
    showInput(show, {&townField_.label, &townField_.edit, &codeField_.label, &codeField_.edit});
}

bool CPSearchZipPg::canSearch() { return codeField_.edit.getLength() > 0; }

bool CPSearchZipPg::storeInput() {
    getSearchParams().country = getSelectedCountryName();
    town_ = townField_.edit.getText();
    postcode_ = codeField_.edit.getText();
    return true;
}

// ---- crossing

CPSearchCrossPg::CPSearchCrossPg() { setSkinPageName(u"SearchCross"); }

CPSearchCrossPg::~CPSearchCrossPg() {
    clearEventHandlers();
    removeOwnControls();
}

void CPSearchCrossPg::createControls() {
    CPSearchPage::createControls();
    addField(townField_, u"City", kKeyboardTown, u"APP_TELL_CITY");
    addField(street1Field_, u"Street1", kKeyboardCrossStreet, u"APP_TELL_STREET");
    addField(street2Field_, u"Street2", kKeyboardCrossStreet, u"APP_TELL_STREET");
}

int CPSearchCrossPg::onLeave(int final) {
    if (final) emptyFields({&townField_, &street1Field_, &street2Field_});
    return CPSearchPage::onLeave(final);
}

void CPSearchCrossPg::showResultsMode(int show) {
    CPSearchPage::showResultsMode(show);
    showInput(show, {&townField_.label, &townField_.edit, &street1Field_.label, &street1Field_.edit,
                     &street2Field_.label, &street2Field_.edit});
}

bool CPSearchCrossPg::canSearch() {
    // Both streets need three characters, while the town may stay empty.
    return street1Field_.edit.getLength() >= kShortest && street2Field_.edit.getLength() >= kShortest;
}

bool CPSearchCrossPg::storeInput() {
    getSearchParams().country = getSelectedCountryName();
    town_ = townField_.edit.getText();
    street_ = street1Field_.edit.getText();
    street2_ = street2Field_.edit.getText();
    return true;
}

// ---- point of interest

CPSearchPOIPg::CPSearchPOIPg() { setSkinPageName(u"SearchPOI"); }

CPSearchPOIPg::~CPSearchPOIPg() {
    clearEventHandlers();
    removeOwnControls();
}

void CPSearchPOIPg::createControls() {
    CPSearchPage::createControls();
    addChoice(categoryField_, u"Category");
    // The items reflect the category list at this moment; a subcategory that becomes available
    // later appears only when the choice is filled again.
    fillCategoryChoice(categoryField_.choice);
    addField(townField_, u"City", kKeyboardTown, u"APP_TELL_CITY");
    addField(nameField_, u"Name", kKeyboardLetters, u"APP_TELL_OBJECT_NAME");
}

void CPSearchPOIPg::showResultsMode(int show) {
    CPSearchPage::showResultsMode(show);
    showInput(show, {&categoryField_.label, &categoryField_.choice, &townField_.label, &townField_.edit,
                     &nameField_.label, &nameField_.edit});
}

bool CPSearchPOIPg::canSearch() {
    std::int32_t value = 0;
    // Besides a category value, this needs a town of three characters or a name of any length:
    // town "Ab" alone fails, but "Ab" with the name "x" passes, and so does the name by itself.
    return categoryField_.selectedValue(value) &&
           !(townField_.edit.getLength() < kShortest && nameField_.edit.getLength() == 0);
}

bool CPSearchPOIPg::storeInput() {
    SPSearchParams& p = getSearchParams();
    p.country = getSelectedCountryName();
    town_ = townField_.edit.getText();
    p.poiName = nameField_.edit.getText();
    // The category is not stored in p itself: it becomes flags in the category list, which the
    // search reads through the categories pointer of the parameters.
    selectCategoryChoice(categoryField_.choice);
    return true;
}

}  // namespace device
