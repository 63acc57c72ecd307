#pragma once

#include <memory>

#include "base/result.h"
#include "config/settings_loader.h"

namespace kernel {

/// The root of the kernel's machine and application keys.
inline constexpr char16_t kCompanyKey[] = u"SOFTWARE\\TAWQ";

/// An owned copy of a text, or nothing: what the configuration objects keep for every text value.
class CPOwnedText {
public:
    CPOwnedText() = default;
    CPOwnedText(const CPOwnedText& other) { set(other.get()); }
    CPOwnedText& operator=(const CPOwnedText& other) {
        if (this != &other) set(other.get());
        return *this;
    }
    /// Copies the text; null forgets it.
    void set(const char16_t* text);
    /// The text, or null when none was set.
    const char16_t* get() const { return text_.get(); }
    bool isSet() const { return text_ != nullptr; }

private:
    std::unique_ptr<char16_t[]> text_;
};

/// A group of settings named by a product word and a version, which together select its registry key.
class CPConfig {
public:
    virtual ~CPConfig() = default;
    [[nodiscard]] virtual base::HRESULT load() = 0;
    [[nodiscard]] virtual base::HRESULT save() = 0;
    virtual const char16_t* getProductName() const { return product_.get(); }
    virtual void setProductName(const char16_t* product) { product_.set(product); }
    virtual const char16_t* getVersion() const { return version_.get(); }
    virtual void setVersion(const char16_t* version) { version_.set(version); }

private:
    CPOwnedText product_;
    CPOwnedText version_;
};

/// The base of application settings. Derived configurations read and write their values under their key.
class CPAppConfig : public CPConfig {
public:
    [[nodiscard]] base::HRESULT load() override { return base::E_NOTIMPL; }
    [[nodiscard]] base::HRESULT save() override { return base::E_NOTIMPL; }

    /// "SOFTWARE\TAWQ\<product>\<version>"; on the device the product word alone. Kept until the next call.
    const char16_t* getKeyPath();
    /// Opens the key under the current user with full access, creating it when missing.
    [[nodiscard]] base::HRESULT openUserKey(CPSettingsLoader& loader, const char16_t* path);

private:
    CPOwnedText keyPath_;
};

}  // namespace kernel
