#pragma once

// The route search's containers: an array that grows and shrinks one element
// at a time in chunks of 100 without ever moving an element, and a 1-based
// binary min-heap stored in it.

#include <cstdint>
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
    T& getAt(std::int32_t i) { return m_chunks[static_cast<std::size_t>(i / kChunkSize)][i % kChunkSize]; }
    const T& getAt(std::int32_t i) const { return m_chunks[static_cast<std::size_t>(i / kChunkSize)][i % kChunkSize]; }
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

/// A binary min-heap: after(x, y) is true when x must sit below y. Element 0
/// of the storage is never used; the children of i are 2i and 2i + 1. Equal
/// elements leave in an order set by the strict predicate, not by insertion.
template <class T, class After>
class CPBinaryHeap {
public:
    explicit CPBinaryHeap(After after = After()) : m_after(after) { m_items.init(1); }

    bool isEmpty() const { return m_items.getCount() == 1; }
    std::int32_t getSize() const { return m_items.getCount() - 1; }

    void push(const T& x) {
        m_items.grow() = x;
        siftUp(m_items.getCount() - 1);
    }
    /// Takes the top element; an empty heap gives a default element and
    /// stays as it is.
    T pop() {
        if (isEmpty()) return T{};
        T top = m_items.getAt(1);
        const std::int32_t last = m_items.getCount() - 1;
        std::swap(m_items.getAt(1), m_items.getAt(last));
        m_items.shrink();
        siftDown(1);
        return top;
    }
    /// Element i + 1 (a 0-based view from outside).
    T& getAt(std::int32_t i) { return m_items.getAt(i + 1); }
    /// Lets x rise after its cost fell; nothing happens when x is absent.
    void reprioritize(const T& x) {
        for (std::int32_t i = 1; i < m_items.getCount(); ++i) {
            if (m_items.getAt(i) == x) {
                siftUp(i);
                return;
            }
        }
    }
    void clear() {
        m_items.removeAll();
        m_items.init(1);
    }
    std::int32_t getChunkCount() const { return m_items.getChunkCount(); }

private:
    void siftUp(std::int32_t i) {
        while (i > 1) {
            const std::int32_t p = i / 2;
            if (!m_after(m_items.getAt(p), m_items.getAt(i))) return;
            std::swap(m_items.getAt(p), m_items.getAt(i));
            i = p;
        }
    }
    void siftDown(std::int32_t i) {
        const std::int32_t last = m_items.getCount() - 1;
        while (2 * i <= last) {
            std::int32_t c = 2 * i;
            if (c + 1 <= last && m_after(m_items.getAt(c), m_items.getAt(c + 1))) ++c;
            if (!m_after(m_items.getAt(i), m_items.getAt(c))) return;
            std::swap(m_items.getAt(i), m_items.getAt(c));
            i = c;
        }
    }

    CPChunkedArray<T> m_items;
    After m_after;
};

}  // namespace base
