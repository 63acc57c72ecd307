#pragma once

// Owned objects keyed by `CPId`, found in constant time and walked in id
// order. Road graphs hold a million links and more; a balanced tree pays a
// cache miss at every level of every lookup, while here a lookup is one hash
// probe and a walk is a pass over one array (sorted again only when keys
// arrived out of order or were removed).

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

struct CPIdHash {
    std::size_t operator()(const base::CPId& id) const {
        std::uint64_t v;
        std::memcpy(&v, id.bytes(), 8);
        v ^= v >> 30;
        v *= 0xBF58476D1CE4E5B9ull;
        v ^= v >> 27;
        v *= 0x94D049BB133111EBull;
        return static_cast<std::size_t>(v ^ (v >> 31));
    }
};

template <class T>
class CPIdMap {
public:
    using Entry = std::pair<base::CPId, std::unique_ptr<T>>;

    T* get(const base::CPId& key) const {
        const auto it = index_.find(key);
        return it == index_.end() ? nullptr : it->second;
    }
    std::size_t count(const base::CPId& key) const { return index_.count(key); }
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
        T* raw = value.get();
        if (!index_.emplace(key, raw).second) return false;
        if (!entries_.empty() && !(entries_.back().first < key)) sorted_ = false;
        entries_.emplace_back(key, std::move(value));
        return true;
    }
    /// Removes every entry for which pred(key, object) holds.
    template <class PRED>
    void removeIf(PRED pred) {
        settle();
        auto keep = entries_.begin();
        for (auto& entry : entries_) {
            if (pred(entry.first, *entry.second)) {
                index_.erase(entry.first);
                entry.second.reset();
            } else {
                *keep++ = std::move(entry);
            }
        }
        entries_.erase(keep, entries_.end());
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
        index_.clear();
        sorted_ = true;
    }
    void reserve(std::size_t n) {
        entries_.reserve(n);
        index_.reserve(n);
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
    void settle() const {
        if (sorted_) return;
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
        sorted_ = true;
    }

    mutable std::vector<Entry> entries_;
    std::unordered_map<base::CPId, T*, CPIdHash> index_;
    mutable bool sorted_ = true;
};

}  // namespace manager
