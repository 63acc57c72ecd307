// Delimited text files (postcode lists, category tables) of any bytes: every
// row is split without reading past the text, and the walk always moves on.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/io/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static constexpr char kSeparators[] = {',', ';', '\t', '|'};
    const char separator = kSeparators[data[0] % 4];
    const std::span<const std::uint8_t> text(data + 1, size - 1);
    std::vector<std::u16string> fields;
    std::uint32_t position = 0;
    while (position < text.size()) {
        const std::uint32_t before = position;
        base::CPCSVReader::splitRow(text, position, separator, fields);
        if (position <= before || position > text.size()) __builtin_trap();
    }
    return 0;
}
