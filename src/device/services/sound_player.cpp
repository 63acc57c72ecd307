#include "device/services/sound_player.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "platform/os/clock.h"

namespace device {

using base::CPSmartPtr;
using base::E_FAIL;
using base::HRESULT;
using base::S_OK;

namespace {

std::mutex& activeLock() {
    static std::mutex lock;
    return lock;
}

CPSoundPlayer*& activePlayer() {
    static CPSoundPlayer* player = nullptr;
    return player;
}

}  // namespace

CPSoundPlayer* CPSoundPlayer::getActivePlayer() {
    std::lock_guard guard(activeLock());
    return activePlayer();
}

CPSoundPlayer::CPSoundPlayer() = default;

CPSoundPlayer::~CPSoundPlayer() {
    if (isPlaying()) (void)stop();  // a worker that does not stop is ended below
    // The worker uses this object until it ends; a worker that missed the stop is ended here.
    if (thread_) {
        if (thread_->wait(kStopAcknowledgeMs) != platform::WAIT_OBJECT_0) thread_->terminate(0);
        thread_.reset();
    }
    {
        std::lock_guard guard(activeLock());
        if (activePlayer() == this) activePlayer() = nullptr;
    }
    platform::CriticalSectionLock guard(lock_);
    items_.clear();
}

// --- The list -------------------------------------------------------------------------------------------------------

std::uint32_t CPSoundPlayer::getCount() const {
    platform::CriticalSectionLock guard(lock_);
    return static_cast<std::uint32_t>(items_.size());
}

std::uint32_t CPSoundPlayer::getIndex() const {
    platform::CriticalSectionLock guard(lock_);
    return index_;
}

CPSoundItem* CPSoundPlayer::getItem(std::uint32_t index) const {
    platform::CriticalSectionLock guard(lock_);
    return index < items_.size() ? items_[index].get() : nullptr;
}

bool CPSoundPlayer::stopIfPlaying() { return !isPlaying() || !base::failed(stop()) || !isPlaying(); }

HRESULT CPSoundPlayer::add(CPSoundItem* item) { return insertAt(item, 0xFFFFFFFFu); }

HRESULT CPSoundPlayer::insertAt(CPSoundItem* item, std::uint32_t index) {
    CPSmartPtr<CPSoundItem> held(item);  // released on every failure
    if (!item) return E_FAIL;
    if (!stopIfPlaying()) return E_FAIL;
    platform::CriticalSectionLock guard(lock_);
    if (index < items_.size())
        items_.insert(items_.begin() + index, std::move(held));
    else
        items_.push_back(std::move(held));
    return S_OK;
}

HRESULT CPSoundPlayer::appendList(const CPSoundPlayer& other) {
    if (&other == this) return S_OK;
    std::vector<CPSmartPtr<CPSoundItem>> copied;
    {
        platform::CriticalSectionLock guard(other.lock_);
        copied = other.items_;
    }
    platform::CriticalSectionLock guard(lock_);
    items_.insert(items_.end(), copied.begin(), copied.end());
    return S_OK;
}

HRESULT CPSoundPlayer::removeLast(std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t size = getCount();
        if (size == 0) break;
        if (getIndex() == size - 1) {
            if (!stopIfPlaying()) return E_FAIL;
            platform::CriticalSectionLock guard(lock_);
            if (index_ > 0) --index_;
        }
        platform::CriticalSectionLock guard(lock_);
        items_.pop_back();
        const std::uint32_t last = items_.empty() ? 0 : static_cast<std::uint32_t>(items_.size() - 1);
        index_ = std::min(index_, last);
    }
    return S_OK;
}

HRESULT CPSoundPlayer::removeAt(std::uint32_t index) {
    if (index >= getCount()) return E_FAIL;
    if (index == getIndex()) {
        if (!stopIfPlaying()) return E_FAIL;
        platform::CriticalSectionLock guard(lock_);
        if (index_ > 0) --index_;
    }
    platform::CriticalSectionLock guard(lock_);
    items_.erase(items_.begin() + index);
    index_ = std::min(index_, static_cast<std::uint32_t>(items_.size()));
    return S_OK;
}

HRESULT CPSoundPlayer::clear() {
    if (!stopIfPlaying()) return E_FAIL;
    platform::CriticalSectionLock guard(lock_);
    items_.clear();
    index_ = 0;
    return S_OK;
}

// --- Playing --------------------------------------------------------------------------------------------------------

HRESULT CPSoundPlayer::play(SoundPlayerCallback callback, std::uintptr_t value) {
    if (isPlaying()) return S_OK;
    {
        platform::CriticalSectionLock guard(lock_);
        if (items_.empty() || index_ > items_.size()) return E_FAIL;
        if (index_ == items_.size()) return S_OK;  // nothing left
    }
    // An earlier worker that missed its stop must be gone before the events are made again.
    if (thread_) {
        if (thread_->wait(kStopAcknowledgeMs) != platform::WAIT_OBJECT_0) thread_->terminate(0);
        thread_.reset();
    }
    playing_ = true;
    {
        platform::CriticalSectionLock guard(eventLock_);
        if (nextEvent_.create(kNextAudioEvent, true, false) != 0 || stopEvent_.create(kStopAudioEvent, true, false)) {
            nextEvent_.close();
            stopEvent_.close();
            playing_ = false;
            return E_FAIL;
        }
        nextEvent_.reset();
        stopEvent_.reset();
    }
    callback_ = callback;
    value_ = value;
    thread_ = std::make_unique<platform::Thread>();
    if (thread_->start([this] { return threadProc(); }) != 0) {
        thread_.reset();
        callback_ = nullptr;
        value_ = 0;
        playing_ = false;
        return E_FAIL;
    }
    thread_->setPriority(platform::THREAD_PRIORITY_HIGHEST);
    platform::sleepMs(0);
    return S_OK;
}

HRESULT CPSoundPlayer::playFrom(std::uint32_t index, SoundPlayerCallback callback, std::uintptr_t value) {
    if (isPlaying()) {
        if (index == getIndex()) return S_OK;
        if (!stopIfPlaying()) return E_FAIL;
    }
    {
        platform::CriticalSectionLock guard(lock_);
        if (index >= items_.size()) return E_FAIL;
        index_ = index;
    }
    return play(callback, value);
}

HRESULT CPSoundPlayer::stop() {
    if (getCount() == 0) return S_OK;
    bool waiting = false;
    {
        platform::CriticalSectionLock guard(eventLock_);
        if (stopEvent_.isOpen()) {
            stopSucceededEvent_.create(kStopSucceededEvent, true, false);
            // A late answer to an earlier stop that timed out must not stand for this one.
            stopSucceededEvent_.reset();
            stopEvent_.set();
            waiting = true;
        }
    }
    if (waiting) {
        if (thread_) thread_->setPriority(platform::THREAD_PRIORITY_ABOVE_NORMAL);
        platform::sleepMs(0);
        if (stopSucceededEvent_.wait(kStopAcknowledgeMs) == platform::WAIT_OBJECT_0) {
            stopSucceededEvent_.reset();
            stopSucceededEvent_.close();
        }
    }
    // The worker has ended (or gone on by itself after a time-out): its thread object is kept until the next play
    // or the destructor, which make sure that it is gone.
    playing_ = false;
    return stopCurrent();
}

HRESULT CPSoundPlayer::next() {
    const std::uint32_t count = getCount();
    if (!isPlaying()) {
        platform::CriticalSectionLock guard(lock_);
        if (index_ < count) ++index_;
        return S_OK;
    }
    const std::uint32_t index = getIndex();
    if (index + 1 >= count) {
        (void)stop();  // past the last item the player is at its end, stopped or not
        platform::CriticalSectionLock guard(lock_);
        index_ = count;
        return S_OK;
    }
    return startAt(true, index + 1, callback_, value_);
}

HRESULT CPSoundPlayer::previous() {
    if (!isPlaying()) {
        platform::CriticalSectionLock guard(lock_);
        if (index_ > 0) --index_;
        return S_OK;
    }
    const std::uint32_t index = getIndex();
    if (index == 0) return S_OK;
    return startAt(false, index - 1, callback_, value_);
}

HRESULT CPSoundPlayer::startAt(bool forward, std::uint32_t index, SoundPlayerCallback callback, std::uintptr_t value) {
    (void)stop();  // a worker that missed the stop is waited for when the next one starts
    // The neighbours are tried in the direction of the move; one that cannot even be read is passed over here,
    // and one that fails later is skipped by the worker.
    const std::uint32_t count = getCount();
    for (std::int64_t i = index; i >= 0 && i < std::int64_t(count); i += forward ? 1 : -1) {
        CPSoundItem* item = getItem(static_cast<std::uint32_t>(i));
        if (!item || item->getDuration() == 0) continue;
        {
            platform::CriticalSectionLock guard(lock_);
            index_ = static_cast<std::uint32_t>(i);
        }
        return play(callback, value);
    }
    return E_FAIL;
}

std::uint32_t CPSoundPlayer::getRemainingDuration() {
    std::vector<CPSmartPtr<CPSoundItem>> rest;
    {
        platform::CriticalSectionLock guard(lock_);
        if (index_ >= items_.size()) return 0;
        rest.assign(items_.begin() + index_, items_.end());
    }
    std::uint32_t total = rest.front()->getDuration() / 2;
    for (std::size_t i = 1; i < rest.size(); ++i) total += rest[i]->getDuration();
    return total;
}

// --- The worker -----------------------------------------------------------------------------------------------------

CPSmartPtr<CPSoundItem> CPSoundPlayer::currentItem() const {
    platform::CriticalSectionLock guard(lock_);
    return index_ < items_.size() ? items_[index_] : CPSmartPtr<CPSoundItem>();
}

HRESULT CPSoundPlayer::playCurrent() {
    const CPSmartPtr<CPSoundItem> item = currentItem();
    if (!item || !nextEvent_.isOpen()) return E_FAIL;
    nextEvent_.reset();
    return item->play(&nextEvent_);
}

HRESULT CPSoundPlayer::stopCurrent() {
    const CPSmartPtr<CPSoundItem> item = currentItem();
    if (!item) return E_FAIL;
    return item->stop();
}

std::uint32_t CPSoundPlayer::threadProc() {
    CPSoundPlayer* other = getActivePlayer();
    if (other && other != this && base::failed(other->stop())) return 0;

    if (callback_) callback_(this, value_, kPlayerStarted);
    {
        std::lock_guard guard(activeLock());
        activePlayer() = this;
    }
    for (;;) {
        bool ending = false;
        if (!base::failed(playCurrent())) {
            const std::array<platform::Waitable*, 2> events{&stopEvent_, &nextEvent_};
            const std::uint32_t woke = platform::waitForMultiple(events, false, platform::INFINITE);
            ending = woke != platform::WAIT_OBJECT_0 + 1;
            (void)stopCurrent();  // an item that has ended has nothing to stop
        }
        if (ending) break;
        platform::CriticalSectionLock guard(lock_);
        if (index_ + 1 >= items_.size()) {
            index_ = static_cast<std::uint32_t>(items_.size());
            break;
        }
        ++index_;
    }
    {
        platform::CriticalSectionLock guard(eventLock_);
        stopEvent_.reset();
        stopEvent_.close();
        nextEvent_.reset();
        nextEvent_.close();
    }
    {
        std::lock_guard guard(activeLock());
        if (activePlayer() == this) activePlayer() = nullptr;
    }
    // A stop that waits made the acknowledgement event; it is opened by name here.
    platform::Event acknowledge;
    if (acknowledge.open(kStopSucceededEvent) == 0) acknowledge.set();
    playing_ = false;
    if (callback_) callback_(this, value_, kPlayerEnded);
    return 0;
}

}  // namespace device
