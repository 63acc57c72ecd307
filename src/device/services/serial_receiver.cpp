/*
 * Feeds the shared GPS state from a serial port or a trace file. The reader thread in run() takes
 * bytes through readData into the buffer, copies them to the raw log, and hands each sentence with
 * a good checksum to parseSentence. A source is chosen with openPort or openTrace before start, as
 * both refuse while the thread runs; stop ends the thread first and then closes the files. The
 * lock covers changes to the history, the replay speed, the recording flag and the log path, while
 * the source and the buffer are used without it.
 */
#include "device/services/serial_receiver.h"

#include <cstdio>
#include <cstring>

#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/text.h"

namespace device {
namespace {

constexpr std::uint32_t kPortTimeoutMs = 1000;
// Marks one epoch of a trace. Comparisons take 6 bytes, so the terminating zero is left out.
constexpr char kRmcTag[] = "$GPRMC";

// Creates every missing folder of a program path.
void createFolders(const std::u16string& folder) {
    if (folder.empty()) return;
    const std::u16string parent = platform::parentFolder(folder);
    // Parents come first, since a folder can only be made inside an existing one. The comparison
    // with the folder itself ends the recursion at a root that is its own parent.
    if (!parent.empty() && parent != folder) createFolders(parent);
    platform::createDirectory(folder);
}

}  // namespace

CPSerialReceiver::CPSerialReceiver(CPGPSInfo& info) : info_(info) {}

// The thread uses the members of this object, so it is stopped before they are destroyed.
CPSerialReceiver::~CPSerialReceiver() { stop(5000); }

bool CPSerialReceiver::start() {
    // The replay's time base is set before the thread can make its first read.
    replayClock_ = platform::tickCount();
    return createThread();
}

std::uint32_t CPSerialReceiver::stop(std::uint32_t timeoutMs) {
    // The thread reads the source and writes the raw log without the lock, so it has to end before
    // they are closed and the buffer is emptied.
    const std::uint32_t code = stopThread(timeoutMs);
    if (replay_)
        base::ignoreResult(trace_.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
    else
        base::ignoreResult(port_.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
    if (rawLog_.isOpen())
        base::ignoreResult(rawLog_.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
    buffer_.clear();
    return code;
}

bool CPSerialReceiver::openPort(const base::CPSerialPortSettings& settings, bool checkData) {
    if (isRunning()) return false;
    replay_ = false;
    if (base::failed(port_.open(settings))) return false;
    if (base::failed(port_.setTimeouts(0, 0, kPortTimeoutMs, 0, kPortTimeoutMs))) {
        base::ignoreResult(port_.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
        return false;
    }
    // The probe waits a second, then tries up to ten one-byte reads with 500 ms after each failed
    // one. The byte it gets is used up here and does not reach the buffer.
    if (checkData) {
        platform::sleepMs(1000);
        bool got = false;
        for (int attempt = 0; attempt < 10 && !got; ++attempt) {
            pollCommErrors();
            char byte = 0;
            std::uint32_t done = 0;
            got = port_.getHandle().read(&byte, 1, done) == 0 && done == 1;
            if (!got) platform::sleepMs(500);
        }
        if (!got) {
            base::ignoreResult(port_.close(),
                               "closing a file that was only read, or whose writes were checked, loses nothing");
            return false;
        }
    }
    return true;
}

bool CPSerialReceiver::openTrace(const char16_t* path, bool loops) {
    if (isRunning()) return false;
    if (trace_.isOpen())
        base::ignoreResult(trace_.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
    if (base::failed(trace_.open(path, base::kFileRead | base::kFileShareReadWrite))) return false;
    replay_ = true;
    traceLoops_ = loops;
    // The offset belongs to the trace that was open before. With -1, readEpochs goes back to the
    // start of the file until it has met an RMC in the new one.
    lastRmcStart_ = -1;
    // A trace opened anew replays from its first epoch, timed from now.
    replayClock_ = platform::tickCount();
    return true;
}

void CPSerialReceiver::setReplaySpeed(std::int32_t speed) {
    platform::CriticalSectionLock hold(lock());
    replaySpeed_ = speed;
    // Fixes replayed at another speed or direction would give false displacements between old and
    // new entries, so prediction begins afresh.
    history_.clear();
}

std::int32_t CPSerialReceiver::getReplayInterval() {
    platform::CriticalSectionLock hold(lock());
    return replaySpeed_ == 0 ? 1000000 : 1000 / replaySpeed_;
}

bool CPSerialReceiver::isRecording() {
    platform::CriticalSectionLock hold(lock());
    return recording_ != 0;
}

void CPSerialReceiver::startRecording(const std::u16string& folder) {
    platform::CriticalSectionLock hold(lock());
    if (recording_) return;
    const platform::SystemTime now = platform::localTime();
    char name[40];
    // The name goes down to the minute, as in nGPS_20240305_0907.txt, so two recordings begun in
    // the same minute share one file.
    std::snprintf(name, sizeof name, "nGPS_%04d%02d%02d_%02d%02d.txt", now.year, now.month, now.day, now.hour,
                  now.minute);
    createFolders(folder);
    rawLogPath_ = folder;
    if (!rawLogPath_.empty() && rawLogPath_.back() != u'\\' && rawLogPath_.back() != u'/') rawLogPath_ += u'\\';
    rawLogPath_ += platform::fromUtf8(name);
    // Only the path and the flag are set here; logRaw opens the file on the reader thread when the
    // next bytes arrive.
    recording_ = 1;
}

void CPSerialReceiver::stopRecording() {
    platform::CriticalSectionLock hold(lock());
    // The file stays open until logRaw next gets bytes and sees the flag cleared, or until stop
    // closes it. This way the file is not closed under a write in progress.
    recording_ = 0;
}

void CPSerialReceiver::logRaw(const char* bytes, std::uint32_t count) {
    if (count == 0) return;
    if (!isRecording()) {
        if (rawLog_.isOpen())
            base::ignoreResult(rawLog_.close(),
                               "closing a file that was only read, or whose writes were checked, loses nothing");
        return;
    }
    // isRecording has released the lock by now, so it is taken again while the path is read, which
    // startRecording may be writing from another thread.
    if (!rawLog_.isOpen()) {
        platform::CriticalSectionLock hold(lock());
        if (base::failed(rawLog_.open(rawLogPath_.c_str(), base::kFileWrite | base::kFileShareRead | base::kFileCreate |
                                                               base::kFileOpenAlways)))
            return;
        // Recording goes on behind what an earlier run recorded, never over it.
        if (base::failed(rawLog_.seek(0, base::kSeekEnd))) {
            base::ignoreResult(rawLog_.close(),
                               "closing a file that was only read, or whose writes were checked, loses nothing");
            return;
        }
    }
    // The recording is an aid for finding faults in a receiver: a piece it cannot take does not stop the reading.
    std::uint32_t written = 0;
    (void)rawLog_.write(bytes, count, &written);
    (void)rawLog_.flush();
}

bool CPSerialReceiver::writeCommand(const void* bytes, std::uint32_t length) {
    if (!port_.isOpen()) return false;
    // A try counts as done when the port reports no error and took at least one byte. Each failed
    // try costs 500 ms, so the caller may be held for 1.5 seconds or more.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::uint32_t written = 0;
        if (port_.getHandle().write(bytes, length, written) == 0 && written > 0) return true;
        platform::sleepMs(500);
        pollCommErrors();
    }
    return false;
}

std::uint32_t CPSerialReceiver::pollCommErrors() {
    // A trace has no line to query; the fixed 1 reports that something is waiting. On the port,
    // the error flag is only set here, and run() clears it when bytes arrive.
    if (replay_) return 1;
    std::uint32_t errors = 0, queued = 0;
    if (port_.getHandle().clearError(&errors, &queued) != 0 || errors != 0) info_.portError = 1;
    return queued;
}

bool CPSerialReceiver::seekBackOverRmc(std::int32_t count) {
    // Walk back byte by byte over `count` RMC tags; the start of the file
    // wraps to its end, so that a backward replay loops too.
    std::int32_t passed = 0;
    while (passed < count) {
        // A step back, a read and another step back move one byte towards the front in each round.
        // After a tag the position rests on its '$', so the next round starts in front of it and
        // does not count it twice.
        if (base::failed(trace_.seek(-1, base::kSeekCurrent))) {
            if (base::failed(trace_.seek(-6, base::kSeekEnd))) return false;
        }
        char byte = 0;
        std::uint32_t done = 0;
        if (base::failed(trace_.read(&byte, 1, &done)) || done != 1) return false;
        if (base::failed(trace_.seek(-1, base::kSeekCurrent))) return false;
        if (byte != '$') continue;
        char tag[6];
        if (base::failed(trace_.read(tag, 6, &done)) || done != 6) return false;
        if (base::failed(trace_.seek(-6, base::kSeekCurrent))) return false;
        if (std::memcmp(tag, kRmcTag, 6) == 0) ++passed;
    }
    return true;
}

bool CPSerialReceiver::readEpochs(char* destination, std::uint32_t size, std::uint32_t& bytesRead, std::int32_t wanted,
                                  std::int32_t& occurrences) {
    const std::uint32_t start = bytesRead;
    std::int32_t found = 0;
    while (bytesRead < size) {
        char byte = 0;
        std::uint32_t done = 0;
        if (base::failed(trace_.read(&byte, 1, &done))) return false;
        if (done == 0) {
            // The trace replays in a loop; one that cannot go back to its start is found at its end again next time.
            if (traceLoops_ || lastRmcStart_ < 0) {
                (void)trace_.seek(0, base::kSeekBegin);
                break;
            }
            // A trace that ends where its drive ends gives its last fix again, as often as the time asks: the car
            // stands there.
            if (base::failed(trace_.seek(static_cast<std::int32_t>(lastRmcStart_), base::kSeekBegin)) ||
                found >= wanted)
                break;
            continue;
        }
        destination[bytesRead++] = byte;
        // Only bytes read in this call are matched, so a tag already in the buffer is not counted
        // again. The position lies just behind the six tag bytes, hence the -6 to reach the '$'.
        if (bytesRead - start >= 6 && std::memcmp(destination + bytesRead - 6, kRmcTag, 6) == 0) {
            ++found;
            std::uint32_t at = 0;
            if (base::succeeded(trace_.getPosition(at))) lastRmcStart_ = static_cast<std::int64_t>(at) - 6;
        }
        // Reading goes on to the line feed after the last wanted tag, so the RMC sentence is
        // handed over whole. Sentences between two RMC lines come along with the later one.
        if (byte == '\n' && found >= wanted) break;
    }
    occurrences += found;
    return true;
}

bool CPSerialReceiver::readData(char* destination, std::uint32_t size, std::uint32_t& bytesRead, bool& systemError) {
    bytesRead = 0;
    systemError = false;
    if (!replay_) {
        const platform::Error error = port_.getHandle().read(destination, size, bytesRead);
        systemError = error != 0;
        return error == 0;
    }
    std::int32_t interval = getReplayInterval();
    const std::uint32_t now = platform::tickCount();
    std::int32_t epochs = 0;
    // Paced replay gives at most one epoch per call and restarts its clock at the time of the
    // read, so a late call does not cause a burst to catch up.
    const bool paced = debugFromFile_ && interval == 1000;
    if (paced) {
        if (now - replayClock_ < 1000) return true;
        epochs = 1;
    } else {
        std::int32_t speed;
        {
            platform::CriticalSectionLock hold(lock());
            speed = replaySpeed_;
        }
        // While paused the clock moves along with the time, so no epochs pile up to be replayed at
        // once when the speed is set again.
        if (speed == 0) replayClock_ = now;
        if (interval == 0) return true;
        // Epochs due since the clock: 1500 ms at interval 500 gives 3, and at interval -500 gives
        // -3, which means three epochs backwards.
        epochs = static_cast<std::int32_t>(static_cast<std::int64_t>(now - replayClock_) / interval);
        if (epochs == 0) return true;
    }
    std::int32_t occurrences = 0;
    if (epochs < 0) {
        // Backwards the epochs are read one at a time, each the one before the last: the fixes come as a car
        // driving back gives them, and the trip counts each stretch once.
        epochs = -epochs;
        interval = -interval;
        for (std::int32_t i = 0; i < epochs && bytesRead < size; ++i) {
            // The position is behind the epoch read last, so two tags must be passed: after epoch
            // 5, the walk crosses 5 and 4, and the read then gives 4.
            if (!seekBackOverRmc(2)) break;
            if (!readEpochs(destination, size, bytesRead, 1, occurrences)) {
                bytesRead = 0;
                return false;
            }
        }
    } else if (!readEpochs(destination, size, bytesRead, epochs, occurrences)) {
        bytesRead = 0;
        return false;
    }
    if (paced) {
        if (occurrences > 0) replayClock_ = now;
    } else {
        // The clock advances by the epochs really read, not to now, so the remainder counts next
        // time: 1700 ms at interval 500 reads 3 epochs and leaves 200 ms.
        replayClock_ += static_cast<std::uint32_t>(occurrences * interval);
    }
    return true;
}

SPPositionHistory CPSerialReceiver::snapshotHistory() {
    platform::CriticalSectionLock hold(lock());
    return history_;
}

void CPSerialReceiver::storePrediction(const SPPositionHistory& predicted) {
    platform::CriticalSectionLock hold(lock());
    // Only the prediction is copied back. The reader may have added fixes since the snapshot was
    // taken, and copying the entries would undo them.
    history_.predictedX = predicted.predictedX;
    history_.predictedY = predicted.predictedY;
    history_.predictedHeading = predicted.predictedHeading;
}

void CPSerialReceiver::parseSentence(SPNMEASentence& sentence) {
    // The lock is held over the state, the history and the sink together, so a snapshot never sees
    // half-moved entries. The sink gets the same tick as the history.
    platform::CriticalSectionLock hold(lock());
    const std::uint32_t tick = platform::tickCount();
    applySentence(sentence, info_, history_, tick);
    if (sentences_) sentences_(sentence, tick);
}

std::array<std::uint8_t, 32> CPSerialReceiver::sirfToNmeaMessage(int baudRate) {
    std::array<std::uint8_t, 32> m{0xA0, 0xA2, 0x00, 0x18, 0x81, 0x01, 0x01, 0x01, 0x00, 0x01, 0x01, 0x01, 0x01,
                                   0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};
    std::uint16_t rate = 4800;
    // Other rates are sent as 4800. All the accepted ones fit in 16 bits, high byte first: 9600 is
    // 0x2580, so 0x25 and then 0x80.
    if (baudRate == 9600 || baudRate == 19200 || baudRate == 57600) rate = static_cast<std::uint16_t>(baudRate);
    m[26] = static_cast<std::uint8_t>(rate >> 8);
    m[27] = static_cast<std::uint8_t>(rate & 0xFF);
    // Bytes 4 to 27 are summed, so the rate must be in place first. At 9600 the sum is 308, or
    // 0x0134, stored as 0x01 and 0x34.
    unsigned sum = 0;
    for (int i = 4; i < 28; ++i) sum += m[i];
    sum &= 0x7FFF;
    m[28] = static_cast<std::uint8_t>(sum >> 8);
    m[29] = static_cast<std::uint8_t>(sum & 0xFF);
    m[30] = 0xB0;
    m[31] = 0xB3;
    return m;
}

void CPSerialReceiver::showMessage(const std::u16string& text) {
    if (messages_) messages_(text, u"Error");
}

bool CPSerialReceiver::switchSirfToNmea() {
    if (!port_.isOpen()) {
        char text[64];
        std::snprintf(text, sizeof text, "Error [%d] Cannot open a COM handle", static_cast<int>(base::kErrPortOpen));
        showMessage(platform::fromUtf8(text));
        return false;
    }
    platform::SerialPort& handle = port_.getHandle();
    platform::sleepMs(1000);
    char probe[30];
    std::uint32_t done = 0;
    // The switch is tried only on a port that delivers bytes; those read here are thrown away.
    if (handle.read(probe, sizeof probe, done) != 0 || done == 0) {
        showMessage(u"Cannot read any byte from this port " + std::u16string(port_.getSettings().getPortName()));
        return false;
    }
    platform::SerialState state;
    handle.getState(state);
    // The message carries the rate the port has now, and the line is set to that same rate below,
    // so both ends keep matching.
    const auto message = sirfToNmeaMessage(static_cast<int>(state.baudRate));
    handle.clearError(nullptr, nullptr);
    handle.setup(912, 912);
    handle.setTimeouts({0, 0, 1000, 10, 1000});
    platform::SerialState line;
    line.baudRate = state.baudRate;
    line.dtrControl = platform::DtrControl::Disable;
    line.rtsControl = platform::RtsControl::Disable;
    handle.setState(line);
    platform::Error result = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        platform::sleepMs(1000);
        std::uint32_t written = 0;
        result = handle.write(message.data(), static_cast<std::uint32_t>(message.size()), written);
        handle.clearError(nullptr, nullptr);
        // The first write that takes any bytes settles the result. Only a write that took none is
        // tried again, up to four times, each after a second's wait.
        if (written > 0) return result == 0;
    }
    return false;
}

std::uint32_t CPSerialReceiver::run() {
    std::uint32_t lastRmc = platform::tickCount();
    if (isStopRequested()) return 0;
    while (!isStopRequested()) {
        std::uint32_t got = 0;
        char* into = nullptr;
        while (got == 0 && !isStopRequested()) {
            platform::sleepMs(50);
            std::size_t room = 0;
            into = buffer_.getFreeSpace(room);
            // With no room a read could bring nothing, so the inner loop ends and sentences are
            // taken out first.
            if (room == 0) break;
            pollCommErrors();
            bool systemError = false;
            if (!readData(into, static_cast<std::uint32_t>(room), got, systemError)) {
                // Only a failure with a system error ends the thread. A failed read of a trace
                // sets the flag, and the outer loop tries again.
                if (systemError) requestStop();
                info_.portError = 1;
                got = 0;
                break;
            }
        }
        if (got > 0) {
            buffer_.commit(got);
            // The log must take the bytes before the next getFreeSpace, which may move what the
            // buffer holds.
            logRaw(into, got);
            info_.portError = 0;
            info_.dataReceived = 1;
            // Cleared before the sentences are checked, so a bad checksum below sets it again for
            // this batch.
            info_.dataError = 0;
        }
        bool sawRmc = false;
        SPNMEASentence sentence;
        while (!isStopRequested() && buffer_.nextSentence(sentence)) {
            if (!sentence.checkChecksum()) {
                info_.dataError = 1;
                continue;
            }
            if (sentence.typeId() == kNmeaRMC) {
                lastRmc = platform::tickCount();
                sawRmc = true;
            }
            parseSentence(sentence);
        }
        if (sawRmc) {
            platform::sleepMs(400);
            continue;
        }
        // The unsigned difference stays right when the tick count wraps. A binary stream brings
        // bytes but no RMC, so after 1200 ms it gets here and the switch to NMEA is tried.
        if (platform::tickCount() - lastRmc > kRmcTimeout) {
            info_.dataError = 1;
            if (buffer_.containsSirfFrame()) switchSirfToNmea();
        }
    }
    return 0;
}

}  // namespace device
