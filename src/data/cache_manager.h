#pragma once

// Cache descriptor files. Opening every data file, search index and road
// graph file of a data set to learn its facts takes time at every start; a
// descriptor file in each data-set folder records them per file, and they are
// taken from it as long as every file of the folder keeps its name, size and
// last-write time. One manager reads, checks and writes one descriptor file
// and holds its entries.
//
// File layout (little-endian): "WENDAR_CM" and a zero byte; the version
// 0x00050001; the CRC-32 of every byte from offset 18 to the end; the number
// of entries; the entries.

#include "base/codec/byte_view.h"
#include "base/result.h"
#include "data/cache.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace data {

/// A calendar time as eight 16-bit values; day of week and milliseconds are
/// stored as 0.
struct SPCacheTime {
    std::uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;
    std::uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
    friend bool operator==(const SPCacheTime&, const SPCacheTime&) = default;
};

/// Reads an entry's bytes in order; every take fails once the bytes run out.
class CPCacheInfoReader {
public:
    explicit CPCacheInfoReader(base::ByteView bytes) : m_bytes(bytes) {}
    bool take(void* out, std::size_t count);
    template <class T>
    bool take(T& out) {
        return take(&out, sizeof(T));
    }
    std::size_t position() const { return m_position; }

private:
    base::ByteView m_bytes;
    std::size_t m_position = 0;
};

/// Collects an entry's bytes.
class CPCacheInfoWriter {
public:
    void put(const void* bytes, std::size_t count);
    template <class T>
    void put(const T& value) {
        put(&value, sizeof(T));
    }
    std::vector<std::uint8_t>& bytes() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

/// The common part of an entry.
class SPCacheInfo {
public:
    virtual ~SPCacheInfo() = default;
    /// Writes nothing (S_OK) when the entry is not valid.
    [[nodiscard]] virtual HRESULT write(CPCacheInfoWriter& out);
    virtual HRESULT read(CPCacheInfoReader& in);

    /// The file name without folder, narrow and lower-cased.
    std::string name;
    std::uint32_t size = 0;
    SPCacheTime time;
    std::uint8_t byteA = 0;
    std::uint8_t fileIndex = 0;
    std::uint8_t bytesB[16] = {};
    /// Not stored: invalid entries are neither counted nor written.
    bool valid = false;
};

/// The entry of a map data file; bytes B are its file identifier.
class SPKVDFCacheInfo : public SPCacheInfo {
public:
    [[nodiscard]] HRESULT write(CPCacheInfoWriter& out) override;
    HRESULT read(CPCacheInfoReader& in) override;

    std::int32_t extent[4] = {};  // minimum x, minimum y, maximum x, maximum y
    SPCacheProperties properties;
    float metresPerUnit = 0.0f;
    std::uint8_t fileKind = 0;
    std::vector<std::uint32_t> countryIds;       // at most 255
    std::vector<std::uint8_t> featureCodeTable;  // at most 65535 bytes
    std::uint8_t parameters[67] = {};
    /// A text of the data file, stored scrambled; empty when none.
    std::string text;
};

/// The entry of a search index: a copy of the index file's header.
class SPQSICacheInfo : public SPCacheInfo {
public:
    static constexpr std::size_t kHeaderSize = 371;
    [[nodiscard]] HRESULT write(CPCacheInfoWriter& out) override;
    HRESULT read(CPCacheInfoReader& in) override;

    std::uint8_t header[kHeaderSize] = {};
};

/// The entry of a road graph file.
class SPKVGCacheInfo : public SPCacheInfo {
public:
    [[nodiscard]] HRESULT write(CPCacheInfoWriter& out) override;
    HRESULT read(CPCacheInfoReader& in) override;

    std::uint8_t extra = 0;
};

inline constexpr std::uint32_t kCacheDescriptorVersion = 0x00050001u;
inline constexpr std::size_t kCacheDescriptorHeaderSize = 22;

class CPCacheManager {
public:
    CPCacheManager() = default;
    CPCacheManager(const CPCacheManager&) = delete;
    CPCacheManager& operator=(const CPCacheManager&) = delete;

    virtual int getPatternCount() = 0;
    virtual const char16_t* getPattern(int index) = 0;
    virtual ~CPCacheManager();
    /// Deletes every known entry.
    virtual void clear();
    virtual SPCacheInfo* newInfo();
    virtual void deleteInfo(SPCacheInfo* info);

    /// Reads and checks a descriptor file into the known entries.
    HRESULT read(const char16_t* path);
    /// Checks the known entries against the folder's files.
    HRESULT checkFolder(const char16_t* folder);
    /// Writes the new entries as a descriptor file and forgets them as new.
    [[nodiscard]] HRESULT write(const char16_t* path);
    bool isLoaded() const { return m_loaded; }
    /// The known entry of the file, or null; always S_OK.
    HRESULT findInfo(const char16_t* path, SPCacheInfo** out);
    std::uint32_t getCrc() const { return m_crc; }

    /// The entry name of a file: its name after the last backslash, narrow, lower-cased.
    static std::string entryName(const char16_t* path);
    /// Fills name, size and time of a valid entry from the file; false when it cannot be opened.
    static bool describeFile(const char16_t* path, SPCacheInfo& info);

protected:
    /// Enters an entry in both maps under its name (replacing an older one).
    void enter(SPCacheInfo* info);

    static constexpr char kSignature[10] = "WENDAR_CM";
    /// The name of an entry that stands for no file: "%" and the three-digit file index.
    static constexpr const char* kIndexKeyFormat = "%%%03d";

private:
    void forget(SPCacheInfo* info);

    std::uint32_t m_crc = 0;
    std::map<std::string, SPCacheInfo*> m_known;
    std::map<std::string, SPCacheInfo*> m_new;
    bool m_loaded = false;
};

class CPKVDFCacheManager : public CPCacheManager {
public:
    static constexpr const char16_t* kFileName = u"_KVDF.KCF";
    ~CPKVDFCacheManager() override;
    int getPatternCount() override { return 1; }
    const char16_t* getPattern(int) override { return u"*.kvd?"; }
    SPCacheInfo* newInfo() override { return new SPKVDFCacheInfo(); }
    /// A new entry for the data file at path under fileIndex: valid with the
    /// file's facts and the extent of its mapped header (offsets 87 to 102)
    /// below index 240, else invalid and named by the index. Null when the
    /// file cannot be opened.
    SPKVDFCacheInfo* makeInfo(const char16_t* path, int fileIndex, base::ByteView mappedHeader);
};

class CPQSICacheManager : public CPCacheManager {
public:
    static constexpr const char16_t* kFileName = u"_QSI.KCF";
    ~CPQSICacheManager() override;
    int getPatternCount() override { return 1; }
    const char16_t* getPattern(int) override { return u"*.qsi"; }
    SPCacheInfo* newInfo() override { return new SPQSICacheInfo(); }
    /// A new valid entry with the header copied; null when the file cannot be opened.
    SPQSICacheInfo* makeInfo(const char16_t* path, base::ByteView mappedHeader);
};

class CPKVGCacheManager : public CPCacheManager {
public:
    static constexpr const char16_t* kFileName = u"_KVG.KCF";
    ~CPKVGCacheManager() override;
    int getPatternCount() override { return 1; }
    /// "*.?kvg" when the data set has split road graphs, else "*.kvg".
    const char16_t* getPattern(int) override;
    SPCacheInfo* newInfo() override { return new SPKVGCacheInfo(); }
    /// A new valid entry for a road graph file; null when it cannot be opened.
    SPKVGCacheInfo* makeInfo(const char16_t* path);
};

/// The descriptor path of a folder: the folder, a backslash and the file name.
std::u16string descriptorPath(const char16_t* folder, const char16_t* fileName);

}  // namespace data
