/*
 * Manages memory at three levels. The division between file store and program memory is kept here
 * as page counts and shifted by ensureProgramMemory(). Mapped files carry in-use flags, and
 * freeCachedMemory() lets go of those not flagged. The scratch block ties in with this: when its
 * allocation fails, the cached files are freed and it is tried once more. The division and the
 * flags each have their own lock.
 */
#include "device/services/memory_management.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "base/memory/mapped_block.h"
#include "data/mapped_file_list.h"
#include "platform/os/device.h"
#include "platform/os/storage.h"

namespace device {

namespace {

/// The program's own division, kept in pages.
struct SPEmulatedDivision {
    std::mutex lock;
    // False until the first successful get; until then set refuses, because there is no total to
    // divide.
    bool known = false;
    std::uint32_t storePages = 0;
    std::uint32_t programPages = 0;
};

SPEmulatedDivision& emulated() {
    static SPEmulatedDivision division;
    return division;
}

// A part page is dropped, so one byte short of two pages counts as 1; huge sizes are capped at the
// 32-bit maximum.
std::uint32_t pagesOf(std::uint64_t bytes) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes / kDefaultPageSize, 0xFFFFFFFFu));
}

}  // namespace

SPMemoryDivisionFunctions CPSystemMemoryDivision::deviceFunctions() {
    SPMemoryDivisionFunctions functions;
    functions.get = [](std::uint32_t& storePages, std::uint32_t& programPages, std::uint32_t& pageSize) {
        auto& division = emulated();
        std::lock_guard guard(division.lock);
        // The system is asked once. Later calls answer from the remembered counts, so that a
        // division changed by set stays visible. If the store cannot be read, known stays false
        // and the next call tries again.
        if (!division.known) {
            platform::StoreInformation store;
            if (platform::storeInformation(store) != 0) return false;
            division.storePages = pagesOf(store.storeSize);
            division.programPages = pagesOf(platform::memoryStatus().totalPhys);
            division.known = true;
        }
        storePages = division.storePages;
        programPages = division.programPages;
        pageSize = kDefaultPageSize;
        return true;
    };
    functions.set = [](std::uint32_t storePages) {
        auto& division = emulated();
        std::lock_guard guard(division.lock);
        if (!division.known) return false;
        // Added in 64 bits, since two 32-bit counts could wrap. The total stays constant: with 300
        // store and 700 program pages, a set to 400 leaves 600 for programs.
        const std::uint64_t total = std::uint64_t(division.storePages) + division.programPages;
        if (storePages > total) return false;
        division.programPages = static_cast<std::uint32_t>(total - storePages);
        division.storePages = storePages;
        return true;
    };
    return functions;
}

CPSystemMemoryDivision::CPSystemMemoryDivision() : functions_(deviceFunctions()) {}

CPSystemMemoryDivision& CPSystemMemoryDivision::getInstance() {
    static CPSystemMemoryDivision division;
    return division;
}

// Functions without a set make ensureProgramMemory() answer kDivisionNotOffered.
void CPSystemMemoryDivision::setFunctions(SPMemoryDivisionFunctions functions) { functions_ = std::move(functions); }

// storeBytes is the size the store should have; the rest goes to programs. Take a store of 100 MB
// with 60 free, so 40 used, and 50 MB of free program memory. Requests up to 40 or from 150
// upwards change nothing. Between them, one that leaves no more than kStoreReserveBytes above the
// used 40 is too small, and a larger one is passed to set.
std::uint32_t CPSystemMemoryDivision::ensureProgramMemory(std::uint64_t storeBytes) {
    if (!functions_.set) return kDivisionNotOffered;
    std::uint64_t storeSize = 0, freeStore = 0, freeProgram = 0;
    std::uint32_t storePages = 0, programPages = 0, pageSize = 0;
    bool answered = false;
    if (functions_.get && functions_.get(storePages, programPages, pageSize)) {
        pageSize_ = pageSize;
        storeSize = std::uint64_t(storePages) * pageSize;
        platform::StoreInformation store;
        // Without the store's figures nothing can be weighed: the division stays.
        if (platform::storeInformation(store) == 0) {
            freeStore = store.freeSize;
            freeProgram = platform::memoryStatus().availPhys;
            answered = true;
        }
    }
    // Also keeps a page size of 0 away from the division further down.
    if (pageSize_ == 0 || !answered) return kDivisionUnchanged;
    // The free figure comes from the system and the size from the division, so free may exceed
    // size; the unsigned difference would then wrap.
    const std::uint64_t usedStore = storeSize > freeStore ? storeSize - freeStore : 0;
    if (storeBytes <= usedStore) return kDivisionUnchanged;
    if (storeBytes >= storeSize + freeProgram) return kDivisionUnchanged;
    if (storeBytes <= usedStore + kStoreReserveBytes) return kDivisionTooSmall;
    const std::uint64_t pages = storeBytes / pageSize_;
    return functions_.set(static_cast<std::uint32_t>(std::min<std::uint64_t>(pages, 0xFFFFFFFFu))) ? kDivisionChanged
                                                                                                   : kDivisionUnchanged;
}

// --- Mapped files ---------------------------------------------------------------------------------------------------

namespace {

struct SPFileUsage {
    std::mutex lock;
    // Flags, not counts: one call with false clears a file however often it was marked.
    std::array<std::array<std::uint32_t, kMaxFilesPerKind>, kFileKindCount> inUse{};
    void (*purge)() = nullptr;
};

SPFileUsage& usage() {
    static SPFileUsage u;
    return u;
}

bool validFile(int kind, int index) {
    return kind >= 0 && kind < kFileKindCount && index >= 0 && index < kMaxFilesPerKind;
}

}  // namespace

void setFileInUse(int kind, int index, bool inUse) {
    if (!validFile(kind, index)) return;
    std::lock_guard guard(usage().lock);
    usage().inUse[kind][index] = inUse ? 1 : 0;
}

bool isFileInUse(int kind, int index) {
    if (!validFile(kind, index)) return false;
    std::lock_guard guard(usage().lock);
    return usage().inUse[kind][index] != 0;
}

void setAllFilesInUse(int kind, bool inUse) {
    if (kind < 0 || kind >= kFileKindCount) return;
    std::lock_guard guard(usage().lock);
    usage().inUse[kind].fill(inUse ? 1 : 0);
}

data::CPMappingsListBase* findFileReleaseHandler(int kind) {
    return data::CPMappedFileList::instance().findMappingsList(kind);
}

void setRegionPurgeHook(void (*hook)()) {
    std::lock_guard guard(usage().lock);
    usage().purge = hook;
}

// Runs the purge hook first, then releases each listed file that is not in use and has a handler
// for its kind.
void freeCachedMemory() {
    void (*purge)() = nullptr;
    {
        // The hook is copied under the lock but called outside it: the mutex is not recursive, and
        // a hook that calls setFileInUse() would deadlock.
        std::lock_guard guard(usage().lock);
        purge = usage().purge;
    }
    if (purge) purge();
    auto& list = data::CPMappedFileList::instance();
    // A copy of the list, oldest first: each release takes its file out of the list itself.
    for (const auto& [index, kind] : list.getEntries()) {
        if (isFileInUse(kind, index)) continue;
        if (data::CPMappingsListBase* handler = findFileReleaseHandler(kind))
            base::ignoreResult(handler->releaseMapping(index),
                               "teardown: nothing is left to undo when letting go fails");
    }
}

// --- Scratch block --------------------------------------------------------------------------------------------------

namespace {

/// Makes the block on first request and releases it at process end. The block is made inside the constructor, so
/// that the mapped-block registry it enters is complete before the holder and is still there when the holder goes.
struct SPScratchHolder {
    SPScratchBlock block;
    SPScratchHolder() {
        block.address = base::allocMappedBlock(kScratchBlockSize);
        if (!block.address) {
            // One retry after the caches are freed. If that fails too, address stays null, which
            // the destructor allows for and callers have to check.
            freeCachedMemory();
            block.address = base::allocMappedBlock(kScratchBlockSize);
        }
    }
    ~SPScratchHolder() {
        if (block.address) base::freeMappedBlock(block.address);
    }
};

}  // namespace

// The holder is built once, on the first call. A failed allocation is not tried again later: each
// further call returns the same block with its null address.
SPScratchBlock& getScratchBuffer() {
    static SPScratchHolder holder;
    return holder.block;
}

}  // namespace device
