#pragma once

#include <cstdint>

namespace base {

/// One letter of the folding table.
struct SPFoldRow {
    std::uint16_t letter;
    std::uint16_t base;
    std::uint16_t diacritics[3];
};

extern const SPFoldRow kFoldTable[];
extern const int kFoldTableRows;

}  // namespace base
