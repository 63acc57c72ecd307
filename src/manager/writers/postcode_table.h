#pragma once

// The postcode table of a search index: the places of a postcode list
// ("kody_pocztowe.csv" beside the data file) matched with the settlements of
// the written data file by name, commune and county. What a settlement is
// called and where it lies is known only to the map data readers above the
// writers; the program that has them registers a settlement source, and
// without one no postcode table is made.

#include <cstdint>
#include <string>
#include <vector>

namespace manager {

/// One settlement of a written data file, as the postcode step sees it.
struct SPPostcodeSettlement {
    std::u16string name;
    /// The settlement takes no part in postcode matching.
    bool excluded = false;
    int level = 0;
    /// The administrative units above it, the nearest first.
    struct SPUnit {
        int level = 0;
        std::uint32_t id = 0;
        std::u16string name;
    };
    std::vector<SPUnit> units;
};

class IPSettlementSource {
public:
    virtual ~IPSettlementSource() = default;
    /// Opens the data files of the folder; false when it cannot.
    virtual bool attach(const std::u16string& folder) = 0;
    /// The settlement under its final object id in the file; false when
    /// there is none.
    virtual bool getSettlement(std::uint32_t id, SPPostcodeSettlement& out) = 0;
    /// Lets go of the folder's files and of everything cached from them.
    virtual void detach() = 0;
};

/// The process's source (not owned); null, the default, makes no tables.
void setSettlementSource(IPSettlementSource* source);
IPSettlementSource* getSettlementSource();

/// The codes of a postcode field ("30-001...003,30-010,012"), each prefix
/// times 1000 plus suffix, in the order given. False when a token cannot be
/// read or gives a code above 99999; the codes that could be read are kept.
bool decodePostcodes(const std::string& field, std::vector<std::uint32_t>& codes);

}  // namespace manager
