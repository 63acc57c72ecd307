#pragma once

// What the program does about short memory: it moves the division between the
// object store and program memory, gives back the memory of mapped files that
// nobody uses at the moment, and keeps one large scratch block for the run.
// The division is the program's own view of the device (device.ini's store
// and memory); nothing of the host changes.

#include <cstdint>
#include <functional>

#include "data/mapped_file_list.h"

namespace device {

// --- Memory division ------------------------------------------------------------------------------------------------

/// Results of ensureProgramMemory.
inline constexpr std::uint32_t kDivisionChanged = 0;
inline constexpr std::uint32_t kDivisionUnchanged = 1;
inline constexpr std::uint32_t kDivisionTooSmall = 8;
inline constexpr std::uint32_t kDivisionNotOffered = 1411;
/// The store must keep this much above what it already uses.
inline constexpr std::uint64_t kStoreReserveBytes = 1000000;
inline constexpr std::uint32_t kDefaultPageSize = 4096;

/// The system's two division functions; either may be missing.
struct SPMemoryDivisionFunctions {
    /// Store pages, program pages and the page size; false when the system does not answer.
    std::function<bool(std::uint32_t& storePages, std::uint32_t& programPages, std::uint32_t& pageSize)> get;
    /// Asks for a new number of store pages; true when the division changed.
    std::function<bool(std::uint32_t storePages)> set;
};

class CPSystemMemoryDivision {
public:
    /// The process-wide division, over the device's memory as device.ini gives it.
    static CPSystemMemoryDivision& getInstance();

    /// Moves the division so that the object store gets storeBytes: kDivisionChanged, kDivisionUnchanged (not
    /// possible, not needed or refused), kDivisionTooSmall (the store would keep less than 1,000,000 bytes above
    /// its use) or kDivisionNotOffered (no way to set the division).
    std::uint32_t ensureProgramMemory(std::uint64_t storeBytes);
    /// The page size found by the last call of the getter; 0 before.
    std::uint32_t getPageSize() const { return pageSize_; }

    /// Replaces the functions (for tests); empty members stand for missing functions.
    void setFunctions(SPMemoryDivisionFunctions functions);
    /// The device's own division: the store and program memory of device.ini, moved in the program only.
    static SPMemoryDivisionFunctions deviceFunctions();

private:
    CPSystemMemoryDivision();
    SPMemoryDivisionFunctions functions_;
    std::uint32_t pageSize_ = 0;
};

// --- Mapped files ---------------------------------------------------------------------------------------------------

inline constexpr int kFileKindCount = 3;  ///< map data files, their second kind and search index files
inline constexpr int kMaxFilesPerKind = 240;

/// Marks one file as in use (it is then never released by freeCachedMemory); indexes outside the table are ignored.
void setFileInUse(int kind, int index, bool inUse);
bool isFileInUse(int kind, int index);
/// Sets every flag of kind 0, 1 or 2; other kinds are ignored.
void setAllFilesInUse(int kind, bool inUse);
/// The first registered release handler of a kind of mapped file, or null.
data::CPMappingsListBase* findFileReleaseHandler(int kind);
/// Called first by freeCachedMemory to purge the map regions that nobody references; null for none.
void setRegionPurgeHook(void (*hook)());
/// Gives back every mapped file that is not in use, the least recently used first.
void freeCachedMemory();

// --- Scratch block --------------------------------------------------------------------------------------------------

inline constexpr std::uint32_t kScratchBlockSize = 0x60000;

/// The one large block of the run; the owner words tell what it currently holds (0 at first).
struct SPScratchBlock {
    void* address = nullptr;
    std::uint32_t firstOwner = 0;
    std::uint32_t size = kScratchBlockSize;
    std::uint32_t secondOwner = 0;
};
/// The block, made on first request (once more after freeCachedMemory when that fails); a null address when it
/// cannot be had.
SPScratchBlock& getScratchBuffer();

}  // namespace device
