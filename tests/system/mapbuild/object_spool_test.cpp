// The objects of a reading kept in a file for the sets' readings: the tagged
// objects alone come back, in their order, with each assembled area after the
// same objects as before, and a file that cannot be written leaves the spool
// unusable rather than short.
#include "mapbuild/object_spool.h"

#include <gtest/gtest.h>

#include <osmium/builder/attr.hpp>
#include <osmium/osm.hpp>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using mapbuild::CPObjectSpool;
using mapbuild::SPReadBuffer;
using namespace osmium::builder::attr;

struct ScratchFolder {
    fs::path path = fs::path(::testing::TempDir()) /
                    ("object-spool-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    ScratchFolder() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder() { fs::remove_all(path); }
};

// Bare node 1, shop node 2, bare way 10 (an area's ring), road 11, restriction 20.
SPReadBuffer sample() {
    SPReadBuffer read{osmium::memory::Buffer(1024, osmium::memory::Buffer::auto_grow::yes), 5, {}, 777};
    osmium::memory::Buffer& b = read.objects;
    osmium::builder::add_node(b, _id(1), _location(9.5, 47.1));
    osmium::builder::add_node(b, _id(2), _location(9.6, 47.2), _tag("shop", "bakery"));
    osmium::builder::add_way(b, _id(10), _nodes({1, 2, 1}));
    osmium::builder::add_way(b, _id(11), _tag("highway", "residential"),
                             _nodes({osmium::NodeRef(1, {9.5, 47.1}), osmium::NodeRef(2, {9.6, 47.2})}));
    osmium::builder::add_relation(b, _id(20), _tag("type", "restriction"), _member(osmium::item_type::way, 11, "from"));
    // Areas made after the ring (the fourth object counts three before it) and one past the objects that count.
    for (const std::size_t after : {3u, 6u}) {
        osmium::memory::Buffer area(1024, osmium::memory::Buffer::auto_grow::yes);
        osmium::builder::add_area(area, _id(static_cast<osmium::object_id_type>(100 + after)),
                                  _tag("landuse", "forest"));
        read.made.emplace_back(after, std::move(area));
    }
    return read;
}

struct Replayed {
    std::vector<std::vector<osmium::object_id_type>> ids;
    std::vector<std::vector<std::pair<std::size_t, osmium::object_id_type>>> areas;
    std::vector<std::uint64_t> offsets;
    std::vector<osmium::Location> roadEnd;
};

Replayed replay(const CPObjectSpool& spool) {
    Replayed out;
    std::string why;
    EXPECT_TRUE(spool.replay(
        [&](const SPReadBuffer& read) {
            auto& ids = out.ids.emplace_back();
            for (const osmium::OSMObject& o : read.objects.select<osmium::OSMObject>()) {
                ids.push_back(o.id());
                if (o.type() == osmium::item_type::way)
                    out.roadEnd.push_back(static_cast<const osmium::Way&>(o).nodes().back().location());
            }
            EXPECT_EQ(read.count, ids.size());
            auto& areas = out.areas.emplace_back();
            for (const auto& [after, buffer] : read.made) areas.emplace_back(after, buffer.get<osmium::Area>(0).id());
            out.offsets.push_back(read.offset);
        },
        why))
        << why;
    return out;
}

TEST(ObjectSpool, GivesBackTheTaggedObjectsInOrderWithTheirAreasAfterTheSameObjects) {
    ScratchFolder folder;
    CPObjectSpool spool(folder.path);
    SPReadBuffer read = sample();
    ASSERT_TRUE(spool.add(read));
    // A buffer of bare nodes alone keeps nothing; one cut short by damage keeps what counted.
    SPReadBuffer bare{osmium::memory::Buffer(1024, osmium::memory::Buffer::auto_grow::yes), 1, {}, 900};
    osmium::builder::add_node(bare.objects, _id(3), _location(9.0, 47.0));
    ASSERT_TRUE(spool.add(bare));
    SPReadBuffer cut = sample();
    cut.count = 2;
    cut.offset = 1000;
    ASSERT_TRUE(spool.add(cut));
    EXPECT_FALSE(spool.usable()) << "not before it is finished";
    ASSERT_TRUE(spool.finish());
    ASSERT_TRUE(spool.usable());

    const Replayed out = replay(spool);
    ASSERT_EQ(out.ids.size(), 2u);
    EXPECT_EQ(out.ids[0], (std::vector<osmium::object_id_type>{2, 11, 20}));
    // The ring's area followed three objects, of which one (the shop) is kept; the area past the count goes.
    EXPECT_EQ(out.areas[0], (std::vector<std::pair<std::size_t, osmium::object_id_type>>{{1, 103}}));
    EXPECT_EQ(out.ids[1], (std::vector<osmium::object_id_type>{2}));
    EXPECT_TRUE(out.areas[1].empty());
    EXPECT_EQ(out.offsets, (std::vector<std::uint64_t>{777, 1000}));
    ASSERT_EQ(out.roadEnd.size(), 1u);
    EXPECT_EQ(out.roadEnd[0], osmium::Location(9.6, 47.2)) << "way node positions are kept";
    EXPECT_EQ(spool.leftOut().nodes, 3u);
    EXPECT_EQ(spool.leftOut().ways, 1u);
    EXPECT_EQ(spool.leftOut().relations, 0u);
    EXPECT_EQ(replay(spool).ids, out.ids) << "read back as often as asked";
}

TEST(ObjectSpool, StartsAfreshWhenClearedAndLeavesNoFileBehind) {
    ScratchFolder folder;
    {
        CPObjectSpool spool(folder.path);
        ASSERT_TRUE(spool.add(sample()));
        spool.clear();
        EXPECT_TRUE(fs::is_empty(folder.path));
        EXPECT_EQ(spool.leftOut().nodes, 0u);
        SPReadBuffer bare{osmium::memory::Buffer(1024, osmium::memory::Buffer::auto_grow::yes), 1, {}, 5};
        osmium::builder::add_node(bare.objects, _id(3), _location(9.0, 47.0));
        ASSERT_TRUE(spool.add(bare));
        ASSERT_TRUE(spool.finish());
        EXPECT_TRUE(replay(spool).ids.empty()) << "a reading of nothing tagged gives nothing";
        EXPECT_FALSE(spool.add(sample())) << "nothing is added once finished";
    }
    EXPECT_TRUE(fs::is_empty(folder.path));
}

TEST(ObjectSpool, AFileThatCannotBeWrittenOrPassesItsBudgetLeavesTheSpoolUnusable) {
    ScratchFolder folder;
    CPObjectSpool spool(folder.path / "missing");
    EXPECT_FALSE(spool.add(sample()));
    EXPECT_FALSE(spool.add(sample()));
    EXPECT_FALSE(spool.finish());
    EXPECT_FALSE(spool.usable());
    std::string why;
    EXPECT_FALSE(spool.replay([](const SPReadBuffer&) { ADD_FAILURE() << "nothing to give"; }, why));
    EXPECT_FALSE(why.empty());

    // Nor is a reading kept that would pass the disk space it is given; the file goes.
    std::uint64_t one = 0;
    {
        fs::create_directory(folder.path / "measure");
        CPObjectSpool measure(folder.path / "measure");
        ASSERT_TRUE(measure.add(sample()));
        one = measure.bytes();
    }
    CPObjectSpool small(folder.path, one + one / 2);
    EXPECT_TRUE(small.add(sample()));
    EXPECT_FALSE(small.add(sample()));
    EXPECT_FALSE(fs::exists(folder.path / "objects.spool")) << "what was kept goes at once";
    EXPECT_FALSE(small.finish());
    EXPECT_FALSE(small.usable());
}

// The file is read ahead of the taker: many buffers still come in order, a
// file cut short gives back what stands before the cut and says so, and a
// taker that fails stops the reading and gets its failure.
TEST(ObjectSpool, ReadsAheadInOrderAndStopsAtACutOrAFailingTaker) {
    ScratchFolder folder;
    CPObjectSpool spool(folder.path);
    constexpr std::uint64_t kBuffers = 12;
    // One buffer among them keeps no object but an area made of its bare ways.
    constexpr std::uint64_t kBare = 5;
    for (std::uint64_t i = 0; i < kBuffers; ++i) {
        SPReadBuffer read = sample();
        if (i == kBare) {
            read = SPReadBuffer{osmium::memory::Buffer(1024, osmium::memory::Buffer::auto_grow::yes), 1, {}, 0};
            osmium::builder::add_way(read.objects, _id(12), _nodes({1, 2, 1}));
            osmium::memory::Buffer area(1024, osmium::memory::Buffer::auto_grow::yes);
            osmium::builder::add_area(area, _id(24), _tag("landuse", "meadow"));
            read.made.emplace_back(1, std::move(area));
        }
        read.offset = 1000 + i;
        ASSERT_TRUE(spool.add(read));
    }
    ASSERT_TRUE(spool.finish());
    std::vector<std::uint64_t> all;
    for (std::uint64_t i = 0; i < kBuffers; ++i) all.push_back(1000 + i);
    const Replayed out = replay(spool);
    EXPECT_EQ(out.offsets, all);
    ASSERT_EQ(out.ids.size(), kBuffers);
    const std::vector<osmium::object_id_type> none, kept{2, 11, 20};
    for (std::uint64_t i = 0; i < kBuffers; ++i) EXPECT_EQ(out.ids[i], i == kBare ? none : kept) << "buffer " << i;
    EXPECT_EQ(out.areas[kBare], (std::vector<std::pair<std::size_t, osmium::object_id_type>>{{0, 24}}));
    EXPECT_EQ(out.areas[kBare + 1], out.areas[0]) << "a block used again holds the next buffer's objects alone";

    std::size_t taken = 0;
    std::string why;
    EXPECT_THROW((void)spool.replay(
                     [&](const SPReadBuffer&) {
                         if (++taken == 2) throw std::runtime_error("taker failed");
                     },
                     why),
                 std::runtime_error);
    EXPECT_EQ(taken, 2u) << "nothing is given after the failure";
    EXPECT_EQ(replay(spool).offsets, all) << "a failed taking leaves the file as it was";

    // Half the last buffer's bytes go: the buffers before it come back, and the replay fails.
    const fs::path file = folder.path / "objects.spool";
    fs::resize_file(file, fs::file_size(file) - spool.bytes() / kBuffers / 2);
    std::vector<std::uint64_t> before;
    EXPECT_FALSE(spool.replay([&](const SPReadBuffer& read) { before.push_back(read.offset); }, why));
    EXPECT_NE(why.find("could not be read back"), std::string::npos) << why;
    EXPECT_EQ(before, std::vector<std::uint64_t>(all.begin(), all.end() - 1));
}

// A set's reading turns buffers down by the box of their objects: one turned
// down gives only the areas made among its objects, and one with a relation
// or a settlement's outline comes whole whatever its box.
TEST(ObjectSpool, PassesOverTheObjectsOfBuffersTurnedDownByTheirBox) {
    ScratchFolder folder;
    CPObjectSpool spool(folder.path);
    const auto shopAndRoad = [](std::uint64_t offset, bool withArea, bool place) {
        SPReadBuffer read{osmium::memory::Buffer(1024, osmium::memory::Buffer::auto_grow::yes), 2, {}, offset};
        osmium::builder::add_node(read.objects, _id(2), _location(9.6, 47.2), _tag("shop", "bakery"));
        osmium::builder::add_way(read.objects, _id(11), _tag(place ? "place" : "highway", "residential"),
                                 _nodes({osmium::NodeRef(1, {9.5, 47.1}), osmium::NodeRef(2, {9.6, 47.3})}));
        if (withArea) {
            osmium::memory::Buffer area(1024, osmium::memory::Buffer::auto_grow::yes);
            osmium::builder::add_area(area, _id(51), _tag("landuse", "forest"));
            read.made.emplace_back(2, std::move(area));
        }
        return read;
    };
    ASSERT_TRUE(spool.add(sample()));                         // a relation: everywhere
    ASSERT_TRUE(spool.add(shopAndRoad(2000, false, false)));  // turned down, nothing comes
    ASSERT_TRUE(spool.add(shopAndRoad(3000, true, false)));   // turned down, its area comes
    ASSERT_TRUE(spool.add(shopAndRoad(4000, false, true)));   // a settlement's outline: everywhere
    ASSERT_TRUE(spool.finish());

    std::vector<CPObjectSpool::SPKeptBox> asked;
    std::vector<std::uint64_t> offsets;
    std::vector<std::size_t> counts;
    std::vector<std::vector<std::pair<std::size_t, osmium::object_id_type>>> areas;
    std::string why;
    ASSERT_TRUE(spool.replay(
        [&](const SPReadBuffer& read) {
            offsets.push_back(read.offset);
            counts.push_back(read.count);
            auto& a = areas.emplace_back();
            for (const auto& [after, buffer] : read.made) a.emplace_back(after, buffer.get<osmium::Area>(0).id());
        },
        why,
        [&](const CPObjectSpool::SPKeptBox& box) {
            asked.push_back(box);
            return false;
        }))
        << why;
    EXPECT_EQ(offsets, (std::vector<std::uint64_t>{777, 3000, 4000}));
    EXPECT_EQ(counts, (std::vector<std::size_t>{3, 0, 2}));
    EXPECT_EQ(areas[1], (std::vector<std::pair<std::size_t, osmium::object_id_type>>{{0, 51}}));
    ASSERT_EQ(asked.size(), 2u) << "a buffer that stands everywhere is not asked about";
    for (const CPObjectSpool::SPKeptBox& box : asked) {
        EXPECT_DOUBLE_EQ(box.minLon, 9.5);
        EXPECT_DOUBLE_EQ(box.minLat, 47.1);
        EXPECT_DOUBLE_EQ(box.maxLon, 9.6);
        EXPECT_DOUBLE_EQ(box.maxLat, 47.3);
        EXPECT_FALSE(box.everywhere);
    }
    EXPECT_EQ(replay(spool).offsets, (std::vector<std::uint64_t>{777, 2000, 3000, 4000})) << "unasked, all come";
}

// The areas made among a buffer's objects are turned down by where their
// outlines start, each area buffer by itself; a boundary or a settlement's
// outline comes whatever its box, and an area no reading takes in never.
// (An area's number is odd when made of a relation.)
TEST(ObjectSpool, PassesOverTheAreasTurnedDownByTheirOutlines) {
    ScratchFolder folder;
    CPObjectSpool spool(folder.path);
    SPReadBuffer read{osmium::memory::Buffer(1024, osmium::memory::Buffer::auto_grow::yes), 1, {}, 5000};
    osmium::builder::add_node(read.objects, _id(2), _location(11.0, 47.2), _tag("shop", "bakery"));
    const auto made = [&](osmium::object_id_type id, double lon, const char* key, const char* value) {
        const std::vector<osmium::NodeRef> ring{osmium::NodeRef(1, {lon, 47.0}), osmium::NodeRef(2, {lon + 0.1, 47.0}),
                                                osmium::NodeRef(3, {lon + 0.1, 47.1}), osmium::NodeRef(1, {lon, 47.0})};
        osmium::memory::Buffer area(1024, osmium::memory::Buffer::auto_grow::yes);
        osmium::builder::add_area(area, _id(id), _tag(key, value), _tag("name", "Au"), _outer_ring(ring));
        read.made.emplace_back(1, std::move(area));
    };
    made(71, 9.5, "landuse", "forest");        // west: turned down
    made(73, 10.5, "landuse", "forest");       // east: wanted
    made(75, 9.5, "boundary", "postal_code");  // no area class: everywhere
    made(77, 9.5, "place", "village");         // a settlement: everywhere
    made(79, 10.5, "historic", "yes");         // nothing a reading takes in: never
    made(80, 10.5, "landuse", "forest");       // of a closed way (an even number): never
    ASSERT_TRUE(spool.add(read));
    ASSERT_TRUE(spool.finish());

    std::vector<osmium::object_id_type> given;
    std::vector<double> asked;
    std::string why;
    ASSERT_TRUE(spool.replay(
        [&](const SPReadBuffer& r) {
            EXPECT_EQ(r.count, 1u);
            for (const auto& [after, buffer] : r.made) {
                EXPECT_EQ(after, 1u);
                given.push_back(buffer.get<osmium::Area>(0).id());
            }
        },
        why,
        [&](const CPObjectSpool::SPKeptBox& box) {
            asked.push_back(box.minLon);
            return box.minLon > 10;
        }))
        << why;
    EXPECT_EQ(given, (std::vector<osmium::object_id_type>{73, 75, 77}));
    EXPECT_EQ(asked, (std::vector<double>{11.0, 9.5, 10.5})) << "the objects' box, then each forest's";
}

// A turn restriction stands where the roads it starts and ends on were kept
// before it, each watched road by all its nodes; one of roads never kept, and
// any other relation, gives no band's reading more than counts. Unwatched, a
// restriction stands everywhere.
TEST(ObjectSpool, PlacesATurnRestrictionWhereTheRoadsItJoinsWereKept) {
    ScratchFolder folder;
    const auto road = [](osmium::memory::Buffer& b, osmium::object_id_type id, double lon) {
        osmium::builder::add_way(
            b, _id(id), _tag("highway", "residential"),
            _nodes({osmium::NodeRef(id * 10, {lon, 47.0}), osmium::NodeRef(id * 10 + 1, osmium::Location()),
                    osmium::NodeRef(id * 10 + 2, {lon + 0.1, 47.1})}));
    };
    const auto restriction = [](osmium::memory::Buffer& b, osmium::object_id_type id, osmium::object_id_type from,
                                osmium::object_id_type to) {
        osmium::builder::add_relation(b, _id(id), _tag("type", "restriction"), _tag("restriction", "no_left_turn"),
                                      _member(osmium::item_type::way, from, "from"),
                                      _member(osmium::item_type::node, 1, "via"),
                                      _member(osmium::item_type::way, to, "to"));
    };
    const auto buffer = [](std::uint64_t offset, std::size_t count, const auto& fill) {
        SPReadBuffer read{osmium::memory::Buffer(1024, osmium::memory::Buffer::auto_grow::yes), count, {}, offset};
        fill(read.objects);
        return read;
    };
    std::vector<SPReadBuffer> input;
    input.push_back(buffer(100, 2, [&](auto& b) { road(b, 31, 9.5), road(b, 32, 10.5); }));
    input.push_back(buffer(200, 1, [&](auto& b) { restriction(b, 40, 31, 31); }));  // west
    input.push_back(buffer(300, 1, [&](auto& b) { restriction(b, 41, 99, 32); }));  // east: 99 is never kept
    input.push_back(buffer(400, 3, [&](auto& b) {                                   // nowhere
        restriction(b, 42, 98, 99);
        osmium::builder::add_relation(b, _id(43), _tag("type", "multipolygon"), _member(osmium::item_type::way, 31));
        osmium::builder::add_relation(b, _id(44), _tag("type", "route"), _member(osmium::item_type::way, 32));
    }));
    input.push_back(buffer(500, 1, [&](auto& b) { restriction(b, 45, 31, 32); }));  // both bands
    input.push_back(buffer(600, 1, [&](auto& b) { restriction(b, 46, 33, 33); }));  // 33 comes after it
    input.push_back(buffer(700, 1, [&](auto& b) { road(b, 33, 9.5); }));

    const std::unordered_set<osmium::object_id_type> watched{31, 32, 33, 98, 99};
    CPObjectSpool spool(folder.path);
    spool.watchRestrictedWays(&watched);
    for (const SPReadBuffer& read : input) ASSERT_TRUE(spool.add(read));
    ASSERT_TRUE(spool.finish());
    std::map<std::uint64_t, CPObjectSpool::SPKeptBox> asked;
    std::vector<std::uint64_t> given;
    std::uint64_t next = 100;
    std::string why;
    ASSERT_TRUE(spool.replay([&](const SPReadBuffer& read) { given.push_back(read.offset); }, why,
                             [&](const CPObjectSpool::SPKeptBox& box) {
                                 // Buffers are asked about in order: the one asked is the next kept.
                                 asked[next] = box;
                                 next += 100;
                                 return !box.nowhere && box.maxLon > 10;
                             }))
        << why;
    EXPECT_EQ(given, (std::vector<std::uint64_t>{100, 300, 500}));
    ASSERT_EQ(asked.size(), 7u);
    const auto lons = [](const CPObjectSpool::SPKeptBox& b) { return std::pair(b.minLon, b.maxLon); };
    EXPECT_EQ(lons(asked[100]), std::pair(9.5, 10.6));
    EXPECT_EQ(lons(asked[200]), std::pair(9.5, 9.6));
    EXPECT_EQ(lons(asked[300]), std::pair(10.5, 10.6));
    EXPECT_EQ(lons(asked[500]), std::pair(9.5, 10.6));
    EXPECT_DOUBLE_EQ(asked[200].maxLat, 47.1);
    for (const std::uint64_t offset : {400u, 600u}) {
        EXPECT_TRUE(asked[offset].nowhere) << offset;
        EXPECT_TRUE(asked[offset].empty()) << offset;
    }
    for (const std::uint64_t offset : {100u, 200u, 300u, 500u, 700u}) EXPECT_FALSE(asked[offset].nowhere) << offset;

    fs::create_directory(folder.path / "unwatched");
    CPObjectSpool unwatched(folder.path / "unwatched");
    for (const SPReadBuffer& read : input) ASSERT_TRUE(unwatched.add(read));
    ASSERT_TRUE(unwatched.finish());
    given.clear();
    ASSERT_TRUE(unwatched.replay([&](const SPReadBuffer& read) { given.push_back(read.offset); }, why,
                                 [](const CPObjectSpool::SPKeptBox& box) { return box.maxLon > 10; }))
        << why;
    EXPECT_EQ(given, (std::vector<std::uint64_t>{100, 200, 300, 400, 500, 600})) << "every restriction everywhere";
}

}  // namespace

// Buffers handed on to the spool's own thread are kept in the order handed,
// as though added one by one; a spool that gives up on the way takes no more
// and ends unusable, and so does one whose writer stops before every buffer
// handed on has come.
TEST(ObjectSpool, KeepsBuffersHandedToItsOwnThreadInOrderAndNeverShort) {
    ScratchFolder folder;
    std::vector<std::uint64_t> handed;
    {
        CPObjectSpool spool(folder.path);
        {
            mapbuild::CPSpoolWriter writer(&spool);
            for (std::uint64_t i = 0; i < 40; ++i) {
                SPReadBuffer read = sample();
                read.offset = 2000 + i;
                handed.push_back(read.offset);
                writer.add(std::move(read));
            }
            writer.finish();
        }
        ASSERT_TRUE(spool.finish());
        EXPECT_EQ(replay(spool).offsets, handed);
    }

    std::uint64_t one = 0;
    {
        fs::create_directory(folder.path / "measure");
        CPObjectSpool measure(folder.path / "measure");
        ASSERT_TRUE(measure.add(sample()));
        one = measure.bytes();
    }
    CPObjectSpool small(folder.path, 3 * one + one / 2);
    {
        mapbuild::CPSpoolWriter writer(&small);
        for (int i = 0; i < 10; ++i) writer.add(sample());
        writer.finish();
    }
    EXPECT_FALSE(small.finish()) << "the fourth buffer passes the budget";
    EXPECT_FALSE(fs::exists(folder.path / "objects.spool"));

    CPObjectSpool stopped(folder.path);
    {
        mapbuild::CPSpoolWriter writer(&stopped);
        for (int i = 0; i < 10; ++i) writer.add(sample());
    }
    EXPECT_FALSE(stopped.finish()) << "a writer stopped before the end may have left buffers out";
    EXPECT_FALSE(stopped.usable());

    // Without a spool nothing is kept, and nothing waits.
    mapbuild::CPSpoolWriter none(nullptr);
    none.add(sample());
    none.finish();
}
