#include "platform/os/storage.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/os/device.h"
#include "platform/os/file.h"
#include "platform/os/path.h"

namespace platform {
namespace {

// The host's view of the volume of a path (of its nearest existing folder).
Error hostSpace(std::filesystem::path host, DiskSpace& out) {
    std::error_code ec;
    while (!std::filesystem::exists(host, ec) && host.has_parent_path() && host != host.parent_path())
        host = host.parent_path();
    struct statvfs fs {};
    if (::statvfs(host.c_str(), &fs) != 0) return fromErrno(errno);
    out.total = std::uint64_t(fs.f_blocks) * fs.f_frsize;
    out.totalFree = std::uint64_t(fs.f_bfree) * fs.f_frsize;
    out.freeToCaller = std::uint64_t(fs.f_bavail) * fs.f_frsize;
    return ERROR_SUCCESS;
}

std::uint64_t bytesBelow(const std::filesystem::path& folder) {
    std::uint64_t total = 0;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (it->is_regular_file(fileError)) total += it->file_size(fileError);
    }
    return total;
}

// The card a program path lies on, when it lies on one.
const StorageCard* cardOf(std::u16string_view path) {
    const Device* device = currentDevice();
    if (!device || !paths().isDevice()) return nullptr;
    while (!path.empty() && (path.front() == u'\\' || path.front() == u'/')) path.remove_prefix(1);
    const std::u16string_view first = path.substr(0, path.find_first_of(u"\\/"));
    for (const auto& card : device->cards())
        if (equalsNoCase(card.name, first)) return &card;
    return nullptr;
}

}  // namespace

Error diskFreeSpace(std::u16string_view folder, DiskSpace& out) {
    std::filesystem::path host;
    if (const Error error = paths().toHost(folder, host)) return error;
    DiskSpace space;
    if (const Error error = hostSpace(host, space)) return error;
    if (const StorageCard* card = cardOf(folder)) {
        const std::uint64_t used =
            bytesBelow(paths().root() / host.lexically_relative(paths().root()).begin()->string());
        const std::uint64_t free = std::min(card->size - std::min(card->size, used), space.freeToCaller);
        out = {free, card->size, free};
        return ERROR_SUCCESS;
    }
    if (paths().isDevice()) {
        StoreInformation store;
        if (const Error error = storeInformation(store)) return error;
        out = {store.freeSize, store.storeSize, store.freeSize};
        return ERROR_SUCCESS;
    }
    out = space;
    return ERROR_SUCCESS;
}

Error folderSize(std::u16string_view folder, std::uint64_t& out) {
    std::filesystem::path host;
    if (const Error error = paths().toHost(folder, host)) return error;
    std::error_code ec;
    if (!std::filesystem::is_directory(host, ec)) return ERROR_PATH_NOT_FOUND;
    out = bytesBelow(host);
    return ERROR_SUCCESS;
}

bool isStorageCard(std::u16string_view folder) {
    const StorageCard* card = cardOf(folder);
    if (!card) return false;
    while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/')) folder.remove_suffix(1);
    while (!folder.empty() && (folder.front() == u'\\' || folder.front() == u'/')) folder.remove_prefix(1);
    return equalsNoCase(folder, card->name) && directoryExists(folder);
}

Error storeInformation(StoreInformation& out) {
    const Device* device = currentDevice();
    DiskSpace host;
    const std::filesystem::path root = device ? device->storage() : paths().root();
    if (const Error error = hostSpace(root, host)) return error;
    out.storeSize = device && device->store() ? *device->store() : host.total;
    if (device && device->storeFree()) {
        out.freeSize = *device->storeFree();
    } else if (device && device->store()) {
        // What the storage holds outside its cards counts against the store.
        std::uint64_t used = bytesBelow(root);
        for (const auto& card : device->cards()) {
            std::filesystem::path cardHost;
            if (paths().toHost(u"\\" + card.name, cardHost) == ERROR_SUCCESS)
                used -= std::min(used, bytesBelow(cardHost));
        }
        out.freeSize = std::min(out.storeSize - std::min(out.storeSize, used), host.freeToCaller);
    } else {
        out.freeSize = host.freeToCaller;
    }
    return ERROR_SUCCESS;
}

MemoryStatus memoryStatus() {
    MemoryStatus status;
    struct sysinfo info {};
    if (::sysinfo(&info) == 0) {
        status.totalPhys = std::uint64_t(info.totalram) * info.mem_unit;
        status.availPhys = std::uint64_t(info.freeram + info.bufferram) * info.mem_unit;
        status.totalPageFile = std::uint64_t(info.totalswap) * info.mem_unit;
        status.availPageFile = std::uint64_t(info.freeswap) * info.mem_unit;
    }
    if (const Device* device = currentDevice()) {
        if (device->memory()) {
            status.totalPhys = *device->memory();
            status.availPhys =
                device->memoryFree() ? *device->memoryFree() : std::min(status.availPhys, status.totalPhys);
        } else if (device->memoryFree()) {
            status.availPhys = std::min(*device->memoryFree(), status.totalPhys);
        }
        // A device has no page file.
        status.totalPageFile = status.availPageFile = 0;
    }
    status.totalVirtual = status.totalPhys;
    status.availVirtual = status.availPhys;
    if (status.totalPhys)
        status.memoryLoad =
            std::uint32_t((status.totalPhys - std::min(status.availPhys, status.totalPhys)) * 100 / status.totalPhys);
    return status;
}

}  // namespace platform
