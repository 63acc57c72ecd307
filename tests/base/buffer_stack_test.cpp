/*
 * Tests the stacks of reusable fixed-size buffers, the blocks mapped outside the heap and the
 * element arrays. The small, medium and large stacks are shared by the whole program, so the tests
 * give back each buffer they take and compare counts with the state they found. A buffer is
 * returned with the size that was asked for, since that size picks the stack. Mapped and swap-file
 * blocks are recognised by their start address.
 */
#include "base/memory/buffer_stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/memory/mapped_block.h"
#include "base/memory/temp_buffer.h"
#include "base/text/cp_string.h"
#include "platform/os/path.h"
#include "support/test_data.h"

using namespace base;

TEST(BufferStacks, StartWithTheirPreallocatedBuffers) {
    // Nothing in this test program pops from the large stack, and the sizes are fixed.
    EXPECT_EQ(smallBufferStack().getBufferSize(), 2040);
    EXPECT_EQ(mediumBufferStack().getBufferSize(), 32760);
    EXPECT_EQ(largeBufferStack().getBufferSize(), 524288);
    // Only lower bounds, because a stack's table grows when more buffers are pushed than it has
    // room for.
    EXPECT_GE(smallBufferStack().getCapacity(), 512u);
    EXPECT_GE(largeBufferStack().getCapacity(), 128u);
    EXPECT_EQ(largeBufferStack().getCount(), 8);
}

TEST(BufferStacks, ChooseTheStackBySize) {
    // Each pair of requests sits on an edge: 2040 is the last size for the small stack and 2041
    // the first for the medium one.
    struct {
        int request;
        CPBufferStack* stack;
    } cases[] = {{1, &smallBufferStack()},      {2040, &smallBufferStack()},  {2041, &mediumBufferStack()},
                 {32760, &mediumBufferStack()}, {32761, &largeBufferStack()}, {524288, &largeBufferStack()}};
    for (const auto& c : cases) {
        const int before = c.stack->getCount();
        void* buffer = getPooledBuffer(c.request);
        // The buffer came from the stack (or was made for it) and has the stack's full size.
        std::memset(buffer, 0xAB, static_cast<size_t>(c.stack->getBufferSize()));
        releasePooledBuffer(buffer, c.request);
        // An empty stack makes a new buffer for the request and keeps it on return, hence 1.
        // Otherwise the count is back where it was.
        EXPECT_EQ(c.stack->getCount(), before == 0 ? 1 : before) << c.request;
        EXPECT_EQ(getPooledBuffer(c.request), buffer) << c.request;  // the same buffer comes back
        releasePooledBuffer(buffer, c.request);
    }
    // Beyond the largest size a block of its own.
    void* big = getPooledBuffer(600000);
    std::memset(big, 1, 600000);
    // 600000 is above the largest stack's 524288. Passing the same size again is what marks the
    // block as belonging to no stack.
    releasePooledBuffer(big, 600000);
}

TEST(BufferStacks, GrowTheirTableAndGiveBuffersBackInReverseOrder) {
    // Buffers of 64 bytes in a table of 512 places that grows by 256. The 513th push is the first
    // that does not fit, so the table grows once, to 768.
    CPBufferStack stack(64, 512, 256, 0, true);
    std::vector<void*> buffers;
    for (int i = 0; i < 513; ++i) buffers.push_back(stack.pop());  // more than are cached: all new
    for (void* b : buffers) stack.push(b);
    EXPECT_EQ(stack.getCapacity(), 768u);
    EXPECT_EQ(stack.getCount(), 513);
    // Last in, first out: the buffer pushed last is popped first.
    for (int i = 512; i >= 0; --i) ASSERT_EQ(stack.pop(), buffers[static_cast<size_t>(i)]);
    for (void* b : buffers) stack.push(b);
    // Frees the stored buffers, so the pointers in the vector are dead from here on and are not
    // used again.
    stack.freeCached();
    EXPECT_EQ(stack.getCount(), 0);
    stack.push(stack.pop());  // still usable
    EXPECT_EQ(stack.getCount(), 1);
    // Gives up the table as well as the buffers, so the push that follows has to build a new
    // table.
    stack.freeAll();
    EXPECT_EQ(stack.getCapacity(), 0u);
    stack.push(stack.pop());
    EXPECT_EQ(stack.getCount(), 1);

    CPBufferStack device(16, 32, 16, 0, false);
    // This stack starts with nothing stored, so the first pop has to make a buffer.
    EXPECT_EQ(device.getCount(), 0);
    void* b = device.pop();
    device.push(b);
    EXPECT_EQ(device.pop(), b);
    device.push(b);
}

// The size is counted in elements: 100 char16_t take 200 bytes. The destructor pushes the buffer
// back, and a request of the same size then gets it again. After the scope, held is only compared
// and never read through.
TEST(BufferStacks, TempBufferGoesBackAtTheEndOfItsScope) {
    void* held;
    {
        CPTempBuffer<char16_t> text;
        held = text.acquire(100);
        EXPECT_EQ(text.getSize(), 200);
        held = text.get();
    }
    void* again = getPooledBuffer(200);
    EXPECT_EQ(again, held);
    releasePooledBuffer(again, 200);
}

TEST(MappedBlocks, AreFoundByTheirAddress) {
    EXPECT_EQ(allocMappedBlock(0), nullptr);
    // Freeing null counts as success, while an address that is no mapped block is refused with 0.
    EXPECT_EQ(freeMappedBlock(nullptr), 1);
    int onHeap = 0;
    EXPECT_EQ(freeMappedBlock(&onHeap), 0);

    auto* a = static_cast<unsigned char*>(allocMappedBlock(100000));
    auto* b = static_cast<unsigned char*>(allocMappedBlock(10));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a[99999], 0);
    a[99999] = 7;
    EXPECT_TRUE(isMappedBlock(a));
    // Only the exact start address identifies a block; one byte further in is not found.
    EXPECT_FALSE(isMappedBlock(a + 1));
    EXPECT_FALSE(isSwapFileBlock(a));
    EXPECT_EQ(freeMappedBlock(a), 1);
    EXPECT_FALSE(isMappedBlock(a));
    // The first free removed the address from the known blocks, so a second one is refused. Block
    // b is not affected.
    EXPECT_EQ(freeMappedBlock(a), 0);
    EXPECT_EQ(freeMappedBlock(b), 1);
    EXPECT_FALSE(isMappedBlock(b));
}

TEST(MappedBlocks, SwapFileBlocksShareOneFileOfTheFolder) {
    testsupport::TempFolder folder;
    const std::u16string programFolder = platform::paths().fromHost(folder.path());
    ASSERT_FALSE(programFolder.empty());
    // The folder has to be set before the first swap-file block is asked for, as the file is made
    // inside it.
    setSwapFileDirectory(programFolder.c_str());
    EXPECT_EQ(allocSwapFileBlock(0), nullptr);
    auto* block = static_cast<unsigned char*>(allocSwapFileBlock(8192));
    ASSERT_NE(block, nullptr);
    block[8191] = 42;
    EXPECT_TRUE(isSwapFileBlock(block));
    // One block at a time may use the file. After it is freed, the 16-byte request below succeeds.
    EXPECT_EQ(allocSwapFileBlock(16), nullptr);  // the file is held by the first block
    EXPECT_EQ(freeSwapFileBlock(block), 1);
    EXPECT_FALSE(isSwapFileBlock(block));
    EXPECT_TRUE(std::filesystem::exists(folder / "swp1.tmp"));  // the file stays
    EXPECT_EQ(std::filesystem::file_size(folder / "swp1.tmp"), 8192u);
    void* again = allocSwapFileBlock(16);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(freeSwapFileBlock(again), 1);
    // Called once the last block is freed, so that the setting does not outlive the temporary
    // folder.
    freeSwapFileDirectory();
}

TEST(MappedBlocks, ElementArraysAndReservedRegions) {
    EXPECT_EQ(allocBytes(0), nullptr);
    EXPECT_EQ(allocZeroedQWordArray(0), nullptr);
    freeBytes(nullptr);
    auto* zeroed = static_cast<std::uint64_t*>(allocZeroedQWordArray(4));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(zeroed[0] | zeroed[3], 0u);
    freeElementArray(zeroed);

    auto* words = static_cast<std::uint32_t*>(allocDWordArray(3));
    for (std::uint32_t i = 0; i < 3; ++i) words[i] = i + 10;
    // The new count comes first and the old count last. The first three elements must survive; the
    // three added ones are not read.
    words = static_cast<std::uint32_t*>(reallocDWordArray(6, words, 3));
    EXPECT_EQ(words[0], 10u);
    EXPECT_EQ(words[2], 12u);
    freeElementArray(words);
    // Eight bytes for each of INT64_MAX / 4 elements come to nearly 2^64, more than a signed
    // 64-bit size can hold.
    EXPECT_EQ(allocQWordArray(INT64_MAX / 4), nullptr);

    reserveBlock();
    reserveBlock();
    EXPECT_EQ(reservedBlockCount(), 2);
    // Releases both regions in one call; they are counted but never handed to the caller.
    releaseReservedBlocks();
    EXPECT_EQ(reservedBlockCount(), 0);
}
