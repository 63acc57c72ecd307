#pragma once

// A hash set of object pointers with open addressing, linear probing, prime
// table sizes and backward-shift removal (no tombstones). The set hashes a
// key taken from each object by `KeyOf`; it owns the objects only where an
// operation says it deletes them.

#include "base/containers/hash.h"
#include "base/memory/mapped_block.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace base {

/// The table size for a requested number of elements: the first listed prime
/// strictly above it (the largest when none is).
std::uint32_t hashSetSlotCount(std::uint32_t requested);

/// KeyOf: a functor giving the key of an object, a trivially copyable value
/// hashed by its bytes in memory order and compared with ==.
template <class T, class KeyOf>
class CPHashSet {
public:
    using Key = std::invoke_result_t<KeyOf, const T&>;
    static_assert(std::is_trivially_copyable_v<Key>);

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
    ~CPHashSet() { freeTable(m_slots); }

    std::uint32_t getCount() const { return m_count; }
    std::uint32_t getSlotCount() const { return m_slotCount; }

    /// Stores x, which must not be in the set yet; grows at three quarters.
    void insert(T* x) {
        if (m_count + 1 >= m_slotCount) throw std::length_error("hash set is full");
        std::uint32_t i = home(keyOf(x));
        while (m_slots[i]) i = next(i);
        m_slots[i] = x;
        ++m_count;
        if (static_cast<std::uint64_t>(m_count) * 4 >= static_cast<std::uint64_t>(m_slotCount) * 3) grow();
    }
    /// True when this very object is stored.
    bool contains(const T* x) const { return slotOf(x) != kNone; }
    /// The stored object with the key, or null.
    T* find(const Key& key) const {
        for (std::uint32_t i = home(key); m_slots[i]; i = next(i))
            if (keyOf(m_slots[i]) == key) return m_slots[i];
        return nullptr;
    }
    /// Takes x out (deleting it when asked); an absent x changes nothing.
    void remove(T* x, bool deleteObject) {
        const std::uint32_t at = slotOf(x);
        if (at == kNone) return;
        if (deleteObject) delete x;
        removeSlot(at);
    }
    void removeByKey(const Key& key) {
        if (T* x = find(key)) remove(x, false);
    }
    void removeAllAndDelete() {
        if (m_count == 0) return;
        for (std::uint32_t i = 0; i < m_slotCount; ++i) {
            delete m_slots[i];
            m_slots[i] = nullptr;
        }
        m_count = 0;
    }
    /// Empties the set without deleting anything.
    void reset() {
        std::memset(static_cast<void*>(m_slots), 0, sizeof(T*) * m_slotCount);
        m_count = 0;
    }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    std::uint32_t request(std::uint32_t n) const { return m_minimum && n < 16384 ? 16384 : n; }
    Key keyOf(const T* x) const { return m_keyOf(*x); }
    std::uint32_t home(const Key& key) const { return hashOneAtATime(&key, sizeof(Key)) % m_slotCount; }
    std::uint32_t next(std::uint32_t i) const { return i + 1 == m_slotCount ? 0 : i + 1; }

    std::uint32_t slotOf(const T* x) const {
        for (std::uint32_t i = home(keyOf(x)); m_slots[i]; i = next(i))
            if (m_slots[i] == x) return i;
        return kNone;
    }
    void removeSlot(std::uint32_t a) {
        m_slots[a] = nullptr;
        --m_count;
        for (std::uint32_t i = next(a); m_slots[i]; i = next(i)) {
            const std::uint32_t h = home(keyOf(m_slots[i]));
            const bool stays = i > a ? (a < h && h <= i) : (h > a || h <= i);
            if (stays) continue;
            m_slots[a] = m_slots[i];
            m_slots[i] = nullptr;
            a = i;
        }
    }
    void grow() {
        const std::uint32_t bigger = hashSetSlotCount(m_slotCount);
        if (bigger <= m_slotCount) return;  // already the largest table
        T** old = m_slots;
        const std::uint32_t oldCount = m_slotCount;
        m_slots = allocTable(bigger);
        m_slotCount = bigger;
        m_count = 0;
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
    bool m_minimum;
    bool m_mapped;
    KeyOf m_keyOf;
};

}  // namespace base
