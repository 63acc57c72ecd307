#pragma once

// The search pages typed on the keyboard besides the address page: a postal
// code in a town, the crossing of two streets, and a point of interest by
// its category, its town and its name.

#include "device/search/search_page.h"

namespace device {

inline constexpr int kSearchCrossPageId = 60;
inline constexpr int kSearchPOIPageId = 61;
inline constexpr int kSearchZipPageId = 75;

class CPSearchZipPg : public CPSearchPage {
public:
    CPSearchZipPg();
    ~CPSearchZipPg() override;

    void createControls() override;
    int onLeave(int final) override;
    int onCommand(std::int32_t command) override;
    void showResultsMode(int show) override;
    bool canSearch() override;
    bool storeInput() override;

    /// Whether the text is a postal code as the country writes it: six characters, two numbers joined by "-", or
    /// four digits.
    static bool isPostCode(const base::CPString& text);

    CPEdit& getTown() { return townField_.edit; }
    CPEdit& getPostCode() { return codeField_.edit; }

private:
    SPSearchField townField_, codeField_;
};

class CPSearchCrossPg : public CPSearchPage {
public:
    CPSearchCrossPg();
    ~CPSearchCrossPg() override;

    void createControls() override;
    int onLeave(int final) override;
    void showResultsMode(int show) override;
    bool canSearch() override;
    bool storeInput() override;

    CPEdit& getTown() { return townField_.edit; }
    CPEdit& getStreet1() { return street1Field_.edit; }
    CPEdit& getStreet2() { return street2Field_.edit; }

private:
    SPSearchField townField_, street1Field_, street2Field_;
};

class CPSearchPOIPg : public CPSearchPage {
public:
    CPSearchPOIPg();
    ~CPSearchPOIPg() override;

    void createControls() override;
    void showResultsMode(int show) override;
    bool canSearch() override;
    bool storeInput() override;

    CPSpinButton& getCategory() { return categoryField_.choice; }
    CPEdit& getTown() { return townField_.edit; }
    CPEdit& getName() { return nameField_.edit; }

private:
    SPSearchChoice categoryField_;
    SPSearchField townField_, nameField_;
};

}  // namespace device
