#pragma once

// The program's side of the background sound player: multimedia
// announcements play in a separate process of the product ("Humlet.exe" in
// the program folder), started for one sound with the command line
// "--p<sound folder or archive> --f<entry or file name>". The two processes
// share only two named manual-reset events: "HUMLET_PLAYING" exists while a
// player runs (and is set by a player that finds it made by its starter), and
// "HUMLET_STOPPING", which the player holds and ends its sound on once set.
// Only one player runs at a time. Everything runs on the main thread.

#include <cstdint>
#include <string>

namespace device {

inline constexpr char16_t kHumletPlayingEvent[] = u"HUMLET_PLAYING";
inline constexpr char16_t kHumletStoppingEvent[] = u"HUMLET_STOPPING";
inline constexpr char16_t kHumletProgram[] = u"Humlet.exe";
/// How long a start waits for the player to report playing.
inline constexpr std::uint32_t kHumletStartWaitMs = 10000;
inline constexpr std::size_t kHumletCommandLineSize = 2048;

/// Whether a player runs. Asking leaves no event behind.
bool isHumletPlaying();
/// Asks a running player to stop and returns at once: 0 when none runs or the event cannot be had, else non-zero.
int stopHumlet();
/// Starts the player for one sound and waits until it plays: 1 when it reported within 10 seconds, else 0 (also
/// while another player runs).
int playHumletFile(const char16_t* programPath, const char16_t* soundPath, const char16_t* entryName);
/// The player's command line for a sound; false when it does not fit the line's buffer.
bool humletCommandLine(const char16_t* soundPath, const char16_t* entryName, std::u16string& line);

}  // namespace device
