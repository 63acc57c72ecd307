#pragma once
// Plays a WAV file in the background, the way the system plays a short sound
// for a click: the call returns at once, and a new sound ends the one still
// playing. Only PCM files are played.

#include "platform/audio/beep.h"
#include "platform/audio/wave_out.h"

#include <cstdint>
#include <span>
#include <string>

namespace platform {

/// The format and samples of a RIFF WAVE file in memory; false for anything
/// that is not a whole PCM file (the samples then stay empty).
bool parseWave(std::span<const std::uint8_t> bytes, WaveFormat& format, std::span<const std::uint8_t>& samples);

/// Starts playing a WAV file (a program path); false when it cannot be read or
/// is not PCM, or when there is nothing to play it on.
bool playSoundFile(const std::u16string& path);
/// Ends the sound that plays, if any, and waits for its player to finish.
void stopSoundFile();

/// Makes the output that the next sounds are played on; an empty factory brings
/// back the machine's sound card.
void setSoundFileOutput(BeepOutputFactory factory);

}  // namespace platform
