// Compressed blocks of a search index file: what they inflate to, and damaged
// blocks refused before the one-block cache grows to what they claim.

#include "search/qsi_files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> packedBlock(const std::string& raw, std::uint32_t claimedSize) {
    uLongf packedSize = compressBound(raw.size());
    std::vector<std::uint8_t> block(8 + packedSize);
    compress(block.data() + 8, &packedSize, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    block.resize(8 + packedSize);
    const auto packed = static_cast<std::uint32_t>(packedSize);
    std::memcpy(block.data(), &claimedSize, 4);
    std::memcpy(block.data() + 4, &packed, 4);
    return block;
}

TEST(QSIBlock, InflatesToItsRawSize) {
    const std::string raw(5000, 'a');
    const auto block = packedBlock(raw, static_cast<std::uint32_t>(raw.size()));
    const auto bytes = device::decompressBlock(base::ByteView(block.data(), block.size()), 1);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()), raw);
}

TEST(QSIBlock, ABlockClaimingMoreThanItCanHoldIsRefusedBeforeTheCacheGrows) {
    const std::size_t before = device::getBlockCacheCapacity();
    for (const std::uint32_t claim : {0xF0000000u, 0x7FFFFFFFu, 200000000u}) {
        const auto block = packedBlock(std::string(139, 'x'), claim);
        EXPECT_FALSE(device::decompressBlock(base::ByteView(block.data(), block.size()), 2)) << claim;
        EXPECT_EQ(device::getBlockCacheCapacity(), before) << claim;
    }
    // A claim the stream could hold but does not fill is refused after inflating.
    const auto wrong = packedBlock(std::string(139, 'x'), 140);
    EXPECT_FALSE(device::decompressBlock(base::ByteView(wrong.data(), wrong.size()), 3));
}

}  // namespace
