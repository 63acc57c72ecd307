#pragma once
// The option page of the route search's two weightings: how much a blended route leans to speed, and how
// precisely the search looks for the best route. Both are shown in per cent and saved on Accept.

#include <cstdint>

#include "device/ui/button.h"
#include "device/ui/page.h"
#include "device/ui/spin_button.h"
#include "device/ui/text_controls.h"

namespace device {

inline constexpr int kAlgParamsPageId = 69;

class CPAlgParamsDlg : public CPQVPage {
public:
    static constexpr std::int32_t kCmdBack = 2004;
    static constexpr std::int32_t kCmdAccept = 2014;
    static constexpr std::int32_t kDefaultPercent = 50;

    CPAlgParamsDlg();
    ~CPAlgParamsDlg() override;

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onCommand(std::int32_t command) override { return onToolbarCmd(command); }
    int getStateText(char* buffer, int size) override;
    int onToolbarCmd(std::int32_t command);

    /// The spins from the stored values.
    void load();
    void onDefaults();
    void save();

    /// A factor of 0 to 1 as the per cent the spins show, half a per cent rounding up.
    static std::int32_t percentOf(float factor);

    CPSpinButton& getSpeedFactor() { return speedFactor_; }
    CPSpinButton& getPrecision() { return precision_; }

private:
    CPButton defaults_;
    CPStatic labels_[7];
    CPSpinButton speedFactor_, precision_;
};

}  // namespace device
