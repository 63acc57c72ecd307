#pragma once

// Objects keyed by `CPId`, found in constant time and walked in id order;
// the map refers to them and their owner keeps them. Road graphs hold a
// million links and more; a balanced tree pays a cache miss at every level of
// every lookup, while here a counted id is looked up in a direct table and
// any other probes one flat table (linear probing, at most half full). A walk
// is a pass over the direct table, merged with the few other ids, which are
// sorted again only when they arrived out of order.

#include "base/containers/ids.h"
#include "platform/os/large_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory_resource>
#include <stdexcept>
#include <type_traits>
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

/// The id whose `asInt64` is the value.
inline base::CPId idOf(std::int64_t value) {
    const auto v = static_cast<std::uint64_t>(value);
    return base::CPId(static_cast<std::uint8_t>(v), static_cast<std::uint32_t>(v >> 8),
                      static_cast<std::uint8_t>(v >> 40), static_cast<std::uint16_t>(v >> 48));
}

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
    /// Makes room for the widest table that `held` ids keep dense, so that
    /// the table does not move as it widens: a table that grows by doubling
    /// leaves behind blocks it has filled.
    void reserve(std::size_t held) { table_.reserve(kSpread * (held + 1) + kSlack); }
    /// The slots of the table as they stand, and the id of each.
    class View {
    public:
        View() = default;
        explicit View(const CPDenseIdRun& run)
            : slots_(run.table_.data()), size_(run.table_.size()), run_(run.run_), base_(run.base_) {}
        std::size_t size() const { return size_; }
        const V& at(std::size_t offset) const { return slots_[offset]; }
        /// The `asInt64` of the id of a slot, which orders the ids.
        std::int64_t keyValueAt(std::size_t offset) const {
            return static_cast<std::int64_t>(run_ | std::uint64_t{base_ + static_cast<std::uint32_t>(offset)} << 8);
        }

    private:
        const V* slots_ = nullptr;
        std::size_t size_ = 0;
        std::uint64_t run_ = 0;
        std::uint32_t base_ = 0;
    };
    std::size_t size() const { return table_.size(); }
    V& at(std::size_t offset) { return table_[offset]; }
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

/// Objects by `CPId`. Counted ids live in the direct table alone, which a
/// walk reads in id order; other ids are hashed and also kept in a list that
/// is sorted when walked. A walk merges the two, so that the map costs a
/// pointer for each counted id and no copy of its key.
template <class T>
class CPIdMap {
public:
    using Entry = std::pair<base::CPId, T*>;

    /// Visits the entries in key order; `forEach` does the same in a tighter
    /// loop. Adding to the map or removing from it ends every walk over it.
    class Walk {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        Walk() = default;
        const Entry& operator*() const { return current_; }
        const Entry* operator->() const { return &current_; }
        Walk& operator++() {
            if (fromTable_) {
                ++slot_;
            } else {
                ++other_;
                nextOther();
            }
            find();
            return *this;
        }
        Walk operator++(int) {
            Walk before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Walk& a, const Walk& b) { return a.slot_ == b.slot_ && a.other_ == b.other_; }

    private:
        friend class CPIdMap;
        Walk(const CPIdMap& map, std::size_t slot, std::size_t other)
            : table_(map.dense_),
              others_(map.others_.data()),
              otherCount_(map.others_.size()),
              slot_(slot),
              other_(other) {
            nextOther();
            find();
        }
        void nextOther() {
            if (other_ < otherCount_) otherKey_ = others_[other_].first.asInt64();
        }
        /// Moves to the lower of the next counted and the next hashed entry.
        void find() {
            while (slot_ < table_.size() && !table_.at(slot_)) ++slot_;
            const bool others = other_ < otherCount_;
            if (slot_ < table_.size()) {
                const std::int64_t key = table_.keyValueAt(slot_);
                if (!others || key < otherKey_) {
                    current_.first = idOf(key);
                    current_.second = table_.at(slot_);
                    fromTable_ = true;
                    return;
                }
            }
            if (others) {
                current_ = others_[other_];
                fromTable_ = false;
            }
        }

        typename CPDenseIdRun<T*>::View table_;
        const Entry* others_ = nullptr;
        std::size_t otherCount_ = 0;
        std::size_t slot_ = 0;
        std::size_t other_ = 0;
        std::int64_t otherKey_ = 0;
        bool fromTable_ = false;
        Entry current_{};
    };

    T* get(const base::CPId& key) const {
        if (T* const* direct = dense_.slot(key); direct && (*direct || strays_ == 0)) return *direct;
        return slots_.empty() ? nullptr : getHashed(key);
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
        if (T** direct = dense_.claim(key, count_)) {
            *direct = value;
        } else {
            hash(key, value);
            const bool inOrder = others_.empty() || others_.back().first < key;
            others_.emplace_back(key, value);
            if (inOrder && ordered_ + 1 == others_.size()) ordered_ = others_.size();
        }
        ++count_;
        return true;
    }
    /// Calls f(key, object) for every entry in key order. When f answers
    /// false the walk stops there, and so answers false too.
    template <class F>
    bool forEach(F f) const {
        return walk([&](const base::CPId& key, T* value, std::size_t, std::size_t) {
            if constexpr (std::is_void_v<std::invoke_result_t<F&, const base::CPId&, T*>>) {
                f(key, value);
                return true;
            } else {
                return static_cast<bool>(f(key, value));
            }
        });
    }
    /// Removes every entry for which pred(key, object) holds; pred sees the
    /// entries in key order.
    template <class PRED>
    void removeIf(PRED pred) {
        bool removedOther = false;
        walk([&](const base::CPId& key, T* value, std::size_t slot, std::size_t other) {
            if (!pred(key, *value)) return true;
            if (other == kFromTable)
                dense_.at(slot) = nullptr;
            else
                others_[other].second = nullptr, removedOther = true;
            --count_;
            return true;
        });
        if (!removedOther) return;
        others_.erase(std::remove_if(others_.begin(), others_.end(), [](const Entry& e) { return !e.second; }),
                      others_.end());
        ordered_ = others_.size();
        slots_.clear();
        mask_ = 0;
        hashed_ = 0;
        strays_ = 0;
        for (const Entry& entry : others_) hash(entry.first, entry.second);
    }
    /// Every entry in key order; the map is empty afterwards.
    std::pmr::vector<Entry> takeAll() {
        std::pmr::vector<Entry> all{platform::largeBlocks()};
        all.reserve(count_);
        for (const Entry& entry : *this) all.push_back(entry);
        clear();
        return all;
    }
    void clear() {
        dense_.clear();
        others_.clear();
        slots_.clear();
        mask_ = 0;
        hashed_ = 0;
        strays_ = 0;
        ordered_ = 0;
        count_ = 0;
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    Walk begin() const {
        settle();
        return Walk(*this, 0, 0);
    }
    Walk end() const { return Walk(*this, dense_.size(), others_.size()); }

private:
    /// An open-addressing slot; a null value marks it free.
    struct Slot {
        base::CPId key;
        T* value = nullptr;
    };
    static constexpr std::size_t kFromTable = ~std::size_t{0};

    /// The merge of the direct table and the hashed entries, in key order:
    /// step(key, object, slot, kFromTable) for an entry of the table,
    /// step(key, object, 0, index) for the hashed entry of that index.
    template <class STEP>
    bool walk(STEP step) const {
        settle();
        const typename CPDenseIdRun<T*>::View table(dense_);
        const Entry* others = others_.data();
        const std::size_t otherCount = others_.size();
        std::size_t j = 0;
        for (std::size_t i = 0; i < table.size(); ++i) {
            T* value = table.at(i);
            if (!value) continue;
            const std::int64_t key = table.keyValueAt(i);
            for (; j < otherCount && others[j].first.asInt64() < key; ++j)
                if (!step(others[j].first, others[j].second, 0, j)) return false;
            if (!step(idOf(key), value, i, kFromTable)) return false;
        }
        for (; j < otherCount; ++j)
            if (!step(others[j].first, others[j].second, 0, j)) return false;
        return true;
    }

    T* getHashed(const base::CPId& key) const {
        for (std::size_t i = CPIdHash()(key) & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (!slot.value) return nullptr;
            if (slot.key == key) return slot.value;
        }
    }
    /// Enters a key that is not there yet into the hash table.
    void hash(const base::CPId& key, T* value) {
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

    /// Puts the hashed entries in key order. Only those that came out of
    /// order are sorted, then merged with the ordered run before them: a
    /// producer that adds a few stragglers to many ordered ids pays for the
    /// stragglers.
    void settle() const {
        if (ordered_ == others_.size()) return;
        const auto byKey = [](const Entry& a, const Entry& b) { return a.first < b.first; };
        const auto middle = others_.begin() + static_cast<std::ptrdiff_t>(ordered_);
        std::sort(middle, others_.end(), byKey);
        if (ordered_ > 0 && byKey(*middle, *(middle - 1)))
            std::inplace_merge(others_.begin(), middle, others_.end(), byKey);
        ordered_ = others_.size();
    }

    CPDenseIdRun<T*> dense_{nullptr};
    /// The entries that are not in the direct table.
    mutable std::pmr::vector<Entry> others_{platform::largeBlocks()};
    std::pmr::vector<Slot> slots_{platform::largeBlocks()};
    std::size_t mask_ = 0;
    std::size_t hashed_ = 0;
    /// Keys of the dense run that live in the hash table, because they lay
    /// too far out when they came.
    std::size_t strays_ = 0;
    /// How many leading entries of `others_` are known to be in key order.
    mutable std::size_t ordered_ = 0;
    std::size_t count_ = 0;
};

/// Numbers by `CPId`, for numbering a graph and translating ids: a dense run
/// for ids that come counted, one flat hash table for the others.
class CPIdNumberMap {
public:
    /// Makes room for `n` numbers.
    void reserve(std::size_t n) {
        expected_ = n;
        dense_.reserve(n);
    }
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
