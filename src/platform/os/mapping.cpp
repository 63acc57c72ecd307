/*
 * Maps files and anonymous memory into the process in two steps. A FileMapping fixes the size and
 * protection and holds a descriptor of its own; a MappedView checks its window against these and
 * maps it shared. Each object releases what it held before taking something new, and a move
 * empties its source so that nothing is released twice. The host keeps a mapped view alive by
 * itself, so mapping and view can go in either order.
 */
#include "platform/os/mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace platform {

FileMapping::~FileMapping() { close(); }

FileMapping::FileMapping(FileMapping&& other) noexcept
    : fd_(other.fd_), size_(other.size_), protection_(other.protection_) {
    other.fd_ = -1;
    other.size_ = 0;
}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        size_ = other.size_;
        protection_ = other.protection_;
        other.fd_ = -1;
        other.size_ = 0;
    }
    return *this;
}

Error FileMapping::create(const File& file, MapProtection protection, std::uint64_t size) {
    close();
    if (!file.isOpen()) return ERROR_INVALID_HANDLE;
    if (protection != MapProtection::ReadOnly && protection != MapProtection::ReadWrite) return ERROR_INVALID_PARAMETER;
    const int accessMode = ::fcntl(file.descriptor(), F_GETFL) & O_ACCMODE;
    // The host needs read access to the descriptor for a shared mapping, even one that is to be
    // written, so a write-only file is refused here.
    if (accessMode == O_WRONLY) return ERROR_ACCESS_DENIED;
    if (protection == MapProtection::ReadWrite && accessMode != O_RDWR) return ERROR_ACCESS_DENIED;
    std::uint64_t length = 0;
    if (const Error error = file.size(length)) return error;
    // A size below the file's length passes both branches and maps only the beginning of the file,
    // which keeps its length.
    if (size == 0) {
        if (length == 0) return ERROR_FILE_INVALID;
        size = length;
    } else if (size > length) {
        if (protection == MapProtection::ReadOnly) return ERROR_NOT_ENOUGH_MEMORY;
        // The new pages' room is taken now: a page of a sparse file that a
        // full disk cannot back would end the process at its first write.
        if (const Error error = reserveHostFile(file.descriptor(), size)) {
            (void)::ftruncate(file.descriptor(), off_t(length));  // a failed growth leaves the file as it was
            return error;
        }
    }
    // The duplicate lets the caller close its File while views are still to be made, and is closed
    // in a program started by exec.
    const int fd = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return fromErrno(errno);
    fd_ = fd;
    size_ = size;
    protection_ = protection;
    return ERROR_SUCCESS;
}

Error FileMapping::createAnonymous(std::uint64_t size) {
    close();
    if (size == 0) return ERROR_INVALID_PARAMETER;
    const int fd = ::memfd_create("wendar-block", MFD_CLOEXEC);
    if (fd < 0) return fromErrno(errno);
    // A new memory file is empty; lengthening it gives the views pages to show, which read as
    // zeros.
    if (::ftruncate(fd, off_t(size)) != 0) {
        const Error error = fromErrno(errno);
        ::close(fd);
        return error;
    }
    fd_ = fd;
    size_ = size;
    protection_ = MapProtection::ReadWrite;
    return ERROR_SUCCESS;
}

void FileMapping::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

MappedView::~MappedView() { unmap(); }

MappedView::MappedView(MappedView&& other) noexcept
    : base_(other.base_), length_(other.length_), data_(other.data_), size_(other.size_) {
    other.base_ = nullptr;
    other.data_ = nullptr;
    other.length_ = other.size_ = 0;
}

MappedView& MappedView::operator=(MappedView&& other) noexcept {
    if (this != &other) {
        unmap();
        base_ = other.base_;
        length_ = other.length_;
        data_ = other.data_;
        size_ = other.size_;
        other.base_ = nullptr;
        other.data_ = nullptr;
        other.length_ = other.size_ = 0;
    }
    return *this;
}

Error MappedView::map(const FileMapping& mapping, std::uint64_t offset, std::size_t size, bool writable) {
    unmap();
    if (!mapping.isOpen()) return ERROR_INVALID_HANDLE;
    if (writable && mapping.protection() != MapProtection::ReadWrite) return ERROR_ACCESS_DENIED;
    if (offset >= mapping.size()) return ERROR_INVALID_PARAMETER;
    if (size == 0) size = std::size_t(mapping.size() - offset);
    // Compared by subtraction, which cannot wrap because the offset was found to be below the
    // mapping's size; offset + size could overflow and pass.
    if (size > mapping.size() - offset) return ERROR_INVALID_PARAMETER;
    // The host maps whole pages; the view starts inside the first one.
    const auto page = std::uint64_t(::sysconf(_SC_PAGESIZE));
    // The host takes only page-aligned file offsets. With 4096-byte pages, offset 5000 and size
    // 100 give start 4096 and lead 904: 1004 bytes are mapped, and data_ points 904 bytes into
    // them.
    const std::uint64_t start = offset - offset % page;
    const std::size_t lead = std::size_t(offset - start);
    const int prot = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    void* base = ::mmap(nullptr, size + lead, prot, MAP_SHARED, mapping.fd_, off_t(start));
    if (base == MAP_FAILED) return fromErrno(errno);
    base_ = base;
    length_ = size + lead;
    data_ = static_cast<std::byte*>(base) + lead;
    size_ = size;
    return ERROR_SUCCESS;
}

Error MappedView::flush() const {
    if (!base_) return ERROR_INVALID_HANDLE;
    // Works on the host's range from base_, not on data_, since msync takes only a page-aligned
    // address; MS_SYNC waits until the write is done.
    return ::msync(base_, length_, MS_SYNC) == 0 ? ERROR_SUCCESS : fromErrno(errno);
}

Error MappedView::dropResident() const {
    if (!base_) return ERROR_INVALID_HANDLE;
    return ::madvise(base_, length_, MADV_DONTNEED) == 0 ? ERROR_SUCCESS : fromErrno(errno);
}

void MappedView::unmap() {
    // Needs the base and length the host was given, lead included; data_ may lie inside a page,
    // which munmap refuses.
    if (base_) ::munmap(base_, length_);
    base_ = nullptr;
    data_ = nullptr;
    length_ = size_ = 0;
}

}  // namespace platform
