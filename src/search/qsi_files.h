#pragma once

// The search index files of the attached data sets: a table of the index
// files found (by the file index that their data file's object ids carry),
// the registry of index files mapped into memory, which takes part in the
// kernel's least-recently-used list of mapped files, and access to the three
// kinds of tables inside a mapped file: name tables (optionally stored in
// zlib blocks), keyed tables and prefix record tables. Every read goes
// through bounds-checked views: a damaged or cut file yields "nothing
// found", never a read outside the file.

#include "base/codec/byte_view.h"
#include "base/result.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace data {
class CPObjectCache;
}

namespace device {

using base::HRESULT;

/// The table kinds of a word query.
enum EQSIKind : int {
    kQsiRoadNames = 0,
    kQsiSettlementNames = 1,
    kQsiAddressPointNames = 2,
    kQsiRouteNumbers = 3,
    kQsiPOINames = 4,
    kQsiPOIStreets = 5,
    kQsiPOISettlements = 6,
    kQsiPostcodes = 7,
    /// Postcodes read the other way: object to postcode.
    kQsiPostcodeLookup = 8,
};

/// Fixed places of the index file header.
struct SPQSIHeader {
    static constexpr std::size_t kSize = 371;
    static constexpr std::size_t kVersion = 3;
    static constexpr std::size_t kFileIndex = 27;
    static constexpr std::size_t kCountryCount = 31;
    static constexpr std::size_t kCountries = 32;
    static constexpr std::size_t kBlockSize = 292;
    static constexpr std::size_t kFullSettlementNames = 327;
    static constexpr std::size_t kRoadsBySettlement = 331;
    static constexpr std::size_t kSettlementPrefixes = 335;
    static constexpr std::uint32_t kSupportedVersion = 4;
    /// The section offset of a kind's name table in the header.
    static std::size_t sectionOf(int kind);
};

inline constexpr int kQsiFileCount = 255;
inline constexpr std::uint16_t kQsiDefaultBlockSize = 100;

struct SPQSIFileEntry {
    std::u16string path;
    std::uint8_t fileIndex = 0;
    std::vector<int> countryIds;
    /// As stored: 0 stands for the default block size.
    std::uint16_t blockSize = 0;
    bool registered = false;
    std::array<bool, 8> present{};
};

/// The process-wide table of index files, filled once by the first `load`.
class CPQSIFiles {
public:
    /// Fills the table on the first call; whether an index file is registered.
    static bool load();
    /// Registers the index files of a folder; how many.
    static int scanFolder(const std::u16string& folder, data::CPObjectCache& manager);
    /// Clears all entries, each taking its position as file index.
    static void reset();
    /// Forgets the table and the loaded flag, so that the next `load` scans
    /// again (kernel shut-down and tests).
    static void forget();
    static int getIndexCount();
    static const SPQSIFileEntry& getEntry(int fileIndex);
    static std::uint16_t getBlockSize(int fileIndex);

    /// For -1 whether any file has the table, else whether that file has it.
    static bool hasRoadNames(int fileIndex) { return has(kQsiRoadNames, fileIndex); }
    static bool hasSettlementNames(int fileIndex) { return has(kQsiSettlementNames, fileIndex); }
    static bool hasAddressPointNames(int fileIndex) { return has(kQsiAddressPointNames, fileIndex); }
    static bool hasRouteNumbers(int fileIndex) { return has(kQsiRouteNumbers, fileIndex); }
    static bool hasPOINames(int fileIndex) { return has(kQsiPOINames, fileIndex); }
    static bool hasPOIStreets(int fileIndex) { return has(kQsiPOIStreets, fileIndex); }
    static bool hasPOISettlements(int fileIndex) { return has(kQsiPOISettlements, fileIndex); }
    static bool hasPostcodes(int fileIndex) { return has(kQsiPostcodes, fileIndex); }
    static bool has(int kind, int fileIndex);

private:
    static void registerHeader(const std::u16string& path, base::ByteView header);
};

/// The index files mapped into memory, by path.
class CPQSIMappedFiles {
public:
    static CPQSIMappedFiles& getInstance();

    /// The whole mapped file from its header, or nothing when it cannot be
    /// mapped or is shorter than a header.
    std::optional<base::ByteView> open(const std::u16string& path);
    void close(int fileIndex);
    void closeAll();
    bool isOpen(int fileIndex) const;

    /// While a query reads a file, the kernel's list may not release it.
    void setInUse(int fileIndex) { m_inUse = fileIndex; }
    void clearInUse() { m_inUse = -1; }
    int getInUse() const { return m_inUse; }

    struct SPMapped;

private:
    CPQSIMappedFiles();
    std::vector<std::unique_ptr<SPMapped>> m_files;
    int m_inUse = -1;
};

/// Marks a file in use for the life of the guard.
class CPQSIInUse {
public:
    explicit CPQSIInUse(int fileIndex) : m_previous(CPQSIMappedFiles::getInstance().getInUse()) {
        CPQSIMappedFiles::getInstance().setInUse(fileIndex);
    }
    ~CPQSIInUse() { CPQSIMappedFiles::getInstance().setInUse(m_previous); }
    CPQSIInUse(const CPQSIInUse&) = delete;
    CPQSIInUse& operator=(const CPQSIInUse&) = delete;

private:
    int m_previous;
};

/// A table inside a container (a mapped file or a decompressed blob): the
/// container's bytes and the table's offset in them.
struct SPQSITable {
    base::ByteView bytes;
    std::size_t at = 0;
    int fileIndex = 0;
};

/// The target of the self-relative offset stored at `position`; nothing for
/// "none" (0x80000000) or a target outside the bytes.
std::optional<std::size_t> followOffset(base::ByteView bytes, std::size_t position);

/// The entry of a name table: its word and what follows it, up to the end
/// of its container; nothing when the entry cannot be read.
std::optional<base::ByteView> getEntry(const SPQSITable& table, int entry, std::uint16_t blockSize);
/// The number of entries of a name table.
int getEntryCount(const SPQSITable& table);
/// The entries [first, end) whose words begin with the character; empty for
/// anything but a digit or a letter a to z.
void getFirstCharRange(const SPQSITable& table, char c, int* first, int* end);
/// The name table stored for the key, or nothing.
std::optional<SPQSITable> findKeyed(const SPQSITable& keyed, std::uint32_t key);
/// The raw contents of a zlib block (raw size, packed size, stream), held in
/// the one-block cache until the next block is decompressed; nothing when
/// the block is damaged.
std::optional<base::ByteView> decompressBlock(base::ByteView block, int fileIndex);
/// Bytes of the one-block cache (tests watch it grow).
std::size_t getBlockCacheCapacity();
/// How many blocks were decompressed since the process started.
int getBlockDecompressions();

/// The fields of one entry: its word and its stored ids.
struct SPQSIEntryView {
    std::string_view word;
    base::ByteView ids;  // count × 4 bytes
    std::uint32_t count = 0;
};
std::optional<SPQSIEntryView> readEntry(base::ByteView entry);

}  // namespace device
