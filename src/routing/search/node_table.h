#pragma once

// Open-addressing hash tables of search nodes with linear probing. Sizes come
// from a fixed list of primes; a table grows to the next size when it is
// three-quarters full, and a removal closes its gap by moving back the
// entries that follow it in their probe run. Keys are hashed byte by byte
// with the one-at-a-time hash.
//
// A search touches a few thousand slots of a table that may have grown to a
// country's size, so the table remembers which slots it filled since it was
// last emptied and empties only those; past a quarter of the table it
// empties the whole.
// A table sized for a country takes megabytes of slots that a search reads
// at random: they come from large blocks, which the system may back with
// large pages, so that the reads miss the address cache less.

#include "platform/os/large_blocks.h"

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <vector>

namespace routing {

/// The first listed prime above the request; requests below 16384 are raised to it.
std::size_t nodeTableSize(std::size_t requested);
/// The listed prime after size; size itself when it is the last.
std::size_t nextNodeTableSize(std::size_t size);

inline std::uint32_t oneAtATimeHash(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < count; ++i) {
        h += bytes[i];
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

/// TRAITS gives `hash(const T*)` and `same(const T*, const T*)` for lookups by
/// an entry, and `hashKey(KEY)`, `matches(const T*, KEY)` for lookups by key.
template <class T, class TRAITS>
class CPNodeTable {
public:
    explicit CPNodeTable(std::size_t requested) : m_slots(nodeTableSize(requested), nullptr, platform::largeBlocks()) {}

    std::size_t size() const { return m_slots.size(); }
    std::size_t count() const { return m_count; }

    template <class KEY>
    T* find(const KEY& key) const {
        return findHashed(key, TRAITS::hashKey(key));
    }
    /// The same, with the key's hash in hand.
    template <class KEY>
    T* findHashed(const KEY& key, std::uint32_t hash) const {
        std::size_t i = hash % m_slots.size();
        while (T* entry = m_slots[i]) {
            if (TRAITS::matches(entry, key)) return entry;
            i = next(i);
        }
        return nullptr;
    }

    /// Whether this very entry is held.
    bool holds(const T* entry) const { return slotOf(entry) != kNone; }

    void insert(T* entry) {
        place(entry);
        if (++m_count * 4 >= m_slots.size() * 3) grow();
    }

    /// Removes this very entry; false when it is not held.
    bool remove(const T* entry) {
        std::size_t hole = slotOf(entry);
        if (hole == kNone) return false;
        m_slots[hole] = nullptr;
        --m_count;
        // Move back the entries of the probe run that the hole would hide.
        std::size_t i = next(hole);
        while (T* moving = m_slots[i]) {
            const std::size_t home = TRAITS::hash(moving) % m_slots.size();
            const bool reachable = hole <= i ? (home <= hole || home > i) : (home <= hole && home > i);
            if (reachable) {
                m_slots[hole] = moving;
                touch(hole);
                m_slots[i] = nullptr;
                hole = i;
            }
            i = next(i);
        }
        return true;
    }

    template <class FN>
    void forEach(FN fn) const {
        for (T* entry : m_slots)
            if (entry) fn(entry);
    }

    void clear() {
        drain([](T*) {});
    }

    /// Hands every entry to fn once and empties the table.
    template <class FN>
    void drain(FN fn) {
        if (m_touchedAll) {
            for (T*& entry : m_slots) {
                if (entry) fn(entry);
                entry = nullptr;
            }
        } else {
            // A slot filled twice is listed twice; the second visit finds it empty.
            for (const std::size_t i : m_touched) {
                if (T* entry = m_slots[i]) fn(entry);
                m_slots[i] = nullptr;
            }
        }
        m_touched.clear();
        m_touchedAll = false;
        m_count = 0;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::size_t next(std::size_t i) const { return i + 1 == m_slots.size() ? 0 : i + 1; }

    std::size_t slotOf(const T* entry) const {
        std::size_t i = TRAITS::hash(entry) % m_slots.size();
        while (const T* held = m_slots[i]) {
            if (TRAITS::same(held, entry)) return i;
            i = next(i);
        }
        return kNone;
    }

    void place(T* entry) {
        std::size_t i = TRAITS::hash(entry) % m_slots.size();
        while (m_slots[i]) i = next(i);
        m_slots[i] = entry;
        touch(i);
    }

    void touch(std::size_t i) {
        if (m_touchedAll) return;
        if (m_touched.size() * 4 >= m_slots.size()) {
            m_touchedAll = true;
            m_touched.clear();
            return;
        }
        m_touched.push_back(i);
    }

    void grow() {
        // At least twice the slots, so that a table that starts small is
        // copied only a few times on its way to a country's size.
        std::size_t bigger = nextNodeTableSize(m_slots.size());
        if (bigger == m_slots.size()) return;
        while (bigger < 2 * m_slots.size() && nextNodeTableSize(bigger) != bigger) bigger = nextNodeTableSize(bigger);
        std::pmr::vector<T*> old(bigger, nullptr, platform::largeBlocks());
        old.swap(m_slots);
        m_touched.clear();
        m_touchedAll = false;
        for (T* entry : old)
            if (entry) place(entry);
    }

    std::pmr::vector<T*> m_slots;
    std::size_t m_count = 0;
    /// The slots filled since the table was last emptied, unless m_touchedAll.
    std::vector<std::size_t> m_touched;
    bool m_touchedAll = false;
};

}  // namespace routing
