#pragma once

// The search index file of a map data file: the words of the names of its
// settlements, roads, route numbers, address points and points of interest,
// and its postcodes, each with the ids of the objects that carry it, so that
// the device finds objects by typed words without reading the map data.
// The exporter collects the index in memory, keyed by search words, and
// writes a 371-byte header and eleven sections.

#include "base/io/file.h"
#include "base/result.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace manager {

using base::HRESULT;

inline constexpr std::uint32_t kQsiHeaderSize = 371;
inline constexpr std::uint32_t kQsiFormat = 4;
/// The text of string id -1.
inline constexpr const char* kQsiNoName = "0$$";

/// Object ids of one search word, each once, ascending.
using CPQSIIdList = std::vector<std::uint32_t>;
/// Search word (8-bit, in the data file's code page) to its ids.
using CPQSIWordTable = std::map<std::string, CPQSIIdList>;

/// Bytes of a data file's header.
inline constexpr std::uint32_t kDataFileHeaderSize = 411;

/// The related volume ids of a data file's 411-byte header (the ids of the
/// countries that the file covers), as stored.
std::vector<std::uint8_t> relatedVolumesOfHeader(const std::uint8_t* header);

class CPQSIExporter {
public:
    CPQSIExporter();

    /// Copies album id, volume id, file identifier, related volume ids,
    /// code page and character set from a data file's 411-byte header.
    void readDataFileHeader(const std::uint8_t* header);
    /// Sets the mode and the shared street-type word table with it.
    void setStreetWordMode(int mode);

    void addString(std::uint32_t stringId, const std::u16string& text);
    /// A rank of 0 counts as 10. E_FAIL when the string id is unknown.
    HRESULT addSettlement(std::uint32_t stringId, std::uint32_t settlementId, std::uint32_t rank);
    /// String id 0xFFFFFFFF stands for the text "0$$"; settlement 0 for none.
    HRESULT addRoad(std::uint32_t stringId, std::uint32_t roadId, std::uint32_t settlementId);
    HRESULT addRouteNumber(std::uint32_t stringId, std::uint32_t id);
    HRESULT addAddressPoint(std::uint32_t stringId, std::uint32_t id);
    HRESULT addPoiName(std::uint32_t stringId, std::uint32_t id);
    HRESULT addPoiStreet(std::uint32_t stringId, std::uint32_t id);
    HRESULT addPoiSettlement(std::uint32_t stringId, std::uint32_t id);
    /// Postcode n as "%02d-%03d" of n / 1000 and n % 1000.
    void formatPostcode(std::uint32_t postcode, std::uint32_t settlementId);

    /// The id as a settlement id is stored: its rank in the low byte.
    std::uint32_t rankedSettlement(std::uint32_t settlementId) const;

    // Parameters.
    int streetWordMode = 0;
    std::uint16_t rankingLength = 10;
    std::uint32_t rankingThreshold = 30;
    std::uint32_t formatNumber = kQsiFormat;
    std::uint16_t blockSize = 100;
    std::uint8_t compression = 0;
    // From the data file's header.
    std::array<std::uint8_t, 16> fileIdentifier{};
    std::uint32_t albumId = 0;
    std::uint32_t volumeId = 0;
    std::vector<std::uint8_t> relatedVolumes;
    std::uint16_t codePage = 1250;
    std::uint16_t charset = 238;

    // Tables.
    std::map<std::uint32_t, std::string> dictionary;
    std::map<std::uint32_t, std::uint32_t> settlementRanks;
    CPQSIWordTable settlementWords;
    CPQSIWordTable roadWords;
    CPQSIWordTable routeNumbers;
    CPQSIWordTable addressPointWords;
    CPQSIWordTable poiNameWords;
    CPQSIWordTable poiStreetWords;
    CPQSIWordTable poiSettlementWords;
    std::map<std::uint32_t, CPQSIWordTable> roadWordsBySettlement;
    /// Whole normalised settlement name to the best-ranked settlement.
    std::map<std::string, std::uint32_t> settlementNames;
    CPQSIWordTable postcodes;

private:
    const std::string* text(std::uint32_t stringId) const;
    HRESULT addWords(CPQSIWordTable& table, std::uint32_t stringId, std::uint32_t id);
    std::vector<std::string> searchWords(const std::string& text) const;
};

/// Adds an id to a list, keeping it ascending and free of repeats.
void addToIdList(CPQSIIdList& list, std::uint32_t id);

/// The whole file, from the start of a new output file; the first write
/// error is returned.
[[nodiscard]] HRESULT writeQsiFile(base::CPFile& output, const CPQSIExporter& exporter);
/// The header, given where each section starts (0 for none), indexed by
/// section number 1 to 11.
void fillQsiHeader(std::uint8_t* header, const CPQSIExporter& exporter, const std::array<std::uint32_t, 12>& sections);
/// One name table; `rankIds` stores settlement ids with their ranks, and
/// `compress` packs its blocks.
[[nodiscard]] HRESULT writeNameTable(std::vector<std::uint8_t>& out, const CPQSIWordTable& table,
                                     const CPQSIExporter& exporter, bool rankIds, bool compress);
[[nodiscard]] HRESULT writePrefixRanking(std::vector<std::uint8_t>& out, const CPQSIExporter& exporter);
[[nodiscard]] HRESULT writeSettlementRoadTables(std::vector<std::uint8_t>& out, const CPQSIExporter& exporter);

}  // namespace manager
