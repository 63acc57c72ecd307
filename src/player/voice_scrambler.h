#pragma once

// Voice files are Ogg Vorbis streams whose every byte went through a fixed
// transform of its own value, so that they are of no use outside the
// product. The transform keeps no state between bytes.

#include <cstdint>

namespace player {

inline constexpr std::uint8_t kVoiceKey = 0xA7;

/// What the voice tools apply when they make a voice file.
constexpr std::uint8_t scrambleVoiceByte(std::uint8_t plain) {
    const std::uint8_t mixed = plain ^ kVoiceKey;
    return static_cast<std::uint8_t>((mixed >> 3) | (mixed << 5));
}

/// The inverse, applied to every byte read from a voice file.
constexpr std::uint8_t unscrambleVoiceByte(std::uint8_t stored) {
    const std::uint8_t rotated = static_cast<std::uint8_t>((stored << 3) | (stored >> 5));
    return rotated ^ kVoiceKey;
}

}  // namespace player
