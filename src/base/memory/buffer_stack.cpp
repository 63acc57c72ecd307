/*
 * Keeps released buffers in three stacks, one for each size class, and hands the last one released
 * out first. A request goes through stackForSize to a stack, whose pop falls back to the heap when
 * nothing is cached; a release takes the same way back. The global stacks are made once under
 * gStacksMade, either by initBufferStacks or by the first access, whichever comes first.
 */
#include "base/memory/buffer_stack.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace base {
namespace {

void* allocateBuffer(std::int32_t size) {
    void* buffer = std::malloc(static_cast<size_t>(size));
    if (!buffer) throw std::bad_alloc();
    return buffer;
}

struct StackSizes {
    std::uint32_t capacity, growStep;
    std::int32_t count;
};

struct GlobalStacks {
    std::unique_ptr<CPBufferStack> small, medium, large;
};

GlobalStacks& globalStacks() {
    static GlobalStacks stacks;
    return stacks;
}

// The PC flavour fills its stacks at once: 64 small, 32 medium and 8 large buffers come to 5373184
// bytes. The device flavour starts with no buffers and takes no locks.
void makeStacks(BufferStackFlavour flavour) {
    GlobalStacks& g = globalStacks();
    const bool pc = flavour == BufferStackFlavour::pc;
    const StackSizes small = pc ? StackSizes{512, 256, 64} : StackSizes{32, 16, 0};
    const StackSizes medium = pc ? StackSizes{256, 128, 32} : StackSizes{8, 4, 0};
    const StackSizes large = pc ? StackSizes{128, 64, 8} : StackSizes{4, 2, 0};
    g.small = std::make_unique<CPBufferStack>(kSmallBufferSize, small.capacity, small.growStep, small.count, pc);
    g.medium = std::make_unique<CPBufferStack>(kMediumBufferSize, medium.capacity, medium.growStep, medium.count, pc);
    g.large = std::make_unique<CPBufferStack>(kLargeBufferSize, large.capacity, large.growStep, large.count, pc);
}

std::once_flag gStacksMade;

GlobalStacks& readyStacks() {
    std::call_once(gStacksMade, [] {
        if (!globalStacks().small) makeStacks(BufferStackFlavour::pc);
    });
    return globalStacks();
}

// The limits belong to the smaller class: 2040 is small, 2041 and 32760 are medium, 32761 and
// 524288 are large, and 524289 has no stack.
CPBufferStack* stackForSize(std::int32_t size) {
    if (size > kLargeBufferSize) return nullptr;
    if (size <= kSmallBufferSize) return &smallBufferStack();
    if (size > kMediumBufferSize) return &largeBufferStack();
    return &mediumBufferStack();
}

}  // namespace

// The capacity is raised to count so that the first buffers fit, and a grow step of 0 becomes 1
// because a full table could otherwise never gain a slot.
CPBufferStack::CPBufferStack(std::int32_t bufferSize, std::uint32_t capacity, std::uint32_t growStep,
                             std::int32_t count, bool locked)
    : bufferSize_(bufferSize),
      capacity_(capacity < static_cast<std::uint32_t>(count) ? static_cast<std::uint32_t>(count) : capacity),
      growStep_(growStep == 0 ? 1 : growStep),
      table_(new void*[capacity_ == 0 ? 1 : capacity_]()),
      lock_(locked ? std::make_unique<std::mutex>() : nullptr) {
    for (; count_ < count; ++count_) table_[count_] = allocateBuffer(bufferSize_);
}

CPBufferStack::~CPBufferStack() { freeCached(); }

void* CPBufferStack::pop() {
    lock();
    if (count_ > 0) {
        --count_;
        void* buffer = table_[count_];
        table_[count_] = nullptr;
        unlock();
        return buffer;
    }
    // The heap is asked after the lock is given up, so other threads need not wait for it. Neither
    // way clears the buffer.
    unlock();
    return allocateBuffer(bufferSize_);
}

void CPBufferStack::push(void* buffer) {
    if (!buffer) return;
    lock();
    // Also true after freeAll, which leaves no table and a capacity of 0: the next push makes a
    // new table and the stack works on.
    if (static_cast<std::uint32_t>(count_) == capacity_ || !table_) {
        const std::uint32_t grown = capacity_ + growStep_;
        std::unique_ptr<void*[]> table;
        try {
            table.reset(new void*[grown]());
        } catch (...) {
            // The lock is taken by hand, so it must be given up before the exception leaves. The
            // buffer was not cached and still belongs to the caller.
            unlock();
            throw;
        }
        if (table_) std::memcpy(table.get(), table_.get(), capacity_ * sizeof(void*));
        table_ = std::move(table);
        capacity_ = grown;
    }
    table_[count_++] = buffer;
    unlock();
}

void CPBufferStack::freeCached() {
    lock();
    for (std::int32_t i = 0; i < count_; ++i) {
        std::free(table_[i]);
        table_[i] = nullptr;
    }
    count_ = 0;
    unlock();
}

void CPBufferStack::freeAll() {
    freeCached();
    lock();
    table_.reset();
    capacity_ = 0;
    unlock();
}

void initBufferStacks(BufferStackFlavour flavour) {
    // Shares the flag with readyStacks: after any earlier use of a global stack this call does
    // nothing, and the PC sizes stay.
    std::call_once(gStacksMade, [flavour] { makeStacks(flavour); });
}

CPBufferStack& smallBufferStack() { return *readyStacks().small; }
CPBufferStack& mediumBufferStack() { return *readyStacks().medium; }
CPBufferStack& largeBufferStack() { return *readyStacks().large; }

void* getPooledBuffer(std::int32_t size) {
    CPBufferStack* stack = stackForSize(size);
    return stack ? stack->pop() : allocateBuffer(size);
}

// size must fall in the same class as the size asked for. A 2040-byte buffer given back as 3000
// bytes would be cached as a medium one and later handed out as 32760 bytes.
void releasePooledBuffer(void* buffer, std::int32_t size) {
    if (!buffer) return;
    CPBufferStack* stack = stackForSize(size);
    if (stack)
        stack->push(buffer);
    else
        std::free(buffer);
}

void freePooledBuffers() {
    smallBufferStack().freeCached();
    mediumBufferStack().freeCached();
    largeBufferStack().freeCached();
}

void destroyPooledBuffers() {
    smallBufferStack().freeAll();
    mediumBufferStack().freeAll();
    largeBufferStack().freeAll();
}

}  // namespace base
