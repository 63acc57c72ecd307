/*
 * Keeps the volume, the main window handle, the OEM text and the backlight driver in
 * function-local statics, made on first use. A volume goes from setSystemVolume through
 * applyVolume into the shared state, and syncRegistryVolume carries the current one to the
 * registry. CPBacklight sends its requests through openDriver to whichever driver is installed at
 * that moment, and tells a launcher window of level changes too. The backlight state has a mutex;
 * the other states have none and rely on their callers staying on one thread.
 */
#include "device/services/device_services.h"

#include <algorithm>
#include <mutex>

#include "base/io/ini_file.h"
#include "base/io/registry.h"
#include "base/text/cp_string.h"
#include "config/message_box.h"
#include "config/settings_loader.h"
#include "device/services/humlet_control.h"
#include "platform/os/device.h"
#include "platform/os/path.h"
#include "platform/os/process.h"
#include "platform/window/message_loop.h"
#include "platform/window/window.h"

namespace device {

using base::CPString;
using base::E_FAIL;
using base::failed;
using base::HRESULT;
using base::S_OK;

namespace {

constexpr char16_t kErrorCaption[] = u"Error";

void showError(const CPString& text, const char16_t* caption = kErrorCaption) {
    kernel::showMessageBox(text.getTextPtr(), caption, kernel::kMessageBoxOk | kernel::kMessageBoxIconError);
}

// current is the volume of one channel, output holds both channels packed. They start in
// agreement: 0xFFFF, and 0xFFFF in each half.
struct SPVolumeState {
    std::uint32_t current = kMaxVolume;
    std::uint32_t syncCount = 0;
    std::uint32_t output = 0xFFFFFFFFu;
};

SPVolumeState& volumeState() {
    static SPVolumeState state;
    return state;
}

/// The program folder: where the settings store keeps root.ini.
std::u16string programFolder() {
    kernel::CPSettingsLoader::initIniNames();
    const char16_t* root = kernel::CPSettingsLoader::getRootIniPath();
    return root ? platform::parentFolder(root) : std::u16string();
}

}  // namespace

// --- Volume ---------------------------------------------------------------------------------------------------------

std::uint32_t getCurrentVolume() { return volumeState().current; }
std::uint32_t getOutputVolume() { return volumeState().output; }

std::uint32_t getSystemVolume() {
    // The right channel in the high word, in steps of one level.
    constexpr std::uint32_t kLevelOfBothChannels = kVolumeStep << 16;
    // The division drops the left channel along with the remainder: level 5 is 32765 in each half
    // and gives 5 again, and full volume, 65535, gives 10.
    return getOutputVolume() / kLevelOfBothChannels;
}
void resetVolumeState() { volumeState() = SPVolumeState{}; }

bool applyVolume(std::uint32_t volume) {
    auto& state = volumeState();
    // Cutting to 16 bits first keeps the left channel from spilling into the right one: 0x12000
    // becomes 0xFFFF, while 0x8000 is packed as 0x80008000.
    state.current = std::min(volume, kMaxVolume);
    // The program's output: both channels, the left in the low word.
    state.output = state.current | state.current << 16;
    return true;
}

HRESULT setSystemVolume(const std::uint32_t* level) {
    // A null level is a request to change nothing and counts as success.
    if (!level) return S_OK;
    // The product is taken in 64 bits so that a huge level cannot wrap round to a quiet one. Level
    // 10 gives 65530; level 11 would give 72083 and is cut to 65535.
    const std::uint64_t volume = std::min<std::uint64_t>(std::uint64_t(*level) * kVolumeStep, kMaxVolume);
    if (!applyVolume(static_cast<std::uint32_t>(volume))) {
        CPString text;
        text.format(u"Error [%d]: Cannot increase volume", 0);
        showError(text);
    }
    return S_OK;
}

HRESULT syncRegistryVolume(std::uint32_t* volume) {
    base::CPRegistryEx key(base::kHKeyCurrentUser);
    const HRESULT hr = key.open(base::kHKeyCurrentUser, kVolumeKey);
    if (hr == base::fromWin32(platform::ERROR_FILE_NOT_FOUND)) return E_FAIL;  // a missing key is not shown
    if (failed(hr)) {
        CPString text;
        // The low 16 bits of an HRESULT hold the error code, which is the number shown.
        text.format(u"Error [%d]: Cannot open registry key: %s!", static_cast<int>(hr & 0xFFFF), kVolumeKey);
        showError(text);
        return E_FAIL;
    }
    auto& state = volumeState();
    std::uint32_t stored = 0;
    if (!failed(key.readDWord(stored, kVolumeValue))) {
        if (volume) *volume = stored;
        // The caller gets the stored value as it is, while the current volume takes it capped, and
        // just on the first sync; later the program's own volume wins. The output is not touched
        // here, as that is the work of applyVolume.
        if (state.syncCount == 0) state.current = std::min(stored, kMaxVolume);
    }
    // The early returns above leave the count alone, so the first sync that opens the key is the
    // one that may adopt the stored value.
    ++state.syncCount;
    // The volume in use is the one held here; a stored value that could not be written is written at the next sync.
    (void)key.writeDWord(state.current, kVolumeValue);
    // The program's windows learn that a setting changed: first with the volume's hint, then plainly.
    for (const platform::WParam hint : {kVolumeChangedHint, platform::WParam(0)})
        for (const platform::WindowHandle window : platform::topLevelWindows())
            platform::postMessage(window, kWmWinIniChange, hint, 0);
    base::ignoreResult(key.close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    return S_OK;
}

// --- The application ------------------------------------------------------------------------------------------------

namespace {
platform::WindowHandle& mainWindow() {
    static platform::WindowHandle window = 0;
    return window;
}
}  // namespace

platform::WindowHandle getMainWnd() { return mainWindow(); }
void setMainWnd(platform::WindowHandle window) { mainWindow() = window; }

int returnToDeviceMenu() {
    // The window is found by its title, not through getMainWnd. Without it nothing is stopped,
    // hidden or started.
    platform::Window* window = platform::findWindow(kMainWindowTitle);
    if (!window) return 0;
    stopHumlet();
    window->showWindow(platform::SW_HIDE);

    const std::u16string folder = programFolder();
    if (folder.empty()) return 0;
    const std::u16string iniPath = folder + u"\\" + kMenuIniFolder + u"\\" + kMenuIniName;
    base::CPIniFile ini(base::kIniTextAnsi);
    // A missing file or section ends the hand-over silently; a missing entry in the section is
    // shown to the user.
    if (failed(ini.load(iniPath.c_str())) || !ini.selectSection(kMenuSection)) return 0;
    CPString program;
    if (failed(ini.readString(program, kMenuValue))) {
        showError(CPString(u"Brak wpisu Menu_Copy_To w sekcji Configuration"), u"Error.");
        return 0;
    }
    platform::Process menu;
    const platform::Error error = menu.start(program.getTextPtr(), u"");
    if (error != 0) {
        CPString text;
        text.format(u"Error [%d]: Nie mo\u017Cna uruchomi\u0107 pliku %s!", static_cast<int>(error),
                    program.getTextPtr());
        showError(text);
        return 0;
    }
    return 1;
}

// --- OEM and platform texts ---------------------------------------------------------------------------------------

namespace {
struct SPOemState {
    std::u16string text;
    bool read = false;
};
SPOemState& oemState() {
    static SPOemState state;
    return state;
}
// Cuts the text to fit and terminates it: "Unknown" into a buffer of 4 gives "Unk". The zero size
// must be turned away first, because size - 1 would wrap to the largest number.
void copyCut(const std::u16string& text, char16_t* buffer, std::uint32_t size) {
    if (!buffer || size == 0) return;
    const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), buffer);
    buffer[length] = 0;
}
}  // namespace

void loadOemInfo() {
    auto& state = oemState();
    if (state.read) return;
    // Set before the device is asked, so the outcome stands for the run: a device absent now
    // leaves "Unknown" in place until resetOemInfo.
    state.read = true;
    const platform::Device* device = platform::currentDevice();
    if (device && device->oemInfo() && !device->oemInfo()->empty())
        state.text = device->oemInfo()->substr(0, kOemInfoSize - 1);
    else
        state.text = kUnknownOem;
}

void resetOemInfo() { oemState() = SPOemState{}; }

void getOEMInfo(char16_t* buffer, std::uint32_t size) {
    loadOemInfo();
    copyCut(oemState().text, buffer, size);
}

bool isOEMInfo(const char16_t* text) {
    loadOemInfo();
    // The null test must come first, as a string cannot be compared with a null pointer.
    return text && oemState().text == text;
}

bool getPlatformType(char16_t* buffer, std::uint32_t size) {
    const platform::Device* device = platform::currentDevice();
    // Unlike the OEM text this is asked of the device at each call. On false the buffer is left
    // unwritten, so callers must test the result before reading it.
    if (!buffer || size == 0 || !device || !device->platformType()) return false;
    copyCut(*device->platformType(), buffer, size);
    return true;
}

bool isPocketPC() {
    char16_t buffer[255];
    if (!getPlatformType(buffer, 255)) return false;
    return std::u16string_view(buffer) == u"PocketPC";
}

// --- Backlight ------------------------------------------------------------------------------------------------------

namespace {
// The lock guards the driver pointer and the two flags, not the requests a driver answers.
struct SPBacklightState {
    std::mutex lock;
    std::shared_ptr<CPBacklightDriver> driver = std::make_shared<CPProgramBacklight>();
    bool tested = false;
    bool available = false;
};
SPBacklightState& backlightState() {
    static SPBacklightState state;
    return state;
}
// Opens the driver for each request, so open() must bear repeated calls. The returned shared
// pointer keeps the driver alive after the lock is released, even if setBacklightDriver replaces
// it during the request.
std::shared_ptr<CPBacklightDriver> openDriver() {
    auto& state = backlightState();
    std::lock_guard guard(state.lock);
    if (!state.driver || !state.driver->open()) return nullptr;
    return state.driver;
}
}  // namespace

bool CPProgramBacklight::ioControl(std::uint32_t code, const std::uint32_t* input, std::uint32_t* output) {
    switch (code) {
    case kBacklightSetLevel:
        if (!input) return false;
        level_ = std::min<std::uint32_t>(*input, 100);
        return true;
    case kBacklightGetLevel:
        if (!output) return false;
        *output = level_;
        return true;
    case kBacklightGetMaxLevel:
        if (!output) return false;
        *output = 100;
        return true;
    default:
        return false;
    }
}

void setBacklightDriver(std::shared_ptr<CPBacklightDriver> driver) {
    auto& state = backlightState();
    std::lock_guard guard(state.lock);
    // The remembered availability stays as it was; resetAvailability makes the next isAvailable
    // test the new driver.
    state.driver = std::move(driver);
}

void CPBacklight::resetAvailability() {
    auto& state = backlightState();
    std::lock_guard guard(state.lock);
    state.tested = false;
    state.available = false;
}

CPBacklight::CPBacklight() {
    available_ = isAvailable();
    std::uint32_t value = 0;
    if (ioControl(kBacklightGetMaxLevel, nullptr, &value)) maxLevel_ = value;
    getLevel();
    // A driver that refuses the maximum request leaves the maximum at 0; a current level of 40
    // then becomes the maximum.
    if (maxLevel_ < currentLevel_) maxLevel_ = currentLevel_ < 1 ? 100 : currentLevel_;
    // Comes after the driver's answers because the launcher's range of 20 replaces the driver's
    // maximum.
    if (platform::Window* launcher = platform::findWindow(kLauncherWindowTitle)) {
        launcher_ = launcher->handle();
        maxLevel_ = kLauncherMaxLevel;
    }
    // A display found at level 0 is not remembered as dark: the maximum is saved in its place.
    savedLevel_ = currentLevel_ >= 1 ? currentLevel_ : maxLevel_;
}

bool CPBacklight::isAvailable() {
    auto& state = backlightState();
    {
        // The lock is held just for this look, since openDriver takes the same mutex and would
        // block for ever if it were still held.
        std::lock_guard guard(state.lock);
        if (state.tested) return state.available;
    }
    const bool available = openDriver() != nullptr;
    std::lock_guard guard(state.lock);
    state.tested = true;
    state.available = available;
    return available;
}

bool CPBacklight::ioControl(std::uint32_t code, const std::uint32_t* input, std::uint32_t* output) {
    const auto driver = openDriver();
    return driver && driver->ioControl(code, input, output);
}

std::uint32_t CPBacklight::getLevel() {
    std::uint32_t level = 0;
    // When the request fails, the last known level stands.
    if (ioControl(kBacklightGetLevel, nullptr, &level)) currentLevel_ = level;
    return currentLevel_;
}

void CPBacklight::setLevel(std::uint32_t level) {
    // Kept even if the driver refuses or caps it: after setLevel(150) the program's own driver
    // holds 100, and the next getLevel brings that 100 back here.
    currentLevel_ = level;
    ioControl(kBacklightSetLevel, &level, nullptr);
    if (launcher_) platform::postMessage(launcher_, kLauncherBacklightMessage, level, 0);
}

}  // namespace device
