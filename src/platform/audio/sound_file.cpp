/*
 * Plays one WAV file at a time on a thread of its own. playSoundFile() loads and parses the file,
 * stops the previous sound, picks an output and starts a thread in play(), which writes the
 * samples as a single block and waits for the callback to report it done. The process-wide Player
 * keeps the current sound and the factory under its mutex, while a Playing has a second mutex for
 * its finished flag. A Playing must outlive its thread, so stop() joins before it lets the object
 * go.
 */
#include "platform/audio/sound_file.h"

#include "platform/os/file.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

// Click sounds are small; a larger file is no sound of this kind.
constexpr std::uint64_t kMaxFileBytes = 16u << 20;
// Added to the computed length of a sound before play() gives up waiting and resets the output.
constexpr std::chrono::milliseconds kGrace{2000};

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
bool tagAt(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
    return b[at] == tag[0] && b[at + 1] == tag[1] && b[at + 2] == tag[2] && b[at + 3] == tag[3];
}

/// One sound playing: its bytes, its output and the thread that waits for its end.
struct Playing {
    // samples points into this buffer, so it must not be resized once parsed.
    std::vector<std::uint8_t> bytes;
    std::span<const std::uint8_t> samples;
    WaveFormat format;
    std::unique_ptr<WaveOut> output;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread waiter;
};

struct Player {
    std::mutex mutex;
    BeepOutputFactory factory;
    std::unique_ptr<Playing> current;

    // Runs at program exit; destroying a thread that is still joinable would terminate the
    // process.
    ~Player() { stop(); }
    void stop() {
        // The sound is taken out under the lock but reset and joined outside it, so that waiting
        // for the thread does not hold up other users of the player. The reset comes before the
        // join to cut the playing short.
        std::unique_ptr<Playing> old;
        {
            std::lock_guard lock(mutex);
            old = std::move(current);
        }
        if (!old) return;
        if (old->output) old->output->reset();
        if (old->waiter.joinable()) old->waiter.join();
    }
};

Player& player() {
    static Player instance;
    return instance;
}

void onSoundMessage(WaveOut*, std::uint32_t message, std::uintptr_t instance, WaveHeader*) {
    if (message != WOM_DONE) return;
    auto* playing = reinterpret_cast<Playing*>(instance);
    {
        // Set under the mutex so that the waiter cannot miss the wake-up between testing the flag
        // and going to sleep.
        std::lock_guard lock(playing->mutex);
        playing->finished = true;
    }
    playing->done.notify_all();
}

void play(Playing* playing) {
    WaveOut& output = *playing->output;
    if (output.open(playing->format, &onSoundMessage, reinterpret_cast<std::uintptr_t>(playing)) != kWaveOk) return;
    WaveHeader header;
    header.data = reinterpret_cast<const std::byte*>(playing->samples.data());
    header.length = static_cast<std::uint32_t>(playing->samples.size());
    // An immediate output calls back from inside write(), before the wait begins; the flag is then
    // already set and the wait ends at once. The mutex must not be held here for that reason.
    if (output.prepare(header) == kWaveOk && output.write(header) == kWaveOk) {
        // For 22050 bytes at 44100 bytes a second the length is 500 ms, so the wait gives up after
        // 2500 ms.
        const auto length = std::chrono::milliseconds(
            playing->format.avgBytesPerSec ? 1000ull * header.length / playing->format.avgBytesPerSec : 0);
        std::unique_lock lock(playing->mutex);
        if (!playing->done.wait_for(lock, length + kGrace, [&] { return playing->finished; })) {
            // The reset can bring a WOM_DONE, whose handler takes this mutex, so it is released
            // first.
            lock.unlock();
            output.reset();
        }
    }
    output.unprepare(header);
    output.close();
}

}  // namespace

bool parseWave(std::span<const std::uint8_t> bytes, WaveFormat& format, std::span<const std::uint8_t>& samples) {
    samples = {};
    if (bytes.size() < 12 || !tagAt(bytes, 0, "RIFF") || !tagAt(bytes, 8, "WAVE")) return false;
    bool haveFormat = false;
    std::size_t at = 12;
    while (bytes.size() - at >= 8) {
        const std::uint32_t size = le32(bytes, at + 4);
        const std::size_t body = at + 8;
        // Compared by subtraction so that a huge size cannot wrap the sum.
        if (size > bytes.size() - body) return false;
        if (tagAt(bytes, at, "fmt ")) {
            if (size < 16) return false;
            format.formatTag = le16(bytes, body);
            format.channels = le16(bytes, body + 2);
            format.samplesPerSec = le32(bytes, body + 4);
            format.avgBytesPerSec = le32(bytes, body + 8);
            format.blockAlign = le16(bytes, body + 12);
            format.bitsPerSample = le16(bytes, body + 14);
            format.extraSize = 0;
            haveFormat = true;
        } else if (tagAt(bytes, at, "data")) {
            // The format must come before the samples. The first data chunk ends the search, so
            // nothing after it is looked at.
            if (!haveFormat || format.formatTag != kWaveFormatPcm) return false;
            samples = bytes.subspan(body, size);
            return true;
        }
        at = body + size + (size & 1u);  // chunks are padded to even sizes
        // Keeps the unsigned subtraction in the loop condition from wrapping. A chunk of 5 bytes
        // moves on by 8 + 5 + 1 = 14.
        if (at > bytes.size()) return false;
    }
    return false;
}

void setSoundFileOutput(BeepOutputFactory factory) {
    std::lock_guard lock(player().mutex);
    player().factory = std::move(factory);
}

void stopSoundFile() { player().stop(); }

bool playSoundFile(const std::u16string& path) {
    auto playing = std::make_unique<Playing>();
    File file;
    std::uint64_t size = 0;
    if (file.open(path, FileAccess::Read, FileDisposition::OpenExisting) || file.size(size) || size > kMaxFileBytes)
        return false;
    playing->bytes.resize(static_cast<std::size_t>(size));
    std::uint32_t done = 0;
    // An empty file skips the read and is turned down by parseWave.
    if (size && (file.read(playing->bytes.data(), static_cast<std::uint32_t>(size), done) || done != size))
        return false;
    if (!parseWave(playing->bytes, playing->format, playing->samples)) return false;

    // Done only after the new file has parsed, so a bad file leaves the current sound playing.
    stopSoundFile();  // a new sound ends the one before
    Player& state = player();
    std::lock_guard lock(state.mutex);
    // The factory runs with the player locked, so it must not call the functions here that take
    // that lock. If it answers null the call fails; the sound card is not tried instead.
    if (state.factory) {
        playing->output = state.factory();
    } else if (AlsaWaveOut::deviceCount() > 0) {
        playing->output = std::make_unique<AlsaWaveOut>();
    }
    if (!playing->output) return false;
    Playing* raw = playing.get();
    // The thread gets the bare pointer, which stays valid when ownership moves into current.
    playing->waiter = std::thread([raw] { play(raw); });
    state.current = std::move(playing);
    return true;
}

}  // namespace platform
