/*
 * Loads device descriptions from a device.ini in a temporary folder and checks what the resulting
 * Device reports. Each test writes the file, loads it into a fresh Device, and looks at the
 * returned code, where 0 means success, before trusting the getters. The cases cover a full file,
 * a table of malformed ones that must each fail with a telling message, and a folder found through
 * the environment.
 */
#include "platform/os/device.h"

#include <gtest/gtest.h>
#include <cstdlib>

#include "device_fixture.h"

namespace {

using platform::Device;

TEST(Device, ReadsEverythingDeviceIniGives) {
    testsupport::TempFolder folder;
    // The text mixes a comment line, blank lines, spaces around a key and lower-case keys, because
    // the reader has to accept them all as the same settings.
    ostest::writeHostFile(folder / "device.ini",
                          "; a test unit\n[Screen]\n Width = 480 \nheight=272\n\n[System]\nOEM=Łódź unit\n"
                          "Platform=PocketPC\nMemory=100\n[Ports]\ncom2=/dev/ttyS1\nCOM10:=/dev/ttyUSB0\n"
                          "[Cards]\nStorage Card=2147483648\nSD=5\n[Sound]\nOutput=played.wav\n");
    Device device;
    std::string message;
    ASSERT_EQ(Device::load(folder.path(), device, message), 0u) << message;
    EXPECT_EQ(device.screenWidth(), 480);
    EXPECT_EQ(device.screenHeight(), 272);
    EXPECT_EQ(device.oemInfo(), u"Łódź unit");
    EXPECT_EQ(device.platformType(), u"PocketPC");
    EXPECT_EQ(device.memory(), 100u);
    // A key left out of [System] reads as no value, which callers can tell apart from a size of 0.
    EXPECT_FALSE(device.store().has_value());
    // Port names match in either case and with or without the colon, both in the file and in the
    // question: com2 answers to COM2: and COM10: answers to com10.
    EXPECT_EQ(device.portPath(u"COM2:"), std::filesystem::path("/dev/ttyS1"));
    EXPECT_EQ(device.portPath(u"com10"), std::filesystem::path("/dev/ttyUSB0"));
    EXPECT_FALSE(device.portPath(u"COM1:").has_value());
    ASSERT_EQ(device.cards().size(), 2u);
    EXPECT_EQ(device.cards()[0].name, u"Storage Card");
    // 2147483648 is 2^31, one more than a signed 32-bit number holds, so a narrower type would
    // break this size.
    EXPECT_EQ(device.cards()[0].size, 2147483648u);
    EXPECT_EQ(device.soundOutput(), folder / "played.wav");
}

TEST(Device, AMalformedFileSaysWhereAndChangesNothing) {
    struct Case {
        const char* ini;
        const char* says;
    };
    const Case cases[] = {
        {"Width=1\n", "line 1: a value before the first section"},
        {"[Screen]\nWidth=800\n", "[Screen] needs Width and Height"},
        {"[Screen]\nWidth=800\nHeight=4x\n", "line 3: Height must be a size in pixels"},
        {"[Screen\n", "line 1: a section name must end with ']'"},
        {"[Screens]\n", "line 1: unknown section [Screens]"},
        {"[Screen]\nWidth=8\nHeight=8\n[Ports]\nLPT1:=/dev/lp0\n", "line 5: LPT1: is not a port name"},
        {"[Screen]\nWidth=8\nHeight=8\n[Ports]\nCOM1:=ttyS0\n", "line 5: the port COM1: needs an absolute host path"},
        {"[Screen]\nWidth=8\nHeight=8\n[Cards]\n..=5\n", "line 5: a card is a folder directly below the storage"},
        {"[Screen]\nWidth=8\nHeight=8\n[System]\nMemory\n", "line 5: expected key=value"},
        {"[Screen]\nWidth=8\nHeight=8\n[Power]\nBattery=250\n", "line 5: Battery must be a percentage"},
        {"[Screen]\nWidth=8\nHeight=8\n[Power]\nBattery=-3\n", "line 5: Battery must be a percentage"},
        {"[Screen]\nWidth=8\nHeight=8\n[Power]\nMains=yes\n", "line 5: Mains must be 0 or 1"},
        {"[Screen]\nWidth=8\nHeight=8\n[Power]\nSupplies=sys\n", "line 5: Supplies needs an absolute host path"},
        {"[Screen]\nWidth=8\nHeight=8\n[Sound]\nOutput=/tmp/x.wav\n", "line 5: Output must name a file beside"},
        {"[Screen]\nWidth=8\nHeight=8\n[Sound]\nOutput=../x.wav\n", "line 5: Output must name a file beside"},
        {"[Screen]\nWidth=8\nHeight=8\n[Sound]\nVolume=3\n", "line 5: unknown sound key Volume"},
    };
    for (const auto& c : cases) {
        testsupport::TempFolder folder;
        ostest::writeHostFile(folder / "device.ini", c.ini);
        Device device;
        std::string message;
        EXPECT_EQ(Device::load(folder.path(), device, message), platform::ERROR_BAD_FORMAT) << c.ini;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        // Many rows hold a valid Width=8 before the bad line, so a width still 0 shows that values
        // read before the error are not left in the device.
        EXPECT_EQ(device.screenWidth(), 0);
    }
    testsupport::TempFolder empty;
    Device device;
    std::string message;
    EXPECT_EQ(Device::load(empty.path(), device, message), platform::ERROR_FILE_NOT_FOUND);
    EXPECT_NE(message.find("no device.ini"), std::string::npos);
}

TEST(Device, IsFoundThroughTheEnvironment) {
    testsupport::TempFolder folder;
    ostest::writeHostFile(folder / "device.ini", ostest::kPlainDeviceIni);
    ::setenv("WENDAR_DEVICE", folder.path().c_str(), 1);
    Device device;
    std::string message;
    // EXPECT rather than ASSERT lets the test run on after a failure, so the variable is still
    // unset and cannot reach later tests.
    EXPECT_EQ(Device::find(device, message), 0u) << message;
    ::unsetenv("WENDAR_DEVICE");
    EXPECT_EQ(device.folder(), folder.path().lexically_normal());
    EXPECT_EQ(device.storage(), folder / "storage");
}

}  // namespace
