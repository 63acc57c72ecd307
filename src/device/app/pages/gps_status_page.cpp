/*
 * Copies the GPS manager's state into the page's controls when refresh() is called; the page keeps
 * no reading outside those controls. createControls() has to run first, since it ties the member
 * controls to their skin names and makes the satellite count react to a tap. refresh() then takes
 * the sky, the count, the errors and the lights from one CPGPSInfo, and ledsFor() picks the light
 * pictures from its arguments alone. onColdReset() goes the other way, from a tap through a
 * question to a command for the receiver.
 */
#include "device/app/pages/gps_status_page.h"

#include <array>

#include "config/translation.h"
#include "device/app/qv_app.h"
#include "device/services/gps_manager.h"
#include "platform/window/screen_host.h"

namespace device {

CPGPSStatusPg::CPGPSStatusPg() { setSkinPageName(u"GPSStatus"); }

// The controls are members and go before the page base, which must not reach them then.
CPGPSStatusPg::~CPGPSStatusPg() { removeOwnControls(); }

void CPGPSStatusPg::createControls() {
    // The order of leds_ must match the frames array in refresh(): on, fix, 2D, 3D. The labels
    // stand in another order, so ledLabels_[1] is the 2D text while leds_[1] is the fix light.
    addMemberControls({{&sky_, u"ctrlEarth"},
                       {&title_, u"stPageTitle"},
                       {&error_, u"stError"},
                       {&verticalLabel_, u"stVError"},
                       {&horizontalLabel_, u"stHError"},
                       {&satellites_, u"stSatellite"},
                       {&verticalError_, u"edVErrorValue"},
                       {&horizontalError_, u"edHErrorValue"},
                       {&leds_[0], u"imgLedOn"},
                       {&leds_[1], u"imgLedFix"},
                       {&leds_[2], u"imgLed2D"},
                       {&leds_[3], u"imgLed3D"},
                       {&ledLabels_[0], u"stTextOn"},
                       {&ledLabels_[1], u"stText2D"},
                       {&ledLabels_[2], u"stText3D"},
                       {&ledLabels_[3], u"stTextFix"}});
    for (CPImage& led : leds_) led.setFrameCount(5);
    verticalError_.setReadOnly(true);
    horizontalError_.setReadOnly(true);
    eventHandlers().connect(&satellites_, kEventStylusUp, [this](const SPControlEvent&) { onColdReset(); });
}

int CPGPSStatusPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    // Comes after the base call because refresh() returns early while the page is not created or
    // not visible.
    refresh();
    return result;
}

int CPGPSStatusPg::getStateText(char* buffer, int size) { return writeStateText(buffer, size, "CPGPSStatusPg"); }

CPGPSStatusPg::SPLeds CPGPSStatusPg::ledsFor(const CPGPSInfo& info, bool started, bool replaying) {
    if (!started) return {kLedDisabled, kLedDisabled, kLedDisabled, kLedDisabled};
    SPLeds leds{};
    // A data error counts only once data has come in. Without data, a replay or a port error gives
    // kLedIdle (2), and a started receiver with neither gives kLedOff (3).
    if (info.dataReceived)
        leds.on = info.dataError ? kLedError : kLedOn;
    else
        leds.on = replaying || info.portError ? kLedIdle : kLedOff;
    // Tested before isFixValid(), so that a 3D fix cannot end up in the 2D branch.
    if (info.is3DFix()) {
        leds.fix = kLedOn, leds.twoD = kLedOff, leds.threeD = kLedOn;
    } else if (info.isFixValid()) {
        leds.fix = kLedOn, leds.twoD = kLedOn, leds.threeD = kLedOff;
    } else {
        leds.fix = kLedOff, leds.twoD = kLedOff, leds.threeD = kLedOff;
    }
    return leds;
}

void CPGPSStatusPg::showError(CPEdit& field, std::int32_t metres) {
    base::CPString text;
    // Zero or a negative value leaves the text empty and so blanks the field; 12 becomes "12 m".
    if (metres > 0) text.format(u"%d %s", metres, u"m");
    if (text != field.getText()) field.setText(text.getTextPtr());
}

void CPGPSStatusPg::refresh() {
    if (!isCreated() || !isVisible()) return;
    CPGPSManager& gps = CPGPSManager::getInstance();
    const CPGPSInfo& info = gps.getInfo();
    std::array<SPGPSSatellite, CPGPSInfo::kSatellites> received;
    info.getSatellites(received);
    std::array<SPSkySatellite, CPGPSInfo::kSatellites> sky;
    for (std::size_t i = 0; i < received.size(); ++i)
        sky[i] = {received[i].elevation, received[i].azimuth, received[i].received, received[i].snr, received[i].used};
    sky_.setSatellites(sky.data(), static_cast<int>(sky.size()));
    sky_.setDetailed(info.isFixValid());
    base::CPString count;
    count.format(u"%d", info.getSatellitesUsed());
    satellites_.setText(count.getTextPtr());
    showError(verticalError_, info.getVerticalError());
    showError(horizontalError_, info.getHorizontalError());
    // Receiver state 1 is what ledsFor() gets as `replaying`; onColdReset() refuses to restart in
    // the same state.
    const SPLeds leds = ledsFor(info, gps.isStarted(), gps.getReceiverState() == 1);
    const std::int32_t frames[] = {leds.on, leds.fix, leds.twoD, leds.threeD};
    for (int i = 0; i < 4; ++i) leds_[i].setFrame(frames[i]);
    invalidateDirtyControls();
}

void CPGPSStatusPg::onColdReset() {
    CPGPSManager& gps = CPGPSManager::getInstance();
    if (!gps.isStarted() || gps.getReceiverState() == 1) return;
    CQVApp* app = CQVApp::getApp();
    if (platform::messageBox(app ? app->getMainWindow() : nullptr,
                             std::u16string(kernel::translate(u"APP_GPS_COLD_RESET")), u"Wendar",
                             kColdResetQuestion) == platform::IDYES)
        gps.sendRestart();
}

}  // namespace device
