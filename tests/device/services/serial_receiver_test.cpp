/*
 * Feeds the receiver from a pseudo terminal, which a device.ini maps to the port name COM1:, or
 * from trace files replayed on a manual clock. Where the receiver's own thread runs, the test
 * polls the shared info object with waitUntil and stops the thread before it checks the remaining
 * fields. Where exact epochs matter, the test's thread calls readData itself and moves the clock
 * between the reads. Clock, device and path map are process-wide, so the tests put the defaults
 * back when they end.
 */
#include "device/services/serial_receiver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/os/device.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "support/nmea_trace.h"
#include "support/test_data.h"

namespace {

using namespace device;

// Waits for another thread's progress without sleeping on a clock; gives
// up after a generous bound so that a fault fails instead of hanging.
template <class Done>
bool waitUntil(Done done) {
    // The bound is taken from the standard steady clock and not from the platform clock, so it
    // runs on in real time while a manual clock is installed.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        // The condition is asked before the limit in each round, so progress that arrives late but
        // is seen by done() still counts as success.
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::yield();
    }
    return true;
}

// Binary mode keeps the CRLF line ends as they are, which the byte-for-byte comparison with the
// raw log needs. A file that does not open gives an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Installs its own clock for the whole process as long as it lives. Tests declare it ahead of the
// receiver, so it is destroyed after it and the receiver never outlives the clock it reads. The
// destructor's body runs before the member is destroyed, so the platform lets go of the clock
// first.
class ManualClockScope {
public:
    ManualClockScope() { platform::setClock(&clock); }
    ~ManualClockScope() { platform::setClock(nullptr); }
    platform::ManualClock clock;
};

TEST(SerialReceiver, ReadsACapturePlayedIntoAPseudoTerminal) {
    WENDAR_REQUIRE_REAL_DATA(capture, "nmea/western-hemisphere.nmea");
    const std::string bytes = readFile(capture);

    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process. The
    // slave side can be opened only after grantpt and unlockpt have succeeded on the master.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname returns a buffer that a later call may overwrite, so the name is copied at once.
    const std::string slave = ::ptsname(master);

    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder / "storage");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Device::load reads it. The colon belongs to the key: the port is called "COM1:"
    // both here and in setPortName.
    std::ofstream(folder / "device.ini") << "[Screen]\nWidth=800\nHeight=480\n[Ports]\nCOM1:=" + slave + "\n";
    {
        std::string message;
        platform::Device device;
        ASSERT_EQ(platform::Device::load(folder.path(), device, message), 0u) << message;
        platform::useDevice(std::move(device));
    }

    {
        CPGPSInfo info;
        CPSerialReceiver receiver(info);
        base::CPSerialPortSettings settings;
        settings.setPortName(u"COM1:");
        settings.setBaudRate(4800);
        ASSERT_TRUE(receiver.openPort(settings, false));
        ASSERT_TRUE(receiver.start());
        EXPECT_FALSE(receiver.openPort(settings, false)) << "the port cannot change under a running reader";
        // The reader is already running, so it drains the terminal while this blocking write is
        // under way. A terminal holds a limited number of bytes, and a long capture written with
        // nobody reading could block here for good.
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        EXPECT_TRUE(waitUntil([&] { return info.fixCount >= 19.0f; })) << info.fixCount;
        // Stopping comes before the checks on position and status, so that the reader no longer
        // changes the fields while they are compared.
        receiver.stop(5000);
        EXPECT_FALSE(receiver.isRunning());
        EXPECT_EQ(info.fixStatus, 'A');
        EXPECT_NEAR(info.latitude, 39.678, 0.01);
        // West of Greenwich is negative, so a capture with a W hemisphere has to come out below
        // zero.
        EXPECT_NEAR(info.longitude, -75.749, 0.01);
        EXPECT_EQ(info.satellitesUsed, 9);
        EXPECT_EQ(info.dataReceived, 1);
        EXPECT_EQ(receiver.buffer().used(), 0u);
    }
    ::close(master);
    platform::setPaths(platform::PathMap::host());
}

// A trace of one RMC per epoch, the epochs numbered by their seconds.
std::string numberedTrace(int epochs) {
    std::string text;
    for (int i = 0; i < epochs; ++i) {
        std::string body = "$GPRMC,1200" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                           ".00,A,4807.038,N,01131.000,E,1.0,0.0,010324,,";
        // An epoch is two lines. The GGA line has no checksum and carries no number; the RMC line
        // is the one that epochsRead finds.
        text += "$GPGGA,x\r\n" + testsupport::nmeaWithChecksum(body) + "\r\n";
    }
    return text;
}

// Makes one read per step on the caller's thread and returns the seconds of the RMC lines in the
// order they came. The clock moves before the read, so the first read after an open already has
// one step of time to fill. One read may bring several epochs or none, and has to report success
// in both cases.
std::vector<int> epochsRead(CPSerialReceiver& receiver, platform::ManualClock& clock, std::uint64_t stepMs, int steps) {
    std::vector<int> seconds;
    for (int i = 0; i < steps; ++i) {
        clock.advance(stepMs);
        char data[4096];
        std::uint32_t got = 0;
        bool systemError = false;
        EXPECT_TRUE(receiver.readData(data, sizeof data, got, systemError));
        const std::string text(data, got);
        // The searched text is 11 characters long, so the two digits behind it are the epoch:
        // "$GPRMC,120003.00" gives "03" and thus 3.
        for (size_t at = text.find("$GPRMC,1200"); at != std::string::npos; at = text.find("$GPRMC,1200", at + 1))
            seconds.push_back(std::stoi(text.substr(at + 11, 2)));
    }
    return seconds;
}

TEST(SerialReceiver, ReplaysATraceAtItsSpeed) {
    ManualClockScope time;
    testsupport::TempFolder folder;
    const auto path = folder / "trace.txt";
    std::ofstream(path, std::ios::binary) << numberedTrace(5);
    CPGPSInfo info;
    CPSerialReceiver receiver(info);
    ASSERT_TRUE(receiver.openTrace(platform::paths().fromHost(path).c_str()));
    ASSERT_TRUE(receiver.start());
    // The thread has to be gone before the test calls readData itself, or both would take epochs
    // from the same trace.
    receiver.requestStop();
    receiver.wait(platform::INFINITE);
    // The thread may have made its first read before it saw the stop: open
    // the trace again so that the reads below begin at its first epoch.
    ASSERT_TRUE(receiver.openTrace(platform::paths().fromHost(path).c_str()));

    struct Case {
        std::int32_t speed;
        std::uint64_t stepMs;
        int steps;
        std::vector<int> seconds;
    };
    // The cases share one receiver and each goes on from where the last one ended, so their order
    // matters. At speed 2, three seconds are worth six epochs: 3 and 4, then 0 to 3 of the next
    // round. After the pause of two 5000 ms steps the next second brings just 4, and backwards
    // from there come 3, 2, 1, 0 and then 4 again.
    const Case cases[] = {
        {1, 1000, 3, {0, 1, 2}},
        // Two epochs a second; the read that meets the end of the trace
        // starts it again, and the next one catches up.
        {2, 1000, 3, {3, 4, 0, 1, 2, 3}},
        {0, 5000, 2, {}},
        {1, 1000, 1, {4}},               // a paused replay does not jump ahead
        {-1, 1000, 5, {3, 2, 1, 0, 4}},  // backwards, wrapping from the start to the end
        // Faster backwards every epoch still comes, each the one before the last.
        {-2, 1000, 2, {3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        receiver.setReplaySpeed(c.speed);
        EXPECT_EQ(epochsRead(receiver, time.clock, c.stepMs, c.steps), c.seconds) << "speed " << c.speed;
    }
    // The last case left the speed at -2, and 1000 / -2 is -500 ms an epoch; the sign carries the
    // direction.
    EXPECT_EQ(receiver.getReplayInterval(), -500);
}

TEST(SerialReceiver, ATraceThatDoesNotLoopKeepsGivingItsLastFix) {
    ManualClockScope time;
    testsupport::TempFolder folder;
    const auto path = folder / "trace.txt";
    std::ofstream(path, std::ios::binary) << numberedTrace(4);
    CPGPSInfo info;
    CPSerialReceiver receiver(info);
    // The second argument turns looping off. No thread is started here, so the reads below are the
    // first to touch the trace.
    ASSERT_TRUE(receiver.openTrace(platform::paths().fromHost(path).c_str(), false));
    receiver.setReplaySpeed(1);
    // The read that meets the end gives nothing more; from then on every second brings the last epoch again.
    EXPECT_EQ(epochsRead(receiver, time.clock, 1000, 7), (std::vector<int>{0, 1, 2, 3, 3, 3, 3}));
    receiver.setReplaySpeed(2);
    // The repeats follow the speed as well: two seconds at speed 2 bring the last epoch four
    // times.
    EXPECT_EQ(epochsRead(receiver, time.clock, 1000, 2), (std::vector<int>{3, 3, 3, 3}));

    // Opened again to loop, the same file starts over after its end.
    ASSERT_TRUE(receiver.openTrace(platform::paths().fromHost(path).c_str()));
    receiver.setReplaySpeed(1);
    EXPECT_EQ(epochsRead(receiver, time.clock, 1000, 6), (std::vector<int>{0, 1, 2, 3, 0, 1}));
}

TEST(SerialReceiver, AnHourOfReplayRunsOnTheReplacedClock) {
    WENDAR_REQUIRE_REAL_DATA(capture, "nmea/long-run.nmea");
    ManualClockScope time;
    testsupport::TempFolder folder;
    CPGPSInfo info;
    CPSerialReceiver receiver(info);
    ASSERT_TRUE(receiver.openTrace(platform::paths().fromHost(capture).c_str()));
    // Recording begins before the thread starts, so the first bytes read are already in the log;
    // the comparison at the end relies on that.
    receiver.startRecording(platform::paths().fromHost(folder / "log"));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(receiver.start());
    // Nothing in this test advances the clock. The running receiver has to move it through its own
    // waits, which is how an hour fits into the 20 real seconds checked below.
    EXPECT_TRUE(waitUntil([&] { return info.fixCount >= 3600.0f; })) << info.fixCount;
    receiver.stop(5000);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_GE(time.clock.monotonicMs(), 3600u * 1000u);
    EXPECT_EQ(info.dataError, 0);
    EXPECT_EQ(receiver.history().count, SPPositionHistory::kEntries);

    // The raw log holds the bytes read, so it starts with the capture itself.
    std::filesystem::path logPath;
    ASSERT_EQ(platform::paths().toHost(receiver.rawLogPath(), logPath), 0u);
    EXPECT_TRUE(logPath.filename().string().starts_with("nGPS_")) << logPath;
    const std::string log = readFile(logPath);
    const std::string original = readFile(capture);
    // The trace loops unless told otherwise, so the log goes on past one full pass of the capture.
    ASSERT_GT(log.size(), original.size());
    EXPECT_EQ(log.substr(0, original.size()), original);
}

TEST(SerialReceiver, BuildsTheBinarySwitchMessage) {
    const auto message = CPSerialReceiver::sirfToNmeaMessage(9600);
    EXPECT_EQ(message[0], 0xA0);
    // The length 0x18 is 24, which covers the bytes 4 to 27 that the loop below adds up. The sum
    // follows in bytes 28 and 29, high byte first and cut to 15 bits.
    EXPECT_EQ(message[3], 0x18);
    // The baud rate is stored high byte first: 9600 is 0x2580, hence 0x25 and 0x80.
    EXPECT_EQ(message[26], 0x25);
    EXPECT_EQ(message[27], 0x80);
    unsigned sum = 0;
    for (int i = 4; i < 28; ++i) sum += message[i];
    EXPECT_EQ((message[28] << 8) | message[29], int(sum & 0x7FFF));
    EXPECT_EQ(message[31], 0xB3);
    // 115200 is 0x1C200 and does not fit into two bytes. The byte is then not its 0xC2 but 0x12,
    // the high byte that 4800 (0x12C0) has.
    EXPECT_EQ(CPSerialReceiver::sirfToNmeaMessage(115200)[26], 0x12);
}

}  // namespace

namespace {

TEST(SerialReceiver, SwitchesABinaryReceiverToNmea) {
    // O_NONBLOCK lets the read loop further down end with an error once the terminal is empty,
    // where a blocking read would hang the poll.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder / "storage");
    std::ofstream(folder / "device.ini") << "[Screen]\nWidth=800\nHeight=480\n[Ports]\nCOM1:=" << ::ptsname(master)
                                         << "\n";
    {
        std::string message;
        platform::Device device;
        ASSERT_EQ(platform::Device::load(folder.path(), device, message), 0u) << message;
        platform::useDevice(std::move(device));
    }
    platform::ManualClock clock;  // the waits of the switch pass at once
    platform::setClock(&clock);
    {
        device::CPGPSInfo info;
        device::CPSerialReceiver receiver(info);
        base::CPSerialPortSettings settings;
        settings.setPortName(u"COM1:");
        settings.setBaudRate(9600);
        ASSERT_TRUE(receiver.openPort(settings, false));
        ASSERT_TRUE(receiver.start());

        // The receiver talks binary frames only and listens for the switch.
        const unsigned char frame[] = {0xA0, 0xA2, 0x00, 0x02, 0x84, 0x00, 0x00, 0x84, 0xB0, 0xB3};
        const auto expected = device::CPSerialReceiver::sirfToNmeaMessage(9600);
        const std::string wanted(expected.begin(), expected.end());
        std::string heard;
        // Every poll sends one more binary frame and then drains what the receiver has written.
        // The text heard is kept across polls, because one read may end in the middle of the
        // message, and find allows other bytes in front of it.
        EXPECT_TRUE(waitUntil([&] {
            (void)::write(master, frame, sizeof frame);
            char got[256];
            ssize_t n;
            while ((n = ::read(master, got, sizeof got)) > 0) heard.append(got, size_t(n));
            return heard.find(wanted) != std::string::npos;
        }));
        receiver.stop(5000);
        EXPECT_EQ(info.dataError, 1) << "no RMC for more than 1200 ms";
    }
    // The receiver's block has closed by now, so nothing of it still waits on the clock when the
    // clock is taken away, and the clock variable itself is still alive.
    platform::setClock(nullptr);
    ::close(master);
    platform::setPaths(platform::PathMap::host());
}

}  // namespace
