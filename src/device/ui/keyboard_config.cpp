/*
 * Moves the two public number fields between memory and the user's settings key. Load and save
 * each open their own loader on the same key path and give up at once when that fails.
 */
#include "device/ui/keyboard_config.h"

#include "config/settings_loader.h"

namespace device {

CPKeyboardConfig::CPKeyboardConfig() {
    setProductName(u"Wendar\\Keyboard");
    setVersion(u"2.1");
}

base::HRESULT CPKeyboardConfig::load() {
    kernel::CPSettingsLoader loader;
    const base::HRESULT opened = openUserKey(loader, getKeyPath());
    if (base::failed(opened)) return opened;
    std::uint32_t value = 0;
    // A value that can't be read leaves its field as it was, 0 on a new object, and load still
    // answers success.
    if (base::succeeded(loader.readDWord(value, u"KeyboardABC"))) keyboardABC = value;
    if (base::succeeded(loader.readDWord(value, u"KeyboardZoom"))) keyboardZoom = value;
    base::ignoreResult(loader.closeSettings(), "nothing was written, so closing loses nothing");
    return opened;
}

base::HRESULT CPKeyboardConfig::save() {
    kernel::CPSettingsLoader loader;
    const base::HRESULT opened = openUserKey(loader, getKeyPath());
    if (base::failed(opened)) return opened;
    // Both writes run before their results are compared, so a failure of one doesn't stop the
    // other.
    const base::HRESULT hr = base::firstFailure(loader.writeDWord(keyboardABC, u"KeyboardABC"),
                                                loader.writeDWord(keyboardZoom, u"KeyboardZoom"));
    base::ignoreResult(loader.closeSettings(), "nothing was written, so closing loses nothing");
    return hr;
}

}  // namespace device
