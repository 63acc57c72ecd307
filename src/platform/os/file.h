#pragma once

// Files, folders and their search, addressed by program paths (see path.h).
// Positions and sizes are bytes, 64 bits wide.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace platform {

enum class FileAccess : std::uint32_t { Read = 1, Write = 2, ReadWrite = 3 };

/// What opening does when the file exists or does not (the Win32 numbers).
enum class FileDisposition : std::uint32_t {
    CreateNew = 1,         ///< fails with ERROR_FILE_EXISTS when it exists
    CreateAlways = 2,      ///< creates or truncates
    OpenExisting = 3,      ///< fails with ERROR_FILE_NOT_FOUND when missing
    OpenAlways = 4,        ///< opens or creates
    TruncateExisting = 5,  ///< opens and truncates; fails when missing
};

enum class SeekOrigin : std::uint32_t { Begin = 0, Current = 1, End = 2 };

/// An open file. Closed when the object goes; movable, not copyable. The host
/// has no sharing modes: every file opens shared for reading and writing.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    /// Opens a program path. existed() then tells whether the file was there
    /// before (what ERROR_ALREADY_EXISTS reports after an open-always).
    Error open(std::u16string_view path, FileAccess access, FileDisposition disposition);
    /// Opens a host path, for the few callers that already hold one.
    Error openHost(const std::filesystem::path& path, FileAccess access, FileDisposition disposition);

    bool isOpen() const { return fd_ >= 0; }
    bool existed() const { return existed_; }
    /// ERROR_INVALID_HANDLE when nothing is open.
    Error close();

    /// Reads up to count bytes; done is 0 at the end of the file.
    Error read(void* buffer, std::uint32_t count, std::uint32_t& done);
    Error write(const void* buffer, std::uint32_t count, std::uint32_t& done);
    /// Moves the position; a position before the start is ERROR_INVALID_PARAMETER.
    Error seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* position = nullptr);
    Error position(std::uint64_t& out) const;
    Error size(std::uint64_t& out) const;
    /// Ends the file at the current position (longer or shorter).
    Error truncate();
    /// Makes the file at least `length` bytes long with every byte's room
    /// taken on the disk now: a full disk is told here (ERROR_DISK_FULL),
    /// not when the bytes are later written through a mapping.
    Error reserve(std::uint64_t length);
    Error flush();
    /// Copies up to `count` bytes from `from`'s position to this file's,
    /// moving both on; `done` falls short of `count` only at the end of
    /// `from`. The system copies the bytes itself where it can, without
    /// passing them through the program.
    Error copyFrom(File& from, std::uint64_t count, std::uint64_t& done);

    /// The host descriptor, for the mapping and the serial port.
    int descriptor() const { return fd_; }
    bool writable() const { return access_ != FileAccess::Read; }

private:
    int fd_ = -1;
    FileAccess access_ = FileAccess::Read;
    bool existed_ = false;
};

/// Makes an open host file at least `length` bytes long with every byte's
/// room taken on the disk now, holes included, so that a full disk is told
/// here (ERROR_DISK_FULL) and not by a fault at the first write through a
/// mapping. A file system that cannot take room ahead has the bytes written
/// in its stead; where neither can be done the file is only lengthened, and
/// a full disk shows as before, when its pages are written.
Error reserveHostFile(int descriptor, std::uint64_t length);

/// What a folder search or an attribute query tells about one entry.
struct FileInfo {
    std::u16string name;  ///< the entry's own name, without its folder
    bool directory = false;
    std::uint64_t size = 0;
    std::chrono::system_clock::time_point lastWrite;
};

Error fileInfo(std::u16string_view path, FileInfo& out);
bool fileExists(std::u16string_view path);
bool directoryExists(std::u16string_view path);
Error deleteFile(std::u16string_view path);
/// Deletes a file the way the device and Win32 do: a read-only file is
/// refused with ERROR_ACCESS_DENIED.
Error deleteWritableFile(std::u16string_view path);

inline constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr std::uint32_t FILE_ATTRIBUTE_TEMPORARY = 0x100;
inline constexpr std::uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

/// The attributes of a file or folder: read-only when its owner may not
/// write it, temporary for the folder of a storage card.
Error fileAttributes(std::u16string_view path, std::uint32_t& out);
/// Sets or clears the read-only attribute; the others cannot be changed.
Error setFileAttributes(std::u16string_view path, std::uint32_t attributes);
/// Gives `to` the access rights of `from`, so that a file written beside
/// another and renamed over it is no more open than the one it replaces.
Error copyAccessRights(std::u16string_view from, std::u16string_view to);
/// Moves a file or folder; with replace an existing target file is replaced
/// in one step (the way user data is saved), otherwise ERROR_ALREADY_EXISTS.
Error moveFile(std::u16string_view from, std::u16string_view to, bool replace);
/// Puts a file written beside its target in the target's place, so that a power
/// cut leaves either the old file or the whole new one: the new file is flushed
/// to the disk, renamed over the target, and the folder is flushed. When the new file cannot be flushed
/// or renamed, the target stays as it was and the new file is deleted; a folder
/// that cannot be flushed is reported although the new file is in place.
Error replaceDurably(std::u16string_view beside, std::u16string_view target);
Error replaceDurablyHost(const std::filesystem::path& beside, const std::filesystem::path& target);
/// Starts writing a host file's changed pages to the disk and returns without
/// waiting for them, so that a later `flushHostPath` finds little left to do.
Error startWriteBackHost(const std::filesystem::path& path);
/// Flushes a host file or folder to the disk and waits until it is there; a
/// file system that cannot flush it is no failure.
Error flushHostPath(const std::filesystem::path& path);
/// Writes the bytes as the whole content of a host file: into the file beside
/// it (the name with ".new" appended), then put in its place as above.
Error writeFileDurably(const std::filesystem::path& target, const void* bytes, std::size_t size);
/// Copies a file; with failIfExists an existing target gives ERROR_FILE_EXISTS.
Error copyFile(std::u16string_view from, std::u16string_view to, bool failIfExists);
/// Gives a file a second name on the same disk, which reads as a copy made
/// in no time for as long as neither name is written; ERROR_FILE_EXISTS when
/// `to` is there already, another error where the disk has no such names.
Error linkFile(std::u16string_view from, std::u16string_view to);
/// ERROR_ALREADY_EXISTS when the folder is there; the parent must exist.
Error createDirectory(std::u16string_view path);
/// ERROR_DIR_NOT_EMPTY unless the folder is empty.
Error removeDirectory(std::u16string_view path);

/// Searches a folder for names that match the pattern of the last component
/// ("\Maps\*.kvd?"). first() gives ERROR_FILE_NOT_FOUND when nothing matches,
/// next() ERROR_NO_MORE_FILES after the last. Entries come in name order;
/// "." and ".." are never listed.
class FileFinder {
public:
    Error first(std::u16string_view pattern, FileInfo& out);
    Error next(FileInfo& out);

private:
    std::vector<FileInfo> found_;
    size_t next_ = 0;
};

/// The folder for temporary files, with its trailing backslash; it exists
/// after the call. On a device "\Temp\", on the PC the host's.
std::u16string tempFolder();
/// Creates a new empty file in a folder, named from the first three units of
/// the prefix and a number ("wen1A2B.tmp"), and gives its program path.
Error createTempFile(std::u16string_view folder, std::u16string_view prefix, std::u16string& out);

/// A file that is deleted when the object goes.
class TempFile {
public:
    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    Error create(std::u16string_view prefix);
    File& file() { return file_; }
    const std::u16string& path() const { return path_; }

private:
    File file_;
    std::u16string path_;
};

}  // namespace platform
