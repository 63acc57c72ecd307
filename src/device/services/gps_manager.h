#pragma once

// The device program's single entry to the GPS: it owns the settings, the
// reader and the shared GPS state, starts and stops reading from the port or
// from a trace file, records the raw stream and hands out the position,
// predicted to a chosen moment, in map units.

#include <cstdint>
#include <memory>
#include <string>

#include "base/containers/array.h"
#include "base/result.h"
#include "data/object.h"
#include "device/services/gps_info.h"
#include "device/services/gps_settings.h"
#include "device/services/serial_receiver.h"

namespace device {

inline constexpr base::HRESULT kErrGpsOpen = base::resultCode(0xC004408Au);
inline constexpr base::HRESULT kErrGpsThread = base::resultCode(0xC0044003u);
inline constexpr base::HRESULT kErrGpsNotStarted = base::resultCode(0xC0044004u);

/// The driven or replayed track that the map draws, in integer map units. It is a map object of its own type, so
/// that the map's scene takes it like any other object and hands it to the trace presentation.
class CPGPSTraceObject : public data::CPObject {
public:
    static constexpr std::uint16_t kFeatureCode = 15003;

    struct Point {
        std::int32_t x = 0, y = 0;
    };

    std::uint16_t getFeatureCode() override { return kFeatureCode; }
    /// The trace comes from no data file and has no id.
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = 0); }

    base::CPArray<Point> points;
};

/// The process-wide track, created on first use and held until the process ends.
CPGPSTraceObject& getGPSTrace();
/// The same track as a map object, for the scene.
base::CPSmartPtr<data::CPObject> getGPSTraceObject();

class CPGPSManager {
public:
    /// Receiver state numbers of checkReceiver().
    static constexpr int kNotStarted = 0;
    static constexpr int kRunning = 2;
    static constexpr int kEnded = 3;

    static CPGPSManager& getInstance();
    static void destroyInstance();

    /// `programFolder` is a program path; empty: the running program's folder.
    explicit CPGPSManager(std::u16string programFolder = {});
    virtual ~CPGPSManager();
    CPGPSManager(const CPGPSManager&) = delete;
    CPGPSManager& operator=(const CPGPSManager&) = delete;

    CPGPSSettings& getSettings() { return settings_; }
    CPGPSInfo& getInfo() { return info_; }
    CPSerialReceiver& getReceiver() { return receiver_; }

    /// Replays `traceFile` (a program path), or reads the port when it is
    /// null or empty. 0 started, 1 already started, kErrGpsOpen, kErrGpsThread.
    [[nodiscard]] base::HRESULT start(const char16_t* traceFile, bool checkData);
    [[nodiscard]] base::HRESULT stop();
    bool isStarted() const { return started_ != 0; }
    /// 1 while replaying a trace, else 0.
    int getReceiverState() const { return replay_; }
    int checkReceiver();
    void setRecordingTrace(bool on);
    bool isRecording() { return receiver_.isRecording(); }
    const std::u16string& getTraceFolder() const { return traceFolder_; }
    std::int32_t getReplaySpeed() const { return replaySpeed_; }
    void setReplaySpeed(std::int32_t speed);
    /// Whether the traces started from now on replay in a loop (as recorded traces do), or end where their drive
    /// ends and keep giving their last fix.
    void setTraceLoops(bool loops) { traceLoops_ = loops; }
    bool detectPort();
    bool sendRestart();
    /// The position `msAhead` after now in map units and the heading in
    /// degrees; false before the first fix.
    bool getCurrentPosition(std::int32_t msAhead, float& x, float& y, float& heading);
    /// Adds the RMC positions of a trace to the GPS track.
    [[nodiscard]] base::HRESULT loadTraceForDisplay(const char16_t* traceFile);

private:
    std::int32_t replaySpeed_ = 1;
    bool traceLoops_ = true;
    CPGPSInfo info_;
    CPSerialReceiver receiver_{info_};
    CPGPSSettings settings_;
    std::int32_t started_ = 0;
    std::int32_t replay_ = 0;
    std::u16string programFolder_;
    std::u16string traceFolder_;
};

/// Searches the usual ports and rates for a receiver; the settings of the
/// port that answered go to `found`. COM2: at 4800 first, then all
/// candidates together at each rate, then each candidate alone.
bool detectGpsPort(base::CPSerialPortSettings& found);

/// A serial port that a driver declares, with its name for people.
struct SPSerialPortInfo {
    base::CPString portName;
    base::CPString friendlyName;
};
/// Appends the driver-declared serial ports ("COM" prefix). False only when
/// the drivers' list cannot be opened. A device whose settings are its ini
/// files lists the ports of its device.ini, as it has no registry of drivers.
bool enumerateSerialPorts(base::CPArray<SPSerialPortInfo>& out);

}  // namespace device
