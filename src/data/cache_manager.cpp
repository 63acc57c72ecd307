/*
 * Turns facts about files into entries, and entries into the bytes of a descriptor file and back.
 * A read fills the known map, and the folder check then drops the loaded mark as soon as a file
 * differs from its entry. Fresh entries go into both maps, and a write stores those in the new map
 * alone. The known map owns the entries, so one that is deleted has to leave the new map first.
 * File names are lower-cased by one function throughout, because both maps are keyed by them.
 */
#include "data/cache_manager.h"

#include "base/codec/kvdf_scrambler.h"
#include "base/codec/packed_record.h"
#include "data/object_cache.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace data {

using base::E_FAIL;
using base::S_OK;

namespace {

// The 10 signature bytes and the 4 version bytes come first, so the checksum lies at 14 to 17 and
// the bytes it covers start at 18 with the entry count.
constexpr std::size_t kCrcOffset = 14;
constexpr std::size_t kCrcStart = 18;
constexpr std::size_t kExtentOffset = 87;
// Win32 error numbers that the descriptor files report.
constexpr std::uint32_t kErrorWriteFault = 29;
constexpr std::uint32_t kErrorReadFault = 30;
constexpr std::uint32_t kErrorFileCorrupt = 1392;

HRESULT truncated() { return base::fromWin32(platform::ERROR_HANDLE_EOF); }

/// Reads a whole file; false when it cannot be opened.
bool readWholeFile(const char16_t* path, std::vector<std::uint8_t>& out, bool& complete) {
    platform::File file;
    if (file.open(path, platform::FileAccess::Read, platform::FileDisposition::OpenExisting) !=
        platform::ERROR_SUCCESS) {
        return false;
    }
    std::uint64_t size = 0;
    // A file whose size is unknown or reaches 2 GB - 1 still counts as opened; it comes back empty
    // and incomplete, and the caller decides what that means.
    complete = file.size(size) == platform::ERROR_SUCCESS && size < 0x7FFFFFFF;
    if (!complete) return true;
    out.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    // One read may deliver less than asked for, so the loop goes on until the buffer is full. A
    // read of 0 bytes ends it, or a file that shrank meanwhile would keep it running forever.
    while (got < out.size()) {
        std::uint32_t done = 0;
        if (file.read(out.data() + got, static_cast<std::uint32_t>(out.size() - got), done) !=
                platform::ERROR_SUCCESS ||
            done == 0) {
            break;
        }
        got += done;
    }
    complete = got == out.size();
    // Cut to what was really read, so that later size checks do not count the zero filling as file
    // content.
    out.resize(got);
    return true;
}

/// The local calendar time of a file's last write, to the second.
SPCacheTime localWriteTime(const std::chrono::system_clock::time_point& lastWrite) {
    // The bias is in minutes and is subtracted: -60 adds 3,600,000 ms, which puts local time one
    // hour ahead of UTC. Stored and freshly found times are compared for equality, so both must
    // come from this function.
    const std::int64_t utcMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(lastWrite.time_since_epoch()).count();
    const platform::SystemTime local = platform::fromUnixMs(utcMs - std::int64_t{platform::timeZone().bias} * 60000);
    SPCacheTime time;
    time.year = local.year;
    time.month = local.month;
    time.day = local.day;
    time.hour = local.hour;
    time.minute = local.minute;
    time.second = local.second;
    return time;
}

// Only A to Z are changed; the bytes of other UTF-8 characters stay as they are. Changing this
// rule changes the keys, and names in existing descriptor files would no longer be found.
std::string lowerNarrow(std::u16string_view name) {
    std::string narrow = platform::toUtf8(name);
    std::transform(narrow.begin(), narrow.end(), narrow.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return narrow;
}

/// The common part of an entry, then one field of fixed size after it.
template <class T>
HRESULT writeCommonThen(SPCacheInfo& info, CPCacheInfoWriter& out, const T& tail) {
    // Checked here as well, because the common part answers S_OK for an invalid entry and the tail
    // would then be written without it.
    if (!info.valid) return S_OK;
    // The qualified name bypasses virtual dispatch; a plain call would reach the override that
    // called this template and recurse without end.
    const HRESULT hr = info.SPCacheInfo::write(out);
    if (base::failed(hr)) return hr;
    out.put(tail);
    return S_OK;
}

// The counterpart of writeCommonThen: the tail must be taken with the same type and in the same
// place as it was put.
template <class T>
HRESULT readCommonThen(SPCacheInfo& info, CPCacheInfoReader& in, T& tail) {
    const HRESULT hr = info.SPCacheInfo::read(in);
    if (base::failed(hr)) return hr;
    return in.take(tail) ? S_OK : truncated();
}

}  // namespace

// ---------------------------------------------------------------- byte streams

bool CPCacheInfoReader::take(void* out, std::size_t count) {
    // A failed take leaves both the output and the position unchanged. A count of 0 succeeds even
    // when there is no address to give, as for an empty feature code table at the end.
    const std::uint8_t* bytes = m_bytes.at(m_position, count);
    if (!bytes && count) return false;
    if (count) std::memcpy(out, bytes, count);
    m_position += count;
    return true;
}

void CPCacheInfoWriter::put(const void* bytes, std::size_t count) {
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), first, first + count);
}

// ---------------------------------------------------------------- entries

HRESULT SPCacheInfo::write(CPCacheInfoWriter& out) {
    if (!valid) return S_OK;
    // The length is stored in one byte, so a longer name is refused before anything is written.
    // The terminator follows the characters but is not counted: "a.kvd" is stored as 5 and then 6
    // bytes.
    if (name.size() > 255) return E_FAIL;
    out.put(static_cast<std::uint8_t>(name.size()));
    out.put(name.c_str(), name.size() + 1);
    out.put(size);
    out.put(time);
    out.put(byteA);
    out.put(fileIndex);
    out.put(bytesB);
    return S_OK;
}

HRESULT SPCacheInfo::read(CPCacheInfoReader& in) {
    std::uint8_t length = 0;
    if (!in.take(length)) return truncated();
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    if (!in.take(text.data(), text.size())) return truncated();
    text.resize(length);
    // Assigning through c_str() ends the name at its first zero byte, whatever the stored length
    // says.
    name = text.c_str();
    if (!in.take(size) || !in.take(time) || !in.take(byteA) || !in.take(fileIndex) || !in.take(bytesB)) {
        return truncated();
    }
    return S_OK;
}

HRESULT SPKVDFCacheInfo::write(CPCacheInfoWriter& out) {
    if (!valid) return S_OK;
    // The counts are stored in 8, 16 and 8 bits. Checking them before the common part is written
    // means that a refused entry adds no bytes to the output.
    if (countryIds.size() > 255 || featureCodeTable.size() > 0xFFFF || text.size() > 255) return E_FAIL;
    const HRESULT hr = SPCacheInfo::write(out);
    if (base::failed(hr)) return hr;
    out.put(extent);
    out.put(properties);
    out.put(metresPerUnit);
    out.put(fileKind);
    out.put(static_cast<std::uint8_t>(countryIds.size()));
    for (const std::uint32_t id : countryIds) out.put(id);
    out.put(static_cast<std::uint16_t>(featureCodeTable.size()));
    out.put(featureCodeTable.data(), featureCodeTable.size());
    out.put(parameters);
    out.put(static_cast<std::uint8_t>(text.size()));
    // An empty text is just its length byte of 0. Otherwise the terminator is scrambled along with
    // the text: 3 characters are stored as the length 3 and 4 scrambled bytes.
    if (!text.empty()) {
        std::vector<std::uint8_t> scrambled(text.begin(), text.end());
        scrambled.push_back(0);
        base::scrambleKvdfText(scrambled.data(), scrambled.data(), static_cast<std::int32_t>(scrambled.size()));
        out.put(scrambled.data(), scrambled.size());
    }
    return S_OK;
}

HRESULT SPKVDFCacheInfo::read(CPCacheInfoReader& in) {
    HRESULT hr = SPCacheInfo::read(in);
    if (base::failed(hr)) return hr;
    std::uint8_t countryCount = 0;
    if (!in.take(extent) || !in.take(properties) || !in.take(metresPerUnit) || !in.take(fileKind) ||
        !in.take(countryCount)) {
        return truncated();
    }
    countryIds.resize(countryCount);
    for (std::uint32_t& id : countryIds) {
        if (!in.take(id)) return truncated();
    }
    std::uint16_t tableLength = 0;
    if (!in.take(tableLength)) return truncated();
    featureCodeTable.resize(tableLength);
    if (!in.take(featureCodeTable.data(), featureCodeTable.size()) || !in.take(parameters)) return truncated();
    std::uint8_t textLength = 0;
    if (!in.take(textLength)) return truncated();
    text.clear();
    if (textLength != 0) {
        std::vector<std::uint8_t> scrambled(static_cast<std::size_t>(textLength) + 1);
        if (!in.take(scrambled.data(), scrambled.size())) return truncated();
        // Reading applies the same call as writing, over the same length with the terminator
        // included, so the round trip relies on the scrambling undoing itself.
        base::scrambleKvdfText(scrambled.data(), scrambled.data(), static_cast<std::int32_t>(scrambled.size()));
        text.assign(reinterpret_cast<const char*>(scrambled.data()), textLength);
        text = text.c_str();
    }
    return S_OK;
}

HRESULT SPQSICacheInfo::write(CPCacheInfoWriter& out) { return writeCommonThen(*this, out, header); }

HRESULT SPQSICacheInfo::read(CPCacheInfoReader& in) { return readCommonThen(*this, in, header); }

HRESULT SPKVGCacheInfo::write(CPCacheInfoWriter& out) { return writeCommonThen(*this, out, extra); }

HRESULT SPKVGCacheInfo::read(CPCacheInfoReader& in) { return readCommonThen(*this, in, extra); }

// ---------------------------------------------------------------- managers

// Every entry is owned through the known map; the new map names a subset of them.
CPCacheManager::~CPCacheManager() {
    // Deletes directly instead of through deleteInfo(): in a destructor a virtual call no longer
    // reaches an override of a derived class.
    for (auto& [key, info] : m_known) delete info;
}

void CPCacheManager::clear() {
    m_new.clear();
    for (auto& [key, info] : m_known) deleteInfo(info);
    m_known.clear();
}

SPCacheInfo* CPCacheManager::newInfo() { return new SPCacheInfo(); }
void CPCacheManager::deleteInfo(SPCacheInfo* info) { delete info; }

// Must run before the entry is deleted, or the new map would keep a dangling pointer that the next
// write follows. It searches by pointer and does nothing when the entry is not new.
void CPCacheManager::forget(SPCacheInfo* info) {
    for (auto it = m_new.begin(); it != m_new.end(); ++it) {
        if (it->second == info) {
            m_new.erase(it);
            break;
        }
    }
}

void CPCacheManager::enter(SPCacheInfo* info) {
    const auto known = m_known.find(info->name);
    // Entering the same entry again must not delete it, hence the comparison. A different entry of
    // that name is removed from the new map and deleted before its place is taken.
    if (known != m_known.end() && known->second != info) {
        forget(known->second);
        deleteInfo(known->second);
    }
    m_known[info->name] = info;
    m_new[info->name] = info;
}

// "C:\Maps\DE.KVD" gives "de.kvd". A path without a backslash is used whole, and null gives an
// empty name.
std::string CPCacheManager::entryName(const char16_t* path) {
    const std::u16string_view full(path ? path : u"");
    const std::size_t slash = full.find_last_of(u'\\');
    return lowerNarrow(slash == std::u16string_view::npos ? full : full.substr(slash + 1));
}

bool CPCacheManager::describeFile(const char16_t* path, SPCacheInfo& info) {
    platform::FileInfo facts;
    if (platform::fileInfo(path, facts) != platform::ERROR_SUCCESS || facts.directory) return false;
    info.name = entryName(path);
    // Keeps the low 32 bits of the size; checkFolder() narrows the size it finds in the same way
    // before comparing.
    info.size = static_cast<std::uint32_t>(facts.size);
    info.time = localWriteTime(facts.lastWrite);
    info.valid = true;
    return true;
}

HRESULT CPCacheManager::read(const char16_t* path) {
    m_loaded = false;
    std::vector<std::uint8_t> bytes;
    bool complete = false;
    if (!readWholeFile(path, bytes, complete)) return base::fromWin32(platform::ERROR_ACCESS_DENIED);
    const base::ByteView view(bytes.data(), bytes.size());
    const std::uint8_t* signature = view.at(0, sizeof(kSignature));
    if (!signature || std::memcmp(signature, kSignature, sizeof(kSignature)) != 0) {
        return base::fromWin32(kErrorReadFault);
    }
    const auto version = view.read<std::uint32_t>(10);
    if (!version) return base::fromWin32(kErrorReadFault);
    // Another version is reported as corrupt, while a wrong signature or a file too short for
    // these fields is a read fault, so a caller can tell them apart.
    if (*version != kCacheDescriptorVersion) return base::fromWin32(kErrorFileCorrupt);
    const auto stored = view.read<std::uint32_t>(kCrcOffset);
    if (!stored) return base::fromWin32(kErrorReadFault);
    // Kept before the checksum is verified, so getCrc() gives the stored value even when the read
    // fails below.
    m_crc = *stored;
    // A file that cannot be read whole, or is too short to hold its entry
    // count, counts as a checksum mismatch whatever its stored checksum says.
    if (!complete || bytes.size() < kCacheDescriptorHeaderSize) return E_FAIL;
    if (base::computeCrc32(bytes.data() + kCrcStart, bytes.size() - kCrcStart) != *stored) return E_FAIL;
    // The size check above guarantees that these four bytes exist, so the value can be taken
    // without a test.
    const std::uint32_t count = *view.read<std::uint32_t>(kCrcStart);
    CPCacheInfoReader in(*view.from(kCacheDescriptorHeaderSize));
    // Stays a failure when the count is 0: a descriptor without entries is never taken as loaded.
    HRESULT result = E_FAIL;
    bool allRead = true;
    // The count comes from the file, but the loop ends at the first entry that cannot be read
    // whole, so too large a count cannot run past the bytes. Entries read before that stay known,
    // without the loaded mark.
    for (std::uint32_t i = 0; i < count; ++i) {
        SPCacheInfo* info = newInfo();
        // Validity is not stored. Since just valid entries are written, one that is read back is
        // valid.
        info->valid = true;
        result = info->read(in);
        if (base::failed(result)) {
            deleteInfo(info);
            allRead = false;
            break;
        }
        const auto known = m_known.find(info->name);
        if (known != m_known.end()) {
            forget(known->second);
            deleteInfo(known->second);
        }
        // Entered as known but not as new, so a later write() leaves it out. Of two entries with
        // the same name the later one stands.
        m_known[info->name] = info;
    }
    if (allRead && count > 0) m_loaded = true;
    return result;
}

// Goes from the files to the entries and stops at the first file that is unknown or changed. A
// pattern that matches no file fails the check too. Each failure drops the loaded mark.
HRESULT CPCacheManager::checkFolder(const char16_t* folder) {
    std::u16string base = folder ? folder : u"";
    if (base.empty() || base.back() != u'\\') base += u'\\';
    for (int pattern = 0; pattern < getPatternCount(); ++pattern) {
        platform::FileFinder finder;
        platform::FileInfo facts;
        platform::Error error = finder.first(base + getPattern(pattern), facts);
        if (error != platform::ERROR_SUCCESS) {
            m_loaded = false;
            return E_FAIL;
        }
        for (; error == platform::ERROR_SUCCESS; error = finder.next(facts)) {
            const std::string name = lowerNarrow(facts.name);
            const auto known = m_known.find(name);
            if (known == m_known.end()) {
                m_loaded = false;
                return E_FAIL;
            }
            SPCacheInfo* info = known->second;
            if (info->size != static_cast<std::uint32_t>(facts.size) ||
                !(info->time == localWriteTime(facts.lastWrite))) {
                m_loaded = false;
                // The changed entry goes at once, so findInfo() cannot return outdated facts. It
                // leaves both maps before it is deleted.
                forget(info);
                m_known.erase(known);
                deleteInfo(info);
                return E_FAIL;
            }
        }
    }
    return S_OK;
}

HRESULT CPCacheManager::write(const char16_t* path) {
    CPCacheInfoWriter out;
    out.put(kSignature, sizeof(kSignature));
    out.put(kCacheDescriptorVersion);
    // Only holds the place: the real checksum is written over it once all the bytes after it are
    // known.
    out.put(m_crc);
    std::uint32_t count = 0;
    // Invalid entries write nothing, so they must not be counted, or a reader would expect more
    // entries than follow.
    for (const auto& [key, info] : m_new) count += info->valid ? 1 : 0;
    out.put(count);
    HRESULT result = S_OK;
    for (const auto& [key, info] : m_new) {
        result = info->write(out);
        if (base::failed(result)) break;
    }
    std::vector<std::uint8_t>& bytes = out.bytes();
    m_crc = base::computeCrc32(bytes.data() + kCrcStart, bytes.size() - kCrcStart);
    std::memcpy(bytes.data() + kCrcOffset, &m_crc, sizeof(m_crc));

    platform::File file;
    const platform::Error error = file.open(path, platform::FileAccess::Write, platform::FileDisposition::CreateAlways);
    // Returning here leaves the new entries marked as new, so a later call can still write them.
    if (error != platform::ERROR_SUCCESS) return base::fromWin32(error);
    std::uint32_t done = 0;
    // The system's own cause (a full disk) is kept, so that the one who asked can say it.
    if (const platform::Error written = file.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()), done);
        written != platform::ERROR_SUCCESS)
        result = base::fromWin32(written);
    else if (done != bytes.size())
        result = base::fromWin32(kErrorWriteFault);
    file.close();
    // The entries stay known; only their being new is forgotten.
    m_new.clear();
    return result;
}

// Only the file name counts, not the folder. The manager keeps ownership, so the pointer is good
// until the entry is replaced, fails a folder check or is cleared.
HRESULT CPCacheManager::findInfo(const char16_t* path, SPCacheInfo** out) {
    const auto it = m_known.find(entryName(path));
    *out = it == m_known.end() ? nullptr : it->second;
    return S_OK;
}

CPKVDFCacheManager::~CPKVDFCacheManager() = default;
CPQSICacheManager::~CPQSICacheManager() = default;
CPKVGCacheManager::~CPKVGCacheManager() = default;

SPKVDFCacheInfo* CPKVDFCacheManager::makeInfo(const char16_t* path, int fileIndex, base::ByteView mappedHeader) {
    auto* info = new SPKVDFCacheInfo();
    // Files from this index on have no file facts to describe. Their entry can be found in memory
    // by its index key but never reaches the descriptor file.
    if (fileIndex < kFirstMemoryFileIndex) {
        if (!describeFile(path, *info)) {
            delete info;
            return nullptr;
        }
        for (int i = 0; i < 4; ++i) {
            // Reads offsets 87, 91, 95 and 99; a value beyond the end of a short header becomes 0.
            info->extent[i] = mappedHeader.read<std::int32_t>(kExtentOffset + 4 * i).value_or(0);
        }
    } else {
        char key[16];
        // Index 240 gives "%240". The buffer has room for any int, sign included.
        std::snprintf(key, sizeof(key), kIndexKeyFormat, fileIndex);
        info->name = key;
        info->valid = false;
    }
    info->fileIndex = static_cast<std::uint8_t>(fileIndex);
    // From here on the manager owns the entry, so the caller may fill in further fields but must
    // not delete it.
    enter(info);
    return info;
}

SPQSICacheInfo* CPQSICacheManager::makeInfo(const char16_t* path, base::ByteView mappedHeader) {
    auto* info = new SPQSICacheInfo();
    if (!describeFile(path, *info)) {
        delete info;
        return nullptr;
    }
    // A shorter header is copied as far as it goes and the rest of the entry's copy stays zero; a
    // longer one is cut at 371 bytes.
    const std::size_t count = std::min(mappedHeader.size(), SPQSICacheInfo::kHeaderSize);
    if (count) std::memcpy(info->header, mappedHeader.data(), count);
    enter(info);
    return info;
}

// The flag is asked on each call and not kept, so the pattern follows its current value.
const char16_t* CPKVGCacheManager::getPattern(int) { return getSplitRoadGraphFlag() ? u"*.?kvg" : u"*.kvg"; }

SPKVGCacheInfo* CPKVGCacheManager::makeInfo(const char16_t* path) {
    auto* info = new SPKVGCacheInfo();
    if (!describeFile(path, *info)) {
        delete info;
        return nullptr;
    }
    enter(info);
    return info;
}

// "C:\Maps" and "C:\Maps\" give the same path, as the backslash is added only when it is not
// already there.
std::u16string descriptorPath(const char16_t* folder, const char16_t* fileName) {
    std::u16string path = folder ? folder : u"";
    if (path.empty() || path.back() != u'\\') path += u'\\';
    return path + fileName;
}

}  // namespace data
