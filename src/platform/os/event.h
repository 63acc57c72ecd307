#pragma once

// Events and mutexes. A named one is shared by every process of the
// product on the same device (the sound player and the device program talk
// through them); it exists exactly while some process holds a handle to it,
// so creating it tells whether another process has it (alreadyExisted()).
// Names are compared exactly. Unnamed ones serve one process.
//
// Waits run in real time (milliseconds, INFINITE for none) and give the
// wait results of wait.h.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/os/error.h"
#include "platform/os/wait.h"

namespace platform {

class ObjectTable;

/// Something a thread can wait for: an event or a mutex.
class Waitable {
public:
    Waitable() = default;
    virtual ~Waitable();
    Waitable(Waitable&& other) noexcept;
    Waitable& operator=(Waitable&& other) noexcept;
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;

    bool isOpen() const { return table_ != nullptr; }
    /// Whether the last create() found the named object made already.
    bool alreadyExisted() const { return existed_; }
    void close();

    /// WAIT_OBJECT_0 when signalled (for a mutex: now owned), WAIT_ABANDONED_0
    /// for a mutex whose owner ended without releasing it, WAIT_TIMEOUT, or
    /// WAIT_FAILED when nothing is open.
    std::uint32_t wait(std::uint32_t timeoutMs);

protected:
    Error attach(std::u16string_view name, std::uint32_t kind, bool create, bool manualReset, bool initialState,
                 bool takeOwnership);

    ObjectTable* table_ = nullptr;
    std::uint32_t slot_ = 0;
    bool existed_ = false;

    friend std::uint32_t waitForMultiple(std::span<Waitable* const>, bool, std::uint32_t);
};

class Event : public Waitable {
public:
    /// An unnamed event of this process.
    Error create(bool manualReset, bool initialState);
    /// A named event: made, or opened when it exists (alreadyExisted(); the
    /// reset mode and state it was made with stay).
    Error create(std::u16string_view name, bool manualReset, bool initialState);
    /// Opens an existing named event; ERROR_FILE_NOT_FOUND when none exists.
    Error open(std::u16string_view name);

    Error set();
    Error reset();
    /// Releases the threads waiting now (one for an auto-reset event) and
    /// leaves the event clear; a pulse nobody waits for is lost.
    Error pulse();
};

class Mutex : public Waitable {
public:
    /// An unnamed or a named mutex (made or opened, as for events); with
    /// initialOwner the calling thread owns a mutex that it made.
    Error create(std::u16string_view name, bool initialOwner);
    Error open(std::u16string_view name);
    /// ERROR_NOT_OWNER unless the calling thread owns it.
    Error release();
};

/// Waits for any (WAIT_OBJECT_0 + index of the first signalled) or all of
/// up to 64 objects; WAIT_ABANDONED_0 + index for an abandoned mutex.
std::uint32_t waitForMultiple(std::span<Waitable* const> objects, bool waitAll, std::uint32_t timeoutMs);

}  // namespace platform
