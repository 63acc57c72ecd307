#pragma once

// Dynamic libraries loaded by name, with their exports looked up by name,
// and the version record that a module of the product carries.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/error.h"

namespace platform {

class Library {
public:
    Library() = default;
    ~Library();
    Library(Library&& other) noexcept;
    Library& operator=(Library&& other) noexcept;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    /// A program path (with a backslash) is translated; a bare name is
    /// found the host's way ("libGLESv1_CM.so.1"). ERROR_MOD_NOT_FOUND when
    /// it cannot be loaded; message() then tells why.
    Error load(std::u16string_view name);
    bool isLoaded() const { return handle_ != nullptr; }
    void close();

    /// An export by name, or null.
    void* symbol(const char* name) const;
    template <class Function>
    Function function(const char* name) const {
        return reinterpret_cast<Function>(symbol(name));
    }
    const std::string& message() const { return message_; }

private:
    void* handle_ = nullptr;
    std::string message_;
};

/// The file of the loaded module (program or library) that holds an address;
/// empty when no module holds it.
std::filesystem::path moduleFile(const void* address);

/// The version of a module: four numbers and the product version text.
struct ModuleVersion {
    std::uint16_t major = 0, minor = 0, build = 0, revision = 0;
    std::u16string productVersion;
};

/// The layout of the record in its section: a signature, the four numbers,
/// the length of the text and up to 31 UTF-16 units of it.
struct ModuleVersionRecord {
    char signature[8];
    std::uint16_t numbers[4];
    std::uint16_t textLength;
    char16_t text[31];
};

inline constexpr char kModuleVersionSection[] = "wendar_version";

/// Reads the record from the module file (an ELF file of the host).
/// ERROR_BAD_FORMAT when the file is no module, ERROR_NOT_SUPPORTED
/// (the module has no version) when it has no record.
Error readModuleVersion(const std::filesystem::path& module, ModuleVersion& out);

}  // namespace platform

/// Gives the module being built a version record; once in a program or
/// library, outside any function.
#define WENDAR_MODULE_VERSION(major, minor, build, revision, text)                                                    \
    [[gnu::used, gnu::retain,                                                                                         \
      gnu::section("wendar_version")]] constexpr ::platform::ModuleVersionRecord wendarModuleVersion {                \
        {'W', 'e', 'n', 'd', 'V', 'e', 'r', '1'}, {major, minor, build, revision}, sizeof(u"" text) / 2 - 1, u"" text \
    }
