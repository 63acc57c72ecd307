// The node positions kept while ways are read, checked against a plain ordered map on id patterns that real and
// renumbered inputs give: dense runs, sparse ids, ids out of order, repeated ids and ids near the top of the range;
// kept in memory and kept in a file.
#include "mapbuild/node_location_index.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <osmium/index/index.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using mapbuild::CPNodeLocationIndex;
using Id = osmium::unsigned_object_id_type;
namespace fs = std::filesystem;

/// A folder of its own for an index's file, gone with the test.
struct ScratchFolder {
    fs::path path = fs::path(::testing::TempDir()) /
                    ("node-index-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    ScratchFolder() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder() { fs::remove_all(path); }
    bool empty() const { return fs::is_empty(path); }
};

osmium::Location locationOf(Id id, int version) {
    return osmium::Location(static_cast<std::int32_t>(id % 1800000000) - 900000000 + version,
                            static_cast<std::int32_t>((id * 7) % 900000000) - 450000000);
}

struct Pattern {
    const char* what;
    std::vector<Id> ids;
};

std::vector<Pattern> patterns() {
    std::vector<Pattern> out;
    Pattern dense{"renumbered from 1", {}};
    for (Id i = 1; i <= 200000; ++i) dense.ids.push_back(i);
    out.push_back(dense);
    Pattern sparse{"sparse ascending", {}};
    std::mt19937_64 random(7);
    for (Id id = 1000; sparse.ids.size() < 100000; id += 1 + random() % 300) sparse.ids.push_back(id);
    out.push_back(sparse);
    Pattern mixed{"dense run between sparse ones", {}};
    for (Id id = 5; id < 3000000; id += 997) mixed.ids.push_back(id);
    for (Id id = 3000000; id < 3140000; ++id) mixed.ids.push_back(id);
    for (Id id = 3140000; id < 9000000; id += 4099) mixed.ids.push_back(id);
    out.push_back(mixed);
    Pattern shuffled{"out of order, with repeats", sparse.ids};
    std::shuffle(shuffled.ids.begin(), shuffled.ids.end(), random);
    shuffled.ids.insert(shuffled.ids.end(), sparse.ids.begin(), sparse.ids.begin() + 5000);
    for (Id id = 1; id <= 70000; ++id) shuffled.ids.push_back(70001 - id);  // a block filled downwards
    out.push_back(shuffled);
    out.push_back({"ids at the top of the range", {0, 1, (Id{1} << 62) + 3, ~Id{0} - 1, ~Id{0}, 65535, 65536}});
    return out;
}

TEST(NodeLocationIndex, AnswersAsAnOrderedMapDoes) {
    const ScratchFolder folder;
    for (const bool filed : {false, true})
        for (const Pattern& p : patterns()) {
            SCOPED_TRACE(std::string(p.what) + (filed ? ", in a file" : ", in memory"));
            const auto made =
                filed ? std::make_unique<CPNodeLocationIndex>(folder.path) : std::make_unique<CPNodeLocationIndex>();
            CPNodeLocationIndex& index = *made;
            std::map<Id, osmium::Location> oracle;
            int version = 0;
            // Looked up as soon as set, too: blocks made among the others
            // move those after them, which a lookup must not miss.
            std::size_t wrongWhileSet = 0;
            for (Id id : p.ids) {
                const osmium::Location at = locationOf(id, ++version % 3);
                index.set(id, at);
                oracle[id] = at;
                if (index.get_noexcept(id) != at) ++wrongWhileSet;
            }
            EXPECT_EQ(wrongWhileSet, 0u);
            EXPECT_EQ(index.size(), oracle.size());
            std::size_t wrong = 0;
            for (const auto& [id, at] : oracle)
                if (index.get_noexcept(id) != at || index.get(id) != at) ++wrong;
            // And in the order the ids came in, jumping between blocks.
            for (Id id : p.ids)
                if (index.get_noexcept(id) != oracle[id]) ++wrong;
            EXPECT_EQ(wrong, 0u);
            // Ids beside those set are absent.
            std::size_t found = 0;
            for (const auto& [id, at] : oracle)
                for (Id other : {id + 1, id - 1})
                    if (!oracle.count(other) && index.get_noexcept(other).is_defined()) ++found;
            EXPECT_EQ(found, 0u);
        }
}

TEST(NodeLocationIndex, AnIdNeverSetIsNotFound) {
    CPNodeLocationIndex index;
    EXPECT_FALSE(index.get_noexcept(42).is_defined());
    EXPECT_THROW(index.get(42), osmium::not_found);
    index.set(42, osmium::Location(1, 2));
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_FALSE(index.get_noexcept(42).is_defined());
}

TEST(NodeLocationIndex, DenseIdsCostAnArrayAndSparseOnesTheirList) {
    CPNodeLocationIndex dense, sparse;
    const std::size_t n = 1 << 20;
    for (Id id = 1; id <= n; ++id) dense.set(id, osmium::Location(1, 1));
    for (Id id = 1; id <= n; ++id) sparse.set(id * 50, osmium::Location(1, 1));
    EXPECT_LE(dense.used_memory(), n * 8 + n / 4);
    EXPECT_LE(sparse.used_memory(), n * 10 + n);
}

// A sorted input's blocks go to the file as reading moves past them: memory keeps the block being filled, the
// file has no name in the folder, and positions looked up in between ways still come back right, from more blocks
// than are read back at once. A block set again after it went to the file comes back into memory first.
TEST(NodeLocationIndex, InAFileKeepsOnlyTheOpenBlockInMemory) {
    const ScratchFolder folder;
    {
        CPNodeLocationIndex index(folder.path);
        constexpr Id kNodes = Id{40} * CPNodeLocationIndex::kBlockSize - 1;  // blocks 0 to 39
        for (Id id = 1; id <= kNodes; ++id) index.set(id, locationOf(id, 0));
        EXPECT_EQ(index.filedBlocks(), 39u);
        EXPECT_LE(index.used_memory(), 2 * CPNodeLocationIndex::kBlockSize * sizeof(osmium::Location));
        EXPECT_TRUE(folder.empty());
        std::size_t wrong = 0;
        // More lookups than the pages are kept for, hopping between blocks as a way's nodes do.
        for (int pass = 0; pass < 3; ++pass)
            for (Id id = 1; id <= kNodes; id += 3)
                if (index.get_noexcept(id) != locationOf(id, 0)) ++wrong;
        // And from both ends at once, each lookup in a block other than the last one's.
        for (Id id = 1; id <= kNodes / 2; id += 5)
            for (const Id at : {id, kNodes + 1 - id, id + kNodes / 3})
                if (index.get_noexcept(at) != locationOf(at, 0)) ++wrong;
        EXPECT_EQ(wrong, 0u);
        EXPECT_FALSE(index.get_noexcept(kNodes + 1).is_defined());
        index.set(5, locationOf(5, 1));
        EXPECT_EQ(index.filedBlocks(), 38u);
        EXPECT_EQ(index.get(5), locationOf(5, 1));
        EXPECT_EQ(index.get(6), locationOf(6, 0));
        EXPECT_EQ(index.size(), kNodes);
        index.clear();
        EXPECT_EQ(index.filedBlocks(), 0u);
        index.set(7, locationOf(7, 2));
        EXPECT_EQ(index.get(7), locationOf(7, 2));
    }
    EXPECT_TRUE(folder.empty());
}

// The file cut short under the index (a disk that lost it, say): a lookup in a block it can no longer give back
// answers as if the id were not set, and the index says so, so that the build can refuse to go on without it.
TEST(NodeLocationIndex, ABlockTheFileCannotGiveBackIsSaid) {
    const ScratchFolder folder;
    CPNodeLocationIndex index(folder.path);
    constexpr Id kNodes = Id{3} * CPNodeLocationIndex::kBlockSize - 1;
    for (Id id = 1; id <= kNodes; ++id) index.set(id, locationOf(id, 0));
    ASSERT_EQ(index.filedBlocks(), 2u);
    EXPECT_EQ(index.get_noexcept(9), locationOf(9, 0));
    EXPECT_FALSE(index.readBackFailed());
    // The file has no name in the folder: it is found among the process's open files.
    int cut = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (!error && target.find(folder.path.string()) != std::string::npos &&
            target.find("node-positions-") != std::string::npos)
            cut += ::ftruncate(std::stoi(entry.path().filename().string()), 0) == 0 ? 1 : 0;
    }
    ASSERT_EQ(cut, 1) << "the index's file is open once";
    // Block 1 was never read back, so it is not among the blocks held in memory.
    EXPECT_FALSE(index.get_noexcept(CPNodeLocationIndex::kBlockSize + 9).is_defined());
    EXPECT_TRUE(index.readBackFailed());
}

// A folder that cannot hold the file leaves the positions in memory, and the index works all the same.
TEST(NodeLocationIndex, WithoutAFileKeepsItsBlocksInMemory) {
    CPNodeLocationIndex index(fs::path(::testing::TempDir()) / "no-such-folder" / "below");
    for (Id id = 1; id <= 3 * CPNodeLocationIndex::kBlockSize; ++id) index.set(id, locationOf(id, 0));
    EXPECT_EQ(index.filedBlocks(), 0u);
    EXPECT_EQ(index.get(CPNodeLocationIndex::kBlockSize + 9), locationOf(CPNodeLocationIndex::kBlockSize + 9, 0));
}

}  // namespace
