/*
 * Checks how ConnectionMonitor finds a device folder, follows it and reports it to a sink. start()
 * looks at the given folders at once and reports a device already there; later changes wait in a
 * descriptor until dispatch() handles them, so the tests change the file system and then dispatch
 * by hand. One device is linked at a time, and another takes over when it goes.
 */
#include "platform/link/connection_monitor.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/test_data.h"

namespace {

// Keeps the last part of the folder name, so expected events do not depend on where the temporary
// folder lies.
struct RecordingSink : platform::ConnectionSink {
    void onLogActive(const std::filesystem::path& folder) override {
        events.push_back("active " + folder.filename().string());
    }
    void onLogDisconnection() override { events.push_back("gone"); }
    std::vector<std::string> events;
};

// The device.ini file is written last, after the folders it belongs to.
void makeDevice(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "storage");
    std::ofstream(folder / "device.ini") << "[Screen]\nWidth=480\nHeight=272\n";
}

TEST(ConnectionMonitor, ReportsADeviceThatIsAlreadyThere) {
    testsupport::TempFolder root;
    makeDevice(root / "dev");
    RecordingSink sink;
    platform::ConnectionMonitor monitor;
    ASSERT_EQ(monitor.start({root / "absent", root / "dev"}, sink), 0u);
    EXPECT_EQ(sink.events, std::vector<std::string>{"active dev"});
    EXPECT_EQ(monitor.connected(), root / "dev");
}

// The kernel queues an event before the call that caused it returns, so a
// dispatch right after the change sees it.
TEST(ConnectionMonitor, HearsAFolderComeAndGoAndTheNextOneTakeOver) {
    testsupport::TempFolder root;
    RecordingSink sink;
    platform::ConnectionMonitor monitor;
    // Neither folder exists yet, nor does the parent of the first, so the monitor must notice a
    // path that appears several levels deep.
    ASSERT_EQ(monitor.start({root / "first" / "dev", root / "second"}, sink), 0u);
    EXPECT_TRUE(sink.events.empty());
    EXPECT_GE(monitor.descriptor(), 0);

    makeDevice(root / "first" / "dev");
    monitor.dispatch();
    ASSERT_EQ(sink.events, std::vector<std::string>{"active dev"});

    makeDevice(root / "second");
    monitor.dispatch();
    EXPECT_EQ(sink.events.size(), 1u) << "one device is linked at a time";

    std::filesystem::remove_all(root / "first");
    monitor.dispatch();
    // One dispatch reports both the loss and the successor. The second folder was complete
    // earlier, so it has to be looked for again when the first goes.
    EXPECT_EQ(sink.events, (std::vector<std::string>{"active dev", "gone", "active second"}));

    // The folder itself stays; losing device.ini alone ends the link.
    std::filesystem::remove(root / "second" / "device.ini");
    monitor.dispatch();
    EXPECT_EQ(sink.events.back(), "gone");
    EXPECT_FALSE(monitor.connected());
}

// Renewing the watches on a change queues notes of the old ones' removal;
// those are no change, or the monitor would wake itself for ever.
TEST(ConnectionMonitor, SettlesAfterAChange) {
    testsupport::TempFolder root;
    makeDevice(root / "dev");
    RecordingSink sink;
    platform::ConnectionMonitor monitor;
    ASSERT_EQ(monitor.start({root / "dev"}, sink), 0u);
    std::ofstream(root / "notes.txt") << "beside the device";
    const auto pending = [&] {
        // A timeout of 0 makes poll report what is queued now without waiting.
        pollfd watch{monitor.descriptor(), POLLIN, 0};
        return ::poll(&watch, 1, 0) > 0;
    };
    // Three rounds are the limit, so a monitor that keeps waking itself fails the check below
    // instead of hanging the test.
    for (int round = 0; round < 3 && pending(); ++round) monitor.dispatch();
    EXPECT_FALSE(pending());
    EXPECT_EQ(sink.events, std::vector<std::string>{"active dev"});
}

TEST(ConnectionMonitor, WatchesTheNamedDeviceAndTheSettingWithoutRepeats) {
    ::setenv("WENDAR_DEVICE", "/tmp/a/../b", 1);
    const auto folders = platform::ConnectionMonitor::watchedFolders({"/tmp/b", "", "/tmp/c"});
    ::unsetenv("WENDAR_DEVICE");
    // The variable's /tmp/a/../b is the same folder as the listed /tmp/b once normalised, so it
    // appears once, and the empty entry is dropped.
    EXPECT_EQ(folders, (std::vector<std::filesystem::path>{"/tmp/b", "/tmp/c"}));
}

}  // namespace
