#include "manager/app/rapi_binding.h"

#include <algorithm>
#include <cstdio>

#include "platform/os/device.h"
#include "platform/os/path.h"
#include "platform/os/text.h"

namespace manager {
namespace {

// Paths passed to the device are at most 259 units and a terminator.
constexpr int kPathUnits = 260;

struct PathBuffer {
    explicit PathBuffer(const base::CPString& path) {
        const int count = std::min(path.getLength(), kPathUnits - 1);
        std::copy_n(path.getTextPtr(), count, units);
    }
    char16_t units[kPathUnits] = {};
};

bool usable(const base::CPString& path) { return rapiBinding().isLoaded() && !path.isEmpty(); }

}  // namespace

CPRAPI& rapiBinding() {
    static CPRAPI binding;
    return binding;
}

void CPRAPI::reset() {
    library_.close();
    bound_ = false;
    CeRapiInitEx = nullptr;
    CeRapiInit = nullptr;
    CeRapiUninit = nullptr;
    CeCreateFile = nullptr;
    CeDeleteFile = nullptr;
    CeReadFile = nullptr;
    CeWriteFile = nullptr;
    CeGetFileSize = nullptr;
    CeGetFileTime = nullptr;
    CeGetFileAttributes = nullptr;
    CeSetFileAttributes = nullptr;
    CeFindFirstFile = nullptr;
    CeFindNextFile = nullptr;
    CeFindAllFiles = nullptr;
    CeFindClose = nullptr;
    CeCreateDirectory = nullptr;
    CeRemoveDirectory = nullptr;
    CeCloseHandle = nullptr;
    CeRegOpenKeyEx = nullptr;
    CeRegCloseKey = nullptr;
    CeRegQueryValueEx = nullptr;
    CeRegSetValueEx = nullptr;
    CeRegEnumKeyEx = nullptr;
    CeGetLastError = nullptr;
    CeGetSpecialFolderPath = nullptr;
    CeGlobalMemoryStatus = nullptr;
    CeGetStoreInformation = nullptr;
    CeGetDiskFreeSpaceEx = nullptr;
    CeRapiInvoke = nullptr;
    CeRapiFreeBuffer = nullptr;
    CeGetSystemInfo = nullptr;
    CeRapiGetError = nullptr;
    CeMoveFile = nullptr;
}

std::int32_t CPRAPI::load() {
    if (library_.isLoaded()) return resolveFunctions();
    const auto folder = libraryFolder_.empty() ? platform::executableFolder() : libraryFolder_;
    const std::u16string file =
        platform::PathMap::host().fromHost(folder / platform::toUtf8(platform::rapi::kLibraryName));
    if (file.empty() || library_.load(file) != 0) {
        std::fprintf(stderr, "rapi.dll missing\n");
        return kResultFail;
    }
    return resolveFunctions();
}

std::int32_t CPRAPI::resolveFunctions() {
    bound_ = false;
    const auto bind = [this](auto& slot, const char* name) {
        slot = library_.function<std::remove_reference_t<decltype(slot)>>(name);
        return slot != nullptr;
    };
#define WENDAR_BIND(name) \
    if (!bind(name, #name)) return kResultFail
    WENDAR_BIND(CeRapiInitEx);
    WENDAR_BIND(CeRapiInit);
    WENDAR_BIND(CeRapiUninit);
    WENDAR_BIND(CeCreateFile);
    WENDAR_BIND(CeDeleteFile);
    WENDAR_BIND(CeReadFile);
    WENDAR_BIND(CeWriteFile);
    WENDAR_BIND(CeGetFileSize);
    WENDAR_BIND(CeGetFileTime);
    WENDAR_BIND(CeGetFileAttributes);
    WENDAR_BIND(CeSetFileAttributes);
    WENDAR_BIND(CeFindFirstFile);
    WENDAR_BIND(CeFindNextFile);
    WENDAR_BIND(CeFindAllFiles);
    WENDAR_BIND(CeFindClose);
    WENDAR_BIND(CeCreateDirectory);
    WENDAR_BIND(CeRemoveDirectory);
    WENDAR_BIND(CeCloseHandle);
    WENDAR_BIND(CeRegOpenKeyEx);
    WENDAR_BIND(CeRegCloseKey);
    WENDAR_BIND(CeRegQueryValueEx);
    WENDAR_BIND(CeRegSetValueEx);
    WENDAR_BIND(CeRegEnumKeyEx);
    WENDAR_BIND(CeGetLastError);
    WENDAR_BIND(CeGetSpecialFolderPath);
    WENDAR_BIND(CeGlobalMemoryStatus);
    WENDAR_BIND(CeGetStoreInformation);
    WENDAR_BIND(CeGetDiskFreeSpaceEx);
    WENDAR_BIND(CeRapiInvoke);
    WENDAR_BIND(CeRapiFreeBuffer);
    WENDAR_BIND(CeGetSystemInfo);
    WENDAR_BIND(CeRapiGetError);
    WENDAR_BIND(CeMoveFile);
#undef WENDAR_BIND
    bound_ = true;
    return 0;
}

std::int32_t CPRAPI::initLink(bool cancelled) {
    if (!CeRapiInitEx) return kResultFail;
    if (cancelled) return kResultCancelled;
    const std::string folder = deviceFolder_.string();
    platform::rapi::RapiInit init;
    init.deviceFolder = folder.empty() ? nullptr : folder.c_str();
    const std::int32_t result = CeRapiInitEx(&init);
    if (result < 0) return result;
    if (init.result < 0 && CeRapiUninit) CeRapiUninit();
    return init.result;
}

std::int32_t CPRAPI::uninitLink() { return CeRapiUninit ? CeRapiUninit() : 0; }

std::uint32_t rapiErrorCode() {
    auto& rapi = rapiBinding();
    if (!rapi.CeRapiGetError || !rapi.CeGetLastError) return 0;
    const std::int32_t link = rapi.CeRapiGetError();
    if (link < 0) return static_cast<std::uint32_t>(link) & 0xFFFFu;
    return rapi.CeGetLastError();
}

Handle rapiCreateFile(const base::CPString& path, std::uint32_t access, std::uint32_t disposition) {
    if (!usable(path)) return kInvalidHandle;
    const PathBuffer buffer(path);
    return rapiBinding().CeCreateFile(buffer.units, access, platform::rapi::kShareRead | platform::rapi::kShareWrite,
                                      nullptr, disposition, 0, nullptr);
}

std::int32_t rapiCloseHandle(Handle handle) {
    if (!rapiBinding().isLoaded() || handle == kInvalidHandle) return kResultFail;
    return rapiBinding().CeCloseHandle(handle);
}

std::uint32_t rapiGetFileAttributes(const base::CPString& path) {
    if (!usable(path)) return platform::rapi::kInvalidAttributes;
    return rapiBinding().CeGetFileAttributes(path.getTextPtr());
}

std::int32_t rapiSetFileAttributes(const base::CPString& path, std::uint32_t attributes) {
    if (!usable(path)) return 0;
    return rapiBinding().CeSetFileAttributes(path.getTextPtr(), attributes);
}

std::int32_t rapiDeleteFile(const base::CPString& path) {
    if (!usable(path)) return 0;
    const PathBuffer buffer(path);
    return rapiBinding().CeDeleteFile(buffer.units);
}

std::int32_t rapiCreateDirectory(const base::CPString& path) {
    if (!usable(path)) return 0;
    const PathBuffer buffer(path);
    return rapiBinding().CeCreateDirectory(buffer.units, nullptr);
}

std::int32_t rapiRemoveDirectory(const base::CPString& path) {
    if (!usable(path)) return 0;
    const PathBuffer buffer(path);
    return rapiBinding().CeRemoveDirectory(buffer.units);
}

std::int32_t rapiMoveFile(const base::CPString& from, const base::CPString& to) {
    if (!usable(from) || to.isEmpty()) return 0;
    const PathBuffer source(from), target(to);
    return rapiBinding().CeMoveFile(source.units, target.units);
}

Handle rapiFindFirstFile(const base::CPString& pattern, platform::rapi::FindData* data) {
    if (!usable(pattern) || !data) return kInvalidHandle;
    return rapiBinding().CeFindFirstFile(pattern.getTextPtr(), data);
}

}  // namespace manager
