/*
 * Holds the checks, header flags and volume scaling that outputs share, and the base for outputs
 * that finish a block inside write(). There, a derived open() calls checkOpen(), sets itself up
 * and then calls opened(); a derived write() calls checkWrite(), consumes the bytes and then calls
 * finished(). Callbacks on that path run on the caller's thread before the call returns. Its open
 * state has no lock; only the volume is atomic.
 */
#include "platform/audio/wave_out.h"

#include <algorithm>
#include <cstring>

namespace platform {

WaveResult WaveOut::prepare(WaveHeader& header) {
    if (!isOpen()) return kWaveNotOpen;
    if (header.data == nullptr || header.length == 0) return kWaveBadParameter;
    // Clearing the done flag lets a header that has been played be prepared and used again.
    header.flags = (header.flags & ~kWaveHeaderDone) | kWaveHeaderPrepared;
    return kWaveOk;
}

WaveResult WaveOut::unprepare(WaveHeader& header) {
    if (header.flags & kWaveHeaderInQueue) return kWaveStillPlaying;
    header.flags &= ~kWaveHeaderPrepared;
    return kWaveOk;
}

WaveResult WaveOut::setVolume(std::uint32_t volume) {
    volume_ = volume;
    return kWaveOk;
}

WaveResult WaveOut::checkFormat(const WaveFormat& format) {
    if (format.formatTag != kWaveFormatPcm) return kWaveBadFormat;
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return kWaveBadFormat;
    if (format.channels == 0 || format.channels > 8 || format.samplesPerSec == 0) return kWaveBadFormat;
    // Stereo at 16 bits must say 2 * 16 / 8 = 4. The average byte rate is not checked.
    if (format.blockAlign != format.channels * format.bitsPerSample / 8) return kWaveBadFormat;
    return kWaveOk;
}

void WaveOut::scale(std::byte* data, std::size_t length, const WaveFormat& format) const {
    // Read once, so that a change from another thread cannot split a block between two volumes.
    const std::uint32_t volume = volume_;
    if (volume == 0xFFFFFFFF) return;
    const std::uint32_t left = volume & 0xFFFF;
    const std::uint32_t right = volume >> 16;
    const std::size_t bytes = format.bitsPerSample / 8;
    for (std::size_t at = 0, sample = 0; at + bytes <= length; at += bytes, ++sample) {
        // Samples are counted from the start of data, so a stereo block has to begin with a left
        // sample. Other channel counts use the left volume throughout.
        const std::uint32_t gain = (format.channels == 2 && sample % 2 == 1) ? right : left;
        if (bytes == 2) {
            std::int16_t v;
            std::memcpy(&v, data + at, 2);
            // The product fits in 32 bits even at the extreme, -32768 * 65535 = -2147450880. At a
            // gain of 0x8000 a sample of 1000 becomes 500.
            v = static_cast<std::int16_t>(static_cast<std::int32_t>(v) * static_cast<std::int32_t>(gain) / 0xFFFF);
            std::memcpy(data + at, &v, 2);
        } else {
            // 8-bit samples are unsigned around 128: at a gain of 0x8000, 228 is centred to 100,
            // scaled to 50 and stored as 178.
            const std::int32_t centred = std::to_integer<std::int32_t>(data[at]) - 128;
            data[at] = static_cast<std::byte>(centred * static_cast<std::int32_t>(gain) / 0xFFFF + 128);
        }
    }
}

WaveResult ImmediateWaveOut::checkOpen(const WaveFormat& format) const {
    if (open_) return kWaveError;
    return checkFormat(format);
}

void ImmediateWaveOut::opened(const WaveFormat& format, WaveCallback callback, std::uintptr_t instance) {
    format_ = format;
    callback_ = callback;
    instance_ = instance;
    open_ = true;
    // Called last, so that the callback already finds the output open.
    if (callback_) callback_(this, WOM_OPEN, instance_, nullptr);
}

WaveResult ImmediateWaveOut::checkWrite(const WaveHeader& header) const {
    if (!open_) return kWaveNotOpen;
    if (!(header.flags & kWaveHeaderPrepared)) return kWaveUnprepared;
    return kWaveOk;
}

void ImmediateWaveOut::finished(WaveHeader& header) {
    header.flags |= kWaveHeaderDone;
    if (callback_) callback_(this, WOM_DONE, instance_, &header);
}

WaveResult ImmediateWaveOut::close() {
    if (!open_) return kWaveNotOpen;
    // Cleared before the callback, which therefore sees isOpen() as false.
    open_ = false;
    if (callback_) callback_(this, WOM_CLOSE, instance_, nullptr);
    return kWaveOk;
}

WaveResult RecordingWaveOut::open(const WaveFormat& format, WaveCallback callback, std::uintptr_t instance) {
    if (const WaveResult r = checkOpen(format); r != kWaveOk) return r;
    opened(format, callback, instance);
    return kWaveOk;
}

WaveResult RecordingWaveOut::write(WaveHeader& header) {
    if (const WaveResult r = checkWrite(header); r != kWaveOk) return r;
    // An index rather than a pointer, since the insert may move the buffer.
    const std::size_t at = samples_.size();
    samples_.insert(samples_.end(), header.data, header.data + header.length);
    scale(samples_.data() + at, header.length, format());
    ++writes_;
    if (onWrite) onWrite(*this);
    finished(header);
    return kWaveOk;
}

WaveResult RecordingWaveOut::reset() {
    if (!isOpen()) return kWaveNotOpen;
    ++resets_;
    return kWaveOk;
}

}  // namespace platform
