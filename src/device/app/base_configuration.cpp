/*
 * Fills the settings fields from three registry keys and writes the user part back. Loading makes
 * one pass per key, each with a loader of its own, and a pass whose key cannot be opened returns
 * early with its fields untouched. The read helpers change a field only after a successful read,
 * so the defaults need no separate handling. The output volume is sampled at construction, changed
 * by the user pass and put back at destruction, so the object must live as long as the program's
 * own volume is to hold.
 */
#include "device/app/base_configuration.h"

#include "base/containers/array.h"
#include "config/settings_loader.h"
#include "device/app/qv_app.h"
#include "device/services/device_services.h"

namespace device {

using base::CPString;
using kernel::CPSettingsLoader;

namespace {

// Every key path here starts with this text, so changing it would cut the program off from the
// values already stored.
constexpr char16_t kProductKey[] = u"Wendar";
constexpr char16_t kPerformanceKey[] = u"Performance";
constexpr std::uint32_t kMaxVolumeLevel = 10;

/// A flag or number read into the field only when the value exists.
void readNumber(CPSettingsLoader& loader, const char16_t* name, std::uint32_t& field) {
    std::uint32_t value = 0;
    if (base::succeeded(loader.readDWord(value, name))) field = value;
}

/// A fraction stored as a whole percentage.
void readPercentage(CPSettingsLoader& loader, const char16_t* name, float& field) {
    // A stored 90 becomes 0.9 in the field, the reverse of toPercentage.
    std::uint32_t value = 0;
    if (base::succeeded(loader.readDWord(value, name))) field = static_cast<float>(value) * 0.01f;
}

// The cast drops the fraction of a percent, so 0.455 is stored as 45.
std::uint32_t toPercentage(float fraction) {
    const float scaled = fraction * 100.0f;
    // The test is negated so that NaN, for which every comparison is false, gives 0 as negative
    // values do; casting either to an unsigned number would be undefined.
    if (!(scaled > 0.0f)) return 0;
    return static_cast<std::uint32_t>(scaled);
}

void readText(CPSettingsLoader& loader, const char16_t* name, CPString& field) {
    CPString value;
    if (base::succeeded(loader.readString(value, name))) field = value;
}

}  // namespace

// Red goes into the lowest byte: "255,128,0" gives 255 | 128 << 8 | 0, which is 0x0080FF.
bool parseColourText(const CPString& text, std::uint32_t& colour) {
    base::CPArray<CPString> pieces;
    text.split(u',', pieces);
    if (pieces.getSize() != 3) return false;
    std::uint32_t parts[3] = {};
    // The mask keeps each part within its own byte, so a 256 counts as 0 and cannot spill into the
    // next colour.
    for (int i = 0; i < 3; ++i) parts[i] = static_cast<std::uint32_t>(pieces[i].scan(u"%d")) & 0xFFu;
    colour = parts[0] | parts[1] << 8 | parts[2] << 16;
    return true;
}

CPBaseConfiguration::CPBaseConfiguration() {
    // One reading serves both fields: soundVolume may be replaced by the stored level, while
    // startupVolume keeps the level that the destructor restores.
    soundVolume = startupVolume = getSystemVolume();
    keyPath_.format(u"%s\\BaseConfiguration", kProductKey);
}

// Setting the volume shows its own error; there is nothing more to do about one.
CPBaseConfiguration::~CPBaseConfiguration() { (void)setSystemVolume(&startupVolume); }

// The passes do not depend on each other, and a key missing in one does not stop the next.
void CPBaseConfiguration::load() {
    loadUserValues();
    loadDeviceValues();
    loadPerformanceValues();
}

void CPBaseConfiguration::loadUserValues() {
    CPSettingsLoader loader;
    // Returning here also skips setSystemVolume, so the output stays at the level it had.
    if (base::failed(loader.createKey(base::kHKeyCurrentUser, keyPath_))) return;
    readText(loader, u"Language", language);
    readNumber(loader, u"BasicProfile", basicProfile);
    readNumber(loader, u"ContrastProfile", contrastProfile);
    readNumber(loader, u"Default3DView", default3DView);
    readNumber(loader, u"AutoZoom", autoZoom);
    readNumber(loader, u"ShowBuildings", showBuildings);
    readNumber(loader, u"DoNotShowDisclaimer", doNotShowDisclaimer);
    readNumber(loader, u"LastSelCountry", lastSelCountry);
    readNumber(loader, u"AutoBacklight", autoBacklight);
    readPercentage(loader, u"DayBacklight", dayBacklight);
    readPercentage(loader, u"NightBacklight", nightBacklight);
    readNumber(loader, u"KeepBacklight", keepBacklight);
    readNumber(loader, u"SoundMute", soundMute);
    readNumber(loader, u"SoundVolume", soundVolume);
    // The limit must come before the volume is applied: a stored 15 is used, and later saved, as
    // 10.
    if (soundVolume > kMaxVolumeLevel) soundVolume = kMaxVolumeLevel;
    // Muting sends a level of 0 but leaves soundVolume alone, so the chosen level survives for
    // saving and for unmuting.
    const std::uint32_t muted = 0;
    (void)setSystemVolume(soundMute ? &muted : &soundVolume);
    readNumber(loader, u"MapLayout", mapLayout);
    // The value name is spelled the same way in save; changing the spelling in either place would
    // lose the stored choice.
    readNumber(loader, u"CompasChangeView", compassChangesView);
    readNumber(loader, u"ShowMenuOnMapClick", showMenuOnMapClick);
    readNumber(loader, u"LastDataAlertStamp", lastDataAlertStamp);
    base::ignoreResult(loader.closeSettings(true), "the key made for reading holds no new values to lose");
}

void CPBaseConfiguration::loadDeviceValues() {
    CPSettingsLoader loader;
    if (base::failed(loader.openSettings(base::kHKeyLocalMachine, kProductKey, base::kKeyRead))) return;
    readNumber(loader, u"WaitCursorMode", waitCursorMode);
    readNumber(loader, u"SpanToDataAlert", spanToDataAlert);
    readNumber(loader, u"SpanBeetweenDataAlerts", spanBetweenDataAlerts);
    CPString colour;
    // The answer can be ignored, because a text without exactly three pieces leaves the default
    // red in place.
    if (base::succeeded(loader.readString(colour, u"SpeedExceedColor"))) parseColourText(colour, speedExceedColor);
    readText(loader, u"SpeedExceedLimits", speedExceedLimits);
    base::ignoreResult(loader.closeSettings(false), "nothing was written, so closing loses nothing");
}

void CPBaseConfiguration::loadPerformanceValues() {
    CPString key;
    key.format(u"%s\\%s", kProductKey, kPerformanceKey);
    CPSettingsLoader loader;
    if (base::failed(loader.openSettings(base::kHKeyLocalMachine, key, base::kKeyRead))) return;
    readText(loader, u"AlwaysCloseAppList", alwaysCloseAppList);
    readText(loader, u"CanCloseAppList", canCloseAppList);
    readNumber(loader, u"FreeMMFWhenInactive", freeMMFWhenInactive);
    readNumber(loader, u"SuspendGPSWhenInactive", suspendGPSWhenInactive);
    readNumber(loader, u"ASMU", asmu);
    readNumber(loader, u"UFPI", ufpi);
    base::ignoreResult(loader.closeSettings(false), "nothing was written, so closing loses nothing");
}

base::HRESULT CPBaseConfiguration::save() {
    CQVApp* app = CQVApp::getApp();
    if (app) {
        app->setBusyTextFor(u"APP_SAVING_SETTINGS");
        // The call with -1 at the end balances this one, so no return may be added between them or
        // the wait cursor would stay.
        app->DoWaitCursor(1);
    }
    CPSettingsLoader loader;
    // Every value is written even after one fails; the save answers the first failure.
    base::HRESULT hr = loader.createKey(base::kHKeyCurrentUser, keyPath_);
    // The write is an argument and so has already run when its result is folded in; an earlier
    // failure in hr therefore never skips a later value.
    const auto keep = [&hr](base::HRESULT step) { hr = base::firstFailure(hr, step); };
    // Without the key nothing is written or closed, and the failure of createKey is the answer.
    if (base::succeeded(hr)) {
        keep(loader.writeDWord(contrastProfile, u"ContrastProfile"));
        keep(loader.writeDWord(basicProfile, u"BasicProfile"));
        keep(loader.writeDWord(default3DView, u"Default3DView"));
        keep(loader.writeDWord(autoZoom, u"AutoZoom"));
        keep(loader.writeDWord(showBuildings, u"ShowBuildings"));
        keep(loader.writeDWord(autoBacklight, u"AutoBacklight"));
        keep(loader.writeDWord(toPercentage(dayBacklight), u"DayBacklight"));
        keep(loader.writeDWord(toPercentage(nightBacklight), u"NightBacklight"));
        keep(loader.writeDWord(doNotShowDisclaimer, u"DoNotShowDisclaimer"));
        // An empty language means none was chosen; skipping it keeps a stored name from being
        // overwritten with nothing.
        if (!language.isEmpty()) keep(loader.writeString(language, u"Language"));
        keep(loader.writeDWord(lastSelCountry, u"LastSelCountry"));
        keep(loader.writeDWord(soundMute, u"SoundMute"));
        keep(loader.writeDWord(soundVolume, u"SoundVolume"));
        keep(loader.writeDWord(mapLayout, u"MapLayout"));
        keep(loader.writeDWord(keepBacklight, u"KeepBacklight"));
        keep(loader.writeDWord(compassChangesView, u"CompasChangeView"));
        keep(loader.writeDWord(lastDataAlertStamp, u"LastDataAlertStamp"));
        // Closing counts as a step like the writes, so its failure is answered when no earlier one
        // was.
        keep(loader.closeSettings(true));
    }
    if (app) app->DoWaitCursor(-1);
    return hr;
}

}  // namespace device
