/*
 * Maps a disk file into memory and walks the view line by line and field by field, copying only
 * the fields it converts. CPMemMapFile owns the file, the mapping and the view; CPTextFileReader
 * adds pointers into that view. After open, readLine fixes the bounds of a line and readField cuts
 * the next field out of it, so a line has to be read before its fields. Closing or reopening
 * clears those pointers together with the view.
 */
#include "manager/writers/text_file_reader.h"

#include "base/io/disk_file.h"
#include "base/text/code_page.h"

#include <algorithm>
#include <vector>

namespace manager {

namespace {

[[noreturn]] void raise(HRESULT code) { base::throwError(code, 0); }

}  // namespace

// ---- the mapped file -------------------------------------------------------

CPMemMapFile::~CPMemMapFile() { Abort(); }

void CPMemMapFile::open(const char16_t* path, std::uint32_t flags, std::uint32_t viewSize) {
    // Abort is virtual, so reopening a reader also clears its line and field pointers.
    Abort();
    const std::uint32_t access = flags & 0x3u;
    if (access == base::kFileWrite) raise(kErrMapWriteOnly);
    writable_ = access == base::kFileReadWrite;
    const platform::Error opened =
        file_.open(path, writable_ ? platform::FileAccess::ReadWrite : platform::FileAccess::Read,
                   platform::FileDisposition::OpenExisting);
    if (opened) raise(base::hresultFromWin32(static_cast<std::int32_t>(opened)));
    std::uint64_t size = 0;
    // Sizes and offsets are kept in 32 bits, so a file of 4 GiB or more is refused.
    if (file_.size(size) || size > 0xFFFFFFFFu) {
        Abort();
        raise(kErrMapCreate);
    }
    fileSize_ = static_cast<std::uint32_t>(size);
    if (mapping_.create(file_, writable_ ? platform::MapProtection::ReadWrite : platform::MapProtection::ReadOnly)) {
        Abort();
        raise(kErrMapCreate);
    }
    mapView(0, viewSize == 0 || viewSize > fileSize_ ? fileSize_ : viewSize);
}

void CPMemMapFile::mapView(std::uint64_t offset, std::uint32_t count) {
    view_.unmap();
    base_ = nullptr;
    if (view_.map(mapping_, offset, count, writable_)) raise(kErrMapView);
    base_ = reinterpret_cast<std::uint8_t*>(view_.data());
    viewOffset_ = static_cast<std::uint32_t>(offset);
    viewSize_ = count;
}

std::uint8_t* CPMemMapFile::remap(std::uint32_t offset, std::uint32_t count) {
    // The offset check keeps the subtraction below from wrapping; in a 100-byte file, offset 90
    // with count 50 maps 10 bytes.
    if (!mapping_.isOpen() || offset >= fileSize_) raise(kErrMapView);
    mapView(offset, std::min(count, fileSize_ - offset));
    return base_;
}

void CPMemMapFile::Close() {
    view_.unmap();
    base_ = nullptr;
    mapping_.close();
    const platform::Error closed = file_.isOpen() ? file_.close() : 0;
    viewOffset_ = viewSize_ = fileSize_ = 0;
    // Raised last, so the object is already closed and zeroed when the exception leaves.
    if (closed) raise(kErrMapClose);
}

void CPMemMapFile::Abort() {
    view_.unmap();
    base_ = nullptr;
    mapping_.close();
    if (file_.isOpen()) (void)file_.close();
    viewOffset_ = viewSize_ = fileSize_ = 0;
}

// ---- the reader ------------------------------------------------------------

void CPTextFileReader::reset() {
    last_ = lineStart_ = lineLast_ = cursor_ = fieldStart_ = fieldCursor_ = nullptr;
    lines_ = 0;
}

void CPTextFileReader::open(const char16_t* path, std::uint32_t flags, std::uint32_t viewSize) {
    reset();
    CPMemMapFile::open(path, flags, viewSize);
    // An empty view leaves last_ null, and readLine then raises kErrReaderNotOpen.
    if (getViewSize() > 0) last_ = reinterpret_cast<const char*>(getBase()) + getViewSize() - 1;
}

const char* CPTextFileReader::readLine() {
    if (!isMapped() || !last_) raise(kErrReaderNotOpen);
    const char* start = reinterpret_cast<const char*>(getBase());
    if (lines_ > 0) {
        if (cursor_ == last_) raise(kErrReaderAtEnd);
        start = cursor_ + 1;
    }
    const char* at = start;
    while (at != last_ && *at != '\n') ++at;
    // For the bytes ab CR LF cd, cursor_ stops at offset 3 and lineLast_ steps back to 1; the
    // second line has no LF, so both stop at the last byte, offset 5.
    cursor_ = at;
    lineLast_ = at;
    if (*at == '\n' && at > start) {
        lineLast_ = at - 1;
        if (*lineLast_ == '\r' && lineLast_ > start) --lineLast_;
    }
    lineStart_ = start;
    fieldStart_ = fieldCursor_ = nullptr;
    ++lines_;
    return lineStart_;
}

std::u16string CPTextFileReader::readField() {
    if (!isMapped() || !last_) raise(kErrReaderNotOpen);
    if (lines_ == 0) raise(kErrReaderNoLine);
    // The two pointers coincide for an empty line and for a line of one byte, and either raises.
    if (lineStart_ == lineLast_) raise(kErrReaderShortLine);
    const char* from = lineStart_;
    if (fieldCursor_) {
        // Past lineLast_ the fields are used up; a cursor resting on a tab, even a trailing one,
        // still has a field after it.
        if (fieldCursor_ > lineLast_) return {};
        from = fieldCursor_ + 1;  // over the tab
    }
    const char* to = from;
    while (to <= lineLast_ && *to != '\t') ++to;
    fieldStart_ = from;
    fieldCursor_ = to;
    if (to == from) return {};
    const std::string bytes(from, to);
    std::vector<char16_t> wide(bytes.size() + 1, 0);
    const int n = base::ansiToWide(wide.data(), bytes.c_str(), static_cast<int>(wide.size()));
    if (n <= 0) return {};
    return std::u16string(wide.data(), std::find(wide.begin(), wide.end(), u'\0') - wide.begin());
}

bool CPTextFileReader::isAtEnd() const { return lines_ > 0 && cursor_ == last_; }

void CPTextFileReader::Close() {
    // Cleared first because the base Close can raise, which would otherwise leave pointers into an
    // unmapped view.
    reset();
    CPMemMapFile::Close();
}

void CPTextFileReader::Abort() {
    reset();
    CPMemMapFile::Abort();
}

}  // namespace manager
