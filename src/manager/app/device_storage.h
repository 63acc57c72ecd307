#pragma once

// Storages: the places where the manager finds, reads, writes and deletes
// files. A local disk of the PC and a folder of the connected device both
// answer the one interface CPDevice, so that pages and workers need not
// know which they use. Paths on a storage are relative to its root and end
// with a backslash when they name folders.

#include <cstdint>
#include <vector>

#include "base/text/cp_string.h"

namespace manager {

using SearchHandle = void*;

/// One entry of a search.
struct SPFindData {
    std::uint32_t attributes = 0;
    std::uint64_t creationTime = 0;
    std::uint64_t lastAccessTime = 0;
    std::uint64_t lastWriteTime = 0;
    std::uint32_t sizeHigh = 0;
    std::uint32_t sizeLow = 0;
    base::CPString name;
};

inline constexpr std::int32_t kStorageKindDevice = 2;
inline constexpr std::int32_t kStorageKindLocalDisk = 3;
inline constexpr std::uint32_t kDriveRemovable = 2;
inline constexpr std::uint32_t kDriveFixed = 3;
inline constexpr std::uint32_t kBadAttributes = 0xFFFFFFFFu;
/// The bytes that one block of a copy moves.
inline constexpr std::uint32_t kCopyBlockSize = 524288;

SearchHandle invalidSearch();

/// A storage path made of the storage's root and a path relative to it.
base::CPString joinStoragePath(const base::CPString& root, const base::CPString& relative);
/// Whether a path from outside stays below the folder it is relative to: not
/// absolute, without a drive and without a ".." step.
bool isContainedPath(const base::CPString& path);

class CPDevice {
public:
    virtual ~CPDevice() = default;
    virtual int refreshSpace() = 0;
    virtual int createDirectory(const base::CPString& path, void* unused) = 0;
    virtual int unsupportedOperation(const base::CPString&, const base::CPString&) { return 0; }
    /// Copies one file, written beside its destination and renamed over it,
    /// so that a copy that fails leaves what was there. `progress` goes from
    /// 0 to 1 when given.
    virtual int copyFile(const base::CPString& source, const base::CPString& destination, float* progress) = 0;
    virtual int copyDirectory(const base::CPString& source, const base::CPString& destination) = 0;
    virtual int deleteFile(const base::CPString& path, int force) = 0;
    virtual int deleteDirectoryTree(const base::CPString& folder, const base::CPString& pattern);
    virtual std::uint64_t getDirectorySize(const base::CPString& path, bool recursive);
    virtual std::uint32_t getFileAttributes(const base::CPString& path) = 0;
    virtual int setFileAttributes(const base::CPString& path, std::uint32_t attributes) = 0;
    virtual base::CPString& locateFile(base::CPString& out, const base::CPString& name);
    virtual const base::CPString& getRootPath() const { return root_; }
    virtual std::uint64_t getFreeSpace() const = 0;
    virtual std::uint64_t getTotalSpace() const = 0;
    virtual std::int32_t getKind() const = 0;
    virtual std::uint32_t getLastError() const = 0;
    virtual int removeDirectory(const base::CPString& path) = 0;
    virtual SearchHandle findFirstFile(const base::CPString& pattern, SPFindData& data) = 0;
    virtual int findNextFile(SearchHandle handle, SPFindData& data) = 0;
    virtual int findClose(SearchHandle handle) = 0;

    /// Creates every missing folder of a chain; 1 when it exists afterwards.
    int createPath(const base::CPString& folder);

protected:
    base::CPString root_;

private:
    base::CPString locateStep(const base::CPString& pattern, const base::CPString& name);
};

/// A drive of the PC. The PC's only drive is "C:\", the host's "/".
class CPLogicalDisk : public CPDevice {
public:
    CPLogicalDisk() = default;
    explicit CPLogicalDisk(char16_t letter);

    int refreshSpace() override;
    int createDirectory(const base::CPString& path, void* unused) override;
    int copyFile(const base::CPString& source, const base::CPString& destination, float* progress) override;
    int copyDirectory(const base::CPString& source, const base::CPString& destination) override;
    int deleteFile(const base::CPString& path, int force) override;
    std::uint32_t getFileAttributes(const base::CPString& path) override;
    int setFileAttributes(const base::CPString& path, std::uint32_t attributes) override;
    std::uint64_t getFreeSpace() const override { return free_; }
    std::uint64_t getTotalSpace() const override { return total_; }
    std::int32_t getKind() const override { return kStorageKindLocalDisk; }
    std::uint32_t getLastError() const override { return lastError_; }
    int removeDirectory(const base::CPString& path) override;
    SearchHandle findFirstFile(const base::CPString& pattern, SPFindData& data) override;
    int findNextFile(SearchHandle handle, SPFindData& data) override;
    int findClose(SearchHandle handle) override;

    char16_t letter() const { return letter_; }
    std::uint32_t driveType() const { return driveType_; }
    const base::CPString& driveName() const { return driveName_; }
    bool valid() const { return valid_ != 0; }

private:
    char16_t letter_ = 0;
    std::uint32_t driveType_ = 0;
    base::CPString driveName_;
    std::uint64_t total_ = 0;
    std::uint64_t free_ = 0;
    std::int32_t valid_ = 0;
    mutable std::uint32_t lastError_ = 0;
};

/// The drives of the PC, as a bit mask (bit 0 is A) and by type.
std::uint32_t logicalDrives();
std::uint32_t driveType(char16_t letter);

class CPLogicalDiskList {
public:
    CPLogicalDiskList() { refresh(-1); }
    /// 1 when the drive set changed and the list grew, 0 when it was the
    /// same (the space of each disk is refreshed in both cases).
    int refresh(std::int32_t typeFilter);
    std::vector<CPLogicalDisk>& disks() { return disks_; }

private:
    std::vector<CPLogicalDisk> disks_;
    std::uint32_t lastMask_ = 0;
};

/// Reads up to `count` bytes from the start of a file of the storage (a
/// device path of a device's folder, else a path of the PC); how many were
/// read, 0 when the file cannot be opened or read.
std::uint32_t readFileStart(CPDevice& storage, const base::CPString& path, void* buffer, std::uint32_t count);

CPLogicalDiskList& getLogicalDiskList();
void deleteLogicalDiskList();

/// A folder of the connected device: its root "\" or a storage card.
class CPMobileStorage : public CPDevice {
public:
    explicit CPMobileStorage(const base::CPString& folder);

    int refreshSpace() override;
    int createDirectory(const base::CPString& path, void* unused) override;
    int copyFile(const base::CPString& source, const base::CPString& destination, float* progress) override;
    int copyDirectory(const base::CPString&, const base::CPString&) override { return 0; }
    int deleteFile(const base::CPString& path, int force) override;
    std::uint32_t getFileAttributes(const base::CPString& path) override;
    int setFileAttributes(const base::CPString& path, std::uint32_t attributes) override;
    std::uint64_t getFreeSpace() const override { return free_; }
    std::uint64_t getTotalSpace() const override { return total_; }
    std::int32_t getKind() const override { return kStorageKindDevice; }
    std::uint32_t getLastError() const override;
    int removeDirectory(const base::CPString& path) override;
    SearchHandle findFirstFile(const base::CPString& pattern, SPFindData& data) override;
    int findNextFile(SearchHandle handle, SPFindData& data) override;
    int findClose(SearchHandle handle) override;

    bool available() const { return available_ != 0; }
    /// The device has gone: the storage is unavailable until it is measured again.
    void markUnavailable() { available_ = 0; }
    const base::CPString& cardId() const { return cardId_; }
    /// Whether a path is one of the device (it starts with the root).
    bool isDevicePath(const base::CPString& path) const;

private:
    std::int32_t available_ = 0;
    base::CPString availabilityCommand_;
    base::CPString cardId_;
    std::uint64_t free_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace manager
