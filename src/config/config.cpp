/*
 * Holds the owned text copy behind the configuration values, and the key path and key opening
 * shared by application settings. The path is rebuilt on each request from the current product,
 * version and flavour.
 */
#include "config/config.h"

#include <algorithm>
#include <string>

namespace kernel {

void CPOwnedText::set(const char16_t* text) {
    if (!text) {
        text_.reset();
        return;
    }
    const std::u16string_view view(text);
    // The copy is complete before the old text is released, so the argument may point into the
    // text held now. make_unique zeroes the array, which supplies the terminator.
    auto copy = std::make_unique<char16_t[]>(view.size() + 1);
    std::copy(view.begin(), view.end(), copy.get());
    text_ = std::move(copy);
}

const char16_t* CPAppConfig::getKeyPath() {
    const std::u16string product = getProductName() ? getProductName() : u"";
    const std::u16string version = getVersion() ? getVersion() : u"";
    if (flavour().appConfigKeyIsProductWord) {
        keyPath_.set(product.c_str());
    } else {
        keyPath_.set((std::u16string(kCompanyKey) + u"\\" + product + u"\\" + version).c_str());
    }
    return keyPath_.get();
}

base::HRESULT CPAppConfig::openUserKey(CPSettingsLoader& loader, const char16_t* path) {
    if (!loader.keyExists(base::kHKeyCurrentUser, path)) {
        // A key that cannot be made fails the open below, which is the answer.
        (void)loader.createKey(base::kHKeyCurrentUser, path);
        (void)loader.closeSettings(true);
    }
    return loader.openSettings(base::kHKeyCurrentUser, path, base::kKeyAllAccess);
}

}  // namespace kernel
