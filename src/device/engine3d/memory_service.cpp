/*
 * Holds one process-wide table of memory functions, made from the defaults on first use. Readers
 * get it by reference, and replacing it fills null members from the defaults, so its functions can
 * be called without null checks.
 */
#include "device/engine3d/memory_service.h"

#include "data/region_usage.h"

namespace device {

namespace {

bool noStoreDivision(SPStoreDivision*) { return false; }
int keepDivision(std::uint32_t) { return 0; }
void purgeRegions() { data::purgeUnusedRegions(); }

SPMemoryService& current() {
    static SPMemoryService service = defaultMemoryService();
    return service;
}

}  // namespace

SPMemoryService defaultMemoryService() {
    SPMemoryService service;
    service.memoryStatus = &platform::memoryStatus;
    service.storeDivision = &noStoreDivision;
    service.ensureProgramMemory = &keepDivision;
    service.freeCachedMemory = &purgeRegions;
    return service;
}

const SPMemoryService& memoryService() { return current(); }

// The old table is copied out first, because the assignment overwrites the very object that
// current() refers to. Passing the returned copy back in restores it. A table with only
// memoryStatus set keeps the three other defaults.
SPMemoryService setMemoryService(const SPMemoryService& service) {
    const SPMemoryService previous = current();
    const SPMemoryService fallback = defaultMemoryService();
    SPMemoryService next = service;
    if (!next.memoryStatus) next.memoryStatus = fallback.memoryStatus;
    if (!next.storeDivision) next.storeDivision = fallback.storeDivision;
    if (!next.ensureProgramMemory) next.ensureProgramMemory = fallback.ensureProgramMemory;
    if (!next.freeCachedMemory) next.freeCachedMemory = fallback.freeCachedMemory;
    current() = next;
    return previous;
}

void releaseCachedMemory() { current().freeCachedMemory(); }

}  // namespace device
