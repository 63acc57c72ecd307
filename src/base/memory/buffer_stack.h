#pragma once

// Scratch memory of the kernel: three process-wide stacks of reusable buffers
// of fixed sizes, so that formatting, parsing and decoding do not allocate on
// every call. Buffers are recycled, never freed, until the stack is emptied.

#include <cstdint>
#include <memory>
#include <mutex>

namespace base {

class CPBufferStack {
public:
    /// Makes `count` buffers at once. Stacks of the PC programs are `locked`;
    /// those of the device programs, used by one thread, are not.
    CPBufferStack(std::int32_t bufferSize, std::uint32_t capacity, std::uint32_t growStep, std::int32_t count,
                  bool locked = true);
    ~CPBufferStack();
    CPBufferStack(const CPBufferStack&) = delete;
    CPBufferStack& operator=(const CPBufferStack&) = delete;

    /// A cached buffer, else a new one of the stack's buffer size.
    void* pop();
    /// Caches the buffer, growing the table by the grow step when it is full.
    void push(void* buffer);
    void freeCached();
    void freeAll();

    std::int32_t getBufferSize() const { return bufferSize_; }
    std::uint32_t getCapacity() const { return capacity_; }
    std::int32_t getCount() const { return count_; }

private:
    void lock() {
        if (lock_) lock_->lock();
    }
    void unlock() {
        if (lock_) lock_->unlock();
    }

    std::int32_t bufferSize_;
    std::uint32_t capacity_;
    std::uint32_t growStep_;
    std::int32_t count_ = 0;
    std::unique_ptr<void*[]> table_;
    std::unique_ptr<std::mutex> lock_;
};

inline constexpr std::int32_t kSmallBufferSize = 2040;
inline constexpr std::int32_t kMediumBufferSize = 32760;
inline constexpr std::int32_t kLargeBufferSize = 524288;

enum class BufferStackFlavour { pc, device };

/// Makes the three global stacks for the program's flavour. Called first
/// thing in `main`; without it the stacks are made with the PC sizes on
/// first use.
void initBufferStacks(BufferStackFlavour flavour);
CPBufferStack& smallBufferStack();
CPBufferStack& mediumBufferStack();
CPBufferStack& largeBufferStack();

/// A buffer of the stack of that size class: at most 2040 bytes the small
/// one, above 32760 the large one, else the medium one. The buffer has the
/// stack's full size. A request above the large size is allocated directly.
void* getPooledBuffer(std::int32_t size);
/// Gives the buffer back to the stack chosen by the same rule.
void releasePooledBuffer(void* buffer, std::int32_t size);
void freePooledBuffers();
void destroyPooledBuffers();

}  // namespace base
