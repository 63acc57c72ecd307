#pragma once

// The remote API through which the PC reaches a connected device: the
// functions that the link library "rapi.dll" exports by name, and the
// records they fill. The link library works on a device folder (device.ini
// beside storage/); paths it takes are device paths, "\" being the storage.
//
// Handles are opaque; kInvalidHandle is the failure value of every function
// that gives one. Results that are BOOL in the remote API are 32-bit values,
// non-zero on success; the reason of a failure is then CeGetLastError.

#include <cstdint>

namespace platform::rapi {

using Handle = void*;
inline const Handle kInvalidHandle = reinterpret_cast<Handle>(~std::uintptr_t(0));

inline constexpr std::uint32_t kGenericRead = 0x80000000u;
inline constexpr std::uint32_t kGenericWrite = 0x40000000u;
inline constexpr std::uint32_t kShareRead = 1;
inline constexpr std::uint32_t kShareWrite = 2;
inline constexpr std::uint32_t kCreateNew = 1;
inline constexpr std::uint32_t kCreateAlways = 2;
inline constexpr std::uint32_t kOpenExisting = 3;
inline constexpr std::uint32_t kOpenAlways = 4;
inline constexpr std::uint32_t kTruncateExisting = 5;

inline constexpr std::uint32_t kAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeArchive = 0x20;
inline constexpr std::uint32_t kAttributeNormal = 0x80;
inline constexpr std::uint32_t kAttributeTemporary = 0x100;
inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;

inline constexpr std::int32_t kResultFail = static_cast<std::int32_t>(0x80004005u);
inline constexpr std::int32_t kResultOutOfMemory = static_cast<std::int32_t>(0x8007000Eu);
/// The failure of a call made while no device is linked.
inline constexpr std::int32_t kResultNotConnected = static_cast<std::int32_t>(0x8007048Fu);

inline constexpr std::int32_t fromWin32(std::uint32_t error) {
    return error == 0 ? 0 : static_cast<std::int32_t>(0x80070000u | (error & 0xFFFFu));
}

/// The start of a link. The PC names the device folder (a host path, UTF-8)
/// that the connection monitor reported; the start completes before
/// CeRapiInitEx returns, so `event` stays null and `result` holds its outcome.
struct RapiInit {
    std::uint32_t size = sizeof(RapiInit);
    void* event = nullptr;
    std::int32_t result = 0;
    const char* deviceFolder = nullptr;
};

/// One entry of a search: 64-bit file times are 100 ns units since 1601.
struct FindData {
    std::uint32_t attributes = 0;
    std::uint64_t creationTime = 0;
    std::uint64_t lastAccessTime = 0;
    std::uint64_t lastWriteTime = 0;
    std::uint32_t sizeHigh = 0;
    std::uint32_t sizeLow = 0;
    std::uint32_t objectId = 0;
    char16_t name[260] = {};
};

struct StoreInformation {
    std::uint32_t storeSize = 0;
    std::uint32_t freeSize = 0;
};

struct MemoryStatus {
    std::uint32_t length = sizeof(MemoryStatus);
    std::uint32_t memoryLoad = 0;
    std::uint32_t totalPhys = 0, availPhys = 0;
    std::uint32_t totalPageFile = 0, availPageFile = 0;
    std::uint32_t totalVirtual = 0, availVirtual = 0;
};

inline constexpr std::uint16_t kProcessorArchitectureArm = 5;
inline constexpr std::uint32_t kProcessorStrongArm = 2577;

struct SystemInfo {
    std::uint16_t processorArchitecture = 0;
    std::uint32_t pageSize = 0;
    std::uint32_t numberOfProcessors = 0;
    std::uint32_t processorType = 0;
};

/// Special folders that CeGetSpecialFolderPath knows.
inline constexpr int kFolderPrograms = 0x02;
inline constexpr int kFolderPersonal = 0x05;
inline constexpr int kFolderStartup = 0x07;
inline constexpr int kFolderStartMenu = 0x0B;
inline constexpr int kFolderWindows = 0x24;

/// A key of the device's registry, and its roots.
using RegistryKey = std::uintptr_t;
inline constexpr RegistryKey kRegistryCurrentUser = 0x80000001u;
inline constexpr RegistryKey kRegistryLocalMachine = 0x80000002u;

/// The block-mode entry of an extension library on the device: input size
/// and bytes, the reply's size and bytes (allocated by the extension with
/// malloc and released by the caller with CeRapiFreeBuffer), and a stream
/// that block mode leaves null.
using ExtensionEntry = std::int32_t (*)(std::uint32_t, std::uint8_t*, std::uint32_t*, std::uint8_t**, void*);

// The exports, by the names under which the PC binds them.
using CeRapiInitExFn = std::int32_t (*)(RapiInit*);
using CeRapiInitFn = std::int32_t (*)();
using CeRapiUninitFn = std::int32_t (*)();
using CeCreateFileFn = Handle (*)(const char16_t*, std::uint32_t, std::uint32_t, void*, std::uint32_t, std::uint32_t,
                                  Handle);
using CeDeleteFileFn = std::int32_t (*)(const char16_t*);
using CeReadFileFn = std::int32_t (*)(Handle, void*, std::uint32_t, std::uint32_t*, void*);
using CeWriteFileFn = std::int32_t (*)(Handle, const void*, std::uint32_t, std::uint32_t*, void*);
using CeGetFileSizeFn = std::uint32_t (*)(Handle, std::uint32_t*);
using CeGetFileTimeFn = std::int32_t (*)(Handle, std::uint64_t*, std::uint64_t*, std::uint64_t*);
using CeGetFileAttributesFn = std::uint32_t (*)(const char16_t*);
using CeSetFileAttributesFn = std::int32_t (*)(const char16_t*, std::uint32_t);
using CeFindFirstFileFn = Handle (*)(const char16_t*, FindData*);
using CeFindNextFileFn = std::int32_t (*)(Handle, FindData*);
using CeFindAllFilesFn = std::int32_t (*)(const char16_t*, std::uint32_t, std::uint32_t*, FindData**);
using CeFindCloseFn = std::int32_t (*)(Handle);
using CeCreateDirectoryFn = std::int32_t (*)(const char16_t*, void*);
using CeRemoveDirectoryFn = std::int32_t (*)(const char16_t*);
using CeCloseHandleFn = std::int32_t (*)(Handle);
using CeRegOpenKeyExFn = std::int32_t (*)(RegistryKey, const char16_t*, std::uint32_t, std::uint32_t, RegistryKey*);
using CeRegCloseKeyFn = std::int32_t (*)(RegistryKey);
using CeRegQueryValueExFn = std::int32_t (*)(RegistryKey, const char16_t*, std::uint32_t*, std::uint32_t*,
                                             std::uint8_t*, std::uint32_t*);
using CeRegSetValueExFn = std::int32_t (*)(RegistryKey, const char16_t*, std::uint32_t, std::uint32_t,
                                           const std::uint8_t*, std::uint32_t);
using CeRegEnumKeyExFn = std::int32_t (*)(RegistryKey, std::uint32_t, char16_t*, std::uint32_t*);
using CeGetLastErrorFn = std::uint32_t (*)();
using CeGetSpecialFolderPathFn = std::uint32_t (*)(int, std::uint32_t, char16_t*);
using CeGlobalMemoryStatusFn = void (*)(MemoryStatus*);
using CeGetStoreInformationFn = std::int32_t (*)(StoreInformation*);
using CeGetDiskFreeSpaceExFn = std::int32_t (*)(const char16_t*, std::uint64_t*, std::uint64_t*, std::uint64_t*);
using CeRapiInvokeFn = std::int32_t (*)(const char16_t*, const char16_t*, std::uint32_t, std::uint8_t*, std::uint32_t*,
                                        std::uint8_t**, void*, std::uint32_t);
using CeRapiFreeBufferFn = std::int32_t (*)(void*);
using CeGetSystemInfoFn = void (*)(SystemInfo*);
using CeRapiGetErrorFn = std::int32_t (*)();
/// Moves a device file, replacing an existing target in one step (the way a
/// copy written beside its target takes its place).
using CeMoveFileFn = std::int32_t (*)(const char16_t*, const char16_t*);

/// The file name of the link library in the PC program's folder.
inline constexpr char16_t kLibraryName[] = u"rapi.dll";

}  // namespace platform::rapi
