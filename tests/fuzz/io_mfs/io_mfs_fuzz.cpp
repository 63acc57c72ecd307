// Media archive directories and indexes of any bytes: lookups stay inside them.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/io/mfs_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using base::CPMFSIndex;
    // Most inputs get a valid header, so that the indexes are reached.
    std::vector<std::uint8_t> file(data, data + size);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    if (file.size() >= 40 && (file[0] & 1)) {
        const auto n = static_cast<std::uint32_t>(file.size());
        // A directory whose areas lie inside the file, split where the input says.
        const std::uint32_t names = 32 + file[1] % (n - 32);
        const std::uint32_t area = names + file[2] % (n - names + 1);
        std::memcpy(file.data(), "MFS1\x01\x00\x00", 7);
        put(7, n);
        put(11, 32);
        put(15, names);
        put(19, area);
        if (file[3] & 1) put(32, file[4] % 4);
        if (file[3] & 2) put(names, file[5] % 4);
    }
    const auto length = static_cast<std::uint32_t>(file.size());
    if (length < CPMFSIndex::kHeaderSize + CPMFSIndex::kDirectorySize) return 0;
    std::uint32_t ids = 0, names = 0, area = 0;
    if (!CPMFSIndex::readDirectory({file.data(), 7}, {file.data() + 7, 16}, length, ids, names, area)) return 0;
    CPMFSIndex index;
    if (!index.load({file.begin() + ids, file.begin() + names}, {file.begin() + names, file.begin() + area}, names,
                    length))
        return 0;
    for (std::uint32_t i = 0; i < index.getNameCount() && i < 64; ++i) {
        const char* name = nullptr;
        const auto entry = index.nameEntry(i, &name);
        if (!entry || entry->offset + std::uint64_t{entry->size} > length) __builtin_trap();
        if (index.findName(name) && index.findName(name)->size > length) __builtin_trap();
        index.findId(entry->id);
    }
    index.findName("");
    index.findId(0xFFFFFFFFu);
    return 0;
}
