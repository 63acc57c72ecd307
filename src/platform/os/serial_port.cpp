/*
 * Drives a terminal device of the host through termios while giving the results and time-outs of
 * the Win32-style interface. Opening locks the device, takes its error counts as a baseline and
 * applies the default settings; the descriptor in fd_ then serves the other calls, which give
 * ERROR_INVALID_HANDLE while it is negative. The descriptor does not block, so read and write do
 * the waiting themselves: they try the transfer first and sleep in waitReady only when nothing
 * moved. A time-out is no error; the caller sees it as a done smaller than the count asked for.
 */
#include "platform/os/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include "platform/os/thread.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Pairs a plain rate with the host's constant for it. The constants are codes and need not equal
// the rate, so both directions go through the table.
struct Rate {
    std::uint32_t baud;
    speed_t speed;
};

constexpr Rate kRates[] = {
    {110, B110},       {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// Leaves out untouched when the rate is not in the table.
bool speedOf(std::uint32_t baud, speed_t& out) {
    for (const auto& rate : kRates)
        if (rate.baud == baud) {
            out = rate.speed;
            return true;
        }
    return false;
}

// 0 means the host uses a speed that the table does not list.
std::uint32_t baudOf(speed_t speed) {
    for (const auto& rate : kRates)
        if (rate.speed == speed) return rate.baud;
    return 0;
}

// Whole milliseconds left, between 0 and 2^30, so the result fits an int and a passed deadline
// does not turn negative, which would mean waiting without limit. Fractions are cut off: 0.4 ms
// left counts as 0.
int remaining(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 1 << 30));
}

// Waits until the descriptor is ready for events, for at most the given time
// (negative: without limit), in slices so that a terminated thread ends
// here. False on time-out.
bool waitReady(int fd, short events, int milliseconds) {
    constexpr int kSliceMs = 100;
    // A fixed end point, so slices and interrupted polls do not stretch the total. A wait of 250
    // ms runs as slices of about 100, 100 and 50.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
        pollfd entry{fd, events, 0};
        const int slice = milliseconds < 0 ? kSliceMs : std::min(kSliceMs, remaining(deadline));
        const int n = ::poll(&entry, 1, slice);
        if (n < 0 && errno == EINTR) continue;
        // A count above 0 can also mean a hang-up or a line error, which poll reports unasked; the
        // caller's next read or write finds out which.
        if (n != 0) return n > 0;
        checkTermination();
        if (milliseconds >= 0 && remaining(deadline) == 0) return false;
    }
}

}  // namespace

SerialPort::~SerialPort() { close(); }

Error SerialPort::open(std::u16string_view name) {
    const Device* device = currentDevice();
    if (!device) return ERROR_FILE_NOT_FOUND;
    return open(name, *device);
}

Error SerialPort::open(std::u16string_view name, const Device& device) {
    // Whatever was open is released first, even if the new name then turns out to be unknown. The
    // result does not matter, since a closed port only gives ERROR_INVALID_HANDLE.
    close();
    if (name.starts_with(u"\\\\.\\")) name.remove_prefix(4);
    const auto path = device.portPath(name);
    if (!path) return ERROR_FILE_NOT_FOUND;
    return openPath(*path);
}

Error SerialPort::openPath(const std::filesystem::path& path) {
    // O_NOCTTY keeps the port from becoming the controlling terminal of the process. O_NONBLOCK
    // keeps the open from waiting for a carrier and lets read and write apply their own time-outs.
    // O_CLOEXEC keeps programs started later from inheriting the descriptor, and with it the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fromErrno(errno);
    if (!::isatty(fd)) {
        ::close(fd);
        return ERROR_NOT_SUPPORTED;
    }
    // A port serves one program at a time, as on the device.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    // Must come before the two calls below, which work on fd_.
    fd_ = fd;
    timeouts_ = {};
    lastErrorCounts_ = 0;
    std::uint32_t ignored = 0;
    // Takes the driver's present error counts as the baseline, so errors from before the opening
    // are not reported later.
    clearError(&ignored, nullptr);
    if (const Error error = applyState(SerialState{})) {
        // Closing also gives up the lock. The error was stored first, so the result of close()
        // does not replace it.
        close();
        return error;
    }
    return ERROR_SUCCESS;
}

Error SerialPort::close() {
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    const int result = ::close(fd_);
    // Cleared even when the close fails: Linux has released the descriptor by then, and a second
    // try could close one that another thread has just been given.
    fd_ = -1;
    return result == 0 ? ERROR_SUCCESS : fromErrno(errno);
}

Error SerialPort::getState(SerialState& out) const {
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) return fromErrno(errno);
    // Most fields come from the settings last applied, as termios has no place for several of
    // them. Only the rate is read from the line, and a rate outside the table leaves the stored
    // one.
    out = state_;
    if (const std::uint32_t baud = baudOf(::cfgetospeed(&tio))) out.baudRate = baud;
    return ERROR_SUCCESS;
}

Error SerialPort::setState(const SerialState& state) {
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    return applyState(state);
}

Error SerialPort::applyState(const SerialState& state) {
    speed_t speed{};
    // The arguments are checked before the line is touched, so ERROR_INVALID_PARAMETER leaves the
    // port as it was.
    if (!speedOf(state.baudRate, speed)) return ERROR_INVALID_PARAMETER;
    if (state.dataBits < 5 || state.dataBits > 8) return ERROR_INVALID_PARAMETER;
    if (std::uint8_t(state.parity) > 4 || std::uint8_t(state.stopBits) > 2) return ERROR_INVALID_PARAMETER;
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) return fromErrno(errno);
    ::cfmakeraw(&tio);
    // CLOCAL ignores the carrier line, so a cable without it still works; CREAD turns the receiver
    // on.
    tio.c_cflag |= CLOCAL | CREAD;
    // Cleared first because the code below only sets bits; otherwise the earlier width, parity,
    // stop bits or flow control would mix with the new ones.
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // Width 5 takes index 0 and width 8 index 3; the range check above keeps the index inside the
    // table.
    tio.c_cflag |= kSizes[state.dataBits - 5];
    switch (state.parity) {
    case Parity::None:
        break;
    case Parity::Odd:
        tio.c_cflag |= PARENB | PARODD;
        break;
    case Parity::Even:
        tio.c_cflag |= PARENB;
        break;
    case Parity::Mark:
        // With CMSPAR the parity bit is constant: 1 when PARODD is set (mark), 0 when it is not
        // (space).
        tio.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case Parity::Space:
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    }
    if (state.parityCheck && state.parity != Parity::None) tio.c_iflag |= INPCK;
    // The host has one stop-bit choice beyond one: one and a half becomes two.
    if (state.stopBits != StopBits::One) tio.c_cflag |= CSTOPB;
    // The host has one switch for RTS and CTS together, so either setting turns on both
    // directions.
    if (state.outxCtsFlow || state.rtsControl == RtsControl::Handshake) tio.c_cflag |= CRTSCTS;
    if (state.outX) tio.c_iflag |= IXON;
    if (state.inX) tio.c_iflag |= IXOFF;
    // With both at 0 a read returns at once with what is there, leaving the waiting to read().
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return fromErrno(errno);
    // Stored only after the host took the settings, so getState does not report ones that were
    // refused.
    state_ = state;
    // Modem lines are set where the host's driver has them; a
    // pseudo-terminal has none, which is no failure of the settings.
    escape(state.dtrControl == DtrControl::Disable ? SerialEscape::ClearDtr : SerialEscape::SetDtr);
    // Only Disable drops the line; Handshake and Toggle raise it just as Enable does.
    escape(state.rtsControl == RtsControl::Disable ? SerialEscape::ClearRts : SerialEscape::SetRts);
    return ERROR_SUCCESS;
}

Error SerialPort::getTimeouts(SerialTimeouts& out) const {
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    out = timeouts_;
    return ERROR_SUCCESS;
}

// The values are not checked, and they apply from the next read or write.
Error SerialPort::setTimeouts(const SerialTimeouts& timeouts) {
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    timeouts_ = timeouts;
    return ERROR_SUCCESS;
}

Error SerialPort::setup(std::uint32_t inQueue, std::uint32_t outQueue) {
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    return inQueue == 0 || outQueue == 0 ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

// Takes what is queued, then waits for more until the count is reached or a limit passes. Bytes
// already read stay counted in done, also when an error is returned.
Error SerialPort::read(void* buffer, std::uint32_t count, std::uint32_t& done) {
    done = 0;
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    if (count == 0) return ERROR_SUCCESS;
    constexpr std::uint32_t kMax = SerialTimeouts::kMaxTimeout;
    const auto& t = timeouts_;
    // Whatever has arrived, at once.
    const bool immediate = t.readInterval == kMax && t.readTotalMultiplier == 0 && t.readTotalConstant == 0;
    // The first byte within the constant, then whatever else has arrived.
    const bool firstByte = t.readInterval == kMax && t.readTotalMultiplier == kMax && t.readTotalConstant != 0 &&
                           t.readTotalConstant != kMax;
    // Computed in 64 bits, as the product can exceed 32. A multiplier of 10 and a constant of 50
    // give 20 bytes 250 ms in all.
    const std::uint64_t total =
        firstByte ? t.readTotalConstant : std::uint64_t(t.readTotalMultiplier) * count + t.readTotalConstant;
    // A total of 0 means no limit, except in the immediate mode, where it means no wait.
    const bool limited = immediate || total != 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(immediate ? 0 : total);
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (done < count) {
        const ssize_t n = ::read(fd_, bytes + done, count - done);
        if (n > 0) {
            done += std::uint32_t(n);
            if (firstByte) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A line whose other end has gone (a pseudo-terminal's master closed)
        // reads as EIO: nothing more will come.
        if (n < 0 && errno == EIO) break;
        // A result of 0 is no error here: with VMIN and VTIME at 0 it means that nothing is
        // queued, and it goes on to the wait just as EAGAIN does.
        if (n < 0 && errno != EAGAIN) return fromErrno(errno);
        if (immediate) break;
        // Nothing more now: wait for the next byte within the limits that hold.
        int wait = limited ? remaining(deadline) : -1;
        // The interval counts only once a byte has arrived, and starts anew after each read that
        // brings data. With 200 ms left in total and an interval of 20, the wait is 20.
        if (done > 0 && t.readInterval != 0 && t.readInterval != kMax)
            wait = wait < 0 ? int(t.readInterval) : std::min(wait, int(t.readInterval));
        // With the interval at its maximum, a read that has some data does not wait for more.
        if (done > 0 && t.readInterval == kMax) break;
        if (wait == 0 || !waitReady(fd_, POLLIN, wait)) break;
    }
    return ERROR_SUCCESS;
}

Error SerialPort::write(const void* buffer, std::uint32_t count, std::uint32_t& done) {
    done = 0;
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    // As for reads, a total of 0 waits without limit. The limit covers the whole call, not each
    // piece the driver accepts.
    const std::uint64_t total = std::uint64_t(timeouts_.writeTotalMultiplier) * count + timeouts_.writeTotalConstant;
    const auto deadline = Clock::now() + std::chrono::milliseconds(total);
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n > 0) {
            done += std::uint32_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return fromErrno(errno);
        const int wait = total ? remaining(deadline) : -1;
        // Ends with success when the time is up; done tells how much the driver took.
        if (wait == 0 || !waitReady(fd_, POLLOUT, wait)) break;
    }
    return ERROR_SUCCESS;
}

Error SerialPort::purge(std::uint32_t flags) {
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    if (flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) return ERROR_INVALID_PARAMETER;
    // Reads and writes here are synchronous: nothing is pending to abort.
    const bool input = flags & PURGE_RXCLEAR;
    const bool output = flags & PURGE_TXCLEAR;
    // A call with only the abort flags ends here, successfully.
    if (!input && !output) return ERROR_SUCCESS;
    const int queue = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    return ::tcflush(fd_, queue) == 0 ? ERROR_SUCCESS : fromErrno(errno);
}

Error SerialPort::clearError(std::uint32_t* errors, std::uint32_t* queued) {
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    std::uint32_t bits = 0;
    serial_icounter_struct counts{};
    // Drivers of real lines count their errors; a pseudo-terminal has none.
    if (::ioctl(fd_, TIOCGICOUNT, &counts) == 0) {
        // The driver's counters run on and are not reset by reading, so their sum is compared with
        // that of the last call; an unchanged sum reports no errors.
        const std::uint32_t sum = std::uint32_t(counts.overrun + counts.buf_overrun + counts.parity + counts.frame);
        if (sum != lastErrorCounts_) {
            if (counts.overrun) bits |= CE_OVERRUN;
            if (counts.buf_overrun) bits |= CE_RXOVER;
            if (counts.parity) bits |= CE_RXPARITY;
            if (counts.frame) bits |= CE_FRAME;
        }
        lastErrorCounts_ = sum;
    }
    if (errors) *errors = bits;
    if (queued) {
        // A failed query counts as nothing waiting and does not make the call fail.
        int waiting = 0;
        *queued = ::ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0 ? std::uint32_t(waiting) : 0;
    }
    return ERROR_SUCCESS;
}

Error SerialPort::escape(SerialEscape function) {
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    // The modem-line requests take a pointer to a mask and change only the lines named in it, so
    // RTS and DTR are switched independently.
    int line = 0;
    int result = 0;
    switch (function) {
    case SerialEscape::SetXoff:
        // Suspends output from this side until TCOON resumes it; no character is sent to the other
        // end.
        result = ::tcflow(fd_, TCOOFF);
        break;
    case SerialEscape::SetXon:
        result = ::tcflow(fd_, TCOON);
        break;
    case SerialEscape::SetRts:
        line = TIOCM_RTS;
        result = ::ioctl(fd_, TIOCMBIS, &line);
        break;
    case SerialEscape::ClearRts:
        line = TIOCM_RTS;
        result = ::ioctl(fd_, TIOCMBIC, &line);
        break;
    case SerialEscape::SetDtr:
        line = TIOCM_DTR;
        result = ::ioctl(fd_, TIOCMBIS, &line);
        break;
    case SerialEscape::ClearDtr:
        line = TIOCM_DTR;
        result = ::ioctl(fd_, TIOCMBIC, &line);
        break;
    case SerialEscape::SetBreak:
        // The break condition holds until ClearBreak ends it.
        result = ::ioctl(fd_, TIOCSBRK);
        break;
    case SerialEscape::ClearBreak:
        result = ::ioctl(fd_, TIOCCBRK);
        break;
    // Reached by numbers outside the enumeration that a caller has cast to it, such as 7.
    default:
        return ERROR_INVALID_PARAMETER;
    }
    return result == 0 ? ERROR_SUCCESS : fromErrno(errno);
}

}  // namespace platform
