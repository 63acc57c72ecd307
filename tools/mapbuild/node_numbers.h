#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace mapbuild {

/// The graph's node numbers, from 1 in the order their nodes are first met,
/// by the node that each stands for. The nodes are known before they are
/// numbered: each is kept once, in buckets by a hash, with its number beside
/// it, some 15 bytes a node where an open table that stays short of full
/// takes twice that or more.
class CPNodeNumbers {
public:
    /// The nodes to be numbered: `each(visit)` calls `visit(node)` for every
    /// one of them (repeats allowed), the same ones on each of its two calls;
    /// `most` is their number counting repeats.
    template <class Each>
    void prepare(std::size_t most, const Each& each) {
        const std::size_t buckets = std::bit_ceil(std::max<std::size_t>(1, most / kNodesPerBucket));
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(buckets));
        // Counted by bucket, then placed bucket by bucket: a sort of every node as often as it is met would take
        // much longer.
        std::vector<std::uint32_t> first(buckets + 1, 0);
        each([&](std::int64_t node) { ++first[bucketOf(mixed(node)) + 1]; });
        for (std::size_t b = 0; b < buckets; ++b) first[b + 1] += first[b];
        std::vector<std::uint64_t> placed(first[buckets]);
        {
            std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
            each([&](std::int64_t node) {
                const std::uint64_t key = mixed(node);
                placed[next[bucketOf(key)]++] = key;
            });
        }
        std::size_t kept = 0;
        for (std::size_t b = 0; b < buckets; ++b) {
            const auto from = placed.begin() + first[b], to = placed.begin() + first[b + 1];
            std::sort(from, to);
            first[b] = static_cast<std::uint32_t>(kept);
            for (auto it = from; it != to; ++it)
                if (it == from || it[0] != it[-1]) placed[kept++] = *it;
        }
        first[buckets] = static_cast<std::uint32_t>(kept);
        keys_.assign(placed.begin(), placed.begin() + static_cast<std::ptrdiff_t>(kept));
        std::vector<std::uint64_t>().swap(placed);
        numbers_.assign(kept, 0);
        first_ = std::move(first);
    }

    /// The number of a node; a node not met before takes the next one.
    std::uint32_t numberOf(std::int64_t node) {
        const std::uint64_t key = mixed(node);
        if (!first_.empty()) {
            const std::size_t b = bucketOf(key);
            for (std::uint32_t k = first_[b]; k < first_[b + 1]; ++k) {
                if (keys_[k] != key) continue;
                if (!numbers_[k]) numbers_[k] = ++size_;
                return numbers_[k];
            }
        }
        // A node that was not prepared.
        const auto [at, added] = others_.try_emplace(node, size_ + 1);
        if (added) ++size_;
        return at->second;
    }

private:
    /// The nodes met in a bucket on average, repeats counted: fewer are kept.
    static constexpr std::size_t kNodesPerBucket = 4;

    // One to one: no two nodes share their mixed key.
    static std::uint64_t mixed(std::int64_t node) { return static_cast<std::uint64_t>(node) * 0x9E3779B97F4A7C15ull; }
    std::size_t bucketOf(std::uint64_t key) const { return shift_ >= 64 ? 0 : static_cast<std::size_t>(key >> shift_); }

    /// The nodes of bucket b stand sorted by their mixed keys at [first_[b], first_[b + 1]) of `keys_`, each
    /// with its number at the same place of `numbers_`, 0 until it is asked for.
    std::vector<std::uint32_t> first_;
    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> numbers_;
    std::unordered_map<std::int64_t, std::uint32_t> others_;
    std::uint32_t size_ = 0;
    unsigned shift_ = 64;
};

}  // namespace mapbuild
