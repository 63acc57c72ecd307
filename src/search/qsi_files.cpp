/*
 * Finds `.qsi` files in the enabled data folders, records their headers by file index and reads
 * words and object ids out of the mapped files. The first `load`, called directly or through `has`
 * or `getBlockSize`, scans the folders; a reader then maps a file by its path with `open`. A
 * lookup goes through `findKeyed` or `getFirstCharRange` to `getEntry` and on to `readEntry`.
 * Packed blocks share one buffer, so a view of one block must be used up before another is
 * unpacked, and a view of a mapped file ends with its `close`.
 */
#include "search/qsi_files.h"

#include "base/io/disk_file.h"
#include "base/io/memory_mapped_file.h"
#include "data/cache_manager.h"
#include "data/mapped_file_list.h"
#include "data/object_cache.h"
#include "platform/os/file.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace device {

namespace {

// Built on the first call, with the slot number as file index. The table lives as long as the
// process, so a reference from `getEntry` stays usable, though `reset` or a new registration
// changes what it shows.
std::array<SPQSIFileEntry, kQsiFileCount>& entries() {
    static std::array<SPQSIFileEntry, kQsiFileCount> table = [] {
        std::array<SPQSIFileEntry, kQsiFileCount> t;
        for (int i = 0; i < kQsiFileCount; ++i) t[i].fileIndex = static_cast<std::uint8_t>(i);
        return t;
    }();
    return table;
}

bool g_loaded = false;
int g_indexCount = 0;

// One bit pattern has two roles: in a count word the top bit marks packed storage and the lower 31
// bits hold the number, while an offset word of exactly this value has no target.
constexpr std::uint32_t kTopBit = 0x80000000u;
constexpr std::uint32_t kNoOffset = 0x80000000u;
// The first-character index has 28 values of 4 bytes, 28 × 4 = 112: one start for all digits, 26
// for the letters and a closing bound after z.
constexpr std::size_t kFirstCharIndexSize = 112;
constexpr std::size_t kInitialBlockCache = 393216;

std::uint32_t read32(base::ByteView bytes, std::size_t at) { return bytes.read<std::uint32_t>(at).value_or(0); }

/// The one-block cache: the contents of the block decompressed last.
struct SPBlockCache {
    std::vector<std::uint8_t> buffer;
    std::size_t capacity = kInitialBlockCache;
    // Address of the packed block whose contents the buffer holds, or null when they must not be
    // reused.
    const std::uint8_t* key = nullptr;
    int fileIndex = -1;
    std::size_t size = 0;
    int decompressions = 0;
};

SPBlockCache& blockCache() {
    static SPBlockCache cache;
    return cache;
}

}  // namespace

// ---- the header ------------------------------------------------------------

std::size_t SPQSIHeader::sectionOf(int kind) {
    // The results are places in the header where a section offset is stored, not the offsets
    // themselves. Both postcode kinds lead to the same place, and an unknown kind gives 0.
    switch (kind) {
    case kQsiRoadNames:
        return 359;
    case kQsiSettlementNames:
        return 363;
    case kQsiAddressPointNames:
        return 355;
    case kQsiRouteNumbers:
        return 351;
    case kQsiPOINames:
        return 339;
    case kQsiPOIStreets:
        return 343;
    case kQsiPOISettlements:
        return 347;
    case kQsiPostcodes:
    case kQsiPostcodeLookup:
        return 367;
    default:
        return 0;
    }
}

// ---- the table of index files ---------------------------------------------

void CPQSIFiles::reset() {
    // Leaves the loaded flag and the file count alone, since `load` calls this in the middle of
    // its own work; `forget` resets those as well.
    auto& table = entries();
    for (int i = 0; i < kQsiFileCount; ++i) {
        table[i] = SPQSIFileEntry();
        table[i].fileIndex = static_cast<std::uint8_t>(i);
    }
}

void CPQSIFiles::forget() {
    CPQSIMappedFiles::getInstance().closeAll();
    reset();
    g_loaded = false;
    g_indexCount = 0;
}

int CPQSIFiles::getIndexCount() { return g_indexCount; }

// Starts no scan, so before `load` it shows an unregistered entry. An index outside the table gets
// a shared empty entry instead of a failure.
const SPQSIFileEntry& CPQSIFiles::getEntry(int fileIndex) {
    static const SPQSIFileEntry none;
    return fileIndex >= 0 && fileIndex < kQsiFileCount ? entries()[fileIndex] : none;
}

// The flag is set even when there is no object cache or no index file, so an unsuccessful first
// attempt is not repeated until `forget`.
bool CPQSIFiles::load() {
    if (g_loaded) return g_indexCount >= 1;
    reset();
    g_indexCount = 0;
    data::CPObjectCache* manager = nullptr;
    if (base::failed(data::getObjectCache(&manager)) || !manager) {
        g_loaded = true;
        return false;
    }
    data::SPDataSetFolder* slots = nullptr;
    manager->getDataSetFolders(&slots);
    // An enabled first slot stands alone: its folder is taken as it is, without the data root, and
    // the other slots are not scanned.
    if (slots && slots[0].enabled) {
        g_indexCount = scanFolder(slots[0].folder, *manager);
    } else if (slots) {
        const char16_t* root = manager->getDataRoot();
        for (int slot = 0; slot < data::kDeviceDataSetFolderCount; ++slot) {
            if (!slots[slot].enabled) continue;
            const std::u16string folder = slots[slot].relative
                                              ? std::u16string(root ? root : u"") + u"\\" + slots[slot].folder
                                              : slots[slot].folder;
            g_indexCount += scanFolder(folder, *manager);
        }
    }
    g_loaded = true;
    return g_indexCount >= 1;
}

void CPQSIFiles::registerHeader(const std::u16string& path, base::ByteView header) {
    const std::uint32_t n = read32(header, SPQSIHeader::kFileIndex);
    // A file index outside the table names no data file the search can reach.
    if (n >= static_cast<std::uint32_t>(kQsiFileCount)) return;
    SPQSIFileEntry& entry = entries()[n];
    // Assigning a fresh entry first keeps the countries and flags of an earlier file with the same
    // index from mixing with the new ones; the file registered last wins.
    entry = SPQSIFileEntry();
    entry.fileIndex = static_cast<std::uint8_t>(n);
    entry.registered = true;
    // A stored offset of 0 means that the file lacks the table.
    for (int kind = 0; kind < 8; ++kind) entry.present[kind] = read32(header, SPQSIHeader::sectionOf(kind)) != 0;
    entry.blockSize = header.read<std::uint16_t>(SPQSIHeader::kBlockSize).value_or(0);
    entry.path = path;
    const std::uint8_t countries = header.read<std::uint8_t>(SPQSIHeader::kCountryCount).value_or(0);
    for (int i = 0; i < countries; ++i)
        entry.countryIds.push_back(header.read<std::uint8_t>(SPQSIHeader::kCountries + i).value_or(0));
}

int CPQSIFiles::scanFolder(const std::u16string& folder, data::CPObjectCache& manager) {
    const std::u16string base = folder + u"\\";
    platform::FileFinder finder;
    platform::FileInfo info;
    int count = 0;
    for (platform::Error error = finder.first(base + u"*.qsi", info); error == platform::ERROR_SUCCESS;
         error = finder.next(info)) {
        if (info.directory) continue;
        const std::u16string path = base + info.name;
        data::SPCacheInfo* known = nullptr;
        base::ignoreResult(manager.getSearchIndexDescriptors().findInfo(path.c_str(), &known),
                           "a miss leaves the output empty, which the lines below test");
        // A cached header record saves mapping the file just to read its header. After a miss
        // `known` is null, and the cast of null is null too.
        if (auto* record = dynamic_cast<data::SPQSICacheInfo*>(known)) {
            registerHeader(path, base::ByteView(record->header, data::SPQSICacheInfo::kHeaderSize));
        } else {
            CPQSIMappedFiles& files = CPQSIMappedFiles::getInstance();
            const std::optional<base::ByteView> mapped = files.open(path);
            if (!mapped) return 0;
            // The index is copied out and the header registered before `close`, because the view
            // ends with the mapping.
            const std::uint32_t n = read32(*mapped, SPQSIHeader::kFileIndex);
            registerHeader(path, *mapped);
            files.close(static_cast<int>(n));
        }
        ++count;
    }
    return count;
}

// A stored 0 becomes the default of 100, while a returned 0 means that no index is available or
// the file index is out of range. `getEntry` refuses packed tables for a block size of 0, as it
// divides by it.
std::uint16_t CPQSIFiles::getBlockSize(int fileIndex) {
    if (!load() || fileIndex < 0 || fileIndex >= kQsiFileCount) return 0;
    const std::uint16_t size = entries()[fileIndex].blockSize;
    return size == 0 ? kQsiDefaultBlockSize : size;
}

bool CPQSIFiles::has(int kind, int fileIndex) {
    if (!load() || kind < 0 || kind >= 8) return false;
    if (fileIndex == -1) {
        return std::any_of(entries().begin(), entries().end(),
                           [&](const SPQSIFileEntry& e) { return e.present[kind]; });
    }
    return fileIndex >= 0 && fileIndex < kQsiFileCount && entries()[fileIndex].present[kind];
}

// ---- mapped index files ------------------------------------------------------

struct CPQSIMappedFiles::SPMapped {
    // One mapped file. `view` points into the mapping that `file` owns, so both must go together;
    // `fileIndex` is read from the header and is the key for closing.
    std::u16string path;
    int fileIndex = -1;
    base::CPMemoryMappedFile file;
    base::ByteView view;
};

namespace {

/// Releases index files when the kernel's list asks for room; the file that
/// a query is reading stays.
class CPQSIMappingsList : public data::CPMappingsListBase {
public:
    CPQSIMappingsList() : CPMappingsListBase(data::kMappedSearchIndexFile) {}
    HRESULT releaseMapping(int fileIndex) override {
        CPQSIMappedFiles& files = CPQSIMappedFiles::getInstance();
        // This refusal makes `open` give up its retries, so the new file stays unmapped rather
        // than the running query losing its bytes.
        if (files.getInUse() == fileIndex) return base::E_FAIL;
        files.close(fileIndex);
        return base::S_OK;
    }
};

}  // namespace

CPQSIMappedFiles::CPQSIMappedFiles() {
    static CPQSIMappingsList* const list = new CPQSIMappingsList();
    (void)list;
}

CPQSIMappedFiles& CPQSIMappedFiles::getInstance() {
    static CPQSIMappedFiles* const files = new CPQSIMappedFiles();
    return *files;
}

std::optional<base::ByteView> CPQSIMappedFiles::open(const std::u16string& path) {
    data::CPMappedFileList& list = data::CPMappedFileList::instance();
    for (const auto& mapped : m_files) {
        if (mapped->path != path) continue;
        int candidate = -1, candidateKind = -1;
        list.touch(mapped->fileIndex, data::kMappedSearchIndexFile, &candidate, &candidateKind);
        return mapped->view;
    }
    auto mapped = std::make_unique<SPMapped>();
    mapped->path = path;
    HRESULT hr = mapped->file.openMapped(path.c_str(), base::kFileRead | base::kFileShareRead, 0);
    // A failed mapping asks the kernel's list to let the oldest unused file go
    // and tries again, once per mapped file at most.
    for (int attempts = list.getCount(); base::failed(hr) && attempts > 0; --attempts) {
        int victim = -1, victimKind = -1;
        // Asks the list for a file to give up. The retries end when it names none or when the
        // owner of that file refuses to release it.
        if (list.touch(-1, -1, &victim, &victimKind) || victim < 0) break;
        data::CPMappingsListBase* owner = list.findMappingsList(victimKind);
        if (!owner || base::failed(owner->releaseMapping(victim))) break;
        base::ignoreResult(mapped->file.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
        hr = mapped->file.openMapped(path.c_str(), base::kFileRead | base::kFileShareRead, 0);
    }
    if (base::failed(hr)) return std::nullopt;
    const std::uint8_t* bytes = mapped->file.mapView(0, 0);
    // A file joins `m_files` and the kernel's list only after its view and size are checked, so a
    // failed open leaves no entry in either.
    if (!bytes || mapped->file.getSize() < SPQSIHeader::kSize) return std::nullopt;
    mapped->view = base::ByteView(bytes, mapped->file.getSize());
    mapped->fileIndex = static_cast<int>(read32(mapped->view, SPQSIHeader::kFileIndex));
    list.addMapped(mapped->fileIndex, data::kMappedSearchIndexFile);
    m_files.push_back(std::move(mapped));
    return m_files.back()->view;
}

void CPQSIMappedFiles::close(int fileIndex) {
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        if ((*it)->fileIndex != fileIndex) continue;
        data::CPMappedFileList::instance().removeMapped(fileIndex, data::kMappedSearchIndexFile);
        SPBlockCache& cache = blockCache();
        // Another file may later be mapped at the same address; with the key still set, its block
        // would be answered with the old file's contents.
        if (cache.fileIndex == fileIndex) cache.key = nullptr;
        base::ignoreResult((*it)->file.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
        m_files.erase(it);
        return;
    }
}

void CPQSIMappedFiles::closeAll() {
    while (!m_files.empty()) close(m_files.front()->fileIndex);
}

bool CPQSIMappedFiles::isOpen(int fileIndex) const {
    return std::any_of(m_files.begin(), m_files.end(), [&](const auto& f) { return f->fileIndex == fileIndex; });
}

// ---- tables --------------------------------------------------------------------

std::optional<std::size_t> followOffset(base::ByteView bytes, std::size_t position) {
    const std::optional<std::uint32_t> value = bytes.read<std::uint32_t>(position);
    if (!value || *value == kNoOffset) return std::nullopt;
    // The offset counts from its own position and may be negative: at position 100, 0xFFFFFFF0 is
    // -16 and leads to 84. The sum is made in 64 bits so that it cannot wrap around before the
    // range test.
    const std::int64_t target = static_cast<std::int64_t>(position) + static_cast<std::int32_t>(*value);
    if (target < 0 || static_cast<std::uint64_t>(target) >= bytes.size()) return std::nullopt;
    return static_cast<std::size_t>(target);
}

int getEntryCount(const SPQSITable& table) {
    return static_cast<int>(read32(table.bytes, table.at + kFirstCharIndexSize) & ~kTopBit);
}

std::optional<base::ByteView> getEntry(const SPQSITable& table, int entry, std::uint16_t blockSize) {
    const std::size_t area = table.at + kFirstCharIndexSize;
    const std::optional<std::uint32_t> head = table.bytes.read<std::uint32_t>(area);
    if (!head || entry < 0 || static_cast<std::uint32_t>(entry) >= (*head & ~kTopBit)) return std::nullopt;
    const auto slot = [&](int i) { return area + 4 + 4 * static_cast<std::size_t>(i); };
    const std::optional<std::size_t> target = followOffset(table.bytes, slot(entry));
    if (!target) return std::nullopt;
    if ((*head & kTopBit) == 0) return table.bytes.from(*target);
    if (blockSize == 0) return std::nullopt;
    // In a packed table the first slot of a block locates the packed data, and the distance
    // between two targets is a distance in the unpacked data. With block size 100, entry 250
    // belongs to the block of entry 200; if slot 200 leads to 5000 and slot 250 to 5340, the entry
    // starts at unpacked byte 340.
    const int first = blockSize * (entry / blockSize);
    const std::optional<std::size_t> block = followOffset(table.bytes, slot(first));
    if (!block || *target < *block) return std::nullopt;
    const std::optional<base::ByteView> blockBytes = table.bytes.from(*block);
    if (!blockBytes) return std::nullopt;
    const std::optional<base::ByteView> raw = decompressBlock(*blockBytes, table.fileIndex);
    if (!raw) return std::nullopt;
    return raw->from(*target - *block);
}

void getFirstCharRange(const SPQSITable& table, char c, int* first, int* end) {
    *first = *end = 0;
    int position = -1;
    if (c >= '0' && c <= '9') position = 0;
    if (c >= 'a' && c <= 'z') position = c - 'a' + 1;
    if (position < 0) return;
    // The start of the next character is the end of this one: 'c' has position 3 and reads the
    // values at bytes 12 and 16. For 'z' the second read takes the closing bound at byte 108.
    const std::optional<std::uint32_t> a = table.bytes.read<std::uint32_t>(table.at + 4 * position);
    const std::optional<std::uint32_t> b = table.bytes.read<std::uint32_t>(table.at + 4 * (position + 1));
    if (!a || !b || *a >= *b) return;
    // A range beyond the entries is cut to them.
    const auto count = static_cast<std::uint32_t>(getEntryCount(table));
    *first = static_cast<int>(std::min(*a, count));
    *end = static_cast<int>(std::min(*b, count));
}

std::optional<SPQSITable> findKeyed(const SPQSITable& keyed, std::uint32_t key) {
    const std::optional<std::uint32_t> head = keyed.bytes.read<std::uint32_t>(keyed.at);
    if (!head) return std::nullopt;
    const std::uint32_t count = *head & ~kTopBit;
    const auto keyAt = [&](std::uint32_t record) {
        return keyed.bytes.read<std::uint32_t>(keyed.at + 4 + 8 * static_cast<std::size_t>(record));
    };
    // Records are 8 bytes, a key and then an offset, in ascending key order. Once the last key is
    // readable all earlier ones are too, which the unchecked reads in the search rely on.
    if (count == 0 || !keyAt(count - 1)) return std::nullopt;
    std::optional<std::uint32_t> found;
    std::uint32_t low = 0, high = count - 1;
    while (!found) {
        // With at most two records left both are compared directly. Halving further would not
        // shrink the range: for 3 and 4 the middle is 3 again.
        if (high - low < 2) {
            if (*keyAt(low) == key)
                found = low;
            else if (*keyAt(high) == key)
                found = high;
            break;
        }
        const std::uint32_t middle = (low + high) / 2;
        const std::uint32_t k = *keyAt(middle);
        if (k == key)
            found = middle;
        else if (k > key)
            high = middle;
        else
            low = middle;
    }
    if (!found) return std::nullopt;
    const std::optional<std::size_t> blob = followOffset(keyed.bytes, keyed.at + 8 + 8 * std::size_t{*found});
    if (!blob) return std::nullopt;
    if ((*head & kTopBit) == 0) return SPQSITable{keyed.bytes, *blob, keyed.fileIndex};
    // The whole table is one packed block here, so the result starts at 0 and lies in the block
    // cache. It becomes invalid when a different block is unpacked.
    const std::optional<base::ByteView> raw = decompressBlock(*keyed.bytes.from(*blob), static_cast<int>(key & 0xFF));
    if (!raw) return std::nullopt;
    return SPQSITable{*raw, 0, keyed.fileIndex};
}

namespace {
// Deflate gives at most 1032 bytes for one byte of input. With 100 packed bytes the accepted limit
// is 100 × 1032 + 64 = 103264.
constexpr std::uint64_t kMaxInflateRatio = 1032;
constexpr std::uint64_t kInflateSlack = 64;
}  // namespace

std::optional<base::ByteView> decompressBlock(base::ByteView block, int fileIndex) {
    const std::optional<std::uint32_t> rawSize = block.read<std::uint32_t>(0);
    const std::optional<std::uint32_t> packedSize = block.read<std::uint32_t>(4);
    if (!rawSize || !packedSize || !block.has(8, *packedSize)) return std::nullopt;
    // A deflate stream expands at most about a thousandfold; a block claiming
    // more is damaged, and the cache must not grow to its claim.
    if (std::uint64_t{*rawSize} > std::uint64_t{*packedSize} * kMaxInflateRatio + kInflateSlack) return std::nullopt;
    SPBlockCache& cache = blockCache();
    if (cache.key == block.data() && cache.fileIndex == fileIndex)
        return base::ByteView(cache.buffer.data(), cache.size);
    // Capacity grows by doubling: a block of 1000000 bytes takes it from 393216 over 786432 to
    // 1572864. The old buffer is released first so that both are not held at once.
    if (cache.capacity < *rawSize) {
        while (cache.capacity < *rawSize) cache.capacity *= 2;
        cache.buffer.clear();
        cache.buffer.shrink_to_fit();
    }
    if (cache.buffer.size() < cache.capacity) cache.buffer.resize(cache.capacity);
    // Unpacking overwrites the buffer, so the key is cleared beforehand and set again after
    // success; a damaged block then cannot pass for the earlier one.
    cache.key = nullptr;
    uLongf length = *rawSize;
    ++cache.decompressions;
    if (uncompress(cache.buffer.data(), &length, block.data() + 8, *packedSize) != Z_OK || length != *rawSize)
        return std::nullopt;
    cache.key = block.data();
    cache.fileIndex = fileIndex;
    cache.size = *rawSize;
    return base::ByteView(cache.buffer.data(), cache.size);
}

std::size_t getBlockCacheCapacity() { return blockCache().capacity; }
int getBlockDecompressions() { return blockCache().decompressions; }

// An entry is a word ending in a zero byte, a 4-byte count and the ids. For "main" with 3 ids the
// count is at byte 5 and the ids fill bytes 9 to 20. Word and ids point into the given bytes and
// are not copied.
std::optional<SPQSIEntryView> readEntry(base::ByteView entry) {
    const void* nul = std::memchr(entry.data(), 0, entry.size());
    if (!nul) return std::nullopt;
    SPQSIEntryView view;
    const std::size_t length = static_cast<const std::uint8_t*>(nul) - entry.data();
    view.word = std::string_view(reinterpret_cast<const char*>(entry.data()), length);
    const std::optional<std::uint32_t> count = entry.read<std::uint32_t>(length + 1);
    if (!count || !entry.has(length + 5, std::size_t{*count} * 4)) return std::nullopt;
    view.count = *count;
    view.ids = *entry.sub(length + 5, std::size_t{*count} * 4);
    return view;
}

}  // namespace device
