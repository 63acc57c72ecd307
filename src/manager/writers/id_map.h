#pragma once

// Objects keyed by `CPId`, found in constant time and walked in id order;
// the map refers to them and their owner keeps them. Road graphs hold a million links and more; a balanced tree pays a
// cache miss at every level of every lookup, while here a lookup probes one
// flat table (linear probing, at most half full) and a walk is a pass over
// one array, sorted again only when keys arrived out of order.

#include "base/containers/ids.h"
#include "platform/os/large_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <stdexcept>
#include <utility>
#include <vector>

namespace manager {

/// The slot of an id in a table of a power of two slots. Ids that differ
/// only in the low six bits of their object id land side by side, so that
/// producers that hand out ids in runs (and look up neighbours of what they
/// just added) touch a few cache lines instead of one per lookup; runs of 64
/// ids are scattered over the table by a full mix, so that ids with a
/// power-of-two stride cannot pile up.
struct CPIdHash {
    std::size_t operator()(const base::CPId& id) const {
        const std::uint32_t object = id.getObjectId();
        std::uint64_t v =
            (std::uint64_t{object} >> 4) |
            (std::uint64_t{id.getKind()} | std::uint64_t{id.getSource()} << 8 | std::uint64_t{id.getValue()} << 16)
                << 28;
        v ^= v >> 30;
        v *= 0xBF58476D1CE4E5B9ull;
        v ^= v >> 27;
        v *= 0x94D049BB133111EBull;
        v ^= v >> 31;
        return static_cast<std::size_t>((v << 4) | (object & 15u));
    }
};

/// A direct table for the ids of one run: ids alike in kind, source and
/// value, whose object ids lie close together, as producers that count their
/// objects hand them out. The run is that of the first id claimed; the table
/// spans the object ids claimed so far and grows while it stays within
/// kSpread times the number of ids the owner holds (plus some slack), so
/// that neighbours in id order are neighbours in memory. Ids of other runs,
/// or too far out, are the owner's to keep elsewhere.
template <class V>
class CPDenseIdRun {
public:
    static constexpr std::size_t kSpread = 4;
    static constexpr std::size_t kSlack = 4096;

    explicit CPDenseIdRun(V none) : none_(none) {}

    /// The slot of the id, or null when the id lies outside the table.
    const V* slot(const base::CPId& id) const {
        if (!inRun(id)) return nullptr;
        const std::uint32_t offset = id.getObjectId() - base_;
        return offset < table_.size() ? &table_[offset] : nullptr;
    }
    V* slot(const base::CPId& id) { return const_cast<V*>(std::as_const(*this).slot(id)); }
    /// The slot of the id, widening the table to it when that keeps it dense
    /// for `held` ids; null when the id is not of the run or too far out.
    V* claim(const base::CPId& id, std::size_t held) {
        if (!started_) {
            started_ = true;
            run_ = runOf(id);
            base_ = id.getObjectId();
        }
        if (!inRun(id)) return nullptr;
        const std::uint64_t object = id.getObjectId();
        const std::uint64_t first = std::min<std::uint64_t>(object, base_);
        const std::uint64_t end = std::max<std::uint64_t>(object + 1, base_ + table_.size());
        const std::uint64_t limit = kSpread * (held + 1) + kSlack;
        if (end - first > limit) return nullptr;
        if (first < base_) {
            // Downwards the table grows by its own length at least, so that
            // ids that come in falling order are not shifted one by one.
            const std::uint64_t room = std::min<std::uint64_t>({base_, limit - (end - first) + (base_ - first),
                                                                std::max<std::uint64_t>(base_ - first, table_.size())});
            table_.insert(table_.begin(), room, none_);
            base_ = static_cast<std::uint32_t>(base_ - room);
        }
        if (end > base_ + table_.size()) table_.resize(end - base_, none_);
        return &table_[object - base_];
    }
    bool inRun(const base::CPId& id) const { return started_ && runOf(id) == run_; }
    /// Empties every slot and keeps the run and the window.
    void reset() { std::fill(table_.begin(), table_.end(), none_); }
    void clear() {
        table_.clear();
        started_ = false;
        base_ = 0;
    }

private:
    /// The id with its object id (bytes 1 to 4) taken out.
    static std::uint64_t runOf(const base::CPId& id) {
        return static_cast<std::uint64_t>(id.asInt64()) & ~(std::uint64_t{0xFFFFFFFFu} << 8);
    }

    V none_;
    bool started_ = false;
    std::uint64_t run_ = 0;
    std::uint32_t base_ = 0;
    std::pmr::vector<V> table_{platform::largeBlocks()};
};

template <class T>
class CPIdMap {
public:
    using Entry = std::pair<base::CPId, T*>;

    T* get(const base::CPId& key) const {
        if (T* const* direct = dense_.slot(key); direct && (*direct || strays_ == 0)) return *direct;
        if (slots_.empty()) return nullptr;
        for (std::size_t i = CPIdHash()(key) & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (!slot.value) return nullptr;
            if (slot.key == key) return slot.value;
        }
    }
    std::size_t count(const base::CPId& key) const { return get(key) ? 1 : 0; }
    /// Throws std::out_of_range when the key is absent.
    T* at(const base::CPId& key) const {
        T* value = get(key);
        if (!value) throw std::out_of_range("no object under this id");
        return value;
    }
    /// False, and nothing changes, when the key is present.
    bool insert(const base::CPId& key, T* value) {
        if (!value || get(key)) return false;
        place(key, value);
        const bool inOrder = entries_.empty() || entries_.back().first < key;
        entries_.emplace_back(key, value);
        if (inOrder && ordered_ + 1 == entries_.size()) ordered_ = entries_.size();
        return true;
    }
    /// Makes room for `n` entries.
    void reserve(std::size_t n) { entries_.reserve(n); }
    /// Removes every entry for which pred(key, object) holds.
    template <class PRED>
    void removeIf(PRED pred) {
        settle();
        auto keep = entries_.begin();
        bool removed = false;
        for (auto& entry : entries_) {
            if (pred(entry.first, *entry.second))
                removed = true;
            else
                *keep++ = entry;
        }
        entries_.erase(keep, entries_.end());
        ordered_ = entries_.size();
        if (removed) reindex();
    }
    /// Every entry in key order; the map is empty afterwards.
    std::pmr::vector<Entry> takeAll() {
        settle();
        std::pmr::vector<Entry> all = std::move(entries_);
        clear();
        return all;
    }
    void clear() {
        entries_.clear();
        slots_.clear();
        dense_.clear();
        mask_ = 0;
        hashed_ = 0;
        strays_ = 0;
        ordered_ = 0;
    }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    auto begin() {
        settle();
        return entries_.begin();
    }
    auto end() { return entries_.end(); }
    auto begin() const {
        settle();
        return entries_.cbegin();
    }
    auto end() const { return entries_.cend(); }

private:
    /// An open-addressing slot; a null value marks it free.
    struct Slot {
        base::CPId key;
        T* value = nullptr;
    };

    /// Indexes a key that is not there yet: in the dense run when it fits,
    /// else in the hash table.
    void place(const base::CPId& key, T* value) {
        if (T** direct = dense_.claim(key, entries_.size())) {
            *direct = value;
            return;
        }
        if (2 * (hashed_ + 1) > slots_.size()) growHash(slots_.empty() ? 64 : 2 * slots_.size());
        std::size_t i = CPIdHash()(key) & mask_;
        while (slots_[i].value) i = (i + 1) & mask_;
        slots_[i] = {key, value};
        ++hashed_;
        if (dense_.inRun(key)) ++strays_;
    }
    /// Lays the hash table out again with `capacity` slots (a power of two).
    void growHash(std::size_t capacity) {
        std::pmr::vector<Slot> old = std::move(slots_);
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        for (const Slot& slot : old) {
            if (!slot.value) continue;
            std::size_t i = CPIdHash()(slot.key) & mask_;
            while (slots_[i].value) i = (i + 1) & mask_;
            slots_[i] = slot;
        }
    }
    /// Indexes the entries there are from scratch.
    void reindex() {
        dense_.reset();
        slots_.clear();
        mask_ = 0;
        hashed_ = 0;
        strays_ = 0;
        for (const Entry& entry : entries_) place(entry.first, entry.second);
    }

    /// Puts the entries in key order. Only those that came out of order are
    /// sorted, then merged with the ordered run before them: a producer that
    /// adds a few stragglers to a million ordered ids pays for the stragglers.
    void settle() const {
        if (ordered_ == entries_.size()) return;
        const auto byKey = [](const Entry& a, const Entry& b) { return a.first < b.first; };
        const auto middle = entries_.begin() + static_cast<std::ptrdiff_t>(ordered_);
        std::sort(middle, entries_.end(), byKey);
        if (ordered_ > 0 && byKey(*middle, *(middle - 1)))
            std::inplace_merge(entries_.begin(), middle, entries_.end(), byKey);
        ordered_ = entries_.size();
    }

    mutable std::pmr::vector<Entry> entries_{platform::largeBlocks()};
    CPDenseIdRun<T*> dense_{nullptr};
    std::pmr::vector<Slot> slots_{platform::largeBlocks()};
    std::size_t mask_ = 0;
    std::size_t hashed_ = 0;
    /// Keys of the dense run that live in the hash table, because they lay
    /// too far out when they came.
    std::size_t strays_ = 0;
    /// How many leading entries are known to be in key order.
    mutable std::size_t ordered_ = 0;
};

/// Numbers by `CPId`, for numbering a graph and translating ids: a dense run
/// for ids that come counted, one flat hash table for the others.
class CPIdNumberMap {
public:
    /// Makes room for `n` numbers.
    void reserve(std::size_t n) { expected_ = n; }
    /// False, and nothing changes, when the key is present.
    bool try_emplace(const base::CPId& key, std::uint32_t value) {
        if (find(key)) return false;
        ++count_;
        if (value != kNone) {
            if (std::uint32_t* direct = dense_.claim(key, std::max(count_, expected_))) {
                *direct = value;
                return true;
            }
        }
        if (2 * (hashed_ + 1) > slots_.size()) rehash(slots_.empty() ? 64 : 2 * slots_.size());
        std::size_t i = CPIdHash()(key) & mask_;
        while (used_[i]) i = (i + 1) & mask_;
        slots_[i] = {key, value};
        used_[i] = 1;
        ++hashed_;
        if (dense_.inRun(key)) ++strays_;
        return true;
    }
    /// The number of the key; null when absent.
    const std::uint32_t* find(const base::CPId& key) const {
        if (const std::uint32_t* direct = dense_.slot(key); direct && (*direct != kNone || strays_ == 0))
            return *direct != kNone ? direct : nullptr;
        if (slots_.empty()) return nullptr;
        for (std::size_t i = CPIdHash()(key) & mask_;; i = (i + 1) & mask_) {
            if (!used_[i]) return nullptr;
            if (slots_[i].first == key) return &slots_[i].second;
        }
    }
    std::size_t size() const { return count_; }
    void clear() {
        dense_.clear();
        slots_.clear();
        used_.clear();
        mask_ = 0;
        count_ = 0;
        hashed_ = 0;
        strays_ = 0;
    }

private:
    using Slot = std::pair<base::CPId, std::uint32_t>;
    /// Marks a free slot of the dense run; a number of this value is hashed.
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    void rehash(std::size_t capacity) {
        std::pmr::vector<Slot> old = std::move(slots_);
        std::pmr::vector<std::uint8_t> oldUsed = std::move(used_);
        slots_.assign(capacity, Slot{});
        used_.assign(capacity, 0);
        mask_ = capacity - 1;
        for (std::size_t k = 0; k < old.size(); ++k) {
            if (!oldUsed[k]) continue;
            std::size_t i = CPIdHash()(old[k].first) & mask_;
            while (used_[i]) i = (i + 1) & mask_;
            slots_[i] = old[k];
            used_[i] = 1;
        }
    }

    CPDenseIdRun<std::uint32_t> dense_{kNone};
    std::pmr::vector<Slot> slots_{platform::largeBlocks()};
    std::pmr::vector<std::uint8_t> used_{platform::largeBlocks()};
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
    std::size_t hashed_ = 0;
    std::size_t strays_ = 0;
    std::size_t expected_ = 0;
};

}  // namespace manager
