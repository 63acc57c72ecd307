#pragma once

// Builds the search index file of a freshly written map data file from the
// text index files written beside it, and from a postcode table beside it
// when there is one. The index is written beside its target and renamed
// over it, so a failed run leaves the old index.

#include "base/result.h"
#include "manager/writers/poi_set.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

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

    /// For a caller that deletes the postcode table and the side files once
    /// the index is made: they are then renamed into place without waiting
    /// for the disk to hold them. The index itself is always made durable.
    void setPostcodeFilesDiscarded(bool discarded) { postcodeFilesDiscarded_ = discarded; }
    /// For a caller that flushes the index to the disk itself, with the rest
    /// of the files it is written among, before any of them is used: the
    /// index is then renamed into place without waiting for the disk.
    void setFlushLeftToCaller(bool left) { flushLeftToCaller_ = left; }

private:
public:
    /// Writes the postcode table (the text index file ti7) beside the data
    /// file from the postcode list beside it, when there is a list and a
    /// settlement source (see postcode_table.h); side files on what was and
    /// was not matched go to a folder named after the data file in the
    /// current folder. Reports nothing: without a table the index simply
    /// has no postcodes.
    void generatePostcodes();

private:
    HRESULT readTextIndexes(CPQSIExporter& exporter);
    HRESULT readPostcodes(CPQSIExporter& exporter);

    std::u16string path_;
    /// The name's string id of every settlement, from the settlement list.
    std::map<std::uint32_t, std::uint32_t> settlementNames_;
    /// Lower-cased dictionary texts to their string ids.
    std::map<std::u16string, std::uint32_t> nameIds_;
    /// The settlements of every name's string id, in the settlement list's order.
    std::map<std::uint32_t, std::vector<std::uint32_t>> settlementsOfName_;
    std::set<std::uint32_t> unmatched_;
    std::uint32_t settlementCount_ = 0;
    bool postcodeFilesDiscarded_ = false;
    bool flushLeftToCaller_ = false;
};

/// The generator as a point-of-interest file asks for it: the index of the
/// file just written, with the settings' index parameters (street-word
/// mode, ranking length, ranking threshold, compression, block size).
class CPQSIIndexGenerator : public IPSearchIndexGenerator {
public:
    HRESULT generate(const SPPOIFileSettings& settings) override;
};

}  // namespace manager
