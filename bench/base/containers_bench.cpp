// The kernel's own containers against the standard ones on the same work.

#include "base/containers/hash_map.h"
#include "base/containers/rb_tree.h"
#include "base/containers/sort.h"
#include "support/figures.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// The number of keys in the two map figures and of records in the sort figure. The hash table size
// chosen further down is just above it and has to be thought of when this changes.
constexpr std::size_t kCount = 1000000;
constexpr int kRounds = 7;

// The best time of each side over rounds that alternate between them, so that
// a busy machine slows both alike.
template <class Ours, class Theirs>
double bestRatio(Ours&& ours, Theirs&& theirs) {
    // Starts far above a real time, so the first round replaces both values.
    double bestOurs = 1e300, bestTheirs = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        // One call per side and round; the minimum drops rounds that something else on the machine
        // slowed down.
        bestOurs = std::min(bestOurs, bench::seconds(ours, 1));
        bestTheirs = std::min(bestTheirs, bench::seconds(theirs, 1));
    }
    return bestOurs / bestTheirs;
}

// The fixed seed gives both map figures the same keys in the same order. Random 32-bit numbers may
// repeat, which does no harm here, as the value stored is the key itself and a repeated insert
// cannot change the sum.
std::vector<std::uint32_t> shuffledKeys() {
    std::vector<std::uint32_t> keys(kCount);
    std::mt19937 rng(12345);
    for (auto& k : keys) k = rng();
    return keys;
}

struct Record {
    std::uint16_t code;
    std::int32_t reference;
    std::uint32_t rest;
};

// Code ascending, then reference descending: (1, 5) comes before (1, 3), and both before (2, 9).
// The field rest takes no part, so records that differ only there count as equal and may end in
// either order.
struct RecordOrder {
    bool operator()(const Record& x, const Record& y) const {
        if (x.code != y.code) return x.code < y.code;
        return x.reference > y.reference;
    }
};

}  // namespace

WENDAR_FIGURE(base_map_vs_std) {
    const auto keys = shuffledKeys();
    const double ratio = bestRatio(
        [&] {
            // The container is built and destroyed inside the timed call on both sides, so the
            // ratio covers inserting, looking up and freeing.
            base::CRBTree<std::uint32_t, std::uint32_t> tree;
            for (std::uint32_t k : keys)
                base::ignoreResult(tree.insert(k, k), "setup: the checks that follow see what it did");
            // The sum uses the values found, so the lookups cannot be dropped as dead work. 64
            // bits suffice: a million values below 2^32 stay under 2^52.
            std::uint64_t sum = 0;
            for (std::uint32_t k : keys) {
                std::uint32_t v = 0;
                base::ignoreResult(tree.lookup(k, v), "setup: the checks that follow see what it did");
                sum += v;
            }
            bench::keep(sum);
        },
        [&] {
            std::map<std::uint32_t, std::uint32_t> map;
            for (std::uint32_t k : keys) map.emplace(k, k);
            std::uint64_t sum = 0;
            for (std::uint32_t k : keys) {
                const auto it = map.find(k);
                if (it != map.end()) sum += it->second;
            }
            bench::keep(sum);
        });
    bench::report("base.map_vs_std", ratio);
}

WENDAR_FIGURE(base_hash_vs_std) {
    const auto keys = shuffledKeys();
    // Owners that expect many entries choose the table size first; the
    // standard map is given the same chance.
    const double ratio = bestRatio(
        [&] {
            base::CPHashMap<std::uint32_t, std::uint32_t> map(4093);
            // The size is set while the table is still empty. With 1000003 slots for at most
            // 1000000 entries the average load stays just under one.
            map.initHashTable(1000003);
            for (std::uint32_t k : keys) map.setAt(k, k);
            std::uint64_t sum = 0;
            for (std::uint32_t k : keys) {
                std::uint32_t v = 0;
                if (map.lookup(k, v)) sum += v;
            }
            bench::keep(sum);
        },
        [&] {
            std::unordered_map<std::uint32_t, std::uint32_t> map;
            // Room for all the keys at once, so the standard map does not rehash while it is being
            // filled.
            map.reserve(kCount);
            for (std::uint32_t k : keys) map[k] = k;
            std::uint64_t sum = 0;
            for (std::uint32_t k : keys) {
                const auto it = map.find(k);
                if (it != map.end()) sum += it->second;
            }
            bench::keep(sum);
        });
    bench::report("base.hash_vs_std", ratio);
}

WENDAR_FIGURE(base_sort_vs_std) {
    std::vector<Record> input(kCount);
    std::mt19937 rng(777);
    for (auto& r : input)
        r = Record{static_cast<std::uint16_t>(rng()), static_cast<std::int32_t>(rng()),
                   static_cast<std::uint32_t>(rng())};
    // Each run sorts a fresh copy; the copy is made outside the timing.
    auto timedSort = [&input](auto sorter) {
        std::vector<Record> work = input;
        // One call only: a second one would be given the records already sorted by the first.
        const double t = bench::seconds([&] { sorter(work); }, 1);
        bench::keep(work.data());
        return t;
    };
    double ours = 1e300, theirs = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        // Ours and the standard sort take turns within a round, as in bestRatio, which does not
        // fit here because the copying has to stay out of the time.
        ours =
            std::min(ours, timedSort([](std::vector<Record>& w) {
                         base::sorting::sortRange(w.data(), static_cast<std::int64_t>(w.size()), -1, -1, RecordOrder());
                     }));
        theirs =
            std::min(theirs, timedSort([](std::vector<Record>& w) { std::sort(w.begin(), w.end(), RecordOrder()); }));
    }
    bench::report("base.sort_vs_std", ours / theirs);
}
