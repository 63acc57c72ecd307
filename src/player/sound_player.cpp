/*
 * Plays one sound to its end or until the stopping event is set, either an Ogg Vorbis voice file
 * or a WAV entry inside an archive. Both paths set waveFormat, open an output and then repeat one
 * round: take back finished headers, fill and queue free ones, wait briefly on the stopping event.
 * A header with a nonzero length is in flight. The output's thread only sets doneFlags, through
 * waveOutDoneProc; the playing thread does the rest. Headers and flags are shared by the whole
 * process, so one sound can play at a time, after initPlayerState has supplied the devices.
 */
#include "player/sound_player.h"

#include <tremor/ivorbisfile.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "base/io/mfs_file.h"
#include "base/text/code_page.h"
#include "platform/audio/file_wave_out.h"
#include "platform/os/device.h"
#include "platform/os/path.h"
#include "player/voice_scrambler.h"

namespace player {

using platform::WaveHeader;

namespace {

// Shared with the output's callback, which runs on the output's thread.
platform::Event stoppingEvent;
std::array<WaveHeader, kWaveHeaders> headers;
std::array<std::atomic<std::uint32_t>, kWaveHeaders> doneFlags;

constexpr std::size_t kEntryNameBytes = 510;

bool isVoiceFile(std::u16string_view path) {
    const std::size_t at = path.find(u"mva");
    return at != std::u16string_view::npos && at + 3 == path.size();
}

// The wait also paces the playing loops, which would otherwise spin while the output works through
// its blocks.
bool stopRequested(std::uint32_t pollMs) { return stoppingEvent.wait(pollMs) == platform::WAIT_OBJECT_0; }

// Needs waveFormat filled in. Makes a fresh output for each try and keeps the first that accepts
// the format; one already open is kept as it is.
bool openWaveOut(SPPlayerState& state) {
    if (state.waveOut) return true;
    const std::uint32_t devices = state.devices.count ? state.devices.count() : 0;
    for (std::uint32_t i = 0; i < devices; ++i) {
        std::unique_ptr<platform::WaveOut> output = state.devices.make();
        if (output && output->open(state.waveFormat, waveOutDoneProc, 0) == platform::kWaveOk) {
            state.waveOut = std::move(output);
            return true;
        }
    }
    return false;
}

void closeWaveOut(SPPlayerState& state) {
    if (state.waveOut) state.waveOut->close();
    state.waveOut.reset();
    state.headerShift = 0;
    state.dataOffset = 0;
}

// Gives the headers that the output finished back to the free pool.
void reclaimDone(SPPlayerState& state, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // Reading and clearing in one atomic step means that a report arriving from the output's
        // thread is neither lost nor counted twice.
        if (doneFlags[i].exchange(0) == 0) continue;
        state.waveOut->unprepare(headers[i]);
        headers[i] = {};
    }
}

// Ends every queued block at once and frees all headers.
void abandonQueued(SPPlayerState& state, std::size_t count) {
    state.waveOut->reset();
    for (std::size_t i = 0; i < count; ++i) {
        if (headers[i].length != 0) state.waveOut->unprepare(headers[i]);
        headers[i] = {};
        // The reset may have reported these blocks as done, and a leftover flag would free the
        // next block put in this header too early.
        doneFlags[i] = 0;
    }
}

bool anyQueued(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (headers[i].length != 0) return true;
    return false;
}

bool queueBlock(SPPlayerState& state, std::size_t index, const std::uint8_t* data, std::uint32_t length) {
    // The header points at the caller's bytes, so they must stay unchanged until the block is
    // done. On a refusal the length stays set, which lets abandonQueued unprepare the header.
    headers[index] = {reinterpret_cast<const std::byte*>(data), length, 0};
    return state.waveOut->prepare(headers[index]) == platform::kWaveOk &&
           state.waveOut->write(headers[index]) == platform::kWaveOk;
}

int closeCallback(void* file) { return std::fclose(static_cast<std::FILE*>(file)); }
long tellCallback(void* file) { return std::ftell(static_cast<std::FILE*>(file)); }

void playVoiceFile(SPPlayerState& state, std::u16string_view path) {
    std::filesystem::path host;
    if (platform::paths().toHost(path, host) != 0) return;
    std::FILE* file = std::fopen(host.c_str(), "rb");
    if (file == nullptr) return;
    OggVorbis_File decoder;
    const ov_callbacks callbacks = {mvaReadCallback, mvaSeekCallback, closeCallback, tellCallback};
    if (ov_open_callbacks(file, &decoder, nullptr, 0, callbacks) < 0) {
        // vorbisfile does not take over the file when opening fails; after a success ov_clear
        // closes it through closeCallback.
        std::fclose(file);
        return;
    }
    const vorbis_info* info = ov_info(&decoder, -1);
    if (info == nullptr || info->channels <= 0 || info->rate <= 0) {
        ov_clear(&decoder);
        return;
    }
    const auto channels = static_cast<std::uint16_t>(info->channels);
    const auto rate = static_cast<std::uint32_t>(info->rate);
    // Decoded samples are 16 bits wide, so stereo at 44100 gives 4 bytes per frame and 176400
    // bytes per second.
    state.waveFormat = {platform::kWaveFormatPcm,
                        channels,
                        rate,
                        rate * channels * 2u,
                        static_cast<std::uint16_t>(channels * 2),
                        16,
                        0};
    if (!openWaveOut(state)) {
        ov_clear(&decoder);
        return;
    }

    // Each header has its own slice, so a free header means a slice that the output no longer
    // reads.
    std::vector<std::uint8_t> pcm(kWaveHeaders * kPcmBufferBytes);
    bool decoding = true;
    int bitstream = 0;
    for (;;) {
        reclaimDone(state, kWaveHeaders);
        std::array<std::uint32_t, kWaveHeaders> got{};
        for (std::size_t i = 0; decoding && i < kWaveHeaders; ++i) {
            if (headers[i].length != 0) continue;
            // A read may bring less than a full slice, so the real length is kept; 0 at the end of
            // the stream leaves the header free.
            long n = ov_read(&decoder, reinterpret_cast<char*>(&pcm[i * kPcmBufferBytes]), kPcmBufferBytes, &bitstream);
            if (n == OV_HOLE || n == OV_EBADLINK) n = 0;
            if (n < 0) {
                // A stream that cannot be decoded further ends where it broke.
                decoding = false;
                // Blocks queued earlier still play out, because the outer loop goes on until no
                // header is in flight.
                break;
            }
            got[i] = static_cast<std::uint32_t>(n);
        }
        bool queued = true;
        for (std::size_t i = 0; queued && i < kWaveHeaders; ++i)
            if (got[i] != 0) queued = queueBlock(state, i, &pcm[i * kPcmBufferBytes], got[i]);
        // A block the output refused would never be reported done.
        if (!queued || stopRequested(kVoiceStopPollMs)) {
            abandonQueued(state, kWaveHeaders);
            break;
        }
        if (!anyQueued(kWaveHeaders)) break;
    }
    closeWaveOut(state);
    ov_clear(&decoder);
}

std::uint16_t read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t read32(const std::uint8_t* p) {
    // The top byte is widened first: shifted as an int, a value of 128 or more would overflow into
    // the sign.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void playArchiveBlocks(SPPlayerState& state) {
    const std::uint32_t size = state.entrySize;
    const std::uint8_t* entry = state.entryData;
    // The chunks must lie inside the entry; a damaged one plays nothing.
    if (size < 8 || state.dataOffset > size - 8) return;
    const std::uint32_t samplesAt = state.dataOffset + 8;
    // The chunk's stated length is cut to what the entry really holds: a claim of 5000 with 1000
    // bytes left plays 1000.
    const std::uint32_t dataSize = std::min(read32(entry + state.dataOffset + 4), size - samplesAt);
    const platform::WaveFormat& format = state.waveFormat;
    if (format.blockAlign == 0) return;
    // Two seconds of sound, rounded down to whole frames: 11025 bytes per second with a blockAlign
    // of 4 gives 22050 / 4 = 5512 frames, so 22048 bytes.
    const std::uint32_t blockSize = (2 * format.avgBytesPerSec / format.blockAlign) * format.blockAlign;
    if (blockSize == 0) return;
    if (!openWaveOut(state)) return;

    // With blocks of 352800, 800000 bytes make two full blocks and a remainder of 94400, which
    // goes out last.
    std::uint32_t fullBlocks = dataSize / blockSize;
    std::uint32_t remainder = dataSize % blockSize;
    std::uint32_t position = samplesAt;
    auto nextLength = [&] { return fullBlocks > 0 ? blockSize : remainder; };
    auto consume = [&] {
        if (fullBlocks > 0)
            --fullBlocks;
        else
            remainder = 0;
        position += blockSize;
    };
    for (;;) {
        reclaimDone(state, 2);
        bool queued = true;
        for (std::size_t i = 0; queued && i < 2; ++i) {
            if (headers[i].length != 0 || nextLength() == 0) continue;
            queued = queueBlock(state, i, entry + position, nextLength());
            consume();
        }
        if (!queued || stopRequested(kArchiveStopPollMs)) {
            abandonQueued(state, 2);
            break;
        }
        if (nextLength() == 0 && !anyQueued(2)) break;
    }
    closeWaveOut(state);
}

void playArchiveEntry(SPPlayerState& state, std::u16string_view path, std::u16string_view entryName) {
    base::CPMFSMappedFile archive;
    const std::u16string archivePath(path);
    if (base::failed(archive.open(archivePath.c_str(), kArchiveBaseOffset))) return;
    const std::u16string wideName(entryName);
    char name[kEntryNameBytes + 1] = {};
    base::wideToAnsi(name, wideName.c_str(), static_cast<int>(kEntryNameBytes));
    // The conversion may fill 510 bytes and the buffer has 511, so the end mark has room even
    // then.
    name[kEntryNameBytes] = 0;
    if (base::failed(archive.readByName(name, &state.entryData, &state.entrySize))) {
        base::ignoreResult(archive.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
        return;
    }
    playWavEntry(state, state.entryData, state.entrySize);
    // Queued blocks point straight into the entry's bytes, so the archive is closed only after
    // playWavEntry has closed the output.
    base::ignoreResult(archive.close(),
                       "closing a file that was only read, or whose writes were checked, loses nothing");
}

}  // namespace

void playWavEntry(SPPlayerState& state, const std::uint8_t* entry, std::uint32_t size) {
    state.entryData = entry;
    state.entrySize = size;
    const WavLayout layout = locateWavChunks(entry, size);
    state.headerShift = layout.headerShift;
    state.dataOffset = layout.dataOffset;
    // The format's 16 bytes must lie inside the entry.
    if (size >= 36 && state.headerShift <= size - 36) {
        // The format fields start 20 bytes after the shift, behind the RIFF header and the chunk's
        // own name and length; with their 16 bytes that makes the 36 tested above.
        const std::uint8_t* f = entry + state.headerShift + 20;
        state.waveFormat = {read16(f), read16(f + 2), read32(f + 4), read32(f + 8), read16(f + 12), read16(f + 14), 0};
        playArchiveBlocks(state);
    }
    closeWaveOut(state);
}

WaveDevices soundCards() {
    // A device without a sound card plays into the file that its device.ini names, when it names one.
    const platform::Device* device = platform::currentDevice();
    if (platform::AlsaWaveOut::deviceCount() == 0 && device && device->soundOutput()) {
        const std::filesystem::path file = *device->soundOutput();
        return {[] { return 1u; }, [file] { return std::make_unique<platform::FileWaveOut>(file); }};
    }
    return {platform::AlsaWaveOut::deviceCount, [] { return std::make_unique<platform::AlsaWaveOut>(); }};
}

void initPlayerState(SPPlayerState& state, WaveDevices devices) {
    state.playingEvent.close();
    state.mufflingOnEvent.close();
    state.mufflingOffEvent.close();
    state.waveOut.reset();
    state.waveFormat = {};
    state.entrySize = 0;
    state.headerShift = 0;
    state.dataOffset = 0;
    state.entryData = nullptr;
    state.devices = std::move(devices);
    // These belong to the process, not to `state`, so initialising any state clears them for a
    // sound that is still playing too.
    for (std::size_t i = 0; i < kWaveHeaders; ++i) {
        headers[i] = {};
        doneFlags[i] = 0;
    }
}

// Searches byte by byte instead of following chunk lengths. headerShift tells how far "fmt" lies
// beyond its usual offset 12: found at 24 it is 12, and the search for "data" then starts at 46.
WavLayout locateWavChunks(const std::uint8_t* entry, std::uint32_t size) {
    WavLayout layout;
    if (size < 4) return layout;
    if (size - 3 > 12) {
        for (std::uint32_t at = 12; at < size - 3; ++at) {
            if (std::memcmp(entry + at, "fmt", 3) == 0) {
                layout.headerShift = at - 12;
                break;
            }
        }
    }
    for (std::uint32_t at = layout.headerShift + 34; size >= 4 && at < size - 4; ++at) {
        if (std::memcmp(entry + at, "data", 4) == 0) {
            layout.dataOffset = at;
            break;
        }
    }
    return layout;
}

void waveOutDoneProc(platform::WaveOut*, std::uint32_t message, std::uintptr_t, platform::WaveHeader* header) {
    if (message != platform::WOM_DONE) return;
    // Headers are told apart by address, so the output must hand back the same WaveHeader object
    // that queueBlock gave it.
    for (std::size_t i = 0; i < kWaveHeaders; ++i)
        if (&headers[i] == header) doneFlags[i] = 1;
}

std::size_t mvaReadCallback(void* buffer, std::size_t size, std::size_t count, void* file) {
    const std::size_t items = std::fread(buffer, size, count, static_cast<std::FILE*>(file));
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    // Each byte is converted alone, without its position, so reads after a seek need no extra
    // state.
    for (std::size_t i = 0; i < items * size; ++i) bytes[i] = unscrambleVoiceByte(bytes[i]);
    return items;
}

int mvaSeekCallback(void* file, std::int64_t offset, int origin) {
    if (file == nullptr) return -1;
    return std::fseek(static_cast<std::FILE*>(file), static_cast<std::int32_t>(offset), origin);
}

void playFile(SPPlayerState& state, std::u16string_view path, std::u16string_view entryName) {
    const bool voice = isVoiceFile(path);
    state.mufflingOnEvent.create(kMufflingOnEvent, true, false);
    state.mufflingOffEvent.create(kMufflingOffEvent, true, false);
    // Must be created before playing starts, as stopRequested waits on it in each round.
    stoppingEvent.create(kStoppingEvent, true, false);
    state.playingEvent.create(kPlayingEvent, true, false);
    // Signals only when the event had already been made elsewhere; otherwise it is just created.
    if (state.playingEvent.alreadyExisted()) state.playingEvent.set();

    if (voice)
        playVoiceFile(state, path);
    else
        playArchiveEntry(state, path, entryName);

    state.playingEvent.close();
    stoppingEvent.close();
    state.mufflingOnEvent.close();
    state.mufflingOffEvent.close();
}

}  // namespace player
