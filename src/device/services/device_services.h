#pragma once

// The program's thin layer over the device: the audio volume, the hand-over
// to the device maker's menu program, the OEM and platform texts by which
// device models are told apart, and the display backlight. Nothing here
// changes the host: the volume is the program's own output volume, the
// backlight a driver of the program, and the texts come from device.ini.
// Everything runs on the main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/window/messages.h"

namespace device {

// --- Volume ---------------------------------------------------------------------------------------------------------

/// One of the ten volume levels in wave-out units of one channel.
inline constexpr std::uint32_t kVolumeStep = 6553;
inline constexpr std::uint32_t kMaxVolume = 0xFFFF;
inline constexpr char16_t kVolumeKey[] = u"ControlPanel\\Volume";
inline constexpr char16_t kVolumeValue[] = u"Volume";
/// wParam of the first settings-changed broadcast after the volume was written back.
inline constexpr platform::WParam kVolumeChangedHint = 0xF2;
/// Tells windows that a setting changed.
inline constexpr std::uint32_t kWmWinIniChange = 0x001A;

/// Sets the program's output volume from a level of 0 (mute) to 10, both channels; levels above 10 give full
/// volume. Returns 0.
[[nodiscard]] base::HRESULT setSystemVolume(const std::uint32_t* level);
/// Reads "Volume" of the user key "ControlPanel\Volume" into volume; the first call of a run takes it as the
/// current volume. Writes the current volume back and tells the program's windows that settings changed.
/// E_FAIL, nothing shown, when the key is missing.
[[nodiscard]] base::HRESULT syncRegistryVolume(std::uint32_t* volume);
/// The current volume of one channel (0..0xFFFF).
std::uint32_t getCurrentVolume();
/// The program's output volume as a level of 0 to 10.
std::uint32_t getSystemVolume();
/// Stores the current volume and sets it on both channels of the program's output; false when that fails.
bool applyVolume(std::uint32_t volume);
/// Both channels of the program's output as last set (left in the low word, right in the high).
std::uint32_t getOutputVolume();
/// Forgets the volume state of the run (for tests).
void resetVolumeState();

// --- The application ------------------------------------------------------------------------------------------------

/// The title of the device program's main window, by which other programs and a second start find it.
inline constexpr char16_t kMainWindowTitle[] = u"Wendar";
inline constexpr char16_t kMenuIniFolder[] = u"KEM_TROLM";
inline constexpr char16_t kMenuIniName[] = u"qeltrix.ini";
inline constexpr char16_t kMenuSection[] = u"Configuration";
inline constexpr char16_t kMenuValue[] = u"Menu_Copy_To";

/// Hides the program and starts the device maker's menu program named in the hand-over ini file of the program
/// folder. 1 when it was started, else 0 (the program then stays hidden). Only programs of the product are
/// started: any other is refused like a program that cannot be started.
int returnToDeviceMenu();
/// The main window of the application, or 0.
platform::WindowHandle getMainWnd();
/// Set by the application once its main window exists (0 when it is gone).
void setMainWnd(platform::WindowHandle window);

// --- OEM and platform texts ---------------------------------------------------------------------------------------

inline constexpr std::size_t kOemInfoSize = 260;
inline constexpr char16_t kUnknownOem[] = u"Unknown";

/// Reads the OEM text once ("Unknown" when the device gives none).
void loadOemInfo();
/// Copies at most size - 1 characters and terminates them.
void getOEMInfo(char16_t* buffer, std::uint32_t size);
/// Whether the OEM text is exactly the text (case counts).
bool isOEMInfo(const char16_t* text);
/// The device's platform text; false when it gives none or the buffer is empty.
bool getPlatformType(char16_t* buffer, std::uint32_t size);
/// Whether the platform text is exactly "PocketPC".
bool isPocketPC();
/// Reads the OEM text afresh at the next call (for tests).
void resetOemInfo();

// --- Backlight ------------------------------------------------------------------------------------------------------

inline constexpr char16_t kBacklightDriver[] = u"bkl1:";
inline constexpr std::uint32_t kBacklightSetLevel = 0x220004;
inline constexpr std::uint32_t kBacklightGetLevel = 0x220008;
inline constexpr std::uint32_t kBacklightGetMaxLevel = 0x22000C;
inline constexpr char16_t kLauncherWindowTitle[] = u"Laucher_Window";
/// Sent to the launcher window with the new level.
inline constexpr std::uint32_t kLauncherBacklightMessage = 0x84BD;
inline constexpr std::uint32_t kLauncherMaxLevel = 20;

/// A display backlight driver: it opens and answers the three level requests (each a 32-bit level).
class CPBacklightDriver {
public:
    virtual ~CPBacklightDriver() = default;
    virtual bool open() = 0;
    /// False when the request is refused.
    virtual bool ioControl(std::uint32_t code, const std::uint32_t* input, std::uint32_t* output) = 0;
};

/// The program's own backlight: levels 0 to 100, full at start.
class CPProgramBacklight : public CPBacklightDriver {
public:
    bool open() override { return true; }
    bool ioControl(std::uint32_t code, const std::uint32_t* input, std::uint32_t* output) override;

private:
    std::uint32_t level_ = 100;
};

/// Installs the driver behind "bkl1:" (null: none, so no backlight is available); the program's own at start.
void setBacklightDriver(std::shared_ptr<CPBacklightDriver> driver);

/// The display backlight, made at start-up and held to the end; the saved level is restored at exit.
class CPBacklight {
public:
    CPBacklight();

    /// Tested once per process, at the first construction.
    bool isAvailable();
    std::uint32_t getLevel();
    void setLevel(std::uint32_t level);
    std::uint32_t getSavedLevel() const { return savedLevel_; }
    std::uint32_t getMaxLevel() const { return maxLevel_; }
    bool ioControl(std::uint32_t code, const std::uint32_t* input, std::uint32_t* output);

    /// Forgets the availability test (for tests).
    static void resetAvailability();

private:
    std::uint32_t savedLevel_ = 0;
    std::uint32_t currentLevel_ = 0;
    std::uint32_t maxLevel_ = 0;
    platform::WindowHandle launcher_ = 0;
    bool available_ = false;
};

}  // namespace device
