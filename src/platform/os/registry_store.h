#pragma once

// The PC program's registry: a tree of keys with typed values, kept in one
// file under the user's configuration folder. Every change is written at once,
// beside the file, flushed to the disk and renamed over it (`writeFileDurably`),
// so a failed write or flush, or a power cut, loses nothing that was stored
// before. Names of keys and values compare without regard to case;
// the errors are the Win32 numbers that the registry gives.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/os/error.h"

namespace platform {

/// A key: one of the two roots below or a key opened through the store.
using RegistryHandle = std::uintptr_t;
inline constexpr RegistryHandle kRegistryCurrentUser = 0x80000001u;
inline constexpr RegistryHandle kRegistryLocalMachine = 0x80000002u;

inline constexpr Error ERROR_KEY_DELETED = 1018;
/// The store's file is damaged; it is then neither used nor overwritten.
inline constexpr Error ERROR_BADDB = 1009;

class RegistryStore {
public:
    /// The store of this user: $WENDAR_REGISTRY, else $XDG_CONFIG_HOME/wendar/registry, else
    /// ~/.config/wendar/registry. Read on first use.
    static RegistryStore& instance();

    /// Drops the tree and every open key and reads the given file instead (a missing file is an empty store; a
    /// damaged one makes every opening of a key give ERROR_BADDB and is never written).
    void useFile(const std::filesystem::path& file);
    const std::filesystem::path& file() const { return file_; }
    /// From now on, until the next `useFile`, changes stay in this process: the file is read as it is and never
    /// written, for a tool that only reads what the programs stored.
    void keepChangesInMemory();

    Error openKey(RegistryHandle parent, std::u16string_view path, RegistryHandle& key);
    /// Opens the key, creating it and the keys on its way when missing; `created` tells which.
    Error createKey(RegistryHandle parent, std::u16string_view path, RegistryHandle& key, bool& created);
    Error closeKey(RegistryHandle key);

    /// ERROR_FILE_NOT_FOUND when there is no such value.
    Error queryValue(RegistryHandle key, std::u16string_view name, std::uint32_t& type,
                     std::vector<std::uint8_t>& data);
    Error setValue(RegistryHandle key, std::u16string_view name, std::uint32_t type, const void* data,
                   std::uint32_t size);
    Error deleteValue(RegistryHandle key, std::u16string_view name);

    /// The name of the sub-key or value at an index, in the order of creation; ERROR_NO_MORE_ITEMS past the end.
    Error enumKey(RegistryHandle key, std::uint32_t index, std::u16string& name);
    Error enumValue(RegistryHandle key, std::uint32_t index, std::u16string& name);
    /// The number of sub-keys and the length of the longest name.
    Error keyInfo(RegistryHandle key, std::uint32_t& subKeys, std::uint32_t& longestName);
    /// Deletes a key below the parent (a name or a path) that has no sub-keys of its own (ERROR_ACCESS_DENIED when
    /// it has).
    Error deleteKey(RegistryHandle parent, std::u16string_view path);

    struct Node;

private:
    RegistryStore() = default;
    void loadLocked();
    Error saveLocked();
    std::shared_ptr<Node> nodeLocked(RegistryHandle key);
    Error walkLocked(RegistryHandle parent, std::u16string_view path, bool create, RegistryHandle& key, bool* created);

    std::mutex mutex_;
    std::filesystem::path file_;
    bool loaded_ = false;
    bool damaged_ = false;
    bool inMemory_ = false;
    std::shared_ptr<Node> currentUser_;
    std::shared_ptr<Node> localMachine_;
    std::unordered_map<RegistryHandle, std::shared_ptr<Node>> open_;
    RegistryHandle nextHandle_ = 0x1000;
};

}  // namespace platform
