#pragma once

// The reader of the GPS receiver: a thread that reads NMEA bytes from the
// serial port, or replays a recorded trace file at a chosen speed, and writes
// what the sentences carry into the shared GPS state. It can copy every byte
// it reads into a raw log, which replays like any trace, and it switches a
// receiver that talks the binary protocol back to NMEA.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "base/io/disk_file.h"
#include "base/io/serial_port.h"
#include "device/services/gps_info.h"
#include "device/services/nmea_sentence.h"
#include "device/services/position_history.h"
#include "device/services/worker_thread.h"

namespace device {

class CPSerialReceiver : public CPWorkerThread {
public:
    /// How long without an RMC before the data counts as broken, in ms.
    static constexpr std::uint32_t kRmcTimeout = 1200;

    explicit CPSerialReceiver(CPGPSInfo& info);
    ~CPSerialReceiver() override;

    bool start() override;
    /// Ends the thread, closes the source and the raw log and empties the buffer.
    std::uint32_t stop(std::uint32_t timeoutMs) override;
    std::uint32_t run() override;

    /// Opens the serial port; with `checkData` the port must deliver a byte
    /// within ten attempts. False while the thread runs.
    bool openPort(const base::CPSerialPortSettings& settings, bool checkData);
    /// Chooses a trace file (a program path) as the source. False while the thread runs. A trace that loops
    /// starts again at its first epoch after its last; one that does not keeps giving its last epoch, as a
    /// receiver standing where the trace ends.
    bool openTrace(const char16_t* path, bool loops = true);
    /// Epochs of trace per second of real time: 1 normal, 2 double, 0 paused,
    /// negative backwards. Empties the position history.
    void setReplaySpeed(std::int32_t speed);
    /// Milliseconds of real time per second of trace.
    std::int32_t getReplayInterval();
    /// Replay one epoch per second, paced by the clock of the last epoch read.
    void setDebugFromFile(bool on) { debugFromFile_ = on; }
    bool isReplaying() const { return replay_; }

    bool isRecording();
    /// Starts a raw log "nGPS_yyyymmdd_hhmm.txt" in `folder` (a program path).
    void startRecording(const std::u16string& folder);
    void stopRecording();
    const std::u16string& rawLogPath() const { return rawLogPath_; }

    bool writeCommand(const void* bytes, std::uint32_t length);
    /// Bytes waiting in the port; sets the port-error flag on line errors.
    std::uint32_t pollCommErrors();
    /// One read from the source. False only when a read failed; `systemError`
    /// tells whether the failure carried an error code of the system.
    bool readData(char* destination, std::uint32_t size, std::uint32_t& bytesRead, bool& systemError);
    /// Applies one sentence that passed its checksum, under the lock.
    void parseSentence(SPNMEASentence& sentence);
    void logRaw(const char* bytes, std::uint32_t count);
    /// Sends the binary command that turns the receiver to NMEA at its rate.
    bool switchSirfToNmea();
    /// The binary switch message for a baud rate.
    static std::array<std::uint8_t, 32> sirfToNmeaMessage(int baudRate);

    /// Hears every sentence that passed its checksum, on the reader thread and under the lock, after the GPS
    /// state has taken it; `tick` is the time it was read. Set it before the thread starts.
    using SentenceSink = std::function<void(const SPNMEASentence& sentence, std::uint32_t tick)>;
    void setSentenceSink(SentenceSink sink) { sentences_ = std::move(sink); }

    /// Shown from the reader thread; it waits until the message is closed.
    using MessageSink = std::function<void(const std::u16string& text, const std::u16string& caption)>;
    void setMessageSink(MessageSink sink) { messages_ = std::move(sink); }

    SPPositionHistory& history() { return history_; }
    /// A copy of the history taken under the lock, so that no entry is read
    /// while the reader moves it.
    SPPositionHistory snapshotHistory();
    /// Keeps a prediction made on a snapshot.
    void storePrediction(const SPPositionHistory& predicted);
    CPNMEABuffer& buffer() { return buffer_; }
    base::CPSerialPort& port() { return port_; }

private:
    void showMessage(const std::u16string& text);
    bool seekBackOverRmc(std::int32_t count);
    /// Reads on from the trace's position, behind what `bytesRead` holds already, until `wanted` RMC sentences
    /// have been read to the end of their line or `size` bytes are held; at the end of the trace it goes back to
    /// its start, or to its last RMC sentence when it does not loop, for the next read. Adds the RMC sentences read to
    /// `occurrences`; false when the file fails.
    bool readEpochs(char* destination, std::uint32_t size, std::uint32_t& bytesRead, std::int32_t wanted,
                    std::int32_t& occurrences);

    CPGPSInfo& info_;
    bool replay_ = false;
    base::CPSerialPort port_;
    base::CPDiskFile trace_;
    bool traceLoops_ = true;
    /// Where the last RMC sentence read from the trace begins; -1 before the first.
    std::int64_t lastRmcStart_ = -1;
    std::u16string rawLogPath_;
    std::int32_t replaySpeed_ = 1;
    std::int32_t recording_ = 0;
    base::CPDiskFile rawLog_;
    CPNMEABuffer buffer_;
    std::uint32_t replayClock_ = 0;
    SPPositionHistory history_;
    bool debugFromFile_ = false;
    MessageSink messages_;
    SentenceSink sentences_;
};

}  // namespace device
