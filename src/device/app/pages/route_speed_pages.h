#pragma once
// The option pages of the speeds assumed on each kind of road, in built-up areas and outside them. A page edits
// its own copy of the speeds: Accept checks and saves them and hands them to the route calculator for its next
// calculation, Back forgets the edits.

#include <cstdint>
#include <span>
#include <vector>

#include "device/ui/button.h"
#include "device/ui/page.h"
#include "device/ui/spin_button.h"
#include "device/ui/text_controls.h"

namespace device {

inline constexpr int kSpeedICPageId = 8;
inline constexpr int kSpeedOCPageId = 9;

/// One kind of road on a speed page: its translated name, its default speed (km/h) and its road class.
struct SPSpeedCategory {
    const char16_t* key;
    std::int32_t defaultSpeed;
    int roadClass;
};

class CPSpeedDlg : public CPQVPage {
public:
    static constexpr std::int32_t kCmdBack = 2004;
    static constexpr std::int32_t kCmdAccept = 2014;
    /// The speeds a user can choose (km/h).
    static constexpr std::int32_t kMinSpeed = 5;
    static constexpr std::int32_t kMaxSpeed = 250;
    static constexpr std::int32_t kSpeedStep = 5;

    CPSpeedDlg(const char16_t* skinPage, const char* stateName, std::span<const SPSpeedCategory> categories);
    ~CPSpeedDlg() override;

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onCommand(std::int32_t command) override { return onToolbarCmd(command); }
    int getStateText(char* buffer, int size) override;
    int onToolbarCmd(std::int32_t command);

    /// The working speeds from the route settings; the first kind of road is shown.
    void load();
    void onCategoryChanged();
    void onSpeedChanged();
    void onDefaults();
    /// Checks and saves the working speeds; false (and the page stays) when one is out of bounds.
    bool accept();

    CPSpinButton& getCategories() { return categories_; }
    CPSpinButton& getVelocities() { return velocities_; }
    const std::vector<std::int32_t>& getSpeeds() const { return speeds_; }

private:
    std::span<const SPSpeedCategory> table_;
    const char* stateName_;
    std::vector<std::int32_t> speeds_;
    CPButton defaults_;
    CPSpinButton categories_, velocities_;
    CPStatic title_, categoriesLabel_, velocitiesLabel_;
};

/// Page 8: speeds in built-up areas.
class CPSpeedICDlg : public CPSpeedDlg {
public:
    CPSpeedICDlg();
};

/// Page 9: speeds outside built-up areas.
class CPSpeedOCDlg : public CPSpeedDlg {
public:
    CPSpeedOCDlg();
};

}  // namespace device
