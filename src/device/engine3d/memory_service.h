#pragma once

// What the engine asks of the machine's memory while it builds scenes: the memory status, the division of the
// device's memory between object store and programs (where the device offers one) and the release of the memory
// that the data caches keep. One replaceable table, so that tests can stage memory pressure.

#include "platform/os/storage.h"

#include <cstdint>

namespace device {

/// The object store as the memory-division service reports it.
struct SPStoreDivision {
    std::uint64_t storePages = 0;
    std::uint64_t pageSize = 0;
    std::uint64_t freeStore = 0;
};

struct SPMemoryService {
    /// The current memory status.
    platform::MemoryStatus (*memoryStatus)() = nullptr;
    /// False when the device cannot report its store division (the store cannot be moved then).
    bool (*storeDivision)(SPStoreDivision* out) = nullptr;
    /// Asks for a new object-store size in bytes.
    int (*ensureProgramMemory)(std::uint32_t storeSize) = nullptr;
    /// Asks every releasable cache to give memory back.
    void (*freeCachedMemory)() = nullptr;
};

/// The service in use; the default reads the host's status, has no store division and purges the unused regions
/// of the data files.
const SPMemoryService& memoryService();
/// Installs a service (null members fall back to the defaults) and returns the one it replaces.
SPMemoryService setMemoryService(const SPMemoryService& service);
/// The default service.
SPMemoryService defaultMemoryService();

/// Asks the caches to release memory.
void releaseCachedMemory();

}  // namespace device
