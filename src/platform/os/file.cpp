/*
 * Carries out file and folder operations on POSIX and Linux calls and reports each outcome as an
 * Error code, mostly translated from errno. Functions taking a UTF-16 path first turn it into a
 * host path through paths(); the ones taking a std::filesystem::path start from the host path
 * directly. File owns one descriptor, with -1 meaning closed, and remembers its access mode so
 * that reads and writes can be refused before the system is asked. Durable replacement follows a
 * fixed order: write a file beside the target, flush it, rename it over the target, then flush the
 * folder. FileFinder and the temporary file helpers build on these same pieces.
 */
#include "platform/os/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <random>
#include <system_error>

#include "platform/os/path.h"
#include "platform/os/storage.h"
#include "platform/os/text.h"

namespace platform {
namespace {

// Reads errno, so it must run right after the failing call; another system call in between, such
// as a close, can overwrite the value.
Error lastError() { return fromErrno(errno); }

Error hostPath(std::u16string_view path, std::filesystem::path& out) { return paths().toHost(path, out); }

// A missing folder on the way is "path not found", a missing last part "file not found".
Error missingError(const std::filesystem::path& host) {
    std::error_code ec;
    // The ec overload does not throw: a parent that cannot be examined counts as no folder and
    // gives ERROR_PATH_NOT_FOUND.
    return std::filesystem::is_directory(host.parent_path(), ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

Error fromErrorCode(const std::error_code& ec) { return ec ? fromErrno(ec.value()) : ERROR_SUCCESS; }

FileInfo infoOf(const std::filesystem::path& host, const struct stat& st) {
    FileInfo info;
    info.name = fromUtf8(host.filename().string());
    info.directory = S_ISDIR(st.st_mode);
    // A folder's st_size is a detail of the file system, so folders report 0.
    info.size = info.directory ? 0 : std::uint64_t(st.st_size);
    // Seconds and nanoseconds are added before the cast, which keeps the fraction as far as the
    // clock's tick allows: 10 s and 500000000 ns become 10.5 s after the epoch.
    info.lastWrite =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    return info;
}

}  // namespace

// The result of close() is lost here. Code that must learn of a late write failure calls close()
// itself first, as writeFileDurably does.
File::~File() { close(); }

// The source is left at -1, so its destructor does not close the descriptor that now belongs to
// this object.
File::File(File&& other) noexcept : fd_(other.fd_), access_(other.access_), existed_(other.existed_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    // Without this test, assigning a file to itself would close its descriptor and lose it.
    if (this != &other) {
        close();
        fd_ = other.fd_;
        access_ = other.access_;
        existed_ = other.existed_;
        other.fd_ = -1;
    }
    return *this;
}

Error File::open(std::u16string_view path, FileAccess access, FileDisposition disposition) {
    // Closing comes before the path is translated, so a failed open leaves the object closed and
    // not still on the earlier file.
    close();
    std::filesystem::path host;
    if (const Error error = hostPath(path, host)) return error;
    return openHost(host, access, disposition);
}

// Turns access and disposition into open() flags. The members are set after open() succeeds, so
// each error return leaves the file closed.
Error File::openHost(const std::filesystem::path& path, FileAccess access, FileDisposition disposition) {
    close();
    int flags = O_CLOEXEC;
    switch (access) {
    case FileAccess::Read:
        flags |= O_RDONLY;
        break;
    case FileAccess::Write:
        flags |= O_WRONLY;
        break;
    case FileAccess::ReadWrite:
        flags |= O_RDWR;
        break;
    default:
        return ERROR_INVALID_PARAMETER;
    }
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // Needed because open() with O_RDONLY succeeds on a folder.
    if (exists && S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    switch (disposition) {
    case FileDisposition::CreateNew:
        if (exists) return ERROR_FILE_EXISTS;
        // The stat above can be outdated by now; O_EXCL makes open() itself fail if the file has
        // appeared since, so two callers cannot both create it.
        flags |= O_CREAT | O_EXCL;
        break;
    case FileDisposition::CreateAlways:
        flags |= O_CREAT | O_TRUNC;
        break;
    case FileDisposition::OpenExisting:
        if (!exists) return missingError(path);
        break;
    case FileDisposition::OpenAlways:
        flags |= O_CREAT;
        break;
    case FileDisposition::TruncateExisting:
        // Existence is tested before the access mode, so a missing file opened for reading reports
        // that it is missing, not a bad parameter.
        if (!exists) return missingError(path);
        if (access == FileAccess::Read) return ERROR_INVALID_PARAMETER;
        flags |= O_TRUNC;
        break;
    default:
        return ERROR_INVALID_PARAMETER;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    // ENOENT is still possible with O_CREAT, when a folder on the way is missing; missingError()
    // tells the two cases apart.
    if (fd < 0) return errno == ENOENT ? missingError(path) : lastError();
    fd_ = fd;
    access_ = access;
    // Holds what stat saw before the open, so after CreateAlways or OpenAlways it tells an old
    // file from a newly made one.
    existed_ = exists;
    return ERROR_SUCCESS;
}

Error File::close() {
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    const int result = ::close(fd_);
    // Cleared even when ::close fails: Linux has normally released the number by then, and a
    // second close could hit a descriptor that another thread has just received. Closing a closed
    // file gives ERROR_INVALID_HANDLE.
    fd_ = -1;
    return result == 0 ? ERROR_SUCCESS : lastError();
}

// Repeats ::read until count bytes have arrived or the file ends. The end is a success with done
// below count: with 10 bytes left and count 16, the first pass reads 10, the second gets 0, and
// done is 10. After an error, done holds the bytes already read.
Error File::read(void* buffer, std::uint32_t count, std::uint32_t& done) {
    done = 0;
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    if (access_ == FileAccess::Write) return ERROR_ACCESS_DENIED;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = ::read(fd_, bytes + done, count - done);
        // A signal arrived before any data moved; the same piece is asked for again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return lastError();
        if (n == 0) break;
        done += std::uint32_t(n);
    }
    return ERROR_SUCCESS;
}

// The system may take less than it is given, so the rest is offered again: if 60 of 100 bytes are
// taken, the next call starts at bytes + 60 with 40 left. After an error, done tells how much was
// written.
Error File::write(const void* buffer, std::uint32_t count, std::uint32_t& done) {
    done = 0;
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    if (access_ == FileAccess::Read) return ERROR_ACCESS_DENIED;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return lastError();
        done += std::uint32_t(n);
    }
    return ERROR_SUCCESS;
}

// Copies from the current position of one file to the current position of the other and advances
// both. A source that ends early is a success with done below count, so callers compare the two.
Error File::copyFrom(File& from, std::uint64_t count, std::uint64_t& done) {
    done = 0;
    if (fd_ < 0 || from.fd_ < 0) return ERROR_INVALID_HANDLE;
    if (access_ == FileAccess::Read || from.access_ == FileAccess::Write) return ERROR_ACCESS_DENIED;
    // The system moves a little under 2 GB a call at most: the copy is asked
    // for in pieces it takes whole.
    constexpr std::uint64_t kMostAtOnce = 1u << 30;
    while (done < count) {
        // Null offsets make the kernel use and move the descriptors' own positions. The buffered
        // loop below relies on that to go on exactly where this loop stopped.
        const ssize_t n = ::copy_file_range(from.fd_, nullptr, fd_, nullptr,
                                            static_cast<std::size_t>(std::min(count - done, kMostAtOnce)), 0);
        if (n < 0 && errno == EINTR) continue;
        // Files the system cannot copy between (other file systems on older
        // kernels, special files, overlapping ranges of one file) are copied
        // through a buffer instead.
        if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) break;
        if (n < 0) return lastError();
        if (n == 0) return ERROR_SUCCESS;
        done += static_cast<std::uint64_t>(n);
    }
    if (done == count) return ERROR_SUCCESS;
    constexpr std::uint32_t kBlock = 1u << 22;
    // The buffer is no larger than what remains, at most 4 MiB: with 10 MiB left, the loop moves
    // 4, 4 and 2 MiB.
    std::vector<char> block(static_cast<std::size_t>(std::min<std::uint64_t>(count - done, kBlock)));
    while (done < count) {
        std::uint32_t got = 0, put = 0;
        const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(count - done, block.size()));
        if (const Error error = from.read(block.data(), want, got)) return error;
        if (got == 0) return ERROR_SUCCESS;
        if (const Error error = write(block.data(), got, put)) return error;
        done += got;
    }
    return ERROR_SUCCESS;
}

Error File::seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* position) {
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    // An unknown origin falls through to SEEK_END here; the check that follows rejects it before
    // whence is used.
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    if (origin != SeekOrigin::Begin && origin != SeekOrigin::Current && origin != SeekOrigin::End)
        return ERROR_INVALID_PARAMETER;
    const off_t result = ::lseek(fd_, off_t(offset), whence);
    // lseek gives EINVAL when the resulting position would be negative, such as offset -1 from
    // Begin. The file position is then unchanged.
    if (result < 0) return errno == EINVAL ? ERROR_INVALID_PARAMETER : lastError();
    if (position) *position = std::uint64_t(result);
    return ERROR_SUCCESS;
}

Error File::position(std::uint64_t& out) const {
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    // Moving by 0 from the current place reports the position without changing it.
    const off_t result = ::lseek(fd_, 0, SEEK_CUR);
    if (result < 0) return lastError();
    out = std::uint64_t(result);
    return ERROR_SUCCESS;
}

Error File::size(std::uint64_t& out) const {
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return lastError();
    out = std::uint64_t(st.st_size);
    return ERROR_SUCCESS;
}

// Makes the file end at the current position: at position 100, a file of 250 bytes is cut to 100,
// and one of 40 grows to 100 with zeros. position() runs first and also catches a closed file.
Error File::truncate() {
    std::uint64_t at = 0;
    if (const Error error = position(at)) return error;
    if (access_ == FileAccess::Read) return ERROR_ACCESS_DENIED;
    return ::ftruncate(fd_, off_t(at)) == 0 ? ERROR_SUCCESS : lastError();
}

Error File::reserve(std::uint64_t length) {
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    if (access_ == FileAccess::Read) return ERROR_ACCESS_DENIED;
    return reserveHostFile(fd_, length);
}

Error reserveHostFile(int descriptor, std::uint64_t length) {
    // A larger value would turn negative in the cast to off_t.
    if (length > std::uint64_t(std::numeric_limits<off_t>::max())) return ERROR_INVALID_PARAMETER;
    // posix_fallocate refuses a length of 0 with EINVAL, although there is nothing to reserve.
    if (length == 0) return ERROR_SUCCESS;
    // The C library writes the bytes itself where the file system takes no
    // room ahead; only a descriptor it cannot do that for is refused.
    const int error = ::posix_fallocate(descriptor, 0, off_t(length));
    // posix_fallocate returns its error number and does not set errno, so lastError() cannot be
    // used for it.
    if (error == 0) return ERROR_SUCCESS;
    if (error != EOPNOTSUPP && error != ENOSYS) return fromErrno(error);
    struct stat st {};
    if (::fstat(descriptor, &st) != 0) return lastError();
    // ftruncate would shorten a longer file: with 500 bytes present and length 200, the file has
    // to stay as it is. Below that, ftruncate raises the size but sets no disk space aside.
    if (std::uint64_t(st.st_size) >= length) return ERROR_SUCCESS;
    return ::ftruncate(descriptor, off_t(length)) == 0 ? ERROR_SUCCESS : lastError();
}

Error File::flush() {
    if (fd_ < 0) return ERROR_INVALID_HANDLE;
    return ::fsync(fd_) == 0 || errno == EINVAL ? ERROR_SUCCESS : lastError();
}

Error fileInfo(std::u16string_view path, FileInfo& out) {
    std::filesystem::path host;
    if (const Error error = hostPath(path, host)) return error;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return errno == ENOENT ? missingError(host) : lastError();
    out = infoOf(host, st);
    return ERROR_SUCCESS;
}

// False for folders and also for any failure, such as a path that cannot be translated or
// examined.
bool fileExists(std::u16string_view path) {
    FileInfo info;
    return fileInfo(path, info) == ERROR_SUCCESS && !info.directory;
}

bool directoryExists(std::u16string_view path) {
    FileInfo info;
    return fileInfo(path, info) == ERROR_SUCCESS && info.directory;
}

Error deleteFile(std::u16string_view path) {
    std::filesystem::path host;
    if (const Error error = hostPath(path, host)) return error;
    struct stat st {};
    // lstat looks at a symbolic link itself, as unlink does, so a link whose target is gone can
    // still be deleted and a link to a folder is not taken for a folder.
    if (::lstat(host.c_str(), &st) != 0) return errno == ENOENT ? missingError(host) : lastError();
    if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    return ::unlink(host.c_str()) == 0 ? ERROR_SUCCESS : lastError();
}

// On POSIX, unlink depends on the rights of the folder and not on the file's own write bit, so a
// read-only file is refused here. If the attributes cannot be read, deleteFile goes on and reports
// the error.
Error deleteWritableFile(std::u16string_view path) {
    std::uint32_t attributes = 0;
    if (fileAttributes(path, attributes) == ERROR_SUCCESS && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return ERROR_ACCESS_DENIED;
    return deleteFile(path);
}

Error fileAttributes(std::u16string_view path, std::uint32_t& out) {
    std::filesystem::path host;
    if (const Error error = hostPath(path, host)) return error;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return errno == ENOENT ? missingError(host) : lastError();
    out = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (S_ISDIR(st.st_mode) && isStorageCard(path)) out |= FILE_ATTRIBUTE_TEMPORARY;
    // The owner's write bit alone decides; group and other bits, and whether this process could
    // really write, play no part.
    if ((st.st_mode & S_IWUSR) == 0) out |= FILE_ATTRIBUTE_READONLY;
    return ERROR_SUCCESS;
}

Error setFileAttributes(std::u16string_view path, std::uint32_t attributes) {
    std::filesystem::path host;
    if (const Error error = hostPath(path, host)) return error;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return errno == ENOENT ? missingError(host) : lastError();
    // Setting read-only removes write for everyone, clearing it gives write back to the owner
    // alone: 0666 becomes 0444, then 0644. Other attribute bits are ignored.
    const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
    // st_mode also holds the file type; the mask keeps just the permission bits that chmod takes.
    return ::chmod(host.c_str(), mode & 07777) == 0 ? ERROR_SUCCESS : lastError();
}

Error copyAccessRights(std::u16string_view from, std::u16string_view to) {
    std::filesystem::path source, target;
    if (const Error error = hostPath(from, source)) return error;
    if (const Error error = hostPath(to, target)) return error;
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) return errno == ENOENT ? missingError(source) : lastError();
    // Copies the permission bits, not the owner or group.
    return ::chmod(target.c_str(), st.st_mode & 07777) == 0 ? ERROR_SUCCESS : lastError();
}

Error moveFile(std::u16string_view from, std::u16string_view to, bool replace) {
    std::filesystem::path source, target;
    if (const Error error = hostPath(from, source)) return error;
    if (const Error error = hostPath(to, target)) return error;
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) return errno == ENOENT ? missingError(source) : lastError();
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
        if (!replace) return ERROR_ALREADY_EXISTS;
        if (S_ISDIR(existing.st_mode)) return ERROR_ACCESS_DENIED;
    }
    // rename swaps the target in one step, so other processes see either the old file or the new
    // one.
    if (replace) return ::rename(source.c_str(), target.c_str()) == 0 ? ERROR_SUCCESS : lastError();
    // Without replacing, a target that appears meanwhile must not be lost.
    return ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0
               ? ERROR_SUCCESS
               : (errno == EEXIST ? ERROR_ALREADY_EXISTS : lastError());
}

namespace {

// A flush the file system cannot do (a pipe, a folder on some systems) is no failure of the data.
Error flushHost(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? missingError(path) : lastError();
    const bool flushed = ::fsync(fd) == 0 || errno == EINVAL;
    // The error is taken before the descriptor is closed, since close may change errno.
    const Error error = flushed ? ERROR_SUCCESS : lastError();
    ::close(fd);
    return error;
}

}  // namespace

// Asks the kernel to begin writing the file's changed pages, without waiting for them. This alone
// makes nothing durable; it shortens a later flush, which is still required.
Error startWriteBackHost(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? missingError(path) : lastError();
    // Where the file system cannot start it, the flush that follows does all the work.
    const bool started = ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 || errno == EINVAL ||
                         errno == ESPIPE || errno == ENOSYS;
    const Error error = started ? ERROR_SUCCESS : lastError();
    ::close(fd);
    return error;
}

Error flushHostPath(const std::filesystem::path& path) { return flushHost(path, O_RDONLY); }

// The contents are flushed before the rename, so that a crash cannot leave the target's name on
// data that never reached the disk. A failure up to the rename removes the file beside and leaves
// the target as it was.
Error replaceDurablyHost(const std::filesystem::path& beside, const std::filesystem::path& target) {
    Error error = flushHost(beside, O_RDONLY);
    struct stat existing {};
    if (!error && ::stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) error = ERROR_ACCESS_DENIED;
    if (!error && ::rename(beside.c_str(), target.c_str()) != 0) error = lastError();
    if (error) {
        ::unlink(beside.c_str());
        return error;
    }
    // A bare file name has no parent path; its folder is the current one.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // The rename is an entry in the folder, so the folder is flushed too. If this fails, an error
    // is returned although the target already holds the new contents.
    return flushHost(folder, O_RDONLY | O_DIRECTORY);
}

Error replaceDurably(std::u16string_view beside, std::u16string_view target) {
    std::filesystem::path source, host;
    if (const Error error = hostPath(beside, source)) return error;
    if (const Error error = hostPath(target, host)) return error;
    return replaceDurablyHost(source, host);
}

Error writeFileDurably(const std::filesystem::path& target, const void* bytes, std::size_t size) {
    // A null pointer is accepted with size 0, which writes an empty file.
    if (size && !bytes) return ERROR_INVALID_PARAMETER;
    std::filesystem::path beside = target;
    beside += ".new";
    Error error;
    {
        File file;
        error = file.openHost(beside, FileAccess::Write, FileDisposition::CreateAlways);
        if (error) return error;
        const auto* at = static_cast<const std::uint8_t*>(bytes);
        for (std::size_t left = size; !error && left;) {
            // File::write takes a 32-bit count, so larger data goes in pieces: 2.5 GiB is written
            // as 1, 1 and 0.5 GiB.
            const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(left, 1u << 30));
            std::uint32_t done = 0;
            error = file.write(at, piece, done);
            if (!error && done == 0) error = ERROR_DISK_FULL;
            at += done;
            left -= done;
        }
        // Some file systems report a failed write only at close, so its result counts, but it does
        // not hide an earlier error. The file has to be closed before it is renamed below.
        const Error closed = file.close();
        if (!error) error = closed;
    }
    if (error) {
        ::unlink(beside.c_str());
        return error;
    }
    return replaceDurablyHost(beside, target);
}

Error copyFile(std::u16string_view from, std::u16string_view to, bool failIfExists) {
    std::filesystem::path source, target;
    if (const Error error = hostPath(from, source)) return error;
    if (const Error error = hostPath(to, target)) return error;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(source, ec)) return missingError(source);
    if (std::filesystem::exists(target, ec) && failIfExists) return ERROR_FILE_EXISTS;
    // Overwriting is always allowed at this step because failIfExists was dealt with just above.
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
    return fromErrorCode(ec);
}

// Makes a second name for the same file, not a copy: a change through one name shows through the
// other. An existing target is never replaced.
Error linkFile(std::u16string_view from, std::u16string_view to) {
    std::filesystem::path source, target;
    if (const Error error = hostPath(from, source)) return error;
    if (const Error error = hostPath(to, target)) return error;
    if (::link(source.c_str(), target.c_str()) == 0) return ERROR_SUCCESS;
    if (errno == EEXIST) return ERROR_FILE_EXISTS;
    return errno == ENOENT ? missingError(source) : lastError();
}

Error createDirectory(std::u16string_view path) {
    std::filesystem::path host;
    if (const Error error = hostPath(path, host)) return error;
    if (::mkdir(host.c_str(), 0777) == 0) return ERROR_SUCCESS;
    // mkdir makes one level, so ENOENT means that the parent is missing.
    return errno == ENOENT ? ERROR_PATH_NOT_FOUND : lastError();
}

Error removeDirectory(std::u16string_view path) {
    std::filesystem::path host;
    if (const Error error = hostPath(path, host)) return error;
    // The root of the path mapping is refused even when it is empty, since other paths are
    // resolved below it.
    if (host == paths().root()) return ERROR_ACCESS_DENIED;
    if (::rmdir(host.c_str()) == 0) return ERROR_SUCCESS;
    if (errno == ENOENT) return missingError(host);
    if (errno == ENOTDIR) return ERROR_DIRECTORY;
    return lastError();
}

// Reads the whole folder at once into found_, and next() hands out the entries from there. Files
// added or deleted afterwards do not change a search in progress.
Error FileFinder::first(std::u16string_view pattern, FileInfo& out) {
    found_.clear();
    next_ = 0;
    const size_t cut = pattern.find_last_of(u"\\/");
    // Splits after the last separator: "\Data\*.txt" gives the folder "\Data\" and the mask
    // "*.txt". A pattern without a separator searches the root "\", and one that ends in a
    // separator has an empty mask and finds nothing.
    const std::u16string folder = cut == std::u16string_view::npos ? u"\\" : std::u16string(pattern.substr(0, cut + 1));
    const std::u16string_view mask = cut == std::u16string_view::npos ? pattern : pattern.substr(cut + 1);
    if (mask.empty()) return ERROR_FILE_NOT_FOUND;
    std::filesystem::path host;
    if (const Error error = hostPath(folder, host)) return error;
    std::error_code ec;
    if (!std::filesystem::is_directory(host, ec)) return ERROR_PATH_NOT_FOUND;
    // With ec the iterator does not throw; an error midway ends the loop and keeps the entries
    // found so far.
    for (std::filesystem::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
        const std::u16string name = fromUtf8(it->path().filename().string());
        if (!matchesWildcard(mask, name)) continue;
        struct stat st {};
        // An entry deleted since it was listed, or a link without a target, is left out.
        if (::stat(it->path().c_str(), &st) != 0) continue;
        found_.push_back(infoOf(it->path(), st));
    }
    if (found_.empty()) return ERROR_FILE_NOT_FOUND;
    // The system lists entries in no set order. Sorting makes the result repeatable; it compares
    // code units, so "B" comes before "a".
    std::sort(found_.begin(), found_.end(), [](const FileInfo& a, const FileInfo& b) { return a.name < b.name; });
    return next(out);
}

Error FileFinder::next(FileInfo& out) {
    if (next_ >= found_.size()) return ERROR_NO_MORE_FILES;
    out = found_[next_++];
    return ERROR_SUCCESS;
}

std::u16string tempFolder() {
    std::u16string folder;
    if (paths().isDevice()) {
        folder = u"\\Temp\\";
    } else {
        std::error_code ec;
        folder = paths().fromHost(std::filesystem::temp_directory_path(ec));
        // Also keeps folder.back() below from being called on an empty string.
        if (folder.empty()) folder = u"C:\\tmp";
        if (folder.back() != u'\\') folder += u'\\';
    }
    // The result is ignored because the folder usually exists; if it cannot be made, creating a
    // file in it reports the error.
    createDirectory(folder);
    return folder;
}

// The name is the folder, up to three characters of the prefix, four hex digits and ".tmp":
// "report" with the value 0x0A3F gives "rep0A3F.tmp". The file is left on disk, empty and closed,
// which keeps the name taken for the caller.
Error createTempFile(std::u16string_view folder, std::u16string_view prefix, std::u16string& out) {
    std::u16string base(folder);
    if (base.empty() || (base.back() != u'\\' && base.back() != u'/')) base += u'\\';
    base += prefix.substr(0, std::min<size_t>(prefix.size(), 3));
    // One generator per thread, as std::mt19937 may not be used by several threads at once without
    // a lock.
    static thread_local std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        static const char16_t digits[] = u"0123456789ABCDEF";
        std::u16string name = base;
        unsigned value = random() & 0xFFFF;
        // Takes the highest four bits first: for 0x0A3F the shifts 12, 8, 4 and 0 give 0, A, 3 and
        // F.
        for (int shift = 12; shift >= 0; shift -= 4) name += digits[(value >> shift) & 0xF];
        name += u".tmp";
        File file;
        const Error error = file.open(name, FileAccess::ReadWrite, FileDisposition::CreateNew);
        // A taken name leads to another random one, up to 1000 tries; any other error would
        // repeat, so it ends the search.
        if (error == ERROR_FILE_EXISTS) continue;
        if (error) return error;
        out = std::move(name);
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_EXISTS;
}

TempFile::~TempFile() {
    file_.close();
    // The path stays empty if no file was made, and then there is nothing to delete.
    if (!path_.empty()) deleteFile(path_);
}

Error TempFile::create(std::u16string_view prefix) {
    if (const Error error = createTempFile(tempFolder(), prefix, path_)) return error;
    // createTempFile has already made the file, so CreateNew would fail here; CreateAlways opens
    // that same empty file.
    return file_.open(path_, FileAccess::ReadWrite, FileDisposition::CreateAlways);
}

}  // namespace platform
