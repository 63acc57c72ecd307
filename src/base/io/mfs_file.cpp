/*
 * Opens MFS1 archives and finds stored entries by id or by name. Both readers first have the
 * header and directory checked, then hand the raw bytes of the two index areas to a CPMFSIndex,
 * which accepts them only after testing each count, offset and name. Lookups then bisect those
 * bytes without further bounds tests, so they depend on a successful load. The disk reader seeks
 * and copies an entry into the caller's buffer, while the mapped reader returns a pointer into the
 * current view. Opening and closing both clear the index, so a closed reader finds nothing.
 */
#include "base/io/mfs_file.h"

#include <cstring>

namespace base {

namespace {

// Assembled byte by byte because index words may sit at any alignment. Each byte is widened to
// unsigned before its shift, as a promoted int shifted by 24 could reach the sign bit. The bytes
// 10 27 00 00 (hex) give 10000.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Byte by byte as unsigned values; a name that is a prefix of another is smaller.
int compareNames(const char* a, const char* b) {
    // Plain char may be signed, and then a byte such as 0xE4 would sort before 'a' and mislead the
    // bisection. There is no case folding, so a name with capitals does not match its lower-case
    // form.
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && *x == *y) ++x, ++y;
    return int{*x} - int{*y};
}

// Three 32-bit words. In the name index the text of the name starts right behind them.
constexpr std::uint32_t kEntrySize = 12;

}  // namespace

bool CPMFSFile::isMFSHeader(const std::uint8_t* bytes) {
    static constexpr std::uint8_t kMagic[7] = {'M', 'F', 'S', '1', 1, 0, 0};
    return bytes && std::memcmp(bytes, kMagic, 7) == 0;
}

bool CPMFSIndex::readDirectory(std::span<const std::uint8_t> header, std::span<const std::uint8_t> directory,
                               std::uint32_t fileLength, std::uint32_t& idIndex, std::uint32_t& nameIndex,
                               std::uint32_t& dataArea) {
    // The lengths are tested first because the signature test and the word reads below do not
    // check them.
    if (header.size() < kHeaderSize || directory.size() < kDirectorySize) return false;
    if (!CPMFSFile::isMFSHeader(header.data())) return false;
    if (le32(directory.data()) != fileLength) return false;
    idIndex = le32(directory.data() + 4);
    nameIndex = le32(directory.data() + 8);
    dataArea = le32(directory.data() + 12);
    // This order lets the callers compute area sizes by plain subtraction without wrapping below
    // zero. The three outputs are already written by now, so they mean something only when the
    // result is true.
    return idIndex <= nameIndex && nameIndex <= dataArea && dataArea <= fileLength;
}

std::uint32_t CPMFSIndex::word(const std::vector<std::uint8_t>& bytes, std::size_t at) const {
    return le32(bytes.data() + at);
}

SPMFSEntry CPMFSIndex::entryAt(const std::vector<std::uint8_t>& bytes, std::size_t at) const {
    return {word(bytes, at), word(bytes, at + 4), word(bytes, at + 8)};
}

void CPMFSIndex::clear() {
    idIndex_.clear();
    nameIndex_.clear();
    idCount_ = nameCount_ = nameIndexOffset_ = 0;
}

// Validates both areas in local variables and takes them over only at the end, so a failed load
// leaves the index empty. The sort order is not tested: an unsorted index makes lookups miss but
// cannot lead them outside the bytes.
bool CPMFSIndex::load(std::vector<std::uint8_t> idIndex, std::vector<std::uint8_t> nameIndex,
                      std::uint32_t nameIndexOffset, std::uint32_t fileLength) {
    clear();
    // Compares against the space left instead of adding. With offset 100 and size 0xFFFFFFF0 a
    // 32-bit sum would wrap to 84 and seem to fit.
    auto fits = [&](const SPMFSEntry& e) { return e.offset <= fileLength && e.size <= fileLength - e.offset; };
    if (idIndex.size() < 4 || nameIndex.size() < 4) return false;
    const std::uint32_t ids = le32(idIndex.data());
    // Dividing the space avoids an overflow in count times size. An area of 32 bytes has room for
    // (32 - 4) / 12 = 2 entries, so a count of 3 is refused.
    if (ids > (idIndex.size() - 4) / kEntrySize) return false;
    for (std::uint32_t i = 0; i < ids; ++i) {
        const SPMFSEntry e = entryAt(idIndex, 4 + std::size_t{i} * kEntrySize);
        if (!fits(e)) return false;
    }
    const std::uint32_t names = le32(nameIndex.data());
    if (names > (nameIndex.size() - 4) / 4) return false;
    for (std::uint32_t i = 0; i < names; ++i) {
        const std::uint32_t absolute = le32(nameIndex.data() + 4 + std::size_t{i} * 4);
        if (absolute < nameIndexOffset) return false;
        // Stored offsets count from the start of the file, the vector from the start of the name
        // index, hence the subtraction after the test above.
        const std::size_t at = absolute - nameIndexOffset;
        // An entry must start behind the offset table, which ends at byte 16 for three names, and
        // leave at least one byte after its 12 for the name.
        if (at < 4 + std::size_t{names} * 4 || at + kEntrySize >= nameIndex.size()) return false;
        const auto* name = reinterpret_cast<const char*>(nameIndex.data() + at + kEntrySize);
        // The terminator must lie inside the vector, since compareNames runs until it meets one.
        if (!std::memchr(name, 0, nameIndex.size() - at - kEntrySize)) return false;
        if (!fits(entryAt(nameIndex, at))) return false;
    }
    idIndex_ = std::move(idIndex);
    nameIndex_ = std::move(nameIndex);
    nameIndexOffset_ = nameIndexOffset;
    idCount_ = ids;
    nameCount_ = names;
    return true;
}

// Bisects the half-open range from lo to hi. Among the ids 3, 8, 15, 20, 42 a search for 20 probes
// 15, then 42, then 20. With duplicate ids the one probed first is returned.
std::optional<SPMFSEntry> CPMFSIndex::findId(std::uint32_t id) const {
    std::uint32_t lo = 0, hi = idCount_;
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        const SPMFSEntry e = entryAt(idIndex_, 4 + std::size_t{mid} * kEntrySize);
        if (e.id == id) return e;
        if (e.id < id) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return std::nullopt;
}

std::size_t CPMFSIndex::nameEntryAt(std::uint32_t index) const {
    return le32(nameIndex_.data() + 4 + std::size_t{index} * 4) - nameIndexOffset_;
}

std::optional<SPMFSEntry> CPMFSIndex::findName(const char* name) const {
    if (!name) return std::nullopt;
    std::uint32_t lo = 0, hi = nameCount_;
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        const std::size_t at = nameEntryAt(mid);
        // The stored name is the left operand, so a negative order means that the wanted name lies
        // further up.
        const int order = compareNames(reinterpret_cast<const char*>(nameIndex_.data() + at + kEntrySize), name);
        if (order == 0) return entryAt(nameIndex_, at);
        if (order < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return std::nullopt;
}

// The name handed out points into the index's own bytes and becomes invalid when the index is
// cleared or loaded again.
std::optional<SPMFSEntry> CPMFSIndex::nameEntry(std::uint32_t index, const char** name) const {
    if (index >= nameCount_) return std::nullopt;
    const std::size_t at = nameEntryAt(index);
    if (name) *name = reinterpret_cast<const char*>(nameIndex_.data() + at + kEntrySize);
    return entryAt(nameIndex_, at);
}

HRESULT CPMFSFile::open(const char16_t* path, std::uint32_t baseOffset) {
    index_.clear();
    loaded_ = false;
    const HRESULT hr = CPDiskFile::open(path, kFileShareRead, kTextAnsi);
    if (failed(hr)) return hr;
    // From here on a failure must also close the file, or a rejected archive would stay open.
    if (failed(load(baseOffset))) {
        base::ignoreResult(CPDiskFile::close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
        index_.clear();
        return E_FAIL;
    }
    baseOffset_ = baseOffset;
    loaded_ = true;
    return S_OK;
}

HRESULT CPMFSFile::load(std::uint32_t baseOffset) {
    std::uint32_t length = 0;
    if (failed(getLength(length)) || length < CPMFSIndex::kHeaderSize) return E_FAIL;
    std::uint8_t header[CPMFSIndex::kHeaderSize], directory[CPMFSIndex::kDirectorySize];
    if (failed(seek(0, kSeekBegin)) || failed(readExact(header, sizeof header))) return E_FAIL;
    // The length is known to be at least 7 here, so the subtraction cannot wrap, and neither can
    // the sum in the seek below.
    if (baseOffset > length - CPMFSIndex::kHeaderSize) return E_FAIL;
    if (failed(seek(static_cast<std::int32_t>(baseOffset + CPMFSIndex::kHeaderSize), kSeekBegin)) ||
        failed(readExact(directory, sizeof directory)))
        return E_FAIL;
    std::uint32_t idOffset, nameOffset, dataOffset;
    if (!CPMFSIndex::readDirectory(header, directory, length, idOffset, nameOffset, dataOffset)) return E_FAIL;
    auto readArea = [&](std::uint32_t from, std::uint32_t to, std::vector<std::uint8_t>& out) {
        out.resize(to - from);
        // An empty area needs no read. The index refuses it later, because even an empty index has
        // a 4-byte count.
        if (out.empty()) return true;
        return succeeded(seek(static_cast<std::int32_t>(from), kSeekBegin)) &&
               succeeded(readExact(out.data(), static_cast<std::uint32_t>(out.size())));
    };
    std::vector<std::uint8_t> ids, names;
    if (!readArea(idOffset, nameOffset, ids) || !readArea(nameOffset, dataOffset, names)) return E_FAIL;
    return index_.load(std::move(ids), std::move(names), nameOffset, length) ? S_OK : E_FAIL;
}

HRESULT CPMFSFile::close() {
    index_.clear();
    loaded_ = false;
    return CPDiskFile::close();
}

// Meant for two calls: one with a null buffer to learn the size, a second with enough memory. For
// a 500-byte entry and a 200-byte buffer, size becomes 500 and the caller's pointer is set to
// null, so the caller must keep another copy of the pointer to free that memory.
HRESULT CPMFSFile::readEntry(const std::optional<SPMFSEntry>& entry, std::uint8_t** buffer, std::uint32_t* size) {
    if (!buffer || !size) return E_POINTER;
    if (!loaded_ || !isOpen()) return E_FAIL;
    if (!entry) {
        *size = 0;
        return E_FAIL;
    }
    if (!*buffer || *size < entry->size) {
        *size = entry->size;
        *buffer = nullptr;
        return E_FAIL;
    }
    *size = entry->size;
    if (entry->size == 0) return S_OK;
    const HRESULT hr = seek(static_cast<std::int32_t>(entry->offset), kSeekBegin);
    return failed(hr) ? hr : readExact(*buffer, entry->size);
}

HRESULT CPMFSFile::readById(std::uint32_t id, std::uint8_t** buffer, std::uint32_t* size) {
    return readEntry(loaded_ ? index_.findId(id) : std::nullopt, buffer, size);
}

HRESULT CPMFSFile::readByName(const char* name, std::uint8_t** buffer, std::uint32_t* size) {
    return readEntry(loaded_ ? index_.findName(name) : std::nullopt, buffer, size);
}

bool CPMFSFile::hasName(const char* name) const { return loaded_ && index_.findName(name).has_value(); }

// The position counts in name order, not id order. A closed archive has a name count of 0, so each
// position is then out of range and no loaded_ test is needed.
std::uint32_t CPMFSFile::getEntryId(std::uint32_t index) const {
    const auto entry = index_.nameEntry(index, nullptr);
    return entry ? entry->id : 0;
}

const char* CPMFSFile::getEntryName(std::uint32_t index) const {
    const char* name = nullptr;
    return index_.nameEntry(index, &name) ? name : nullptr;
}

HRESULT CPMFSMappedFile::open(const char16_t* path, std::uint32_t baseOffset) {
    index_.clear();
    HRESULT hr = openMapped(path, kFileShareRead, 0);
    if (failed(hr)) return hr;
    const std::uint32_t length = getSize();
    std::uint32_t idOffset = 0, nameOffset = 0;
    const std::uint8_t* all = length >= CPMFSIndex::kHeaderSize ? mapView(0, 0) : nullptr;
    // The conditions build on each other: a non-null view implies a length of at least 7, and the
    // base test keeps the second subtraction from wrapping.
    bool ok = all && baseOffset <= length - CPMFSIndex::kHeaderSize &&
              length - CPMFSIndex::kHeaderSize - baseOffset >= CPMFSIndex::kDirectorySize;
    ok = ok && CPMFSIndex::readDirectory({all, CPMFSIndex::kHeaderSize},
                                         {all + baseOffset + CPMFSIndex::kHeaderSize, CPMFSIndex::kDirectorySize},
                                         length, idOffset, nameOffset, dataArea_);
    // Each pair of pointers is a range copied into a new vector. The index must own its bytes
    // because a later mapView may replace the view they came from.
    ok = ok && index_.load({all + idOffset, all + nameOffset}, {all + nameOffset, all + dataArea_}, nameOffset, length);
    if (!ok) {
        base::ignoreResult(close(), "closing a file that was only read, or whose writes were checked, loses nothing");
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CPMFSMappedFile::close() {
    index_.clear();
    return CPMemoryMappedFile::close();
}

HRESULT CPMFSMappedFile::readByName(const char* name, const std::uint8_t** data, std::uint32_t* size) {
    if (!data || !size) return E_POINTER;
    *data = nullptr;
    *size = 0;
    const auto entry = isMapped() ? index_.findName(name) : std::nullopt;
    if (!entry) return E_FAIL;
    // An empty entry succeeds with a null pointer and size 0, so callers must test the result code
    // and not the pointer.
    const std::uint8_t* at = entry->size ? mapView(entry->size, entry->offset) : nullptr;
    if (entry->size && !at) return E_FAIL;
    *data = at;
    *size = entry->size;
    return S_OK;
}

}  // namespace base
