/*
 * Loads shared libraries through the host's dynamic loader and reads the version record that a
 * module file carries. A Library owns one loader handle: load() fills it, symbol() looks names up
 * in it, and closing, destruction or a move gives it up. Reading a version loads nothing: it walks
 * the ELF section table of the file on disk and takes the first section with the record's name.
 */
#include "platform/os/library.h"

#include <dlfcn.h>
#include <elf.h>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/os/path.h"
#include "platform/os/text.h"

namespace platform {

Library::~Library() { close(); }

Library::Library(Library&& other) noexcept : handle_(other.handle_), message_(std::move(other.message_)) {
    other.handle_ = nullptr;
}

Library& Library::operator=(Library&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        message_ = std::move(other.message_);
        other.handle_ = nullptr;
    }
    return *this;
}

Error Library::load(std::u16string_view name) {
    // The earlier library goes first, so a failed load leaves the object empty.
    close();
    std::string file;
    if (name.find_first_of(u"\\/") != std::u16string_view::npos) {
        std::filesystem::path host;
        if (const Error error = paths().toHost(name, host)) return error;
        file = host.string();
    } else {
        file = toUtf8(name);
    }
    // With RTLD_NOW a library with unresolved functions fails here and not at the first call into
    // it; RTLD_LOCAL keeps its symbols from resolving those of libraries loaded later.
    handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        message_ = why ? why : "cannot load " + file;
        return ERROR_MOD_NOT_FOUND;
    }
    message_.clear();
    return ERROR_SUCCESS;
}

void Library::close() {
    if (handle_) ::dlclose(handle_);
    handle_ = nullptr;
}

void* Library::symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

namespace {

template <class T>
bool readAt(std::ifstream& in, std::uint64_t offset, T& out) {
    // A read past the end leaves the stream failed, and a failed stream does not seek, so its
    // state is cleared first.
    in.clear();
    in.seekg(std::streamoff(offset));
    return bool(in.read(reinterpret_cast<char*>(&out), sizeof out));
}

std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

std::filesystem::path moduleFile(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr || *info.dli_fname == 0) return {};
    std::error_code ec;
    const auto file = std::filesystem::weakly_canonical(info.dli_fname, ec);
    return ec ? std::filesystem::path(info.dli_fname) : file;
}

Error readModuleVersion(const std::filesystem::path& module, ModuleVersion& out) {
    std::ifstream in(module, std::ios::binary);
    if (!in) return ERROR_FILE_NOT_FOUND;
    Elf64_Ehdr header{};
    if (!readAt(in, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return ERROR_BAD_FORMAT;
    Elf64_Shdr names{};
    if (!readAt(in, header.e_shoff + std::uint64_t(header.e_shstrndx) * sizeof(Elf64_Shdr), names))
        return ERROR_BAD_FORMAT;
    // The size counts the closing zero, 15 bytes in all, so a longer section name that merely
    // begins the same does not match.
    constexpr size_t kNameLength = sizeof kModuleVersionSection;
    for (std::uint16_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        if (!readAt(in, header.e_shoff + std::uint64_t(i) * sizeof(Elf64_Shdr), section)) return ERROR_BAD_FORMAT;
        if (section.sh_name >= names.sh_size) continue;
        char name[kNameLength] = {};
        in.clear();
        in.seekg(std::streamoff(names.sh_offset + section.sh_name));
        if (!in.read(name, kNameLength) || std::memcmp(name, kModuleVersionSection, kNameLength) != 0) continue;
        // The record, field by field in little-endian order.
        unsigned char bytes[sizeof(ModuleVersionRecord)];
        if (section.sh_type == SHT_NOBITS || section.sh_size < sizeof bytes) return ERROR_BAD_FORMAT;
        in.seekg(std::streamoff(section.sh_offset));
        if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return ERROR_BAD_FORMAT;
        if (std::memcmp(bytes, "WendVer1", 8) != 0) return ERROR_BAD_FORMAT;
        const std::uint16_t length = le16(bytes + 16);
        // The record holds 31 units with the closing zero, which leaves at most 30 for the text.
        if (length > 30) return ERROR_BAD_FORMAT;
        ModuleVersion version;
        version.major = le16(bytes + 8);
        version.minor = le16(bytes + 10);
        version.build = le16(bytes + 12);
        version.revision = le16(bytes + 14);
        // The text starts at byte 18, after the 8-byte signature, four 2-byte numbers and the
        // 2-byte length; unit 3 is thus read from byte 24.
        for (std::uint16_t k = 0; k < length; ++k) version.productVersion += char16_t(le16(bytes + 18 + 2 * k));
        // Set only after the whole record was read, so a failure leaves the caller's value
        // untouched.
        out = std::move(version);
        return ERROR_SUCCESS;
    }
    return ERROR_NOT_SUPPORTED;
}

}  // namespace platform
