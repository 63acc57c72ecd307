// Administrative unit records and the road graph file beside a data file,
// against bytes laid out by hand.

#include "base/io/mem_file.h"
#include "manager/writers/admin_unit_w.h"
#include "manager/writers/kvdf_file_writer.h"
#include "manager/writers/road_graph_file_w.h"
#include "writers_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace manager;
using namespace writerstest;

TEST(AdminUnitRecord, MatchesTheLayoutByHand) {
    CPAdminUnitW unit(CPId(kIdSource, 7, 1, 0), 4103);
    unit.label = {150, -20};
    unit.nameId = 0x0A0B0C;  // as the translation leaves it
    unit.level = kUnitCommune;
    unit.kind = 2;
    unit.parent = finalId(makeObjectId(3, 5, 0));
    unit.rings = {{{0, 0}, {300, 0}, {300, 40}, {0, 40}}};
    base::CPMemFile out(256);
    EXPECT_EQ(out.grow(1), base::S_OK);
    ASSERT_EQ(unit.serialize(out), base::S_OK);
    const Bytes b = bytesOf(out);
    const Bytes head = {0x00,                    // not read
                        150,  0,    0,    0,     // label x
                        0xEC, 0xFF, 0xFF, 0xFF,  // label y
                        0x0C, 0x0B, 0x0A,        // name
                        0,    0,    0,           // left zero
                        0x24,                    // level 4, kind 2
                        0x00,                    // flag
                        0x05, 0x06, 0x00,        // parent: region 3, slot 5
                        0x00, 0x00,              // no members
                        0x02, 0x00};             // the outline follows
    ASSERT_GE(b.size(), head.size());
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 24), head);
    // The outline block: extremes, one ring of four points closed on the
    // first, the points.
    EXPECT_EQ(u16(b, 24 + 8), 1);
    EXPECT_EQ(u32(b, 24 + 10), 5u);
    EXPECT_EQ(u16(b, 24 + 14), 5);
    EXPECT_EQ(i32(b, 24 + 16 + 8 * 2), 300);
    EXPECT_EQ(i32(b, 24 + 16 + 8 * 2 + 4), 40);
    EXPECT_EQ(i32(b, 24 + 16 + 8 * 4), 0);
    EXPECT_EQ(i32(b, 24 + 16 + 8 * 4 + 4), 0);
    EXPECT_EQ(b.size(), 24u + 16u + 8u * 5u);

    // A unit without an outline has nothing to store.
    CPAdminUnitW bare(CPId(kIdSource, 8, 1, 0), 4103);
    EXPECT_EQ(bare.serialize(out), base::E_FAIL);
}

namespace {

// A data file of nothing but a header, the offset block and one parcel at
// `parcelAt`, whose head says `dataSize` bytes follow it.
Bytes dataFileWithGraph(std::size_t parcelAt, std::uint32_t dataSize, std::size_t stored) {
    Bytes b(parcelAt + 9 + stored, 0);
    for (int i = 0; i < 16; ++i) b[30 + i] = static_cast<std::uint8_t>(0x55);            // mask
    for (int i = 0; i < 16; ++i) b[46 + i] = static_cast<std::uint8_t>(0x55 ^ (i + 1));  // masked identifier
    const std::uint32_t album = 23, volume = 4;
    std::memcpy(b.data() + 66, &album, 4);
    std::memcpy(b.data() + 70, &volume, 4);
    const std::uint32_t relative = static_cast<std::uint32_t>(parcelAt - (kKvdfHeaderSize + kBlockRoadGraph));
    std::memcpy(b.data() + kKvdfHeaderSize + kBlockRoadGraph, &relative, 4);
    b[parcelAt + 2] = 0x90;
    b[parcelAt + 3] = 6;  // the payload follows the 9-byte head
    std::memcpy(b.data() + parcelAt + 5, &dataSize, 4);
    for (std::size_t i = 0; i < stored; ++i) b[parcelAt + 9 + i] = static_cast<std::uint8_t>(i + 1);
    return b;
}

}  // namespace

TEST(RoadGraphFile, CarriesTheDataFilesGraphParcelUnderItsOwnHeader) {
    const std::size_t parcelAt = kKvdfHeaderSize + 40;
    Bytes graph;
    SPRoadGraphFileInfo info;
    ASSERT_EQ(makeRoadGraphFile(dataFileWithGraph(parcelAt, 5, 5), graph, &info), base::S_OK);
    ASSERT_EQ(graph.size(), 125u + 9u + 5u + 4u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(graph[41 + i], i + 1) << i;
    EXPECT_EQ(u32(graph, 65), 23u);
    EXPECT_EQ(u32(graph, 69), 4u);
    EXPECT_EQ(follow(graph, 121), 125u);
    EXPECT_EQ(graph[125 + 2], 0x90);
    EXPECT_EQ(u32(graph, 125 + 5), 5u);
    EXPECT_EQ(graph[125 + 9], 1);
    EXPECT_EQ(graph[125 + 13], 5);
    EXPECT_EQ(std::string(graph.end() - 4, graph.end()), "MJBM");
    EXPECT_EQ(info.volume, 4u);
    EXPECT_EQ(info.identifier[15], 16);
}

TEST(RoadGraphFile, RefusesADataFileWithoutAWholeGraph) {
    const std::size_t parcelAt = kKvdfHeaderSize + 40;
    Bytes none = dataFileWithGraph(parcelAt, 5, 5);
    const std::uint32_t absent = 0x80000000u;
    std::memcpy(none.data() + kKvdfHeaderSize + kBlockRoadGraph, &absent, 4);
    Bytes out;
    EXPECT_EQ(makeRoadGraphFile(none, out), base::E_FAIL);
    EXPECT_EQ(makeRoadGraphFile(dataFileWithGraph(parcelAt, 50, 5), out), base::E_FAIL) << "the parcel is cut short";
    EXPECT_EQ(makeRoadGraphFile(Bytes(100, 0), out), base::E_FAIL) << "no header";
}
