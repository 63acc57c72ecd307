#include "base/io/disk_file.h"

#include <algorithm>
#include <cstring>

#include "base/text/code_page.h"

namespace base {

namespace {

using platform::FileAccess;
using platform::FileDisposition;
using platform::SeekOrigin;

HRESULT fromPlatform(platform::Error error) { return fromWin32(error); }

constexpr std::uint8_t kBom[2] = {0xFF, 0xFE};

// 8-bit text of the ANSI code page, unit for unit.
std::uint32_t ansiToUnits(char16_t* dest, const char* source, std::uint32_t count) {
    if (count == 0) return 0;
    const int n =
        platformToWide(kCodePageCentralEurope, dest, static_cast<int>(count), source, static_cast<int>(count));
    return n > 0 ? static_cast<std::uint32_t>(n) : 0;
}

std::uint32_t unitsToAnsi(char* dest, const char16_t* source, std::uint32_t count) {
    if (count == 0) return 0;
    const int n =
        platformToNarrow(kCodePageCentralEurope, dest, static_cast<int>(count), source, static_cast<int>(count));
    return n > 0 ? static_cast<std::uint32_t>(n) : 0;
}

}  // namespace

CPDiskFile::~CPDiskFile() {
    if (file_.isOpen()) file_.close();
}

HRESULT CPDiskFile::open(const char16_t* path, std::uint32_t flags, int textMode) {
    textMode_ = textMode;
    path_.clear();
    if (!path) return E_POINTER;
    const std::uint32_t accessBits = flags & 0x3;
    const std::uint32_t sharing = (flags >> 4) & 0x7;
    if (accessBits == 3 || sharing >= 5) return E_INVALIDARG;
    // Sharing and inheritance have no counterpart on the host: files are
    // shared and never inherited.
    const FileAccess access = accessBits == 0   ? FileAccess::Read
                              : accessBits == 1 ? FileAccess::Write
                                                : FileAccess::ReadWrite;
    const FileDisposition disposition = !(flags & kFileCreate)      ? FileDisposition::OpenExisting
                                        : (flags & kFileOpenAlways) ? FileDisposition::OpenAlways
                                                                    : FileDisposition::CreateAlways;
    if (file_.isOpen()) file_.close();
    aheadLength_ = aheadPosition_ = 0;
    positionKnown_ = lengthKnown_ = false;
    readAhead_ = access == FileAccess::Read;
    const platform::Error error = file_.open(path, access, disposition);
    if (error) {
        file_ = platform::File();
        return fromPlatform(error);
    }
    const HRESULT hr = seek(0, kSeekBegin);
    if (failed(hr)) {
        file_.close();
        return hr;
    }
    path_ = path;
    return S_OK;
}

HRESULT CPDiskFile::close() {
    if (!file_.isOpen()) return E_HANDLE;
    aheadLength_ = aheadPosition_ = 0;
    positionKnown_ = lengthKnown_ = false;
    const platform::Error error = file_.close();
    file_ = platform::File();
    path_.clear();
    return fromPlatform(error);
}

void CPDiskFile::attach(platform::File&& file) {
    if (file_.isOpen()) file_.close();
    aheadLength_ = aheadPosition_ = 0;
    positionKnown_ = lengthKnown_ = false;
    readAhead_ = false;
    file_ = std::move(file);
    path_.clear();
}

platform::File CPDiskFile::detach() {
    dropReadAhead();
    readAhead_ = lengthKnown_ = false;
    path_.clear();
    return std::move(file_);
}

void CPDiskFile::getDirectory(char16_t* buffer, std::uint32_t size) const {
    if (!buffer || size == 0) return;
    buffer[0] = 0;
    if (!file_.isOpen()) return;
    const auto slash = path_.find_last_of(u'\\');
    if (slash == std::u16string::npos) return;
    const std::size_t n = std::min<std::size_t>(slash, size - 1);
    std::copy_n(path_.data(), n, buffer);
    buffer[n] = 0;
}

HRESULT CPDiskFile::read(void* buffer, std::uint32_t count, std::uint32_t* countRead) {
    if (countRead) *countRead = 0;
    if (count == 0) return E_INVALIDARG;
    if (!buffer) return E_POINTER;
    if (!file_.isOpen()) return E_HANDLE;
    std::uint32_t done = 0;
    const platform::Error error = hostRead(buffer, count, done);
    if (error) return fromPlatform(error);
    if (countRead) *countRead = done;
    return S_OK;
}

HRESULT CPDiskFile::write(const void* buffer, std::uint32_t count, std::uint32_t* countWritten) {
    if (countWritten) *countWritten = 0;
    if (count == 0) return E_INVALIDARG;
    if (!buffer) return E_POINTER;
    if (!file_.isOpen()) return E_HANDLE;
    std::uint32_t done = 0;
    if (const platform::Error error = dropReadAhead()) return fromPlatform(error);
    const platform::Error error = file_.write(buffer, count, done);
    if (countWritten) *countWritten = done;
    return fromPlatform(error);
}

HRESULT CPDiskFile::copyRestOf(CPDiskFile& from) {
    if (!file_.isOpen() || !from.file_.isOpen()) return E_HANDLE;
    if (const platform::Error error = from.dropReadAhead()) return fromPlatform(error);
    if (const platform::Error error = dropReadAhead()) return fromPlatform(error);
    std::uint64_t at = 0, size = 0;
    if (const platform::Error error = from.file_.position(at)) return fromPlatform(error);
    if (const platform::Error error = from.file_.size(size)) return fromPlatform(error);
    if (at >= size) return S_OK;
    std::uint64_t done = 0;
    if (const platform::Error error = file_.copyFrom(from.file_, size - at, done)) return fromPlatform(error);
    // A file that shrank while it was copied ends short of what was asked.
    return done == size - at ? S_OK : E_FAIL;
}

HRESULT CPDiskFile::readText(char16_t* buffer, std::uint32_t count, std::uint32_t* countRead) {
    if (countRead) *countRead = 0;
    if (!buffer) return E_POINTER;
    scratch_.resize(std::max<std::size_t>(count, 1));
    std::uint32_t got = 0;
    const HRESULT hr = read(scratch_.data(), count, &got);
    if (failed(hr)) return hr;
    const std::uint32_t units = ansiToUnits(buffer, scratch_.data(), got);
    if (countRead) *countRead = units;
    return S_OK;
}

HRESULT CPDiskFile::writeText(const char16_t* text, std::uint32_t count, std::uint32_t* countWritten) {
    return textMode_ == kTextUnicode ? writeWideText(text, count, countWritten)
                                     : writeAnsiText(text, count, countWritten);
}

HRESULT CPDiskFile::writeAnsiText(const char16_t* text, std::uint32_t count, std::uint32_t* countWritten) {
    if (countWritten) *countWritten = 0;
    if (!text) return E_POINTER;
    scratch_.resize(std::max<std::size_t>(count, 1));
    const std::uint32_t bytes = unitsToAnsi(scratch_.data(), text, count);
    return write(scratch_.data(), bytes, countWritten);
}

HRESULT CPDiskFile::writeWideText(const char16_t* text, std::uint32_t count, std::uint32_t* countWritten) {
    if (countWritten) *countWritten = 0;
    if (!text) return E_POINTER;
    if (!file_.isOpen()) return E_HANDLE;
    std::uint64_t size = 0;
    platform::Error error = file_.size(size);
    if (error) return fromPlatform(error);
    if (size == 0) {
        HRESULT hr = rawSeek(0, SeekOrigin::Begin);
        if (succeeded(hr)) hr = write(kBom, 2, nullptr);
        if (failed(hr)) return hr;
    }
    std::uint32_t bytes = 0;
    if (count > UINT32_MAX / 2) return E_INVALIDARG;
    const HRESULT hr = write(text, count * 2, &bytes);
    if (countWritten) *countWritten = bytes / 2;
    return hr;
}

HRESULT CPDiskFile::flush() {
    if (!file_.isOpen()) return E_HANDLE;
    return fromPlatform(file_.flush());
}

HRESULT CPDiskFile::rawSeek(std::int64_t offset, SeekOrigin origin) { return fromPlatform(hostSeek(offset, origin)); }

// Puts the host file where the reader stands and forgets the piece read ahead.
platform::Error CPDiskFile::dropReadAhead() {
    if (aheadLength_ == 0 && !positionKnown_) return platform::ERROR_SUCCESS;
    const std::uint64_t logical = aheadStart_ + aheadPosition_;
    aheadLength_ = aheadPosition_ = 0;
    positionKnown_ = false;
    return file_.seek(static_cast<std::int64_t>(logical), SeekOrigin::Begin);
}

platform::Error CPDiskFile::hostRead(void* buffer, std::uint32_t count, std::uint32_t& done) {
    done = 0;
    if (!readAhead_) return file_.read(buffer, count, done);
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (done < count) {
        if (aheadPosition_ < aheadLength_) {
            const std::uint32_t n = std::min(count - done, aheadLength_ - aheadPosition_);
            std::memcpy(out + done, ahead_.data() + aheadPosition_, n);
            aheadPosition_ += n;
            done += n;
            continue;
        }
        const std::uint64_t next = aheadStart_ + aheadLength_;
        if (aheadLength_ == 0 || count - done >= kReadAhead) {
            // Large reads go straight to the caller's buffer.
            std::uint64_t at = 0;
            if (const platform::Error error = hostPosition(at)) return error;
            if (const platform::Error error = dropReadAhead()) return error;
            if (count - done >= kReadAhead) {
                std::uint32_t got = 0;
                const platform::Error error = file_.read(out + done, count - done, got);
                done += got;
                return error;
            }
            aheadStart_ = at;
        } else {
            aheadStart_ = next;
        }
        ahead_.resize(kReadAhead);
        std::uint32_t got = 0;
        aheadPosition_ = aheadLength_ = 0;
        if (const platform::Error error = file_.read(ahead_.data(), kReadAhead, got)) return error;
        aheadLength_ = got;
        if (got == 0) break;
    }
    return platform::ERROR_SUCCESS;
}

platform::Error CPDiskFile::hostPosition(std::uint64_t& position) {
    if (aheadLength_ > 0 || positionKnown_) {
        position = aheadStart_ + aheadPosition_;
        return platform::ERROR_SUCCESS;
    }
    return file_.position(position);
}

// A file read ahead is moved only by its own reads: a seek outside the piece
// read ahead only notes the new position, and the host file follows at the
// next read, so that records read from memory cost no call to the system.
platform::Error CPDiskFile::hostSeek(std::int64_t offset, SeekOrigin origin) {
    if (!readAhead_) return file_.seek(offset, origin);
    std::int64_t target = offset;
    if (origin == SeekOrigin::Current) {
        std::uint64_t at = 0;
        if (const platform::Error error = hostPosition(at)) return error;
        target += static_cast<std::int64_t>(at);
    }
    if (origin == SeekOrigin::End) {
        std::uint64_t size = 0;
        if (const platform::Error error = file_.size(size)) return error;
        target += static_cast<std::int64_t>(size);
    }
    if (aheadLength_ > 0 && target >= static_cast<std::int64_t>(aheadStart_) &&
        target <= static_cast<std::int64_t>(aheadStart_ + aheadLength_)) {
        aheadPosition_ = static_cast<std::uint32_t>(target - static_cast<std::int64_t>(aheadStart_));
        return platform::ERROR_SUCCESS;
    }
    if (target < 0) return platform::ERROR_INVALID_PARAMETER;
    aheadLength_ = aheadPosition_ = 0;
    aheadStart_ = static_cast<std::uint64_t>(target);
    positionKnown_ = true;
    return platform::ERROR_SUCCESS;
}

HRESULT CPDiskFile::seek(std::int32_t offset, int origin) {
    if (!file_.isOpen()) return E_HANDLE;
    // A file read ahead keeps the length it saw last: a move inside it needs
    // no call to the system, one past it looks again, as the file may grow.
    std::uint32_t length = 0, position = 0;
    HRESULT hr = S_OK;
    if (lengthKnown_) {
        length = knownLength_;
    } else {
        hr = getLength(length);
    }
    if (succeeded(hr) && origin == kSeekCurrent) hr = getPosition(position);
    if (failed(hr)) return hr;
    const auto beyond = [&](std::uint32_t units) {
        if (units > length && lengthKnown_ && succeeded(getLength(length))) return units > length;
        return units > length;
    };
    std::int64_t target = offset;
    switch (origin) {
    case kSeekBegin:
        if (offset < 0 || beyond(static_cast<std::uint32_t>(offset))) return E_POINTER;
        break;
    case kSeekCurrent:
        // Compared unsigned, so that a move before the start is refused too.
        if (beyond(static_cast<std::uint32_t>(offset) + position)) return E_POINTER;
        break;
    case kSeekEnd:
        if (offset > 0) return E_POINTER;
        break;
    default:
        return E_INVALIDARG;
    }
    if (textMode_ == kTextUnicode) {
        target *= 2;
        if (origin == kSeekBegin) target += 2;
    }
    return rawSeek(target, static_cast<SeekOrigin>(origin));
}

HRESULT CPDiskFile::getLength(std::uint32_t& length) {
    length = 0;
    if (!file_.isOpen()) return E_HANDLE;
    std::uint64_t size = 0;
    const platform::Error error = file_.size(size);
    if (error) return fromPlatform(error);
    const auto bytes = static_cast<std::uint32_t>(size);
    length = textMode_ == kTextUnicode ? (bytes - 2u) / 2u : bytes;
    knownLength_ = length;
    lengthKnown_ = readAhead_;
    return S_OK;
}

HRESULT CPDiskFile::getPosition(std::uint32_t& position) {
    position = 0;
    if (!file_.isOpen()) return E_HANDLE;
    std::uint64_t at = 0;
    const platform::Error error = hostPosition(at);
    if (error) return fromPlatform(error);
    const auto bytes = static_cast<std::uint32_t>(at);
    position = textMode_ == kTextUnicode ? (bytes - 2u) / 2u : bytes;
    return S_OK;
}

// Lines end at CR, LF, CR LF or LF LF; the unit after the first line-end unit
// is looked at only when it was read in the same piece, except for a CR at the
// very end of the piece.
HRESULT CPDiskFile::readLineUnits(void* buffer, std::uint32_t capacity, std::uint32_t unit, std::uint32_t* length) {
    if (capacity < 2) return E_INVALIDARG;
    if (!file_.isOpen()) return E_HANDLE;
    if (!buffer || !length) return E_POINTER;
    *length = 0;
    std::uint64_t start = 0;
    platform::Error error = hostPosition(start);
    if (error) return fromPlatform(error);
    std::uint32_t got = 0;
    if (capacity > UINT32_MAX / unit) return E_INVALIDARG;
    error = hostRead(buffer, capacity * unit, got);
    if (error || got == 0) return E_FAIL;
    const std::uint32_t m = got / unit;
    if (m == 0) {
        // A stray byte at the end of a wide file is no character: step over
        // it and end there, as at the end of the file.
        const HRESULT hr = rawSeek(static_cast<std::int64_t>(start + got), SeekOrigin::Begin);
        return failed(hr) ? hr : E_FAIL;
    }
    auto at = [&](std::uint32_t i) -> char16_t {
        if (unit == 2) return static_cast<char16_t*>(buffer)[i];
        return static_cast<unsigned char>(static_cast<char*>(buffer)[i]);
    };
    auto terminate = [&](std::uint32_t i) {
        if (unit == 2) {
            static_cast<char16_t*>(buffer)[i] = 0;
        } else {
            static_cast<char*>(buffer)[i] = 0;
        }
    };
    std::uint32_t k = 0;
    while (k < m && at(k) != u'\r' && at(k) != u'\n') ++k;
    if (k == m) {
        if (m == capacity) {
            terminate(capacity - 1);
            *length = capacity - 1;
            HRESULT hr =
                rawSeek(static_cast<std::int64_t>(start + std::uint64_t{capacity - 1} * unit), SeekOrigin::Begin);
            return failed(hr) ? hr : kLineContinues;
        }
        terminate(m);
        *length = m;
        return rawSeek(static_cast<std::int64_t>(start + std::uint64_t{m} * unit), SeekOrigin::Begin);
    }
    const bool wasCR = at(k) == u'\r';
    terminate(k);
    *length = k;
    std::uint32_t end = k + 1;
    if (end < m && at(end) == u'\n') ++end;
    HRESULT hr = rawSeek(static_cast<std::int64_t>(start + std::uint64_t{end} * unit), SeekOrigin::Begin);
    if (failed(hr)) return hr;
    if (end == m && k == m - 1 && wasCR) {
        char16_t next = 0;
        std::uint32_t more = 0;
        error = hostRead(&next, unit, more);
        const bool isLF = unit == 2 ? next == u'\n' : static_cast<char>(next & 0xFF) == '\n';
        if (!error && more == unit && !isLF) hr = rawSeek(-static_cast<std::int64_t>(unit), SeekOrigin::Current);
    }
    return hr;
}

HRESULT CPDiskFile::readLine(char16_t* buffer, std::uint32_t capacity, std::uint32_t* length) {
    return textMode_ == kTextUnicode ? readWideLine(buffer, capacity, length) : readAnsiLine(buffer, capacity, length);
}

HRESULT CPDiskFile::readLineBytes(char* buffer, std::uint32_t capacity, std::uint32_t* length) {
    const HRESULT hr = readLineUnits(buffer, capacity, 1, length);
    return hr == kLineContinues ? S_OK : hr;
}

HRESULT CPDiskFile::readWideLine(char16_t* buffer, std::uint32_t capacity, std::uint32_t* length) {
    return readLineUnits(buffer, capacity, 2, length);
}

HRESULT CPDiskFile::readAnsiLine(char16_t* buffer, std::uint32_t capacity, std::uint32_t* length) {
    if (!buffer) return E_POINTER;
    scratch_.resize(std::max<std::size_t>(capacity, 2));
    const HRESULT hr = readLineUnits(scratch_.data(), capacity, 1, length);
    if (failed(hr)) return hr;
    ansiToUnits(buffer, scratch_.data(), std::min(*length + 1, capacity));
    return hr;
}

HRESULT replaceFileContents(const char16_t* path, const void* bytes, std::uint32_t size) {
    if (!path || !*path || (size && !bytes)) return E_POINTER;
    const std::u16string target(path);
    const std::u16string beside = target + u".new";
    HRESULT hr;
    {
        CPDiskFile file;
        hr = file.open(beside.c_str(), kFileWrite | kFileCreate);
        if (failed(hr)) return hr;
        std::uint32_t written = 0;
        if (size) hr = file.write(bytes, size, &written);
        if (succeeded(hr) && written != size) hr = E_FAIL;
        if (succeeded(hr)) hr = file.flush();
        const HRESULT closed = file.close();
        if (succeeded(hr)) hr = closed;
    }
    if (succeeded(hr)) return fromPlatform(platform::replaceDurably(beside, target));
    platform::deleteFile(beside);
    return hr;
}

CPTempDiskFile::~CPTempDiskFile() {
    if (createdPath_.empty()) return;
    if (isOpen())
        base::ignoreResult(close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    platform::deleteFile(createdPath_);
}

HRESULT CPTempDiskFile::create(const char16_t* prefix) {
    std::u16string path;
    const std::u16string folder = platform::tempFolder();
    if (folder.empty()) return E_FAIL;
    if (platform::createTempFile(folder, prefix ? prefix : u"", path)) return E_FAIL;
    const HRESULT hr = open(path.c_str(), kFileReadWrite | kFileCreate, kTextAnsi);
    if (failed(hr)) {
        platform::deleteFile(path);
        return hr;
    }
    if (!createdPath_.empty() && createdPath_ != path) platform::deleteFile(createdPath_);
    createdPath_ = path;
    return S_OK;
}

}  // namespace base
