#pragma once

#include <cstdint>

#include "base/io/settings.h"

namespace base {

/// Dispositions reported by `CPRegistryEx::create`.
inline constexpr std::uint32_t kKeyCreatedNew = 1;
inline constexpr std::uint32_t kKeyOpenedExisting = 2;

/// The registry form of the settings store: one open key, whose sub-keys are the sections and whose values are the
/// keys. Every operation answers the registry's error as a result code (0x8007xxxx; 0x80070002 for a missing value
/// or key).
class CPRegistryEx : public CPSettings {
public:
    /// Keeps the root; with a path the key is opened with the access, or created when that fails.
    explicit CPRegistryEx(RegistryKey root, const char16_t* subKey = nullptr, std::uint32_t access = kKeyAllAccess);
    ~CPRegistryEx() override;
    CPRegistryEx(const CPRegistryEx&) = delete;
    CPRegistryEx& operator=(const CPRegistryEx&) = delete;

    /// Closes first. A null path gives the code of ERROR_BADKEY (0x800703F2).
    [[nodiscard]] HRESULT open(RegistryKey root, const char16_t* subKey, std::uint32_t access = kKeyAllAccess);
    /// As `open`, creating the key when missing. The class, options and security are those of the registry call
    /// and are not kept by this store.
    [[nodiscard]] HRESULT create(RegistryKey root, const char16_t* subKey, const char16_t* keyClass,
                                 std::uint32_t options, std::uint32_t access, const void* security,
                                 std::uint32_t* disposition);
    /// Opens the remembered path again, creating it when missing.
    [[nodiscard]] HRESULT reopen();
    HRESULT close();
    RegistryKey getKey() const { return key_; }
    bool isOpen() const { return open_ != 0; }
    const CPString& getName() const { return name_; }

    HRESULT readString(CPString& value, const char16_t* key) override;
    /// `size` in characters; a value that does not fit gives ERROR_MORE_DATA and nothing is written.
    HRESULT readStringToBuffer(char16_t* buffer, const char16_t* key, std::uint32_t size,
                               std::uint32_t* type = nullptr) override;
    HRESULT readBinary(std::uint8_t* buffer, const char16_t* key, std::uint32_t size) override;
    HRESULT readDWord(std::uint32_t& value, const char16_t* key) override;
    [[nodiscard]] HRESULT writeString(const char16_t* text, const char16_t* key,
                                      std::uint32_t type = kRegString) override;
    [[nodiscard]] HRESULT writeBinary(const std::uint8_t* bytes, const char16_t* key, std::uint32_t count) override;
    [[nodiscard]] HRESULT writeDWord(std::uint32_t value, const char16_t* key) override;
    HRESULT getValueInfo(const char16_t* key, std::uint32_t* type, std::uint32_t* size) override;
    HRESULT enumSections(CPArray<CPString>& names) override;
    HRESULT enumSectionsRaw(CPArray<char16_t*>& names) override;
    HRESULT enumKeys(CPArray<CPString>& names) override;
    HRESULT enumKeysRaw(CPArray<char16_t*>& names) override;
    /// Deletes the sub-key with everything below it; the object's own open key is refused with 0x80070005.
    [[nodiscard]] HRESULT deleteSection(const char16_t* name) override;
    [[nodiscard]] HRESULT deleteKey(const char16_t* key) override;

private:
    [[nodiscard]] HRESULT openOrCreate(RegistryKey root, const char16_t* subKey, bool create,
                                       std::uint32_t* disposition);
    RegistryKey parentKey() const { return key_ ? key_ : root_; }

    RegistryKey root_;
    CPString name_;
    RegistryKey key_ = 0;
    std::int32_t open_ = 0;
};

/// Deletes a key with everything below it.
[[nodiscard]] HRESULT deleteKeyTree(RegistryKey root, const char16_t* subKey);

/// Whether the key can be opened for reading; a missing key that can be created is created and counts.
bool registryKeyExists(RegistryKey root, const char16_t* subKey);

/// The installed browser version of the PC, from the machine value "Version" of its key. True when the major
/// number is not 0; the text is copied when a buffer is given.
bool getInternetExplorerVersion(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& build,
                                std::uint16_t& subBuild, char16_t* text = nullptr, std::uint32_t textSize = 0);

}  // namespace base
