#pragma once
// The disclaimer page: the usage disclaimer, which the user accepts once with
// its check box ticked, or the notice that the map data is out of date. Its
// opener sets the mode and shows it; the page answers only once it is left.

#include <cstdint>

#include "device/ui/button.h"
#include "device/ui/page.h"
#include "device/ui/text_controls.h"

namespace device {

inline constexpr int kDisclaimerPageId = 17;

class CPDisclaimerPg : public CPQVPage {
public:
    enum : std::int32_t { kModeDisclaimer = 0, kModeDataNotActual = 1 };

    CPDisclaimerPg();
    ~CPDisclaimerPg() override;

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int getStateText(char* buffer, int size) override;
    int onLeave(int final) override;

    /// Records an accepted disclaimer (mode 0 with the box ticked) and leaves the page.
    void accept();

    std::int32_t mode = kModeDisclaimer;
    CPCheckBox& checkBox() { return checkBox_; }
    CPButton& acceptButton() { return accept_; }
    CPEdit& text() { return text_; }

private:
    CPStatic title_;
    CPButton accept_;
    CPCheckBox checkBox_;
    CPEdit text_;
    bool left_ = true;
};

}  // namespace device
