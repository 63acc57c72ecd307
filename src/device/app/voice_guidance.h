#pragma once
// The spoken guidance. Registered with the route calculator while a route
// exists, it measures with every tracking report where the vehicle stands
// relative to the next manoeuvres and asks its eight announcement events
// whether one is due; the first that is due composes a phrase from numbered
// sounds of the current sound set and plays it on the guidance's own
// voice-prompt player. Main thread only; the player plays on its own thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/result.h"
#include "base/text/cp_string.h"
#include "device/services/sound_player.h"
#include "routing/calculator/route_calculator.h"

namespace device {

class CPAnnouncementEvent;
class CPCuriosityEvent;

/// The route as guidance reads it: the refined directions of the calculator's itinerary when it has them (one a
/// decision point, with the real turn codes), else its route items. Tracking reports the itinerary's directions
/// by their index in it.
struct SPGuidanceRoute {
    std::vector<directions::CPDirection*> elements;
    /// The element that tracking reported; -1 outside the route.
    int elementOf(int reported) const {
        return reported >= 0 && reported < static_cast<int>(elements.size()) ? reported : -1;
    }
};
SPGuidanceRoute guidanceRoute(routing::CPRouteCalculator& calculator);

/// Sounds that the guidance plays itself.
inline constexpr std::uint16_t kSoundRecalculationInfo = 40;
inline constexpr std::uint16_t kSoundRecalculateFromPosition = 41;
inline constexpr std::uint16_t kSoundStartPrompt = 43;

/// What the events read: where the vehicle stands relative to the next two manoeuvres. Metres, km/h, seconds.
struct SPGuidanceState {
    int currentIndex = -1;
    int nextIndex = -1;
    int followingIndex = -1;
    int outOfRouteDelayMs = 1000;
    float speed = -1.0f;
    float travelledInElement = -1.0f;
    float distanceToNext = -1.0f;
    /// -1 when there is no following manoeuvre.
    float nextToFollowing = -1.0f;
    int nextKind = 0;
    int followingKind = 0;
    /// The calculator's route items; not owned.
    const std::vector<directions::CPDirection*>* elements = nullptr;
    int slowDownInfoSpeed = 90;
    int secondsBetweenRecalcInfo = 30;
    int warningMinSpeed = 60;
    int farWarningMinSpeed = 90;
    int farWarningTime = 60;
    int closeWarningTime = 20;
    int lastWarningTime = 5;
    int voiceOn = 1;
    int outOfRouteOn = 0;
    int mainRoad = 0;
    int soundSet = 1;
};

/// Set when the start prompt was played to its end; the GPS heartbeat reads and clears it. One for the process: the
/// player's end callback, which sets it on the player's thread, carries the prompt's sound set and no object.
extern std::atomic<std::int32_t> g_startPromptFinished;

class CPVoiceGuidance : public routing::CPChangeRouteCalculatorSubscriber,
                        public routing::CPProgressRouteCalculatorSubscriber {
public:
    static constexpr int kEventCount = 8;

    CPVoiceGuidance();
    ~CPVoiceGuidance() override;
    CPVoiceGuidance(const CPVoiceGuidance&) = delete;
    CPVoiceGuidance& operator=(const CPVoiceGuidance&) = delete;

    void reset();
    /// The tracking handler: element index, distance, report kind.
    base::HRESULT update(int element, double distance, int kind);
    void onCalculationStart(const routing::SPRouteCalcProgress& progress);
    /// Plays one numbered sound of the current set; 0 without playing while the voice is off.
    base::HRESULT playSound(std::uint16_t sound, SoundPlayerCallback callback, std::uintptr_t value);
    base::HRESULT playStartPrompt(int flag);
    [[nodiscard]] base::HRESULT loadProfile();
    [[nodiscard]] base::HRESULT saveProfile();
    /// Whether "Sounds\user" of the program folder holds a non-empty WAV file.
    static bool hasUserSounds();

    SPGuidanceState& getState() { return state_; }
    int getVoiceOn() const { return state_.voiceOn; }
    void setVoiceOn(int on) { state_.voiceOn = on; }
    int getOutOfRoute() const { return state_.outOfRouteOn; }
    void setOutOfRoute(int on) { state_.outOfRouteOn = on; }
    CPSoundPlayer& getPlayer() { return *player_; }
    CPCuriosityEvent* getCuriosityEvent();
    CPAnnouncementEvent* getEvent(int index) { return events_[index].get(); }
    const base::CPString& getUserSoundName() const { return userSoundName_; }

    // The calculator's reports.
    base::HRESULT routeChanged(directions::CPSchedule*) override { return base::S_OK; }
    base::HRESULT trackingEvent(int element, double distance, int code) override {
        return update(element, distance, code);
    }
    void onCalculationState(const routing::SPRouteCalcProgress& progress) override {
        if (progress.stage == routing::kStageStart) onCalculationStart(progress);
    }
    void onProgress(const routing::SPRouteCalcProgress&) override {}

private:
    void createEvents();
    /// Steps 4 to 6 of a report on the route: the next manoeuvres and the distances to them.
    base::HRESULT measure(int element);

    base::CPString userSoundName_;
    std::uint32_t lastRecalcInfoSeconds_ = 0;
    SPGuidanceState state_;
    std::array<std::unique_ptr<CPAnnouncementEvent>, kEventCount> events_;
    std::unique_ptr<CPSoundPlayer> player_;
    SPGuidanceRoute route_;
    /// Set once the arrival has been said; the start of the next calculation clears it.
    bool arrivalSaid_ = false;
    /// The arrival phrase still to be said after tracking told of the destination; 0 when none is due.
    std::uint16_t pendingArrival_ = 0;
};

/// The first element after `from` whose manoeuvre is not "straight on", with the lengths (metres) of those passed
/// over; -1 when there is none.
int findNextManoeuvre(const std::vector<directions::CPDirection*>& elements, int from, float* skipped);
/// The remaining length (metres) of an element's line after the point nearest to the position (map units).
base::HRESULT remainingInElement(const directions::CPDirection& element, float x, float y, float* metres);

}  // namespace device
