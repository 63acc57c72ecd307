// Opening and mapping a data file: the file table that names the attached
// files, the header and offset block read and verified at open, mapping and
// relocation, the string table, the coordinate system, the facts the header
// gives, and the entry points that the data-set manager calls.

#include "data/kvdf_cache.h"

#include "base/codec/kvdf_scrambler.h"
#include "base/codec/packed_record.h"
#include "base/globals.h"
#include "base/text/code_page.h"
#include "data/country_table.h"
#include "data/data_access_lock.h"
#include "data/data_errors.h"
#include "data/data_flavour.h"
#include "data/kvdf_cache_internal.h"
#include "data/mapped_file_list.h"
#include "data/object_cache.h"
#include "data/preload_list.h"
#include "data/region_usage.h"
#include "geometry/point_geometry.h"
#include "platform/os/file.h"
#include "platform/os/path.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace data {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;

namespace {

// The checksum field at 16 to 19 lies just before the first byte it covers, so it is never part of
// its own sum.
constexpr std::size_t kCrcOffset = 16;
/// The preload reads one byte of each page of this size.
constexpr std::size_t kPreloadStride = 4096;
// Both the version field and the start of the checksummed part of the header: kCrcCoveredHeader is
// counted from here.
constexpr std::size_t kVersionOffset = 20;
constexpr std::size_t kCodePageOffset = 74;
constexpr std::size_t kCharsetOffset = 76;
constexpr std::size_t kFileKindOffset = 78;
// Four 32-bit values at 87, 91, 95 and 99, which end exactly where the country count begins at
// 103.
constexpr std::size_t kExtentOffset = 87;
// One count byte, then one byte for each country id from 104 on. The ids must stop before
// kOffsetBlockField at 407, which leaves room for at most 303.
constexpr std::size_t kCountryCountOffset = 103;
// The last four bytes of the header. They fall inside the checksummed range, so a changed block
// offset is caught as well.
constexpr std::size_t kOffsetBlockField = 407;
// The header has 411 bytes, and 411 - 20 = 391.
constexpr std::size_t kCrcCoveredHeader = kKvdfHeaderSize - kVersionOffset;  // 391

// Offset block fields.
constexpr std::size_t kBlockConfig = 0;
constexpr std::size_t kBlockStrings = 4;
constexpr std::size_t kBlockRegionIndex = 8;
constexpr std::size_t kBlockLayerIndex = 12;
// The fields are packed and not aligned: the layer index field ends at 16 and this one starts at
// 17, so a struct laid over the block would not match.
constexpr std::size_t kBlockSourceIndex = 17;
// A single byte used as a flag, unlike its neighbours, which are 32-bit offsets.
constexpr std::size_t kBlockNoRoadGraph = 21;
constexpr std::size_t kBlockRoadGraph = 22;
constexpr std::size_t kBlockManifest = 26;
// The manifest field at 26 is the last one and takes four bytes, hence 30.
constexpr std::size_t kOffsetBlockSize = 30;

constexpr int kStringsCoded = 3;
// The longest manifest text in bytes; readManifest gives its buffer one byte more for the
// terminator.
constexpr std::size_t kManifestTextLimit = 127;
// Used by both open() and map(), so that a file mapped again is opened in the same way as when it
// was verified.
constexpr std::uint32_t kMapOpenFlags = 0x20;

// Region index entries.
constexpr std::size_t kRegionVolumeField = 10;
constexpr std::size_t kRegionOffsetField = 12;

// Parameter record fields.
constexpr std::size_t kParamUnitNumerator = 32;
constexpr std::size_t kParamUnitDenominator = 36;
// The two doubles at 41 and 49 are not aligned to eight bytes, so the record is read through
// readDouble and readInt and not through a cast pointer.
constexpr std::size_t kParamScale = 41;
constexpr std::size_t kParamMeridian = 49;
constexpr std::size_t kParamEasting = 57;
constexpr std::size_t kParamNorthing = 61;

// One slot for each file index. The table owns the cache: freeEntry deletes it, and a slot with a
// null cache is free for registerDataFile.
struct SPFileTableEntry {
    CPKVDFCache* cache = nullptr;
    std::u16string path;
    std::unique_ptr<std::recursive_mutex> lock;
};

// The table is null until the first registerDataFile and again after closeAllDataFiles, so callers
// have to test it before they index it.
std::unique_ptr<SPFileTableEntry[]>& fileTable() {
    static std::unique_ptr<SPFileTableEntry[]> table;
    return table;
}

/// Data-file caches alive; the shared class table goes with the last one.
int g_liveCaches = 0;

// One mutex for all caches. It is held only while a string decoder is built, not while strings are
// decoded.
std::mutex& stringDecoderMutex() {
    static std::mutex mutex;
    return mutex;
}

// The slot is emptied before the cache is deleted. The destructor looks for itself in the table,
// and finding the slot already cleared it does not unregister or free the entry a second time. The
// index must be in range, as it is not tested here.
void freeEntry(int fileIndex, bool deleteCache) {
    auto& table = fileTable();
    if (!table) return;
    SPFileTableEntry& entry = table[fileIndex];
    CPKVDFCache* cache = entry.cache;
    entry.cache = nullptr;
    entry.path.clear();
    entry.lock.reset();
    if (deleteCache) delete cache;
}

// Copied byte by byte because the fields of a record can lie at any address.
double readDouble(const std::uint8_t* record, std::size_t offset) {
    double value = 0;
    std::memcpy(&value, record + offset, sizeof(value));
    return value;
}

std::int32_t readInt(const std::uint8_t* record, std::size_t offset) {
    std::int32_t value = 0;
    std::memcpy(&value, record + offset, sizeof(value));
    return value;
}

}  // namespace

// Construction and the file.

CPKVDFCache::CPKVDFCache(int fileIndex) : CPCache(fileIndex), m_layout(&kvdfLayoutOfFlavour()), m_regions(this) {
    // Paired with the decrement in the destructor. Probes on the stack count too, so the class
    // table also lives as long as a probe does.
    ++g_liveCaches;
    auto& classes = implementationTable();
    if (!classes) {
        // One slot for each 16-bit value, shared by all caches and filled with null, so that a
        // class not yet made reads as null.
        classes.reset(new const CPObjectImplementationClass*[65536]);
        std::fill_n(classes.get(), 65536, nullptr);
    }
}

CPKVDFCache::~CPKVDFCache() {
    if (isOpen())
        base::ignoreResult(close(0), "closing a file that was only read, or whose writes were checked, loses nothing");
    m_converter.reset();
    // Emptying the table while other files stay attached would leave their
    // objects without classes; it goes when the last cache goes.
    if (--g_liveCaches == 0) implementationTable().reset();
    // True only for a cache that still holds its own slot. A probe, or a cache deleted through
    // freeEntry, does not pass, and so leaves a file registered under the same index alone.
    auto& table = fileTable();
    if (table && m_fileIndex >= 0 && m_fileIndex < kDataFileCount && table[m_fileIndex].cache == this) {
        base::ignoreResult(unregister(), "teardown: nothing is left to undo when letting go fails");
        // The cache is already being destroyed, so the slot is cleared without deleting it again.
        freeEntry(m_fileIndex, false);
    }
}

// The file is closed with what was read from it kept, and nothing is opened here. A null path is
// stored as an empty one, which open() refuses with kErrDamagedDataFile.
HRESULT CPKVDFCache::setPath(const char16_t* path) {
    if (isOpen())
        base::ignoreResult(close(1), "closing a file that was only read, or whose writes were checked, loses nothing");
    m_path = path ? path : u"";
    return S_OK;
}

// Answers the path from the file table and not m_path, so a cache outside the table, such as a
// probe, does not get its own path here. The pointer lasts only as long as the entry's string is
// unchanged.
const char16_t* CPKVDFCache::getFilePath() const {
    auto& table = fileTable();
    if (!table || m_fileIndex < 0 || m_fileIndex >= kDataFileCount) return nullptr;
    return table[m_fileIndex].path.c_str();
}

// Maps the file, verifies it and notes where its parts lie, but builds no region or layer index;
// openAndIndex adds those. Opening an open file changes nothing.
HRESULT CPKVDFCache::open() {
    if (isOpen()) return S_OK;
    if (m_path.empty()) return kErrDamagedDataFile;
    // An earlier open may have left the layout of another header here, so the default is put back
    // until verifyAndRead has chosen from the header.
    m_layout = &kvdfLayoutOfFlavour();
    HRESULT hr = m_file.openMapped(m_path.c_str(), kMapOpenFlags, 0);
    if (base::failed(hr)) return hr;
    const std::uint8_t* base = m_file.mapView(0, 0);
    // E_FAIL matters here: ensureMappedUnlocked takes it as a mapping that found no room, releases
    // another file and tries again. Other codes end its loop.
    if (!base) {
        base::ignoreResult(m_file.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
        return E_FAIL;
    }
    // The base and the size are set before the checks, because verifyAndRead reaches the file
    // through getMapping(). m_pLastBase is what a later map() measures the shift from.
    m_pHeader = base;
    m_pLastBase = base;
    m_mappedSize = m_file.getSize();
    hr = verifyAndRead();
    if (base::failed(hr)) {
        // Nothing of a file that failed its checks stays mapped or remembered.
        base::ignoreResult(m_file.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
        m_pHeader = nullptr;
        m_pLastBase = nullptr;
        m_mappedSize = 0;
        m_config = m_featureTable = m_stringPayload = m_regionIndexParcel = m_regionIndexPayload = m_layerIndexPayload =
            m_sourceIndex = m_roadGraph = std::nullopt;
        m_layerIndex.init();
        return hr;
    }
    return S_OK;
}

// The order counts: size, version layout and checksum are settled before a part is resolved, and
// resolveParts fills m_parameters before makeCoordinates computes from them. A manifest that is
// absent or unreadable does not fail the open.
HRESULT CPKVDFCache::verifyAndRead() {
    const ByteView view = getMapping();
    if (!view.has(0, kKvdfHeaderSize)) return kErrDamagedDataFile;
    const std::uint8_t* h = view.data();
    const SPKvdfLayout* layout = kvdfLayoutOfHeader(view);
    if (!layout) return kErrDataFileVersion;
    m_layout = layout;
    const auto block = followOffset32(view, kOffsetBlockField);
    if (!block || !view.has(*block, kOffsetBlockSize)) return kErrDamagedDataFile;
    // The block starts with the number of its bytes that the checksum covers. The count is tested
    // against the file before it sizes a buffer, so a damaged count cannot cause a huge allocation
    // or a read past the end.
    const std::uint32_t covered = *view.read<std::uint32_t>(*block);
    if (covered >= 0x80000000u || !view.has(*block, covered) || kCrcCoveredHeader + covered <= 4)
        return kErrDamagedDataFile;
    // The two covered stretches lie apart in the file and are joined for one sum: header bytes 20
    // to 410, then the covered bytes of the block. With 100 covered bytes the buffer holds 491.
    std::vector<std::uint8_t> crcBytes(kCrcCoveredHeader + covered);
    std::memcpy(crcBytes.data(), h + kVersionOffset, kCrcCoveredHeader);
    std::memcpy(crcBytes.data() + kCrcCoveredHeader, h + *block, covered);
    if (base::computeCrc32(crcBytes.data(), crcBytes.size()) != *view.read<std::uint32_t>(kCrcOffset))
        return kErrDamagedDataFile;

    base::unmaskKvdfFileGuid(h, m_fileId);
    m_fileKind = h[kFileKindOffset];
    for (int i = 0; i < 4; ++i) m_extent[i] = readInt(h, kExtentOffset + 4 * static_cast<std::size_t>(i));
    const HRESULT hr = resolveParts();
    if (base::failed(hr)) return hr;

    readManifest();
    makeCoordinates();
    return S_OK;
}

// Turns the offset block into offsets within the mapping, which stay valid when the file is mapped
// at another address. The config parcel is required; other parts may be absent. Relies on
// verifyAndRead having checked the block, as it dereferences the block offset untested.
HRESULT CPKVDFCache::resolveParts() {
    const ByteView view = getMapping();
    const SPKvdfLayout& layout = *m_layout;
    const std::size_t block = *followOffset32(view, kOffsetBlockField);
    m_config = followOffset32(view, block + kBlockConfig);
    const auto strings = followOffset32(view, block + kBlockStrings);
    m_regionIndexParcel = followOffset32(view, block + kBlockRegionIndex);
    const auto layers = followOffset32(view, block + kBlockLayerIndex);
    const auto sources = followOffset32(view, block + kBlockSourceIndex);
    m_noRoadGraph = view.data()[block + kBlockNoRoadGraph] != 0;
    const auto graph = followOffset32(view, block + kBlockRoadGraph);
    // The config parcel has to be stored plain, since its tables are read in place.
    if (!m_config || parcelCompression(layout, view, *m_config) != 0) return kErrDamagedDataFile;
    const auto configPayload = parcelPayload(layout, view, *m_config);
    if (!configPayload) return kErrDamagedDataFile;

    // The feature-code table and the parameter record, counted from the config payload.
    m_featureTable = std::nullopt;
    // The field is found from the start of the parcel, but the value in it is counted from the
    // payload. kNoTarget means that the file has no such table.
    if (const auto rel = view.read<std::uint32_t>(*m_config + layout.featureTableField); rel && *rel != kNoTarget) {
        const std::size_t at = *configPayload + *rel;
        const auto count = view.read<std::uint16_t>(at);
        // A 16-bit count and eight bytes for each row: three rows need 2 + 24 = 26 bytes. A table
        // that runs past the end of the file makes the whole file damaged.
        if (!count || !view.has(at, 2 + 8 * std::size_t{*count})) return kErrDamagedDataFile;
        m_featureTable = at;
    }
    std::optional<std::size_t> parameters;
    if (const auto rel = view.read<std::uint32_t>(*m_config + layout.parameterRecordField); rel && *rel != kNoTarget) {
        const std::size_t at = *configPayload + *rel;
        if (!view.has(at, kParameterRecordSize)) return kErrDamagedDataFile;
        parameters = at;
    }

    m_stringPayload = std::nullopt;
    m_bStringsCompressed = false;
    if (strings) {
        const int kind = parcelCompression(layout, view, *strings);
        // Kind 0 is plain text; 3 and -1 are both read through the string decoder. Another kind is
        // refused, as readStringInto knows only these two ways.
        m_bStringsCompressed = kind == kStringsCoded || kind == -1;
        if (kind != 0 && !m_bStringsCompressed) return kErrDamagedDataFile;
        m_stringPayload = parcelPayload(layout, view, *strings);
    }
    m_regionIndexPayload = std::nullopt;
    if (m_regionIndexParcel) {
        if (parcelCompression(layout, view, *m_regionIndexParcel) != 0) return kErrDamagedDataFile;
        m_regionIndexPayload = parcelPayload(layout, view, *m_regionIndexParcel);
        // Twelve bytes are the fixed head that comes before the entries. A shorter index is
        // dropped and not reported here, so open() still succeeds and openAndIndex gives the
        // error.
        if (m_regionIndexPayload && !view.has(*m_regionIndexPayload, 12)) m_regionIndexPayload = std::nullopt;
    }
    m_layerIndexPayload = std::nullopt;
    // The layer index is optional: one that is compressed or too short counts as absent, and the
    // file stays usable.
    if (layers && parcelCompression(layout, view, *layers) == 0) {
        m_layerIndexPayload = parcelPayload(layout, view, *layers);
        if (m_layerIndexPayload && !view.has(*m_layerIndexPayload, 12)) m_layerIndexPayload = std::nullopt;
    }
    m_sourceIndex = sources ? parcelPayload(layout, view, *sources) : std::nullopt;
    m_roadGraph = graph ? parcelPayload(layout, view, *graph) : std::nullopt;

    // An existing copy wins over the file: it comes from a descriptor or from an earlier open, and
    // close(0) empties it. With neither a copy nor a record in the file, the parameters are all
    // zero. The copies are taken after the last error return, so an open that fails here leaves
    // none behind.
    if (m_parameterCopy.empty()) {
        m_parameterCopy.assign(kParameterRecordSize, 0);
        if (parameters) std::memcpy(m_parameterCopy.data(), view.data() + *parameters, kParameterRecordSize);
    }
    std::memcpy(m_parameters, m_parameterCopy.data(), kParameterRecordSize);
    // The codes are copied out of the mapping, count included, so that they can be used while the
    // file is not mapped.
    if (m_featureCodes.empty() && m_featureTable) {
        const std::size_t count = *view.read<std::uint16_t>(*m_featureTable);
        m_featureCodes.assign(view.data() + *m_featureTable, view.data() + *m_featureTable + 2 + 8 * count);
    }
    return S_OK;
}

// The manifest is a 16-bit count and that many 32-bit offsets to texts, which alternate between
// key and value. A count of 4 gives offsets at 2, 6, 10 and 14, where the first and third are
// keys.
void CPKVDFCache::readManifest() {
    const ByteView view = getMapping();
    const std::size_t block = *followOffset32(view, kOffsetBlockField);
    const auto manifest = followOffset32(view, block + kBlockManifest);
    if (!manifest) return;
    const auto texts = view.read<std::uint16_t>(*manifest);
    if (!texts) return;
    std::string pending;
    for (std::size_t i = 0; i < *texts; ++i) {
        const auto text = followOffset32(view, *manifest + 2 + 4 * i);
        char buffer[kManifestTextLimit + 1] = {};
        std::int32_t restored = 0;
        if (!text || base::failed(base::readKvdfText(*view.from(*text), buffer, kManifestTextLimit, restored))) {
            // An unreadable text becomes an empty one and is not skipped, because skipping it
            // would shift the pairing of keys and values after it.
            restored = 0;
            buffer[0] = 0;
        }
        if (i % 2 == 0) {
            pending.assign(buffer, static_cast<std::size_t>(restored));
        } else {
            // A key that comes twice keeps its last value. With an odd count the last key has no
            // value and is not stored.
            m_manifest[pending].assign(buffer, static_cast<std::size_t>(restored));
        }
    }
}

// Fills in only what is not set yet, so a unit size taken from a descriptor is kept. Needs
// m_parameters to be filled first.
void CPKVDFCache::makeCoordinates() {
    if (m_metresPerUnit == 0.0) {
        const double numerator = readInt(m_parameters, kParamUnitNumerator);
        const double denominator = readInt(m_parameters, kParamUnitDenominator);
        // A numerator of 1 and a denominator of 100 give 0.01 metres per unit. A zero denominator
        // makes the numerator the whole value, which avoids dividing by zero.
        m_metresPerUnit = denominator == 0.0 ? numerator : numerator / denominator;
    }
    if (!m_converter) {
        m_converter = std::make_unique<base::CPCoordConverter>(
            readDouble(m_parameters, kParamMeridian), readDouble(m_parameters, kParamScale),
            static_cast<double>(readInt(m_parameters, kParamEasting)),
            static_cast<double>(readInt(m_parameters, kParamNorthing)));
    }
}

// Gives up the mapping in either case. With keep set, the offsets, indexes and last base remain,
// so that map() can bring the file back without verifying it again; with 0 they are forgotten and
// the next open starts from the file.
HRESULT CPKVDFCache::close(int keep) {
    base::ignoreResult(release(), "teardown: nothing is left to undo when letting go fails");
    if (!keep) {
        m_sdc.reset();
        m_config = m_featureTable = m_stringPayload = m_regionIndexParcel = m_regionIndexPayload = m_layerIndexPayload =
            m_sourceIndex = m_roadGraph = std::nullopt;
        m_layerIndex.init();
        m_regions.clear();
        m_parameterCopy.clear();
        m_pLastBase = nullptr;
    }
    return S_OK;
}

// The region index is the test for both indexes, as they are built together. A file without a
// layer index is accepted, one without a region index is not.
HRESULT CPKVDFCache::openAndIndex() {
    if (!isOpen()) {
        const HRESULT hr = open();
        if (base::failed(hr)) return hr;
    }
    if (!m_regions.isLoaded()) {
        m_layerIndex.init();
        if (m_layerIndexPayload) m_layerIndex.attach(getMapping(), m_pHeader + *m_layerIndexPayload);
        if (!m_regionIndexPayload) return kErrDamagedDataFile;
        m_regions.load(m_pHeader + *m_regionIndexPayload);
    }
    return S_OK;
}

// Mapping and relocation.

int CPKVDFCache::unmap(base::CPString*) {
    if (!m_file.isOpen()) return S_OK;
    // The regions of this file are purged while the mapping still stands, before the bytes beneath
    // it go.
    purgeFileRegions(m_fileIndex);
    // The old base is remembered so that map() can tell how far the file has moved.
    m_pLastBase = m_pHeader;
    m_pHeader = nullptr;
    base::ignoreResult(m_file.close(),
                       "closing a file that was only read, or whose writes were checked, loses nothing");
    return S_OK;
}

// Brings back a file that open() has already verified. The checksum is not computed again; only
// the size is compared, since the stored offsets were checked against that size.
int CPKVDFCache::map(base::CPString* report) {
    if (m_file.isOpen()) return S_OK;
    HRESULT hr = m_file.openMapped(m_path.c_str(), kMapOpenFlags, 0);
    if (base::failed(hr)) return hr;
    const std::uint8_t* base = m_file.mapView(0, 0);
    if (!base || m_file.getSize() != m_mappedSize) {
        // A file that changed size under us is not the one that was verified.
        base::ignoreResult(m_file.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
        return base ? kErrDamagedDataFile : E_FAIL;
    }
    // How far the mapping has moved since the pointers in the indexes were last right. It can be
    // negative.
    const std::ptrdiff_t delta = base - m_pLastBase;
    m_pHeader = base;
    m_pLastBase = base;
    if (report) {
        char text[32];
        if (delta != 0) {
            // The shift is reported in whole units of 1048576 bytes: file 5 moved by 2097152 bytes
            // gives "(5,2)", and a move smaller than one unit gives "(5,0)".
            std::snprintf(text, sizeof(text), "(%d,%d)", m_fileIndex, static_cast<int>(delta / 1048576));
        } else {
            std::snprintf(text, sizeof(text), "(%d)", m_fileIndex);
        }
        *report += base::CPString(text);
    }
    if (delta == 0) return S_OK;
    // Offsets into the mapping do not move; the indexes hold pointers and do.
    hr = m_layerIndex.relocate(delta);
    if (base::failed(hr)) return hr;
    return m_regions.relocate(delta);
}

int CPKVDFCache::remap(base::CPString* report) {
    unmap(nullptr);
    return map(report);
}

// Unmaps the file and takes it off the list of mapped files, so that it is no longer offered as
// one to release. The offsets and indexes stay; close() decides about those.
HRESULT CPKVDFCache::release() {
    const HRESULT hr = unmap(nullptr);
    CPMappedFileList::instance().removeMapped(m_fileIndex, kMappedDataFile);
    m_inList = false;
    m_lastRun = SPLastRun{};
    m_bNeedsOpen = true;
    return hr;
}

// A file already open is only mapped again; otherwise it is opened, verified and indexed.
HRESULT CPKVDFCache::mapOrOpen() {
    const HRESULT hr = isOpen() ? HRESULT(map(nullptr)) : openAndIndex();
    if (base::failed(hr)) return hr;
    ensureKVDFMappingsList();
    CPMappedFileList::instance().addMapped(m_fileIndex, kMappedDataFile);
    // Set after the header pointer, the indexes and the list entry are in place, because
    // ensureMapped relies on isIndexed() before it takes the lock.
    m_inList = true;
    m_bNeedsOpen = false;
    return S_OK;
}

// Works only when the preload list beside the file can be read, each file it names exists in the
// same folder, and this file is among them. The checks come first, so a bad list costs no mapping.
HRESULT CPKVDFCache::preload() {
    const char16_t* own = getFilePath();
    const std::u16string path = own && *own ? std::u16string(own) : m_path;
    if (path.empty()) return E_FAIL;
    std::vector<std::u16string> names;
    if (const HRESULT hr = readPreloadList(preloadListPathOf(path), names); base::failed(hr)) return hr;
    const std::size_t slash = path.find_last_of(u"\\/");
    // The folder keeps its separator, so a name can be appended directly: "maps/a.dat" splits into
    // "maps/" and "a.dat". Without a separator the folder is empty.
    const std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
    const std::u16string ownName = path.substr(folder.size());
    bool namesThisFile = false;
    for (const std::u16string& name : names) {
        if (!platform::fileExists(folder + name)) return base::fromWin32(platform::ERROR_FILE_NOT_FOUND);
        namesThisFile = namesThisFile || platform::equalsNoCase(name, ownName);
    }
    if (!namesThisFile) return kErrDamagedDataFile;
    if (const HRESULT hr = ensureMapped(); base::failed(hr)) return hr;
    // Every page of the mapping is read once, and every region's proxy is made.
    const ByteView mapping = getMapping();
    // The volatile sink keeps the compiler from dropping reads whose result is not used. A mapping
    // of 10000 bytes is read at 0, 4096 and 8192.
    volatile std::uint8_t sink = 0;
    for (std::size_t offset = 0; offset < mapping.size(); offset += kPreloadStride)
        sink = sink ^ mapping.data()[offset];
    for (int number = 0; number <= getHighestRegionNumber(); ++number) {
        CPSmartPtr<CPProxyRegion> region;
        (void)getRegion(number, &region);  // a number without a region is passed over
    }
    return S_OK;
}

bool CPKVDFCache::isIndexed() { return m_pHeader && m_regions.isLoaded() && m_inList.load(); }

// Takes no lock itself; ensureMapped holds dataAccessMutex() around it. When mapping fails with
// E_FAIL it releases one other mapping at a time and tries again, until it succeeds or there is no
// candidate left.
HRESULT CPKVDFCache::ensureMappedUnlocked() {
    CPMappedFileList& list = CPMappedFileList::instance();
    if (m_pHeader && m_inList.load()) return S_OK;
    int candidate = -1, kind = 0;
    // The file is mapped but m_inList is not set; being found in the list by touch is enough to go
    // on.
    if (m_pHeader && list.touch(m_fileIndex, kMappedDataFile, &candidate, &kind)) return S_OK;
    for (;;) {
        const HRESULT hr = mapOrOpen();
        if (base::succeeded(hr)) return S_OK;
        // Only a mapping that could not be made is helped by releasing others;
        // a damaged or foreign file keeps its own code.
        if (hr != E_FAIL) return hr;
        // Here touch is called for the candidate it names. If this file itself is listed, or no
        // candidate is named, releasing others cannot help.
        if (list.touch(m_fileIndex, kMappedDataFile, &candidate, &kind) || candidate < 0) return E_FAIL;
        CPMappingsListBase* releaser = list.findMappingsList(kind);
        if (releaser)
            base::ignoreResult(releaser->releaseMapping(candidate),
                               "teardown: nothing is left to undo when letting go fails");
        // Whatever the releaser did, the entry goes, so that the loop ends.
        list.removeMapped(candidate, kind);
    }
}

// The test without the lock is the quick way for a file already in use; the lock is taken only
// when something may have to be mapped.
HRESULT CPKVDFCache::ensureMapped() {
    if (isIndexed()) return S_OK;
    CPDataLockGuard guard(dataAccessMutex());
    return ensureMappedUnlocked();
}

// Unlike ensureMapped it takes no lock, so the caller must already hold the data access lock.
HRESULT CPKVDFCache::ensureDataFileMapped(int fileIndex) {
    if (fileIndex < 0 || fileIndex >= kDataFileCount) return E_FAIL;
    CPKVDFCache* cache = fromFileIndex(fileIndex);
    if (!cache) return E_FAIL;
    return cache->ensureMappedUnlocked();
}

// Finds the bytes that a record pointer belongs to, so that reads from it can be bounded. A
// pointer into the mapping gets a view from there on; otherwise the region of the id is asked
// whether it owns the address. An empty view means that neither does.
ByteView CPKVDFCache::viewOfRecord(IDObject_t id, const std::uint8_t* record) {
    const ByteView mapping = getMapping();
    if (record && mapping.data() && record >= mapping.data() && record < mapping.data() + mapping.size())
        return *mapping.from(static_cast<std::size_t>(record - mapping.data()));
    CPSmartPtr<CPProxyRegion> region;
    base::ignoreResult(findRegion(regionOfId(id), &region),
                       "a miss leaves the output empty, which the lines below test");
    ByteView view;
    if (region && region->ownsAddress(record, &view)) return view;
    return {};
}

// Parts of the file.

const std::uint8_t* CPKVDFCache::getStringTable() const {
    return m_pHeader && m_stringPayload ? m_pHeader + *m_stringPayload : nullptr;
}
const std::uint8_t* CPKVDFCache::getRegionIndex() const {
    return m_pHeader && m_regionIndexPayload ? m_pHeader + *m_regionIndexPayload : nullptr;
}
// The flag byte in the offset block overrides the offset: when it is set, null is answered even if
// a graph was found.
const std::uint8_t* CPKVDFCache::getRoadGraphData() const {
    return m_pHeader && !m_noRoadGraph && m_roadGraph ? m_pHeader + *m_roadGraph : nullptr;
}
const std::uint8_t* CPKVDFCache::getSourceIndex() const {
    return m_pHeader && m_sourceIndex ? m_pHeader + *m_sourceIndex : nullptr;
}

// Looks a region up in the index: first number at 0, highest at 4, then 32-bit entry offsets from
// 12 on. With a first number of 5, region 8 is found at 12 + 4 * 3 = 24. The answer is an offset
// into the file.
std::optional<std::size_t> CPKVDFCache::locateRegionRecord(int number) const {
    const ByteView view = getMapping();
    if (!m_regionIndexPayload) return std::nullopt;
    const std::size_t payload = *m_regionIndexPayload;
    const auto first = view.read<std::int32_t>(payload);
    const auto highest = view.read<std::int32_t>(payload + 4);
    if (!first || !highest || number < *first || number > *highest) return std::nullopt;
    // The subtraction is done in 64 bits, as a large number less a negative first number could
    // overflow an int.
    const auto entry = followOffset32(view, payload + 12 + 4 * static_cast<std::size_t>(std::int64_t{number} - *first));
    if (!entry) return std::nullopt;
    const auto volume = view.read<std::uint16_t>(*entry + kRegionVolumeField);
    const auto offset = view.read<std::uint32_t>(*entry + kRegionOffsetField);
    // Regions kept in other volume files are treated as missing.
    if (!volume || *volume != 0 || !offset || *offset >= view.size()) return std::nullopt;
    return *offset;
}

// Keeps a single codec and swaps it when another kind is asked for. The pointer answered is
// therefore good only until a call with a different kind, which releases it.
base::CPCompress* CPKVDFCache::getDecoder(int kind) {
    if (kind != m_decoderKind || !m_decoder) {
        if (m_decoder) base::releaseCodec(m_decoder);
        m_decoder = base::getCodec(kind);
        // After a failure the kind is recorded as 0, and the null decoder makes the next call try
        // again.
        m_decoderKind = m_decoder ? kind : 0;
    }
    return m_decoder;
}

// Strings.

void CPKVDFCache::readStringInto(char16_t* buffer, int capacity, std::uint32_t offset) {
    if (!buffer || capacity <= 0 || base::failed(ensureMapped()) || !m_stringPayload) return;
    const ByteView view = getMapping();
    const std::size_t payload = *m_stringPayload;
    // The decoded bytes get as many places as the wide buffer has characters, so capacity limits
    // both steps.
    std::vector<std::uint8_t> text(static_cast<std::size_t>(capacity));
    std::uint32_t length = 0;
    if (m_bStringsCompressed) {
        const auto modelLength = view.read<std::uint8_t>(payload + 9);
        if (!modelLength) return;
        if (!m_sdc) {
            std::lock_guard guard(stringDecoderMutex());
            if (!m_sdc) {
                // The decoder is built aside and moved into place only after its model has loaded.
                // A model that fails leaves m_sdc empty, and the next string tries again.
                auto decoder = std::make_unique<base::CPSDC>();
                const auto model = view.from(payload + 8);
                if (!model || base::failed(decoder->loadTable({model->data(), model->size()}))) return;
                m_sdc = std::move(decoder);
            }
        }
        // The strings follow the model, whose length is the byte at 9. With a model length of 40,
        // the string at offset 100 starts at payload + 150.
        const auto source = view.from(payload + 10 + *modelLength + offset);
        if (!source) return;
        std::uint32_t count = static_cast<std::uint32_t>(capacity);
        if (base::failed(m_sdc->decodeString(text.data(), count, {source->data(), source->size()}))) return;
        // A text that fills the whole buffer is dropped, not cut short: with a capacity of 64, a
        // count of 63 is the largest accepted.
        if (count >= static_cast<std::uint32_t>(capacity)) return;
        length = count;
    } else {
        const auto source = view.from(payload + 8 + offset);
        if (!source) return;
        // Limited by what is left of the file and by the temporary buffer, so a text without a
        // terminator cannot run past either.
        const std::int32_t available = static_cast<std::int32_t>(std::min<std::size_t>(source->size(), text.size()));
        const std::int32_t end = base::scrambleKvdfTextZ(text.data(), available, source->data(), false);
        if (end < 0) return;
        // The extra one takes in the terminator: an end of 5 gives a length of 6.
        length = static_cast<std::uint32_t>(std::min(capacity, end + 1));
    }
    // Conversion keeps the terminator, which the decoded text carries.
    const int written = base::platformToWide(m_properties.codePage, buffer, capacity,
                                             reinterpret_cast<const char*>(text.data()), static_cast<int>(length));
    // Forces a terminator at the last character written, also when the conversion stopped because
    // the buffer was full.
    if (written > 0) buffer[std::min(written, capacity) - 1] = 0;
}

void CPKVDFCache::readString(int fileIndex, char16_t* buffer, int capacity, std::uint32_t offset) {
    CPKVDFCache* cache = fromFileIndex(fileIndex);
    if (cache) cache->readStringInto(buffer, capacity, offset);
}

// The id supplies only the file. The offset is cut to its low 24 bits, so 0x05000123 reads the
// string at 0x000123.
void CPKVDFCache::readObjectString(IDObject_t id, char16_t* buffer, int capacity, std::uint32_t offset) {
    readString(fileIndexOf(id), buffer, capacity, offset & 0xFFFFFFu);
}

// Coordinates.

HRESULT CPKVDFCache::getMetresPerUnit(double* out) {
    if (!out) return E_FAIL;
    // Zero stands for not yet computed. If the parameters themselves give zero, the answer is zero
    // and it is computed anew at each call.
    if (m_metresPerUnit == 0.0) makeCoordinates();
    *out = m_metresPerUnit;
    return S_OK;
}

base::CPCoordConverter* CPKVDFCache::getCoordConverter() {
    if (!m_converter) makeCoordinates();
    return m_converter.get();
}

CPSmartPtr<base::CPSpatialReferenceSystem> CPKVDFCache::getSpatialReferenceSystem() {
    // Made once and then shared. Calling getCoordConverter() in the test makes sure that
    // m_converter exists before its pointer is handed over.
    if (!m_srs && getCoordConverter()) {
        double metres = 0;
        base::ignoreResult(getMetresPerUnit(&metres), "with a place for the value it answers S_OK");
        m_srs = CPSmartPtr<base::CPSpatialReferenceSystem>(
            new base::CPSpatialReferenceSystem(metres, m_converter.get(), false));
    }
    return m_srs;
}

// Facts.

void CPKVDFCache::getFileIdentifier(std::uint8_t out[16]) const { std::memcpy(out, m_fileId, sizeof(m_fileId)); }

// A null key is looked up as an empty one, and an unknown key gives an empty string, the same as a
// key whose value is empty.
base::CPString CPKVDFCache::getProperty(const char* key) const {
    const auto it = m_manifest.find(key ? key : "");
    return it == m_manifest.end() ? base::CPString() : base::CPString(it->second.c_str());
}

// Zero ids are left out of both the buffer and the count. Call it with a null buffer to learn the
// size first, because the buffer's length is not checked.
int CPKVDFCache::getCountryIds(std::uint32_t* buffer) const {
    int n = 0;
    for (const std::uint32_t id : m_countryIds) {
        if (id == 0) continue;
        if (buffer) buffer[n] = id;
        ++n;
    }
    return n;
}

// Judges by the path alone and does not need the file open. Zero means that the path matched no
// row.
int CPKVDFCache::getCountryFromPath(base::CPArray<base::CPString>* names) const {
    const SPCountryRow* row = findCountryByPath(m_path.c_str());
    if (!row) return 0;
    if (names)
        for (const char16_t* name : row->names)
            if (name) names->add(base::CPString(name));
    return static_cast<int>(row->id);
}

// The names come in the order of the country table, not in that of the file's ids. They are added
// to what the array already holds, and an id listed twice adds its names twice.
HRESULT CPKVDFCache::getCountryNames(base::CPArray<base::CPString>& names) const {
    for (const SPCountryRow& row : countryTable()) {
        for (const std::uint32_t id : m_countryIds) {
            if (id == 0 || id != row.id) continue;
            for (const char16_t* name : row.names)
                if (name && name[0]) names.add(base::CPString(name));
        }
    }
    return S_OK;
}

// Takes the cache out of the object cache but leaves its slot in the file table; the callers free
// that afterwards.
HRESULT CPKVDFCache::unregister() {
    m_featureTable = std::nullopt;
    CPObjectCache* manager = nullptr;
    base::ignoreResult(getObjectCache(&manager), "the cache manager is made on first use and always answered");
    if (manager)
        base::ignoreResult(manager->removeCache(this), "teardown: nothing is left to undo when letting go fails");
    m_countryIds.clear();
    return S_OK;
}

// Drops the regions and the mapping and takes the path from the file table again. Nothing is
// mapped here; with m_pHeader null, the next ensureMapped does that.
int CPKVDFCache::reload() {
    m_regions.clear();
    base::ignoreResult(m_file.close(),
                       "closing a file that was only read, or whose writes were checked, loses nothing");
    m_pHeader = nullptr;
    auto& table = fileTable();
    if (table && m_fileIndex >= 0 && m_fileIndex < kDataFileCount) {
        // A copy, so that the path handed to setPath does not depend on the table entry.
        const std::u16string path = table[m_fileIndex].path;
        base::ignoreResult(setPath(path.c_str()), "setPath only stores the path, and answers S_OK");
    }
    return S_OK;
}

// The file table.

CPKVDFCache* CPKVDFCache::fromFileIndex(int fileIndex) {
    auto& table = fileTable();
    if (!table || fileIndex < 0 || fileIndex >= kDataFileCount) return nullptr;
    return table[fileIndex].cache;
}

CPKVDFCache* CPKVDFCache::fromObjectId(IDObject_t id) { return fromFileIndex(fileIndexOf(id)); }

// Registers a cache by one of two ways: a known descriptor supplies the facts without touching the
// file, or the file is opened, compared with those attached and described for the next time.
// Cleaning up after an error is left to registerDataFile.
HRESULT registerDataFileSteps(CPKVDFCache* cache, const char16_t* path, int fileIndex) {
    CPObjectCache* manager = nullptr;
    base::ignoreResult(getObjectCache(&manager), "the cache manager is made on first use and always answered");
    if (dataFlavour().loadsShortNameIndex)
        base::ignoreResult(cache->m_shortNames.load(path, cache->m_properties.codePage),
                           "the index answers S_OK; one missing or unreadable leaves every lookup failing");

    SPCacheInfo* info = nullptr;
    CPKVDFCacheManager& descriptors = manager->getDataFileDescriptors();
    if (descriptors.isLoaded())
        base::ignoreResult(descriptors.findInfo(path, &info),
                           "a miss leaves the output empty, which the lines below test");
    // A null info casts to null, so descriptors that are not loaded, a path not found and a
    // descriptor of another type all lead to reading the file.
    if (auto* record = dynamic_cast<SPKVDFCacheInfo*>(info)) {
        // The facts come from the descriptor; the file is mapped when first used.
        cache->m_properties = record->properties;
        cache->m_countryIds = record->countryIds;
        cache->m_metresPerUnit = record->metresPerUnit;
        cache->m_fileKind = record->fileKind;
        cache->m_featureCodes = record->featureCodeTable;
        std::memcpy(cache->m_parameters, record->parameters, kParameterRecordSize);
        // Filling the copy makes resolveParts keep the descriptor's parameters when the file is
        // opened later.
        cache->m_parameterCopy.assign(record->parameters, record->parameters + kParameterRecordSize);
        std::memcpy(cache->m_extent, record->extent, sizeof(cache->m_extent));
        std::memcpy(cache->m_fileId, record->bytesB, sizeof(cache->m_fileId));
        // Comes after the parameters and the unit size are set, as it computes from the first and
        // keeps the second if it is not zero.
        cache->makeCoordinates();
        cache->applyScaleBand();
    } else {
        HRESULT hr = cache->ensureMapped();
        if (base::failed(hr)) return hr;
        const base::ByteView header = cache->getMapping();
        bool matches = true;
        // Only the first other cache that answers an extent leads to a comparison, then the loop
        // ends. The values compared are the manager's, so one comparison is enough. With no such
        // cache the file is accepted.
        for (std::uint32_t i = 0; i < manager->getCaches().getSize() && matches; ++i) {
            CPCache* other = manager->getCaches()[i];
            geometry::CPPointGeometry min, max;
            if (other == cache || base::failed(other->getExtent(&min, &max))) continue;
            base::CPCoordConverter* theirs = manager->getCoordConverter();
            base::CPCoordConverter* ours = cache->getCoordConverter();
            matches = theirs && ours && theirs->centralMeridian() == ours->centralMeridian() &&
                      theirs->scaleFactor() == ours->scaleFactor() &&
                      theirs->eastingOffset() == ours->eastingOffset() &&
                      theirs->northingOffset() == ours->northingOffset();
            // A stored value of zero means that no unit size is set yet and does not rule the file
            // out. Otherwise the sizes must be exactly equal.
            const double stored = manager->getStoredMetresPerUnit();
            matches = matches && (stored == 0.0 || stored == cache->m_metresPerUnit);
            break;
        }
        if (!matches) return kErrOtherProjection;
        // The descriptor manager keeps the entry it makes.
        SPKVDFCacheInfo* made = descriptors.makeInfo(path, fileIndex, header);
        // The header is read straight from the mapping, so the file must stay mapped until these
        // facts are copied; it is closed only at the end.
        const std::uint8_t* h = header.data();
        cache->applyScaleBand();
        cache->m_properties.charset = h[kCharsetOffset];
        cache->m_properties.codePage = *header.read<std::uint16_t>(kCodePageOffset);
        cache->m_countryIds.clear();
        // The second condition stops the ids at the offset block field, whatever the count byte
        // says. A count of 2 reads the bytes at 104 and 105.
        for (std::size_t i = 0; i < h[kCountryCountOffset] && kCountryCountOffset + 1 + i < kOffsetBlockField; ++i)
            cache->m_countryIds.push_back(h[kCountryCountOffset + 1 + i]);
        // The value is 1 only for file kind 0 under an index other than 0 and 70.
        cache->m_properties.secondValue = (cache->m_fileKind != 0 || fileIndex == 0 || fileIndex == 70) ? 0 : 1;
        // Copies the facts into the new descriptor, so that a later registration of this path can
        // find them there.
        if (made) {
            made->properties = cache->m_properties;
            made->countryIds = cache->m_countryIds;
            made->fileKind = cache->m_fileKind;
            made->fileIndex = static_cast<std::uint8_t>(fileIndex);
            made->metresPerUnit = static_cast<float>(cache->m_metresPerUnit);
            made->featureCodeTable = cache->m_featureCodes;
            std::memcpy(made->parameters, cache->m_parameters, kParameterRecordSize);
            std::memcpy(made->bytesB, cache->m_fileId, sizeof(cache->m_fileId));
        }
    }
    base::ignoreResult(manager->notifyCacheAdded(cache), "a notice to subscribers, whose handling is their own");
    // A cache that the manager does not hold would answer for none of its objects.
    if (const HRESULT added = manager->addCache(cache); base::failed(added)) return added;
    // Registration does not keep the file mapped. What was read is kept, and the first use maps
    // the file again.
    if (cache->isOpen())
        base::ignoreResult(cache->close(1),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
    return S_OK;
}

// Claims the slot, makes the cache and runs the registration steps. An index already taken is
// refused with kErrIndexInUse and its file is left as it is; close that one first.
HRESULT CPKVDFCache::registerDataFile(const char16_t* path, int fileIndex) {
    if (fileIndex < 0 || fileIndex >= kDataFileCount || !path) return E_FAIL;
    CPObjectCache* manager = nullptr;
    const HRESULT managed = getObjectCache(&manager);
    if (base::failed(managed)) return managed;
    auto& table = fileTable();
    if (!table) table.reset(new SPFileTableEntry[kDataFileCount]);
    SPFileTableEntry& entry = table[fileIndex];
    if (entry.cache) return kErrIndexInUse;
    // The slot is filled before the steps run, so that the cache can already be found by its index
    // while it is being registered.
    entry.cache = new CPKVDFCache(fileIndex);
    entry.path = path;
    entry.lock = std::make_unique<std::recursive_mutex>();
    CPKVDFCache* cache = entry.cache;
    HRESULT hr = cache->setPath(path);
    if (base::failed(hr)) return hr;
    hr = registerDataFileSteps(cache, path, fileIndex);
    if (base::failed(hr)) {
        base::ignoreResult(cache->release(), "teardown: nothing is left to undo when letting go fails");
        // Deletes the cache and empties the slot, so that the index can be used again after a
        // failure.
        freeEntry(fileIndex, true);
        return hr;
    }
    return S_OK;
}

// For each file the subscribers are told first, while the cache still exists; then it leaves the
// manager, and only then is it deleted.
void CPKVDFCache::closeAllDataFiles() {
    auto& table = fileTable();
    if (!table) return;
    CPObjectCache* manager = nullptr;
    base::ignoreResult(getObjectCache(&manager), "the cache manager is made on first use and always answered");
    for (int i = 0; i < kDataFileCount; ++i) {
        CPKVDFCache* cache = table[i].cache;
        if (!cache) continue;
        if (manager)
            base::ignoreResult(manager->notifyCacheRemoved(cache),
                               "a notice to subscribers, whose handling is their own");
        // Has to be called here, because freeEntry clears the slot before deleting and the
        // destructor then skips its own unregister().
        base::ignoreResult(cache->unregister(), "teardown: nothing is left to undo when letting go fails");
        freeEntry(i, true);
    }
    table.reset();
}

namespace {

// Checks a file and reads its unit size without registering it. It calls open() and not
// openAndIndex(), so a file without a usable region index still passes.
HRESULT probeDataFile(const char16_t* path, double* metresPerUnit) {
    // The constructor needs an index, but the probe is never entered in the file table, so its
    // destructor leaves that slot alone.
    CPKVDFCache probe(kDataFileCount - 1);
    base::ignoreResult(probe.setPath(path), "setPath only stores the path, and answers S_OK");
    const HRESULT hr = probe.open();
    if (base::failed(hr)) return hr;
    base::ignoreResult(probe.getMetresPerUnit(metresPerUnit), "with a place for the value it answers S_OK");
    base::ignoreResult(probe.close(0),
                       "closing a file that was only read, or whose writes were checked, loses nothing");
    return S_OK;
}

int loadDataIniHook(const char16_t* folder) { return CPKVDFCache::loadDataIni(folder); }

}  // namespace

// Hands the entry points over as function pointers, so that their caller needs no knowledge of
// CPKVDFCache. It must run before a data file is registered through the hooks.
void registerDataFileCache() {
    SPDataFileHooks hooks;
    hooks.registerDataFile = &CPKVDFCache::registerDataFile;
    hooks.probeDataFile = &probeDataFile;
    hooks.loadDataIni = &loadDataIniHook;
    hooks.clearRegionUsage = [] { purgeUnusedRegions(); };
    setDataFileHooks(hooks);
}

}  // namespace data
