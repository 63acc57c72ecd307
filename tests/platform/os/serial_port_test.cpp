/*
 * Tests serial ports against a pseudo-terminal, with no hardware needed. Receiver owns the master
 * side and supplies a device.ini that maps COM1: to the slave, so what it sends arrives at the
 * SerialPort under test and the other way round. The tests cover a full exchange of a line and a
 * command, the timeout modes, and which names and states are refused. The receiver has to exist
 * before the device folder, whose ini needs the slave's path.
 */
#include "platform/os/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>
#include <unistd.h>
#include <chrono>
#include <fstream>
#include <thread>

#include "device_fixture.h"

namespace {

using namespace platform;

// A pseudo-terminal pair: the test plays the receiver on the master side,
// the device's COM1: is the slave.
class Receiver {
public:
    // The slave cannot be opened until grantpt and unlockpt have run. ptsname returns a shared
    // static buffer, so its text is copied into slave_ at once. O_NOCTTY keeps the terminal from
    // becoming the controlling one of the test.
    Receiver() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(::grantpt(master_), 0);
        EXPECT_EQ(::unlockpt(master_), 0);
        slave_ = ::ptsname(master_);
    }
    ~Receiver() { ::close(master_); }

    // Ends inside the [Ports] section, so a caller can append further port lines.
    std::string deviceIni() const { return "[Screen]\nWidth=800\nHeight=480\n[Ports]\nCOM1:=" + slave_ + "\n"; }
    // A failed ASSERT here returns from send only; the calling test runs on, marked as failed.
    void send(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Collects pieces until count bytes are there: 26 bytes that arrive as 10 and 16 take got from
    // 0 to 10 to 26. Five seconds of silence, an error or the end of the stream gives a shorter
    // string, so the caller's comparison fails instead of hanging.
    std::string receive(size_t count) {
        std::string bytes(count, '\0');
        size_t got = 0;
        while (got < count) {
            pollfd entry{master_, POLLIN, 0};
            if (::poll(&entry, 1, 5000) <= 0) break;
            const ssize_t n = ::read(master_, bytes.data() + got, count - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        bytes.resize(got);
        return bytes;
    }

private:
    int master_ = -1;
    std::string slave_;
};

TEST(SerialPort, ReadsARealNmeaLineAndWritesACommand) {
    WENDAR_REQUIRE_REAL_DATA(capture, "nmea/baltic.nmea");
    std::ifstream in(capture);
    std::string line;
    while (std::getline(in, line) && !line.starts_with("$GPRMC")) {
    }
    ASSERT_TRUE(line.starts_with("$GPRMC"));
    // getline removed the newline, so the line ending is put back before the line is sent.
    line += "\r\n";

    Receiver receiver;
    ostest::DeviceFolder device(receiver.deviceIni());
    SerialPort port;
    ASSERT_EQ(port.open(u"COM1:"), 0u);
    SerialState state;
    // The current state is read first so that only the baud rate differs in what is set.
    ASSERT_EQ(port.getState(state), 0u);
    state.baudRate = 38400;
    ASSERT_EQ(port.setState(state), 0u);
    ASSERT_EQ(port.getState(state), 0u);
    EXPECT_EQ(state.baudRate, 38400u);
    ASSERT_EQ(port.setTimeouts({0, 0, 5000, 10, 1000}), 0u);
    ASSERT_EQ(port.setup(912, 912), 0u);

    receiver.send(line);
    std::string got(line.size(), '\0');
    std::uint32_t done = 0;
    // Asks for exactly the length of the line, so the read can end by count and need not run into
    // a timeout.
    ASSERT_EQ(port.read(got.data(), std::uint32_t(got.size()), done), 0u);
    EXPECT_EQ(done, line.size());
    EXPECT_EQ(got, line);
    // Both start at 1, so the zeros expected below prove that the call wrote them.
    std::uint32_t errors = 1, queued = 1;
    ASSERT_EQ(port.clearError(&errors, &queued), 0u);
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(queued, 0u);

    const std::string command = "$PSRF100,1,4800,8,1,0*0E\r\n";
    ASSERT_EQ(port.write(command.data(), std::uint32_t(command.size()), done), 0u);
    EXPECT_EQ(receiver.receive(command.size()), command);
}

// Bytes written to the other end of the pseudo-terminal reach the port's
// queue in their own time; wait (with a generous deadline) until they have.
void waitForQueued(SerialPort& port, std::uint32_t count, std::uint32_t& queued) {
    // Passing the deadline is not reported; queued then holds the last count seen, for the caller
    // to check.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        port.clearError(nullptr, &queued);
        if (queued >= count) return;
        std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < deadline);
}

TEST(SerialPort, TimeoutsEndAReadWithWhatHasArrived) {
    Receiver receiver;
    ostest::DeviceFolder device(receiver.deviceIni());
    SerialPort port;
    // The device-path form in lower case must reach the same COM1: entry of the map.
    ASSERT_EQ(port.open(u"\\\\.\\com1"), 0u);
    char buffer[64];
    std::uint32_t done = 99;

    // Return at once with whatever is there: nothing yet, then what came.
    ASSERT_EQ(port.setTimeouts({SerialTimeouts::kMaxTimeout, 0, 0, 0, 0}), 0u);
    ASSERT_EQ(port.read(buffer, sizeof buffer, done), 0u);
    EXPECT_EQ(done, 0u);
    receiver.send("$GPGGA");
    std::uint32_t queued = 0;
    waitForQueued(port, 6, queued);
    EXPECT_EQ(queued, 6u);
    ASSERT_EQ(port.read(buffer, sizeof buffer, done), 0u);
    EXPECT_EQ(std::string(buffer, done), "$GPGGA");

    // The first byte ends the wait; the purge drops what was queued.
    receiver.send("stale");
    // Without this wait the bytes could arrive after the purge and be read in place of the X.
    waitForQueued(port, 5, queued);
    ASSERT_EQ(port.purge(PURGE_RXCLEAR | PURGE_RXABORT), 0u);
    // With this combination a read returns as soon as anything arrives, here 1 byte for a buffer
    // of 64, and gives up after 5000 milliseconds.
    ASSERT_EQ(port.setTimeouts({SerialTimeouts::kMaxTimeout, SerialTimeouts::kMaxTimeout, 5000, 0, 0}), 0u);
    receiver.send("X");
    ASSERT_EQ(port.read(buffer, sizeof buffer, done), 0u);
    EXPECT_EQ(std::string(buffer, done), "X");
}

TEST(SerialPort, OnlyPortsOfTheMapOpen) {
    Receiver receiver;
    // COM2: is in the map but leads to something that is no terminal, which gives another error
    // than a port that is not mapped.
    ostest::DeviceFolder device(receiver.deviceIni() + "COM2:=/dev/null\n");
    SerialPort port, second;
    EXPECT_EQ(port.open(u"COM3:"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(port.open(u"\\Storage Card\\x"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(port.open(u"COM2:"), ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(port.isOpen());
    ASSERT_EQ(port.open(u"COM1"), 0u);
    // A port has one owner at a time; the same call succeeds at the end, once the first has closed
    // it.
    EXPECT_EQ(second.open(u"COM1:"), ERROR_ACCESS_DENIED);
    SerialState state;
    state.baudRate = 12345;
    EXPECT_EQ(port.setState(state), ERROR_INVALID_PARAMETER);
    // The rate is made valid again so that the 9 data bits alone cause the second refusal.
    state.baudRate = 4800;
    state.dataBits = 9;
    EXPECT_EQ(port.setState(state), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(port.close(), 0u);
    EXPECT_EQ(port.close(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(second.open(u"COM1:"), 0u);
}

}  // namespace
