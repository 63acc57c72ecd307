#pragma once

// Builds the search index file of a freshly written map data file from the
// text index files written beside it, and from a postcode table beside it
// when there is one. The index is written beside its target and renamed
// over it, so a failed run leaves the old index.

#include "base/result.h"
#include "manager/writers/poi_set.h"

#include <cstdint>
#include <map>
#include <string>

namespace manager {

using base::HRESULT;

class CPQSIExporter;

class CPQSIGenerator {
public:
    /// The data file's program path.
    explicit CPQSIGenerator(std::u16string dataFilePath);
    ~CPQSIGenerator();

    /// E_FAIL for a missing or foreign data file or a missing text index
    /// file; the code of the first bad line or unknown string id otherwise.
    HRESULT generate(int streetWordMode, std::uint16_t rankingLength, std::uint32_t rankingThreshold,
                     std::uint8_t compression, std::uint16_t blockSize);

private:
    HRESULT readTextIndexes(CPQSIExporter& exporter);
    HRESULT readPostcodes(CPQSIExporter& exporter);

    std::u16string path_;
    /// The name's string id of every settlement, from the settlement list.
    std::map<std::uint32_t, std::uint32_t> settlementNames_;
};

/// The generator as a point-of-interest file asks for it: the index of the
/// file just written, with the settings' index parameters (street-word
/// mode, ranking length, ranking threshold, compression, block size).
class CPQSIIndexGenerator : public IPSearchIndexGenerator {
public:
    HRESULT generate(const SPPOIFileSettings& settings) override;
};

}  // namespace manager
