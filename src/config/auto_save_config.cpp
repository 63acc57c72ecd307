/*
 * Keeps a few per-user values in one settings key and writes them through as they change. The
 * constructor fixes the key path from the flavour, so the flavour must be chosen before an object
 * is made. The setters change the member first and then call save, which writes the text and the
 * night mode together. Placement and layouts bypass the members and pass between the caller's
 * array and the store. Each operation uses a loader of its own.
 */
#include "config/auto_save_config.h"

#include <string>

namespace kernel {

using base::E_FAIL;
using base::failed;
using base::HRESULT;
using base::kHKeyCurrentUser;
using base::S_OK;
using base::succeeded;

namespace {

constexpr char16_t kAutoSaveKey[] = u"AutoSave";
constexpr char16_t kAutoSaveValue[] = u"AutoSave";
constexpr char16_t kNightModeValue[] = u"NightMode";
constexpr char16_t kWindowPlacementValue[] = u"WindowPlacement";
constexpr char16_t kLayoutPrefix[] = u"Layout_";
constexpr std::uint32_t kAutoSaveTextUnits = 260;

}  // namespace

CPAutoSaveConfig::CPAutoSaveConfig() {
    // The names go in before the path is built, because the path reads them back. For the PC
    // flavour it comes to "SOFTWARE\TAWQ\Wendar Professional\1.5\AutoSave". A later setProductName
    // or setVersion does not move it.
    setProductName(flavour().autoSaveProduct);
    setVersion(flavour().autoSaveVersion);
    const std::u16string path =
        std::u16string(kCompanyKey) + u"\\" + getProductName() + u"\\" + getVersion() + u"\\" + kAutoSaveKey;
    keyPath_.set(path.c_str());
}

HRESULT CPAutoSaveConfig::load() {
    CPSettingsLoader loader;
    if (!loader.keyExists(kHKeyCurrentUser, keyPath_.get())) return S_OK;
    HRESULT hr = loader.openSettings(kHKeyCurrentUser, keyPath_.get(), base::kKeyAllAccess);
    if (failed(hr)) return hr;
    std::uint32_t night = 0;
    base::ignoreResult(loader.readDWord(night, kNightModeValue), "a value that is missing keeps its default");
    // Must reach the member before setAutoSave runs below: that call saves both values and would
    // otherwise write the old night mode over the stored one.
    nightMode_ = night;
    char16_t text[kAutoSaveTextUnits];
    const bool hasText = succeeded(loader.readStringToBuffer(text, kAutoSaveValue, kAutoSaveTextUnits));
    // Closed before setAutoSave, whose save opens the same key through a second loader.
    base::ignoreResult(loader.closeSettings(false), "nothing was written, so closing loses nothing");
    if (hasText)
        base::ignoreResult(
            setAutoSave(text),
            "the text was just read from the key, so a failed write-back loses nothing; the load answers 0");
    return S_OK;
}

HRESULT CPAutoSaveConfig::save() {
    CPSettingsLoader loader;
    HRESULT hr = loader.createKey(kHKeyCurrentUser, keyPath_.get());
    if (failed(hr)) return hr;
    if (autoSave_.isSet()) hr = loader.writeString(autoSave_.get(), kAutoSaveValue, base::kRegExpandString);
    // The night mode is written even when the text could not be.
    hr = base::firstFailure(hr, loader.writeDWord(nightMode_, kNightModeValue));
    return base::firstFailure(hr, loader.closeSettings(true));
}

// Only the first unit counts, and case matters: "True" is on, "true" and an empty text are off.
bool CPAutoSaveConfig::isAutoSave() const { return autoSave_.isSet() && autoSave_.get()[0] == u'T'; }

HRESULT CPAutoSaveConfig::setAutoSave(const char16_t* text) {
    autoSave_.set(text);
    return save();
}

HRESULT CPAutoSaveConfig::setNightMode(std::uint32_t value) {
    nightMode_ = value;
    return save();
}

template <std::size_t N>
HRESULT CPAutoSaveConfig::saveBlock(const char16_t* value, const std::array<std::uint8_t, N>& block) {
    CPSettingsLoader loader;
    HRESULT hr = loader.createKey(kHKeyCurrentUser, keyPath_.get());
    if (failed(hr)) return hr;
    hr = loader.writeBinary(block.data(), value, static_cast<std::uint32_t>(N));
    return base::firstFailure(hr, loader.closeSettings(true));
}

template <std::size_t N>
HRESULT CPAutoSaveConfig::loadBlock(const char16_t* value, std::array<std::uint8_t, N>& block) {
    CPSettingsLoader loader;
    const HRESULT hr = loader.openSettings(kHKeyCurrentUser, keyPath_.get(), base::kKeyAllAccess);
    if (failed(hr)) return hr;
    // A value of another size is taken as missing. Both stores refuse a value larger than the buffer, so a value
    // that fits N bytes but not N - 1 has exactly N.
    std::array<std::uint8_t, N> read{};
    // With N = 44, a 20-byte value fits the 43-byte read and is rejected; a 44-byte value fails
    // that read and passes the next; a 60-byte value fails both.
    const bool shorter = succeeded(loader.readBinary(read.data(), value, static_cast<std::uint32_t>(N - 1)));
    const bool fits = !shorter && succeeded(loader.readBinary(read.data(), value, static_cast<std::uint32_t>(N)));
    base::ignoreResult(loader.closeSettings(false), "nothing was written, so closing loses nothing");
    if (!fits) return E_FAIL;
    block = read;
    return S_OK;
}

HRESULT CPAutoSaveConfig::saveWindowPlacement(const SPWindowPlacementBlock& placement) {
    return saveBlock(kWindowPlacementValue, placement);
}

HRESULT CPAutoSaveConfig::loadWindowPlacement(SPWindowPlacementBlock& placement) {
    return loadBlock(kWindowPlacementValue, placement);
}

HRESULT CPAutoSaveConfig::saveLayout(const char16_t* name, const SPLayoutBlock& block) {
    // A null name counts as empty and gives "Layout_"; "main" gives "Layout_main". loadLayout has
    // to build the name the same way.
    const std::u16string value = std::u16string(kLayoutPrefix) + (name ? name : u"");
    return saveBlock(value.c_str(), block);
}

HRESULT CPAutoSaveConfig::loadLayout(const char16_t* name, SPLayoutBlock& block) {
    const std::u16string value = std::u16string(kLayoutPrefix) + (name ? name : u"");
    {
        CPSettingsLoader probe;
        if (!probe.keyExists(kHKeyCurrentUser, keyPath_.get())) return E_FAIL;
    }
    return loadBlock(value.c_str(), block);
}

}  // namespace kernel
