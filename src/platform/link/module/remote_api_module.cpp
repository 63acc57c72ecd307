// The link library: the remote API over a device folder. The PC loads it by
// name and links it to the device folder that the connection monitor
// reported; from then on every path it is given is a path of that device.
//
// The library holds its own copy of the platform layer, so making the linked
// device its current one leaves the PC program's paths alone.

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "platform/link/remote_api.h"
#include "platform/os/device.h"
#include "platform/os/file.h"
#include "platform/os/library.h"
#include "platform/os/path.h"
#include "platform/os/registry_store.h"
#include "platform/os/storage.h"
#include "platform/os/text.h"

namespace rapi = platform::rapi;

namespace {

constexpr char16_t kExtensionFolder[] = u"\\Windows\\";

// A device file: its open file and the device path it was opened with, so
// that a write can be held to the space of the volume it lies on.
struct OpenFile {
    platform::File file;
    std::u16string path;
};

struct Search {
    platform::FileFinder finder;
    std::u16string folder;
};

class Link {
public:
    static Link& instance() {
        static Link link;
        return link;
    }

    std::int32_t connect(const char* folder) {
        std::lock_guard<std::mutex> lock(mutex_);
        dropLocked();
        platform::Device device;
        std::string message;
        const std::filesystem::path where = folder ? std::filesystem::path(folder) : lastFolder_;
        if (where.empty()) return rapi::kResultFail;
        if (const auto error = platform::Device::load(where, device, message)) return rapi::fromWin32(error);
        lastFolder_ = where;
        platform::RegistryStore::instance().useFile(where / "registry");
        platform::useDevice(std::move(device));
        connected_ = true;
        return 0;
    }

    std::int32_t disconnect() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!connected_) return rapi::kResultFail;
        dropLocked();
        // A link started without a folder does not reach back to a device that has gone.
        lastFolder_.clear();
        return 0;
    }

    bool connected() const { return connected_; }

    rapi::Handle add(std::variant<OpenFile, Search> object) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto handle = ++lastHandle_;
        objects_.emplace(handle, std::make_shared<std::variant<OpenFile, Search>>(std::move(object)));
        return reinterpret_cast<rapi::Handle>(handle);
    }

    template <class T>
    std::shared_ptr<std::variant<OpenFile, Search>> find(rapi::Handle handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == objects_.end() || !std::holds_alternative<T>(*it->second)) return nullptr;
        return it->second;
    }

    bool remove(rapi::Handle handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        return objects_.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0;
    }

    // The extension libraries stay loaded while the link lasts.
    platform::Library* extension(const std::u16string& name, std::uint32_t& error) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& slot = extensions_[platform::toUtf8(name)];
        if (!slot) {
            auto library = std::make_unique<platform::Library>();
            if (const auto failed = library->load(kExtensionFolder + name + u".dll")) {
                error = failed;
                extensions_.erase(platform::toUtf8(name));
                return nullptr;
            }
            slot = std::move(library);
        }
        return slot.get();
    }

private:
    void dropLocked() {
        objects_.clear();
        extensions_.clear();
        connected_ = false;
    }

    std::mutex mutex_;
    std::atomic<bool> connected_{false};
    std::filesystem::path lastFolder_;
    std::uintptr_t lastHandle_ = 0x100;
    std::map<std::uintptr_t, std::shared_ptr<std::variant<OpenFile, Search>>> objects_;
    std::map<std::string, std::unique_ptr<platform::Library>> extensions_;
};

thread_local std::uint32_t lastError = 0;

std::int32_t fail(std::uint32_t error) {
    lastError = error;
    return 0;
}

bool linked() {
    if (Link::instance().connected()) return true;
    lastError = platform::ERROR_DEVICE_NOT_CONNECTED;
    return false;
}

std::u16string text(const char16_t* value) { return value ? std::u16string(value) : std::u16string(); }

// 100 ns units since 1601, the file times of the remote API.
std::uint64_t fileTime(std::chrono::system_clock::time_point when) {
    constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
    const auto units = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count() / 100;
    return kUnixEpoch + static_cast<std::uint64_t>(units);
}

void fill(const std::u16string& folder, const platform::FileInfo& info, rapi::FindData& out) {
    out = rapi::FindData{};
    if (platform::fileAttributes(folder + info.name, out.attributes) != 0)
        out.attributes = info.directory ? rapi::kAttributeDirectory : rapi::kAttributeArchive;
    out.lastWriteTime = out.creationTime = out.lastAccessTime = fileTime(info.lastWrite);
    out.sizeHigh = static_cast<std::uint32_t>(info.size >> 32);
    out.sizeLow = static_cast<std::uint32_t>(info.size);
    const auto count = std::min<std::size_t>(info.name.size(), 259);
    std::copy_n(info.name.data(), count, out.name);
}

platform::FileDisposition disposition(std::uint32_t value, bool& known) {
    known = true;
    switch (value) {
    case rapi::kCreateNew:
        return platform::FileDisposition::CreateNew;
    case rapi::kCreateAlways:
        return platform::FileDisposition::CreateAlways;
    case rapi::kOpenExisting:
        return platform::FileDisposition::OpenExisting;
    case rapi::kOpenAlways:
        return platform::FileDisposition::OpenAlways;
    case rapi::kTruncateExisting:
        return platform::FileDisposition::TruncateExisting;
    default:
        known = false;
        return platform::FileDisposition::OpenExisting;
    }
}

std::u16string folderOf(const std::u16string& pattern) {
    const auto slash = pattern.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string(u"\\") : pattern.substr(0, slash + 1);
}

}  // namespace

#define RAPI_EXPORT extern "C" __attribute__((visibility("default")))

RAPI_EXPORT std::int32_t CeRapiInitEx(rapi::RapiInit* init) {
    if (!init || init->size < sizeof(rapi::RapiInit)) return static_cast<std::int32_t>(0x80070057u);
    init->event = nullptr;
    init->result = Link::instance().connect(init->deviceFolder);
    return init->result;
}

RAPI_EXPORT std::int32_t CeRapiInit() { return Link::instance().connect(nullptr); }

RAPI_EXPORT std::int32_t CeRapiUninit() { return Link::instance().disconnect(); }

RAPI_EXPORT std::int32_t CeRapiGetError() { return Link::instance().connected() ? 0 : rapi::kResultNotConnected; }

RAPI_EXPORT std::uint32_t CeGetLastError() { return lastError; }

RAPI_EXPORT rapi::Handle CeCreateFile(const char16_t* name, std::uint32_t access, std::uint32_t /*share*/,
                                      void* /*security*/, std::uint32_t create, std::uint32_t /*attributes*/,
                                      rapi::Handle /*templateFile*/) {
    if (!linked()) return rapi::kInvalidHandle;
    bool known = false;
    const auto how = disposition(create, known);
    if (!known || name == nullptr) {
        fail(platform::ERROR_INVALID_PARAMETER);
        return rapi::kInvalidHandle;
    }
    const bool write = (access & rapi::kGenericWrite) != 0;
    // A written file is opened for reading too, so that its close can tell a program.
    const auto mode = write ? platform::FileAccess::ReadWrite : platform::FileAccess::Read;
    OpenFile open;
    open.path = name;
    if (const auto error = open.file.open(open.path, mode, how)) {
        fail(error);
        return rapi::kInvalidHandle;
    }
    lastError = 0;
    return Link::instance().add(std::move(open));
}

RAPI_EXPORT std::int32_t CeReadFile(rapi::Handle handle, void* buffer, std::uint32_t count, std::uint32_t* done,
                                    void* /*overlapped*/) {
    if (!linked()) return 0;
    const auto object = Link::instance().find<OpenFile>(handle);
    if (!object) return fail(platform::ERROR_INVALID_HANDLE);
    std::uint32_t read = 0;
    const auto error = std::get<OpenFile>(*object).file.read(buffer, count, read);
    if (done) *done = read;
    return error ? fail(error) : 1;
}

RAPI_EXPORT std::int32_t CeWriteFile(rapi::Handle handle, const void* buffer, std::uint32_t count, std::uint32_t* done,
                                     void* /*overlapped*/) {
    if (done) *done = 0;
    if (!linked()) return 0;
    const auto object = Link::instance().find<OpenFile>(handle);
    if (!object) return fail(platform::ERROR_INVALID_HANDLE);
    auto& open = std::get<OpenFile>(*object);
    // A card or store holds no more than device.ini gives it.
    platform::DiskSpace space;
    if (platform::diskFreeSpace(platform::parentFolder(open.path), space) == 0 && space.freeToCaller < count)
        return fail(platform::ERROR_DISK_FULL);
    std::uint32_t written = 0;
    const auto error = open.file.write(buffer, count, written);
    if (done) *done = written;
    return error ? fail(error) : 1;
}

RAPI_EXPORT std::uint32_t CeGetFileSize(rapi::Handle handle, std::uint32_t* high) {
    if (!linked()) return 0xFFFFFFFFu;
    const auto object = Link::instance().find<OpenFile>(handle);
    std::uint64_t size = 0;
    if (!object) {
        fail(platform::ERROR_INVALID_HANDLE);
        return 0xFFFFFFFFu;
    }
    if (const auto error = std::get<OpenFile>(*object).file.size(size)) {
        fail(error);
        return 0xFFFFFFFFu;
    }
    if (high) *high = static_cast<std::uint32_t>(size >> 32);
    lastError = 0;
    return static_cast<std::uint32_t>(size);
}

RAPI_EXPORT std::int32_t CeGetFileTime(rapi::Handle handle, std::uint64_t* creation, std::uint64_t* access,
                                       std::uint64_t* write) {
    if (!linked()) return 0;
    const auto object = Link::instance().find<OpenFile>(handle);
    if (!object) return fail(platform::ERROR_INVALID_HANDLE);
    platform::FileInfo info;
    if (const auto error = platform::fileInfo(std::get<OpenFile>(*object).path, info)) return fail(error);
    for (auto* out : {creation, access, write})
        if (out) *out = fileTime(info.lastWrite);
    return 1;
}

// A program on the device is a file that holds one: a host program written
// to the device's storage may run from there, as the device's programs do.
void markProgram(OpenFile& open) {
    if (!open.file.writable()) return;
    char magic[4] = {};
    std::uint32_t read = 0;
    if (open.file.seek(0, platform::SeekOrigin::Begin) != 0 || open.file.read(magic, 4, read) != 0 || read != 4 ||
        std::memcmp(magic,
                    "\x7f"
                    "ELF",
                    4) != 0)
        return;
    struct stat info {};
    if (::fstat(open.file.descriptor(), &info) == 0)
        ::fchmod(open.file.descriptor(), (info.st_mode & 07777) | ((info.st_mode & 0444) >> 2));
}

RAPI_EXPORT std::int32_t CeCloseHandle(rapi::Handle handle) {
    if (!linked()) return 0;
    if (const auto object = Link::instance().find<OpenFile>(handle)) markProgram(std::get<OpenFile>(*object));
    return Link::instance().remove(handle) ? 1 : fail(platform::ERROR_INVALID_HANDLE);
}

RAPI_EXPORT std::uint32_t CeGetFileAttributes(const char16_t* name) {
    if (!linked()) return rapi::kInvalidAttributes;
    std::uint32_t attributes = 0;
    if (const auto error = platform::fileAttributes(text(name), attributes)) {
        fail(error);
        return rapi::kInvalidAttributes;
    }
    return attributes;
}

RAPI_EXPORT std::int32_t CeSetFileAttributes(const char16_t* name, std::uint32_t attributes) {
    if (!linked()) return 0;
    if (const auto error = platform::setFileAttributes(text(name), attributes)) return fail(error);
    return 1;
}

RAPI_EXPORT std::int32_t CeDeleteFile(const char16_t* name) {
    if (!linked()) return 0;
    if (const auto error = platform::deleteWritableFile(text(name))) return fail(error);
    return 1;
}

RAPI_EXPORT std::int32_t CeMoveFile(const char16_t* from, const char16_t* to) {
    if (!linked()) return 0;
    if (!from || !to) return fail(platform::ERROR_INVALID_PARAMETER);
    if (const auto error = platform::moveFile(from, to, true)) return fail(error);
    return 1;
}

RAPI_EXPORT std::int32_t CeCreateDirectory(const char16_t* name, void* /*security*/) {
    if (!linked()) return 0;
    if (const auto error = platform::createDirectory(text(name))) return fail(error);
    return 1;
}

RAPI_EXPORT std::int32_t CeRemoveDirectory(const char16_t* name) {
    if (!linked()) return 0;
    if (const auto error = platform::removeDirectory(text(name))) return fail(error);
    return 1;
}

RAPI_EXPORT rapi::Handle CeFindFirstFile(const char16_t* pattern, rapi::FindData* out) {
    if (!linked()) return rapi::kInvalidHandle;
    if (!pattern || !out) {
        fail(platform::ERROR_INVALID_PARAMETER);
        return rapi::kInvalidHandle;
    }
    Search search;
    search.folder = folderOf(pattern);
    platform::FileInfo info;
    if (const auto error = search.finder.first(pattern, info)) {
        fail(error);
        return rapi::kInvalidHandle;
    }
    fill(search.folder, info, *out);
    lastError = 0;
    return Link::instance().add(std::move(search));
}

RAPI_EXPORT std::int32_t CeFindNextFile(rapi::Handle handle, rapi::FindData* out) {
    if (!linked()) return 0;
    const auto object = Link::instance().find<Search>(handle);
    if (!object || !out) return fail(platform::ERROR_INVALID_HANDLE);
    auto& search = std::get<Search>(*object);
    platform::FileInfo info;
    if (const auto error = search.finder.next(info)) return fail(error);
    fill(search.folder, info, *out);
    return 1;
}

RAPI_EXPORT std::int32_t CeFindClose(rapi::Handle handle) {
    if (!linked()) return 0;
    return Link::instance().find<Search>(handle) && Link::instance().remove(handle)
               ? 1
               : fail(platform::ERROR_INVALID_HANDLE);
}

/// Every entry of a search at once, in one array that the caller releases
/// with CeRapiFreeBuffer.
RAPI_EXPORT std::int32_t CeFindAllFiles(const char16_t* pattern, std::uint32_t /*flags*/, std::uint32_t* count,
                                        rapi::FindData** out) {
    if (!linked() || !pattern || !count || !out) return 0;
    *count = 0;
    *out = nullptr;
    platform::FileFinder finder;
    const auto folder = folderOf(pattern);
    std::vector<rapi::FindData> found;
    platform::FileInfo info;
    for (auto error = finder.first(pattern, info); error == 0; error = finder.next(info)) {
        found.emplace_back();
        fill(folder, info, found.back());
    }
    if (found.empty()) return 1;
    auto* block = static_cast<rapi::FindData*>(std::malloc(found.size() * sizeof(rapi::FindData)));
    if (!block) return fail(platform::ERROR_NOT_ENOUGH_MEMORY);
    std::copy(found.begin(), found.end(), block);
    *out = block;
    *count = static_cast<std::uint32_t>(found.size());
    return 1;
}

RAPI_EXPORT std::int32_t CeGetDiskFreeSpaceEx(const char16_t* folder, std::uint64_t* freeToCaller, std::uint64_t* total,
                                              std::uint64_t* totalFree) {
    if (!linked()) return 0;
    platform::DiskSpace space;
    if (const auto error = platform::diskFreeSpace(text(folder), space)) return fail(error);
    if (freeToCaller) *freeToCaller = space.freeToCaller;
    if (total) *total = space.total;
    if (totalFree) *totalFree = space.totalFree;
    return 1;
}

RAPI_EXPORT std::int32_t CeGetStoreInformation(rapi::StoreInformation* out) {
    if (!linked() || !out) return 0;
    platform::StoreInformation store;
    if (const auto error = platform::storeInformation(store)) return fail(error);
    out->storeSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(store.storeSize, 0xFFFFFFFFu));
    out->freeSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(store.freeSize, 0xFFFFFFFFu));
    return 1;
}

RAPI_EXPORT void CeGlobalMemoryStatus(rapi::MemoryStatus* out) {
    if (!out || !linked()) return;
    const auto status = platform::memoryStatus();
    const auto clip = [](std::uint64_t value) {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 0xFFFFFFFFu));
    };
    *out = rapi::MemoryStatus{};
    out->memoryLoad = status.memoryLoad;
    out->totalPhys = clip(status.totalPhys);
    out->availPhys = clip(status.availPhys);
    out->totalPageFile = clip(status.totalPageFile);
    out->availPageFile = clip(status.availPageFile);
    out->totalVirtual = clip(status.totalVirtual);
    out->availVirtual = clip(status.availVirtual);
}

// The devices this link reaches are ARM handhelds of the StrongARM family.
RAPI_EXPORT void CeGetSystemInfo(rapi::SystemInfo* out) {
    if (!out) return;
    *out = rapi::SystemInfo{};
    if (!linked()) return;
    out->processorArchitecture = rapi::kProcessorArchitectureArm;
    out->processorType = rapi::kProcessorStrongArm;
    out->pageSize = 4096;
    out->numberOfProcessors = 1;
}

RAPI_EXPORT std::uint32_t CeGetSpecialFolderPath(int folder, std::uint32_t size, char16_t* buffer) {
    if (!linked()) return 0;
    static const std::map<int, std::u16string> kFolders = {
        {rapi::kFolderPrograms, u"\\Windows\\Start Menu\\Programs"},
        {rapi::kFolderPersonal, u"\\My Documents"},
        {rapi::kFolderStartup, u"\\Windows\\StartUp"},
        {rapi::kFolderStartMenu, u"\\Windows\\Start Menu"},
        {rapi::kFolderWindows, u"\\Windows"},
    };
    const auto it = kFolders.find(folder);
    if (it == kFolders.end()) return fail(platform::ERROR_INVALID_PARAMETER);
    if (!buffer || size <= it->second.size()) return fail(platform::ERROR_INSUFFICIENT_BUFFER);
    std::copy(it->second.begin(), it->second.end(), buffer);
    buffer[it->second.size()] = 0;
    return static_cast<std::uint32_t>(it->second.size());
}

// The device's registry lives in the file "registry" beside its device.ini.
RAPI_EXPORT std::int32_t CeRegOpenKeyEx(rapi::RegistryKey parent, const char16_t* name, std::uint32_t /*options*/,
                                        std::uint32_t /*access*/, rapi::RegistryKey* out) {
    if (!linked()) return static_cast<std::int32_t>(platform::ERROR_DEVICE_NOT_CONNECTED);
    if (!out) return static_cast<std::int32_t>(platform::ERROR_INVALID_PARAMETER);
    platform::RegistryHandle key = 0;
    const auto error = platform::RegistryStore::instance().openKey(parent, text(name), key);
    *out = error ? 0 : key;
    return static_cast<std::int32_t>(error);
}

RAPI_EXPORT std::int32_t CeRegCloseKey(rapi::RegistryKey key) {
    return static_cast<std::int32_t>(platform::RegistryStore::instance().closeKey(key));
}

RAPI_EXPORT std::int32_t CeRegQueryValueEx(rapi::RegistryKey key, const char16_t* name, std::uint32_t* /*reserved*/,
                                           std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) {
    if (!linked()) return static_cast<std::int32_t>(platform::ERROR_DEVICE_NOT_CONNECTED);
    std::uint32_t kind = 0;
    std::vector<std::uint8_t> bytes;
    if (const auto error = platform::RegistryStore::instance().queryValue(key, text(name), kind, bytes))
        return static_cast<std::int32_t>(error);
    if (type) *type = kind;
    if (!size) return data ? static_cast<std::int32_t>(platform::ERROR_INVALID_PARAMETER) : 0;
    const auto capacity = *size;
    *size = static_cast<std::uint32_t>(bytes.size());
    if (!data) return 0;
    if (capacity < bytes.size()) return static_cast<std::int32_t>(platform::ERROR_MORE_DATA);
    std::copy(bytes.begin(), bytes.end(), data);
    return 0;
}

RAPI_EXPORT std::int32_t CeRegSetValueEx(rapi::RegistryKey key, const char16_t* name, std::uint32_t /*reserved*/,
                                         std::uint32_t type, const std::uint8_t* data, std::uint32_t size) {
    if (!linked()) return static_cast<std::int32_t>(platform::ERROR_DEVICE_NOT_CONNECTED);
    return static_cast<std::int32_t>(platform::RegistryStore::instance().setValue(key, text(name), type, data, size));
}

RAPI_EXPORT std::int32_t CeRegEnumKeyEx(rapi::RegistryKey key, std::uint32_t index, char16_t* name,
                                        std::uint32_t* size) {
    if (!linked()) return static_cast<std::int32_t>(platform::ERROR_DEVICE_NOT_CONNECTED);
    if (!name || !size) return static_cast<std::int32_t>(platform::ERROR_INVALID_PARAMETER);
    std::u16string found;
    if (const auto error = platform::RegistryStore::instance().enumKey(key, index, found))
        return static_cast<std::int32_t>(error);
    if (*size <= found.size()) return static_cast<std::int32_t>(platform::ERROR_MORE_DATA);
    std::copy(found.begin(), found.end(), name);
    name[found.size()] = 0;
    *size = static_cast<std::uint32_t>(found.size());
    return 0;
}

/// Calls an entry of an extension library in the device's "\Windows\"
/// folder. Block mode only: the reply is handed over in *output.
RAPI_EXPORT std::int32_t CeRapiInvoke(const char16_t* library, const char16_t* function, std::uint32_t inputSize,
                                      std::uint8_t* input, std::uint32_t* outputSize, std::uint8_t** output,
                                      void* stream, std::uint32_t /*reserved*/) {
    if (outputSize) *outputSize = 0;
    if (output) *output = nullptr;
    if (!linked()) return rapi::kResultNotConnected;
    const auto name = text(library);
    if (name.empty() || name.find_first_of(u"\\/:") != std::u16string::npos || !function || stream)
        return rapi::fromWin32(platform::ERROR_INVALID_PARAMETER);
    std::uint32_t error = 0;
    platform::Library* module = Link::instance().extension(name, error);
    if (!module) return rapi::fromWin32(error);
    const auto entry = module->function<rapi::ExtensionEntry>(platform::toUtf8(function).c_str());
    if (!entry) return rapi::fromWin32(platform::ERROR_PROC_NOT_FOUND);
    return entry(inputSize, input, outputSize, output, nullptr);
}

RAPI_EXPORT std::int32_t CeRapiFreeBuffer(void* buffer) {
    std::free(buffer);
    return 0;
}
