/*
 * Edits a single distance as text: load writes the stored value into the edit field, and save
 * parses the field, checks it and stores it in the route settings. The field's text is the only
 * working copy, so whatever it shows is what Accept takes. Without a calculator the page shows the
 * default of a freshly constructed configuration.
 */
#include "device/app/pages/route_stops_options_page.h"

#include "config/translation.h"
#include "device/app/qv_app.h"
#include "device/app/route_access.h"
#include "device/app/route_option_commands.h"
#include "device/ui/page_view.h"
#include "platform/window/screen_host.h"

namespace device {

CPRouteStopsOptionsPg::CPRouteStopsOptionsPg() { setSkinPageName(u"RouteStopsOptions"); }

// The controls are members and go before the page base, which must not reach them then.
CPRouteStopsOptionsPg::~CPRouteStopsOptionsPg() { removeOwnControls(); }

void CPRouteStopsOptionsPg::createControls() {
    addMemberControl(&title_, u"Title");
    distance_.setKeyboardMode(kKeyboardDigits, kernel::translate(u"APP_TELL_DIST"));
    addMemberControl(&distance_, u"WaypointsDist");
    addMemberControl(&defaults_, u"Defaults");
    CPEventHandlers& events = eventHandlers();
    // A tap on the field is passed on with the field itself, so that the keyboard input is tied to
    // it.
    events.connect(&distance_, kEventStylusUp, [this](const SPControlEvent&) { onEditActivated(&distance_); });
    events.connect(&defaults_, kEventStylusUp, [this](const SPControlEvent&) { onDefaults(); });
    load();
}

int CPRouteStopsOptionsPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    // Loading on every activation would overwrite a distance just typed when the user returns from
    // the keyboard page.
    if (forward) load();
    return result;
}

int CPRouteStopsOptionsPg::getStateText(char* buffer, int size) {
    return writeStateText(buffer, size, "CPRouteStopsOptionsPg");
}

// Shows whole metres: a stored 12.4 appears as 12, and accepting it unchanged stores 12.
void CPRouteStopsOptionsPg::showDistance(float metres) {
    base::CPString text;
    text.format(u"%.0f", static_cast<double>(metres));
    distance_.setText(text.getTextPtr());
    distance_.invalidate();
}

void CPRouteStopsOptionsPg::load() {
    CalculatorPtr calc = currentCalculator();
    showDistance(calc ? calc->getRouteSettings().m_waypointReachDist
                      : routing::CPRouteCalculatorAppConfig().m_waypointReachDist);
}

// Changes the text only; the default is stored when the user accepts it.
void CPRouteStopsOptionsPg::onDefaults() { showDistance(routing::CPRouteCalculatorAppConfig().m_waypointReachDist); }

bool CPRouteStopsOptionsPg::save() {
    const double metres = static_cast<double>(distance_.getText().toFloat());
    // Written as a negated comparison so that a NaN is refused as well as 0 and negative numbers.
    // The upper bound is inclusive: 1000 passes, 1000.5 does not. A refused text stays in the
    // field for the user to correct.
    if (!(metres > 0.0) || metres > kLongestReachDistance) {
        CQVApp* app = CQVApp::getApp();
        platform::messageBox(app ? app->getMainWindow() : nullptr,
                             std::u16string(kernel::translate(u"APP_ENTER_NUMBER_BETWEEN_1_AND_1000")), u"Wendar",
                             platform::MB_ICONWARNING);
        return false;
    }
    CalculatorPtr calc = currentCalculator();
    if (!calc) return false;
    // Lives to the end of the method, so it covers both the write to the settings and their
    // saving.
    CPSavingSettings saving;
    calc->getRouteSettings().m_waypointReachDist = static_cast<float>(metres);
    saveRouteSettings();
    return true;
}

int CPRouteStopsOptionsPg::onToolbarCmd(std::int32_t command) {
    switch (command) {
    case kCmdAccept:
        // The page closes only after a successful save.
        if (save() && CQVView::s_pView) CQVView::s_pView->back(0);
        return 1;
    // Drops the typed text by loading the stored distance, then returns 0 to leave the command
    // unhandled here, unlike Accept, which moves the view itself.
    case kCmdBack:
        // The view goes back.
        load();
        return 0;
    default:
        return 0;
    }
}

}  // namespace device
