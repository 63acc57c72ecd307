#pragma once

// The PC program's registry: keys with named values of the registry's
// kinds, kept in one file under the user's configuration folder
// ($XDG_CONFIG_HOME/Wendar/registry, else ~/.config/Wendar/registry). Every
// change is saved at once, written beside the file and renamed over it.
//
// Key and value names are compared without regard to case and keep the
// spelling they were made with. The file is UTF-8 text:
//
//   [HKEY_CURRENT_USER\Software\Wendar]
//   Language=1:50006f006c0073006b0069000000
//
// a key per bracketed line, a value per "name=kind:hex bytes" line; '%',
// '=', '[', ']', '\', control characters and blanks at either end of a
// name are written as %XX.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace platform {

/// The kinds of values, with their registry numbers.
enum class ValueType : std::uint32_t {
    None = 0,
    String = 1,
    ExpandString = 2,
    Binary = 3,
    DWord = 4,
    MultiString = 7,
};

/// The roots under which keys lie.
enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

/// ERROR_BADDB: the store's file is damaged; it is then left as it is.
inline constexpr Error ERROR_BADDB = 1009;

class SettingsStore {
public:
    /// A store kept in a file; the file is read on first use.
    explicit SettingsStore(std::filesystem::path file);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// The user's store.
    static SettingsStore& user();
    const std::filesystem::path& file() const { return file_; }

    struct Node;
    /// Finds (or with create, makes) a key by its full path; the error of
    /// the load or ERROR_FILE_NOT_FOUND otherwise.
    Error find(std::u16string_view path, bool create, Node*& out, bool* created = nullptr);
    Error save();

private:
    Error load();

    std::filesystem::path file_;
    std::unique_ptr<Node> root_;
    Error loadError_ = ERROR_SUCCESS;
    bool loaded_ = false;
};

/// An open key. Operations find the key again by its path, so a key that was
/// deleted meanwhile reports ERROR_FILE_NOT_FOUND.
class RegistryKey {
public:
    RegistryKey() = default;

    /// Opens a key under a root of the user's store; with create, makes it
    /// and the keys above it when missing (created tells). An empty path
    /// opens the root itself.
    Error open(RegistryRoot root, std::u16string_view path, bool create, bool* created = nullptr);
    /// The same on a given store (for tests and tools).
    Error open(SettingsStore& store, RegistryRoot root, std::u16string_view path, bool create, bool* created = nullptr);
    /// A key below an open one.
    Error open(const RegistryKey& parent, std::u16string_view path, bool create, bool* created = nullptr);
    bool isOpen() const { return store_ != nullptr; }
    void close() { store_ = nullptr; }
    const std::u16string& path() const { return path_; }

    /// The value's kind and bytes. ERROR_FILE_NOT_FOUND when missing.
    Error queryValue(std::u16string_view name, ValueType& type, std::vector<std::uint8_t>& data) const;
    /// Into a caller's buffer of size bytes (null: only the size). Too small:
    /// ERROR_MORE_DATA, nothing written, size set to what is needed.
    Error queryValue(std::u16string_view name, ValueType* type, void* buffer, std::uint32_t& size) const;
    Error setValue(std::u16string_view name, ValueType type, std::span<const std::uint8_t> data);
    Error setString(std::u16string_view name, std::u16string_view text, ValueType type = ValueType::String);
    Error setDWord(std::u16string_view name, std::uint32_t value);
    Error deleteValue(std::u16string_view name);

    /// Names by index in the order they were made; ERROR_NO_MORE_ITEMS past the end.
    Error enumSubKey(std::uint32_t index, std::u16string& name) const;
    Error enumValue(std::uint32_t index, std::u16string& name, ValueType* type = nullptr) const;
    /// Counts and the longest names, in units.
    Error queryInfo(std::uint32_t& subKeys, std::uint32_t& longestSubKey, std::uint32_t& values,
                    std::uint32_t& longestValueName) const;
    /// Deletes a sub-key that has no sub-keys of its own (ERROR_ACCESS_DENIED
    /// otherwise; callers delete trees from the leaves up).
    Error deleteSubKey(std::u16string_view name);

private:
    Error node(SettingsStore::Node*& out) const;

    SettingsStore* store_ = nullptr;
    std::u16string path_;
};

}  // namespace platform
