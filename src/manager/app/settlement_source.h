#pragma once

// The settlements of a freshly written data file, read back through the
// kernel's map data access, for the postcode table of its search index.

#include "manager/writers/postcode_table.h"

namespace manager {

class CPKernelSettlementSource : public IPSettlementSource {
public:
    bool attach(const std::u16string& folder) override;
    bool getSettlement(std::uint32_t id, SPPostcodeSettlement& out) override;
    void detach() override;
};

/// Registers the process's kernel-backed source with the search index
/// generator, once.
void installSettlementSource();

}  // namespace manager
