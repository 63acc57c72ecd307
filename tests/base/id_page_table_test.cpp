#include "base/containers/id_page_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace {

struct Pair {
    std::uint32_t a;
    std::uint32_t b;
};
using Table = base::CPIdPageTable<Pair, 4>;

// Ids at the edges of the id's fields: the first and last slot of a page, the
// last number of a volume, the first and last volume, and ids that differ only
// in the volume.
constexpr std::uint32_t kEdgeIds[] = {0x00000000u, 0x0000000Fu, 0x00000010u, 0x00FFFFFFu, 0x01000000u,
                                      0x0100000Fu, 0x05000123u, 0x06000123u, 0xFF000000u, 0xFFFFFFFFu};

TEST(IdPageTable, EveryIdHasASlotOfItsOwnThatReadsAsZeroUntilWritten) {
    Table table;
    for (const std::uint32_t id : kEdgeIds) EXPECT_EQ(table.find(id), nullptr) << id;
    for (const std::uint32_t id : kEdgeIds) {
        Pair* slot = table.slot(id);
        ASSERT_NE(slot, nullptr) << id;
        EXPECT_EQ(slot->a, 0u) << id;
        slot->a = id;
        slot->b = ~id;
    }
    for (const std::uint32_t id : kEdgeIds) {
        const Pair* slot = table.find(id);
        ASSERT_NE(slot, nullptr) << id;
        EXPECT_EQ(slot->a, id);
        EXPECT_EQ(slot->b, ~id);
        EXPECT_EQ(slot, table.slot(id));
    }
    // A neighbour of a written id shares its page and reads as zero.
    ASSERT_NE(table.find(0x05000124u), nullptr);
    EXPECT_EQ(table.find(0x05000124u)->a, 0u);
}

// Checked against a map over rounds of random writes: emptying zeroes every
// page written, also those first made in an earlier round, and keeps them.
TEST(IdPageTable, EmptyingZeroesThePagesWrittenAndKeepsThemForTheNextRound) {
    Table table;
    std::mt19937 random(11);
    const Pair* kept = table.slot(0x03000000u);
    for (int round = 0; round < 3; ++round) {
        std::map<std::uint32_t, std::uint32_t> oracle;
        for (int i = 0; i < 2000; ++i) {
            // Two volumes, numbers below 4096: pages are shared across rounds.
            const std::uint32_t id = (random() % 2 + 3) << 24 | random() % 4096;
            const std::uint32_t value = static_cast<std::uint32_t>(random()) | 1u;
            table.slot(id)->a = value;
            oracle[id] = value;
        }
        for (std::uint32_t volume = 3; volume <= 4; ++volume) {
            for (std::uint32_t number = 0; number < 4096; ++number) {
                const std::uint32_t id = volume << 24 | number;
                const auto it = oracle.find(id);
                const Pair* slot = table.find(id);
                const std::uint32_t read = slot ? slot->a : 0u;
                ASSERT_EQ(read, it == oracle.end() ? 0u : it->second) << id;
            }
        }
        std::size_t filled = 0;
        table.forEachTouched([&](const Pair& p) { filled += p.a != 0 ? 1 : 0; });
        EXPECT_EQ(filled, oracle.size());
        table.clear();
        EXPECT_EQ(table.find(0x03000000u), kept);
        EXPECT_EQ(table.getTouchedCount(), 0u);
        for (const auto& [id, value] : oracle) ASSERT_EQ(table.find(id)->a, 0u) << id;
    }
}

TEST(IdPageTable, ReleasingKeepsTheFirstPagesMadeAndMakesTheOthersAgainOnDemand) {
    Table table;
    for (std::uint32_t page = 0; page < 5; ++page) table.slot(0x07000000u | page << 4)->a = 1;
    table.slot(0x09000000u)->a = 1;
    ASSERT_EQ(table.getPageCount(), 6u);
    table.release(2);
    EXPECT_EQ(table.getPageCount(), 2u);
    ASSERT_NE(table.find(0x07000010u), nullptr);
    EXPECT_EQ(table.find(0x07000010u)->a, 0u);
    EXPECT_EQ(table.find(0x07000020u), nullptr);
    EXPECT_EQ(table.find(0x09000000u), nullptr);
    ASSERT_NE(table.slot(0x09000000u), nullptr);
    EXPECT_EQ(table.find(0x09000000u)->a, 0u);
    EXPECT_EQ(table.getPageCount(), 3u);
}

}  // namespace
