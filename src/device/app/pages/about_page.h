#pragma once
// The about page: the product's name and version, and the rights notices of
// the installed map data.

#include "device/ui/image_controls.h"
#include "device/ui/page.h"
#include "device/ui/text_controls.h"

namespace device {

inline constexpr int kAboutPageId = 12;

class CPAboutPg : public CPQVPage {
public:
    CPAboutPg();
    ~CPAboutPg() override;

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;

    /// Whether a data file of the map data covers a country other than Poland; found once and then kept for the
    /// process, as the program attaches its map data once a run.
    static bool hasDataOutsidePoland();
    /// Forgets the kept answer (tests that attach other data).
    static void forgetDataOutsidePoland();

private:
    CPStatic title_;
    CPImage logo_;
    CPStatic product_;
    CPStatic copyrightsPL_;
    CPStatic copyrightsEU_;
};

}  // namespace device
