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
    /// Where an element lies: its chunk and its place in the chunk.
    struct SPSlot {
        std::int32_t chunk;
        std::int32_t offset;
    };
    SPSlot slotOf(std::int32_t i) const {
        const auto u = static_cast<std::uint32_t>(i);
        return {static_cast<std::int32_t>(u / kChunkDivisor), static_cast<std::int32_t>(u % kChunkDivisor)};
    }
    /// The last element's slot; the array must not be empty.
    SPSlot lastSlot() const {
        return m_position > 0 ? SPSlot{m_current, m_position - 1} : SPSlot{m_current - 1, kChunkSize - 1};
    }
    T& at(SPSlot s) { return m_chunks[static_cast<std::size_t>(s.chunk)][s.offset]; }
    const T& at(SPSlot s) const { return m_chunks[static_cast<std::size_t>(s.chunk)][s.offset]; }
    // With an even chunk size, index 100k + o has its double at 2k (2o < 100) or
    // 2k + 1 (2o - 100), and its half at k / 2 with 50 added when k is odd.
    static_assert(kChunkSize % 2 == 0);
    /// The slot of index 2i, for i's slot.
    static SPSlot doubleOf(SPSlot s) {
        const std::int32_t twice = 2 * s.offset;
        return twice >= kChunkSize ? SPSlot{2 * s.chunk + 1, twice - kChunkSize} : SPSlot{2 * s.chunk, twice};
    }
    /// The slot of index i / 2, for i's slot.
    static SPSlot halfOf(SPSlot s) { return {s.chunk >> 1, (s.chunk & 1) * (kChunkSize / 2) + (s.offset >> 1)}; }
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
        siftUp(at, m_items.lastSlot(), std::move(x));
    }
    /// Takes the top element; an empty heap gives a default element and
    /// stays as it is.
    T pop() {
        if (isEmpty()) return T{};
        T top = std::move(m_items.at(kRoot));
        const std::int32_t last = m_items.getCount() - 1;
        // The last element takes the top's place, as a swap of the two would put it.
        T moving = std::move(m_items.at(m_items.lastSlot()));
        m_items.shrink();
        if (last > 1) siftDown(1, kRoot, std::move(moving));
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
            if (i > 0 && i < m_items.getCount()) siftUp(i, m_items.slotOf(i), x);
        } else {
            for (std::int32_t i = 1; i < m_items.getCount(); ++i) {
                if (m_items.getAt(i) == x) {
                    siftUp(i, m_items.slotOf(i), x);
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
    using Items = CPChunkedArray<T>;
    using Slot = typename Items::SPSlot;
    /// Index 1, where the top element lies.
    static constexpr Slot kRoot{0, 1};

    // x goes to index i (lying at slot at) or above it: the parent moves down while it must sit below x. The
    // sift keeps the slot beside the index, so that no step divides by the chunk size.
    void siftUp(std::int32_t i, Slot at, T x) {
        T* hole = &m_items.at(at);
        while (i > 1) {
            at = Items::halfOf(at);
            T* const parent = &m_items.at(at);
            if (!m_after(*parent, x)) break;
            place(*hole, i, std::move(*parent));
            hole = parent;
            i >>= 1;
        }
        place(*hole, i, std::move(x));
    }
    // x goes to index i (lying at slot at) or below it: of two children the
    // right one only when the left must sit below it, and the child rises
    // while x must sit below it. The left child's offset is even and a chunk
    // holds an even number of elements, so the right child lies next to it in
    // the same chunk.
    void siftDown(std::int32_t i, Slot at, T x) {
        const std::int32_t last = m_items.getCount() - 1;
        T* hole = &m_items.at(at);
        while (2 * i <= last) {
            std::int32_t c = 2 * i;
            Slot childAt = Items::doubleOf(at);
            T* child = &m_items.at(childAt);
            if (c + 1 <= last && m_after(child[0], child[1])) {
                ++c;
                ++child;
                ++childAt.offset;
            }
            if (!m_after(x, *child)) break;
            place(*hole, i, std::move(*child));
            hole = child;
            i = c;
            at = childAt;
        }
        place(*hole, i, std::move(x));
    }

    CPChunkedArray<T> m_items;
    After m_after;
    Track m_track;
};

}  // namespace base
