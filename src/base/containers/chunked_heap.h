#pragma once

// The route search's containers: an array that grows and shrinks one element
// at a time in chunks of 100 without ever moving an element, and a 1-based
// binary min-heap stored in it.

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace base {

template <class T>
class CPChunkedArray {
public:
    static constexpr std::int32_t kChunkSize = 100;
    static constexpr std::int32_t kInitialChunks = 1000;

    CPChunkedArray() : m_chunks(kInitialChunks, nullptr) {}
    CPChunkedArray(const CPChunkedArray&) = delete;
    CPChunkedArray& operator=(const CPChunkedArray&) = delete;
    ~CPChunkedArray() { releaseChunks(); }

    /// Holds n elements of unspecified content afterwards.
    void init(std::int32_t n) {
        releaseChunks();
        if (n < 0) n = 0;
        m_current = n / kChunkSize;
        m_position = n % kChunkSize;
        if (static_cast<std::size_t>(m_current) >= m_chunks.size())
            m_chunks.resize(static_cast<std::size_t>(m_current) + 1, nullptr);
        for (std::int32_t k = 0; k <= m_current; ++k) m_chunks[static_cast<std::size_t>(k)] = new T[kChunkSize];
    }
    /// The slot that becomes the last element. The next chunk is made as soon
    /// as one fills; past the first 1000 chunks the chunk table grows.
    T& grow() {
        T& slot = m_chunks[static_cast<std::size_t>(m_current)][m_position];
        if (++m_position == kChunkSize) {
            m_position = 0;
            ++m_current;
            if (static_cast<std::size_t>(m_current) == m_chunks.size()) m_chunks.resize(m_chunks.size() * 2, nullptr);
            m_chunks[static_cast<std::size_t>(m_current)] = new T[kChunkSize];
        }
        return slot;
    }
    /// Drops the last element; a chunk left empty is released.
    void shrink() {
        if (getCount() == 0) return;
        if (--m_position < 0) {
            m_position = kChunkSize - 1;
            delete[] m_chunks[static_cast<std::size_t>(m_current)];
            m_chunks[static_cast<std::size_t>(m_current)] = nullptr;
            --m_current;
        }
    }
    // Indices are never negative: unsigned division by the chunk size is a multiply and a shift.
    T& getAt(std::int32_t i) {
        const auto u = static_cast<std::uint32_t>(i);
        return m_chunks[u / kChunkDivisor][u % kChunkDivisor];
    }
    const T& getAt(std::int32_t i) const {
        const auto u = static_cast<std::uint32_t>(i);
        return m_chunks[u / kChunkDivisor][u % kChunkDivisor];
    }
    std::int32_t getCount() const { return m_current * kChunkSize + m_position; }
    /// Number of chunks held.
    std::int32_t getChunkCount() const {
        std::int32_t n = 0;
        for (T* chunk : m_chunks) n += chunk ? 1 : 0;
        return n;
    }
    /// Releases every chunk; `init` must follow before use.
    void removeAll() {
        releaseChunks();
        m_position = 0;
        m_current = 0;
    }

private:
    static constexpr std::uint32_t kChunkDivisor = kChunkSize;

    void releaseChunks() {
        for (T*& chunk : m_chunks) {
            delete[] chunk;
            chunk = nullptr;
        }
    }

    std::vector<T*> m_chunks;
    std::int32_t m_position = 0;
    std::int32_t m_current = 0;
};

/// Where a heap tells nothing to its elements: `reprioritize` searches for the element.
struct SPHeapUntracked {};

/// A binary min-heap: after(x, y) is true when x must sit below y. Element 0
/// of the storage is never used; the children of i are 2i and 2i + 1. Equal
/// elements leave in an order set by the strict predicate, not by insertion.
///
/// Track, when given, is told where each element stands: `moved(x, i)` when
/// x comes to rest at index i, `left(x)` when it leaves by `pop`; and
/// `indexOf(x)` answers the index last told, 0 when x is not in the heap. It
/// spares `reprioritize` its search. A sift moves the element being placed
/// along in hand rather than swapping it step by step: the elements end where
/// the swaps would leave them, and each is stored once.
template <class T, class After, class Track = SPHeapUntracked>
class CPBinaryHeap {
public:
    explicit CPBinaryHeap(After after = After(), Track track = Track()) : m_after(after), m_track(track) {
        m_items.init(1);
    }

    bool isEmpty() const { return m_items.getCount() == 1; }
    std::int32_t getSize() const { return m_items.getCount() - 1; }

    void push(T x) {
        const std::int32_t at = m_items.getCount();
        m_items.grow();
        siftUp(at, std::move(x));
    }
    /// Takes the top element; an empty heap gives a default element and
    /// stays as it is.
    T pop() {
        if (isEmpty()) return T{};
        T top = std::move(m_items.getAt(1));
        const std::int32_t last = m_items.getCount() - 1;
        // The last element takes the top's place, as a swap of the two would put it.
        T moving = std::move(m_items.getAt(last));
        m_items.shrink();
        if (last > 1) siftDown(1, std::move(moving));
        if constexpr (kTracked) m_track.left(top);
        return top;
    }
    /// Element i + 1 (a 0-based view from outside).
    T& getAt(std::int32_t i) { return m_items.getAt(i + 1); }
    /// Lets x rise after its cost fell; nothing happens when x is absent. The
    /// element found is replaced by x, which compares equal to it.
    void reprioritize(const T& x) {
        if constexpr (kTracked) {
            const std::int32_t i = m_track.indexOf(x);
            if (i > 0 && i < m_items.getCount()) siftUp(i, x);
        } else {
            for (std::int32_t i = 1; i < m_items.getCount(); ++i) {
                if (m_items.getAt(i) == x) {
                    siftUp(i, x);
                    return;
                }
            }
        }
    }
    void clear() {
        m_items.removeAll();
        m_items.init(1);
    }
    std::int32_t getChunkCount() const { return m_items.getChunkCount(); }

private:
    static constexpr bool kTracked = !std::is_same_v<Track, SPHeapUntracked>;

    void place(T& slot, std::int32_t i, T&& x) {
        slot = std::move(x);
        if constexpr (kTracked) m_track.moved(slot, i);
    }
    // x goes to index i or above it: the parent moves down while it must sit below x.
    void siftUp(std::int32_t i, T x) {
        T* hole = &m_items.getAt(i);
        while (i > 1) {
            const std::int32_t p = i / 2;
            T* const parent = &m_items.getAt(p);
            if (!m_after(*parent, x)) break;
            place(*hole, i, std::move(*parent));
            hole = parent;
            i = p;
        }
        place(*hole, i, std::move(x));
    }
    // x goes to index i or below it: of two children the right one only when
    // the left must sit below it, and the child rises while x must sit below it.
    // The left child's index is even and a chunk holds an even number of
    // elements, so the right child lies next to it in the same chunk.
    static_assert(CPChunkedArray<T>::kChunkSize % 2 == 0);
    void siftDown(std::int32_t i, T x) {
        const std::int32_t last = m_items.getCount() - 1;
        T* hole = &m_items.getAt(i);
        while (2 * i <= last) {
            std::int32_t c = 2 * i;
            T* child = &m_items.getAt(c);
            if (c + 1 <= last && m_after(child[0], child[1])) {
                ++c;
                ++child;
            }
            if (!m_after(x, *child)) break;
            place(*hole, i, std::move(*child));
            hole = child;
            i = c;
        }
        place(*hole, i, std::move(x));
    }

    CPChunkedArray<T> m_items;
    After m_after;
    Track m_track;
};

}  // namespace base
