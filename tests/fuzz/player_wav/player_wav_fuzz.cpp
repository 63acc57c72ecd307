// WAV entries of any bytes: the player reads chunks and samples only inside
// the entry and plays at most what it holds.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "player/sound_player.h"

// Plays one in-memory entry through a player whose output is a recording stub, then compares what
// the stub recorded with the size of the entry. Part of the inputs first have a header patched
// over their own bytes, and the rest reach the player as they came. The recorder reports through a
// callback into a local counter, which the final check reads.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::uint8_t> entry(data, data + size);
    // Most inputs get a playable header, so that the block loop is reached.
    if (entry.size() >= 48 && (entry[0] & 1)) {
        // The size test of 48 covers every write below, the last of which ends at offset 39.
        std::memcpy(entry.data() + 12, "fmt ", 4);
        const std::uint16_t channels = 1 + entry[1] % 2;
        const std::uint16_t bits = (entry[2] & 1) ? 16 : 8;
        const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
        // A rate of at most 64 and an align of at most 4 give at most 256 bytes per second, so the
        // upper halves of both 32-bit fields, at 26 and 30, are zero.
        const std::uint32_t rate = 1 + entry[3] % 64;
        auto put16 = [&](std::size_t at, std::uint16_t v) {
            entry[at] = static_cast<std::uint8_t>(v);
            entry[at + 1] = static_cast<std::uint8_t>(v >> 8);
        };
        put16(20, 1);
        put16(22, channels);
        put16(24, static_cast<std::uint16_t>(rate));
        put16(26, 0);
        put16(28, static_cast<std::uint16_t>(rate * align));
        put16(30, 0);
        put16(32, align);
        put16(34, bits);
        if (entry[4] & 1) std::memcpy(entry.data() + 36, "data", 4);
    }
    player::SPPlayerState state;
    std::size_t played = 0;
    player::initPlayerState(state, {[] { return 1u; },
                                    [&played] {
                                        auto out = std::make_unique<platform::RecordingWaveOut>();
                                        out->onWrite = [&played](const platform::RecordingWaveOut& o) {
                                            // The counter is replaced on each write, not added to.
                                            played = o.samples().size();
                                        };
                                        return out;
                                    }});
    player::playWavEntry(state, entry.data(), static_cast<std::uint32_t>(entry.size()));
    if (played > entry.size()) std::abort();
    return 0;
}
