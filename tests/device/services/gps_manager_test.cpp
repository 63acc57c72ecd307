/*
 * Checks the GPS settings, the replay of a recorded trace, the prediction of a position and the
 * choice of the serial port. The manager is driven through its public calls: a trace path given to
 * start() replays a file, while a null path opens a port. Positions are expected in map units,
 * that is, grid coordinates divided by the map frame's scale. The drawn trace is shared by the
 * whole process and is emptied after a test. A pseudo-terminal plays the receiver where a real
 * port is needed.
 */
#include "device/services/gps_manager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "config/flavour.h"
#include "config/settings_loader.h"
#include "device/services/gps_settings.h"
#include "platform/os/device.h"
#include "platform/os/path.h"
#include "support/nmea_trace.h"
#include "support/scoped_registry_file.h"
#include "support/scoped_settings_folder.h"
#include "support/test_data.h"

namespace {

using namespace device;

// Sentences in the trace end with a carriage return and a line feed, as a receiver sends them.
std::string withChecksum(const std::string& body) { return testsupport::nmeaWithChecksum(body) + "\r\n"; }

// Supplies a temporary folder that serves as program folder and holds the registry file.
class GpsManager : public ::testing::Test {
protected:
    void TearDown() override {
        kernel::CPSettingsLoader::closeAll();
        getGPSTrace().points.removeAll();
    }
    // Writes under the key that CPGPSSettings itself names, so load() finds the value. The loader
    // is closed before the helper returns, so a following load() does not depend on an open one.
    void writeGpsValue(const char16_t* name, const char16_t* text) {
        CPGPSSettings settings;
        kernel::CPSettingsLoader loader;
        ASSERT_EQ(settings.openUserKey(loader, settings.getKeyPath()), base::S_OK);
        EXPECT_EQ(loader.writeString(text, name), base::S_OK);
        EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    }

    testsupport::TempFolder folder;
    kernel::ScopedFlavour flavour{kernel::FlavourKind::pc};
    testsupport::ScopedRegistryFile registryFile{folder / "registry"};
    testsupport::ScopedSettingsFolder settingsFolder{folder.path()};
    // Refers into settingsFolder and must therefore be declared after it.
    const std::u16string& program = settingsFolder.program();
};

TEST_F(GpsManager, SettingsLoadWhatIsStoredAndKeepDefaultsElsewhere) {
    writeGpsValue(u"COM_Port", u"COM3");
    // A text that is no number: PositionX ends up as 0.
    writeGpsValue(u"PositionX", u"east");
    {
        CPGPSSettings settings;
        // A negative result does not mean that nothing was loaded: the stored port name is taken
        // all the same, and absent values keep their defaults.
        EXPECT_LT(settings.load(), 0) << "PositionScale is absent";
        EXPECT_EQ(std::u16string(settings.port.getPortName()), u"COM3");
        EXPECT_EQ(settings.port.getBaudRate(), -1);
        EXPECT_EQ(settings.port.getFlowControl(), 1);
        EXPECT_EQ(settings.positionX, 0);
        EXPECT_EQ(settings.positionScale, 10000);
    }
    // 40 characters, of which the port name keeps the first 31.
    writeGpsValue(u"COM_Port", u"COM4567890123456789012345678901234567890");
    CPGPSSettings settings;
    (void)settings.load();  // the values not stored answer "not found" and keep their defaults
    EXPECT_EQ(std::u16string(settings.port.getPortName()).size(), 31u);

    settings.positionY = -42;
    // Works as a flag: the 5 is read back as 1.
    settings.debugFromFile = 5;
    settings.port.setBaudRate(9600);
    EXPECT_EQ(settings.save(), base::S_OK);
    CPGPSSettings again;
    // save() has stored the full set of values, so this load() succeeds where the first one
    // answered "not found".
    EXPECT_EQ(again.load(), base::S_OK);
    EXPECT_EQ(again.positionY, -42);
    EXPECT_EQ(again.debugFromFile, 1);
    EXPECT_EQ(again.port.getBaudRate(), 9600);
}

TEST_F(GpsManager, ASaveThatCannotReachTheDiskSaysSo) {
    const kernel::ScopedFlavour device{kernel::FlavourKind::device};
    // Points the settings at the temporary folder, where user.ini is the file to be written.
    kernel::CPSettingsLoader::useProgramFolder(program.c_str());
    // The settings file is written beside itself first; a folder standing there makes the write fail.
    std::filesystem::create_directory(folder / "user.ini.new");
    CPGPSSettings settings;
    EXPECT_TRUE(base::failed(settings.save()));
    std::filesystem::remove(folder / "user.ini.new");
}

TEST_F(GpsManager, ReplaysATraceAndDrawsOnlyRealPositions) {
    const auto trace = folder / "trace.txt";
    // Three sentences: one marked valid but at 0, 0, one at a real place, and one that breaks off
    // after the latitude. The second alone may appear in the drawn trace.
    std::ofstream(trace, std::ios::binary)
        << withChecksum("$GPRMC,120000,A,0000.000,N,00000.000,E,0,0,010324,,")
        << withChecksum("$GPRMC,120001,A,5213.000,N,02100.000,E,0,0,010324,,") << "$GPRMC,120002,A,5213.000,N*00\r\n";
    const std::u16string tracePath = platform::paths().fromHost(trace);

    base::CPCoordConverter converter(21.0, 0.9993, 500000.0, 0.0);
    CPGPSManager manager(program);
    // Two grid units make one map unit, so the trace points below are the converter's easting and
    // northing halved.
    manager.getInfo().setMapFrame({&converter, 2.0});
    manager.getSettings().showGPSTrace = 1;
    manager.setReplaySpeed(0);  // paused: nothing is read while the test looks
    float x = 0, y = 0, heading = 0;
    EXPECT_FALSE(manager.getCurrentPosition(0, x, y, heading));
    EXPECT_EQ(manager.stop(), kErrGpsNotStarted);
    // A file that cannot be opened leaves the manager stopped, so the start() that follows begins
    // afresh.
    EXPECT_EQ(manager.start(u"no such trace.txt", false), kErrGpsOpen);
    EXPECT_FALSE(manager.isStarted());

    ASSERT_EQ(manager.start(tracePath.c_str(), false), 0);
    // A start while running is no error: it answers 1 and the replay goes on.
    EXPECT_EQ(manager.start(tracePath.c_str(), false), 1);
    EXPECT_EQ(manager.getReceiverState(), 1);
    EXPECT_EQ(manager.checkReceiver(), CPGPSManager::kRunning);
    ASSERT_EQ(getGPSTrace().points.getSize(), 1u);
    double northing = 0, easting = 0;
    // 5213.000 in the trace is 52 degrees and 13 minutes, and 13 / 60 is 0.216667.
    converter.geoToGrid(52.216667, 21.0, northing, easting);
    EXPECT_NEAR(getGPSTrace().points[0].x, easting / 2.0, 1);
    EXPECT_NEAR(getGPSTrace().points[0].y, northing / 2.0, 1);
    EXPECT_FALSE(manager.sendRestart()) << "no port while replaying";

    EXPECT_EQ(manager.stop(), 0);
    // Stopping also clears the drawn trace.
    EXPECT_EQ(getGPSTrace().points.getSize(), 0u);
    EXPECT_EQ(manager.getReceiverState(), 0);
    EXPECT_EQ(manager.checkReceiver(), CPGPSManager::kNotStarted);
    EXPECT_EQ(manager.getTraceFolder(), program + u"\\GPSTraces\\");
}

TEST_F(GpsManager, PredictsFromTheReadersHistoryInMapUnits) {
    CPGPSManager manager(program);
    manager.getInfo().setMapFrame({nullptr, 2.0});
    SPPositionHistory& history = manager.getReceiver().history();
    const std::uint32_t now = platform::tickCount();
    // Four fixes a second apart, the last one at now: x stays 100 and y runs 0, 10, 20, 30. Halved
    // by the scale, x is 50 and y at least 15, more if time has passed since. With y alone
    // growing, the heading is 0.
    for (int i = 0; i < 4; ++i) history.addFix(100.0f, 10.0f * i, now - 3000 + 1000u * i);
    float x = 0, y = 0, heading = -1;
    ASSERT_TRUE(manager.getCurrentPosition(0, x, y, heading));
    EXPECT_NEAR(x, 50.0f, 0.01f);
    EXPECT_GE(y, 15.0f);
    EXPECT_NEAR(heading, 0.0f, 1e-3f);
    // A negative speed turns the heading round, from 0 to 180.
    manager.setReplaySpeed(-1);
    ASSERT_TRUE(manager.getCurrentPosition(0, x, y, heading));
    EXPECT_NEAR(heading, 180.0f, 1e-3f);
}

TEST_F(GpsManager, TheIniFileChoosesThePort) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    std::filesystem::create_directories(folder / "storage");
    // Maps the device's COM7: to the terminal's other end, so what the manager sends to the port
    // can be read from master.
    std::ofstream(folder / "device.ini") << "[Screen]\nWidth=800\nHeight=480\n[Ports]\nCOM7:=" << ::ptsname(master)
                                         << "\n";
    std::string message;
    platform::Device device;
    ASSERT_EQ(platform::Device::load(folder.path(), device, message), 0u) << message;
    platform::useDevice(std::move(device));
    {
        const std::u16string deviceProgram = u"\\Wendar";
        std::filesystem::create_directories(folder / "storage" / "Wendar");
        CPGPSManager manager(deviceProgram);
        manager.getSettings().port.setPortName(u"COM1:");
        EXPECT_EQ(manager.start(nullptr, false), kErrGpsOpen) << "COM1: is not on this device";
        // Written between two starts of the same manager: start() reads the file anew, and its
        // port and baud rate win over the COM1: set in the settings.
        std::ofstream(folder / "storage" / "Wendar" / "GPS.ini") << "[GPS]\r\nPortName=COM7:\r\nBaudRate=38400\r\n";
        ASSERT_EQ(manager.start(nullptr, false), 0);
        EXPECT_EQ(manager.getReceiverState(), 0);
        platform::SerialState state;
        ASSERT_EQ(manager.getReceiver().port().getHandle().getState(state), 0u);
        EXPECT_EQ(state.baudRate, 38400u);
        EXPECT_TRUE(manager.sendRestart());
        char got[16] = {};
        // The whole sentence is 15 bytes with its line end; the 16th place stays zero and ends the
        // string. The 39 is the hexadecimal XOR of the characters between $ and *.
        EXPECT_EQ(::read(master, got, 15), 15);
        EXPECT_STREQ(got, "$PMST02,58*39\r\n");
        EXPECT_EQ(manager.stop(), 0);
    }
    ::close(master);
    // useDevice changed the path mapping for the whole process, so the host's is put back.
    platform::setPaths(platform::PathMap::host());
}

}  // namespace
