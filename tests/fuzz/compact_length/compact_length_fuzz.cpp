// Lengths and codes from anywhere: decoding never leaves the tables, and a
// length encodes to a code no farther from it than half a step or the width
// of the gap it lies in.

#include "base/codec/compact_length.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (size_t at = 0; at + 4 <= size; at += 4) {
        std::int32_t length;
        std::memcpy(&length, data + at, 4);
        std::uint8_t mantissa = 0, cls = 0;
        base::encodeCompactLength(length, mantissa, cls);
        if (cls > 7) std::abort();
        const std::int64_t v = length < 0 ? 0 : length;
        const std::int64_t code = base::decodeCompactLength(mantissa, cls);
        if (v <= 176000 && std::llabs(code - v) > 250) std::abort();  // half the largest step
        if (v > 176000 && code != 176000) std::abort();
        // The byte pair as a stored link length: any class byte is read.
        base::decodeCompactLength(data[at], data[at + 1]);
    }
    return 0;
}
