/*
 * Configures serial lines and searches candidate ports for a GPS receiver. Opening a port saves
 * its time-outs and line state, then applies the requested settings; closing writes the saved
 * copies back while the handle is still open. The search is layered: one function steps through
 * the rates, the next opens the candidates at that rate and listens, and a byte test judges what
 * arrived. Ports of one probe close through their destructors before the next rate is tried.
 */
#include "base/io/serial_port.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/clock.h"

namespace base {

namespace {

// Cuts the name to 31 units and terminates it, so the getters can hand out a plain pointer: a
// 40-unit name keeps its first 31.
void copyName(char16_t (&target)[CPSerialPortSettings::kNameUnits], std::u16string_view name) {
    const std::size_t n = std::min<std::size_t>(name.size(), CPSerialPortSettings::kNameUnits - 1);
    std::copy_n(name.data(), n, target);
    target[n] = 0;
}

// A silent rate costs 100 ms plus two rounds of 1500 ms, so four silent rates take about 12.4 s
// besides the opening.
constexpr int kDetectRates[] = {4800, 9600, 38400, 57600};
constexpr int kDetectRounds = 2;
constexpr int kFallbackRate = 4800;

}  // namespace

CPSerialPortSettings::CPSerialPortSettings() = default;

// Unlike the constructor, which presets 8 data bits, one stop bit and no parity, this leaves every
// line number unset, so applySettings() refuses the result until they are filled in.
void CPSerialPortSettings::clearAll() {
    portName_[0] = deviceName_[0] = 0;
    baudRate_ = flowControl_ = dataBits_ = stopBits_ = parity_ = -1;
    flag_ = 1;
}

// A baud rate of 0 counts as set, since only -1 marks a gap; the device name and the flag are not
// required.
bool CPSerialPortSettings::isComplete() const {
    return portName_[0] != 0 && baudRate_ != -1 && flowControl_ != -1 && dataBits_ != -1 && stopBits_ != -1 &&
           parity_ != -1;
}

void CPSerialPortSettings::setPortName(std::u16string_view name) { copyName(portName_, name); }
void CPSerialPortSettings::setDeviceName(std::u16string_view name) { copyName(deviceName_, name); }

bool CPSerialPortSettings::isComPort() const { return std::u16string_view(portName_).starts_with(u"COM"); }

int CPSerialPortSettings::getComPortNumber() const {
    if (!isComPort()) return 0;
    int number = 0;
    for (const char16_t* c = portName_ + 3; *c >= u'0' && *c <= u'9'; ++c) {
        number = number * 10 + (*c - u'0');
        // Stops long before int could overflow: "COM1234567" ends as 123456.
        if (number > 99999) break;
    }
    return number;
}

void CPSerialPortSettings::setComPortNumber(int number) {
    const std::string text = "COM" + std::to_string(number) + ":";
    setPortName(std::u16string(text.begin(), text.end()));
}

CPSerialPort::~CPSerialPort() {
    if (isOpen())
        base::ignoreResult(close(), "closing a file that was only read, or whose writes were checked, loses nothing");
}

HRESULT CPSerialPort::open(const CPSerialPortSettings& settings) {
    if (isOpen())
        base::ignoreResult(close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    timeoutsSaved_ = stateSaved_ = false;
    // Stored before the port is tried, so reopen() can repeat an attempt that failed.
    settings_.assign(settings);
    std::u16string name = settings.getPortName();
    // "COM12:" becomes "\\.\COM12"; Windows needs that prefix for port numbers above 9 and does
    // not accept the colon with it.
    if (!name.empty() && name.back() == u':') name.pop_back();
    name.insert(0, u"\\\\.\\");
    const platform::Error error = port_.open(name);
    platform::sleepMs(5);
    if (error) return kErrPortOpen;
    platform::sleepMs(1);
    timeoutsSaved_ = port_.getTimeouts(savedTimeouts_) == 0;
    platform::sleepMs(1);
    stateSaved_ = port_.getState(savedState_) == 0;
    platform::sleepMs(1);
    const HRESULT hr = applySettings(settings);
    // The close also writes back the saved state, so a half-applied configuration does not stay on
    // the line; the caller gets the first error.
    if (failed(hr))
        base::ignoreResult(close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    return hr;
}

HRESULT CPSerialPort::reopen() {
    const CPSerialPortSettings settings = settings_;
    return open(settings);
}

HRESULT CPSerialPort::close() {
    if (!isOpen()) return kErrPortNotOpen;
    if (timeoutsSaved_) port_.setTimeouts(savedTimeouts_);
    if (stateSaved_) port_.setState(savedState_);
    if (port_.close()) return kErrPortClose;
    timeoutsSaved_ = stateSaved_ = false;
    return S_OK;
}

HRESULT CPSerialPort::applySettings(const CPSerialPortSettings& settings) {
    if (!isOpen()) return kErrPortNotOpen;
    platform::sleepMs(1);
    platform::SerialState state;
    // Starting from the current state keeps the fields that are not set below.
    if (port_.getState(state)) return kErrPortGetState;
    if (!settings.isComplete()) return kErrPortIncomplete;

    int rate = settings.getBaudRate();
    if (rate == 0) {
        if (stateSaved_ && savedState_.baudRate != 0) {
            rate = static_cast<int>(savedState_.baudRate);
        } else {
            rate = kFallbackRate;
            // If a state was saved with rate 0, close() will put back 4800 instead, and a later
            // request for rate 0 finds it here.
            savedState_.baudRate = kFallbackRate;
        }
    }
    state.baudRate = static_cast<std::uint32_t>(rate);
    state.dataBits = static_cast<std::uint8_t>(settings.getDataBits());
    state.parity = static_cast<platform::Parity>(settings.getParity());
    state.stopBits = static_cast<platform::StopBits>(settings.getStopBits());
    state.binary = true;
    state.parityCheck = true;
    state.discardNull = true;
    state.abortOnError = true;
    // Handshakes left by an earlier user are switched off first; the switch then enables at most
    // one scheme. Without one, DTR and RTS stay disabled.
    state.outxCtsFlow = state.outxDsrFlow = state.outX = state.inX = false;
    state.dtrControl = platform::DtrControl::Disable;
    state.rtsControl = platform::RtsControl::Disable;
    switch (settings.getFlowControl()) {
    case kFlowRtsCts:
        state.outxCtsFlow = true;
        state.dtrControl = platform::DtrControl::Enable;
        state.rtsControl = platform::RtsControl::Handshake;
        break;
    case kFlowDtrDsr:
        state.outxDsrFlow = true;
        state.dtrControl = platform::DtrControl::Handshake;
        state.rtsControl = platform::RtsControl::Enable;
        break;
    case kFlowXonXoff:
        state.outX = state.inX = true;
        break;
    default:
        break;
    }
    if (port_.setState(state)) return kErrPortSetState;
    if (&settings != &settings_) settings_.assign(settings);
    // A read waits at most 1 s whatever its size; a write gets 1 s plus 10 ms a byte, so 100 bytes
    // may take 2 s.
    const HRESULT hr = setTimeouts(0, 0, 1000, 10, 1000);
    if (failed(hr)) return hr;
    if (settings.getFlowControl() == kFlowRtsCts) port_.escape(platform::SerialEscape::SetDtr);
    if (settings.getFlowControl() == kFlowDtrDsr) port_.escape(platform::SerialEscape::SetRts);
    return S_OK;
}

HRESULT CPSerialPort::setTimeouts(std::uint32_t readInterval, std::uint32_t readTotalMultiplier,
                                  std::uint32_t readTotalConstant, std::uint32_t writeTotalMultiplier,
                                  std::uint32_t writeTotalConstant) {
    const platform::SerialTimeouts timeouts{readInterval, readTotalMultiplier, readTotalConstant, writeTotalMultiplier,
                                            writeTotalConstant};
    return port_.setTimeouts(timeouts) ? kErrPortTimeouts : S_OK;
}

// Accepts "$GP" in either case, or the pair A0 A2 followed anywhere later by B0 B3. For A0 A2 00
// B0 B3, index 0 sets the flag and index 3 returns true; an end pair without an earlier start does
// not count. Lengths and checksums are not examined.
bool looksLikeGpsData(std::span<const std::uint8_t> bytes) {
    auto lower = [](std::uint8_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    bool frameStarted = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i + 2 < bytes.size() && bytes[i] == '$' && lower(bytes[i + 1]) == 'g' && lower(bytes[i + 2]) == 'p')
            return true;
        if (i + 1 < bytes.size()) {
            if (bytes[i] == 0xA0 && bytes[i + 1] == 0xA2) frameStarted = true;
            if (frameStarted && bytes[i] == 0xB0 && bytes[i + 1] == 0xB3) return true;
        }
    }
    return false;
}

// At 4800 baud, with ten bits a byte, a 1.5 s round gathers about 720 bytes, which fit the buffer.
bool looksLikeGpsData(CPSerialPort& port) {
    std::uint8_t buffer[1024];
    std::uint32_t got = 0;
    if (port.getHandle().read(buffer, sizeof buffer, got)) return false;
    return looksLikeGpsData(std::span<const std::uint8_t>(buffer, got));
}

bool probeGpsPorts(std::span<const std::u16string_view> candidates, int baudRate, int rounds,
                   CPSerialPortSettings& found, bool& noneOpened) {
    std::vector<std::unique_ptr<CPSerialPort>> ports;
    bool anyOpened = false, allUnopenable = true;
    for (const auto name : candidates) {
        CPSerialPortSettings settings;
        settings.setPortName(name);
        settings.setBaudRate(baudRate);
        auto port = std::make_unique<CPSerialPort>();
        const HRESULT hr = port->open(settings);
        // A port that opened but refused its settings may still work at another rate, so only
        // kErrPortOpen counts as unopenable.
        if (hr != kErrPortOpen) allUnopenable = false;
        if (succeeded(hr)) {
            // A port whose reads cannot be bounded would hold the probe up: it is left out.
            if (succeeded(port->setTimeouts(0, 0, 10, 0, 10)))
                anyOpened = true;
            else
                base::ignoreResult(port->close(),
                                   "closing a file that was only read, or whose writes were checked, loses nothing");
        }
        ports.push_back(std::move(port));
    }
    // Also true for an empty candidate list, which ends the detection at its first rate.
    noneOpened = allUnopenable;
    if (!anyOpened) return false;
    platform::sleepMs(100);
    for (auto& port : ports)
        if (port->isOpen()) port->getHandle().purge(platform::PURGE_RXCLEAR);
    for (int round = 0; round < rounds; ++round) {
        // With abortOnError set, a line error blocks further reads until it is cleared, and a
        // wrong rate readily causes such errors.
        for (auto& port : ports)
            if (port->isOpen()) port->getHandle().clearError(nullptr, nullptr);
        // One wait serves the whole set: five ports need 1.5 s a round, not 7.5 s.
        platform::sleepMs(1500);
        for (auto& port : ports) {
            if (port->isOpen() && looksLikeGpsData(*port)) {
                // Written only on success; when several ports show data, the earlier candidate
                // wins.
                found.assign(port->getSettings());
                return true;
            }
        }
    }
    return false;
}

bool detectGpsPort(std::span<const std::u16string_view> candidates, CPSerialPortSettings& found) {
    for (const int rate : kDetectRates) {
        bool noneOpened = false;
        if (probeGpsPorts(candidates, rate, kDetectRounds, found, noneOpened)) return true;
        // Another rate cannot help when no port could be opened.
        if (noneOpened) return false;
    }
    return false;
}

}  // namespace base
