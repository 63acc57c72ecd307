#pragma once

// Waveform output: PCM blocks that the caller keeps alive are prepared,
// queued and played in order; the output tells through its callback when a
// block is done. The numbers of the messages and results are the ones the
// sound player's callers already know.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

using WaveResult = std::uint32_t;
inline constexpr WaveResult kWaveOk = 0;
inline constexpr WaveResult kWaveError = 1;
inline constexpr WaveResult kWaveBadDevice = 2;
inline constexpr WaveResult kWaveNotOpen = 5;  ///< no output open
inline constexpr WaveResult kWaveNoDriver = 6;
inline constexpr WaveResult kWaveBadParameter = 11;
inline constexpr WaveResult kWaveBadFormat = 32;
inline constexpr WaveResult kWaveStillPlaying = 33;
inline constexpr WaveResult kWaveUnprepared = 34;

/// Messages to the callback.
inline constexpr std::uint32_t WOM_OPEN = 0x3BB;
inline constexpr std::uint32_t WOM_CLOSE = 0x3BC;
inline constexpr std::uint32_t WOM_DONE = 0x3BD;

inline constexpr std::uint16_t kWaveFormatPcm = 1;

/// The format of the samples: PCM of 8 or 16 bits, interleaved channels.
struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;
};

/// Header flags.
inline constexpr std::uint32_t kWaveHeaderDone = 0x1;
inline constexpr std::uint32_t kWaveHeaderPrepared = 0x2;
inline constexpr std::uint32_t kWaveHeaderInQueue = 0x10;

/// One block of samples. The bytes belong to the caller and must stay until
/// the block is done.
struct WaveHeader {
    const std::byte* data = nullptr;
    std::uint32_t length = 0;  ///< bytes
    std::uint32_t flags = 0;
};

class WaveOut;
/// Called on the output's own thread (WOM_DONE with the finished header) or
/// on the caller's (WOM_OPEN, WOM_CLOSE with null).
using WaveCallback = void (*)(WaveOut* output, std::uint32_t message, std::uintptr_t instance, WaveHeader* header);

/// An output. Blocks play in the order written; reset() ends every queued
/// block at once (each still gets its WOM_DONE) and close() needs none queued.
class WaveOut {
public:
    virtual ~WaveOut() = default;
    virtual WaveResult open(const WaveFormat& format, WaveCallback callback, std::uintptr_t instance) = 0;
    virtual bool isOpen() const = 0;
    WaveResult prepare(WaveHeader& header);
    WaveResult unprepare(WaveHeader& header);
    virtual WaveResult write(WaveHeader& header) = 0;
    virtual WaveResult reset() = 0;
    virtual WaveResult close() = 0;
    /// Left volume in the low 16 bits, right in the high; 0xFFFF is full.
    /// The volume belongs to this output alone.
    WaveResult setVolume(std::uint32_t volume);
    std::uint32_t volume() const { return volume_; }

protected:
    /// Checks a format that the outputs can play.
    static WaveResult checkFormat(const WaveFormat& format);
    /// Applies the volume to a copy of samples in place.
    void scale(std::byte* data, std::size_t length, const WaveFormat& format) const;

private:
    std::atomic<std::uint32_t> volume_{0xFFFFFFFF};
};

/// The machine's sound card, through ALSA. Opening fails with kWaveNoDriver
/// on a machine without one.
class AlsaWaveOut : public WaveOut {
public:
    AlsaWaveOut() = default;
    ~AlsaWaveOut() override;
    /// The number of sound cards of the machine.
    static std::uint32_t deviceCount();

    WaveResult open(const WaveFormat& format, WaveCallback callback, std::uintptr_t instance) override;
    bool isOpen() const override { return pcm_ != nullptr; }
    WaveResult write(WaveHeader& header) override;
    WaveResult reset() override;
    WaveResult close() override;

private:
    void run();
    void finish(WaveHeader* header);

    void* pcm_ = nullptr;  // snd_pcm_t
    WaveFormat format_;
    WaveCallback callback_ = nullptr;
    std::uintptr_t instance_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<WaveHeader*> queue_;
    bool stopping_ = false;
    bool resetting_ = false;
    bool busy_ = false;
    std::thread worker_;
};

/// The bookkeeping of an output whose every block is done as soon as it is
/// written: the open state, the format and the caller's callback.
class ImmediateWaveOut : public WaveOut {
public:
    bool isOpen() const override { return open_; }
    WaveResult close() override;

    const WaveFormat& format() const { return format_; }

protected:
    /// kWaveError when already open, else what checkFormat says.
    WaveResult checkOpen(const WaveFormat& format) const;
    /// Takes the format and the callback and tells the caller it is open.
    void opened(const WaveFormat& format, WaveCallback callback, std::uintptr_t instance);
    /// kWaveNotOpen or kWaveUnprepared when the block cannot be written now.
    WaveResult checkWrite(const WaveHeader& header) const;
    /// Marks the block done and tells the caller.
    void finished(WaveHeader& header);

private:
    bool open_ = false;
    WaveFormat format_;
    WaveCallback callback_ = nullptr;
    std::uintptr_t instance_ = 0;
};

/// An output that plays nothing and keeps the samples written to it, for
/// tests. A written block is done at once; onWrite runs before that.
class RecordingWaveOut : public ImmediateWaveOut {
public:
    WaveResult open(const WaveFormat& format, WaveCallback callback, std::uintptr_t instance) override;
    WaveResult write(WaveHeader& header) override;
    WaveResult reset() override;

    /// Every byte written, volume applied, in order.
    const std::vector<std::byte>& samples() const { return samples_; }
    std::size_t writes() const { return writes_; }
    std::size_t resets() const { return resets_; }
    std::function<void(const RecordingWaveOut&)> onWrite;

private:
    std::vector<std::byte> samples_;
    std::size_t writes_ = 0;
    std::size_t resets_ = 0;
};

}  // namespace platform
