/*
 * Grows a reply buffer by copying it into a larger array, and cuts one fixed point array into
 * runs, storing each run's length at the index of its first point.
 */
#include "base/memory/scratch_buffer.h"

namespace base {

std::int32_t growReply(std::int32_t used, std::uint8_t*& buffer) {
    if (used < 0 || used > INT32_MAX - kReplyGrowStep) return -1;
    const std::int32_t capacity = used + kReplyGrowStep;
    auto* bigger = new std::uint8_t[static_cast<std::size_t>(capacity)];
    if (buffer) {
        std::memcpy(bigger, buffer, static_cast<std::size_t>(used));
        delete[] buffer;
    }
    buffer = bigger;
    return capacity;
}

CPScreenPointCache::CPScreenPointCache(std::int32_t capacity) : m_capacity(capacity > 0 ? capacity : 0) {
    m_points = new SPIntPoint[static_cast<std::size_t>(m_capacity)];
    m_lengths = new std::int32_t[static_cast<std::size_t>(m_capacity)]();
}

CPScreenPointCache::~CPScreenPointCache() {
    delete[] m_points;
    delete[] m_lengths;
}

SPIntPoint* CPScreenPointCache::allocateRun(std::int32_t n, std::int32_t& index) {
    // Subtracting avoids the overflow that m_used + n could have: with capacity 10 and 7 used, n =
    // 4 is refused.
    if (n < 0 || n > m_capacity - m_used) return nullptr;
    // An empty run still fits a full cache, but its index then equals m_capacity, which has no
    // length slot.
    if (m_used < m_capacity) m_lengths[m_used] = n;
    index = m_used;
    m_used += n;
    return m_points + index;
}

SPIntPoint* CPScreenPointCache::getRun(std::int32_t index, std::int32_t& length) const {
    if (index < 0 || index >= m_used) {
        length = 0;
        return nullptr;
    }
    length = m_lengths[index];
    return m_points + index;
}

}  // namespace base
