#include "platform/os/large_blocks.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace platform {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t roundedUp(std::size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

class CPLargeBlockResource final : public std::pmr::memory_resource {
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        if (bytes < kLargePage || alignment > kLargePage) return ::operator new (bytes, std::align_val_t{alignment});
        // One page more than asked, to start the block on a page boundary;
        // what lies before and after the block goes back at once.
        const std::size_t size = roundedUp(bytes);
        void* mapped = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
        if (aligned > start) ::munmap(mapped, aligned - start);
        if (const std::size_t after = start + size + kLargePage - (aligned + size); after > 0)
            ::munmap(reinterpret_cast<void*>(aligned + size), after);
        // Only a hint: without large pages the block works all the same.
        ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(aligned);
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
        if (bytes < kLargePage || alignment > kLargePage) {
            // Not the sized form: not every compiler offers it by default.
            ::operator delete (p, std::align_val_t{alignment});
            return;
        }
        ::munmap(p, roundedUp(bytes));
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

}  // namespace

std::pmr::memory_resource* largeBlocks() {
    static CPLargeBlockResource* const resource = new CPLargeBlockResource;
    return resource;
}

}  // namespace platform
