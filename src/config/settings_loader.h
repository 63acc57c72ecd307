#pragma once

#include <cstdint>
#include <memory>

#include "base/containers/array.h"
#include "base/io/settings.h"
#include "base/result.h"
#include "base/text/cp_string.h"
#include "config/flavour.h"

namespace kernel {

/// The one front end through which every kernel and application setting is read and written: a key is opened by
/// root and path, typed values are read and written by name, and the key is closed.
///
/// The flavour picks where the values live. On the PC they are the registry store; on the device the registry is
/// emulated by two ini files in the program folder, `root.ini` for the machine root and `user.ini` for the user
/// root, each key path a section and each value a key. The device files are read once per run into shared ini
/// objects that every loader uses; they are written when a loader closes with its save flag and, all of them, at
/// `closeAll`. Callers are written once and run on both.
///
/// Callers open, use and close one key at a time per loader; a key already open is closed by the next open.
class CPSettingsLoader {
public:
    /// Without a path nothing is opened; with one, the key is created when missing and opened.
    explicit CPSettingsLoader(base::RegistryKey root = base::kHKeyCurrentUser, const char16_t* keyPath = nullptr,
                              std::uint32_t access = base::kKeyAllAccess);
    /// Releases an open key. On the device nothing is saved here: writes stay in the shared ini object.
    virtual ~CPSettingsLoader();
    CPSettingsLoader(const CPSettingsLoader&) = delete;
    CPSettingsLoader& operator=(const CPSettingsLoader&) = delete;

    [[nodiscard]] base::HRESULT openSettings(base::RegistryKey root, const char16_t* keyPath,
                                             std::uint32_t access = base::kKeyAllAccess);
    /// Closes the key; with `save` the device's ini file is written when it changed. On the PC the result is that
    /// of the close, on the device always 0.
    base::HRESULT closeSettings(bool save = false);
    /// Whether the key exists. On the PC a missing key that can be created is created and counts as existing. Leaves
    /// the loader's open key as it was.
    bool keyExists(base::RegistryKey root, const char16_t* keyPath);
    /// Creates the key when missing and keeps it open.
    [[nodiscard]] base::HRESULT createKey(base::RegistryKey root, const char16_t* keyPath,
                                          std::uint32_t access = base::kKeyAllAccess,
                                          std::uint32_t* disposition = nullptr);

    base::HRESULT readDWord(std::uint32_t& value, const char16_t* name);
    /// On a failed read with `writeDefault`, writes what the caller put in `value` and returns that write's result.
    base::HRESULT readDWord(std::uint32_t& value, const char16_t* name, bool writeDefault);
    base::HRESULT readBinary(std::uint8_t* buffer, const char16_t* name, std::uint32_t size);
    base::HRESULT getByteList(std::uint8_t* buffer, const char16_t* name, std::uint32_t size) {
        return readBinary(buffer, name, size);
    }
    /// Copies at most `count` - 1 characters and always terminates; `type` is not used.
    base::HRESULT readStringToBuffer(char16_t* buffer, const char16_t* name, std::uint32_t count,
                                     std::uint32_t* type = nullptr);
    /// On the device a value holding "%APP%" comes back with the program folder in its place (see the cpp).
    base::HRESULT readString(base::CPString& text, const char16_t* name);
    /// The text split at every ","; on the device each piece is trimmed. The list stays as it was on failure.
    base::HRESULT readList(base::CPArray<base::CPString>& list, const char16_t* name);
    /// A text read as a float; 0 when it does not parse.
    base::HRESULT readFloat(float& value, const char16_t* name);

    [[nodiscard]] base::HRESULT writeDWord(std::uint32_t value, const char16_t* name);
    [[nodiscard]] base::HRESULT writeBinary(const std::uint8_t* data, const char16_t* name, std::uint32_t size);
    base::HRESULT setByteList(const std::uint8_t* data, const char16_t* name, std::uint32_t size) {
        return writeBinary(data, name, size);
    }
    /// `type` is the registry type of the value; the kernel writes its texts as expandable strings.
    [[nodiscard]] base::HRESULT writeString(const char16_t* text, const char16_t* name,
                                            std::uint32_t type = base::kRegExpandString);
    /// Stored as the "%f" text, as an expandable string: 1.5 becomes 1.500000.
    [[nodiscard]] base::HRESULT writeFloat(float value, const char16_t* name);
    base::HRESULT queryValue(const char16_t* name, std::uint32_t* type, std::uint32_t* size);
    /// Names of the open key's sub-keys. The device store cannot list them: E_FAIL and an empty list.
    base::HRESULT enumKeyNames(base::CPArray<base::CPString>& names);
    /// Names of the open key's values. The device store cannot list them: E_FAIL and an empty list.
    base::HRESULT enumValueNames(base::CPArray<base::CPString>& names);
    /// Deletes a sub-key of the open key (on the device: the section of that name in the key's file).
    void deleteKey(const char16_t* name);
    [[nodiscard]] base::HRESULT deleteValue(const char16_t* name);

    // The device store's files.

    /// Sets the paths of root.ini and user.ini from the program folder; later calls do nothing.
    static void initIniNames();
    /// Puts root.ini and user.ini into another folder than the program's, for tools and tests that run outside
    /// it. Forgets every cached file and value; changes not yet saved are dropped.
    static void useProgramFolder(const char16_t* folder);
    /// The file of a root: user.ini for the user root, root.ini for the machine root (0x80070003 when that path is
    /// not set). Other roots give 0 and an empty path.
    static base::HRESULT getRootFile(base::RegistryKey root, base::CPString& path);
    static const char16_t* getUserIniPath();
    static const char16_t* getRootIniPath();
    /// Splits "Key\Path\Value" at its last backslash; without one (or with only a leading one) the key path is
    /// "Wendar" and the value name the whole text.
    static void splitValuePath(const char16_t* valuePath, base::CPString& keyPath, base::CPString& valueName);
    /// At exit: writes every changed device file, then forgets all cached files and expanded values.
    static void closeAll();

    /// Set while a key is open; read by callers directly.
    std::int32_t isOpen = 0;

private:
    bool onDevice() const { return backend_ == SettingsBackendKind::iniEmulation; }
    [[nodiscard]] base::HRESULT openDevice(base::RegistryKey root, const char16_t* keyPath, bool create);
    [[nodiscard]] base::HRESULT openRegistry(base::RegistryKey root, const char16_t* keyPath, std::uint32_t access,
                                             bool create, std::uint32_t* disposition);
    void dropStore();

    SettingsBackendKind backend_;
    /// The store of the open key: the registry key this loader owns, or the shared ini object of the device file.
    base::CPSettings* store_ = nullptr;
    std::unique_ptr<base::CPSettings> ownedStore_;
    base::CPString storePath_;
};

}  // namespace kernel
