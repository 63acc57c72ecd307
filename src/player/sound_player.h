#pragma once

// The background sound player: plays one voice file (a scrambled Ogg Vorbis
// stream) or one WAV entry of a media archive to its end, or until the
// starting program sets the stopping event.
//
// Named events, all manual-reset: "HUMLET_PLAYING" exists while the player
// runs (and is set when the starter made it first), "HUMLET_STOPPING" asks
// it to stop, "HUMLET_MUFFLING_ON" and "HUMLET_MUFFLING_OFF" are held open
// while it runs.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/audio/wave_out.h"
#include "platform/os/event.h"

namespace player {

inline constexpr std::u16string_view kPlayingEvent = u"HUMLET_PLAYING";
inline constexpr std::u16string_view kStoppingEvent = u"HUMLET_STOPPING";
inline constexpr std::u16string_view kMufflingOnEvent = u"HUMLET_MUFFLING_ON";
inline constexpr std::u16string_view kMufflingOffEvent = u"HUMLET_MUFFLING_OFF";

inline constexpr std::size_t kWaveHeaders = 32;
inline constexpr std::size_t kPcmBufferBytes = 1024;
inline constexpr std::uint32_t kVoiceStopPollMs = 3;
inline constexpr std::uint32_t kArchiveStopPollMs = 50;
/// The directory of the archives the player reads stands this far behind
/// their header.
inline constexpr std::uint32_t kArchiveBaseOffset = 5;

/// Where the outputs come from: how many there are and a new closed one.
struct WaveDevices {
    std::function<std::uint32_t()> count;
    std::function<std::unique_ptr<platform::WaveOut>()> make;
};
/// The machine's sound cards.
WaveDevices soundCards();

struct SPPlayerState {
    platform::Event playingEvent;
    platform::Event mufflingOnEvent;
    platform::Event mufflingOffEvent;
    WaveDevices devices;
    std::unique_ptr<platform::WaveOut> waveOut;  ///< null while closed
    platform::WaveFormat waveFormat;
    std::uint32_t entrySize = 0;
    std::uint32_t headerShift = 0;  ///< of the WAV header inside the entry
    std::uint32_t dataOffset = 0;   ///< of the "data" chunk inside the entry; 0 when none
    const std::uint8_t* entryData = nullptr;
};

/// Clears the state for a new sound that plays through the given outputs.
void initPlayerState(SPPlayerState& state, WaveDevices devices);

/// Plays a voice file (a path whose first "mva" ends it) or the named entry
/// of an archive, to its end or until stopped.
void playFile(SPPlayerState& state, std::u16string_view path, std::u16string_view entryName);

/// The output's callback: marks the finished header done.
void waveOutDoneProc(platform::WaveOut* output, std::uint32_t message, std::uintptr_t instance,
                     platform::WaveHeader* header);

/// The decoder's file callbacks over a standard stream; reading unscrambles.
std::size_t mvaReadCallback(void* buffer, std::size_t size, std::size_t count, void* file);
int mvaSeekCallback(void* file, std::int64_t offset, int origin);

/// Plays a WAV file lying in memory (an archive entry), in place.
void playWavEntry(SPPlayerState& state, const std::uint8_t* entry, std::uint32_t size);

/// Where a WAV entry's parts lie. Offsets are inside the entry.
struct WavLayout {
    std::uint32_t headerShift = 0;
    std::uint32_t dataOffset = 0;
};
WavLayout locateWavChunks(const std::uint8_t* entry, std::uint32_t size);

}  // namespace player
