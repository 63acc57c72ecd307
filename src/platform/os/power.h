#pragma once

// The machine's power: how full the battery is and whether it runs on
// external power, the request to suspend, and the hold that keeps the machine
// from falling idle while it guides a driver.
//
// A device answers as its device.ini describes (see device.h). The demo
// device reads its [Power] values anew at every question, so that they can
// change while a program runs, and writes every request to power.log beside
// device.ini instead of suspending or inhibiting anything of the host. A
// device whose power is the host's reads the kernel's power-supply class and
// asks the host's session over the system bus; when the session or the bus is
// not there, it suspends nothing and holds nothing, and says so.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform {

/// What the power service reports.
struct PowerStatus {
    bool onMains = false;
    bool charging = false;
    std::optional<int> percent;  ///< 0 to 100; none when no battery gives a sound reading
    bool low = false;            ///< the battery itself reports a low (not a percentage)
    bool critical = false;
};

/// Reads the kernel's power-supply class below `root` (/sys/class/power_supply
/// on Linux): each folder is a supply with its "type"; a mains or USB supply
/// that is "online" means external power; batteries give "capacity",
/// "capacity_level" and "status". A capacity outside 0 to 100 is no reading.
/// False when the folder cannot be read.
bool readPowerSupplies(const std::filesystem::path& root, PowerStatus& out);

/// The power service of a device folder.
class PowerService {
public:
    virtual ~PowerService() = default;

    /// The current status; false when the service does not answer now.
    virtual bool status(PowerStatus& out) = 0;
    /// Asks to suspend; false when the request is refused or cannot be made
    /// (`why` then says why).
    virtual bool suspend(std::string& why) = 0;
    /// Keeps the machine from falling idle until released; holding it again changes nothing.
    /// False when no inhibitor can be taken; the host's session is then asked again only after a release.
    virtual bool holdAwake() = 0;
    virtual void releaseAwake() = 0;
    virtual bool isHoldingAwake() const = 0;

    /// The service that the device in `folder` describes; null when its device.ini has no power service.
    static std::unique_ptr<PowerService> forDevice(const std::filesystem::path& folder);
};

/// The service of the current device (made on first use), or null when it has none or no device is set.
PowerService* currentPowerService();

}  // namespace platform
