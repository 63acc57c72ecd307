/*
 * Gives processes events and mutexes they can share, and waits on them. attach finds or fills a
 * slot and leaves the Waitable holding the table and the slot's index; changeSlot and close alter
 * slots under the table's lock; waitForMultiple tests slots with ready, claims them with take, and
 * otherwise sleeps. A change is made under the lock and announced by changed() afterwards, while a
 * waiter reads the sequence before it unlocks, so no change slips between its test and its sleep.
 * ready, take, prune and the holder counts rely on the caller holding the lock.
 */
#include "platform/os/event.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/os/device.h"
#include "platform/os/file.h"
#include "platform/os/thread.h"

namespace platform {

// The named objects of a device live in one table of shared memory, a file
// mapped by every process that uses them. A robust process-shared lock
// guards the table, so a process that dies while holding it does not stop
// the others; waiters sleep on a futex word that every change bumps.
// Handles are counted per process, and the counts of processes that have
// ended are dropped when the object is looked up again.
namespace {

constexpr std::uint32_t kKindEvent = 1;
constexpr std::uint32_t kKindMutex = 2;
constexpr std::uint32_t kSlots = 512;
constexpr std::uint32_t kHolders = 16;
constexpr std::uint32_t kNameUnits = 128;
constexpr std::uint32_t kMaxWaitObjects = 64;
constexpr char kMagic[8] = {'W', 'n', 'd', 'O', 'b', 'j', 0, 1};
// How often a sleeping waiter looks whether a mutex's owner has died.
constexpr int kOwnerCheckMs = 100;

// One process's open handles on a slot; a count of 0 marks the entry as free, whatever pid says.
struct Holder {
    std::int32_t pid;
    std::uint32_t count;
};

// Fixed arrays and no pointers, since each process may map the table at another address. A slot of
// zeroes is a free one. It takes 36 + 256 + 128 = 420 bytes. The file's size is checked against
// the whole table, so a layout change that keeps the size is noticed only if kMagic changes as
// well.
struct Slot {
    std::uint32_t kind;  // 0: free
    std::uint32_t manualReset;
    std::uint32_t signaled;
    std::uint32_t pulses;
    std::uint32_t pulsesClaimed;
    std::int32_t ownerPid;
    std::int32_t ownerTid;
    std::uint32_t recursion;
    std::uint32_t nameLength;  // 0: unnamed
    char16_t name[kNameUnits];
    Holder holders[kHolders];
};

struct Header {
    char magic[8];
    std::uint32_t slots;
    std::uint32_t sequence;  // the futex word
    pthread_mutex_t lock;
};

struct Table {
    Header header;
    Slot slot[kSlots];
};

// Signal 0 only probes. A failure other than ESRCH, such as EPERM, still means that the process
// exists; the test for pid > 0 keeps out 0 and negatives, which kill takes for process groups.
bool processAlive(std::int32_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

std::int32_t threadId() { return std::int32_t(::gettid()); }

// The path decides who shares objects: programs on the same device folder meet in one table,
// programs without a device in one of the user's.
std::filesystem::path tablePath() {
    if (const Device* device = currentDevice()) return device->folder() / ".objects";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::filesystem::path(runtime) / "wendar-objects";
    return "/tmp/wendar-" + std::to_string(::getuid()) + "-objects";
}

}  // namespace

class ObjectTable {
public:
    static ObjectTable* forCurrentDevice(Error& error);

    void lock() {
        // EOWNERDEAD still hands over the lock; without marking it consistent, the unlock would
        // leave it unusable for every process.
        if (::pthread_mutex_lock(&table_->header.lock) == EOWNERDEAD) ::pthread_mutex_consistent(&table_->header.lock);
    }
    void unlock() { ::pthread_mutex_unlock(&table_->header.lock); }
    Slot& slot(std::uint32_t index) { return table_->slot[index]; }

    std::uint32_t sequence() { return std::atomic_ref(table_->header.sequence).load(); }
    void changed() {
        // One word serves the whole table, so every sleeper wakes and tests its own objects again.
        std::atomic_ref(table_->header.sequence).fetch_add(1);
        ::syscall(SYS_futex, &table_->header.sequence, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
    }
    // Returns at once if the sequence is no longer the one seen. Wake-up, timeout and signal look
    // alike to the caller, which must test again. 100 ms becomes 0 s and 100000000 ns.
    void sleep(std::uint32_t seen, int milliseconds) {
        timespec limit{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
        ::syscall(SYS_futex, &table_->header.sequence, FUTEX_WAIT, seen, &limit, nullptr, 0);
    }

    // Under the lock: drops the handles of ended processes; frees the slot
    // when none remain.
    void prune(Slot& s) {
        std::uint32_t live = 0;
        for (auto& h : s.holders) {
            if (h.count && !processAlive(h.pid)) h = {};
            live += h.count;
        }
        if (!live) std::memset(&s, 0, sizeof s);
    }

    // Counts one more handle for this process, or takes a free entry; false when 16 other
    // processes hold the object.
    static bool addHolder(Slot& s) {
        const std::int32_t self = ::getpid();
        Holder* free = nullptr;
        for (auto& h : s.holders) {
            if (h.count && h.pid == self) {
                ++h.count;
                return true;
            }
            if (!h.count && !free) free = &h;
        }
        if (!free) return false;
        *free = {self, 1};
        return true;
    }

    void removeHolder(std::uint32_t index) {
        Slot& s = slot(index);
        const std::int32_t self = ::getpid();
        std::uint32_t live = 0;
        for (auto& h : s.holders) {
            if (h.count && h.pid == self) --h.count;
            live += h.count;
        }
        if (!live) std::memset(&s, 0, sizeof s);
    }

private:
    explicit ObjectTable(Table* table) : table_(table) {}
    Table* table_;
};

// Maps each path once per process. Entries are never erased, so the table pointers inside
// Waitables stay good when the current device changes. error is set only when the result is null.
ObjectTable* ObjectTable::forCurrentDevice(Error& error) {
    static std::mutex guard;
    static std::map<std::filesystem::path, std::unique_ptr<ObjectTable>> tables;
    const auto path = tablePath();
    std::lock_guard<std::mutex> hold(guard);
    if (auto found = tables.find(path); found != tables.end()) return found->second.get();

    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = fromErrno(errno);
        return nullptr;
    }
    // Whoever comes first lays the table out, under the file's lock.
    ::flock(fd, LOCK_EX);
    struct stat st {};
    ::fstat(fd, &st);
    bool fresh = std::size_t(st.st_size) != sizeof(Table);
    if (fresh && ::ftruncate(fd, 0) != 0) fresh = false;
    // The table's blocks are taken before it is mapped: a page of a sparse
    // file that a full disk cannot back ends the process at its first touch.
    if (const Error failed = reserveHostFile(fd, sizeof(Table))) {
        error = failed;
        ::close(fd);
        return nullptr;
    }
    void* memory = ::mmap(nullptr, sizeof(Table), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        error = fromErrno(errno);
        ::close(fd);
        return nullptr;
    }
    auto* table = static_cast<Table*>(memory);
    if (fresh || std::memcmp(table->header.magic, kMagic, sizeof kMagic) != 0) {
        std::memset(table, 0, sizeof(Table));
        pthread_mutexattr_t attributes;
        ::pthread_mutexattr_init(&attributes);
        ::pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
        ::pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
        ::pthread_mutex_init(&table->header.lock, &attributes);
        ::pthread_mutexattr_destroy(&attributes);
        table->header.slots = kSlots;
        // Written last: if the process dies during the layout, the magic is absent and the next
        // one to come lays the table out again.
        std::memcpy(table->header.magic, kMagic, sizeof kMagic);
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    auto& entry = tables[path];
    entry.reset(new ObjectTable(table));
    return entry.get();
}

namespace {

// Under the lock: whether a slot would satisfy a wait now, without taking it.
bool ready(const Slot& s, std::uint32_t seenPulses) {
    if (s.kind == kKindMutex) return s.recursion == 0 || s.ownerTid == threadId() || !processAlive(s.ownerPid);
    if (s.signaled) return true;
    // Only pulses after the wait began count. With the count going from 4 to 5, a waiter that saw
    // 4 is ready and take sets pulsesClaimed to 5; for an auto-reset event the next waiter then
    // finds 5 claimed and sleeps on, while a manual-reset event lets all who saw 4 through.
    return s.pulses != seenPulses && (s.manualReset || s.pulsesClaimed != s.pulses);
}

// Under the lock: takes a ready slot; true when a mutex was abandoned.
bool take(Slot& s, std::uint32_t seenPulses) {
    if (s.kind == kKindMutex) {
        // Called after ready, so another thread's hold can only be that of an ended process. Its
        // recursion, say 3, is dropped to 0 and the new owner starts at 1.
        const bool abandoned = s.recursion != 0 && s.ownerTid != threadId();
        if (s.ownerTid != threadId() || s.recursion == 0) s.recursion = 0;
        s.ownerPid = ::getpid();
        s.ownerTid = threadId();
        ++s.recursion;
        return abandoned;
    }
    if (s.signaled) {
        if (!s.manualReset) s.signaled = 0;
    } else if (s.pulses != seenPulses && !s.manualReset) {
        s.pulsesClaimed = s.pulses;
    }
    return false;
}

}  // namespace

Waitable::~Waitable() { close(); }

Waitable::Waitable(Waitable&& other) noexcept : table_(other.table_), slot_(other.slot_), existed_(other.existed_) {
    other.table_ = nullptr;
}

Waitable& Waitable::operator=(Waitable&& other) noexcept {
    if (this != &other) {
        close();
        table_ = other.table_;
        slot_ = other.slot_;
        existed_ = other.existed_;
        other.table_ = nullptr;
    }
    return *this;
}

void Waitable::close() {
    if (!table_) return;
    table_->lock();
    table_->removeHolder(slot_);
    table_->unlock();
    table_->changed();
    table_ = nullptr;
}

Error Waitable::attach(std::u16string_view name, std::uint32_t kind, bool create, bool manualReset, bool initialState,
                       bool takeOwnership) {
    // The object attached before is given up first, even if the new attach fails.
    close();
    existed_ = false;
    if (name.size() > kNameUnits) return ERROR_FILENAME_EXCED_RANGE;
    if (name.find(u'\\') != std::u16string_view::npos) return ERROR_INVALID_NAME;
    Error error = ERROR_SUCCESS;
    ObjectTable* table = ObjectTable::forCurrentDevice(error);
    if (!table) return error;
    table->lock();
    std::uint32_t found = kSlots, free = kSlots;
    for (std::uint32_t i = 0; i < kSlots; ++i) {
        Slot& s = table->slot(i);
        if (s.kind && !name.empty() && s.nameLength == name.size() && std::equal(name.begin(), name.end(), s.name)) {
            // A name left only by ended processes is freed here, so kind is tested again and the
            // slot can serve as the free one.
            table->prune(s);
            if (s.kind) {
                found = i;
                break;
            }
        }
        if (!s.kind && free == kSlots) free = i;
    }
    if (found == kSlots && free == kSlots && create) {
        // Full: make room from the objects of processes that have ended.
        for (std::uint32_t i = 0; i < kSlots; ++i) {
            Slot& s = table->slot(i);
            if (s.kind) table->prune(s);
            if (!s.kind && free == kSlots) free = i;
        }
    }
    if (found != kSlots) {
        Slot& s = table->slot(found);
        // A name belongs to one kind of object.
        if (s.kind != kind || !ObjectTable::addHolder(s)) {
            table->unlock();
            return s.kind != kind ? ERROR_INVALID_HANDLE : ERROR_NOT_ENOUGH_MEMORY;
        }
        // An existing object keeps its state: initialState and takeOwnership apply only to a new
        // one, and existed_ records which case it was.
        existed_ = true;
    } else if (!create) {
        table->unlock();
        return ERROR_FILE_NOT_FOUND;
    } else if (free == kSlots) {
        table->unlock();
        return ERROR_NOT_ENOUGH_MEMORY;
    } else {
        found = free;
        Slot& s = table->slot(found);
        std::memset(&s, 0, sizeof s);
        s.kind = kind;
        s.manualReset = manualReset;
        s.signaled = initialState;
        s.nameLength = std::uint32_t(name.size());
        std::copy(name.begin(), name.end(), s.name);
        if (takeOwnership) {
            s.ownerPid = ::getpid();
            s.ownerTid = threadId();
            s.recursion = 1;
        }
        ObjectTable::addHolder(s);
    }
    table->unlock();
    table_ = table;
    slot_ = found;
    return ERROR_SUCCESS;
}

std::uint32_t Waitable::wait(std::uint32_t timeoutMs) {
    Waitable* self = this;
    return waitForMultiple(std::span<Waitable* const>(&self, 1), false, timeoutMs);
}

std::uint32_t waitForMultiple(std::span<Waitable* const> objects, bool waitAll, std::uint32_t timeoutMs) {
    if (objects.empty() || objects.size() > kMaxWaitObjects) return WAIT_FAILED;
    ObjectTable* table = objects[0]->table_;
    // One lock and one futex word serve the wait, so the objects must share a table; a closed one
    // makes the wait fail.
    for (const Waitable* object : objects)
        if (!object || !object->table_ || object->table_ != table) return WAIT_FAILED;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs == INFINITE ? 0 : timeoutMs);
    std::uint32_t seen[kMaxWaitObjects] = {};
    table->lock();
    // Taken once, before the loop: read again after a sleep, it would hide the pulse that woke the
    // waiter.
    for (size_t i = 0; i < objects.size(); ++i) seen[i] = table->slot(objects[i]->slot_).pulses;
    for (;;) {
        if (waitAll) {
            // Waiting for all counts events that are set; a pulse is too brief to join the others.
            bool all = true;
            for (size_t i = 0; i < objects.size() && all; ++i) {
                const Slot& s = table->slot(objects[i]->slot_);
                all = s.kind == kKindMutex ? ready(s, seen[i]) : s.signaled != 0;
            }
            // Nothing is taken until all are ready, and then all under one lock, so a wait that
            // times out leaves the objects as they were.
            if (all) {
                bool abandoned = false;
                for (size_t i = 0; i < objects.size(); ++i) abandoned |= take(table->slot(objects[i]->slot_), seen[i]);
                table->unlock();
                table->changed();
                return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
            }
        } else {
            // The lowest index wins when several are ready; the result carries it, so index 2
            // gives WAIT_OBJECT_0 + 2.
            for (size_t i = 0; i < objects.size(); ++i) {
                Slot& s = table->slot(objects[i]->slot_);
                if (!ready(s, seen[i])) continue;
                const bool abandoned = take(s, seen[i]);
                table->unlock();
                table->changed();
                return std::uint32_t(i) + (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0);
            }
        }
        const auto now = Clock::now();
        if (timeoutMs != INFINITE && now >= deadline) {
            table->unlock();
            return WAIT_TIMEOUT;
        }
        // The end of a process bumps nothing, so even an endless wait wakes to look at mutex
        // owners. With 250 ms the naps are about 100, 100 and 51; the 1 added makes up for
        // truncation, which would turn the last fraction into sleeps of 0 ms.
        int nap = kOwnerCheckMs;
        if (timeoutMs != INFINITE)
            nap = int(std::min<long long>(
                nap, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1));
        const std::uint32_t sequence = table->sequence();
        table->unlock();
        table->sleep(sequence, nap);
        // A thread being terminated ends here, holding no lock.
        checkTermination();
        table->lock();
    }
}

Error Event::create(bool manualReset, bool initialState) {
    return attach(u"", kKindEvent, true, manualReset, initialState, false);
}

Error Event::create(std::u16string_view name, bool manualReset, bool initialState) {
    return attach(name, kKindEvent, true, manualReset, initialState, false);
}

Error Event::open(std::u16string_view name) {
    if (name.empty()) return ERROR_INVALID_NAME;
    return attach(name, kKindEvent, false, false, false, false);
}

namespace {

// Runs the change under the lock, so it must not lock the table itself. ERROR_INVALID_HANDLE
// stands for a Waitable that is not attached.
template <class Change>
Error changeSlot(ObjectTable* table, std::uint32_t index, Change change) {
    if (!table) return ERROR_INVALID_HANDLE;
    table->lock();
    const Error error = change(table->slot(index));
    table->unlock();
    table->changed();
    return error;
}

}  // namespace

Error Event::set() {
    return changeSlot(table_, slot_, [](Slot& s) {
        s.signaled = 1;
        return ERROR_SUCCESS;
    });
}

Error Event::reset() {
    return changeSlot(table_, slot_, [](Slot& s) {
        s.signaled = 0;
        return ERROR_SUCCESS;
    });
}

// Leaves the event unset; waiters already in a wait notice the raised count when they next get the
// lock, and later ones see nothing.
Error Event::pulse() {
    return changeSlot(table_, slot_, [](Slot& s) {
        ++s.pulses;
        s.signaled = 0;
        return ERROR_SUCCESS;
    });
}

Error Mutex::create(std::u16string_view name, bool initialOwner) {
    return attach(name, kKindMutex, true, false, false, initialOwner);
}

Error Mutex::open(std::u16string_view name) {
    if (name.empty()) return ERROR_INVALID_NAME;
    return attach(name, kKindMutex, false, false, false, false);
}

Error Mutex::release() {
    return changeSlot(table_, slot_, [](Slot& s) {
        // Ownership is by thread, so another thread of the same process gets ERROR_NOT_OWNER.
        if (s.recursion == 0 || s.ownerTid != threadId() || s.ownerPid != ::getpid()) return ERROR_NOT_OWNER;
        // Nested holds need as many releases: after three waits, the third release clears the
        // owner.
        if (--s.recursion == 0) s.ownerPid = s.ownerTid = 0;
        return ERROR_SUCCESS;
    });
}

}  // namespace platform
