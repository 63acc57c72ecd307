#pragma once

// A 1-based binary min-heap in one contiguous array that keeps its room
// between uses: the route search pushes and pops a node for nearly every link
// it relaxes, and a step through one array costs fewer instructions than one
// through a table of chunks, and never goes to the allocator once the array
// has grown. Its rules are those of `CPBinaryHeap` to the letter, so that
// equal elements leave in the same order from either.

#include "base/containers/chunked_heap.h"

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace base {

/// after(x, y) is true when x must sit below y. Element 0 of the array is never used; the children of i are 2i
/// and 2i + 1. Track, when given, is told where each element stands, as `CPBinaryHeap` tells it.
template <class T, class After, class Track = SPHeapUntracked>
class CPFlatBinaryHeap {
public:
    explicit CPFlatBinaryHeap(After after = After(), Track track = Track())
        : m_items(1), m_after(after), m_track(track) {}

    bool isEmpty() const { return m_items.size() == 1; }
    std::int32_t getSize() const { return static_cast<std::int32_t>(m_items.size()) - 1; }

    void push(T x) {
        const auto at = static_cast<std::int32_t>(m_items.size());
        m_items.emplace_back();
        siftUp(at, std::move(x));
    }
    /// Takes the top element; an empty heap gives a default element and stays as it is.
    T pop() {
        if (isEmpty()) return T{};
        T top = std::move(m_items[1]);
        const std::int32_t last = getSize();
        // The last element takes the top's place, as a swap of the two would put it.
        T moving = std::move(m_items.back());
        m_items.pop_back();
        if (last > 1) siftDown(1, std::move(moving));
        if constexpr (kTracked) m_track.left(top);
        return top;
    }
    /// Element i + 1 (a 0-based view from outside).
    T& getAt(std::int32_t i) { return m_items[static_cast<std::size_t>(i) + 1]; }
    /// Lets x rise after its cost fell; nothing happens when x is absent. The element found is replaced by x,
    /// which compares equal to it.
    void reprioritize(const T& x) {
        const auto count = static_cast<std::int32_t>(m_items.size());
        if constexpr (kTracked) {
            const std::int32_t i = m_track.indexOf(x);
            if (i > 0 && i < count) siftUp(i, x);
        } else {
            for (std::int32_t i = 1; i < count; ++i) {
                if (m_items[static_cast<std::size_t>(i)] == x) {
                    siftUp(i, x);
                    return;
                }
            }
        }
    }
    /// Empties the heap and keeps its room.
    void clear() { m_items.resize(1); }
    /// Empties the heap; of its room only that of `keep` elements stays.
    void release(std::size_t keep) {
        clear();
        if (m_items.capacity() > keep + 1) {
            std::vector<T> smaller;
            smaller.reserve(keep + 1);
            smaller.resize(1);
            m_items.swap(smaller);
        }
    }

private:
    static constexpr bool kTracked = !std::is_same_v<Track, SPHeapUntracked>;

    void place(std::int32_t i, T&& x) {
        T& slot = m_items[static_cast<std::size_t>(i)];
        slot = std::move(x);
        if constexpr (kTracked) m_track.moved(slot, i);
    }
    // x goes to index i or above it: the parent moves down while it must sit below x.
    void siftUp(std::int32_t i, T x) {
        while (i > 1) {
            const std::int32_t parent = i >> 1;
            if (!m_after(m_items[static_cast<std::size_t>(parent)], x)) break;
            place(i, std::move(m_items[static_cast<std::size_t>(parent)]));
            i = parent;
        }
        place(i, std::move(x));
    }
    // x goes to index i or below it: of two children the right one only when the left must sit below it, and the
    // child rises while x must sit below it.
    void siftDown(std::int32_t i, T x) {
        const std::int32_t last = getSize();
        while (2 * i <= last) {
            std::int32_t c = 2 * i;
            if (c + 1 <= last &&
                m_after(m_items[static_cast<std::size_t>(c)], m_items[static_cast<std::size_t>(c) + 1]))
                ++c;
            if (!m_after(x, m_items[static_cast<std::size_t>(c)])) break;
            place(i, std::move(m_items[static_cast<std::size_t>(c)]));
            i = c;
        }
        place(i, std::move(x));
    }

    std::vector<T> m_items;
    After m_after;
    Track m_track;
};

}  // namespace base
