#pragma once

// A scoped scratch buffer of n items from the pooled buffer stacks; it goes
// back to its stack on `release` or at the end of the scope.

#include <cstdint>
#include <limits>
#include <new>

#include "base/memory/buffer_stack.h"

namespace base {

template <class Item>
class CPTempBuffer {
public:
    CPTempBuffer() = default;
    ~CPTempBuffer() { release(); }
    CPTempBuffer(const CPTempBuffer&) = delete;
    CPTempBuffer& operator=(const CPTempBuffer&) = delete;

    /// A buffer for n items; a buffer held before is given back first.
    Item* acquire(std::int32_t n) {
        release();
        if (n < 0 || static_cast<std::int64_t>(n) * static_cast<std::int64_t>(sizeof(Item)) >
                         std::numeric_limits<std::int32_t>::max())
            throw std::bad_alloc();
        size_ = n * static_cast<std::int32_t>(sizeof(Item));
        buffer_ = static_cast<Item*>(getPooledBuffer(size_));
        return buffer_;
    }

    void release() {
        if (!buffer_) return;
        releasePooledBuffer(buffer_, size_);
        buffer_ = nullptr;
        size_ = 0;
    }

    Item* get() const { return buffer_; }
    std::int32_t getSize() const { return size_; }

private:
    Item* buffer_ = nullptr;
    std::int32_t size_ = 0;
};

}  // namespace base
