/*
 * Checks volume, OEM texts, backlight, hand-over to the device menu, device keys, message boxes
 * and the wake-up notice against a device made of a folder on the host. A fresh fixture per test
 * builds the folder, a registry file and a settings folder, then resets the state that the
 * services keep for the whole process. Results are seen from outside: message boxes go through a
 * hook into a shared list, and window messages into a window that records them. Messages wait in
 * the main thread's queue, so a test acts, calls pump() and then looks.
 */
#include "device/services/device_services.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/io/registry.h"
#include "config/message_box.h"
#include "config/settings_loader.h"
#include "device/services/app_message_hooks.h"
#include "device/services/wake_up_notifier.h"
#include "platform/os/device_fixture.h"
#include "platform/window/message_loop.h"
#include "platform/window/window.h"
#include "support/scoped_registry_file.h"
#include "support/scoped_settings_folder.h"

namespace {

using namespace device;

/// The message boxes shown, as "caption: text".
std::vector<std::u16string>& shownBoxes() {
    // Static because recordBox is a free function with no fixture to reach. The list outlives a
    // test, so SetUp clears it.
    static std::vector<std::u16string> boxes;
    return boxes;
}
void recordBox(const char16_t* text, const char16_t* caption, std::uint32_t) {
    // Caption and text are joined, so one comparison covers both: caption "Error." with text "x"
    // is kept as "Error.: x".
    shownBoxes().push_back(std::u16string(caption) + u": " + text);
}

/// A top-level window that keeps the messages it gets.
class Recorder : public platform::Window {
public:
    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override {
        // Recorded before the default handling, so messages which that handling sends in turn come
        // after this one in got.
        got.push_back({handle(), message, wParam, lParam});
        return defWindowProc(message, wParam, lParam);
    }
    // Looks through the whole history, which is not cleared between steps. A check that a message
    // has not come must therefore stand before the step that causes it.
    bool received(std::uint32_t message) const {
        for (const auto& m : got)
            if (m.message == message) return true;
        return false;
    }
    std::vector<platform::Message> got;
};

// Holds the device folder and the two scoped substitutes built on it, and puts process-wide state
// back around each test.
class DeviceServices : public ::testing::Test {
protected:
    void SetUp() override {
        kernel::setMessageBoxHook(&recordBox);
        shownBoxes().clear();
        // After this the next synchronisation counts as the first one again, the one that takes
        // its volume from the registry.
        resetVolumeState();
        resetOemInfo();
        ::setenv("WENDAR_DEVICE", device.path().c_str(), 1);
    }
    // Runs before the fixture's members are destroyed, so the loaders are closed while the
    // registry file and the settings folder still exist.
    void TearDown() override {
        kernel::setMessageBoxHook(nullptr);
        kernel::CPSettingsLoader::closeAll();
        // Undoes the fake or missing driver of the backlight test. The availability is reset with
        // it, so that the next CPBacklight finds out anew.
        setBacklightDriver(std::make_shared<CPProgramBacklight>());
        CPBacklight::resetAvailability();
        ::unsetenv("WENDAR_DEVICE");
    }
    // Creates the key if need be. A failed ASSERT_EQ leaves just this helper, not the test that
    // called it.
    void storeRegistryVolume(std::uint32_t volume) {
        base::CPRegistryEx key(base::kHKeyCurrentUser);
        ASSERT_EQ(key.create(base::kHKeyCurrentUser, kVolumeKey, nullptr, 0, base::kKeyAllAccess, nullptr, nullptr), 0);
        ASSERT_EQ(key.writeDWord(volume, kVolumeValue), 0);
    }
    // Uses EXPECT_EQ because the ASSERT_ macros need a function returning void. If the open fails,
    // the failure is recorded and the read is still tried.
    std::uint32_t registryVolume() {
        base::CPRegistryEx key(base::kHKeyCurrentUser);
        std::uint32_t volume = 0;
        EXPECT_EQ(key.open(base::kHKeyCurrentUser, kVolumeKey), 0);
        base::ignoreResult(key.readDWord(volume, kVolumeValue), "setup: the checks that follow see what it did");
        return volume;
    }
    void writeMenuIni(const std::string& text) {
        // The host folder storage/Wendar is what the program sees as \Wendar.
        ostest::writeHostFile(device.storage() / "Wendar" / "KEM_TROLM" / "qeltrix.ini", text);
    }
    /// Handles what the main thread's queue holds.
    void pump() { platform::MessageLoop::current().pump(); }

    // Declared first because registryFile takes its path from it. Members are destroyed in reverse
    // order, so the folder also outlasts the other two.
    ostest::DeviceFolder device;
    testsupport::ScopedRegistryFile registryFile{device.path() / "registry"};
    testsupport::ScopedSettingsFolder settingsFolder{u"\\Wendar"};
};

TEST_F(DeviceServices, VolumeLevelsAndTheRegistrysVolume) {
    // One level is worth 6553, which is 65535 / 10 rounded down, so level 10 gives 65530 and not
    // the full 65535. Level 11 would give 72083 and is capped at 0xFFFF, as is the huge 400000.
    for (const auto& [level, volume] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {0, 0}, {1, 6553}, {10, 65530}, {11, 0xFFFF}, {400000, 0xFFFF}}) {
        EXPECT_EQ(setSystemVolume(&level), base::S_OK);
        EXPECT_EQ(getCurrentVolume(), volume) << level;
        // The output volume carries the same 16 bits in both halves: level 1 is 6553, or 0x1999,
        // and comes back as 0x19991999.
        EXPECT_EQ(getOutputVolume(), volume | volume << 16) << level;
    }

    // An arbitrary value that must survive the failed call: without the key, the output stays
    // untouched.
    std::uint32_t read = 7;
    EXPECT_EQ(syncRegistryVolume(&read), base::E_FAIL);  // no key: nothing shown
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_EQ(read, 7u);

    // The first synchronisation takes the registry's volume; later ones write the program's back.
    storeRegistryVolume(30000);
    // Created before the synchronisation, so that there is a top-level window to receive the
    // change notice.
    Recorder frame;
    ASSERT_TRUE(frame.create(nullptr, {0, 0, 10, 10}));
    ASSERT_EQ(syncRegistryVolume(&read), 0);
    EXPECT_EQ(read, 30000u);
    EXPECT_EQ(getCurrentVolume(), 30000u);
    pump();
    ASSERT_GE(frame.got.size(), 2u);
    EXPECT_TRUE(frame.received(kWmWinIniChange));

    // The second call still reports the 100 it found in the registry, but the program keeps its
    // 30000 and overwrites the registry with it. The caller's value and the current volume
    // therefore differ here.
    storeRegistryVolume(100);
    ASSERT_EQ(syncRegistryVolume(&read), 0);
    EXPECT_EQ(read, 100u);
    EXPECT_EQ(getCurrentVolume(), 30000u);
    EXPECT_EQ(registryVolume(), 30000u);
}

TEST_F(DeviceServices, TheOemAndPlatformTextsComeFromTheDevice) {
    // The comparison minds case: the same words with a small "t" do not match.
    EXPECT_TRUE(isOEMInfo(u"Test unit"));
    EXPECT_FALSE(isOEMInfo(u"test unit"));
    // The size counts the terminator, so five places hold "Test" and the closing zero.
    char16_t cut[5];
    getOEMInfo(cut, 5);
    EXPECT_EQ(std::u16string(cut), u"Test");
    EXPECT_TRUE(isPocketPC());

    // The new description has a [Screen] section and nothing else. With no texts to read, the OEM
    // name falls back to "Unknown" and the platform is no longer a Pocket PC.
    device.write("[Screen]\nWidth=320\nHeight=240\n");
    platform::Device bare;
    std::string message;
    ASSERT_EQ(platform::Device::load(device.path(), bare, message), 0u) << message;
    platform::useDevice(std::move(bare));
    // Follows the change of device, so that the checks below cannot be answered with a text kept
    // from the first one.
    resetOemInfo();
    EXPECT_TRUE(isOEMInfo(u"Unknown"));
    EXPECT_FALSE(isPocketPC());
}

/// A backlight driver that answers what it is told to.
class FakeBacklight : public CPBacklightDriver {
public:
    FakeBacklight(std::uint32_t level, std::uint32_t max) : level(level), max(max) {}
    bool open() override { return true; }
    // Set reads input and the two gets write output, so the matching pointer must be valid. Any
    // other code succeeds and changes nothing.
    bool ioControl(std::uint32_t code, const std::uint32_t* input, std::uint32_t* output) override {
        if (code == kBacklightSetLevel) level = *input;
        if (code == kBacklightGetLevel) *output = level;
        if (code == kBacklightGetMaxLevel) *output = max;
        return true;
    }
    std::uint32_t level, max;
};

TEST_F(DeviceServices, TheBacklightTakesItsLimitsFromTheDriver) {
    struct Case {
        std::uint32_t level, max, expectedMax, expectedSaved;
    };
    // The saved level is the driver's current one. The maximum is the larger of the two numbers:
    // level 70 with a reported maximum of 50 gives 70, while 30 with 80 gives 80.
    for (const Case& c : {Case{70, 50, 70, 70}, Case{0, 0, 0, 0}, Case{30, 80, 80, 30}}) {
        setBacklightDriver(std::make_shared<FakeBacklight>(c.level, c.max));
        CPBacklight::resetAvailability();
        CPBacklight backlight;
        EXPECT_TRUE(backlight.isAvailable());
        EXPECT_EQ(backlight.getMaxLevel(), c.expectedMax) << c.level << "/" << c.max;
        EXPECT_EQ(backlight.getSavedLevel(), c.expectedSaved) << c.level << "/" << c.max;
    }

    // The launcher's own backlight goes to 20 whatever the driver says, and hears every change.
    auto driver = std::make_shared<FakeBacklight>(60, 90);
    setBacklightDriver(driver);
    Recorder launcher;
    // The title is what makes this window the launcher. It exists before the backlight is made,
    // and the limit is then the launcher's in place of the driver's 90.
    ASSERT_TRUE(launcher.create(nullptr, {0, 0, 10, 10}, kLauncherWindowTitle));
    CPBacklight backlight;
    EXPECT_EQ(backlight.getMaxLevel(), kLauncherMaxLevel);
    backlight.setLevel(12);
    EXPECT_EQ(driver->level, 12u);
    pump();
    // Must hold before the loop: with no such message recorded, the loop would check nothing and
    // pass.
    ASSERT_TRUE(launcher.received(kLauncherBacklightMessage));
    for (const auto& m : launcher.got) {
        if (m.message == kLauncherBacklightMessage) {
            EXPECT_EQ(m.wParam, 12u);
        }
    }

    // Without a driver nothing is available, and requests do nothing.
    setBacklightDriver(nullptr);
    CPBacklight::resetAvailability();
    CPBacklight missing;
    EXPECT_FALSE(missing.isAvailable());
    EXPECT_EQ(missing.getLevel(), 0u);
}

TEST_F(DeviceServices, TheHandOverHidesTheProgramAndStartsOnlyTheProductsMenu) {
    EXPECT_EQ(returnToDeviceMenu(), 0);  // no main window

    Recorder frame;
    // The hand-over finds the program's window by this title, which is why the call above, made
    // before it exists, has nothing to hide.
    ASSERT_TRUE(frame.create(nullptr, {0, 0, 10, 10}, kMainWindowTitle));
    EXPECT_EQ(returnToDeviceMenu(), 0);  // no hand-over file: hidden, nothing else
    EXPECT_FALSE(frame.isVisible());
    EXPECT_TRUE(shownBoxes().empty());

    // The file and its section are there but the entry is not, which is reported in a box. A
    // missing file, as in the step before, is passed over in silence.
    writeMenuIni("[Configuration]\nOther=1\n");
    EXPECT_EQ(returnToDeviceMenu(), 0);
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0], u"Error.: Brak wpisu Menu_Copy_To w sekcji Configuration");

    // The entry is there, but the program it names does not start. The box gives the error number
    // and the path, and the result stays 0.
    writeMenuIni("[Configuration]\nMenu_Copy_To=\\Windows\\menu.exe\n");
    EXPECT_EQ(returnToDeviceMenu(), 0);
    ASSERT_EQ(shownBoxes().size(), 2u);
    EXPECT_EQ(shownBoxes()[1], u"Error: Error [2]: Nie mo\u017Cna uruchomi\u0107 pliku \\Windows\\menu.exe!");

    writeMenuIni("[Configuration]\nMenu_Copy_To=\\Wendar\\os_test_child.exe\n");
    // 1 is returned when the program was started. The count of boxes stays at the two from the
    // earlier steps.
    EXPECT_EQ(returnToDeviceMenu(), 1);
    EXPECT_EQ(shownBoxes().size(), 2u);
}

TEST_F(DeviceServices, DeviceKeysActOnThePagesAndTheVolume) {
    Recorder owner;
    ASSERT_TRUE(owner.create(nullptr, {0, 0, 10, 10}));
    std::optional<SPCurrentPage> current;
    // The lambda holds a reference to current, so the test changes pages by assigning to the
    // variable.
    setCurrentPageQuery([&] { return current; });

    const platform::Message deviceKey{0, kDeviceKeyMessage, 0, 0};
    EXPECT_FALSE(preTranslateMessage(deviceKey).has_value());  // no page: the framework's
    current = SPCurrentPage{kMapPageId, owner.handle()};
    // On the map page the key is answered with 1 but sends no command to the owner. Page 2 below
    // gives the same answer and does send one, so the answer alone does not tell them apart.
    EXPECT_EQ(preTranslateMessage(deviceKey), 1);
    pump();
    EXPECT_FALSE(owner.received(platform::WM_COMMAND));
    current = SPCurrentPage{2, owner.handle()};
    EXPECT_EQ(preTranslateMessage(deviceKey), 1);
    pump();
    ASSERT_TRUE(owner.received(platform::WM_COMMAND));
    // Looks at the last message, so the command must also be the latest thing the owner received.
    EXPECT_EQ(owner.got.back().wParam, kCommandBack);
    current = SPCurrentPage{kStartPageId, owner.handle()};
    EXPECT_EQ(preTranslateMessage(deviceKey), 0);  // the hand-over, without a main window

    // The lParam decides: Escape with kHandOverEscapeParam starts the hand-over, while the same
    // key with 1 is left to the framework.
    const platform::Message escape{0, platform::WM_KEYDOWN, platform::VK_ESCAPE, kHandOverEscapeParam};
    EXPECT_EQ(preTranslateMessage(escape), 0);
    EXPECT_FALSE(preTranslateMessage({0, platform::WM_KEYDOWN, platform::VK_ESCAPE, 1}).has_value());

    // F6 and F7 step the volume and let the key through.
    const platform::Message down{0, platform::WM_KEYDOWN, kVolumeDownKey, 0};
    const platform::Message up{0, platform::WM_KEYDOWN, kVolumeUpKey, 0};
    EXPECT_EQ(preTranslateMessage(down), 0);  // no registry key: nothing changes
    EXPECT_EQ(getCurrentVolume(), kMaxVolume);
    // A step is 6553. Down from 5000 would pass below zero, so nothing changes; 65535 - 6553 is
    // 58982; 60000 + 6553 is over the top and stops at 0xFFFF; 100 + 6553 is 6653.
    for (const auto& [start, key, expected] : std::vector<std::tuple<std::uint32_t, platform::Message, std::uint32_t>>{
             {5000, down, 5000}, {0xFFFF, down, 58982}, {60000, up, 0xFFFF}, {100, up, 6653}}) {
        // Without the reset, the key press would write the last round's volume over the new start
        // value instead of taking it up.
        resetVolumeState();
        storeRegistryVolume(start);
        EXPECT_EQ(preTranslateMessage(key), 0);
        EXPECT_EQ(getCurrentVolume(), expected) << start;
    }
    // The query refers to a local variable of this test, so it must not stay installed afterwards.
    setCurrentPageQuery({});
}

TEST_F(DeviceServices, MessageBoxesAndMemoryExceptions) {
    EXPECT_EQ(doMessageBox(u"Plain", kernel::kMessageBoxOk), kMessageBoxResultOk);
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0], u"Wendar: Plain");

    // With a main window and a skinned box set, that function's answer is returned and the plain
    // box is not shown: the list still has one entry. Both settings are process-wide and are taken
    // back below.
    setMainWnd(1);
    setSkinnedMessageBox([](const char16_t*, std::uint32_t) { return 7; });
    EXPECT_EQ(doMessageBox(u"Skinned", kernel::kMessageBoxOk), 7);
    EXPECT_EQ(shownBoxes().size(), 1u);
    setSkinnedMessageBox({});
    setMainWnd(0);

    EXPECT_TRUE(processWndProcException(true));
    EXPECT_FALSE(processWndProcException(false));
}

TEST_F(DeviceServices, TheWakeUpNoticeReachesTheFrameAndOneNotificationStaysRegistered) {
    Recorder frame;
    ASSERT_TRUE(frame.create(nullptr, {0, 0, 10, 10}));
    // Registering the same name gives the same number throughout the system, so the test and the
    // notifier agree on the message.
    const std::uint32_t message = platform::registerWindowMessage(u"TAWQWendarWakeUp");
    // Counts by the end of the application text, since something may stand before the
    // notification's name. Handles whose entry cannot be read are skipped.
    auto countRegistered = [] {
        int count = 0;
        for (const std::uint32_t handle : getUserNotificationHandles(kMaxNotificationHandles)) {
            SPUserNotification entry;
            if (getUserNotification(handle, entry) && entry.application.ends_with(kWakeUpNotification)) ++count;
        }
        return count;
    };
    auto& notifier = CPWakeUpNotifier::getInstance();
    ASSERT_EQ(notifier.start(frame.handle(), message), 0);
    EXPECT_EQ(countRegistered(), 1);
    // A second run registers again without having cleared: the old one goes first.
    EXPECT_EQ(CPWakeUpNotifier::registerNotification(kWakeUpNotification), base::S_OK);
    ASSERT_EQ(notifier.start(frame.handle(), message), 0);
    EXPECT_EQ(countRegistered(), 1);

    // Another system event wakes nobody.
    signalSystemEvent(kEventWakeUp + 1);
    // Gives a wrongly sent message the chance to arrive, as the check below would otherwise prove
    // nothing.
    pump();
    EXPECT_FALSE(frame.received(message));
    // A wake-up before the watcher first waits is lost, as on the device: the device wakes until it is heard.
    for (int i = 0; i < 1000000 && !frame.received(message); ++i) {
        signalSystemEvent(kEventWakeUp);
        pump();
    }
    EXPECT_TRUE(frame.received(message));

    EXPECT_EQ(notifier.clear(), 0);
    EXPECT_FALSE(notifier.isStarted());
    EXPECT_EQ(countRegistered(), 0);
    // Clearing again with nothing registered also answers 0.
    EXPECT_EQ(notifier.clear(), 0);
}

}  // namespace
