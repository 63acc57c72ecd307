// deviceinfo: finds the device folder the way the programs do (WENDAR_DEVICE,
// else the folders above this executable) and prints what the programs
// read from it: the screen, the OEM and platform texts, the serial port map,
// the storage cards, the object store and the memory.

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/os/device.h"
#include "platform/os/file.h"
#include "platform/os/library.h"
#include "platform/os/storage.h"
#include "platform/os/text.h"

// Turns one found device into a plain-text report on standard output. main turns away any
// argument, finds the device, makes it the current one for the platform calls and then prints
// section by section, with text and megabytes formatting the optional texts and the byte counts.
// The exit code is 0 for a report or asked-for help, 1 when no device is found and 2 for a stray
// argument.
WENDAR_MODULE_VERSION(2, 1, 0, 0, "2.1");

namespace {

std::string text(const std::optional<std::u16string>& value) {
    return value ? platform::toUtf8(*value) : std::string("(not given)");
}

// A megabyte is 1048576 bytes here, so 1572864 gives "1572864 bytes (1.5 MB)". The largest 64-bit
// count makes 48 characters, which the buffer holds.
std::string megabytes(std::uint64_t bytes) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%llu bytes (%.1f MB)", static_cast<unsigned long long>(bytes),
                  double(bytes) / 1048576.0);
    return buffer;
}

}  // namespace

int main(int argc, char** argv) {
    // The first argument alone decides: "x --help" is reported as a stray x and ends with 2.
    if (argc > 1) {
        const bool help = std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h";
        if (!help) std::fprintf(stderr, "deviceinfo: takes nothing on its command line, not %s\n", argv[1]);
        std::fputs(
            "usage: deviceinfo\n"
            "  prints the device that the programs find: the folder named by WENDAR_DEVICE, else the nearest\n"
            "  folder above this program that holds a device.ini\n",
            help ? stdout : stderr);
        return help ? 0 : 2;
    }
    platform::Device device;
    std::string message;
    if (const platform::Error error = platform::Device::find(device, message)) {
        std::fprintf(stderr, "deviceinfo: %s (error %u)\n", message.c_str(), error);
        return 1;
    }
    // directoryExists, diskFreeSpace and the other free functions below take no device argument,
    // so the found one is set before the first of them runs.
    platform::useDevice(device);
    std::printf("Device folder: %s\n", device.folder().c_str());
    std::printf("Storage (\\):  %s%s\n", device.storage().c_str(),
                platform::directoryExists(u"\\") ? "" : " (missing)");
    std::printf("Screen:        %d x %d\n", device.screenWidth(), device.screenHeight());
    std::printf("OEM:           %s\n", text(device.oemInfo()).c_str());
    std::printf("Platform:      %s\n", text(device.platformType()).c_str());

    std::printf("Serial ports:\n");
    if (device.ports().empty()) std::printf("  (none)\n");
    for (const auto& [name, path] : device.ports())
        std::printf("  %-8s -> %s\n", platform::toUtf8(name).c_str(), path.c_str());

    std::printf("Storage cards:\n");
    if (device.cards().empty()) std::printf("  (none)\n");
    for (const auto& card : device.cards()) {
        const std::u16string folder = u"\\" + card.name;
        platform::DiskSpace space;
        // Free space is asked for only once the folder counts as a storage card, and space is read
        // only if both checks pass. The size printed comes from the card's own entry, so it shows
        // even for a missing folder.
        const bool present = platform::isStorageCard(folder) && platform::diskFreeSpace(folder, space) == 0;
        std::printf("  \\%s: %s", platform::toUtf8(card.name).c_str(), megabytes(card.size).c_str());
        if (present) {
            std::printf(", free %s\n", megabytes(space.freeToCaller).c_str());
        } else {
            std::printf(", folder missing\n");
        }
    }

    // When the query fails its line is left out, and the exit code stays 0.
    platform::StoreInformation store;
    if (platform::storeInformation(store) == 0)
        std::printf("Object store:  %s, free %s\n", megabytes(store.storeSize).c_str(),
                    megabytes(store.freeSize).c_str());
    const platform::MemoryStatus memory = platform::memoryStatus();
    std::printf("Memory:        %s, free %s, load %u%%\n", megabytes(memory.totalPhys).c_str(),
                megabytes(memory.availPhys).c_str(), memory.memoryLoad);
    return 0;
}
