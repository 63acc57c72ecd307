#pragma once

// The in-process voice-prompt player: a playlist of sound items played one
// after the other on a worker thread.
//
// The worker plays the current item and waits for "NextAudioEvent" (the item
// has been played) or "StopAudioEvent" (stop asked); an item that fails to
// start is skipped at once. A stop sets "StopAudioEvent" and waits up to
// 3000 ms for the worker's "StopSuccededEvent". The events are named, so they
// are shared by every player of the process; only the active player's worker
// uses them at any time, and a player that starts stops the active one first.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/containers/ref_count.h"
#include "base/result.h"
#include "device/services/sound_item.h"
#include "platform/os/event.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"

namespace device {

inline constexpr char16_t kNextAudioEvent[] = u"NextAudioEvent";
inline constexpr char16_t kStopAudioEvent[] = u"StopAudioEvent";
inline constexpr char16_t kStopSucceededEvent[] = u"StopSuccededEvent";
/// How long a stop waits for the worker to acknowledge it.
inline constexpr std::uint32_t kStopAcknowledgeMs = 3000;

/// Phases of the state callback: the worker starts and ends.
inline constexpr int kPlayerStarted = 0;
inline constexpr int kPlayerEnded = 1;

class CPSoundPlayer;
/// Called on the worker thread with the player, the caller's value and the phase.
using SoundPlayerCallback = void (*)(CPSoundPlayer* player, std::uintptr_t value, int phase);

class CPSoundPlayer {
public:
    CPSoundPlayer();
    /// Stops a running playback and waits for its worker; releases every item.
    ~CPSoundPlayer();
    CPSoundPlayer(const CPSoundPlayer&) = delete;
    CPSoundPlayer& operator=(const CPSoundPlayer&) = delete;

    /// Stops a running playback and appends the item (which the list then holds). E_FAIL, the item released, when
    /// the playback cannot be stopped.
    [[nodiscard]] base::HRESULT add(CPSoundItem* item);
    /// As add, at the index when it lies below the count, else at the end.
    [[nodiscard]] base::HRESULT insertAt(CPSoundItem* item, std::uint32_t index);
    /// Appends every item of another list, without stopping.
    [[nodiscard]] base::HRESULT appendList(const CPSoundPlayer& other);
    /// Removes items from the end, one at a time.
    [[nodiscard]] base::HRESULT removeLast(std::uint32_t count);
    [[nodiscard]] base::HRESULT removeAt(std::uint32_t index);
    [[nodiscard]] base::HRESULT clear();

    /// Starts the worker from the current index. 0 when it started, when it already runs or when the list has been
    /// played to its end; E_FAIL for an empty list, an index beyond the count or a worker that cannot be started.
    [[nodiscard]] base::HRESULT play(SoundPlayerCallback callback = nullptr, std::uintptr_t value = 0);
    [[nodiscard]] base::HRESULT playFrom(std::uint32_t index, SoundPlayerCallback callback = nullptr,
                                         std::uintptr_t value = 0);
    /// Ends the playback; the result of stopping the current item, 0 for an empty list.
    [[nodiscard]] base::HRESULT stop();
    [[nodiscard]] base::HRESULT next();
    [[nodiscard]] base::HRESULT previous();

    /// Milliseconds left: half the current item and all items after it; 0 at the end.
    std::uint32_t getRemainingDuration();
    bool isPlaying() const { return playing_.load(); }

    std::uint32_t getCount() const;
    std::uint32_t getIndex() const;
    /// The item at an index, or null.
    CPSoundItem* getItem(std::uint32_t index) const;

    /// The player whose worker runs, or null.
    static CPSoundPlayer* getActivePlayer();

private:
    std::uint32_t threadProc();
    [[nodiscard]] base::HRESULT playCurrent();
    [[nodiscard]] base::HRESULT stopCurrent();
    base::CPSmartPtr<CPSoundItem> currentItem() const;
    /// Stops a running playback; false when it could not be stopped.
    bool stopIfPlaying();
    [[nodiscard]] base::HRESULT startAt(bool playing, std::uint32_t index, SoundPlayerCallback callback,
                                        std::uintptr_t value);

    mutable platform::CriticalSection lock_;
    std::vector<base::CPSmartPtr<CPSoundItem>> items_;
    std::uint32_t index_ = 0;
    std::atomic<bool> playing_{false};
    SoundPlayerCallback callback_ = nullptr;
    std::uintptr_t value_ = 0;
    std::unique_ptr<platform::Thread> thread_;
    /// Guards the events, which the worker closes at its end while a stop may be setting them.
    platform::CriticalSection eventLock_;
    platform::Event nextEvent_;
    platform::Event stopEvent_;
    platform::Event stopSucceededEvent_;
};

}  // namespace device
