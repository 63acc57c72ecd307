#pragma once

// A hash set of object pointers with open addressing, linear probing, prime
// table sizes and backward-shift removal (no tombstones). The set hashes a
// key taken from each object by `KeyOf`; it owns the objects only where an
// operation says it deletes them.

#include "base/containers/hash.h"
#include "base/memory/mapped_block.h"

#include <concepts>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace base {

/// The table size for a requested number of elements: the first listed prime
/// strictly above it (the largest when none is).
std::uint32_t hashSetSlotCount(std::uint32_t requested);

/// KeyOf: a functor giving the key of an object, a trivially copyable value
/// hashed by its bytes in memory order and compared with ==. It may also give
/// `hashOf(const T&)`, the hash of the object's key kept in the object, which
/// spares hashing the key again on every visit, and a static `hashKey(Key)`,
/// which then hashes every key of the set in place of the byte hash: a set
/// whose keys are plain numbers may take a cheaper hash so.
template <class T, class KeyOf>
class CPHashSet {
public:
    using Key = std::invoke_result_t<KeyOf, const T&>;
    static_assert(std::is_trivially_copyable_v<Key>);
    static constexpr bool kOwnHash = requires(const Key& key) {
        { KeyOf::hashKey(key) } -> std::convertible_to<std::uint32_t>;
    };

    /// The hash of a key, as `findHashed` takes it.
    static std::uint32_t hashOfKey(const Key& key) {
        if constexpr (kOwnHash) {
            return KeyOf::hashKey(key);
        } else {
            return hashOneAtATime(&key, sizeof(Key));
        }
    }

    /// With `withMinimum`, requests below 16384 are raised to 16384. With
    /// `mappedTable` the tables come from the mapped blocks instead of the
    /// heap, for the large sets of the path search.
    explicit CPHashSet(std::uint32_t n, bool withMinimum = false, bool mappedTable = false, KeyOf keyOf = KeyOf())
        : m_minimum(withMinimum), m_mapped(mappedTable), m_keyOf(keyOf) {
        m_slotCount = hashSetSlotCount(request(n));
        m_slots = allocTable(m_slotCount);
    }
    CPHashSet(const CPHashSet&) = delete;
    CPHashSet& operator=(const CPHashSet&) = delete;
    /// The two sets trade tables: the other releases this one's old table when it goes.
    CPHashSet& operator=(CPHashSet&& other) noexcept {
        std::swap(m_slots, other.m_slots);
        std::swap(m_slotCount, other.m_slotCount);
        std::swap(m_count, other.m_count);
        std::swap(m_touched, other.m_touched);
        std::swap(m_touchedAll, other.m_touchedAll);
        std::swap(m_minimum, other.m_minimum);
        std::swap(m_mapped, other.m_mapped);
        std::swap(m_keyOf, other.m_keyOf);
        return *this;
    }
    ~CPHashSet() { freeTable(m_slots); }

    std::uint32_t getCount() const { return m_count; }
    std::uint32_t getSlotCount() const { return m_slotCount; }

    /// Stores x, which must not be in the set yet; grows at three quarters.
    void insert(T* x) {
        if (m_count + 1 >= m_slotCount) throw std::length_error("hash set is full");
        place(x);
        ++m_count;
        if (static_cast<std::uint64_t>(m_count) * 4 >= static_cast<std::uint64_t>(m_slotCount) * 3) grow();
    }
    /// True when this very object is stored.
    bool contains(const T* x) const { return slotOf(x) != kNone; }
    /// The stored object with the key, or null.
    T* find(const Key& key) const { return findHashed(key, hashOfKey(key)); }
    /// The same, with the key's hash (`hashOfKey`) in hand.
    T* findHashed(const Key& key, std::uint32_t hash) const {
        for (std::uint32_t i = hash % m_slotCount; m_slots[i]; i = next(i))
            if (keyOf(m_slots[i]) == key) return m_slots[i];
        return nullptr;
    }
    /// The same; where the key is absent, emptySlot is where `insertInto` then stores an object of that key and
    /// hash, as long as the set does not change in between.
    T* findHashed(const Key& key, std::uint32_t hash, std::uint32_t* emptySlot) const {
        std::uint32_t i = hash % m_slotCount;
        for (; m_slots[i]; i = next(i))
            if (keyOf(m_slots[i]) == key) return m_slots[i];
        *emptySlot = i;
        return nullptr;
    }
    /// `insert` into the slot that `findHashed` found empty for x's key, which saves searching for it again.
    void insertInto(T* x, std::uint32_t emptySlot) {
        if (m_count + 1 >= m_slotCount) throw std::length_error("hash set is full");
        m_slots[emptySlot] = x;
        touch(emptySlot);
        ++m_count;
        if (static_cast<std::uint64_t>(m_count) * 4 >= static_cast<std::uint64_t>(m_slotCount) * 3) grow();
    }
    /// Takes x out (deleting it when asked); an absent x changes nothing.
    /// True when x was stored.
    bool remove(T* x, bool deleteObject) {
        const std::uint32_t at = slotOf(x);
        if (at == kNone) return false;
        if (deleteObject) delete x;
        removeSlot(at);
        return true;
    }
    void removeByKey(const Key& key) {
        if (T* x = find(key)) remove(x, false);
    }
    void removeAllAndDelete() {
        drain([](T* x) { delete x; });
    }
    /// Empties the set without deleting anything.
    void reset() {
        drain([](T*) {});
    }
    /// Hands every stored object to fn once and empties the set.
    template <class Fn>
    void drain(Fn fn) {
        if (m_count == 0 && m_touched.empty() && !m_touchedAll) return;
        if (m_touchedAll) {
            for (std::uint32_t i = 0; i < m_slotCount; ++i) {
                if (T* x = m_slots[i]) fn(x);
                m_slots[i] = nullptr;
            }
        } else {
            // A slot filled twice is listed twice; the second visit finds it empty.
            for (const std::uint32_t i : m_touched) {
                if (T* x = m_slots[i]) fn(x);
                m_slots[i] = nullptr;
            }
        }
        m_touched.clear();
        m_touchedAll = false;
        m_count = 0;
    }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static constexpr bool kHashKept = requires(const KeyOf& k, const T& x) {
        { k.hashOf(x) } -> std::convertible_to<std::uint32_t>;
    };

    std::uint32_t request(std::uint32_t n) const { return m_minimum && n < 16384 ? 16384 : n; }
    Key keyOf(const T* x) const { return m_keyOf(*x); }
    std::uint32_t home(const T* x) const {
        if constexpr (kHashKept) {
            return static_cast<std::uint32_t>(m_keyOf.hashOf(*x)) % m_slotCount;
        } else {
            return hashOfKey(keyOf(x)) % m_slotCount;
        }
    }
    std::uint32_t next(std::uint32_t i) const { return i + 1 == m_slotCount ? 0 : i + 1; }

    std::uint32_t slotOf(const T* x) const {
        for (std::uint32_t i = home(x); m_slots[i]; i = next(i))
            if (m_slots[i] == x) return i;
        return kNone;
    }
    void place(T* x) {
        std::uint32_t i = home(x);
        while (m_slots[i]) i = next(i);
        m_slots[i] = x;
        touch(i);
    }
    void removeSlot(std::uint32_t a) {
        m_slots[a] = nullptr;
        --m_count;
        for (std::uint32_t i = next(a); m_slots[i]; i = next(i)) {
            const std::uint32_t h = home(m_slots[i]);
            const bool stays = i > a ? (a < h && h <= i) : (h > a || h <= i);
            if (stays) continue;
            m_slots[a] = m_slots[i];
            touch(a);
            m_slots[i] = nullptr;
            a = i;
        }
    }
    // A search fills a few thousand slots of a table that may have grown to a
    // country's size: the set lists the slots it filled since it was last
    // emptied, so that emptying visits only those, until a quarter of the
    // table has been listed.
    void touch(std::uint32_t i) {
        if (m_touchedAll) return;
        if (static_cast<std::uint64_t>(m_touched.size()) * 4 >= m_slotCount) {
            m_touchedAll = true;
            m_touched.clear();
            return;
        }
        m_touched.push_back(i);
    }
    void grow() {
        const std::uint32_t bigger = hashSetSlotCount(m_slotCount);
        if (bigger <= m_slotCount) return;  // already the largest table
        T** old = m_slots;
        const std::uint32_t oldCount = m_slotCount;
        m_slots = allocTable(bigger);
        m_slotCount = bigger;
        m_count = 0;
        m_touched.clear();
        m_touchedAll = false;
        for (std::uint32_t i = 0; i < oldCount; ++i)
            if (old[i]) insert(old[i]);
        freeTable(old);
    }

    // A zeroed table of n slots.
    T** allocTable(std::uint32_t n) const {
        if (!m_mapped) return new T*[n]();
        const std::uint64_t bytes = std::uint64_t{n} * sizeof(T*);
        void* block = bytes <= UINT32_MAX ? allocMappedBlock(static_cast<std::uint32_t>(bytes)) : nullptr;
        if (!block) throw std::bad_alloc();
        return static_cast<T**>(block);  // mapped memory starts zeroed
    }
    void freeTable(T** table) const {
        if (m_mapped) {
            freeMappedBlock(table);
        } else {
            delete[] table;
        }
    }

    T** m_slots = nullptr;
    std::uint32_t m_slotCount = 0;
    std::uint32_t m_count = 0;
    /// The slots filled since the set was last emptied, unless m_touchedAll.
    std::vector<std::uint32_t> m_touched;
    bool m_touchedAll = false;
    bool m_minimum;
    bool m_mapped;
    KeyOf m_keyOf;
};

}  // namespace base
