/*
 * Decides when spoken guidance is due and queues the sounds for it. An event's isDue compares the
 * guidance state with what the event remembers, and its fire turns distance and manoeuvre into
 * sound numbers and starts the player. isDue also updates that memory, such as a start tick, a
 * distance or a held point, so it has to run before fire; reset clears it. Events are linked
 * through numbered slots, by which one that has spoken marks a manoeuvre as done for others.
 */
#include "device/app/announcement_events.h"

#include <algorithm>

#include "base/file_path.h"
#include "data/object_cache.h"
#include "device/app/base_configuration.h"
#include "device/app/qv_app.h"
#include "device/services/humlet_control.h"
#include "device/services/sound_config.h"
#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/process.h"
#include "routing/directions/direction.h"
#include "routing/directions/refined_direction.h"

namespace device {

using base::E_FAIL;
using base::HRESULT;
using base::S_OK;

namespace {

/// Distances at which the wording changes (metres).
constexpr int kNearLimit = 263;
// Metres by which the distance must have shrunk before the first announcement speaks.
constexpr float kApproachStep = 50.0f;
/// A following manoeuvre farther than this is announced on its own.
constexpr float kJoinLimit = 400.0f;
// Seconds. The far warning waits until the remaining time is this much below its limit; the close
// warning uses it as the width of its window.
constexpr float kWarningMargin = 3.0f;
// Metres to be covered since the last reminder, or since measuring began, before the next one.
constexpr float kReminderStretch = 50000.0f;
/// Category types of the points warned of: with a slow-down request, plainly, and those that end the warnings.
constexpr std::uint32_t kCategoryWarnSlowDown = 0;
constexpr std::uint32_t kCategoryWarn = 1;
constexpr std::uint32_t kCategorySilent = 2;

// Sound number 0 means that there is nothing to say and fails like a missing configuration, so
// manoeuvreSound can suppress a phrase by returning 0. With replace the sound starts a new phrase,
// otherwise it joins what is queued. When parts is given, it is passed on so that the caller can
// take the sound back.
HRESULT queue(const SPGuidanceState& state, std::uint16_t sound, CPSoundPlayer& player, bool replace,
              std::uint32_t* parts = nullptr) {
    CPSoundConfig* config = CPSoundConfig::getInstance();
    if (!config || sound == 0) return E_FAIL;
    const auto set = static_cast<std::uint16_t>(state.soundSet);
    return replace ? config->queueSound(set, sound, &player, parts) : config->appendSound(set, sound, &player, parts);
}

bool isStopCode(int code) {
    return code == directions::kCodeArrive || code == directions::kCodeWaypoint || code == directions::kCodeEnd;
}

}  // namespace

int exitNumberOf(const directions::CPDirection& element) {
    // A ring not yet analysed is analysed here, so that the voice names the exit whichever reads it first.
    auto* refined = dynamic_cast<directions::CPRefinedDirection*>(const_cast<directions::CPDirection*>(&element));
    // An element that is not a refined direction answers 0, for which manoeuvreSound uses the
    // roundabout phrase without an exit number.
    return refined ? refined->getRoundaboutEntryNumber() : 0;
}

// Seconds to cover the distance, with the speed in km/h: 500 m at 90 km/h take 20 s. At or below
// warningMinSpeed that minimum is used instead, so a slow or standing vehicle still gets a finite
// time: with a minimum of 30, the same 500 m count as 60 s at any lower speed. The minimum must
// therefore not be 0.
float timeToDistance(const SPGuidanceState& state, float metres) {
    if (state.speed > static_cast<float>(state.warningMinSpeed)) return metres / state.speed * 3.6f;
    return metres * 3.6f / static_cast<float>(state.warningMinSpeed);
}

// Rounds to hundreds of metres and, above 1000, to kilometres: 640 gives 76, 1200 gives 81 and
// 2600 gives 83. From 951 on the rounded hundreds would pass 1000, so the sound for one kilometre
// is taken. From 8500 on it is kSoundLongDistance, and anything below kNearLimit, negative values
// included, is kSoundNear.
std::uint16_t distanceSound(int d) {
    if (d < kNearLimit) return kSoundNear;
    if (d <= 1000) return d + 50 > 1000 ? 81 : static_cast<std::uint16_t>((d + 50) / 100 + 70);
    const int k = (d + 500) / 1000;
    return k < 9 ? static_cast<std::uint16_t>(80 + k) : kSoundLongDistance;
}

// Chooses the sound for the element at index; 0 means that nothing is to be said. The mode matters
// for stops only, where kPhraseImmediate selects the wording for a stop being reached and other
// values the wording for one still ahead.
std::uint16_t manoeuvreSound(int kind, const std::vector<directions::CPDirection*>& elements, int index, int mode) {
    const int count = static_cast<int>(elements.size());
    int stopIndex = index;
    if (kind == directions::kCodeArrive) {
        // The arrival manoeuvre says what the stop item after it is.
        stopIndex = index + 1;
        // An arrival without an item after it has nothing to name, so it stays silent.
        if (stopIndex >= count) return 0;
        kind = elements[stopIndex]->getCode();
    } else if (kind == directions::kCodeWaypoint || kind == directions::kCodeEnd) {
        // The arrival just before this stop has already spoken for it; a second phrase would
        // repeat the stop.
        if (index > 0 && index - 1 < count && elements[index - 1]->getCode() == directions::kCodeArrive) return 0;
    }
    if (isStopCode(kind)) {
        const bool fromObject = stopIndex >= 0 && stopIndex < count && elements[stopIndex]->getObjectId() != 0;
        const bool destination = kind == directions::kCodeEnd;
        // A stop tied to a map object has sounds of its own. An arrival followed by kCodeEnd gives
        // 91 or 93 with an object id and 8 or 92 without one, the first of each pair for
        // kPhraseImmediate. A waypoint with an object gives 90 in every mode.
        if (fromObject) return destination ? (mode == kPhraseImmediate ? 91 : 93) : 90;
        if (destination) return mode == kPhraseImmediate ? 8 : 92;
        return mode == kPhraseImmediate ? 7 : 94;
    }
    if (kind == directions::kCodeRoundabout) {
        const int exit = index >= 0 && index < count ? exitNumberOf(*elements[index]) : 0;
        // The sounds for exits 1 to 9 follow kSoundRoundabout directly, so exit 3 is
        // kSoundRoundabout + 3. An unknown exit (0) or one above 9 falls back to the phrase
        // without a number.
        return exit >= 1 && exit <= 9 ? static_cast<std::uint16_t>(kSoundRoundabout + exit) : kSoundRoundabout;
    }
    // The remaining manoeuvre codes serve as sound numbers themselves, so a new code needs a sound
    // under the same number.
    return static_cast<std::uint16_t>(kind);
}

// ---- the base

HRESULT CPAnnouncementEvent::playPair(SPGuidanceState& state, CPSoundPlayer& player, std::uint16_t manoeuvre,
                                      std::uint16_t distance) {
    // The distance starts the phrase and the manoeuvre follows it. This count of queued parts lets
    // removeLast take back the distance and nothing else.
    std::uint32_t distanceParts = 0;
    if (base::failed(queue(state, distance, player, true, &distanceParts))) return E_FAIL;
    if (base::failed(queue(state, manoeuvre, player, false))) {
        // The distance is taken back so that it is not heard alone; the phrase fails either way.
        (void)player.removeLast(distanceParts);
        return E_FAIL;
    }
    return player.play();
}

HRESULT CPAnnouncementEvent::playSound(SPGuidanceState& state, CPSoundPlayer& player, std::uint16_t sound) {
    if (base::failed(queue(state, sound, player, true))) return E_FAIL;
    return player.play();
}

// The list grows with null slots, so links may be set in any order. The slots hold plain pointers,
// so a linked event must live as long as this one may use it.
void CPAnnouncementEvent::setLink(CPAnnouncementEvent* event, int index) {
    if (index < 0) return;
    if (static_cast<std::size_t>(index) >= links_.size()) links_.resize(index + 1, nullptr);
    links_[index] = event;
}

// An empty or missing slot is passed over, so an event also works without links.
void CPAnnouncementEvent::markLinked(int slot, int index) {
    if (slot >= 0 && static_cast<std::size_t>(slot) < links_.size() && links_[slot]) links_[slot]->markDone(index);
}

bool CPAnnouncementEvent::repeatsFirstAnnouncement(const SPGuidanceState& state) const {
    // The first announcement of the manoeuvre (the first link) said this very distance a moment ago: a warning
    // with the same words would only repeat it.
    const auto* first = links_.empty() ? nullptr : dynamic_cast<const CPManoeuvreEvent*>(links_[0]);
    // The comparison is by sound number, not by metres: 640 m and 600 m both give 76, so a warning
    // at 600 m is held back after a first announcement at 640 m. For the events that call this,
    // slot 0 must hold the first announcement; an event of another type there suppresses nothing.
    return first && first->said(state.nextIndex, distanceSound(static_cast<int>(state.distanceToNext)));
}

// ---- 0: out of route

bool CPOutOfRouteEvent::isDue(SPGuidanceState& state) {
    if (!state.outOfRouteOn || fired_) return false;
    const std::uint32_t now = platform::tickCount();
    // 0 means that the clock has not started, so a real tick of 0 is stored as 1. The first call
    // only starts the clock.
    if (firstSeenTick_ == 0) {
        firstSeenTick_ = now == 0 ? 1 : now;
        return false;
    }
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 it
    // is 512 ms.
    return now - firstSeenTick_ >= static_cast<std::uint32_t>(state.outOfRouteDelayMs);
}

HRESULT CPOutOfRouteEvent::fire(SPGuidanceState& state, CPSoundPlayer& player) {
    // Set before playing, so a sound that fails is not tried again until reset.
    fired_ = true;
    return playSound(state, player, kSoundOutOfRoute);
}

void CPOutOfRouteEvent::reset() {
    firstSeenTick_ = 0;
    fired_ = false;
    CPAnnouncementEvent::reset();
}

// ---- 1: curiosities

bool CPCuriosityEvent::isDue(SPGuidanceState&) {
    // Only gathers entries and always answers false, so it does not take a turn in the guidance
    // speech; the sound is started through playFirstCuriosity or playAnnouncement.
    CPPOISearcher& searcher = CPPOISearcher::getInstance();
    // A copy: counting an announcement may reorder the searcher's list.
    const std::vector<CPFoundPOIPtr> warnings = searcher.getWarnings();
    for (const CPFoundPOIPtr& point : warnings) {
        if (!point || point->awaitingClose || point->soundName.isEmpty()) continue;
        const auto id = static_cast<std::uint32_t>(point->id);
        const auto known = [id](const SPCuriosity& c) { return c.objectId == id; };
        // One entry per object id, so a point that stays in the warnings is recorded once and not
        // at each call.
        if (std::any_of(curiosities_.begin(), curiosities_.end(), known)) continue;
        // A point whose file is absent is not remembered, so the disk is asked again at the next
        // call and a file that appears later is still found.
        if (findAnnouncementFile(point->soundName).isEmpty()) continue;
        SPCuriosity curiosity;
        curiosity.soundName = point->soundName;
        curiosity.name = point->name;
        curiosity.objectId = id;
        curiosity.featureCode = point->featureCode;
        curiosity.x = static_cast<std::int32_t>(point->x);
        curiosity.y = static_cast<std::int32_t>(point->y);
        curiosities_.push_back(curiosity);
        searcher.recordAnnouncement(point);
    }
    return false;
}

// Counts entries that are unplayed, wherever they lie, and played ones only while they are
// strictly inside the area. Two unplayed entries outside and one played inside give 3; once the
// played one is outside too, the count is 2. firstPlayed is optional and false for an empty list.
int CPCuriosityEvent::countCuriosities(const platform::Rect& area, bool* firstPlayed) const {
    if (firstPlayed) *firstPlayed = !curiosities_.empty() && curiosities_.front().played;
    int count = 0;
    for (const SPCuriosity& c : curiosities_)
        if (!c.played || (c.x > area.left && c.x < area.right && c.y > area.top && c.y < area.bottom)) ++count;
    return count;
}

void CPCuriosityEvent::playFirstCuriosity() {
    if (curiosities_.empty()) return;
    const SPCuriosity first = curiosities_.front();
    playAnnouncement(first.soundName, first.objectId, first.featureCode);
}

// Starts the external player when the file exists and no other announcement is running. The last
// parameter is not used.
void CPCuriosityEvent::playAnnouncement(const base::CPString& soundName, std::uint32_t objectId, std::uint32_t) {
    const base::CPString file = findAnnouncementFile(soundName);
    base::CPFilePath program(kHumletProgram);
    program.resolveInAppDir();
    const char16_t* player = program.getPath().getTextPtr();
    // The player is the product's own program, found where starting it looks for it.
    if (!file.isEmpty() && platform::isProductProgram(player) && !isHumletPlaying())
        playHumletFile(player, file.getTextPtr(), soundName.getTextPtr());
    // The entry is marked even when nothing was started, for example because another announcement
    // was still running; played means requested, not heard.
    for (SPCuriosity& c : curiosities_)
        if (c.objectId == objectId) c.played = true;
}

// With the data root "C:\Maps", the language "pl" and the sound "castle" this gives
// "C:\Maps\MM\pl\castle.mva"; without a language that folder is left out. An empty result means
// that no such file exists or the data root is unknown, and the callers test for it.
base::CPString CPCuriosityEvent::findAnnouncementFile(const base::CPString& soundName) {
    data::CPObjectCache* objects = nullptr;
    base::ignoreResult(data::getObjectCache(&objects), "the cache manager is made on first use and always answered");
    if (!objects || !objects->getDataRoot()) return {};
    std::u16string path = objects->getDataRoot();
    if (!path.empty() && path.back() != u'\\') path += u'\\';
    path += u"MM\\";
    const CQVApp* app = CQVApp::getApp();
    const CPBaseConfiguration* settings = app ? app->getBaseConfiguration() : nullptr;
    if (settings && !settings->language.isEmpty()) {
        path += settings->language.getTextPtr();
        path += u'\\';
    }
    path += soundName.getTextPtr();
    path += u".mva";
    if (!platform::fileExists(path.c_str())) return {};
    return base::CPString(path.c_str());
}

// ---- 2: the first announcement

bool CPManoeuvreEvent::isDue(SPGuidanceState& state) {
    if (alreadyAnnounced(state)) return false;
    // Until it has itself spoken since the reset, a manoeuvre already within the last warning's time is left to
    // the last warning. A warning that settled an earlier manoeuvre for this event does not count as speaking.
    if (saidIndex_ < 0 && timeToDistance(state, state.distanceToNext) < state.lastWarningTime) return false;
    // remembered_ keeps the greatest distance seen, with a negative value for none. After readings
    // of 900 and 930, a reading of 880 is still silent because the difference is exactly 50; 879
    // speaks.
    if (remembered_ < 0.0f || state.distanceToNext > remembered_) {
        remembered_ = state.distanceToNext;
        return false;
    }
    return remembered_ - state.distanceToNext > kApproachStep;
}

HRESULT CPManoeuvreEvent::fire(SPGuidanceState& state, CPSoundPlayer& player) {
    // The next manoeuvre is measured from its own first distance.
    remembered_ = -1.0f;
    lastAnnounced_ = state.nextIndex;
    const float t = timeToDistance(state, state.distanceToNext);
    // An announcement that comes this late takes the place of the warnings. With limits of 60 and
    // 30 s, 45 s left settles slot 0 only, and 25 s left settles slots 0 and 1.
    if (t < state.farWarningTime) markLinked(0, state.nextIndex);
    if (t < state.closeWarningTime) markLinked(1, state.nextIndex);
    const std::uint16_t s = distanceSound(static_cast<int>(state.distanceToNext));
    // Kept for the warnings, which ask through repeatsFirstAnnouncement whether the same words
    // were just used for this manoeuvre.
    saidIndex_ = state.nextIndex;
    saidDistance_ = s;
    // At 8500 m and more the manoeuvre is not named, so this phrase needs no element list.
    if (s == kSoundLongDistance) return playSound(state, player, kSoundLongDistance);
    if (!state.elements) return E_FAIL;
    return playPair(state, player, manoeuvreSound(state.nextKind, *state.elements, state.nextIndex, 0), s);
}

void CPManoeuvreEvent::reset() {
    remembered_ = -1.0f;
    saidIndex_ = -1;
    saidDistance_ = 0;
    CPAnnouncementEvent::reset();
}

// ---- 3 and 4: far and close warnings

bool CPFarWarningEvent::isDue(SPGuidanceState& state) {
    if (alreadyAnnounced(state)) return false;
    // With a farWarningTime of 60 the warning becomes due when less than 57 s remain. The speed
    // test is separate from the minimum in timeToDistance: a slow vehicle gets no far warning,
    // however near the manoeuvre is.
    return state.speed > static_cast<float>(state.farWarningMinSpeed) &&
           timeToDistance(state, state.distanceToNext) + kWarningMargin < static_cast<float>(state.farWarningTime) &&
           !repeatsFirstAnnouncement(state);
}

HRESULT CPFarWarningEvent::fire(SPGuidanceState& state, CPSoundPlayer& player) {
    // Slot 0 is the first announcement, which must not name this manoeuvre again after the
    // warning.
    markLinked(0, state.nextIndex);
    lastAnnounced_ = state.nextIndex;
    if (!state.elements) return E_FAIL;
    return playPair(state, player, manoeuvreSound(state.nextKind, *state.elements, state.nextIndex, 1),
                    distanceSound(static_cast<int>(state.distanceToNext)));
}

bool CPCloseWarningEvent::isDue(SPGuidanceState& state) {
    if (alreadyAnnounced(state)) return false;
    const float t = timeToDistance(state, state.distanceToNext);
    const auto close = static_cast<float>(state.closeWarningTime);
    // A window open at both ends: with a closeWarningTime of 20 it is due between 20 and 23 s. At
    // 20 s or less this event stays silent.
    return t < close + kWarningMargin && t > close && !repeatsFirstAnnouncement(state);
}

HRESULT CPCloseWarningEvent::fire(SPGuidanceState& state, CPSoundPlayer& player) {
    markLinked(0, state.nextIndex);
    lastAnnounced_ = state.nextIndex;
    if (!state.elements) return E_FAIL;
    return playPair(state, player, manoeuvreSound(state.nextKind, *state.elements, state.nextIndex, 2),
                    distanceSound(static_cast<int>(state.distanceToNext)));
}

// ---- 5: the last warning, joined with a close following manoeuvre

bool CPLastWarningEvent::isDue(SPGuidanceState& state) {
    if (alreadyAnnounced(state)) return false;
    return timeToDistance(state, state.distanceToNext) < static_cast<float>(state.lastWarningTime);
}

HRESULT CPLastWarningEvent::fire(SPGuidanceState& state, CPSoundPlayer& player) {
    lastAnnounced_ = state.nextIndex;
    if (!state.elements) return E_FAIL;
    const auto& elements = *state.elements;
    const std::uint16_t now = manoeuvreSound(state.nextKind, elements, state.nextIndex, kPhraseImmediate);
    // A negative distance is handled like a far one: the manoeuvre is spoken alone and the
    // following one keeps its own announcements.
    if (state.nextToFollowing > kJoinLimit || state.nextToFollowing < 0.0f) {
        markLinked(1, state.nextIndex);
        return playSound(state, player, now);
    }
    // Queued before the marks below are set, so if it fails the following manoeuvre is not marked
    // as already spoken.
    if (base::failed(queue(state, now, player, true))) return E_FAIL;
    // The phrase goes on to name the following manoeuvre, so the linked events are settled for
    // that one and not for the manoeuvre being reached.
    markLinked(0, state.followingIndex);
    markLinked(1, state.followingIndex);
    // Each part is built in a player of its own, so that a part the set lacks leaves nothing behind. Appending
    // fails only while the player cannot be stopped; the phrase is then heard without the part.
    CPSoundPlayer following;
    const std::uint16_t then = manoeuvreSound(state.followingKind, elements, state.followingIndex, 2);
    if (base::succeeded(queue(state, then, following, true))) {
        // At 300 m the phrase is the manoeuvre, kSoundThenAfter, sound 73 and the following
        // manoeuvre. Below 263 m kSoundThenClose replaces the joiner and the distance.
        const std::uint16_t f = distanceSound(static_cast<int>(state.nextToFollowing));
        CPSoundPlayer part;
        if (f != kSoundNear) {
            // The joiner is added only once the distance has been queued, so it is not heard
            // without a distance after it.
            if (base::succeeded(queue(state, f, part, true))) {
                CPSoundPlayer joiner;
                if (base::succeeded(queue(state, kSoundThenAfter, joiner, true))) (void)player.appendList(joiner);
                (void)player.appendList(part);
            }
        } else if (base::succeeded(queue(state, kSoundThenClose, part, true))) {
            (void)player.appendList(part);
        }
        (void)player.appendList(following);
    }
    return player.play();
}

// ---- 6: the reminder on long stretches

bool CPReminderEvent::isDue(SPGuidanceState& state) {
    const float d = state.distanceToNext;
    if (d < 0.0f) return false;
    if (remembered_ < 0.0f) {
        remembered_ = d;
        return false;
    }
    // If measuring began at 180000 m, the reminder can become due below 130000 m.
    if (remembered_ - d <= kReminderStretch) return false;
    // From 2500 m on, the checks for the nearer ranges below do not apply.
    if (d >= 2500.0f) return true;
    const bool fast = state.speed > 90.0f;
    // Too near for a reminder: under 700 m above 90 km/h, under 500 m otherwise.
    if (d < (fast ? 700.0f : 500.0f)) return false;
    // Keep clear of the windows in which the manoeuvre's own warnings fall.
    if (!state.mainRoad) return d >= 2200.0f || d <= 1800.0f;
    // On the main road above 90 km/h the silent stretch lies between 800 and 1200 m, so 1000 m
    // gives false and 750 m true. At lower speeds there is no such gap.
    if (fast && d < 1200.0f) return d <= 800.0f;
    return true;
}

HRESULT CPReminderEvent::fire(SPGuidanceState& state, CPSoundPlayer& player) {
    // Measuring starts again here, so the next reminder needs the full stretch once more.
    remembered_ = state.distanceToNext;
    return playSound(state, player, kSoundLongDistance);
}

void CPReminderEvent::reset() {
    remembered_ = -1.0f;
    CPAnnouncementEvent::reset();
}

// ---- 7: points of interest

bool CPPOIWarningEvent::isDue(SPGuidanceState&) {
    // The first point in the searcher's order that has a warning category wins. Points waiting to
    // be closed or without a category are passed over.
    const CPPOISearcher& searcher = CPPOISearcher::getInstance();
    for (const CPFoundPOIPtr& point : searcher.getWarnings()) {
        if (!point || point->awaitingClose) continue;
        const CPPOISearcherCategory* category = searcher.getCategoryOfWarning(*point);
        if (!category) continue;
        if (category->categoryType == kCategoryWarnSlowDown || category->categoryType == kCategoryWarn) {
            // Held for fire, which has no other way to learn which point made the event due.
            held_ = point;
            return true;
        }
        // A silent category ends the search, so points listed after it are not warned of in this
        // call.
        if (category->categoryType == kCategorySilent) break;
    }
    // Lets go of a point from an earlier call, so fire cannot speak of one that is no longer due.
    held_.reset();
    return false;
}

HRESULT CPPOIWarningEvent::fire(SPGuidanceState& state, CPSoundPlayer& player) {
    // Fails unless the last isDue found a point.
    if (!held_) return E_FAIL;
    CPPOISearcher& searcher = CPPOISearcher::getInstance();
    // Recorded before anything is queued, so the announcement counts even when its sounds fail.
    searcher.recordAnnouncement(held_);
    const CPPOISearcherCategory* category = searcher.getCategoryOfWarning(*held_);
    if (category && category->categoryType == kCategoryWarnSlowDown &&
        state.speed > static_cast<float>(state.slowDownInfoSpeed))
        base::ignoreResult(queue(state, kSoundSlowDown, player, false),
                           "a prompt that cannot be queued is skipped; guidance goes on");
    // Said once the queued speech has ended, by which time the vehicle has come that much nearer.
    const float ahead =
        searcher.getCurrentDistance(*held_) - static_cast<float>(player.getRemainingDuration()) * state.speed * 0.001f;
    // Appended to the queue, not replacing it, so a manoeuvre phrase still being spoken is not cut
    // off. A value below 263, negative ones included, becomes kSoundNear.
    base::ignoreResult(queue(state, distanceSound(static_cast<int>(ahead)), player, false),
                       "a prompt that cannot be queued is skipped; guidance goes on");
    // The feature code serves as the sound number; when it cannot be queued, kSoundPOI names the
    // point in general terms. If both fail, play is not called.
    if (base::failed(queue(state, held_->featureCode, player, false)) &&
        base::failed(queue(state, kSoundPOI, player, false)))
        return E_FAIL;
    return player.play();
}

void CPPOIWarningEvent::reset() {
    held_.reset();
    CPAnnouncementEvent::reset();
}

}  // namespace device
