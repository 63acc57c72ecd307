#pragma once

// The address search: a town, a street and a house number, each a label and
// a field typed on the keyboard (the town with town names offered, the
// street with the street names of that town, the number on the digits).

#include "device/search/search_page.h"

namespace device {

inline constexpr int kSearchAddressPageId = 59;

class CPSearchAddressPg : public CPSearchPage {
public:
    CPSearchAddressPg();
    ~CPSearchAddressPg() override;

    void createControls() override;
    int onLeave(int final) override;
    void showResultsMode(int show) override;
    bool canSearch() override;
    bool storeInput() override;

    /// Fills the fields as the external address request does and searches when a town is given.
    void searchAddress(const base::CPString& town, const base::CPString& street, const base::CPString& number);

    CPEdit& getTown() { return townField_.edit; }
    CPEdit& getStreet() { return streetField_.edit; }
    CPEdit& getNumber() { return numberField_.edit; }

private:
    SPSearchField townField_, streetField_, numberField_;
};

}  // namespace device
