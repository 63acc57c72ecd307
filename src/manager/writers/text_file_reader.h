#pragma once

// A forward-only reader of tab-separated text files, over one view of the
// file mapped into memory. Lines end at LF (a CR before it is not part of
// the line); fields are separated by single tabs. Faults are raised as
// `CPException` with the codes below.

#include "base/error.h"
#include "base/result.h"
#include "platform/os/file.h"
#include "platform/os/mapping.h"

#include <cstdint>
#include <string>

namespace manager {

using base::HRESULT;

inline constexpr HRESULT kErrMapWriteOnly = base::resultCode(0xC0040501u);
inline constexpr HRESULT kErrMapCreate = base::resultCode(0xC0040502u);
inline constexpr HRESULT kErrMapView = base::resultCode(0xC0040503u);
inline constexpr HRESULT kErrMapUnmap = base::resultCode(0xC0040504u);
inline constexpr HRESULT kErrMapClose = base::resultCode(0xC0040201u);
inline constexpr HRESULT kErrReaderNotOpen = base::resultCode(0xC0041000u);
inline constexpr HRESULT kErrReaderAtEnd = base::resultCode(0xC0041001u);
inline constexpr HRESULT kErrReaderShortLine = base::resultCode(0xC0041002u);
inline constexpr HRESULT kErrReaderNoLine = base::resultCode(0xC0041003u);

/// A file with one mapped view. Opened only through `open`.
class CPMemMapFile {
public:
    CPMemMapFile() = default;
    virtual ~CPMemMapFile();
    CPMemMapFile(const CPMemMapFile&) = delete;
    CPMemMapFile& operator=(const CPMemMapFile&) = delete;

    /// Opens with the disk file flags (read, write, read/write) and maps the
    /// first `viewSize` bytes, the whole file when 0 or larger.
    virtual void open(const char16_t* path, std::uint32_t flags, std::uint32_t viewSize);
    /// Maps the bytes from the offset, clipped to the end of the file.
    std::uint8_t* remap(std::uint32_t offset, std::uint32_t count);
    virtual void Close();
    /// Closes without raising.
    virtual void Abort();

    std::uint8_t* getBase() const { return base_; }
    std::uint32_t getViewSize() const { return viewSize_; }
    std::uint32_t getFileSize() const { return fileSize_; }
    bool isMapped() const { return base_ != nullptr; }

private:
    void mapView(std::uint64_t offset, std::uint32_t count);

    std::uint8_t* base_ = nullptr;
    platform::File file_;
    platform::FileMapping mapping_;
    platform::MappedView view_;
    std::uint32_t viewOffset_ = 0;
    std::uint32_t viewSize_ = 0;
    std::uint32_t fileSize_ = 0;
    bool writable_ = false;
};

class CPTextFileReader : public CPMemMapFile {
public:
    void open(const char16_t* path, std::uint32_t flags, std::uint32_t viewSize) override;
    /// The first byte of the next line.
    const char* readLine();
    /// The current line's next field, converted from the ANSI code page;
    /// empty when the field is empty or the line has no more fields.
    std::u16string readField();
    bool isAtEnd() const;
    std::int32_t getLineCount() const { return lines_; }
    void Close() override;
    void Abort() override;

private:
    void reset();

    const char* last_ = nullptr;  // the last byte of the view
    const char* lineStart_ = nullptr;
    const char* lineLast_ = nullptr;  // the line's last character
    const char* cursor_ = nullptr;    // at the line's end (LF or last byte)
    const char* fieldStart_ = nullptr;
    const char* fieldCursor_ = nullptr;
    std::int32_t lines_ = 0;
};

}  // namespace manager
