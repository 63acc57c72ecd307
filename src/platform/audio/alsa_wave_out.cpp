/*
 * Plays queued PCM blocks through ALSA on a worker thread and reports progress through a callback.
 * write appends a header to the queue, and run takes the front one, feeds it to the device in
 * small chunks and hands it back through finish. The queue and the stop and reset flags are shared
 * under mutex_; wake_ rouses the worker and idle_ tells reset that it has answered.
 */
#include <alsa/asoundlib.h>

#include <algorithm>
#include <vector>

#include "platform/audio/wave_out.h"

namespace platform {

namespace {

snd_pcm_t* handle(void* pcm) { return static_cast<snd_pcm_t*>(pcm); }

// Frames written in one go, so that a reset is noticed soon.
constexpr snd_pcm_uframes_t kChunkFrames = 1024;
constexpr unsigned kLatencyMicroseconds = 200000;

}  // namespace

AlsaWaveOut::~AlsaWaveOut() {
    if (isOpen()) {
        // Empties the queue first, because close refuses while a header is queued and would then
        // leave the worker unjoined.
        reset();
        close();
    }
}

std::uint32_t AlsaWaveOut::deviceCount() {
    std::uint32_t count = 0;
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) ++count;
    return count;
}

WaveResult AlsaWaveOut::open(const WaveFormat& format, WaveCallback callback, std::uintptr_t instance) {
    if (isOpen()) return kWaveError;
    if (const WaveResult r = checkFormat(format); r != kWaveOk) return r;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return kWaveNoDriver;
    const snd_pcm_format_t sampleFormat = format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    if (snd_pcm_set_params(pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels, format.samplesPerSec, 1,
                           kLatencyMicroseconds) < 0) {
        snd_pcm_close(pcm);
        return kWaveBadFormat;
    }
    pcm_ = pcm;
    format_ = format;
    callback_ = callback;
    instance_ = instance;
    stopping_ = false;
    resetting_ = false;
    // Started last, since the worker reads pcm_, format_ and the flags set above.
    worker_ = std::thread([this] { run(); });
    if (callback_) callback_(this, WOM_OPEN, instance_, nullptr);
    return kWaveOk;
}

WaveResult AlsaWaveOut::write(WaveHeader& header) {
    if (!isOpen()) return kWaveNotOpen;
    if (!(header.flags & kWaveHeaderPrepared)) return kWaveUnprepared;
    {
        std::lock_guard lock(mutex_);
        header.flags = (header.flags & ~kWaveHeaderDone) | kWaveHeaderInQueue;
        // The queue holds a pointer, so the header and its data must stay alive until the header
        // is marked done.
        queue_.push_back(&header);
    }
    wake_.notify_all();
    return kWaveOk;
}

// Called by the worker with mutex_ held, so the callback must not wait for the worker.
void AlsaWaveOut::finish(WaveHeader* header) {
    header->flags = (header->flags & ~kWaveHeaderInQueue) | kWaveHeaderDone;
    if (callback_) callback_(this, WOM_DONE, instance_, header);
}

void AlsaWaveOut::run() {
    std::vector<std::byte> chunk;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || resetting_ || !queue_.empty(); });
        if (resetting_) {
            snd_pcm_drop(handle(pcm_));
            // A dropped stream has to be prepared again before it accepts more frames.
            snd_pcm_prepare(handle(pcm_));
            while (!queue_.empty()) {
                WaveHeader* header = queue_.front();
                queue_.pop_front();
                finish(header);
            }
            resetting_ = false;
            idle_.notify_all();
            continue;
        }
        if (stopping_) break;
        WaveHeader* header = queue_.front();
        busy_ = true;
        lock.unlock();
        const std::size_t frameBytes = format_.blockAlign;
        std::size_t at = 0;
        // Cuts off a trailing partial frame: with 4-byte frames, a length of 1003 plays 1000
        // bytes.
        const std::size_t usable = header->length / frameBytes * frameBytes;
        bool interrupted = false;
        while (at < usable) {
            {
                std::lock_guard check(mutex_);
                if (resetting_ || stopping_) {
                    // The header stays at the front of the queue, so the reset branch above
                    // finishes it along with the rest.
                    interrupted = true;
                    break;
                }
            }
            const std::size_t bytes = std::min<std::size_t>(usable - at, kChunkFrames * frameBytes);
            // Scaling works on a copy, so the caller's samples stay unchanged and a chunk sent
            // again after a short write is not scaled twice.
            chunk.assign(header->data + at, header->data + at + bytes);
            scale(chunk.data(), chunk.size(), format_);
            const snd_pcm_sframes_t written = snd_pcm_writei(handle(pcm_), chunk.data(), bytes / frameBytes);
            if (written < 0) {
                // After a recovered underrun or suspend the same chunk is retried. If recovery
                // fails the rest of the block is dropped, but the header is still finished.
                if (snd_pcm_recover(handle(pcm_), static_cast<int>(written), 1) < 0) break;
                continue;
            }
            at += static_cast<std::size_t>(written) * frameBytes;
        }
        lock.lock();
        busy_ = false;
        if (!interrupted) {
            queue_.pop_front();
            finish(header);
        }
    }
}

WaveResult AlsaWaveOut::reset() {
    if (!isOpen()) return kWaveNotOpen;
    std::unique_lock lock(mutex_);
    resetting_ = true;
    wake_.notify_all();
    // The worker clears the flag after finishing the queued headers, so their WOM_DONE calls have
    // returned by now.
    idle_.wait(lock, [this] { return !resetting_; });
    return kWaveOk;
}

WaveResult AlsaWaveOut::close() {
    if (!isOpen()) return kWaveNotOpen;
    {
        std::lock_guard lock(mutex_);
        // A playing header remains queued until its last chunk is handed over, so this check
        // covers it too.
        if (!queue_.empty()) return kWaveStillPlaying;
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
    // A block is done once ALSA has accepted its frames; draining lets those still buffered be
    // heard.
    snd_pcm_drain(handle(pcm_));
    snd_pcm_close(handle(pcm_));
    pcm_ = nullptr;
    if (callback_) callback_(this, WOM_CLOSE, instance_, nullptr);
    return kWaveOk;
}

}  // namespace platform
