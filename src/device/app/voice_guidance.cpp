#include "device/app/voice_guidance.h"

#include <cmath>

#include "config/settings_loader.h"
#include "data/object_cache.h"
#include "device/app/announcement_events.h"
#include "device/app/route_access.h"
#include "device/services/gps_manager.h"
#include "device/services/humlet_control.h"
#include "device/services/sound_config.h"
#include "geometry/primitives/measure.h"
#include "kernel/kernel.h"
#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "routing/directions/direction.h"
#include "routing/directions/schedule.h"

namespace device {

using base::E_FAIL;
using base::HRESULT;
using base::S_OK;

std::atomic<std::int32_t> g_startPromptFinished{0};

namespace {

constexpr char16_t kVoiceKey[] = u"Wendar\\Voice";
/// The report of a position on the route; the calculator's own codes start at 1.
constexpr int kTrackNormal = 0;
constexpr std::uint32_t kUserSoundNameLength = 256;

/// The numeric voice settings, in the order in which they are written.
struct VoiceValue {
    const char16_t* name;
    int SPGuidanceState::*member;
};
constexpr VoiceValue kVoiceValues[] = {
    {u"ON", &SPGuidanceState::voiceOn},
    {u"OutOfRoute", &SPGuidanceState::outOfRouteOn},
    {u"SoundProfile", &SPGuidanceState::soundSet},
    {u"SlowDownInfoSpeed", &SPGuidanceState::slowDownInfoSpeed},
    {u"SecondsBetweenRecalcInfo", &SPGuidanceState::secondsBetweenRecalcInfo},
    {u"WarningMinSpeed", &SPGuidanceState::warningMinSpeed},
    {u"FarWarningMinSpeed", &SPGuidanceState::farWarningMinSpeed},
    {u"FarWarningTime", &SPGuidanceState::farWarningTime},
    {u"CloseWarningTime", &SPGuidanceState::closeWarningTime},
    {u"LastWarningTime", &SPGuidanceState::lastWarningTime},
};

/// Whether the manoeuvre at `index` is the arrival: only stop items and straight stretches follow it.
bool isArrival(const std::vector<directions::CPDirection*>& elements, int index) {
    if (index < 0) return false;
    for (int i = index; i < static_cast<int>(elements.size()); ++i) {
        const int code = elements[i]->getCode();
        if (code != directions::kCodeStraight && code != directions::kCodeArrive && code != directions::kCodeEnd)
            return false;
    }
    return true;
}

/// The arrival phrase of a route's end, as the last warning before it says it: the arrival manoeuvre names the stop
/// item after it. 0 for a route without an end.
std::uint16_t arrivalSound(const std::vector<directions::CPDirection*>& elements) {
    const int last = static_cast<int>(elements.size()) - 1;
    if (last < 0 || elements[last]->getCode() != directions::kCodeEnd) return 0;
    if (last > 0 && elements[last - 1]->getCode() == directions::kCodeArrive)
        return manoeuvreSound(directions::kCodeArrive, elements, last - 1, kPhraseImmediate);
    return manoeuvreSound(directions::kCodeEnd, elements, last, kPhraseImmediate);
}

void onStartPromptPlayed(CPSoundPlayer*, std::uintptr_t, int phase) {
    if (phase == kPlayerEnded) g_startPromptFinished = 1;
}

}  // namespace

SPGuidanceRoute guidanceRoute(routing::CPRouteCalculator& calculator) {
    SPGuidanceRoute route;
    directions::CPSchedule* schedule = calculator.getSchedule();
    if (schedule && !schedule->getItems().empty()) {
        for (const auto& direction : schedule->getItems()) route.elements.push_back(direction.get());
    } else {
        for (const auto& item : calculator.getDirections()) route.elements.push_back(item.get());
    }
    return route;
}

int findNextManoeuvre(const std::vector<directions::CPDirection*>& elements, int from, float* skipped) {
    float blank = 0.0f;
    for (int i = from + 1; i < static_cast<int>(elements.size()); ++i) {
        if (elements[i]->getCode() != directions::kCodeStraight) {
            if (skipped) *skipped = blank;
            return i;
        }
        blank += elements[i]->getDistance();
    }
    return -1;
}

HRESULT remainingInElement(const directions::CPDirection& element, float x, float y, float* metres) {
    double units = 0.0;
    if (const geometry::CPPolylineGeometry* line = element.getLineGeometry()) {
        if (line->getPointCount() == 0) return E_FAIL;
        const geometry::CPPOINT at{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
        geometry::CPPOINT foot{};
        float dist2 = 0.0f, before = 0.0f, after = 0.0f;
        geometry::nearestPointOnPolylineF(at, line->getPoints(), static_cast<int>(line->getPointCount()), &foot, &dist2,
                                          &before, &after);
        units = after;
    } else if (const directions::SPDirectionPoint* point = element.getPoint()) {
        units = std::hypot(point->x - x, point->y - y);
    } else {
        return E_FAIL;
    }
    *metres = static_cast<float>(units * mapMetresPerUnit());
    return S_OK;
}

CPVoiceGuidance::CPVoiceGuidance() : player_(std::make_unique<CPSoundPlayer>()) {
    (void)loadProfile();  // a profile that cannot be read leaves the defaults
    createEvents();
    reset();
}

CPVoiceGuidance::~CPVoiceGuidance() {
    // Ending: a player that does not stop is destroyed all the same.
    if (player_ && player_->isPlaying()) (void)player_->stop();
}

void CPVoiceGuidance::createEvents() {
    events_[kEventOutOfRoute] = std::make_unique<CPOutOfRouteEvent>();
    events_[kEventCuriosity] = std::make_unique<CPCuriosityEvent>();
    events_[kEventManoeuvre] = std::make_unique<CPManoeuvreEvent>();
    events_[kEventFarWarning] = std::make_unique<CPFarWarningEvent>();
    events_[kEventCloseWarning] = std::make_unique<CPCloseWarningEvent>();
    events_[kEventLastWarning] = std::make_unique<CPLastWarningEvent>();
    events_[kEventReminder] = std::make_unique<CPReminderEvent>();
    events_[kEventPOIWarning] = std::make_unique<CPPOIWarningEvent>();
    // Which warnings a firing settles for the same manoeuvre: slot 0 is link A, slot 1 link B.
    events_[kEventManoeuvre]->setLink(events_[kEventFarWarning].get(), 0);
    events_[kEventManoeuvre]->setLink(events_[kEventCloseWarning].get(), 1);
    events_[kEventFarWarning]->setLink(events_[kEventManoeuvre].get(), 0);
    events_[kEventCloseWarning]->setLink(events_[kEventManoeuvre].get(), 0);
    events_[kEventLastWarning]->setLink(events_[kEventCloseWarning].get(), 0);
    events_[kEventLastWarning]->setLink(events_[kEventManoeuvre].get(), 1);
}

CPCuriosityEvent* CPVoiceGuidance::getCuriosityEvent() {
    return static_cast<CPCuriosityEvent*>(events_[kEventCuriosity].get());
}

void CPVoiceGuidance::reset() {
    state_.currentIndex = state_.nextIndex = state_.followingIndex = -1;
    state_.speed = state_.travelledInElement = state_.distanceToNext = state_.nextToFollowing = -1.0f;
    state_.mainRoad = 0;
    for (auto& event : events_) event->reset();
}

HRESULT CPVoiceGuidance::measure(int element) {
    const auto& items = route_.elements;
    state_.elements = &items;
    const int count = static_cast<int>(items.size());
    if (element >= count) return base::S_FALSE;
    if (element == count - 1) {
        reset();
        return base::S_FALSE;
    }
    float blank = 0.0f;
    const int next = findNextManoeuvre(items, element, &blank);
    if (next < 0) return base::S_FALSE;
    state_.nextIndex = next;
    state_.nextKind = items[next]->getCode();
    float between = 0.0f;
    const int following = findNextManoeuvre(items, next, &between);
    state_.followingIndex = following;
    state_.followingKind = following >= 0 ? items[following]->getCode() : 0;
    state_.nextToFollowing = following >= 0 ? items[next]->getDistance() + between : -1.0f;

    float x = 0.0f, y = 0.0f;
    CPGPSManager::getInstance().getInfo().getMapPosition(x, y);
    float remaining = 0.0f;
    if (base::failed(remainingInElement(*items[element], x, y, &remaining))) return E_FAIL;
    state_.travelledInElement = items[element]->getDistance() - remaining;
    state_.distanceToNext = remaining + blank;
    // The plain route items record no road code, so no stretch counts as a main road.
    state_.mainRoad = 0;
    return S_OK;
}

HRESULT CPVoiceGuidance::update(int element, double, int kind) {
    // Tracking tells of the destination once, as soon as it lies within reach, and takes the route down when the
    // car then leaves it. When the last warning has not said the arrival by then (the approach after a
    // recalculation was too short for it, or another phrase was playing), the arrival is said on its own as soon
    // as the player is free: a driver is never left at the destination without hearing it.
    if (kind == routing::kTrackDestinationReached && !arrivalSaid_) {
        base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calculator;
        base::ignoreResult(routing::getRouteCalculator(&calculator),
                           "a miss leaves the output empty, which the lines below test");
        if (calculator) pendingArrival_ = arrivalSound(guidanceRoute(*calculator).elements);
    }
    if (player_->isPlaying() || !state_.voiceOn) return S_OK;
    // Reports on the route leave the arrival to the last warning, which says it nearer the end.
    if (pendingArrival_ != 0 && !arrivalSaid_ && kind != kTrackNormal && kind != routing::kTrackDestinationReached) {
        const std::uint16_t sound = pendingArrival_;
        pendingArrival_ = 0;
        arrivalSaid_ = true;
        return playSound(sound, nullptr, 0);
    }
    if (kind != kTrackNormal && kind != routing::kTrackNoRoute) return S_OK;
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calculator;
    base::ignoreResult(routing::getRouteCalculator(&calculator),
                       "the pointer is the answer: null when there is no calculator");
    // Once the arrival has been said, a car standing there, a position that wanders back along the route or one
    // told again from the route's start is no reason to speak: only a new route speaks again.
    if (arrivalSaid_) return S_OK;
    const bool background = isHumletPlaying();
    if (!background) {
        state_.currentIndex = element;
        if (calculator && calculator->isOffRoute()) {
            CPAnnouncementEvent& outOfRoute = *events_[kEventOutOfRoute];
            return outOfRoute.isDue(state_) ? outOfRoute.fire(state_, *player_) : S_OK;
        }
    }
    events_[kEventOutOfRoute]->reset();
    if (!calculator) return E_FAIL;
    route_ = guidanceRoute(*calculator);
    element = route_.elementOf(element);
    if (element >= 0) {
        const HRESULT measured = measure(element);
        if (measured != S_OK) return base::failed(measured) ? measured : S_OK;
    }
    CPGPSManager::getInstance().getInfo().getSpeed(state_.speed);
    if (background) {
        events_[kEventCuriosity]->isDue(state_);
        return S_OK;
    }
    for (int i = kEventCuriosity; i < kEventCount; ++i) {
        if (!events_[i]->isDue(state_)) continue;
        const HRESULT fired = events_[i]->fire(state_, *player_);
        if (base::succeeded(fired)) events_[kEventReminder]->reset();
        if (base::succeeded(fired) && i == kEventLastWarning && isArrival(route_.elements, state_.nextIndex))
            arrivalSaid_ = true;
        return fired;
    }
    return S_OK;
}

void CPVoiceGuidance::onCalculationStart(const routing::SPRouteCalcProgress& progress) {
    const int type = progress.calculationType;
    if (type == routing::kCalcFull || type == routing::kCalcFastUnlimited) getCuriosityEvent()->clearCuriosities();
    // Tracking recalculates on its own when a car already told it has arrived stands off the road: that is no
    // new route for the driver, who hears nothing of it.
    if (arrivalSaid_ && type == routing::kCalcFast) return;
    arrivalSaid_ = false;
    pendingArrival_ = 0;
    if (!isHumletPlaying()) {
        if (type == routing::kCalcFromPosition) {
            base::ignoreResult(playSound(kSoundRecalculateFromPosition, nullptr, 0),
                               "a prompt that cannot be played is skipped; guidance goes on");
        } else if (type == routing::kCalcFast) {
            const std::uint32_t now = platform::tickCount() / 1000;
            if (lastRecalcInfoSeconds_ + static_cast<std::uint32_t>(state_.secondsBetweenRecalcInfo) < now) {
                base::ignoreResult(playSound(kSoundRecalculationInfo, nullptr, 0),
                                   "a prompt that cannot be played is skipped; guidance goes on");
                lastRecalcInfoSeconds_ = now;
            }
        }
    }
    reset();
}

HRESULT CPVoiceGuidance::playSound(std::uint16_t sound, SoundPlayerCallback callback, std::uintptr_t value) {
    if (!state_.voiceOn) return S_OK;
    CPSoundConfig* config = CPSoundConfig::getInstance();
    if (!config) return E_FAIL;
    if (base::failed(config->queueSound(static_cast<std::uint16_t>(state_.soundSet), sound, player_.get())))
        return E_FAIL;
    return player_->play(callback, callback ? value : 0);
}

HRESULT CPVoiceGuidance::playStartPrompt(int flag) {
    if (!state_.voiceOn) return S_OK;
    const std::uintptr_t value = (flag ? 0x80000000u : 0u) | (static_cast<std::uint32_t>(state_.soundSet) & 0xFFFFu);
    return playSound(kSoundStartPrompt, onStartPromptPlayed, value);
}

HRESULT CPVoiceGuidance::loadProfile() {
    kernel::CPSettingsLoader settings;
    if (!settings.keyExists(base::kHKeyCurrentUser, kVoiceKey)) return E_FAIL;
    if (base::failed(settings.openSettings(base::kHKeyCurrentUser, kVoiceKey))) return E_FAIL;
    for (const VoiceValue& value : kVoiceValues) {
        std::uint32_t read = 0;
        if (base::succeeded(settings.readDWord(read, value.name))) state_.*value.member = static_cast<int>(read);
    }
    char16_t name[kUserSoundNameLength] = {};
    if (base::succeeded(settings.readStringToBuffer(name, u"UserSoundsName", kUserSoundNameLength)))
        userSoundName_ = base::CPString(name);
    base::ignoreResult(settings.closeSettings(true), "nothing was written, so closing loses nothing");
    return S_OK;
}

HRESULT CPVoiceGuidance::saveProfile() {
    kernel::CPSettingsLoader settings;
    if (base::failed(settings.createKey(base::kHKeyCurrentUser, kVoiceKey))) return E_FAIL;
    // Every value is written even after one fails; the save answers the first failure.
    HRESULT hr = S_OK;
    for (const VoiceValue& value : kVoiceValues)
        hr = base::firstFailure(hr, settings.writeDWord(static_cast<std::uint32_t>(state_.*value.member), value.name));
    return base::firstFailure(hr, settings.closeSettings(true));
}

bool CPVoiceGuidance::hasUserSounds() {
    kernel::CPKernel* running = kernel::CPKernel::existingInstance();
    const char16_t* folder = running ? running->getConfig().getApplicationDir() : nullptr;
    if (!folder || !*folder) return false;
    std::u16string pattern(folder);
    if (pattern.back() == u'\\') pattern.pop_back();
    pattern += u"\\Sounds\\user\\*.wav";
    platform::FileFinder finder;
    platform::FileInfo info;
    for (auto error = finder.first(pattern, info); !error; error = finder.next(info))
        if (!info.directory && info.size != 0) return true;
    return false;
}

}  // namespace device
