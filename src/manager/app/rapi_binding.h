#pragma once

// The manager's binding of the remote API: the link library is loaded by
// name from the program's folder when a device connects, and every function
// the manager needs is bound through its exports. The wrappers fail cleanly
// with their failure value while the library is not loaded.

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/text/cp_string.h"
#include "platform/link/remote_api.h"
#include "platform/os/library.h"

namespace manager {

inline constexpr std::int32_t kResultFail = platform::rapi::kResultFail;
/// The start of the link was cancelled.
inline constexpr std::int32_t kResultCancelled = static_cast<std::int32_t>(0x800704C7u);

class CPRAPI {
public:
    CPRAPI() { reset(); }
    virtual ~CPRAPI() = default;

    /// Clears the library and every bound function.
    virtual void reset();

    /// Loads the link library and binds its functions.
    std::int32_t load();
    /// Binds the functions in order; E_FAIL at the first one missing.
    std::int32_t resolveFunctions();
    /// Starts the link to the device folder last reported connected. The
    /// start completes synchronously; `cancelled` stops it before it begins.
    std::int32_t initLink(bool cancelled = false);
    std::int32_t uninitLink();
    /// Whether the library is loaded with every function bound: a library that lacks one is of no use, and no
    /// wrapper may reach a function that was not bound.
    bool isLoaded() const { return bound_ && library_.isLoaded(); }

    /// The device folder (a host path) that the next initLink links to.
    void setDeviceFolder(std::filesystem::path folder) { deviceFolder_ = std::move(folder); }
    const std::filesystem::path& deviceFolder() const { return deviceFolder_; }
    /// Where load() looks for the library; the program's folder by default.
    void setLibraryFolder(std::filesystem::path folder) { libraryFolder_ = std::move(folder); }

    platform::rapi::CeRapiInitExFn CeRapiInitEx;
    platform::rapi::CeRapiInitFn CeRapiInit;
    platform::rapi::CeRapiUninitFn CeRapiUninit;
    platform::rapi::CeCreateFileFn CeCreateFile;
    platform::rapi::CeDeleteFileFn CeDeleteFile;
    platform::rapi::CeReadFileFn CeReadFile;
    platform::rapi::CeWriteFileFn CeWriteFile;
    platform::rapi::CeGetFileSizeFn CeGetFileSize;
    platform::rapi::CeGetFileTimeFn CeGetFileTime;
    platform::rapi::CeGetFileAttributesFn CeGetFileAttributes;
    platform::rapi::CeSetFileAttributesFn CeSetFileAttributes;
    platform::rapi::CeFindFirstFileFn CeFindFirstFile;
    platform::rapi::CeFindNextFileFn CeFindNextFile;
    platform::rapi::CeFindAllFilesFn CeFindAllFiles;
    platform::rapi::CeFindCloseFn CeFindClose;
    platform::rapi::CeCreateDirectoryFn CeCreateDirectory;
    platform::rapi::CeRemoveDirectoryFn CeRemoveDirectory;
    platform::rapi::CeCloseHandleFn CeCloseHandle;
    platform::rapi::CeRegOpenKeyExFn CeRegOpenKeyEx;
    platform::rapi::CeRegCloseKeyFn CeRegCloseKey;
    platform::rapi::CeRegQueryValueExFn CeRegQueryValueEx;
    platform::rapi::CeRegSetValueExFn CeRegSetValueEx;
    platform::rapi::CeRegEnumKeyExFn CeRegEnumKeyEx;
    platform::rapi::CeGetLastErrorFn CeGetLastError;
    platform::rapi::CeGetSpecialFolderPathFn CeGetSpecialFolderPath;
    platform::rapi::CeGlobalMemoryStatusFn CeGlobalMemoryStatus;
    platform::rapi::CeGetStoreInformationFn CeGetStoreInformation;
    platform::rapi::CeGetDiskFreeSpaceExFn CeGetDiskFreeSpaceEx;
    platform::rapi::CeRapiInvokeFn CeRapiInvoke;
    platform::rapi::CeRapiFreeBufferFn CeRapiFreeBuffer;
    platform::rapi::CeGetSystemInfoFn CeGetSystemInfo;
    platform::rapi::CeRapiGetErrorFn CeRapiGetError;
    platform::rapi::CeMoveFileFn CeMoveFile;

private:
    platform::Library library_;
    bool bound_ = false;
    std::filesystem::path deviceFolder_;
    std::filesystem::path libraryFolder_;
};

/// The process-wide binding.
CPRAPI& rapiBinding();

/// The number a device-side failure is reported with: the low 16 bits of a
/// failure of the link itself, else the device's last error.
std::uint32_t rapiErrorCode();

using platform::rapi::Handle;
using platform::rapi::kInvalidHandle;

/// At most the first 259 units of the path are passed on.
Handle rapiCreateFile(const base::CPString& path, std::uint32_t access, std::uint32_t disposition);
std::int32_t rapiCloseHandle(Handle handle);
std::uint32_t rapiGetFileAttributes(const base::CPString& path);
std::int32_t rapiSetFileAttributes(const base::CPString& path, std::uint32_t attributes);
std::int32_t rapiDeleteFile(const base::CPString& path);
std::int32_t rapiCreateDirectory(const base::CPString& path);
std::int32_t rapiRemoveDirectory(const base::CPString& path);
std::int32_t rapiMoveFile(const base::CPString& from, const base::CPString& to);
Handle rapiFindFirstFile(const base::CPString& pattern, platform::rapi::FindData* data);

}  // namespace manager
