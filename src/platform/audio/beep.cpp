/*
 * Plays a short sine tone and blocks until it has ended or a time limit has passed. messageBeep
 * takes an output from the installed factory or ALSA, queues one block and waits for onBeepMessage
 * to signal it. One mutex guards the factory and is held for the whole beep, so beeps never
 * overlap and setBeepOutput waits for a running one.
 */
#include "platform/audio/beep.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numbers>
#include <vector>

namespace platform {

namespace {

constexpr double kAmplitude = 0.3 * 32767.0;
constexpr std::uint32_t kRampMilliseconds = 10;
/// How long a beep may take on a card that stalls, beyond its own length.
constexpr std::chrono::milliseconds kGrace{2000};

BeepOutputFactory& beepFactory() {
    static BeepOutputFactory factory;
    return factory;
}

std::mutex& beepMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::byte> beepSamples() {
    const std::uint32_t frames = kBeepSampleRate * kBeepMilliseconds / 1000;
    const std::uint32_t ramp = kBeepSampleRate * kRampMilliseconds / 1000;
    std::vector<std::byte> bytes(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double edge = std::min<std::uint32_t>(i, frames - 1 - i);
        // Fades in and out linearly, since an abrupt edge would click. At 8000 frames a second the
        // ramp is 80 frames, so frame 40 has a gain of 0.5.
        const double gain = edge < ramp ? edge / ramp : 1.0;
        const double phase = 2.0 * std::numbers::pi * kBeepFrequency * i / kBeepSampleRate;
        const auto value = static_cast<std::int16_t>(std::lround(kAmplitude * gain * std::sin(phase)));
        const auto bits = static_cast<std::uint16_t>(value);
        // Low byte first whatever the host order: -2 is stored as FE FF.
        bytes[2 * i] = static_cast<std::byte>(bits & 0xFF);
        bytes[2 * i + 1] = static_cast<std::byte>(bits >> 8);
    }
    return bytes;
}

/// Tells the waiting beep that its block is done.
struct SPBeepWait {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

void onBeepMessage(WaveOut*, std::uint32_t message, std::uintptr_t instance, WaveHeader*) {
    if (message != WOM_DONE) return;
    auto* wait = reinterpret_cast<SPBeepWait*>(instance);
    {
        std::lock_guard lock(wait->mutex);
        wait->finished = true;
    }
    wait->done.notify_all();
}

std::unique_ptr<WaveOut> makeOutput() {
    // An installed factory wins even on a machine without a card; an empty one restores the ALSA
    // path.
    if (beepFactory()) return beepFactory()();
    // Asking ALSA to open a card that is not there fills the error stream; a machine without one is simply quiet.
    if (AlsaWaveOut::deviceCount() == 0) return nullptr;
    return std::make_unique<AlsaWaveOut>();
}

}  // namespace

void setBeepOutput(BeepOutputFactory factory) {
    std::lock_guard lock(beepMutex());
    beepFactory() = std::move(factory);
}

void messageBeep() {
    std::lock_guard lock(beepMutex());
    std::unique_ptr<WaveOut> output = makeOutput();
    if (!output) return;
    WaveFormat format;
    format.formatTag = kWaveFormatPcm;
    format.channels = 1;
    format.samplesPerSec = kBeepSampleRate;
    format.bitsPerSample = 16;
    format.blockAlign = 2;
    format.avgBytesPerSec = kBeepSampleRate * 2;
    SPBeepWait wait;
    if (output->open(format, &onBeepMessage, reinterpret_cast<std::uintptr_t>(&wait)) != kWaveOk) return;
    const std::vector<std::byte> samples = beepSamples();
    WaveHeader header;
    header.data = samples.data();
    header.length = static_cast<std::uint32_t>(samples.size());
    if (output->prepare(header) == kWaveOk && output->write(header) == kWaveOk) {
        std::unique_lock lock(wait.mutex);
        // The predicate also catches a block that finished before the wait began.
        if (!wait.done.wait_for(lock, std::chrono::milliseconds(kBeepMilliseconds) + kGrace,
                                [&] { return wait.finished; })) {
            // reset makes the worker call onBeepMessage, which takes this mutex; holding it here
            // would deadlock both threads.
            lock.unlock();
            output->reset();
        }
    }
    output->unprepare(header);
    // Joins the ALSA worker, so no callback can still be using wait when it goes out of scope.
    output->close();
}

}  // namespace platform
