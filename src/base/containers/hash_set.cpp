#include "base/containers/hash_set.h"

namespace base {

namespace {

constexpr std::uint32_t kSlotCounts[] = {
    251,      509,      1021,     2039,     4093,     8191,      16381,     32749,     65521,      131071,     262139,
    392269,   524309,   600101,   650017,   786433,   870007,    970027,    1070009,   1170007,    1270001,    2097169,
    3145739,  4194319,  5242883,  6291469,  7340033,  8388617,   9437189,   10485767,  11534351,   12582917,   13631489,
    14680067, 15728681, 16777259, 33554393, 67108859, 134217689, 268435399, 536870909, 1073741789, 2147483647,
};
static_assert(sizeof(kSlotCounts) / sizeof(kSlotCounts[0]) == 43);

}  // namespace

std::uint32_t hashSetSlotCount(std::uint32_t requested) {
    for (std::uint32_t size : kSlotCounts)
        if (size > requested) return size;
    return kSlotCounts[42];
}

}  // namespace base
