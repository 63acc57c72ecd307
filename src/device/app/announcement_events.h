#pragma once
// The voice guidance's eight announcement events. Each decides from the
// guidance state whether its announcement is due and, when it fires,
// composes a phrase from numbered sounds of the current set and plays it.
// Per manoeuvre they give a first announcement, a far, a close and a last
// warning; besides, a reminder on long stretches, an out-of-route
// announcement and the warnings and curiosities of points along the route.

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "base/result.h"
#include "base/text/cp_string.h"
#include "device/app/voice_guidance.h"
#include "device/search/poi_searcher.h"
#include "platform/gfx/drawing_types.h"

namespace device {

/// Sounds of the phrases.
inline constexpr std::uint16_t kSoundOutOfRoute = 42;
inline constexpr std::uint16_t kSoundLongDistance = 47;
inline constexpr std::uint16_t kSoundThenClose = 56;
inline constexpr std::uint16_t kSoundThenAfter = 57;
inline constexpr std::uint16_t kSoundNear = 58;
inline constexpr std::uint16_t kSoundRoundabout = 60;
inline constexpr std::uint16_t kSoundPOI = 100;
inline constexpr std::uint16_t kSoundSlowDown = 102;

/// Event indexes in the guidance's table.
inline constexpr int kEventOutOfRoute = 0;
inline constexpr int kEventCuriosity = 1;
inline constexpr int kEventManoeuvre = 2;
inline constexpr int kEventFarWarning = 3;
inline constexpr int kEventCloseWarning = 4;
inline constexpr int kEventLastWarning = 5;
inline constexpr int kEventReminder = 6;
inline constexpr int kEventPOIWarning = 7;

/// Modes of a manoeuvre phrase: 0 to 2 after a distance, 3 the immediate form.
inline constexpr int kPhraseImmediate = 3;

/// Seconds to cover a distance (metres) at the state's speed, but never slower than `WarningMinSpeed`.
float timeToDistance(const SPGuidanceState& state, float metres);
/// The sound that says a distance in whole metres.
std::uint16_t distanceSound(int metres);
/// The exit a roundabout manoeuvre takes (1 the first); 0 when the element names none.
int exitNumberOf(const directions::CPDirection& element);
/// The sound of the manoeuvre at `index`; 0 when an arrival item before it already said it.
std::uint16_t manoeuvreSound(int kind, const std::vector<directions::CPDirection*>& elements, int index, int mode);

class CPAnnouncementEvent {
public:
    virtual ~CPAnnouncementEvent() = default;

    virtual base::HRESULT fire(SPGuidanceState& state, CPSoundPlayer& player) = 0;
    /// Says the distance, then the manoeuvre.
    virtual base::HRESULT playPair(SPGuidanceState& state, CPSoundPlayer& player, std::uint16_t manoeuvre,
                                   std::uint16_t distance);
    virtual base::HRESULT playSound(SPGuidanceState& state, CPSoundPlayer& player, std::uint16_t sound);
    void setLink(CPAnnouncementEvent* event, int index);
    virtual void reset() { lastAnnounced_ = -1; }
    virtual bool isDue(SPGuidanceState& state) = 0;

    int getLastAnnounced() const { return lastAnnounced_; }
    /// A linked event counts as done for a manoeuvre.
    void markDone(int index) { lastAnnounced_ = index; }

protected:
    /// Marks the linked event at `slot` (0 = A, 1 = B) as done for a manoeuvre.
    void markLinked(int slot, int index);
    bool alreadyAnnounced(const SPGuidanceState& state) const { return lastAnnounced_ >= state.nextIndex; }
    /// True when the first announcement of the next manoeuvre said the distance that this event would say now.
    bool repeatsFirstAnnouncement(const SPGuidanceState& state) const;

    int lastAnnounced_ = -1;
    std::vector<CPAnnouncementEvent*> links_;
};

class CPOutOfRouteEvent : public CPAnnouncementEvent {
public:
    base::HRESULT fire(SPGuidanceState& state, CPSoundPlayer& player) override;
    void reset() override;
    bool isDue(SPGuidanceState& state) override;

private:
    std::uint32_t firstSeenTick_ = 0;
    bool fired_ = false;
};

/// A point along the route with a multimedia text of its own.
struct SPCuriosity {
    base::CPString soundName;
    base::CPString name;
    std::uint32_t objectId = 0;
    std::uint32_t featureCode = 0;
    std::int32_t x = 0, y = 0;
    bool played = false;
};

/// Collects curiosities, points ahead whose multimedia text lies in the map data's "MM" folder; they are played by
/// the background player on request, never by the guidance.
class CPCuriosityEvent : public CPAnnouncementEvent {
public:
    base::HRESULT fire(SPGuidanceState&, CPSoundPlayer&) override { return base::S_OK; }
    void reset() override {}
    /// Collects the new curiosities among the warnings; never due.
    bool isDue(SPGuidanceState& state) override;
    void clearCuriosities() { curiosities_.clear(); }
    const std::list<SPCuriosity>& getCuriosities() const { return curiosities_; }

    /// The curiosities not yet played, and the played ones strictly inside the rectangle (map units);
    /// `firstPlayed` tells whether the first of the list was played.
    int countCuriosities(const platform::Rect& area, bool* firstPlayed) const;
    void playFirstCuriosity();
    /// Plays a multimedia text in the background player, unless one plays already; marks the point's records played.
    void playAnnouncement(const base::CPString& soundName, std::uint32_t objectId, std::uint32_t featureCode);
    /// "<data root>\MM[\<language>]\<sound name>.mva"; empty when there is no such file.
    static base::CPString findAnnouncementFile(const base::CPString& soundName);

private:
    std::list<SPCuriosity> curiosities_;
};

class CPManoeuvreEvent : public CPAnnouncementEvent {
public:
    base::HRESULT fire(SPGuidanceState& state, CPSoundPlayer& player) override;
    void reset() override;
    bool isDue(SPGuidanceState& state) override;
    /// Whether this event itself announced the manoeuvre at `index` with that distance sound.
    bool said(int index, int distance) const { return saidIndex_ == index && saidDistance_ == distance; }

private:
    float remembered_ = -1.0f;
    int saidIndex_ = -1;
    int saidDistance_ = 0;
};

class CPFarWarningEvent : public CPAnnouncementEvent {
public:
    base::HRESULT fire(SPGuidanceState& state, CPSoundPlayer& player) override;
    bool isDue(SPGuidanceState& state) override;
};

class CPCloseWarningEvent : public CPAnnouncementEvent {
public:
    base::HRESULT fire(SPGuidanceState& state, CPSoundPlayer& player) override;
    bool isDue(SPGuidanceState& state) override;
};

class CPLastWarningEvent : public CPAnnouncementEvent {
public:
    base::HRESULT fire(SPGuidanceState& state, CPSoundPlayer& player) override;
    bool isDue(SPGuidanceState& state) override;
};

class CPReminderEvent : public CPAnnouncementEvent {
public:
    base::HRESULT fire(SPGuidanceState& state, CPSoundPlayer& player) override;
    void reset() override;
    bool isDue(SPGuidanceState& state) override;
    /// Whether this event itself announced the manoeuvre at `index` with that distance sound.
    bool said(int index, int distance) const { return saidIndex_ == index && saidDistance_ == distance; }

private:
    float remembered_ = -1.0f;
    int saidIndex_ = -1;
    int saidDistance_ = 0;
};

/// Warns of the first point of the warning list whose category asks for a warning: slow down, how far, what.
class CPPOIWarningEvent : public CPAnnouncementEvent {
public:
    base::HRESULT fire(SPGuidanceState& state, CPSoundPlayer& player) override;
    void reset() override;
    bool isDue(SPGuidanceState& state) override;

private:
    CPFoundPOIPtr held_;
};

}  // namespace device
