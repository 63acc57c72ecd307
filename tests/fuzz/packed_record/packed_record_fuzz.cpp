// Damaged map data records: every decoder must answer with a code, never
// read past the bytes it was given.

#include "base/codec/bit_field.h"
#include "base/codec/kvdf_scrambler.h"
#include "base/codec/packed_record.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class Pool : public base::CPBlockPool {
public:
    std::uint8_t* get(std::uintptr_t key) override {
        auto it = blocks.find(key);
        return it == blocks.end() ? nullptr : it->second.get();
    }
    std::uint8_t* alloc(std::uintptr_t key, std::uint32_t size) override {
        if (size > (1u << 24)) return nullptr;  // a lying size must not exhaust memory
        auto& block = blocks[key];
        block.reset(new std::uint8_t[size ? size : 1]);
        return block.get();
    }
    void discard(std::uintptr_t key) override { blocks.erase(key); }
    std::map<std::uintptr_t, std::unique_ptr<std::uint8_t[]>> blocks;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that the sanitizer sees any read past the end.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    const base::ByteView bytes(copy.get(), size);
    if (size < 1) return 0;

    const base::SPRegionDesc desc{-1000, 1000, static_cast<std::uint8_t>(data[0] % 33),
                                  static_cast<std::uint8_t>((data[0] >> 2) % 33)};
    base::SPKvdfRegionHeader header;
    if (base::readKvdfRegionHeader(bytes, desc, header) > 0) {
        base::SPIntRect r;
        for (std::int32_t i = 1; i < 64; ++i)
            if (base::readKvdfBitRect(bytes, header, i, r) < 0) break;
    }

    const base::SPCellGrid grid{1, 2, 3000, 4000};
    base::SPIntPoint p;
    base::SPIntRect r;
    // The decoders are run for what they must not do on damage (read outside the bytes); their answers are not
    // checked, so they are dropped.
    for (std::size_t at = 0; at < size; at += 5) {
        const auto rest = *bytes.from(at);
        (void)base::CPGridPoint::toMap(grid, rest, p);
        (void)base::toMapRect(grid, data[at], rest, r);
        (void)base::toMapRectWide(grid, data[at], rest, r);
    }

    std::size_t end = 0;
    (void)base::skipWordTable(bytes, end);
    (void)base::skipTriples(bytes, end);
    std::uint16_t count = 0;
    (void)base::SPDecodedLine::getPointCount(bytes, count);

    Pool pool;
    base::SPRecordBody body;
    (void)base::getRecordBody(bytes, pool, body);
    (void)base::getRecordBody(bytes, pool, body);  // the second call reuses or re-inflates
    (void)base::getRecordField(bytes, pool, body);

    // A well-formed compressed record of the input, then the same with one
    // byte damaged where the input says.
    uLongf packedSize = compressBound(size);
    std::vector<std::uint8_t> record(17 + packedSize, 0);
    if (compress(record.data() + 17, &packedSize, data, size) == Z_OK) {
        record.resize(17 + packedSize);
        record[2] = 1;
        record[3] = data[0];
        const std::uint32_t sizes[2] = {static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(packedSize)};
        std::memcpy(record.data() + 9, sizes, 8);
        Pool fresh;
        (void)base::getRecordBody(base::ByteView(record.data(), record.size()), fresh, body);
        (void)base::getRecordField(base::ByteView(record.data(), record.size()), fresh, body);
        record[9 + data[size / 2] % (record.size() - 9)] ^= static_cast<std::uint8_t>(data[size - 1] | 1);
        Pool damaged;
        (void)base::getRecordBody(base::ByteView(record.data(), record.size()), damaged, body);
    }

    std::uint32_t value = 0;
    base::SPBitReader reader(bytes);
    for (int width = data[0] % 33; base::succeeded(reader.read(width, value)); width = (width + 7) % 33) {
    }

    // Only what the readers survive matters here: their answers are dropped.
    char text[64];
    std::int32_t restored = 0;
    (void)base::readKvdfText(bytes, text, 63, restored);
    std::string s;
    (void)base::readKvdfString(bytes, data[0], s);
    (void)base::readKvdfCacheText(bytes, s, end);
    std::uint8_t guid[16];
    (void)base::unmaskKvdfFileGuid(bytes, guid);
    base::computeCrc32(copy.get(), size);
    return 0;
}
