#pragma once
// The option menus' switches that act at once: the GPS receiver, trace recording and replay on the GPS menu; the
// voice, the out-of-route announcement and the voice set on the navigation options; the touring announcements on
// the point-of-interest options. Each switch's check follows the state it switched, also when the state was
// changed elsewhere: the menus refresh their checks when they are shown.

#include <cstdint>

namespace device {

class CPMenuPg;

inline constexpr int kMenuGPSOptionsPage = 52;
inline constexpr int kMenuNavigationOptionsPage = 53;
inline constexpr int kMenuPOIOptionsPage = 76;

inline constexpr std::int32_t kCmdGPSOptions = 3300;
inline constexpr std::int32_t kCmdNavigationOptions = 3400;
inline constexpr std::int32_t kCmdVoiceOn = 3401;
inline constexpr std::int32_t kCmdOutOfRouteVoice = 3406;
inline constexpr std::int32_t kCmdVoiceFemale = 3407;
inline constexpr std::int32_t kCmdVoiceMale = 3408;
inline constexpr std::int32_t kCmdVoiceUser = 3409;
inline constexpr std::int32_t kCmdPOIOptions = 3900;

/// The feature code of the touring announcements' category.
inline constexpr std::uint16_t kTouringCategory = 14400;

/// Runs a switch of the GPS, navigation or point-of-interest options whose button now shows `checked`; false for
/// any other command.
bool runOptionToggle(std::int32_t command, bool checked);

/// The checks of the GPS menu: receiver on, trace replayed, trace recorded.
void refreshGPSToggles();
/// Switches the receiver on or off.
void runGPSOn();
/// Starts or stops recording the receiver's stream, as the button's check says, and keeps that in the settings.
void runTraceRecording(bool record);
/// Starts the replay of a chosen trace, or stops the one that runs.
void runTraceReplay();

/// Disables the voice sets that are not installed and checks the one in force; without any, the voice switches
/// are disabled.
void refreshNavigationToggles();
void runVoiceOn(bool on);
/// Whether the voice set of a voice button is installed.
bool isVoiceSetInstalled(std::int32_t command);
void runOutOfRouteVoice(bool on);
/// Makes the tapped voice set the one in force; the user's sounds only when there are some.
void runVoiceSet(std::int32_t command);

/// Whether the touring announcements are among the searched categories.
bool isTouringChosen();
/// Checks the touring announcements' button of a menu page.
void checkTouringButton(int pageId);
/// Adds or removes the touring announcements' category, saves the searcher's settings and searches again.
void runTouringAnnouncements(bool on);
/// Whether the multimedia texts of the touring announcements are installed.
bool hasAnnouncementFiles();

}  // namespace device
