// Bytes of a search index that lies: name tables (plain and in zlib blocks),
// keyed tables and their entries, read from a block of its exact size.
// Nothing may be read outside the block or the decompressed block.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "search/qsi_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int kind = data[0] % 2;
    const std::uint16_t blockSize = static_cast<std::uint16_t>(data[1] % 8 + 1);
    data += 2;
    size -= 2;
    auto block = std::make_unique<std::uint8_t[]>(size);
    std::memcpy(block.get(), data, size);
    const base::ByteView bytes(block.get(), size);
    device::SPQSITable table{bytes, 0, 1};
    if (kind == 1) {
        const auto found = device::findKeyed(table, size >= 8 ? block[4] | (block[5] << 8) : 0);
        if (!found) return 0;
        table = *found;
    }
    const int count = std::min(device::getEntryCount(table), 64);
    for (int i = 0; i < count; ++i) {
        const auto entry = device::getEntry(table, i, blockSize);
        if (!entry) continue;
        const auto view = device::readEntry(*entry);
        if (view && view->ids.size() != 4 * std::size_t{view->count}) std::abort();
    }
    for (char c : {'0', 'a', 'm', 'z'}) {
        int first = 0, end = 0;
        device::getFirstCharRange(table, c, &first, &end);
        if (first > end && end != 0) std::abort();
    }
    return 0;
}
