#pragma once

// A device is a folder: device.ini beside storage/, the device's "\".
//
// device.ini is UTF-8 text of sections and "key=value" lines; keys are
// compared without regard to case, blanks around keys and values are
// dropped, lines starting with ';' or '#' are comments:
//
//   [Screen]          Width, Height: the screen in pixels (required)
//   [System]          OEM, Platform: the texts the device reports;
//                     Memory, MemoryFree: program memory in bytes;
//                     Store, StoreFree: the object store in bytes
//   [Ports]           COM1:=/dev/ttyUSB0 ...: the serial ports the programs
//                     may open, by their device names
//   [Cards]           Storage Card=2147483648 ...: a storage card is the
//                     folder of that name in storage/, of that size in bytes
//   [Power]           the device's power service; without the section it has
//                     none. Battery: percent 0 to 100 (no reading without it);
//                     Mains, Charging: 1 on external power, 1 while charging.
//                     Host=1 answers with the host's own power instead: the
//                     kernel's power-supply class (Supplies: its folder,
//                     /sys/class/power_supply unless named), and suspends and
//                     stays awake through the host's session. Otherwise the
//                     device suspends nothing of the host: it writes what it
//                     was asked to power.log beside device.ini.
//   [Sound]           Output: a WAV file beside device.ini into which a
//                     device without a sound card plays its sounds
//
// Every value but the screen is optional. Unknown sections or keys, lines
// of another shape and numbers that do not parse make the file malformed.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/error.h"

namespace platform {

/// A storage card: a folder directly below the storage, and its size.
struct StorageCard {
    std::u16string name;
    std::uint64_t size = 0;
};

/// The power service that device.ini describes.
struct DevicePower {
    std::optional<int> battery;  ///< percent; none: no reading
    bool mains = false;
    bool charging = false;
    bool host = false;
    std::filesystem::path supplies = "/sys/class/power_supply";
};

class Device {
public:
    /// Reads the device in a folder. ERROR_FILE_NOT_FOUND when there is no
    /// device.ini, ERROR_BAD_FORMAT when it is malformed; message says why.
    static Error load(const std::filesystem::path& folder, Device& out, std::string& message);

    /// Reads device.ini's text for a device in a folder, as load() does.
    static Error fromText(const std::string& text, const std::filesystem::path& folder, Device& out,
                          std::string& message);

    /// Finds the device the way the programs do: the folder named by
    /// WENDAR_DEVICE, else the nearest folder above the executable that holds
    /// a device.ini.
    static Error find(Device& out, std::string& message);

    /// The nearest folder at or above `start` that holds a device.ini.
    /// ERROR_PATH_NOT_FOUND when there is none.
    static Error findAbove(const std::filesystem::path& start, Device& out, std::string& message);

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path storage() const { return folder_ / "storage"; }

    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    const std::optional<std::u16string>& oemInfo() const { return oem_; }
    const std::optional<std::u16string>& platformType() const { return platform_; }
    const std::optional<std::uint64_t>& memory() const { return memory_; }
    const std::optional<std::uint64_t>& memoryFree() const { return memoryFree_; }
    const std::optional<std::uint64_t>& store() const { return store_; }
    const std::optional<std::uint64_t>& storeFree() const { return storeFree_; }

    /// The serial ports by their device names ("COM1:"), in upper case.
    const std::map<std::u16string, std::filesystem::path>& ports() const { return ports_; }
    /// The host path of a port name, with or without its colon, in any case.
    std::optional<std::filesystem::path> portPath(std::u16string_view name) const;

    const std::vector<StorageCard>& cards() const { return cards_; }
    /// The power service; none when device.ini has no [Power] section.
    const std::optional<DevicePower>& power() const { return power_; }
    /// Where a device without a sound card plays; none when device.ini names no file.
    const std::optional<std::filesystem::path>& soundOutput() const { return soundOutput_; }

private:
    Error parse(const std::string& text, std::string& message);
    Error parsePowerValue(const std::string& name, const std::string& key, const std::string& value,
                          std::string& message);

    std::filesystem::path folder_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    std::optional<std::u16string> oem_;
    std::optional<std::u16string> platform_;
    std::optional<std::uint64_t> memory_, memoryFree_, store_, storeFree_;
    std::map<std::u16string, std::filesystem::path> ports_;
    std::vector<StorageCard> cards_;
    std::optional<DevicePower> power_;
    std::optional<std::filesystem::path> soundOutput_;
};

/// The device the program runs on, once it has been set (device programs set
/// it first thing in main); null otherwise, as in the PC program.
const Device* currentDevice();
/// Makes a device the current one and its storage the "\" of every path.
void useDevice(Device device);
/// Forgets the current device: paths are the host's again, as in the PC
/// program. For programs that try several devices one after another.
void forgetDevice();

/// The folder that holds the running executable.
std::filesystem::path executableFolder();

}  // namespace platform
