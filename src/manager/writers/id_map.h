#pragma once

// Owned objects keyed by `CPId`, found in constant time and walked in id
// order. Road graphs hold a million links and more; a balanced tree pays a
// cache miss at every level of every lookup, while here a lookup probes one
// flat table (linear probing, at most half full) and a walk is a pass over
// one array, sorted again only when keys arrived out of order.

#include "base/containers/ids.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <unordered_map>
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

template <class T>
class CPIdMap {
public:
    using Entry = std::pair<base::CPId, std::unique_ptr<T>>;

    T* get(const base::CPId& key) const {
        if (slots_.empty()) return nullptr;
        for (std::size_t i = CPIdHash()(key) & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (!slot.value) return nullptr;
            if (slot.key == key) return slot.value;
        }
    }
    std::size_t count(const base::CPId& key) const { return get(key) ? 1 : 0; }
    /// Throws std::out_of_range when the key is absent.
    const std::unique_ptr<T>& at(const base::CPId& key) const {
        T* value = get(key);
        if (!value) throw std::out_of_range("no object under this id");
        settle();
        const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                         [](const Entry& e, const base::CPId& k) { return e.first < k; });
        return it->second;
    }
    /// False, and the object is dropped, when the key is present.
    bool insert(const base::CPId& key, std::unique_ptr<T> value) {
        if (!value) return false;
        if (2 * (entries_.size() + 1) > slots_.size()) rehash(slots_.empty() ? 64 : 2 * slots_.size());
        // One probe finds the key or the free slot where it belongs.
        std::size_t i = CPIdHash()(key) & mask_;
        for (; slots_[i].value; i = (i + 1) & mask_)
            if (slots_[i].key == key) return false;
        slots_[i] = {key, value.get()};
        if (!entries_.empty() && !(entries_.back().first < key)) sorted_ = false;
        entries_.emplace_back(key, std::move(value));
        return true;
    }
    /// Removes every entry for which pred(key, object) holds.
    template <class PRED>
    void removeIf(PRED pred) {
        settle();
        auto keep = entries_.begin();
        bool removed = false;
        for (auto& entry : entries_) {
            if (pred(entry.first, *entry.second)) {
                entry.second.reset();
                removed = true;
            } else {
                *keep++ = std::move(entry);
            }
        }
        entries_.erase(keep, entries_.end());
        if (removed) rehash(slots_.size());
    }
    /// Every entry in key order; the map is empty afterwards.
    std::vector<Entry> takeAll() {
        settle();
        std::vector<Entry> all = std::move(entries_);
        clear();
        return all;
    }
    void clear() {
        entries_.clear();
        slots_.clear();
        mask_ = 0;
        sorted_ = true;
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

    void place(const base::CPId& key, T* value) {
        std::size_t i = CPIdHash()(key) & mask_;
        while (slots_[i].value) i = (i + 1) & mask_;
        slots_[i] = {key, value};
    }
    /// Lays the index out again for the entries there are, with `capacity`
    /// slots (a power of two).
    void rehash(std::size_t capacity) {
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        for (const Entry& entry : entries_) place(entry.first, entry.second.get());
    }

    void settle() const {
        if (sorted_) return;
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
        sorted_ = true;
    }

    mutable std::vector<Entry> entries_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    mutable bool sorted_ = true;
};

/// Numbers by `CPId` in one flat table, for numbering a graph; the parts of
/// a standard map's interface that numbering uses.
class CPIdNumberMap {
public:
    using Slot = std::pair<base::CPId, std::uint32_t>;

    void reserve(std::size_t n) {
        std::size_t capacity = 64;
        while (capacity < 2 * n) capacity *= 2;
        if (capacity > slots_.size()) rehash(capacity);
    }
    /// False, and nothing changes, when the key is present.
    bool try_emplace(const base::CPId& key, std::uint32_t value) {
        if (2 * (count_ + 1) > slots_.size()) rehash(slots_.empty() ? 64 : 2 * slots_.size());
        // One probe finds the key or the free slot where it belongs.
        std::size_t i = CPIdHash()(key) & mask_;
        for (; used_[i]; i = (i + 1) & mask_)
            if (slots_[i].first == key) return false;
        slots_[i] = {key, value};
        used_[i] = 1;
        ++count_;
        return true;
    }
    /// Null when absent.
    const Slot* find(const base::CPId& key) const {
        if (slots_.empty()) return nullptr;
        for (std::size_t i = CPIdHash()(key) & mask_;; i = (i + 1) & mask_) {
            if (!used_[i]) return nullptr;
            if (slots_[i].first == key) return &slots_[i];
        }
    }
    const Slot* end() const { return nullptr; }
    std::size_t size() const { return count_; }
    void clear() {
        slots_.clear();
        used_.clear();
        mask_ = 0;
        count_ = 0;
    }

private:
    void place(const base::CPId& key, std::uint32_t value) {
        std::size_t i = CPIdHash()(key) & mask_;
        while (used_[i]) i = (i + 1) & mask_;
        slots_[i] = {key, value};
        used_[i] = 1;
    }
    void rehash(std::size_t capacity) {
        std::vector<Slot> old = std::move(slots_);
        std::vector<std::uint8_t> oldUsed = std::move(used_);
        slots_.assign(capacity, Slot{});
        used_.assign(capacity, 0);
        mask_ = capacity - 1;
        for (std::size_t i = 0; i < old.size(); ++i)
            if (oldUsed[i]) place(old[i].first, old[i].second);
    }

    std::vector<Slot> slots_;
    std::vector<std::uint8_t> used_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

}  // namespace manager
