#pragma once

// What the sound tests share: small WAV files made byte by byte, and outputs
// that keep what they are given instead of playing it.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/wave_out.h"
#include "platform/os/clock.h"
#include "platform/os/event.h"

namespace soundtest {

inline void putU16(std::string& out, std::uint32_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}
inline void putU32(std::string& out, std::uint32_t v) {
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}

/// A PCM WAV file of 16-bit mono samples whose data chunk holds `dataBytes` bytes, each the low byte of its index
/// plus `seed`; `extraChunk` lies between "fmt " and "data".
inline std::string waveFile(std::uint32_t samplesPerSec, std::uint32_t dataBytes, char seed = 0,
                            const std::string& extraChunk = {}) {
    std::string body = "WAVE";
    body += "fmt ";
    putU32(body, 16);
    putU16(body, 1);
    putU16(body, 1);
    putU32(body, samplesPerSec);
    putU32(body, samplesPerSec * 2);
    putU16(body, 2);
    putU16(body, 16);
    body += extraChunk;
    body += "data";
    putU32(body, dataBytes);
    for (std::uint32_t i = 0; i < dataBytes; ++i) body.push_back(char(i + std::uint32_t(seed)));
    std::string file = "RIFF";
    putU32(file, static_cast<std::uint32_t>(body.size()));
    return file + body;
}

/// One block the output was given: when (on the clock) and how many bytes, with its first byte.
struct SPWrite {
    std::uint64_t atMs;
    std::uint32_t length;
    std::uint8_t firstByte;
};

/// Plays in clock time: each block moves the clock on by its length at the format's byte rate before it is
/// reported done. A block of `holdLength` bytes is kept playing until the output is reset.
class ClockedWaveOut : public platform::WaveOut {
public:
    struct Log {
        std::mutex lock;
        std::vector<SPWrite> writes;
        std::size_t resets = 0;
        std::uint32_t holdLength = 0;
        platform::Event held;  ///< set when a held block arrives
    };
    explicit ClockedWaveOut(Log& log, platform::ManualClock& clock) : log_(log), clock_(clock) {}

    platform::WaveResult open(const platform::WaveFormat& format, platform::WaveCallback callback,
                              std::uintptr_t instance) override {
        if (open_) return platform::kWaveError;
        if (const auto r = checkFormat(format); r != platform::kWaveOk) return r;
        format_ = format;
        callback_ = callback;
        instance_ = instance;
        open_ = true;
        return platform::kWaveOk;
    }
    bool isOpen() const override { return open_; }
    platform::WaveResult write(platform::WaveHeader& header) override {
        if (!open_) return platform::kWaveNotOpen;
        {
            std::lock_guard guard(log_.lock);
            log_.writes.push_back(
                {clock_.monotonicMs(), header.length, header.length ? std::uint8_t(header.data[0]) : std::uint8_t(0)});
        }
        if (log_.holdLength != 0 && header.length == log_.holdLength) {
            held_ = &header;
            log_.held.set();
            return platform::kWaveOk;
        }
        clock_.advance(std::uint64_t(header.length) * 1000 / format_.avgBytesPerSec);
        header.flags |= platform::kWaveHeaderDone;
        if (callback_) callback_(this, platform::WOM_DONE, instance_, &header);
        return platform::kWaveOk;
    }
    platform::WaveResult reset() override {
        {
            std::lock_guard guard(log_.lock);
            ++log_.resets;
        }
        if (held_) {
            held_->flags |= platform::kWaveHeaderDone;
            auto* header = held_;
            held_ = nullptr;
            if (callback_) callback_(this, platform::WOM_DONE, instance_, header);
        }
        return platform::kWaveOk;
    }
    platform::WaveResult close() override {
        open_ = false;
        return platform::kWaveOk;
    }

private:
    Log& log_;
    platform::ManualClock& clock_;
    bool open_ = false;
    platform::WaveFormat format_;
    platform::WaveCallback callback_ = nullptr;
    std::uintptr_t instance_ = 0;
    platform::WaveHeader* held_ = nullptr;
};

}  // namespace soundtest
