/*
 * Runs the GPS set-up page, which offers serial ports and bit rates and restarts the receiver with
 * the chosen pair. The lists are filled when the window is created, and activation selects the
 * manager's current settings in them. Accepting stops the receiver, copies the lists into the
 * settings, saves and starts it again; restoring lets the manager detect the port and then shows
 * the result. The filling and the exchange share portItems_, which holds the plain port names
 * behind the list rows. The page's window also carries the timer that drives the tracker.
 */
#include "device/app/gps_page.h"

#include "device/app/gps_tracker.h"
#include "device/app/qv_app.h"
#include "device/app/settings_save.h"
#include "device/services/gps_manager.h"
#include "device/ui/page_view.h"
#include "platform/window/messages.h"

namespace device {

namespace {

// COM1: to COM9: are offered whether or not the device declares them.
constexpr int kNumberedPorts = 9;

CPGPSManager& gps() { return CPGPSManager::getInstance(); }

}  // namespace

CPGPSPg::CPGPSPg() { setSkinPageName(u"GPSSetup"); }

// The controls are members and go before the page base, which must not reach them then.
CPGPSPg::~CPGPSPg() { removeOwnControls(); }

void CPGPSPg::createControls() {
    addMemberControls({{&portLabel_, u"stPortNumber"},
                       {&bitRateLabel_, u"stBitRate"},
                       {&ports_, u"PortNumber"},
                       {&bitRates_, u"BitRate"},
                       {&title_, u"PageTitle"},
                       {&restore_, u"Restore"}});
    // The lists get no handler here: a selection counts only once the accept command reads it.
    eventHandlers().connect(&restore_, kEventStylusUp, [this](const SPControlEvent&) { onRestore(); });
}

int CPGPSPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    // Selecting from the settings on each activation discards choices that were made earlier but
    // not accepted.
    exchangeSettings(false);
    invalidateDirtyControls();
    return result;
}

int CPGPSPg::getStateText(char* buffer, int size) { return writeStateText(buffer, size, "CPGPSPg"); }

bool CPGPSPg::onWindowCreated() {
    const bool created = CPQVPage::onWindowCreated();
    fillPorts();
    fillBitRates();
    // The timer belongs to the window, so it starts once that is created and ends at WM_DESTROY.
    startTimer(kGpsTimerPeriodMs);
    return created;
}

// Adds a port or completes one already listed, so each name has one row. COM3: may first be added
// bare and later, when declared with a friendly name, have that name put into the same row.
void CPGPSPg::addPort(const base::CPString& name, const base::CPString& description) {
    // No port is configured before the first detection: that is no port to offer.
    if (name.isEmpty()) return;
    std::size_t at = 0;
    while (at < portItems_.size() && portItems_[at].name != name) ++at;
    if (at == portItems_.size()) {
        portItems_.push_back({name, description});
        // The row's data is the index into portItems_. The text below is set by that same index,
        // so rows must stay in the order in which they were added.
        ports_.setItemData(ports_.addItem(u""), static_cast<std::int32_t>(at));
    } else if (!description.isEmpty()) {
        // A later call without a description leaves the known one standing.
        portItems_[at].description = description;
    }
    base::CPString text;
    text.format(u"%s %s", portItems_[at].name.getTextPtr(), portItems_[at].description.getTextPtr());
    ports_.setItemText(static_cast<std::int32_t>(at), text.getTextPtr());
}

void CPGPSPg::fillPorts() {
    ports_.removeAllItems();
    portItems_.clear();
    for (int n = 1; n <= kNumberedPorts; ++n) {
        base::CPString name;
        name.format(u"COM%d:", n);
        addPort(name, {});
    }
    // The configured port may be neither numbered nor declared; without a row of its own
    // exchangeSettings could not select it.
    addPort(base::CPString(gps().getSettings().port.getPortName()), {});
    base::CPArray<SPSerialPortInfo> declared;
    enumerateSerialPorts(declared);
    // A declared port without a friendly name gets a star, as in "COM4: *", which tells it from
    // one that is merely numbered.
    for (std::uint32_t i = 0; i < declared.getSize(); ++i)
        addPort(declared[i].portName,
                declared[i].friendlyName.isEmpty() ? base::CPString(u"*") : declared[i].friendlyName);
}

// Rows follow the order of kBitRates, because exchangeSettings uses an index into that table as
// the row to select.
void CPGPSPg::fillBitRates() {
    bitRates_.removeAllItems();
    for (const std::int32_t rate : kBitRates) {
        base::CPString text;
        text.format(u"%d", rate);
        bitRates_.addItem(text.getTextPtr());
    }
}

// With save the lists go into the settings in memory, otherwise the settings go into the lists;
// storing them is left to the caller.
void CPGPSPg::exchangeSettings(bool save) {
    base::CPSerialPortSettings& port = gps().getSettings().port;
    if (!save) {
        // A port or rate that matches no row falls back to the first one.
        std::int32_t portAt = 0, rateAt = 0;
        for (std::size_t i = 0; i < portItems_.size(); ++i)
            if (portItems_[i].name == port.getPortName()) portAt = static_cast<std::int32_t>(i);
        for (std::size_t i = 0; i < kBitRates.size(); ++i)
            if (kBitRates[i] == port.getBaudRate()) rateAt = static_cast<std::int32_t>(i);
        ports_.setValue(portAt);
        bitRates_.setValue(rateAt);
        return;
    }
    const std::int32_t portAt = ports_.getCount() > 0 ? ports_.getValue() : -1;
    // The row is turned into a portItems_ index through its data; -1 stands for an empty list or a
    // selection out of range and ends as an empty port name.
    const std::int32_t item = portAt >= 0 && portAt < ports_.getCount() ? ports_.getItemData(portAt) : -1;
    const bool named = item >= 0 && item < static_cast<std::int32_t>(portItems_.size());
    const base::CPString name = named ? portItems_[static_cast<std::size_t>(item)].name : base::CPString();
    port.setPortName(std::u16string_view(name.getTextPtr(), static_cast<std::size_t>(name.getLength())));
    const std::int32_t rateAt = bitRates_.getCount() > 0 ? bitRates_.getValue() : -1;
    port.setBaudRate(rateAt >= 0 && rateAt < bitRates_.getCount() ? bitRates_.getItemText(rateAt).scan(u"%d") : -1);
}

int CPGPSPg::onToolbarCmd(std::int32_t command) {
    CPGPSTracker& tracker = CPGPSTracker::getInstance();
    switch (command) {
    case kCmdBack:
        // Leaving with no receiver running is taken as the wish to work without GPS.
        if (!gps().isStarted()) tracker.setWorkWithoutGPS(true);
        if (CQVView::s_pView) CQVView::s_pView->back(0);
        return 1;
    case kCmdAccept: {
        CPWaitCursor wait;
        (void)gps().stop();  // a receiver that is not running needs no stop
        // The settings change only after the stop above, so a running receiver does not have its
        // port replaced under it.
        exchangeSettings(true);
        // The settings are in force at once; ones that cannot be stored are told, and come back as before at the
        // next start.
        reportSettingsSave(gps().getSettings().save());
        tracker.startReceiver(false);
        return 1;
    }
    default:
        return 0;
    }
}

void CPGPSPg::onRestore() {
    if (CQVApp* app = CQVApp::getApp()) app->setBusyTextFor(u"APP_GPS_SEARCHING");
    bool found = false;
    {
        // The block ends the wait cursor before the tracker may put its question to the driver.
        CPWaitCursor wait;
        found = gps().detectPort();
    }
    CPGPSTracker& tracker = CPGPSTracker::getInstance();
    if (!found) {
        tracker.askWorkWithoutGPS();
        return;
    }
    exchangeSettings(false);
    invalidateDirtyControls();
    tracker.startReceiver(false);
}

void CPGPSPg::startTimer(std::uint32_t periodMs) {
    // Stopping first keeps a repeated start from leaving a second timer whose id is lost.
    stopTimer();
    timerId_ = setTimer(kGpsTimerId, periodMs);
}

void CPGPSPg::stopTimer() {
    // An id of 0 means no timer, which makes a second stop harmless.
    if (timerId_) killTimer(timerId_);
    timerId_ = 0;
}

platform::LResult CPGPSPg::windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    switch (message) {
    case platform::WM_TIMER:
        // The timer id is not looked at, so any timer set on this window would drive the tracker,
        // and none reaches the page base.
        CPGPSTracker::getInstance().onTimer();
        return 0;
    case platform::WM_DESTROY:
        stopTimer();
        return CPQVPage::windowProc(message, wParam, lParam);
    default:
        return CPQVPage::windowProc(message, wParam, lParam);
    }
}

}  // namespace device
