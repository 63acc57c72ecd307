/*
 * Carries two route settings between the calculator, where they are fractions, and two spins,
 * where they are whole per cents. Creating the page and opening it forward both load the spins
 * from the settings. Edits and the defaults button touch the spins alone; the settings change when
 * Accept saves them, and Back loads the stored values again.
 */
#include "device/app/pages/alg_params_page.h"

#include <cmath>
#include <cstdio>

#include "device/app/route_access.h"
#include "device/app/route_option_commands.h"
#include "device/ui/page_view.h"

namespace device {

CPAlgParamsDlg::CPAlgParamsDlg() { setSkinPageName(u"RouteOptionsAlgParams"); }

CPAlgParamsDlg::~CPAlgParamsDlg() { removeOwnControls(); }

// Adding a half before the floor also mends float error: 0.35 is stored as slightly less, so plain
// truncation would show 34, while this gives 35.
std::int32_t CPAlgParamsDlg::percentOf(float factor) {
    return static_cast<std::int32_t>(std::floor(static_cast<double>(factor) * 100.0 + 0.5));
}

void CPAlgParamsDlg::createControls() {
    static constexpr const char16_t* kLabels[] = {u"UserRouteSettings",
                                                  u"UserRouteSettings1",
                                                  u"UserRouteSettings2",
                                                  u"OptimizationPrecisionSettings",
                                                  u"OptimizationPrecisionSettings1",
                                                  u"OptimizationPrecisionSettings2",
                                                  u"Title"};
    addMemberControl(&defaults_, u"Defaults");
    for (std::size_t i = 0; i < std::size(kLabels); ++i) {
        addMemberControl(&labels_[i], kLabels[i]);
    }
    addMemberControl(&speedFactor_, u"UserRouteSpeedFactor");
    addMemberControl(&precision_, u"OptimizationPrecision");
    // The speed share stops short of both ends, at 5 and 95, while the precision may take the full
    // 0 to 100.
    speedFactor_.setRange(CPSpinButton::kModeRange, 5, 95, 5);
    precision_.setRange(CPSpinButton::kModeRange, 0, 100, 5);
    eventHandlers().connect(&defaults_, kEventStylusUp, [this](const SPControlEvent&) { onDefaults(); });
    load();
}

int CPAlgParamsDlg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    // Done before the base activates the page, so that it comes up with the stored values.
    // Returning to it keeps edits not yet accepted.
    if (forward) load();
    return CPQVPage::activate(pageState, commandTarget, forward, quiet);
}

int CPAlgParamsDlg::getStateText(char* buffer, int size) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "CPAlgParamsDlg - stan: %2d", getState());
    // A buffer of 40 bytes or less, or one too short for the text, is left untouched and 0 is
    // returned.
    if (size <= 40 || length >= size) return 0;
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text);
    return length;
}

void CPAlgParamsDlg::load() {
    CalculatorPtr calc = currentCalculator();
    // Without a calculator the spins keep what they show.
    if (!calc) return;
    const routing::CPRouteCalculatorAppConfig& settings = calc->getRouteSettings();
    speedFactor_.setValue(percentOf(settings.m_optimalRouteSpeedFactor));
    precision_.setValue(percentOf(settings.m_optimizationPrecision));
    invalidateDirtyControls();
}

void CPAlgParamsDlg::onDefaults() {
    speedFactor_.setValue(kDefaultPercent);
    precision_.setValue(kDefaultPercent);
    invalidateDirtyControls();
}

void CPAlgParamsDlg::save() {
    CalculatorPtr calc = currentCalculator();
    if (!calc) return;
    CPSavingSettings saving;
    routing::CPRouteCalculatorAppConfig& settings = calc->getRouteSettings();
    // The reverse of percentOf: a spin at 50 is stored as 0.5.
    settings.m_optimalRouteSpeedFactor = static_cast<float>(speedFactor_.getValue() * 0.01);
    settings.m_optimizationPrecision = static_cast<float>(precision_.getValue() * 0.01);
    saveRouteSettings();
}

int CPAlgParamsDlg::onToolbarCmd(std::int32_t command) {
    CQVView* view = CQVView::s_pView;
    switch (command) {
    case kCmdAccept:
        save();
        if (view) view->back(0);
        return 1;
    case kCmdBack:
        // Drops unsaved edits before the page is left.
        load();
        if (view) view->back(0);
        return 1;
    default:
        return 0;
    }
}

}  // namespace device
