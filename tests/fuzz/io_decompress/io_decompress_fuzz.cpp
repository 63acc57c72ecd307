// Compressed blocks of any bytes: no codec writes past its capacity.

#include <cstdint>
#include <span>
#include <vector>

#include "base/codec/compress.h"
#include "base/codec/sdc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::uint32_t capacity = 1u + data[0] * 64u;
    const std::uint8_t* source = data + 1;
    const auto length = static_cast<std::uint32_t>(size - 1);
    std::vector<std::uint8_t> out(capacity);  // exact size, so that ASan sees any overrun

    static base::CPZLib zlib;
    static base::CPLZO lzo;
    base::CPSDC sdc;
    for (base::CPCompress* codec : {static_cast<base::CPCompress*>(&zlib), static_cast<base::CPCompress*>(&lzo),
                                    static_cast<base::CPCompress*>(&sdc)}) {
        std::uint32_t produced = capacity;
        const base::HRESULT hr = codec->decompress(out.data(), produced, source, length);
        if (hr >= 0 && produced > capacity) __builtin_trap();
    }
    const base::HRESULT header = sdc.loadTable({source, length});
    if (header > 0 && static_cast<std::uint32_t>(header) <= length) {
        std::uint32_t count = capacity;
        // Whatever the answer, the count must stay within the room.
        (void)sdc.decodeString(out.data(), count, std::span(source + header, length - header));
        if (count > capacity) __builtin_trap();
    }
    return 0;
}
