#pragma once

// A file on disk, addressed by a program path. Beside bytes it reads and
// writes text in one of two modes, fixed at opening: 8-bit text in the ANSI
// code page, or UTF-16 little-endian text behind the byte order mark FF FE, in
// which lengths, positions and seeks count characters behind the mark.

#include <string>
#include <vector>

#include "base/io/file.h"
#include "platform/os/file.h"

namespace base {

/// Text modes of `CPDiskFile::open`.
inline constexpr int kTextAnsi = 0;
inline constexpr int kTextUnicode = 1;

/// Flags of `CPDiskFile::open`: bits 0-1 access, bits 4-6 sharing.
inline constexpr std::uint32_t kFileRead = 0x0000;
inline constexpr std::uint32_t kFileWrite = 0x0001;
inline constexpr std::uint32_t kFileReadWrite = 0x0002;
inline constexpr std::uint32_t kFileShareRead = 0x0020;
inline constexpr std::uint32_t kFileShareWrite = 0x0030;
inline constexpr std::uint32_t kFileShareReadWrite = 0x0040;
inline constexpr std::uint32_t kFileNoInherit = 0x0080;
/// Creates or truncates; with kFileOpenAlways opens or creates.
inline constexpr std::uint32_t kFileCreate = 0x1000;
inline constexpr std::uint32_t kFileOpenAlways = 0x2000;

/// A line did not fit the caller's buffer; the rest follows on the next call.
inline constexpr HRESULT kLineContinues = 122;

class CPDiskFile : public CPFile {
public:
    CPDiskFile() = default;
    ~CPDiskFile() override;
    CPDiskFile(const CPDiskFile&) = delete;
    CPDiskFile& operator=(const CPDiskFile&) = delete;

    HRESULT close() override;
    [[nodiscard]] HRESULT read(void* buffer, std::uint32_t count, std::uint32_t* countRead) override;
    /// Reads `count` bytes and hands them on as `count` UTF-16 units of ANSI text.
    [[nodiscard]] HRESULT readText(char16_t* buffer, std::uint32_t count, std::uint32_t* countRead) override;
    [[nodiscard]] HRESULT write(const void* buffer, std::uint32_t count, std::uint32_t* countWritten) override;
    /// In the file's text mode.
    [[nodiscard]] HRESULT writeText(const char16_t* text, std::uint32_t count, std::uint32_t* countWritten) override;
    [[nodiscard]] HRESULT flush() override;
    [[nodiscard]] HRESULT seek(std::int32_t offset, int origin) override;
    [[nodiscard]] HRESULT getLength(std::uint32_t& length) override;
    [[nodiscard]] HRESULT getPosition(std::uint32_t& position) override;

    [[nodiscard]] virtual HRESULT open(const char16_t* path, std::uint32_t flags, int textMode = kTextAnsi);
    /// One line in the file's text mode, terminated in the buffer (capacity in
    /// units). 0, kLineContinues for a line longer than the buffer, E_FAIL at the end.
    [[nodiscard]] virtual HRESULT readLine(char16_t* buffer, std::uint32_t capacity, std::uint32_t* length);
    /// One line of bytes as they are; a long line is cut and reported as 0.
    [[nodiscard]] virtual HRESULT readLineBytes(char* buffer, std::uint32_t capacity, std::uint32_t* length);
    [[nodiscard]] virtual HRESULT readAnsiLine(char16_t* buffer, std::uint32_t capacity, std::uint32_t* length);
    [[nodiscard]] virtual HRESULT readWideLine(char16_t* buffer, std::uint32_t capacity, std::uint32_t* length);
    [[nodiscard]] virtual HRESULT writeAnsiText(const char16_t* text, std::uint32_t count, std::uint32_t* countWritten);
    /// Writes the byte order mark first when the file is empty.
    [[nodiscard]] virtual HRESULT writeWideText(const char16_t* text, std::uint32_t count, std::uint32_t* countWritten);

    /// Writes what follows `from`'s position, to its end, at this file's
    /// position; the system copies it without passing it through the program
    /// where it can.
    [[nodiscard]] HRESULT copyRestOf(CPDiskFile& from);

    bool isOpen() const { return file_.isOpen(); }
    int getTextMode() const { return textMode_; }
    /// The opening path before its last backslash, cut to the buffer; empty
    /// when closed or when the path has none.
    void getDirectory(char16_t* buffer, std::uint32_t size) const;
    const std::u16string& getPath() const { return path_; }
    /// Takes over an open file; the path is forgotten.
    void attach(platform::File&& file);
    /// Gives the open file away without closing it.
    platform::File detach();

protected:
    platform::File& handle() { return file_; }

private:
    // Files opened for reading only are read ahead in pieces, so that small
    // reads (archive values, lines) do not each cost a call to the system.
    // The host file's position is then the end of the piece; these three
    // keep the logical position.
    static constexpr std::uint32_t kReadAhead = 65536;
    platform::Error hostRead(void* buffer, std::uint32_t count, std::uint32_t& done);
    platform::Error hostPosition(std::uint64_t& position);
    platform::Error hostSeek(std::int64_t offset, platform::SeekOrigin origin);
    platform::Error dropReadAhead();

    [[nodiscard]] HRESULT readLineUnits(void* buffer, std::uint32_t capacity, std::uint32_t unit,
                                        std::uint32_t* length);
    [[nodiscard]] HRESULT rawSeek(std::int64_t offset, platform::SeekOrigin origin);

    platform::File file_;
    int textMode_ = kTextAnsi;
    std::u16string path_;
    std::vector<char> scratch_;
    bool readAhead_ = false;
    std::vector<std::uint8_t> ahead_;
    std::uint64_t aheadStart_ = 0;
    std::uint32_t aheadLength_ = 0;
    std::uint32_t aheadPosition_ = 0;
    // With no piece read ahead: the reader stands at `aheadStart_`, where the
    // host file is put before it is next read.
    bool positionKnown_ = false;
    // Read ahead only: the length in units that the last look at the file gave.
    bool lengthKnown_ = false;
    std::uint32_t knownLength_ = 0;
};

/// Writes the bytes as the whole content of the file: first beside it (the path with ".new" appended), flushed to
/// the disk, then renamed over it, so that a full disk, a failed write or flush or a power cut leaves the file that
/// was there. The write's error, else the flush's or the rename's.
[[nodiscard]] HRESULT replaceFileContents(const char16_t* path, const void* bytes, std::uint32_t size);

/// A read-write disk file in the temporary folder that is deleted with its object.
class CPTempDiskFile : public CPDiskFile {
public:
    ~CPTempDiskFile() override;
    /// E_FAIL when no unique file could be made.
    [[nodiscard]] HRESULT create(const char16_t* prefix);

private:
    std::u16string createdPath_;
};

}  // namespace base
