#pragma once

// Sizes of storage and memory as the device reports them: from device.ini
// where it gives them, else from the host.

#include <cstdint>
#include <string_view>

#include "platform/os/error.h"

namespace platform {

/// Bytes of a volume.
struct DiskSpace {
    std::uint64_t freeToCaller = 0;
    std::uint64_t total = 0;
    std::uint64_t totalFree = 0;
};

/// The space of the volume a folder lies on. On a device a storage card is
/// a volume of the size device.ini gives it, whose free space is that size
/// less what the card holds (and never more than the host has).
Error diskFreeSpace(std::u16string_view folder, DiskSpace& out);

/// The bytes of all files below a folder.
Error folderSize(std::u16string_view folder, std::uint64_t& out);

/// Whether a folder is a storage card of the device ("\Storage Card").
bool isStorageCard(std::u16string_view folder);

/// The object store: the device's storage outside its cards.
struct StoreInformation {
    std::uint64_t storeSize = 0;
    std::uint64_t freeSize = 0;
};
Error storeInformation(StoreInformation& out);

struct MemoryStatus {
    std::uint32_t memoryLoad = 0;  ///< percent in use
    std::uint64_t totalPhys = 0, availPhys = 0;
    std::uint64_t totalPageFile = 0, availPageFile = 0;
    std::uint64_t totalVirtual = 0, availVirtual = 0;
};
MemoryStatus memoryStatus();

}  // namespace platform
