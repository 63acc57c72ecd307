/*
 * Checks how a traffic file is loaded into the process-wide CPTrafficData table, what lookups then
 * find, and which way two points lie along a polyline. TrafficFile assembles the bytes, the
 * Traffic fixture writes them to a temporary folder, and load() reads them back by path. The
 * layout is a name count, the names, one polyline per name, a link count and the links. A load
 * that brought data blocks the next one until clear(), so the fixture clears the table around each
 * test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "attach/traffic_data.h"
#include "platform/os/path.h"
#include "support/test_data.h"

namespace {

using base::E_FAIL;
using base::S_OK;
using geometry::CPPOINT;
using kernel::CPTrafficData;
using kernel::SPTrafficKey;

/// Builds a traffic file byte by byte.
struct TrafficFile {
    std::string bytes;
    void u32(std::uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }
    void u16(std::uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); }
    // A name field is exactly 32 bytes: shorter text is filled up with zeros, longer text is cut,
    // and text of 32 bytes has no terminating zero.
    void name(const std::string& text) {
        std::string padded = text;
        padded.resize(32, '\0');
        bytes += padded;
    }
    // Takes 4 + 8 * points bytes, so three points take 28. A polyline belongs to the name at the
    // same position in the file.
    void polyline(const std::vector<CPPOINT>& points) {
        u32(static_cast<std::uint32_t>(points.size()));
        for (const CPPOINT& p : points) {
            u32(static_cast<std::uint32_t>(p.x));
            u32(static_cast<std::uint32_t>(p.y));
        }
    }
    void link(std::uint32_t object, std::uint16_t element, std::uint16_t flags, std::uint32_t index) {
        u32(object);
        u16(element);
        u16(flags);
        u32(index);
    }
};

class Traffic : public ::testing::Test {
protected:
    void SetUp() override { table().clear(); }
    void TearDown() override { table().clear(); }
    static CPTrafficData& table() { return CPTrafficData::getInstance(); }
    std::u16string put(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the caller loads the path.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return platform::paths().fromHost(folder / name);
    }
    static std::u16string nameFor(const SPTrafficKey& key) {
        // The marker text tells a failed lookup, which leaves the argument alone, from one that
        // found a name.
        base::CPString name(u"unchanged");
        base::ignoreResult(table().getNameForKey(key, name), "setup: the checks that follow see what it did");
        return std::u16string(name);
    }
    testsupport::TempFolder folder;
};

TrafficFile sample() {
    TrafficFile f;
    f.u32(3);
    f.name("A1 Gdańsk");  // the UTF-8 bytes stand in for any 8-bit text here
    f.name(std::string(32, 'L'));
    f.name("no line");
    f.polyline({{0, 0}, {10, 0}, {20, 5}});
    f.polyline({{5, 5}, {6, 6}});
    f.polyline({});
    f.u32(3);
    f.link(1000, 2, 0, 0);
    f.link(1000, 2, 1, 1);
    f.link(2000, 0, 0, 7);  // an index past the names
    return f;
}

TEST_F(Traffic, LoadsNamesPolylinesAndLinksOnce) {
    EXPECT_EQ(table().load(put("traffic.trf", sample().bytes).c_str()), S_OK);
    EXPECT_EQ(table().getNameCount(), 3u);
    EXPECT_EQ(table().getPolylineCount(), 2u);

    geometry::CPPolylineGeometry* line = nullptr;
    const std::u16string longName(32, u'L');
    ASSERT_EQ(table().findPolyline(longName.c_str(), &line), S_OK);
    ASSERT_EQ(line->getPointCount(), 2u);
    EXPECT_EQ(line->getPoints()[1], (CPPOINT{6, 6}));
    EXPECT_EQ(table().findPolyline(u"no line", &line), E_FAIL);
    EXPECT_EQ(line, nullptr);

    // The direction flag is part of the key.
    EXPECT_EQ(nameFor({1000, 2, 1}), longName);
    EXPECT_NE(nameFor({1000, 2, 0}), nameFor({1000, 2, 1}));
    EXPECT_EQ(nameFor({1000, 3, 0}), u"unchanged");
    // This link exists, but its index 7 lies beyond the three names, so the lookup must leave the
    // argument alone.
    EXPECT_EQ(nameFor({2000, 0, 0}), u"unchanged");

    std::vector<geometry::CPPolylineGeometry*> lines;
    std::vector<base::CPString> names;
    table().getAllPolylines(lines, names);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(table().addName(u"own"), 3u);

    // The file is read once per process.
    TrafficFile other;
    // One name with a single point and no links. If this load took effect, the polyline count
    // would become 1 by replacing or 3 by adding.
    other.u32(1);
    other.name("other");
    other.polyline({{1, 1}});
    other.u32(0);
    base::ignoreResult(table().load(put("other.trf", other.bytes).c_str()),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(table().getPolylineCount(), 2u);
}

TEST_F(Traffic, AnEmptyOrMissingFileLeavesTheTableOpenForAnotherLoad) {
    TrafficFile empty;
    empty.u32(0);
    empty.u32(0);
    EXPECT_EQ(table().load(put("empty.trf", empty.bytes).c_str()), S_OK);
    EXPECT_EQ(table().load(u"\\no\\such\\traffic.trf"), S_OK);
    EXPECT_EQ(table().getPolylineCount(), 0u);
    base::ignoreResult(table().load(put("traffic.trf", sample().bytes).c_str()),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(table().getPolylineCount(), 2u);
}

TEST_F(Traffic, AFileCutShortKeepsTheCompleteRecordsBeforeTheCut) {
    const std::string whole = sample().bytes;
    struct Case {
        std::size_t keep;
        std::uint32_t names, polylines;
    };
    // Offset of the link count: the sample is 192 bytes, less 36 for three links and 4 for the
    // count, which gives 152.
    const std::size_t linksAt = whole.size() - 4 - 36;
    // The cuts fall inside the name count, the second name, the second polyline, the second link
    // and the last link. The cut at 138, for instance, is past the end of the first polyline at
    // 128 but short of the second's at 148, so one polyline is kept.
    for (const Case c : {Case{2, 0, 0}, Case{4 + 40, 1, 0}, Case{4 + 96 + 4 + 24 + 10, 3, 1},
                         Case{linksAt + 4 + 12 + 5, 3, 2}, Case{whole.size() - 1, 3, 2}}) {
        table().clear();
        EXPECT_EQ(table().load(put("cut.trf", whole.substr(0, c.keep)).c_str()), S_OK) << c.keep;
        EXPECT_EQ(table().getNameCount(), c.names) << c.keep;
        EXPECT_EQ(table().getPolylineCount(), c.polylines) << c.keep;
    }
    // A complete first link stays; the cut second one is not there.
    table().clear();
    base::ignoreResult(table().load(put("cut.trf", whole.substr(0, linksAt + 4 + 12 + 5)).c_str()),
                       "setup: the checks that follow see what it did");
    EXPECT_NE(nameFor({1000, 2, 0}), u"unchanged");
    EXPECT_EQ(nameFor({1000, 2, 1}), u"unchanged");

    // A point count larger than the file is a cut, not an allocation.
    TrafficFile huge;
    huge.u32(1);
    huge.name("x");
    huge.u32(0x7FFFFFFF);
    table().clear();
    EXPECT_EQ(table().load(put("huge.trf", huge.bytes).c_str()), S_OK);
    EXPECT_EQ(table().getPolylineCount(), 0u);
}

TEST(TrafficDirection, FollowsTheNeighboursOfThePoint) {
    const CPPOINT line[] = {{0, 0}, {1, 0}, {2, 0}, {1, 0}, {3, 3}};
    struct Case {
        CPPOINT a, b;
        base::HRESULT result;
        bool forward;
    };
    // The first point answers forward and the last backward even when b is not beside them, as the
    // first two cases show. Elsewhere b must be a direct neighbour: (2, 0) has (1, 0) on both
    // sides, so asking about (3, 3) fails.
    for (const Case c :
         {Case{{0, 0}, {9, 9}, S_OK, true}, Case{{3, 3}, {0, 0}, S_OK, false}, Case{{1, 0}, {0, 0}, S_OK, false},
          Case{{1, 0}, {2, 0}, S_OK, true},
          // The first occurrence of a has no neighbour b; the second has it after it.
          Case{{1, 0}, {3, 3}, S_OK, true}, Case{{2, 0}, {3, 3}, E_FAIL, false}, Case{{7, 7}, {0, 0}, E_FAIL, false}}) {
        // Starts as the opposite of the expected answer, so a call that succeeds without setting
        // it is caught.
        bool forward = !c.forward;
        EXPECT_EQ(CPTrafficData::getPolylineDirection(c.a, c.b, line, 5, forward), c.result) << c.a.x << c.b.x;
        if (c.result == S_OK) {
            EXPECT_EQ(forward, c.forward) << c.a.x << "," << c.b.x;
        }
    }
}

}  // namespace
