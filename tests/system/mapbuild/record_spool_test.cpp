// Records kept in a temporary file while the map is built come back whole and
// in their order, also when the file cannot take them all.
#include "mapbuild/record_spool.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <vector>

namespace {

using mapbuild::CPRecordSpool;

struct SPRecord {
    std::uint64_t index;
    std::uint32_t check;
};

SPRecord recordOf(std::uint64_t i) { return {i, static_cast<std::uint32_t>(i * 2654435761u)}; }

// Adds `count` records and reads them back: how many came, and whether each came in its place.
std::pair<std::size_t, bool> roundTrip(std::size_t count, bool& read) {
    CPRecordSpool<SPRecord> spool;
    for (std::size_t i = 0; i < count; ++i) spool.push_back(recordOf(i));
    EXPECT_EQ(spool.size(), count);
    std::size_t seen = 0;
    bool inOrder = true;
    read = spool.drain([&](const SPRecord& r) {
        const SPRecord want = recordOf(seen++);
        inOrder = inOrder && r.index == want.index && r.check == want.check;
    });
    return {seen, inOrder};
}

TEST(RecordSpool, GivesBackEveryRecordInOrder) {
    // None, fewer than one write, and several megabytes of writes with a part of one left over.
    for (const std::size_t count : {std::size_t{0}, std::size_t{3}, std::size_t{1000003}}) {
        bool read = false;
        const auto [seen, inOrder] = roundTrip(count, read);
        EXPECT_TRUE(read) << count;
        EXPECT_EQ(seen, count);
        EXPECT_TRUE(inOrder) << count;
    }
}

TEST(RecordSpool, KeepsInMemoryWhatTheFileCannotTake) {
    // The file may grow to a megabyte and a half: the second write fails part way, as on a full disk.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 3u << 19;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    constexpr std::size_t kCount = 400000;  // some six megabytes
    bool read = false;
    const auto [seen, inOrder] = roundTrip(kCount, read);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_TRUE(read);
    EXPECT_EQ(seen, kCount);
    EXPECT_TRUE(inOrder);
}

}  // namespace
