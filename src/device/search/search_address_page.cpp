/*
 * Collects a town, a street and a house number for the shared search page. createControls adds the
 * three fields, canSearch tells whether enough is typed, and storeInput copies the texts to the
 * inherited members and the shared search parameters. searchAddress fills the same fields for a
 * caller that already has the texts and then issues the ordinary search command.
 */
#include "device/search/search_address_page.h"

#include "device/search/keyboard_page.h"

namespace device {

using base::CPString;

namespace {
constexpr int kShortest = 3;
}

CPSearchAddressPg::CPSearchAddressPg() { setSkinPageName(u"SearchAddress"); }

CPSearchAddressPg::~CPSearchAddressPg() {
    // The fields are members and are destroyed before the base destructor runs, so they are
    // detached here while they still exist.
    clearEventHandlers();
    removeOwnControls();
}

void CPSearchAddressPg::createControls() {
    CPSearchPage::createControls();
    const struct {
        SPSearchField* field;
        const char16_t* name;
        std::int32_t mode;
        const char16_t* prompt;
    } fields[] = {{&townField_, u"City", kKeyboardTown, u"APP_TELL_CITY"},
                  {&streetField_, u"Street", kKeyboardStreet, u"APP_TELL_STREET"},
                  {&numberField_, u"Number", kKeyboardDigits, u"APP_TELL_HOUSE_NUMBER"}};
    for (const auto& f : fields) addField(*f.field, f.name, f.mode, f.prompt);
}

int CPSearchAddressPg::onLeave(int final) {
    if (final)
        for (SPSearchField* f : {&townField_, &streetField_, &numberField_}) f->edit.setText(u"");
    return CPSearchPage::onLeave(final);
}

void CPSearchAddressPg::showResultsMode(int show) {
    CPSearchPage::showResultsMode(show);
    showInput(show, {&townField_.label, &townField_.edit, &streetField_.label, &streetField_.edit, &numberField_.label,
                     &numberField_.edit});
}

bool CPSearchAddressPg::canSearch() {
    const int town = townField_.edit.getLength(), street = streetField_.edit.getLength();
    // A town or a street alone needs three characters, but with both filled any length will do:
    // "Ab" with "x" passes, "Ab" alone does not. The house number does not count.
    return !(town < kShortest && street == 0) && !(town == 0 && street < kShortest);
}

bool CPSearchAddressPg::storeInput() {
    getSearchParams().country = getSelectedCountryName();
    town_ = townField_.edit.getText();
    street_ = streetField_.edit.getText();
    houseNumber_ = numberField_.edit.getText();
    return true;
}

void CPSearchAddressPg::searchAddress(const CPString& town, const CPString& street, const CPString& number) {
    // The country is set even when the town is empty and the call ends without a search.
    selectCountry(1);
    if (town.isEmpty()) return;
    townField_.edit.setText(town);
    streetField_.edit.setText(street);
    numberField_.edit.setText(number);
    onCommand(kCmdSearch);
}

}  // namespace device
