/*
 * Checks the search for a port with a GPS receiver and the listing of serial ports. For the
 * search, a thread keeps writing fixed bytes into a pseudo-terminal, and a device description
 * written on the spot gives the other end a COM name. A manual clock replaces the real one during
 * detection. The listing is checked twice: from the device's own ports in the device flavour, and
 * from driver entries in a registry file in the pc flavour.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "config/flavour.h"
#include "config/settings_loader.h"
#include "device/services/gps_manager.h"
#include "platform/os/device.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "support/scoped_registry_file.h"
#include "support/test_data.h"

namespace {

using namespace device;

// A receiver behind a pseudo-terminal that talks until the test ends.
class TalkingReceiver {
public:
    explicit TalkingReceiver(std::string bytes) : bytes_(std::move(bytes)) {
        // Non-blocking, because the talker must not hang in a read or write: it has to come back
        // to done_, or the destructor would wait for ever.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(::grantpt(master_), 0);
        EXPECT_EQ(::unlockpt(master_), 0);
        slave_ = ::ptsname(master_);
        // Started last, when the descriptor and the bytes it uses are ready.
        talker_ = std::thread([this] {
            while (!done_) {
                if (::write(master_, bytes_.data(), bytes_.size()) < 0) std::this_thread::yield();
                char drain[256];
                // Empties what comes from the other side, so that it does not pile up in the
                // terminal.
                while (::read(master_, drain, sizeof drain) > 0) {
                }
            }
        });
    }
    ~TalkingReceiver() {
        // The order matters: the flag ends the loop, join() waits for the thread, and then the
        // descriptor it was using can be closed. Destroying a thread that was not joined would end
        // the program.
        done_ = true;
        talker_.join();
        ::close(master_);
    }
    const std::string& slave() const { return slave_; }

private:
    std::string bytes_;
    int master_ = -1;
    std::string slave_;
    // Written by the test's thread and read by the talker, hence atomic.
    std::atomic<bool> done_{false};
    std::thread talker_;
};

// Installs the manual clock and builds a device from a list of ports; both are undone after the
// test.
class PortDetection : public ::testing::Test {
protected:
    void SetUp() override { platform::setClock(&clock); }
    void TearDown() override {
        platform::setClock(nullptr);
        platform::setPaths(platform::PathMap::host());
    }
    // Takes the lines of the [Ports] section, one "COM2:=path" for each port. An empty text makes
    // a device without ports.
    void useDevice(const std::string& ports) {
        std::filesystem::create_directories(folder / "storage");
        std::ofstream(folder / "device.ini") << "[Screen]\nWidth=800\nHeight=480\n[Ports]\n" << ports;
        std::string message;
        platform::Device device;
        ASSERT_EQ(platform::Device::load(folder.path(), device, message), 0u) << message;
        platform::useDevice(std::move(device));
    }

    platform::ManualClock clock;  // the listening periods pass at once
    testsupport::TempFolder folder;
};

TEST_F(PortDetection, FindsAReceiverOnTheFirstCandidateThatTalks) {
    struct Case {
        const char* port;
        std::string bytes;
    };
    // The binary case gives its length because it contains zero bytes, at which a plain C string
    // would end.
    const Case cases[] = {
        {"COM2:", "$GPRMC,120000,V,,,,,,,,,,N*53\r\n"},
        {"COM9:", "$gpgga,1,2*00\r\n"},                                          // the test ignores case
        {"COM5:", std::string("\xA0\xA2\x00\x02\x84\x00\x00\x84\xB0\xB3", 10)},  // binary frames only
    };
    for (const Case& c : cases) {
        // Made first, since the description needs the name of its terminal. It talks until the end
        // of the round.
        TalkingReceiver receiver(c.bytes);
        useDevice(std::string(c.port) + "=" + receiver.slave() + "\n");
        base::CPSerialPortSettings found;
        EXPECT_TRUE(detectGpsPort(found)) << c.port;
        EXPECT_EQ(platform::toUtf8(found.getPortName()), c.port);
        // The same baud rate is expected for the text and the binary receivers.
        EXPECT_EQ(found.getBaudRate(), 4800);
    }
}

TEST_F(PortDetection, NoReceiverNoPort) {
    useDevice("");
    base::CPSerialPortSettings found;
    EXPECT_FALSE(detectGpsPort(found));

    // Bytes alone are not enough: this port talks, but not as a GPS receiver does.
    TalkingReceiver silentNoise("hello, world\r\n");
    useDevice("COM3:=" + silentNoise.slave() + "\n");
    EXPECT_FALSE(detectGpsPort(found));
}

TEST_F(PortDetection, TheDevicesPortsAreItsDriversList) {
    kernel::ScopedFlavour flavour(kernel::FlavourKind::device);
    useDevice("COM3:=/dev/null\nCOM12:=/dev/null\n");
    base::CPArray<SPSerialPortInfo> ports;
    ASSERT_TRUE(enumerateSerialPorts(ports));
    ASSERT_EQ(ports.getSize(), 2u);
    // The order is that of the names as text, not of the numbers or the description: "COM12:"
    // comes before "COM3:" because 1 sorts before 3.
    EXPECT_EQ(std::u16string(ports[0].portName), u"COM12:");
    EXPECT_EQ(std::u16string(ports[1].portName), u"COM3:");
    EXPECT_TRUE(ports[0].friendlyName.isEmpty());
}

// Builds driver entries in a registry file that is empty at the start of a test.
class PortList : public ::testing::Test {
protected:
    void TearDown() override { kernel::CPSettingsLoader::closeAll(); }
    // A driver takes two keys: one under Drivers\Active with its name and the path of the second,
    // and the second with prefix and friendly name. A null name or friendly name leaves that value
    // out.
    void driver(const char16_t* active, const char16_t* name, const char16_t* key, const char16_t* prefix,
                const char16_t* friendly) {
        {
            kernel::CPSettingsLoader loader(base::kHKeyLocalMachine,
                                            (std::u16string(u"Drivers\\Active\\") + active).c_str());
            if (name) {
                EXPECT_EQ(loader.writeString(name, u"Name"), base::S_OK);
            }
            EXPECT_EQ(loader.writeString(key, u"Key"), base::S_OK);
            EXPECT_EQ(loader.closeSettings(true), base::S_OK);
        }
        kernel::CPSettingsLoader loader(base::kHKeyLocalMachine, key);
        EXPECT_EQ(loader.writeString(prefix, u"Prefix"), base::S_OK);
        if (friendly) {
            EXPECT_EQ(loader.writeString(friendly, u"FriendlyName"), base::S_OK);
        }
        EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    }
    testsupport::TempFolder folder;
    testsupport::ScopedRegistryFile registryFile{folder / "registry"};
    kernel::ScopedFlavour flavour{kernel::FlavourKind::pc};
};

TEST_F(PortList, ListsTheDriversWithTheComPrefix) {
    base::CPArray<SPSerialPortInfo> ports;
    EXPECT_FALSE(enumerateSerialPorts(ports)) << "no drivers' list at all";
    // Of the four drivers the first and the last are listed. The second drops out because the
    // prefix must be COM in capitals, the third because it has no name; a missing friendly name
    // merely stays empty.
    driver(u"01", u"COM1:", u"Drivers\\Serial", u"COM", u"Serial cable");
    driver(u"02", u"COM4:", u"Drivers\\Bluetooth", u"com", u"Lower case prefix");
    driver(u"03", nullptr, u"Drivers\\NoName", u"COM", u"Nameless");
    driver(u"04", u"COM8:", u"Drivers\\Gps", u"COM", nullptr);
    ASSERT_TRUE(enumerateSerialPorts(ports));
    ASSERT_EQ(ports.getSize(), 2u);
    EXPECT_EQ(std::u16string(ports[0].portName), u"COM1:");
    EXPECT_EQ(std::u16string(ports[0].friendlyName), u"Serial cable");
    EXPECT_EQ(std::u16string(ports[1].portName), u"COM8:");
    EXPECT_TRUE(ports[1].friendlyName.isEmpty());
}

}  // namespace
