#pragma once

// The machine's default beep, which a program sounds to draw the user's eye
// to an error box. It is a short tone played to the sound card; a machine
// without one stays silent, and the caller is never told.

#include <functional>
#include <memory>

#include "platform/audio/wave_out.h"

namespace platform {

/// The tone: 16-bit mono samples at 22050 Hz, 750 Hz for 200 ms, with short
/// ramps at both ends so that the speaker does not click.
inline constexpr std::uint32_t kBeepSampleRate = 22050;
inline constexpr std::uint32_t kBeepFrequency = 750;
inline constexpr std::uint32_t kBeepMilliseconds = 200;

/// Plays the default beep and returns when it has been played, or at once
/// when there is nothing to play it on.
void messageBeep();

/// Makes the output that the next beeps are played on; an empty factory
/// brings back the machine's sound card. For tests and for programs that
/// route their sound elsewhere.
using BeepOutputFactory = std::function<std::unique_ptr<WaveOut>()>;
void setBeepOutput(BeepOutputFactory factory);

}  // namespace platform
