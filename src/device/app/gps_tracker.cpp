#include "device/app/gps_tracker.h"

#include <algorithm>
#include <cmath>

#include "config/translation.h"
#include "data/object_cache.h"
#include "device/app/base_configuration.h"
#include "device/app/navigation_controller.h"
#include "device/app/pages/file_dialog_page.h"
#include "device/app/pages/gps_status_page.h"
#include "device/app/pages/map_page.h"
#include "device/app/qv_app.h"
#include "device/app/route_access.h"
#include "device/app/voice_guidance.h"
#include "device/search/poi_searcher.h"
#include "device/services/device_power.h"
#include "device/services/gps_manager.h"
#include "device/services/nmea_generator.h"
#include "device/ui/page_view.h"
#include "platform/os/file.h"
#include "platform/window/screen_host.h"
#include "routing/directions/direction.h"

namespace device {

using base::HRESULT;
using base::S_OK;

namespace {

CPGPSTracker* s_tracker = nullptr;

constexpr int kGPSSetupPageId = 30;
constexpr int kMapPageId = 0;
/// Yes/no message boxes and their answer.
constexpr std::uint32_t kMessageBoxYesNo = 0x04 | 0x20;
constexpr int kAnswerYes = 6;
/// The position is asked this far ahead of the newest fix (behind it while a trace replays).
constexpr std::int32_t kLookAheadMs = 1000;
constexpr char16_t kDemoTraceFailed[] =
    u"Nie udało się wygenerować pełnego śladu.\r\nNie powiodło się zapisywanie do pliku";

CPGPSManager& gps() { return CPGPSManager::getInstance(); }

int ask(const char16_t* key) {
    return platform::messageBox(CQVView::s_pView, kernel::translate(key), u"Wendar", kMessageBoxYesNo);
}

int currentPageId() {
    CQVView* view = CQVView::s_pView;
    if (!view || !view->getCurrentEntry() || !view->getCurrentEntry()->page) return -1;
    for (int id = 0; id < CQVView::kPageCount; ++id)
        if (view->getPage(id) == view->getCurrentEntry()->page) return id;
    return -1;
}

void redrawMap() {
    if (CPNavigationController* controller = CPNavigationController::peekInstance())
        if (IPGuidanceMapView* map = controller->getMapView()) map->redrawOverlays();
}

/// The calculated route as the trace writer reads it.
class CalculatorRoute : public CPNMEARoute {
public:
    explicit CalculatorRoute(routing::CPRouteCalculator& calc) : items_(calc.getDirections()) {}
    int getDirectionCount() override { return static_cast<int>(items_.size()); }
    bool getDirection(int index, Direction& out) override {
        if (index < 0 || index >= getDirectionCount()) return false;
        directions::CPDirection& item = *items_[index];
        out.code = item.getCode();
        out.length = item.getDistance();
        out.points.clear();
        if (const geometry::CPPolylineGeometry* line = item.getLineGeometry()) {
            for (std::uint32_t i = 0; i < line->getPointCount(); ++i)
                out.points.push_back(
                    {static_cast<double>(line->getPoints()[i].x), static_cast<double>(line->getPoints()[i].y)});
        } else if (const directions::SPDirectionPoint* point = item.getPoint()) {
            out.points.push_back({point->x, point->y});
        }
        return true;
    }
    /// The speed at which the calculation priced the item.
    bool getRoadSpeed(int index, const Point&, double& kmh) override {
        if (index < 0 || index >= getDirectionCount()) return false;
        const directions::CPDirection& item = *items_[index];
        if (item.getTime() <= 0.0f || item.getDistance() <= 0.0f) return false;
        kmh = item.getDistance() / item.getTime() * 3.6;
        return true;
    }
    double metresPerMapUnit() override { return mapMetresPerUnit(); }

private:
    const std::vector<std::unique_ptr<directions::CPDirection>>& items_;
};

}  // namespace

// ---- the map refresh subscriber

HRESULT CPMapRefreshSubscriber::routeChanged(directions::CPSchedule*) {
    redrawMap();
    currentElement_ = -1;
    return S_OK;
}

HRESULT CPMapRefreshSubscriber::trackingEvent(int element, double, int) {
    if (element != currentElement_) redrawMap();
    currentElement_ = element;
    return S_OK;
}

// ---- the heartbeat

CPGPSTracker& CPGPSTracker::getInstance() {
    if (!s_tracker) s_tracker = new CPGPSTracker();
    return *s_tracker;
}

void CPGPSTracker::destroyInstance() {
    delete s_tracker;
    s_tracker = nullptr;
}

CPGPSTracker::CPGPSTracker() {
    if (CalculatorPtr calc = currentCalculator()) {
        base::ignoreResult(calc->addChangeSubscriber(&refresh_),
                           "a subscriber registered already is refused and hears the calculator once all the same");
        refreshRegistered_ = true;
    }
}

CPGPSTracker::~CPGPSTracker() {
    if (mapWindow_)
        if (CPNavigationController* controller = CPNavigationController::peekInstance())
            if (controller->getMapView() == mapWindow_.get()) controller->setMapView(nullptr);
    // The calculator outlives the heartbeat: no report may reach it afterwards.
    if (refreshRegistered_)
        if (CalculatorPtr calc = currentCalculator())
            base::ignoreResult(calc->removeChangeSubscriber(&refresh_),
                               "teardown: nothing is left to undo when letting go fails");
}

void CPGPSTracker::bindMapFrame() {
    CPGPSInfo& info = gps().getInfo();
    if (info.mapFrame().converter) return;
    data::CPObjectCache* objects = nullptr;
    if (base::failed(data::getObjectCache(&objects)) || !objects || !objects->getCoordConverter()) return;
    info.setMapFrame({objects->getCoordConverter(), objects->unitsToMeters(1.0)});
}

void CPGPSTracker::bindMapWindow() {
    CPMapPg* page = CPMapPg::fromView();
    CPGPWnd_3DImpl* window = page ? page->getMapWnd() : nullptr;
    if (mapWindow_ && (!window || &mapWindow_->window() != window)) {
        CPNavigationController& controller = CPNavigationController::getInstance();
        if (controller.getMapView() == mapWindow_.get()) controller.setMapView(nullptr);
        mapWindow_.reset();
    }
    if (!window || mapWindow_) return;
    mapWindow_ = std::make_unique<CPMapWindowGuidance>(*window);
    CPNavigationController& controller = CPNavigationController::getInstance();
    if (!controller.getMapView()) controller.setMapView(mapWindow_.get());
}

void CPGPSTracker::onTimer() {
    if (!firstTickDone_) {
        firstTickDone_ = 1;
        CQVApp* app = CQVApp::getApp();
        suspendWhenInactive_ =
            app && app->getBaseConfiguration() ? app->getBaseConfiguration()->suspendGPSWhenInactive : 0;
    }
    bindMapFrame();
    bindMapWindow();
    const int state = gps().checkReceiver();
    switch (state) {
    case CPGPSManager::kRunning:
        base::ignoreResult(announceFix(), "a prompt that cannot be played is skipped; guidance goes on");
        if (!suspendWhenInactive_ || !active_ || active_()) {
            // The map in use keeps the device awake, whether it guides or only shows where the car is.
            if (const int shown = currentPageId(); shown == kMapPageId || shown == kGPSStatusPageId) {
                systemIdleTimerReset();
                if (CQVApp* app = CQVApp::getApp()) app->keepDeviceAwake();
            }
            updatePosition(true);
        }
        break;
    case CPGPSManager::kEnded:
        if (ask(u"APP_IF_RENEW_IF_GPS_DEAD") == kAnswerYes)
            startReceiver(false);
        else
            setWorkWithoutGPS(true);
        break;
    default:
        // A receiver that has just stopped (a replay or a demonstration drive ended, the receiver switched off)
        // reports nothing more: one last step without a fix tells the route and the dashboard that the fix is
        // gone, so that the map stops showing the last speed and signal as if the car still drove.
        if (lastReceiverState_ != CPGPSManager::kNotStarted) updatePosition(true);
        break;
    }
    lastReceiverState_ = state;
    if (CQVView* view = CQVView::s_pView)
        if (auto* status = dynamic_cast<CPGPSStatusPg*>(view->getPage(kGPSStatusPageId))) status->refresh();
    CPGPSInfo& info = gps().getInfo();
    info.dataReceived = 0;
    info.dataError = 0;
    info.portError = 0;
}

void CPGPSTracker::updatePosition(bool notify) {
    CPGPSInfo& info = gps().getInfo();
    IPGuidanceMapView* map = nullptr;
    if (CPNavigationController* controller = CPNavigationController::peekInstance()) map = controller->getMapView();
    const bool fix = info.isFixValid();
    if (map) map->setGPSFixValid(fix);
    CalculatorPtr calc = currentCalculator();
    if (!fix) {
        if (calc) {
            base::SPDPoint nowhere(0.0, 0.0);
            float heading = 0.0f;
            calc->trackPosition(&nowhere, 0.0f, &heading, notify ? kTrackModeFixLost : kTrackModeQuiet);
        }
        return;
    }
    float speed = 0.0f;
    info.getSpeed(speed);
    float x = 0.0f, y = 0.0f, heading = 0.0f;
    if (!gps().getCurrentPosition(isReplayingTrace() ? -kLookAheadMs : kLookAheadMs, x, y, heading)) return;
    info.setMapPosition(x, y);
    info.displayHeading = heading;
    if (calc) {
        base::SPDPoint at(x, y);
        calc->trackPosition(&at, speed, &heading, notify ? kTrackModeNotify : kTrackModeQuiet);
        // The points of interest ahead follow every tracked fix; both steps wait for enough movement, but a new
        // route is searched at its first position.
        static const geometry::CPPolylineGeometry* searchedRoute = nullptr;
        const geometry::CPPolylineGeometry* route = calc->getRouteLine();
        CPPOISearcher& pois = CPPOISearcher::getInstance();
        pois.search(route != nullptr && route != searchedRoute);
        searchedRoute = route;
        pois.updateWarnings(false);
        x = static_cast<float>(at.x);
        y = static_cast<float>(at.y);
        info.setMapPosition(x, y);
        info.displayHeading = heading;
    }
    if (map) {
        map->setGPSPosition(heading, x, y);
        map->followPosition(x, y);
    }
}

HRESULT CPGPSTracker::announceFix() {
    CPVoiceGuidance& voice = CPNavigationController::getInstance().getVoiceGuidance();
    const bool fix = gps().getInfo().isFixValid();
    if (g_startPromptFinished.exchange(0)) {
        if (fix) {
            fixAnnouncementPending_ = 1;
        } else {
            // The prompt's end callback runs on the player's thread and only stores the flag.
            base::ignoreResult(
                voice.playSound(
                    kSoundWaitingForFix,
                    [](CPSoundPlayer*, std::uintptr_t pending, int phase) {
                        if (phase == kPlayerEnded) reinterpret_cast<std::atomic<std::int32_t>*>(pending)->store(1);
                    },
                    reinterpret_cast<std::uintptr_t>(&fixAnnouncementPending_)),
                "a prompt that cannot be played is left out, and with it the fix-found prompt that waits for its end");
        }
    }
    if (fix && fixAnnouncementPending_.exchange(0)) return voice.playSound(kSoundFixFound, nullptr, 0);
    return S_OK;
}

// ---- the receiver

int CPGPSTracker::startAtStartup() {
    CQVApp* app = CQVApp::getApp();
    if (app) {
        app->setBusyTextFor(u"APP_GPS_SEARCHING");
        app->BeginWaitCursor();
    }
    CPGPSSettings& settings = gps().getSettings();
    workWithoutGPS_ = settings.workWithoutGPS;
    if (settings.startFromFile)
        startFromFile(std::u16string(static_cast<const char16_t*>(settings.startFileName)));
    else if (!workWithoutGPS_)
        startReceiver(false);
    if (startPrompt_)
        base::ignoreResult(CPNavigationController::getInstance().getVoiceGuidance().playStartPrompt(workWithoutGPS_),
                           "a prompt that cannot be played is skipped; guidance goes on");
    if (app) app->EndWaitCursor();
    return workWithoutGPS_ ? 0 : 1;
}

int CPGPSTracker::startReceiver(bool forceSearch) {
    CPGPSManager& manager = gps();
    if (manager.isStarted()) return 0;
    if (manager.start(nullptr, true) == S_OK) {
        setWorkWithoutGPS(false);
        return 1;
    }
    const base::CPSerialPortSettings& port = manager.getSettings().port;
    const char16_t* name = port.getPortName();
    if (!forceSearch && name && *name && port.getBaudRate() != -1) {
        askWorkWithoutGPS();
        return 0;
    }
    CQVApp* app = CQVApp::getApp();
    if (app) {
        app->setBusyTextFor(u"APP_GPS_SEARCHING");
        app->BeginWaitCursor();
    }
    const bool started = manager.detectPort() && manager.start(nullptr, true) == S_OK;
    if (app) app->EndWaitCursor();
    if (started) {
        setWorkWithoutGPS(false);
        return 1;
    }
    askWorkWithoutGPS();
    return 0;
}

int CPGPSTracker::askWorkWithoutGPS() {
    CQVView* view = CQVView::s_pView;
    if (ask(u"APP_IF_WORK_WITHOUT_GPS") == kAnswerYes) {
        setWorkWithoutGPS(true);
        if (view && currentPageId() == kGPSSetupPageId) view->back(0);
    } else if (view && currentPageId() != kGPSSetupPageId) {
        view->showPage(kGPSSetupPageId, 0, nullptr, 0);
    }
    return 1;
}

int CPGPSTracker::toggleGPS() {
    if (!gps().isStarted()) return startReceiver(true);
    (void)gps().stop();  // it runs: started was checked above
    setWorkWithoutGPS(true);
    return 0;
}

void CPGPSTracker::setWorkWithoutGPS(bool on) {
    workWithoutGPS_ = on ? 1 : 0;
    CPGPSSettings& settings = gps().getSettings();
    if ((settings.workWithoutGPS != 0) == on) return;
    settings.workWithoutGPS = workWithoutGPS_;
    // Not stored, the answer is asked for again at the next start; it holds for this run all the same.
    (void)settings.save();
}

bool CPGPSTracker::isReplayingTrace() const { return CPGPSManager::getInstance().getReceiverState() == 1; }

int CPGPSTracker::toggleTraceReplay() {
    endDemoDrive(false);
    if (isReplayingTrace()) {
        stopTraceReplay();
        return 0;
    }
    return startFromFile({});
}

namespace {

/// The file dialog on the trace folder, showing the recorded traces; empty when the user chose none.
std::u16string chooseTraceFile(const std::u16string& folder) {
    CQVView* view = CQVView::s_pView;
    auto* dialog = dynamic_cast<CPFileDialogPg*>(view ? view->getPage(kFileDialogPageId) : nullptr);
    if (!dialog) return {};
    dialog->setFolder(base::CPString(folder.c_str()));
    dialog->setFileName(u"*.txt");
    dialog->extraExtensions.clear();
    dialog->browse = 0;
    view->showPage(kFileDialogPageId, CPFileDialogPg::kOpenGPSTrace, nullptr, 0);
    const base::CPString& chosen = dialog->getResultPath();
    return std::u16string(chosen.getTextPtr(), static_cast<std::size_t>(chosen.getLength()));
}

}  // namespace

int CPGPSTracker::startFromFile(const std::u16string& chosen) {
    std::u16string path = chosen;
    if (path.empty()) {
        path = chooser_ ? chooser_(gps().getTraceFolder()) : chooseTraceFile(gps().getTraceFolder());
        if (path.empty()) return 0;
    }
    CPGPSManager& manager = gps();
    (void)manager.stop();  // whatever ran before, if anything, gives way to the file
    // A demonstration drive ends at its destination, where the car then stands; a recorded trace replays in a loop.
    manager.setTraceLoops(!demoDriveRunning_);
    if (manager.start(path.c_str(), false) == S_OK) {
        manager.getSettings().startFileName = base::CPString(path.c_str());
        (void)manager.getSettings().save();  // the file plays now; a name not stored is not offered next time
        return 1;
    }
    if (!workWithoutGPS_) startReceiver(false);
    return 0;
}

int CPGPSTracker::stopTraceReplay() {
    if (isReplayingTrace()) {
        (void)gps().stop();  // it replays, so it is started
        if (!workWithoutGPS_) startReceiver(false);
    }
    return 1;
}

// ---- the demonstration drive

void CPGPSTracker::startDemoDrive(routing::CPProgressRouteCalculatorSubscriber* subscriber) {
    const std::u16string path = gps().getTraceFolder() + kDemoTraceName;
    stopTraceReplay();
    // A device without recorded traces has no trace folder yet.
    platform::createDirectory(gps().getTraceFolder());
    CalculatorPtr calc = currentCalculator();
    data::CPObjectCache* objects = nullptr;
    base::ignoreResult(data::getObjectCache(&objects), "the cache manager is made on first use and always answered");
    bool written = false;
    if (calc && objects && objects->getCoordConverter()) {
        CalculatorRoute route(*calc);
        CPNMEAGenerator generator(route, *objects->getCoordConverter(), [subscriber](int thousandths) {
            if (!subscriber) return;
            routing::SPRouteCalcProgress progress;
            progress.stage = kStageTraceGeneration;
            progress.perMille = static_cast<std::int16_t>(std::clamp(thousandths, 0, 1000));
            subscriber->onProgress(progress);
        });
        written = generator.generate(path.c_str());
    }
    if (!written) {
        platform::messageBox(CQVView::s_pView, kDemoTraceFailed, u"Wendar", 0);
        return;
    }
    demoDriveRunning_ = 1;
    // A new drive runs forwards at its own pace, whatever speed an earlier replay was left at: backwards it would
    // start at the destination, paused it would never leave.
    gps().setReplaySpeed(1);
    startFromFile(path);
}

void CPGPSTracker::endDemoDrive(bool start) {
    CQVView* view = CQVView::s_pView;
    if (!view) return;
    if (demoDriveRunning_) {
        demoDriveRunning_ = 0;
        stopTraceReplay();
        return;
    }
    if (!start) return;
    view->back(0);
    CPNavigationController& controller = CPNavigationController::getInstance();
    // Otherwise the drive starts when its calculation ends, and the calculation page shows the route.
    if (!controller.isRouteValid()) {
        controller.calculateRoute(false, true, true);
        return;
    }
    // A route calculated before is driven at once, and shown as after a calculation: the drive is not left to run
    // behind the page the command came from.
    startDemoDrive(nullptr);
    if (demoDriveRunning_) view->showPage(kMapPageId, CPMapPg::kRouteOverview, nullptr, 0);
}

}  // namespace device
