/*
 * Chooses slot counts for the node tables by binary search in one fixed list, both at construction
 * and on growth.
 */
#include "routing/search/node_table.h"

#include <algorithm>
#include <array>

namespace routing {

namespace {

// Must stay ascending, as both searches rely on it.
constexpr std::array<std::size_t, 43> kSizes{
    251,      509,      1021,     2039,     4093,     8191,      16381,     32749,     65521,      131071,    262139,
    392269,   524309,   600101,   650017,   786433,   870007,    970027,    1070009,   1170007,    1270001,   2097169,
    3145739,  4194319,  5242883,  6291469,  7340033,  8388617,   9437189,   10485767,  11534351,   12582917,  13631489,
    14680067, 15728681, 16777259, 33554393, 67108859, 134217689, 268435399, 536870909, 1073741789, 2147483647};

// Just above the listed 16381, so the smallest table gets 32749 slots.
constexpr std::size_t kSmallestRequest = 16384;

}  // namespace

std::size_t nodeTableSize(std::size_t requested) {
    requested = std::max(requested, kSmallestRequest);
    const auto it = std::upper_bound(kSizes.begin(), kSizes.end(), requested);
    return it == kSizes.end() ? kSizes.back() : *it;
}

std::size_t nextNodeTableSize(std::size_t size) {
    const auto it = std::upper_bound(kSizes.begin(), kSizes.end(), size);
    // An unchanged size tells the table's grow() that it cannot grow further.
    return it == kSizes.end() ? size : *it;
}

}  // namespace routing
