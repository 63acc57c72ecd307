#pragma once
// The device program's GPS heartbeat. A window timer of 200 ms calls `onTimer`
// whichever page is on screen; each tick checks the receiver, plays the fix
// prompts, feeds the newest fix to the route calculator's position tracking
// (which pulls it onto the route, sees the vehicle leave it, recalculates and
// tells the guidance) and to the map window. The same object holds the
// receiver start policy, the replay of recorded traces and the
// demonstration drive. Main thread only, but for the flag that the sound
// player's thread sets when the waiting prompt ends.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "device/app/map_window_guidance.h"
#include "device/services/gps_manager.h"
#include "routing/calculator/route_calculator.h"

namespace device {

/// The heartbeat's timer on the GPS set-up page's window.
inline constexpr std::uintptr_t kGpsTimerId = 3333;
inline constexpr std::uint32_t kGpsTimerPeriodMs = 200;
/// Tracking modes handed to the calculator.
inline constexpr int kTrackModeNotify = 0;
inline constexpr int kTrackModeFixLost = 3;
inline constexpr int kTrackModeQuiet = 5;
/// Fix prompts.
inline constexpr std::uint16_t kSoundWaitingForFix = 45;
inline constexpr std::uint16_t kSoundFixFound = 46;
/// The trace that a demonstration drive writes into the trace folder.
inline constexpr char16_t kDemoTraceName[] = u"nGPSDemo.txt";
/// The stage under which the demonstration trace's writing is reported.
inline constexpr int kStageTraceGeneration = 10;

/// Redraws the map document's overlays when the route or the element driven on changes.
class CPMapRefreshSubscriber : public routing::CPChangeRouteCalculatorSubscriber {
public:
    base::HRESULT routeChanged(directions::CPSchedule*) override;
    base::HRESULT trackingEvent(int element, double distance, int code) override;
    int getCurrentElement() const { return currentElement_; }

private:
    int currentElement_ = -1;
};

class CPGPSTracker {
public:
    /// One for the process, as the GPS receiver whose fixes it follows is.
    static CPGPSTracker& getInstance();
    static void destroyInstance();

    CPGPSTracker();
    ~CPGPSTracker();
    CPGPSTracker(const CPGPSTracker&) = delete;
    CPGPSTracker& operator=(const CPGPSTracker&) = delete;

    /// One tick of the heartbeat.
    void onTimer();
    /// One tracking step: notify false updates the calculator without reports.
    void updatePosition(bool notify);
    base::HRESULT announceFix();

    /// The receiver's first start; 1 unless the program now works without GPS.
    int startAtStartup();
    /// 1 when the receiver was started now.
    int startReceiver(bool forceSearch);
    int askWorkWithoutGPS();
    int toggleGPS();
    int toggleTraceReplay();
    /// Replays a trace file (a program path); an empty path asks for one. 1 when the replay started.
    int startFromFile(const std::u16string& path);
    int stopTraceReplay();
    bool isReplayingTrace() const;

    /// Writes a trace along the current route and replays it; the subscriber sees the writing as a stage.
    void startDemoDrive(routing::CPProgressRouteCalculatorSubscriber* subscriber);
    void endDemoDrive(bool start);
    bool isDemoDriveRunning() const { return demoDriveRunning_ != 0; }

    /// Whether the program goes on without a receiver; the choice is kept in the GPS settings, so that the next
    /// start asks nothing and starts no receiver.
    void setWorkWithoutGPS(bool on);
    bool getWorkWithoutGPS() const { return workWithoutGPS_ != 0; }
    void setStartPromptFlag(bool on) { startPrompt_ = on ? 1 : 0; }

    /// Asks for a trace file to replay in place of the file dialog; empty when none was chosen.
    using TraceChooser = std::function<std::u16string(const std::u16string& folder)>;
    void setTraceChooser(TraceChooser chooser) { chooser_ = std::move(chooser); }
    /// Whether the main window is active; tracking can pause while it is not.
    using ActiveQuery = std::function<bool()>;
    void setActiveQuery(ActiveQuery query) { active_ = std::move(query); }

private:
    /// Gives the GPS state the map's projection, once a map is open.
    void bindMapFrame();
    /// Takes the map page's map window for the car and the camera, when the page has one.
    void bindMapWindow();

    std::int32_t workWithoutGPS_ = 0;
    std::int32_t startPrompt_ = 0;
    std::int32_t demoDriveRunning_ = 0;
    /// Set by the sound player's thread when the waiting prompt ends, read and cleared by the tick.
    std::atomic<std::int32_t> fixAnnouncementPending_ = 0;
    std::int32_t firstTickDone_ = 0;
    std::int32_t suspendWhenInactive_ = 0;
    /// The receiver state of the previous tick, so that the tick sees the receiver stop.
    int lastReceiverState_ = CPGPSManager::kNotStarted;
    CPMapRefreshSubscriber refresh_;
    bool refreshRegistered_ = false;
    std::unique_ptr<CPMapWindowGuidance> mapWindow_;
    TraceChooser chooser_;
    ActiveQuery active_;
};

}  // namespace device
