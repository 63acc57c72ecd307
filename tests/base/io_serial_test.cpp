#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "base/io/serial_port.h"
#include "platform/os/clock.h"
#include "platform/os/device.h"
#include "platform/os/path.h"
#include "support/host_files.h"
#include "support/test_data.h"

namespace {

using namespace base;

TEST(SerialPortSettings, ComPortNamesAndCompleteness) {
    CPSerialPortSettings s;
    EXPECT_FALSE(s.isComplete());  // no name, no rate
    s.setPortName(u"COM3:");
    EXPECT_EQ(s.getComPortNumber(), 3);
    s.setPortName(u"COM3");
    EXPECT_EQ(s.getComPortNumber(), 3);
    s.setPortName(u"USB1:");
    EXPECT_FALSE(s.isComPort());
    EXPECT_EQ(s.getComPortNumber(), 0);
    s.setComPortNumber(12);
    EXPECT_EQ(std::u16string(s.getPortName()), u"COM12:");
    s.setBaudRate(4800);
    EXPECT_TRUE(s.isComplete());
    s.setPortName(u"a name far longer than the thirty-one units it may keep");
    EXPECT_EQ(std::u16string(s.getPortName()).size(), 31u);
    s.clearAll();
    EXPECT_EQ(s.getDataBits(), -1);
    EXPECT_EQ(s.getFlag(), 1);
}

TEST(SerialPort, GpsDataIsRecognisedByItsFirstBytes) {
    auto bytes = [](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    std::vector<std::uint8_t> tail(1021, 'x');
    for (char c : std::string("$gp")) tail.push_back(static_cast<std::uint8_t>(c));
    std::vector<std::uint8_t> cut(1022, 'x');
    cut.push_back('$');
    cut.push_back('g');
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        bool gps;
    };
    const Case cases[] = {
        {"lower-case talker in the last three bytes", tail, true},
        {"talker cut after two bytes", cut, false},
        {"other talker", bytes("$GLGSV,1,1"), false},
        {"binary frame", {0x00, 0xA0, 0xA2, 0x00, 0x02, 0xB0, 0xB3}, true},
        {"frame end before any start", {0xB0, 0xB3, 0xA0, 0xA2, 0x00}, false},
        {"nothing", {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(looksLikeGpsData(c.data), c.gps) << c.what;
}

// A pseudo-terminal that plays a receiver: the capture when its line is set to
// the receiver's rate, noise at any other rate, or nothing at all.
class FakeReceiver {
public:
    FakeReceiver(std::string capture, speed_t rate) : capture_(std::move(capture)), rate_(rate) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        grantpt(master_);
        unlockpt(master_);
        slave_ = ptsname(master_);
        // Keeps the line usable while the port under test opens and closes it.
        keep_ = ::open(slave_.c_str(), O_RDWR | O_NOCTTY);
        thread_ = std::thread([this] { play(); });
    }
    ~FakeReceiver() {
        stop_ = true;
        thread_.join();
        ::close(keep_);
        ::close(master_);
    }
    const std::string& slave() const { return slave_; }
    /// Waits until the receiver has looked at its line's rate and played what
    /// it plays there `rounds` more times; false after ten seconds without.
    bool waitForRounds(int rounds) const {
        const auto until = played_.load() + rounds;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (played_.load() < until)
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }

private:
    void play() {
        std::mt19937 rng(5);
        std::size_t at = 0;
        while (!stop_) {
            termios line{};
            std::string piece;
            if (tcgetattr(master_, &line) == 0 && !capture_.empty()) {
                if (cfgetospeed(&line) == rate_) {
                    piece = capture_.substr(at, 200);
                    at = (at + 200) % capture_.size();
                } else {
                    for (int i = 0; i < 200; ++i) piece.push_back(static_cast<char>('a' + rng() % 26));
                }
            }
            if (!piece.empty()) [[maybe_unused]]
                auto n = ::write(master_, piece.data(), piece.size());
            ++played_;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string capture_;
    speed_t rate_;
    int master_ = -1;
    int keep_ = -1;
    std::string slave_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<long> played_{0};
};

// Time moves on at once when slept on, as on a ManualClock, but only after the
// receivers have played a few more rounds: what a probe reads after its pause
// then holds what a real receiver would have sent in it, however busy the
// machine is.
class ReceiversPacedClock : public platform::ManualClock {
public:
    explicit ReceiversPacedClock(std::vector<const FakeReceiver*> receivers) : receivers_(std::move(receivers)) {}
    void sleep(std::uint32_t milliseconds) override {
        // Three rounds: the one under way may have seen the rate before the
        // probe set it, and one of the others may be the capture's short end.
        for (const auto* receiver : receivers_) EXPECT_TRUE(receiver->waitForRounds(3));
        ManualClock::sleep(milliseconds);
    }

private:
    std::vector<const FakeReceiver*> receivers_;
};

// Puts the host's paths and clock back when a test that plays a device ends,
// so that the tests after it in the same program see the PC again.
struct PlaysDevice {
    ~PlaysDevice() {
        platform::setPaths(platform::PathMap::host());
        platform::setClock(nullptr);
    }
};

void useDeviceWithPorts(const testsupport::TempFolder& folder, const std::string& ports) {
    std::filesystem::create_directories(folder / "storage");
    std::ofstream(folder / "device.ini") << "[Screen]\nWidth=800\nHeight=480\n[Ports]\n" << ports;
    platform::Device device;
    std::string message;
    ASSERT_EQ(platform::Device::load(folder.path(), device, message), 0u) << message;
    platform::useDevice(std::move(device));
}

TEST(SerialPort, DetectionFindsThePortAndRateOfARealReceiver) {
    WENDAR_REQUIRE_REAL_DATA(capture, "nmea/cold-start-damaged.nmea");
    const PlaysDevice restore;
    FakeReceiver noisy("", B9600), receiver(testsupport::readBytes(capture), B38400);
    testsupport::TempFolder folder;
    useDeviceWithPorts(folder, "COM1:=" + noisy.slave() + "\nCOM2:=" + receiver.slave() + "\n");
    ReceiversPacedClock clock({&noisy, &receiver});
    platform::setClock(&clock);
    const std::u16string_view candidates[] = {u"COM7:", u"COM1:", u"COM2:"};
    CPSerialPortSettings found;
    EXPECT_TRUE(detectGpsPort(candidates, found));
    EXPECT_EQ(std::u16string(found.getPortName()), u"COM2:");
    EXPECT_EQ(found.getBaudRate(), 38400);

    const std::u16string_view silent[] = {u"COM1:"};
    EXPECT_FALSE(detectGpsPort(silent, found));
    const std::u16string_view missing[] = {u"COM9:"};
    EXPECT_FALSE(detectGpsPort(missing, found));
}

TEST(SerialPort, OpensWithTheSettingsAndRestoresTheLineWhenClosed) {
    const PlaysDevice restore;
    FakeReceiver line("", B4800);
    testsupport::TempFolder folder;
    useDeviceWithPorts(folder, "COM3:=" + line.slave() + "\n");
    platform::ManualClock clock;
    platform::setClock(&clock);
    CPSerialPortSettings settings;
    settings.setPortName(u"COM3");
    settings.setBaudRate(57600);
    CPSerialPort port;
    EXPECT_EQ(port.close(), kErrPortNotOpen);
    ASSERT_EQ(port.open(settings), 0);
    platform::SerialState state;
    ASSERT_EQ(port.getHandle().getState(state), 0u);
    EXPECT_EQ(state.baudRate, 57600u);
    // A rate of 0 keeps the rate the line had when it was opened.
    settings.setBaudRate(0);
    ASSERT_EQ(port.applySettings(settings), 0);
    port.getHandle().getState(state);
    EXPECT_EQ(state.baudRate, 4800u);
    settings.setDataBits(-1);
    EXPECT_EQ(port.applySettings(settings), kErrPortIncomplete);
    EXPECT_EQ(port.close(), 0);
    EXPECT_FALSE(port.isOpen());
    settings.setPortName(u"COM8:");
    settings.setDataBits(8);
    EXPECT_EQ(port.open(settings), kErrPortOpen);
}

}  // namespace
