/*
 * Checks how battery and mains readings are taken and how a device's power service behaves. The
 * first tests lay out supply folders in a temporary directory and hand them straight to
 * readPowerSupplies. The later ones write a device.ini through a DeviceFolder and ask
 * PowerService::forDevice for a service. One such service takes its values from the ini and notes
 * its requests in power.log. The other reads a supply folder while both D-Bus addresses lead
 * nowhere, so its requests must fail.
 */
#include "platform/os/power.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "device_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::PowerService;
using platform::PowerStatus;

/// A power-supply class folder as the kernel lays it out: one folder a supply, one file an attribute.
class SupplyFolder {
public:
    // Calling this again for the same name replaces just the attributes given: create_directories
    // accepts an existing folder, and each ofstream truncates its own file. The other attributes
    // keep their earlier content.
    SupplyFolder& supply(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> values) {
        fs::create_directories(folder_ / name);
        // Each stream is a temporary, so its file is flushed and closed before the next one opens
        // and before a reader looks at it.
        for (const auto& [attribute, value] : values) std::ofstream(folder_ / name / attribute) << value << '\n';
        return *this;
    }
    const fs::path& path() const { return folder_.path(); }

private:
    testsupport::TempFolder folder_;
};

// Starts from a fresh status, so nothing carries over from an earlier read. A failed read marks
// the test as failed but does not stop it.
PowerStatus read(const SupplyFolder& supplies) {
    PowerStatus status;
    EXPECT_TRUE(platform::readPowerSupplies(supplies.path(), status));
    return status;
}

TEST(PowerSupplies, ReadTheBatteryAndTheMainsOfTheKernelsClass) {
    SupplyFolder laptop;
    laptop.supply("AC", {{"type", "Mains"}, {"online", "0"}})
        .supply("BAT0", {{"type", "Battery"}, {"present", "1"}, {"capacity", "57"}, {"status", "Discharging"}})
        .supply("hidpp_battery_0", {{"type", "Battery"}, {"present", "0"}, {"capacity", "5"}});
    PowerStatus status = read(laptop);
    EXPECT_FALSE(status.onMains);
    EXPECT_FALSE(status.charging);
    // Counting the absent supply would give (57 + 5) / 2 = 31.
    EXPECT_EQ(status.percent, 57) << "a battery that is not present does not count";

    // Only online and status are rewritten; type, present and capacity stay from the first call,
    // so both supplies are still recognised.
    laptop.supply("AC", {{"online", "1"}}).supply("BAT0", {{"status", "Charging"}});
    status = read(laptop);
    EXPECT_TRUE(status.onMains);
    EXPECT_TRUE(status.charging);

    SupplyFolder twoBatteries;
    // Neither battery has a present file, yet both count. (90 + 31) / 2 is 60.5, which must round
    // up to 61, where integer division would give 60.
    twoBatteries.supply("BAT0", {{"type", "Battery"}, {"capacity", "90"}})
        .supply("BAT1", {{"type", "Battery"}, {"capacity", "31"}})
        .supply("ucsi-source-psy-USBC000:001", {{"type", "USB"}, {"online", "1"}});
    status = read(twoBatteries);
    EXPECT_EQ(status.percent, 61) << "the mean of both, rounded";
    EXPECT_TRUE(status.onMains) << "a USB supply that is online is external power";
}

TEST(PowerSupplies, NonsenseIsNoReadingAndAMissingFolderNoAnswer) {
    // Each row pairs an unusable capacity with a level, to show that the level still sets its flag
    // when the percentage is rejected. "12abc" shows that a leading number is not enough: the
    // whole text has to be one.
    struct Case {
        const char* capacity;
        const char* level;
        bool low, critical;
    };
    const Case cases[] = {
        {"250", "Normal", false, false}, {"-4", "Low", true, false},  {"full", "Critical", false, true},
        {"", "Unknown", false, false},   {"12abc", "", false, false},
    };
    for (const Case& c : cases) {
        SupplyFolder supplies;
        supplies.supply("BAT0", {{"type", "Battery"}, {"capacity", c.capacity}, {"capacity_level", c.level}});
        const PowerStatus status = read(supplies);
        EXPECT_FALSE(status.percent.has_value()) << c.capacity;
        EXPECT_EQ(status.low, c.low) << c.level;
        EXPECT_EQ(status.critical, c.critical) << c.level;
    }
    SupplyFolder desktop;  // a machine without a battery still answers: on mains, no reading
    desktop.supply("ADP1", {{"type", "Mains"}, {"online", "1"}});
    EXPECT_TRUE(read(desktop).onMains);
    EXPECT_FALSE(read(desktop).percent.has_value());

    PowerStatus untouched;
    // The 42 is a marker: a reader that cleared the status before finding the folder missing would
    // lose it.
    untouched.percent = 42;
    EXPECT_FALSE(platform::readPowerSupplies(desktop.path() / "missing", untouched));
    EXPECT_EQ(untouched.percent, 42) << "no answer leaves the status as it was";
}

// Returns the whole log, or an empty string if it was never written.
std::string logOf(const ostest::DeviceFolder& device) {
    std::ifstream in(device.path() / "power.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DevicePower, TheDemoDeviceAnswersFromDeviceIniAsItChangesAndRecordsRequests) {
    const std::string screen = "[Screen]\nWidth=800\nHeight=480\n";
    ostest::DeviceFolder device(screen + "[Power]\nBattery=85\n");
    auto power = PowerService::forDevice(device.path());
    ASSERT_TRUE(power);
    PowerStatus status;
    ASSERT_TRUE(power->status(status));
    EXPECT_EQ(status.percent, 85);
    EXPECT_FALSE(status.onMains);

    // The service stays the same object while the file changes under it, so these values can be
    // seen only if status() reads the file afresh.
    device.write(screen + "[Power]\nBattery=20\nMains=1\nCharging=1\n");
    ASSERT_TRUE(power->status(status));
    EXPECT_EQ(status.percent, 20);
    EXPECT_TRUE(status.onMains);
    EXPECT_TRUE(status.charging);

    device.write(screen + "[Power]\nBattery=250\n");
    EXPECT_FALSE(power->status(status)) << "a value that makes no sense is no answer";

    std::string why;
    EXPECT_TRUE(power->suspend(why));
    EXPECT_TRUE(power->holdAwake());
    // Holds are not counted. The second hold and the second release leave no line in the log, and
    // one release ends both holds.
    EXPECT_TRUE(power->holdAwake());
    EXPECT_TRUE(power->isHoldingAwake());
    power->releaseAwake();
    power->releaseAwake();
    EXPECT_FALSE(power->isHoldingAwake());
    EXPECT_TRUE(power->holdAwake());
    // The log must be read after this, since its last line is written when the service is
    // destroyed.
    power.reset();  // the service's end lets go of what it holds
    EXPECT_EQ(logOf(device), "suspend\nhold awake\nrelease awake\nhold awake\nrelease awake\n");

    ostest::DeviceFolder without(screen);
    EXPECT_FALSE(PowerService::forDevice(without.path())) << "no [Power] section, no power service";
}

/// Points both buses at nothing for the test's life, so that the host's session is never asked.
class NoBus {
public:
    // Nothing creates these two sockets in the folder, so connecting to either address fails. The
    // variables apply to the whole process.
    NoBus() {
        setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (folder_ / "system").string()).c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder_ / "session").string()).c_str(), 1);
    }
    ~NoBus() {
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

private:
    testsupport::TempFolder folder_;
};

TEST(DevicePower, TheHostsPowerWithoutABusSuspendsNothingAndHoldsNothing) {
    // Declared first so that it is destroyed last, after the service that might still turn to a
    // bus.
    NoBus noBus;
    SupplyFolder supplies;
    supplies.supply("BAT0", {{"type", "Battery"}, {"capacity", "33"}});
    ostest::DeviceFolder device(
        "[Screen]\nWidth=800\nHeight=480\n[Power]\nHost=1\nSupplies=" + supplies.path().string() + "\n");
    auto power = PowerService::forDevice(device.path());
    ASSERT_TRUE(power);
    PowerStatus status;
    ASSERT_TRUE(power->status(status));
    EXPECT_EQ(status.percent, 33);
    std::string why;
    EXPECT_FALSE(power->suspend(why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(power->holdAwake());
    // A failed hold must leave no trace: trying again fails likewise, and releasing what was never
    // held changes nothing.
    EXPECT_FALSE(power->holdAwake());
    EXPECT_FALSE(power->isHoldingAwake());
    power->releaseAwake();
    EXPECT_FALSE(power->holdAwake());
    EXPECT_FALSE(fs::exists(device.path() / "power.log")) << "the host's power records nothing";
}

}  // namespace
