/*
 * Runs a helper program as a child process and checks its command line, its exit code, the named
 * events and mutexes it shares with the test, and how it is listed and terminated. The remaining
 * tests cover version records, shared libraries and environment variables. A ChildDevice has to
 * exist before a child is started, because a process inherits its environment at the start.
 */
#include "platform/os/process.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>

#include "device_fixture.h"
#include "platform/os/event.h"
#include "platform/os/library.h"

namespace {

using namespace platform;

// The child program finds the test's device through the environment.
class ChildDevice : public ostest::DeviceFolder {
public:
    // The base class has already made the folder when this body runs, so path() is valid here.
    ChildDevice() { ::setenv("WENDAR_DEVICE", path().c_str(), 1); }
    ~ChildDevice() { ::unsetenv("WENDAR_DEVICE"); }
};

TEST(Process, AProgramOfTheProductGetsItsCommandLineWhole) {
    ChildDevice device;
    Process child;
    // The same helper is started below as os_test_child, so the device folder, the upper case and
    // the .exe ending must not hinder the lookup.
    ASSERT_EQ(child.start(u"\\Storage Card\\Wendar\\OS_TEST_CHILD.exe", u"exit 42"), 0u);
    EXPECT_EQ(child.wait(60000), WAIT_OBJECT_0);
    EXPECT_EQ(child.exitCode(), 42u);

    EXPECT_TRUE(platform::isProductProgram(u"\\Storage Card\\Wendar\\OS_TEST_CHILD.exe"));
    EXPECT_FALSE(platform::isProductProgram(u"\\Windows\\sh.exe"));
    Process stranger;
    // A program outside the product is refused as if it did not exist, and so is a name that is no
    // program at all.
    EXPECT_EQ(stranger.start(u"\\Windows\\sh.exe", u"-c true"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(stranger.start(u"..", u""), ERROR_FILE_NOT_FOUND);
}

TEST(Process, TheSoundPlayerHandshakeWorksAcrossProcesses) {
    ChildDevice device;
    Event playing;
    // The event is created before the child starts, so that it exists when the child sets it by
    // name.
    ASSERT_EQ(playing.create(u"HUMLET_PLAYING", true, false), 0u);
    Process player;
    ASSERT_EQ(player.start(u"os_test_child", u"set HUMLET_PLAYING"), 0u);
    EXPECT_EQ(playing.wait(60000), WAIT_OBJECT_0);
    EXPECT_EQ(player.wait(60000), WAIT_OBJECT_0);
    EXPECT_EQ(player.exitCode(), 0u);

    // A second device program sees the single-instance mutex of this one.
    Mutex instance;
    ASSERT_EQ(instance.create(u"WENDAR_MUTEX", true), 0u);
    Process second;
    ASSERT_EQ(second.start(u"os_test_child.exe", u"mutex WENDAR_MUTEX"), 0u);
    EXPECT_EQ(second.wait(60000), WAIT_OBJECT_0);
    EXPECT_EQ(second.exitCode(), 0u);
}

TEST(Process, OnlyTheProductsOwnProcessesAreListedAndClosed) {
    ChildDevice device;
    Process child;
    ASSERT_EQ(child.start(u"os_test_child", u"wait never"), 0u);
    // The child is listed once it runs its own program.
    bool listed = false;
    // The number of attempts is bounded, so a child that never appears fails the assertion below
    // instead of hanging the test. Both id and name must match.
    for (int attempt = 0; attempt < 100000 && !listed; ++attempt) {
        const auto running = listProductProcesses();
        listed = std::any_of(running.begin(), running.end(), [&](const ProcessEntry& e) {
            return e.id == child.id() && e.name == u"os_test_child.exe";
        });
    }
    ASSERT_TRUE(listed);
    EXPECT_EQ(terminateProductProcess(1), ERROR_ACCESS_DENIED);  // init is no program of ours
    ASSERT_EQ(terminateProductProcess(child.id()), 0u);
    EXPECT_EQ(child.wait(60000), WAIT_OBJECT_0);
    // The child was told to wait forever, so it ended by being terminated and must not report
    // success.
    EXPECT_NE(child.exitCode(), 0u);
}

TEST(Process, ModulesCarryTheirVersionRecord) {
    ModuleVersion version;
    ASSERT_EQ(readModuleVersion(executableFolder() / "os_test_child", version), 0u);
    EXPECT_EQ(version.major, 2);
    EXPECT_EQ(version.minor, 1);
    EXPECT_EQ(version.build, 345);
    EXPECT_EQ(version.revision, 6);
    EXPECT_EQ(version.productVersion, u"2.1");
    // The test program itself is a sound module without a version record. That gives another error
    // than a file that only begins like a module, or one that is missing.
    EXPECT_EQ(readModuleVersion("/proc/self/exe", version), ERROR_NOT_SUPPORTED);
    testsupport::TempFolder folder;
    // The literal is split because E is a hex digit and would otherwise be taken into the \x7f
    // escape.
    ostest::writeHostFile(folder / "fake.app",
                          "\x7f"
                          "ELF but not really");
    EXPECT_EQ(readModuleVersion(folder / "fake.app", version), ERROR_BAD_FORMAT);
    EXPECT_EQ(readModuleVersion(folder / "missing.app", version), ERROR_FILE_NOT_FOUND);
}

TEST(Process, LibrariesGiveTheirExportsByName) {
    Library maths;
    ASSERT_EQ(maths.load(u"libm.so.6"), 0u) << maths.message();
    // A symbol carries no type, so the signature given here must match the export exactly.
    const auto cosine = maths.function<double (*)(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(maths.symbol("noSuchExport"), nullptr);
    Library missing;
    EXPECT_EQ(missing.load(u"libgles_cm.dll"), ERROR_MOD_NOT_FOUND);
    EXPECT_FALSE(missing.message().empty());
}

TEST(Process, TheEnvironmentBelongsToTheProcess) {
    const std::u16string value = u"C:\\Program Files\\Wendar;C:\\Windows";
    ASSERT_EQ(setEnvironmentVariable(u"WENDAR_TEST_PATH", &value), 0u);
    std::u16string read;
    ASSERT_TRUE(getEnvironmentVariable(u"WENDAR_TEST_PATH", read));
    EXPECT_EQ(read, value);
    // A null pointer removes the variable; that is why the value is passed by address.
    ASSERT_EQ(setEnvironmentVariable(u"WENDAR_TEST_PATH", nullptr), 0u);
    EXPECT_FALSE(getEnvironmentVariable(u"WENDAR_TEST_PATH", read));
    // An equals sign ends the name in an environment entry, so a name cannot contain one.
    EXPECT_EQ(setEnvironmentVariable(u"A=B", &value), ERROR_INVALID_PARAMETER);
}

}  // namespace
