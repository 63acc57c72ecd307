#pragma once

// Serial ports configured for a GPS receiver, and the search for a receiver
// among candidate ports and the usual rates. A port remembers the line state
// and time-outs it found at opening and puts them back when it is closed.

#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"
#include "platform/os/serial_port.h"

namespace base {

inline constexpr HRESULT kErrPortOpen = resultCode(0xC0044080u);
inline constexpr HRESULT kErrPortGetState = resultCode(0xC0044083u);
inline constexpr HRESULT kErrPortIncomplete = resultCode(0xC0044084u);
inline constexpr HRESULT kErrPortSetState = resultCode(0xC0044085u);
inline constexpr HRESULT kErrPortTimeouts = resultCode(0xC0044087u);
inline constexpr HRESULT kErrPortNotOpen = resultCode(0xC0044088u);
inline constexpr HRESULT kErrPortClose = resultCode(0xC0044089u);

/// Flow control of `CPSerialPortSettings`.
inline constexpr int kFlowNone = 0;
inline constexpr int kFlowRtsCts = 1;
inline constexpr int kFlowDtrDsr = 2;
inline constexpr int kFlowXonXoff = 3;

/// What a port is opened with. -1 marks a number as unset; a baud rate of 0
/// keeps the rate the port had. Stop bits and parity use the line codes
/// (stop bits 0 one, 1 one and a half, 2 two; parity 0 none, 1 odd, 2 even,
/// 3 mark, 4 space).
class CPSerialPortSettings {
public:
    static constexpr int kNameUnits = 32;

    CPSerialPortSettings();
    virtual ~CPSerialPortSettings() = default;

    void assign(const CPSerialPortSettings& other) { *this = other; }
    void clearAll();
    bool isComplete() const;

    /// At most 31 units are kept.
    void setPortName(std::u16string_view name);
    void setDeviceName(std::u16string_view name);
    const char16_t* getPortName() const { return portName_; }
    const char16_t* getDeviceName() const { return deviceName_; }

    bool isComPort() const;
    /// The number after "COM"; 0 when there is none.
    int getComPortNumber() const;
    /// The port name becomes "COMn:".
    void setComPortNumber(int number);

    int getBaudRate() const { return baudRate_; }
    void setBaudRate(int rate) { baudRate_ = rate; }
    int getFlowControl() const { return flowControl_; }
    void setFlowControl(int flow) { flowControl_ = flow; }
    int getDataBits() const { return dataBits_; }
    void setDataBits(int bits) { dataBits_ = bits; }
    int getStopBits() const { return stopBits_; }
    void setStopBits(int bits) { stopBits_ = bits; }
    int getParity() const { return parity_; }
    void setParity(int parity) { parity_ = parity; }
    int getFlag() const { return flag_; }
    void setFlag(int flag) { flag_ = flag; }

private:
    char16_t portName_[kNameUnits] = {};
    char16_t deviceName_[kNameUnits] = {};
    int baudRate_ = -1;
    int flowControl_ = kFlowNone;
    int dataBits_ = 8;
    int stopBits_ = 0;
    int parity_ = 0;
    int flag_ = 1;
};

class CPSerialPort {
public:
    CPSerialPort() = default;
    explicit CPSerialPort(const CPSerialPortSettings& settings) { settings_.assign(settings); }
    virtual ~CPSerialPort();
    CPSerialPort(const CPSerialPort&) = delete;
    CPSerialPort& operator=(const CPSerialPort&) = delete;

    [[nodiscard]] HRESULT open(const CPSerialPortSettings& settings);
    [[nodiscard]] HRESULT reopen();
    HRESULT close();
    [[nodiscard]] HRESULT applySettings(const CPSerialPortSettings& settings);
    [[nodiscard]] HRESULT setSettings(const CPSerialPortSettings& settings) {
        settings_.assign(settings);
        return S_OK;
    }
    [[nodiscard]] HRESULT setTimeouts(std::uint32_t readInterval, std::uint32_t readTotalMultiplier,
                                      std::uint32_t readTotalConstant, std::uint32_t writeTotalMultiplier,
                                      std::uint32_t writeTotalConstant);

    bool isOpen() const { return port_.isOpen(); }
    platform::SerialPort& getHandle() { return port_; }
    const CPSerialPortSettings& getSettings() const { return settings_; }

private:
    platform::SerialPort port_;
    bool timeoutsSaved_ = false;
    bool stateSaved_ = false;
    platform::SerialTimeouts savedTimeouts_;
    platform::SerialState savedState_;
    CPSerialPortSettings settings_;
};

/// Whether the next (up to) 1024 bytes of the port look like NMEA sentences
/// of a GPS talker or like binary SiRF frames.
bool looksLikeGpsData(CPSerialPort& port);
/// The same test on bytes already read.
bool looksLikeGpsData(std::span<const std::uint8_t> bytes);

/// Opens every candidate at one rate and watches them for `rounds` rounds;
/// the first port that shows GPS data wins and its settings go to `found`.
/// `noneOpened` tells whether no candidate could be opened at all.
bool probeGpsPorts(std::span<const std::u16string_view> candidates, int baudRate, int rounds,
                   CPSerialPortSettings& found, bool& noneOpened);
/// Tries the rates 4800, 9600, 38400 and 57600 in turn.
bool detectGpsPort(std::span<const std::u16string_view> candidates, CPSerialPortSettings& found);

}  // namespace base
