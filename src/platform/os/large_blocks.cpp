#include "platform/os/large_blocks.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
/// Room given back and kept for the next model, at most. Under the address
/// sanitizer none is kept, so that a use of a block after it went back still
/// faults.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kKeptLimit = 0;
#else
constexpr std::size_t kKeptLimit = std::size_t{256} << 20;
#endif

std::size_t roundedUp(std::size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

// Blocks given back are kept, up to a limit, for the next request of the same
// size, as the general heap keeps what it is given back: a model built after
// another (the next part of a build, the next import) then reuses pages the
// process has already touched, where fresh pages from the system must first
// be cleared by it, which for hundreds of megabytes costs as much as a good
// part of the work done in them. Models are made of blocks of a few sizes
// (their arenas' blocks are all alike), so only a block of the size asked
// for is taken.
class CPLargeBlockResource final : public std::pmr::memory_resource {
public:
    /// Unmaps every kept block.
    void returnKept() {
        std::vector<std::pair<void*, std::size_t>> kept;
        {
            const std::lock_guard lock(mutex_);
            kept.swap(kept_);
            keptBytes_ = 0;
        }
        for (const auto& [block, size] : kept) ::munmap(block, size);
    }

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        if (bytes < kLargePage || alignment > kLargePage) return ::operator new (bytes, std::align_val_t{alignment});
        const std::size_t size = roundedUp(bytes);
        if (void* block = takeKept(size)) return block;
        // One page more than asked, to start the block on a page boundary;
        // what lies before and after the block goes back at once.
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
        const std::size_t size = roundedUp(bytes);
        if (!keep(p, size)) ::munmap(p, size);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    void* takeKept(std::size_t size) {
        const std::lock_guard lock(mutex_);
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
            if (it->second != size) continue;
            void* block = it->first;
            keptBytes_ -= size;
            kept_.erase(std::next(it).base());
            return block;
        }
        return nullptr;
    }
    /// False when the limit leaves no room for the block.
    bool keep(void* block, std::size_t size) {
        const std::lock_guard lock(mutex_);
        if (keptBytes_ + size > kKeptLimit) return false;
        kept_.emplace_back(block, size);
        keptBytes_ += size;
        return true;
    }

    std::mutex mutex_;
    /// The blocks kept and their sizes; the last given back is taken first.
    std::vector<std::pair<void*, std::size_t>> kept_;
    std::size_t keptBytes_ = 0;
};

CPLargeBlockResource& resource() {
    static CPLargeBlockResource* const resource = new CPLargeBlockResource;
    return *resource;
}

}  // namespace

std::pmr::memory_resource* largeBlocks() { return &resource(); }

void returnKeptLargeBlocks() { resource().returnKept(); }

}  // namespace platform
