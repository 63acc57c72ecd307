#pragma once

// Memory-mapped files. A FileMapping is a file (or anonymous memory) made
// mappable at a fixed size; MappedViews show a window of it at an offset.
// Read-write views of one file are shared: what one writes, every other
// mapping of the file sees.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/os/error.h"
#include "platform/os/file.h"

namespace platform {

enum class MapProtection : std::uint32_t { ReadOnly = 1, ReadWrite = 2 };

class FileMapping {
public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(FileMapping&& other) noexcept;
    FileMapping& operator=(FileMapping&& other) noexcept;
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    /// Makes an open file mappable. A size of 0 means the file's size; an
    /// empty file then gives ERROR_FILE_INVALID. A read-only mapping longer
    /// than the file gives ERROR_NOT_ENOUGH_MEMORY and changes nothing; a
    /// read-write one grows the file and takes the room of all its bytes on
    /// the disk (see reserveHostFile): a disk too full for them gives
    /// ERROR_DISK_FULL and leaves the file as it was. Read-write needs a file
    /// opened for reading and writing (ERROR_ACCESS_DENIED otherwise).
    Error create(const File& file, MapProtection protection, std::uint64_t size = 0);
    /// Memory of the given size that belongs to no file (zero-filled).
    Error createAnonymous(std::uint64_t size);

    bool isOpen() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }
    MapProtection protection() const { return protection_; }
    void close();

private:
    friend class MappedView;
    int fd_ = -1;  // a duplicate of the file's descriptor: the mapping outlives the file's handle
    std::uint64_t size_ = 0;
    MapProtection protection_ = MapProtection::ReadOnly;
};

/// A window of a mapping, from an offset on, for size bytes (0: to the end).
/// The view stays valid when the mapping object is closed.
class MappedView {
public:
    MappedView() = default;
    ~MappedView();
    MappedView(MappedView&& other) noexcept;
    MappedView& operator=(MappedView&& other) noexcept;
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    /// ERROR_INVALID_PARAMETER when the window does not lie inside the
    /// mapping, ERROR_ACCESS_DENIED for a writable view of a read-only one.
    Error map(const FileMapping& mapping, std::uint64_t offset, std::size_t size, bool writable);

    bool isMapped() const { return data_ != nullptr; }
    std::byte* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::span<std::byte> bytes() const { return {data_, size_}; }
    /// Writes changed pages back to the file.
    Error flush() const;
    /// Lets the view's pages go from the process's memory: its contents stay
    /// with the file (every view is shared), and a later access reads them
    /// back in.
    Error dropResident() const;
    void unmap();

private:
    void* base_ = nullptr;  // the page-aligned start of the host mapping
    std::size_t length_ = 0;
    std::byte* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace platform
