#include "platform/os/large_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Blocks of every size keep what is written into them, start as aligned as
// asked, and can be given back in any order; large ones start on a large page.
TEST(LargeBlocks, BlocksOfEverySizeHoldTheirBytesAndGoBackInAnyOrder) {
    std::pmr::memory_resource* room = platform::largeBlocks();
    struct Asked {
        std::size_t bytes, alignment;
        std::uint8_t* block = nullptr;
    };
    std::vector<Asked> asked = {{1, 1}, {100, 16}, {4096, 64}, {(2u << 20) - 1, 8}, {2u << 20, 8}, {5u << 20, 1}};
    for (std::size_t k = 0; k < asked.size(); ++k) {
        Asked& a = asked[k];
        a.block = static_cast<std::uint8_t*>(room->allocate(a.bytes, a.alignment));
        ASSERT_NE(a.block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.block) % a.alignment, 0u) << a.bytes;
        if (a.bytes >= (2u << 20)) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.block) % (2u << 20), 0u) << a.bytes;
        }
        std::memset(a.block, static_cast<int>(k + 1), a.bytes);
    }
    for (std::size_t k = 0; k < asked.size(); ++k) {
        const Asked& a = asked[k];
        EXPECT_EQ(a.block[0], k + 1);
        EXPECT_EQ(a.block[a.bytes - 1], k + 1);
    }
    for (std::size_t k : {3u, 0u, 5u, 1u, 4u, 2u}) room->deallocate(asked[k].block, asked[k].bytes, asked[k].alignment);
    EXPECT_TRUE(room->is_equal(*platform::largeBlocks()));
}

// A large block given back serves the next request of its size with the same
// pages, not fresh ones from the system (what the last owner left is still
// there: fresh pages would be cleared); other sizes get room of their own.
TEST(LargeBlocks, ABlockGivenBackServesTheNextRequestOfItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "blocks go back to the system at once under the address sanitizer";
#endif
    std::pmr::memory_resource* room = platform::largeBlocks();
    constexpr std::size_t kBytes = (4u << 20) - 16;
    auto* first = static_cast<std::uint8_t*>(room->allocate(kBytes, 8));
    std::memset(first, 7, kBytes);
    room->deallocate(first, kBytes, 8);
    auto* other = static_cast<std::uint8_t*>(room->allocate(6u << 20, 8));
    auto* again = static_cast<std::uint8_t*>(room->allocate(kBytes - 100, 8));
    EXPECT_NE(other, first);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again[0], 7);
    EXPECT_EQ(again[kBytes - 101], 7);
    room->deallocate(other, 6u << 20, 8);
    room->deallocate(again, kBytes - 100, 8);
}

// Blocks kept for reuse go back to the system when asked: the next request
// of their size gets fresh pages, which the system clears, rather than what
// the last owner left.
TEST(LargeBlocks, KeptBlocksGoBackToTheSystemWhenAsked) {
    std::pmr::memory_resource* room = platform::largeBlocks();
    constexpr std::size_t kBytes = 4u << 20;
    auto* first = static_cast<std::uint8_t*>(room->allocate(kBytes, 8));
    std::memset(first, 7, kBytes);
    room->deallocate(first, kBytes, 8);
    platform::returnKeptLargeBlocks();
    auto* fresh = static_cast<std::uint8_t*>(room->allocate(kBytes, 8));
    EXPECT_EQ(fresh[0], 0);
    EXPECT_EQ(fresh[kBytes - 1], 0);
    room->deallocate(fresh, kBytes, 8);
}

}  // namespace
