#pragma once

#include <cstdint>

#include "base/containers/array.h"
#include "base/result.h"
#include "base/text/cp_string.h"

namespace base {

/// Value types of the registry, also carried through the ini form of the store.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegString = 1;
inline constexpr std::uint32_t kRegExpandString = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDWord = 4;

/// A registry key: one of the predefined roots below or an open key of the store.
using RegistryKey = std::uintptr_t;
inline constexpr RegistryKey kHKeyCurrentUser = 0x80000001u;
inline constexpr RegistryKey kHKeyLocalMachine = 0x80000002u;

/// Access masks of a key.
inline constexpr std::uint32_t kKeyRead = 0x20019u;
inline constexpr std::uint32_t kKeyWrite = 0x20006u;
inline constexpr std::uint32_t kKeyAllAccess = 0xF003Fu;

/// The kernel's settings store: named values (texts, 32-bit numbers, byte lists) grouped under named keys. The
/// registry and ini files implement it; the settings loader and every configuration object stand on it.
///
/// "Section" is a registry sub-key or an ini section; "key" is a value's name inside the selected one.
class CPSettings {
public:
    virtual ~CPSettings() = default;

    virtual HRESULT readString(CPString& value, const char16_t* key) = 0;
    /// `size` is the buffer's capacity in characters; `type` (may be null) receives the value's type.
    virtual HRESULT readStringToBuffer(char16_t* buffer, const char16_t* key, std::uint32_t size,
                                       std::uint32_t* type = nullptr) = 0;
    virtual HRESULT readBinary(std::uint8_t* buffer, const char16_t* key, std::uint32_t size) = 0;
    virtual HRESULT readDWord(std::uint32_t& value, const char16_t* key) = 0;
    /// `type` is the registry type to store the text as; a null text stores an empty value.
    [[nodiscard]] virtual HRESULT writeString(const char16_t* text, const char16_t* key,
                                              std::uint32_t type = kRegString) = 0;
    [[nodiscard]] virtual HRESULT writeBinary(const std::uint8_t* bytes, const char16_t* key, std::uint32_t count) = 0;
    [[nodiscard]] virtual HRESULT writeDWord(std::uint32_t value, const char16_t* key) = 0;
    /// Type and size in bytes of a value, without its data.
    virtual HRESULT getValueInfo(const char16_t* key, std::uint32_t* type, std::uint32_t* size) = 0;
    virtual HRESULT enumSections(CPArray<CPString>& names) = 0;
    /// Appends newly allocated copies of the names (`new char16_t[]`); the caller frees them.
    virtual HRESULT enumSectionsRaw(CPArray<char16_t*>& names) = 0;
    virtual HRESULT enumKeys(CPArray<CPString>& names) = 0;
    virtual HRESULT enumKeysRaw(CPArray<char16_t*>& names) = 0;
    [[nodiscard]] virtual HRESULT deleteSection(const char16_t* name) = 0;
    [[nodiscard]] virtual HRESULT deleteKey(const char16_t* key) = 0;

    /// Deletes every key of the selected section, each tried; the first that could not be deleted is the answer.
    [[nodiscard]] HRESULT deleteAllKeys();
};

}  // namespace base
