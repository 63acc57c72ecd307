#pragma once

// Reusable raw work buffers that an object keeps between calls, so that
// repeated conversions and decodings do not allocate each time. They only
// guarantee room: nothing is constructed, and nothing tracks how much of the
// room is in use.

#include "base/containers/ids.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace base {

template <class TYPE>
class CPScratchBuffer {
    static_assert(std::is_trivially_copyable_v<TYPE>, "a scratch buffer holds raw values");

public:
    CPScratchBuffer() = default;
    CPScratchBuffer(const CPScratchBuffer&) = delete;
    CPScratchBuffer& operator=(const CPScratchBuffer&) = delete;
    ~CPScratchBuffer() { clear(); }

    /// A buffer of at least n elements. A request within the capacity keeps
    /// the buffer and its contents; a larger one replaces the buffer and its
    /// contents are lost.
    TYPE* reserve(std::int32_t n) {
        if (n <= m_capacity) return m_buffer;
        clear();
        m_buffer = allocate(n);
        m_capacity = n;
        return m_buffer;
    }
    /// Adds room for n more elements, keeping the contents.
    TYPE* grow(std::int32_t n) {
        if (n <= 0) return m_buffer;
        if (m_capacity == 0) return reserve(n);
        const std::int64_t total = static_cast<std::int64_t>(m_capacity) + n;
        if (total > INT32_MAX) throw std::bad_alloc();
        TYPE* bigger = allocate(static_cast<std::int32_t>(total));
        std::memcpy(static_cast<void*>(bigger), m_buffer, sizeof(TYPE) * static_cast<std::size_t>(m_capacity));
        std::free(m_buffer);
        m_buffer = bigger;
        m_capacity = static_cast<std::int32_t>(total);
        return m_buffer;
    }
    void clear() {
        std::free(m_buffer);
        m_buffer = nullptr;
        m_capacity = 0;
    }

    TYPE* get() const { return m_buffer; }
    std::int32_t getCapacity() const { return m_capacity; }

private:
    static TYPE* allocate(std::int32_t n) {
        void* p = std::malloc(sizeof(TYPE) * static_cast<std::size_t>(n));
        if (!p) throw std::bad_alloc();
        return static_cast<TYPE*>(p);
    }

    TYPE* m_buffer = nullptr;
    std::int32_t m_capacity = 0;
};

/// Step in which a web reply's buffer grows while it is read.
inline constexpr std::int32_t kReplyGrowStep = 4096;

/// Grows a reply buffer (from array new, null before the first read) to
/// used + 4096 bytes, keeping its first `used` bytes. Returns the new
/// capacity, or -1 for a negative `used` (nothing changes).
std::int32_t growReply(std::int32_t used, std::uint8_t*& buffer);

/// A preallocated store of points cut into runs: each run is a stretch of
/// consecutive points, found again by the index of its first point.
class CPScreenPointCache {
public:
    explicit CPScreenPointCache(std::int32_t capacity);
    ~CPScreenPointCache();
    CPScreenPointCache(const CPScreenPointCache&) = delete;
    CPScreenPointCache& operator=(const CPScreenPointCache&) = delete;

    /// Room for n points, or null when they do not fit (nothing changes).
    SPIntPoint* allocateRun(std::int32_t n, std::int32_t& index);
    /// The points of the run that starts at index and their count; null for
    /// an index that starts no run handed out.
    SPIntPoint* getRun(std::int32_t index, std::int32_t& length) const;
    /// Forgets every run.
    void reset() { m_used = 0; }

    std::int32_t getCapacity() const { return m_capacity; }
    std::int32_t getUsed() const { return m_used; }

private:
    SPIntPoint* m_points;
    std::int32_t* m_lengths;
    std::int32_t m_capacity;
    std::int32_t m_used = 0;
};

}  // namespace base
