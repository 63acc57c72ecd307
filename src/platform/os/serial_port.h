#pragma once

// Serial ports. Only the ports that the device's port map names can be
// opened ("COM1:" -> a terminal device of the host); every other name gives
// ERROR_FILE_NOT_FOUND. The settings and time-outs keep the meaning the
// callers know from the communications functions of the device's system.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/os/device.h"
#include "platform/os/error.h"

namespace platform {

enum class Parity : std::uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
enum class StopBits : std::uint8_t { One = 0, OneAndHalf = 1, Two = 2 };
enum class DtrControl : std::uint8_t { Disable = 0, Enable = 1, Handshake = 2 };
enum class RtsControl : std::uint8_t { Disable = 0, Enable = 1, Handshake = 2, Toggle = 3 };

/// The line settings of a port.
struct SerialState {
    std::uint32_t baudRate = 4800;
    std::uint8_t dataBits = 8;  ///< 5 to 8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    bool binary = true;
    bool parityCheck = false;
    bool outxCtsFlow = false;
    bool outxDsrFlow = false;
    DtrControl dtrControl = DtrControl::Enable;
    RtsControl rtsControl = RtsControl::Enable;
    bool dsrSensitivity = false;
    bool outX = false;  ///< XON/XOFF on output
    bool inX = false;   ///< XON/XOFF on input
    bool discardNull = false;
    bool abortOnError = false;
};

/// Time-outs in milliseconds. A read waits at most
/// readTotalMultiplier x count + readTotalConstant (0 and 0: no limit) and
/// ends when readInterval passes between two bytes (0: no limit). An
/// interval of kMaxTimeout with both totals 0 returns at once with what has
/// arrived; with the multiplier also kMaxTimeout and a constant, it returns
/// as soon as anything arrives or the constant passes.
struct SerialTimeouts {
    static constexpr std::uint32_t kMaxTimeout = 0xFFFFFFFFu;
    std::uint32_t readInterval = 0;
    std::uint32_t readTotalMultiplier = 0;
    std::uint32_t readTotalConstant = 0;
    std::uint32_t writeTotalMultiplier = 0;
    std::uint32_t writeTotalConstant = 0;
};

/// Flags of purge().
inline constexpr std::uint32_t PURGE_TXABORT = 0x1;
inline constexpr std::uint32_t PURGE_RXABORT = 0x2;
inline constexpr std::uint32_t PURGE_TXCLEAR = 0x4;
inline constexpr std::uint32_t PURGE_RXCLEAR = 0x8;

/// Functions of escape().
enum class SerialEscape : std::uint32_t {
    SetXoff = 1,
    SetXon = 2,
    SetRts = 3,
    ClearRts = 4,
    SetDtr = 5,
    ClearDtr = 6,
    SetBreak = 8,
    ClearBreak = 9,
};

/// Line error bits reported by clearError().
inline constexpr std::uint32_t CE_RXOVER = 0x1;
inline constexpr std::uint32_t CE_OVERRUN = 0x2;
inline constexpr std::uint32_t CE_RXPARITY = 0x4;
inline constexpr std::uint32_t CE_FRAME = 0x8;
inline constexpr std::uint32_t CE_BREAK = 0x10;

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    /// Opens a port of the current device by name ("COM1:", "COM1" or
    /// "\\.\COM1"). ERROR_FILE_NOT_FOUND for a name the port map does not
    /// hold (or when no device is set), ERROR_ACCESS_DENIED while another
    /// program holds the port, ERROR_NOT_SUPPORTED when the mapped path is
    /// not a terminal. The line starts raw, at 4800 8N1, with no time-outs.
    Error open(std::u16string_view name);
    /// The same with an explicit device.
    Error open(std::u16string_view name, const Device& device);

    bool isOpen() const { return fd_ >= 0; }
    Error close();

    Error getState(SerialState& out) const;
    /// ERROR_INVALID_PARAMETER for a rate or a data width the host lacks.
    Error setState(const SerialState& state);
    Error getTimeouts(SerialTimeouts& out) const;
    Error setTimeouts(const SerialTimeouts& timeouts);
    /// The driver keeps its own queues; the sizes are checked and accepted.
    Error setup(std::uint32_t inQueue, std::uint32_t outQueue);

    Error read(void* buffer, std::uint32_t count, std::uint32_t& done);
    Error write(const void* buffer, std::uint32_t count, std::uint32_t& done);
    Error purge(std::uint32_t flags);
    /// The line errors since the last call (CE_...) and the bytes waiting
    /// to be read; either pointer may be null.
    Error clearError(std::uint32_t* errors, std::uint32_t* queued);
    Error escape(SerialEscape function);

private:
    Error openPath(const std::filesystem::path& path);
    Error applyState(const SerialState& state);

    int fd_ = -1;
    SerialState state_;
    SerialTimeouts timeouts_;
    std::uint32_t lastErrorCounts_ = 0;
};

}  // namespace platform
