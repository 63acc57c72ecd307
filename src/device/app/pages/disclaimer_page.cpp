/*
 * Shows one of two notices and holds its opener inside a modal loop until the page is left. The
 * mode has to be set before activation, which picks the text and the check box's visibility from
 * it. Accepting and leaving both set the flag that the loop watches, and the loop's end lets
 * activation return.
 */
#include "device/app/pages/disclaimer_page.h"

#include <cstdio>

#include "device/app/base_configuration.h"
#include "device/app/qv_app.h"
#include "device/ui/page_view.h"

namespace device {

CPDisclaimerPg::CPDisclaimerPg() { setSkinPageName(u"Disclaimer"); }

CPDisclaimerPg::~CPDisclaimerPg() { removeOwnControls(); }

void CPDisclaimerPg::createControls() {
    title_.setName(u"stTitle");
    addControl(&title_);
    checkBox_.setName(u"DisclaimerCheckBox");
    accept_.setName(u"btnAccept");
    text_.setName(u"DisclaimerText");
    text_.setReadOnly(true);
    text_.setMultiLine(true);
    addControl(&checkBox_);
    addControl(&accept_);
    addControl(&text_);
    eventHandlers().connect(&accept_, kEventStylusUp, [this](const SPControlEvent&) { accept(); });
}

int CPDisclaimerPg::getStateText(char* buffer, int size) {
    if (!buffer || size <= 20) return 0;
    return std::snprintf(buffer, static_cast<std::size_t>(size), "CPDisclaimerPg - stan: %2d", getState());
}

int CPDisclaimerPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    text_.setText(mode == kModeDisclaimer ? u"DSC_DISCLAIMER" : u"DSC_DATA_NOT_ACTUAL");
    text_.resetScroll();
    checkBox_.setVisible(mode == kModeDisclaimer);
    text_.setVisible(true);
    accept_.setVisible(true);
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    // The flag is true while no loop runs, so a further activation during the loop does not start
    // a second one. Going back to the page only refreshes the controls.
    if (forward && left_) {
        left_ = false;
        runModalLoop(left_);
        left_ = true;
    }
    return result;
}

int CPDisclaimerPg::onLeave(int final) {
    // However the page is left, its opener gets its answer.
    left_ = true;
    return CPQVPage::onLeave(final);
}

void CPDisclaimerPg::accept() {
    CQVApp* app = CQVApp::getApp();
    CPBaseConfiguration* config = app ? app->getBaseConfiguration() : nullptr;
    // Without the tick, or in the other mode, nothing is stored and the page closes just the same.
    if (mode == kModeDisclaimer && checkBox_.isChecked() && config) {
        config->doNotShowDisclaimer = 1;
        (void)config->save();  // an acceptance not kept only shows the disclaimer again at the next start
    }
    left_ = true;
    if (CQVView* view = CQVView::s_pView) view->back(0);
}

}  // namespace device
