#pragma once

// A set of 32-bit ids for walks that are run again and again: open
// addressing with linear probing in a power-of-two table, and a list of the
// slots in use, so that emptying it costs what was put in rather than the
// size of the table. Zero marks a free slot; the id zero is kept apart.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace base {

class CPIdSet {
public:
    /// Room for about `expected` ids before the table first grows.
    explicit CPIdSet(std::uint32_t expected = 1024) {
        // Twice the ids expected, up to the largest table whose slots a 32-bit index reaches.
        const std::uint64_t wanted = std::min<std::uint64_t>(std::uint64_t{expected} * 2, std::uint64_t{1} << 31);
        std::uint32_t size = 16;
        while (size < wanted) size *= 2;
        resize(size);
    }

    /// Adds the id; true when it was not in the set yet.
    bool insert(std::uint32_t id) {
        if (id == 0) return !std::exchange(m_hasZero, true);
        std::uint32_t i = slotOf(id);
        while (m_slots[i] != 0) {
            if (m_slots[i] == id) return false;
            i = (i + 1) & mask();
        }
        m_slots[i] = id;
        m_used.push_back(i);
        if (m_used.size() * 2 > m_slots.size()) grow();
        return true;
    }

    bool contains(std::uint32_t id) const {
        if (id == 0) return m_hasZero;
        for (std::uint32_t i = slotOf(id); m_slots[i] != 0; i = (i + 1) & mask())
            if (m_slots[i] == id) return true;
        return false;
    }

    std::size_t size() const { return m_used.size() + (m_hasZero ? 1 : 0); }

    /// Empties the set and keeps its table.
    void clear() {
        for (const std::uint32_t i : m_used) m_slots[i] = 0;
        m_used.clear();
        m_hasZero = false;
    }

private:
    std::uint32_t mask() const { return static_cast<std::uint32_t>(m_slots.size() - 1); }
    // Fibonacci hashing, the top bits of the product: ids that differ in any bits land apart.
    std::uint32_t slotOf(std::uint32_t id) const { return (id * 2654435769u) >> m_shift; }

    void resize(std::uint32_t size) {
        m_slots.assign(size, 0);
        m_shift = 32;
        for (std::uint32_t s = size; s > 1; s /= 2) --m_shift;
    }

    void grow() {
        std::vector<std::uint32_t> ids;
        ids.reserve(m_used.size());
        for (const std::uint32_t i : m_used) ids.push_back(m_slots[i]);
        resize(static_cast<std::uint32_t>(m_slots.size() * 2));
        m_used.clear();
        for (const std::uint32_t id : ids) insert(id);
    }

    std::vector<std::uint32_t> m_slots;
    std::vector<std::uint32_t> m_used;
    int m_shift = 32;
    bool m_hasZero = false;
};

}  // namespace base
