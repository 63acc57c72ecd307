#include "manager/writers/object_arena.h"
#include "manager/writers/object_w.h"
#include "platform/os/path.h"
#include "support/full_disk.h"
#include "support/test_data.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Enough objects to fill several blocks: each keeps its address and value
// while later ones are made, and all are destroyed once, in making order.
TEST(ObjectArena, ObjectsKeepTheirPlaceAndAreDestroyedOnceInMakingOrder) {
    std::vector<int> destroyed;
    struct Tracked {
        Tracked(int v, std::vector<int>* log) : value(v), log(log) {}
        ~Tracked() { log->push_back(value); }
        int value;
        std::vector<int>* log;
        char padding[40] = {};
    };
    constexpr int kCount = 200'000;
    {
        manager::CPObjectArena<Tracked> arena;
        std::vector<Tracked*> made;
        for (int i = 0; i < kCount; ++i) made.push_back(arena.make(i, &destroyed));
        EXPECT_EQ(arena.size(), static_cast<std::size_t>(kCount));
        for (int i = 0; i < kCount; ++i) ASSERT_EQ(made[i]->value, i);
        EXPECT_EQ(made[1] - made[0], 1);  // neighbours in memory
        EXPECT_TRUE(destroyed.empty());
    }
    ASSERT_EQ(destroyed.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(destroyed[i], i);
}

TEST(ByteArena, PiecesKeepTheirBytesAcrossBlocks) {
    manager::CPByteArena arena;
    std::vector<std::pair<const std::uint8_t*, std::vector<std::uint8_t>>> kept;
    // Small pieces fill many blocks; one larger than any block takes its own.
    for (std::size_t i = 0; i < 100'000; ++i) {
        std::vector<std::uint8_t> bytes(1 + i % 37, static_cast<std::uint8_t>(i));
        if (i == 50'000) bytes.assign(9u << 20, 0xA5);
        kept.emplace_back(arena.keep(bytes.data(), bytes.size()), bytes);
    }
    std::size_t total = 0;
    for (const auto& [at, bytes] : kept) {
        ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), at));
        total += bytes.size();
    }
    EXPECT_EQ(arena.size(), total);
    arena.clear();
    EXPECT_EQ(arena.size(), 0u);
}

// A spilling arena keeps its large blocks in a file whose name is gone at
// once; what it hands out reads back as written, also after its pages have
// left memory, and small arenas and a spill that cannot be made stay in memory.
TEST(ByteArena, SpilledPiecesReadBackAfterLeavingMemory) {
    const testsupport::TempFolder folder;
    const std::filesystem::path spill = folder.path() / "geometry";
    manager::CPByteArena arena;
    ASSERT_EQ(arena.spillTo(platform::paths().fromHost(spill)), base::S_OK);
    EXPECT_TRUE(arena.spills());
    EXPECT_FALSE(std::filesystem::exists(spill));
    std::vector<std::pair<const std::uint8_t*, std::vector<std::uint8_t>>> kept;
    for (std::size_t i = 0; i < 400'000; ++i) {
        std::vector<std::uint8_t> bytes(1 + i % 53, static_cast<std::uint8_t>(i * 7));
        if (i == 200'000) bytes.assign(5u << 20, 0x3C);
        kept.emplace_back(arena.keep(bytes.data(), bytes.size()), bytes);
        if (i % 100'000 == 0) arena.dropResident();
    }
    arena.dropResident();
    std::size_t total = 0;
    for (const auto& [at, bytes] : kept) {
        ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), at));
        total += bytes.size();
    }
    EXPECT_EQ(arena.size(), total);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    arena.clear();
    EXPECT_FALSE(arena.spills());

    manager::CPByteArena nowhere;
    EXPECT_NE(nowhere.spillTo(platform::paths().fromHost(folder.path() / "missing" / "geometry")), base::S_OK);
    EXPECT_FALSE(nowhere.spills());
    std::vector<std::uint8_t> large(6u << 20, 0x5A);
    const std::uint8_t* at = nowhere.keep(large.data(), large.size());
    nowhere.dropResident();
    EXPECT_TRUE(std::equal(large.begin(), large.end(), at));
}

// Objects of the write model stand in slots of their size: a freed slot
// goes to the next object of that size, and once none is left the blocks go.
TEST(ObjectSlots, SlotsAreTakenAgainAndBlocksGoWithTheLastObject) {
    struct Sized : manager::CPObjectW {
        using CPObjectW::CPObjectW;
        std::uint16_t getClassId() const override { return 1; }
        char payload[148] = {};  // a size that no other object of the writers has
    };
    constexpr std::size_t kSize = sizeof(Sized);
    ASSERT_EQ(manager::CPObjectSlots::liveObjects(kSize), 0u);
    std::vector<std::unique_ptr<Sized>> objects;
    for (std::uint32_t i = 0; i < 20'000; ++i) objects.push_back(std::make_unique<Sized>(base::CPId(1, i, 1, 0), 1));
    EXPECT_EQ(manager::CPObjectSlots::liveObjects(kSize), 20'000u);
    EXPECT_GE(manager::CPObjectSlots::blockBytes(kSize), 20'000 * kSize);
    EXPECT_LT(manager::CPObjectSlots::blockBytes(kSize), 2 * 20'000 * kSize) << "no header beside each object";
    for (std::uint32_t i = 0; i < 20'000; ++i) ASSERT_EQ(objects[i]->id.getObjectId(), i);
    const Sized* freed = objects[7].get();
    objects[7].reset();
    objects[7] = std::make_unique<Sized>(base::CPId(1, 7, 1, 0), 1);
    EXPECT_EQ(objects[7].get(), freed) << "the freed slot is taken again";
    objects.clear();
    EXPECT_EQ(manager::CPObjectSlots::liveObjects(kSize), 0u);
    EXPECT_EQ(manager::CPObjectSlots::blockBytes(kSize), 0u);
}

}  // namespace

namespace {

// A spill on a disk with no room left: the large block the file cannot take
// comes from memory, and what was kept reads back as written.
TEST(ByteArena, ASpillThatCannotGrowKeepsItsBlocksInMemory) {
    const testsupport::TempFolder folder;
    const int status = testsupport::runOnAFullDisk(folder.path(), [](const std::filesystem::path& disk) {
        manager::CPByteArena arena;
        if (arena.spillTo(platform::paths().fromHost(disk / "geometry")) != base::S_OK) return 2;
        std::vector<std::uint8_t> large(6u << 20, 0x5A);
        const std::uint8_t* at = arena.keep(large.data(), large.size());
        arena.dropResident();
        if (!std::equal(large.begin(), large.end(), at)) return 3;
        // The spill's name went at once, and its file has no room: only the filling is on the disk.
        const auto entries = std::distance(std::filesystem::directory_iterator(disk), {});
        return entries == 1 ? 0 : 4;
    });
    if (status == -1) GTEST_SKIP() << "no file system can be mounted here in a namespace of its own";
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that failed";
}

}  // namespace
