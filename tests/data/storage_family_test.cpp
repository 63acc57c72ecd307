// The storage bases: packed coordinates decoded against hand-packed bits,
// and regular, compact, K3 and ghost objects read from assembled files.

#include "base/io/archive.h"
#include "base/io/mem_file.h"
#include "config/flavour.h"
#include "data/bit_reader.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_compact_implementation.h"
#include "data/kvdf_regular_implementation.h"
#include "data/object_cache.h"
#include "data/packed_coords.h"
#include "data/region_usage.h"
#include "data/rw_spatial_implementation.h"
#include "geometry/polygon_geometry.h"
#include "geometry/polyline_geometry.h"
#include "geometry/registration.h"
#include "kvdf_test_file.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <thread>

namespace {

using base::CPSmartPtr;
using data::CPKVDFCache;
using data::CPRECT;
using data::IDObject_t;
using geometry::CPPOINT;
using namespace kvdftest;

/// A delta line of three points in the rectangle (1000, 2000)-(1100, 2100), widths taken from the rectangle:
/// the absolute first point (10, 20), then the 4-bit steps (-1, 3) and (1, -8); an all-ones step is -1.
Bytes deltaLineOfThreePoints() {
    // The header byte keeps the kind in its low five bits (10) and a selector in the top three
    // (1), which makes the count field 4 bits wide. The count 3 and the two step widths follow,
    // then the first point and the steps: 8 + 12 + 14 + 16 = 50 bits. The first point ends at bit
    // 34, the second at 42 and the third at 50, and the prefix test relies on those positions.
    BitWriter bits;
    bits.put(10 | (1 << 5), 8);
    bits.put(3, 4);
    bits.put(4, 4);
    bits.put(4, 4);
    // The rectangle is 100 units wide and high, and 64 <= 100 < 128, so 7 bits hold an offset from
    // its lower corner. The widths of 16 that the callers pass are not used for this kind.
    bits.put(10, 7);  // bitsNeeded(100) = 7
    bits.put(20, 7);
    bits.put(0xF, 4);
    bits.put(0x3, 4);
    bits.put(0x1, 4);
    // As a signed 4-bit value 0x8 is -8, the lowest step this width can hold. Steps add to the
    // previous point, not to the first: 2023 - 8 = 2015.
    bits.put(0x8, 4);
    return bits.bytes();
}

// Turns points into pairs, which have an equality operator and can be printed by gtest when a
// comparison fails.
std::vector<std::pair<int, int>> pairs(const std::vector<CPPOINT>& points) {
    std::vector<std::pair<int, int>> out;
    for (const CPPOINT& p : points) out.emplace_back(p.x, p.y);
    return out;
}

// The fields are 3 + 25 + 4 = 32 bits, exactly the four bytes in the view. The 25-bit field starts
// at bit 3 and so touches all four bytes. Reading up to the last bit is not an overrun; one bit
// more is.
TEST(BitReader, ReadsLittleEndianFieldsAndNoticesTheEnd) {
    BitWriter bits;
    bits.put(5, 3);
    bits.put(0x1FFFFFF, 25);
    bits.put(0xF, 4);
    const Bytes bytes = bits.bytes();
    data::CPBitReader reader(base::ByteView(bytes.data(), 4));
    EXPECT_EQ(reader.read(3), 5u);
    EXPECT_EQ(reader.read(25), 0x1FFFFFFu);
    // Four set bits read as signed give -1, where an unsigned read would give 15.
    EXPECT_EQ(reader.readSigned(4), -1);
    EXPECT_FALSE(reader.overrun());
    reader.read(1);
    EXPECT_TRUE(reader.overrun());
    // A range of 0 needs no bits at all, so a flat rectangle costs nothing on that axis. For 20
    // the answer is 5, because 16 <= 20 < 32.
    EXPECT_EQ(data::CPBitReader::bitsNeeded(0), 0);
    EXPECT_EQ(data::CPBitReader::bitsNeeded(1), 1);
    EXPECT_EQ(data::CPBitReader::bitsNeeded(20), 5);
}

// An abstract class in this family answers createInstance with S_OK and no object. A caller
// therefore has to look at the pointer as well as at the result code.
TEST(StorageBases, AggregateAndComplexBasesAreAbstractKindsOfTheFamilyRoot) {
    using data::CPKVDFObjectImplementation;
    const data::CPObjectImplementationClass& family =
        CPKVDFObjectImplementation::CPKVDFObjectImplementationClass::instance();
    const data::CPObjectImplementationClass* bases[] = {
        &data::CPKVDFAggregateImplementation::CPKVDFAggregateImplementationClass::instance(),
        &data::CPKVDFComplexImplementation::CPKVDFComplexImplementationClass::instance()};
    // Runs parallel to the array of bases above: the same index names a class and the id it must
    // report.
    const int ids[] = {299, 303};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(bases[i]->getClassId(), ids[i]);
        EXPECT_TRUE(bases[i]->isKindOf(&family));
        data::CPObjectImplementation* made = nullptr;
        EXPECT_EQ(bases[i]->createInstance(&made), base::S_OK);
        EXPECT_EQ(made, nullptr);
    }
}

TEST(PackedCoordinates, DiagonalsOfTheRectangle) {
    // The order is minX, minY, maxX, maxY. The four expected lines are the two diagonals, each in
    // both directions.
    const CPRECT rect{10, 20, 30, 40};
    const std::vector<std::vector<std::pair<int, int>>> expected = {
        {{10, 20}, {30, 40}}, {{10, 40}, {30, 20}}, {{30, 20}, {10, 40}}, {{30, 40}, {10, 20}}};
    for (int n = 0; n < 4; ++n) {
        // Kind 8 stores no coordinates: the selector n in the top three bits picks the starting
        // corner and the line ends at the opposite one. The 2 in n chooses the right side and the
        // 1 chooses the larger y, so n = 1 runs from (10, 40) to (30, 20).
        const Bytes block = {static_cast<std::uint8_t>(8 | (n << 5)), 0, 0, 0, 0};
        data::SPDecodedShape shape;
        ASSERT_TRUE(data::decodePackedLine(base::ByteView(block.data(), block.size()), rect, 16, 16, shape));
        EXPECT_EQ(pairs(shape.points), expected[static_cast<std::size_t>(n)]) << n;
    }
}

TEST(PackedCoordinates, AbsoluteDeltaAndRingKinds) {
    const CPRECT rect{1000, 2000, 1100, 2100};
    {
        // A one-ring area of five points stores four and repeats the first.
        BitWriter bits;
        bits.put(6 | (1 << 5), 8);  // kind 6, n = 1: w = 4
        // The count includes the closing point, so it says 5 although the loop below writes four
        // pairs.
        bits.put(5, 4);
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {50, 0}, {50, 50}, {0, 50}}) {
            // Coordinates are 12-bit offsets from the rectangle's lower corner, matching the two
            // widths handed to the decoder: 50 becomes 1050 in x and 2050 in y.
            bits.put(static_cast<std::uint32_t>(x), 12);
            bits.put(static_cast<std::uint32_t>(y), 12);
        }
        const Bytes b = bits.bytes();
        data::SPDecodedShape shape;
        ASSERT_TRUE(data::decodePackedArea(base::ByteView(b.data(), b.size()), rect, 12, 12, shape));
        EXPECT_EQ(pairs(shape.points), (std::vector<std::pair<int, int>>{
                                           {1000, 2000}, {1050, 2000}, {1050, 2050}, {1000, 2050}, {1000, 2000}}));
        // Ring counts describe the decoded points, closing point included, so they add up to the
        // size of the point list.
        EXPECT_EQ(shape.ringCounts, std::vector<int>{5});
    }
    {
        // Delta line with widths from the rectangle: an all-ones 4-bit step is -1.
        const Bytes b = deltaLineOfThreePoints();
        data::SPDecodedShape shape;
        ASSERT_TRUE(data::decodePackedLine(base::ByteView(b.data(), b.size()), rect, 16, 16, shape));
        EXPECT_EQ(pairs(shape.points), (std::vector<std::pair<int, int>>{{1010, 2020}, {1009, 2023}, {1010, 2015}}));
    }
    {
        // Two rings of four points each, the closing point not stored.
        BitWriter bits;
        // Kind 4 carries several rings. After the header come a ring count in a whole byte, the
        // total number of points, and then one size per ring, the last two in fields of 4 bits.
        bits.put(4 | (1 << 5), 8);
        bits.put(2, 8);  // ring count byte
        bits.put(8, 4);  // points
        bits.put(4, 4);
        bits.put(4, 4);
        // Eight points less one closing point for each ring leaves six pairs to store. Pair i is
        // (i, 2i), which makes it visible in the result which stored pair a decoded point came
        // from.
        for (int i = 0; i < 6; ++i) {
            bits.put(static_cast<std::uint32_t>(i), 12);
            bits.put(static_cast<std::uint32_t>(2 * i), 12);
        }
        const Bytes b = bits.bytes();
        data::SPDecodedShape shape;
        ASSERT_TRUE(data::decodePackedArea(base::ByteView(b.data(), b.size()), rect, 12, 12, shape));
        ASSERT_EQ(shape.points.size(), 8u);
        EXPECT_EQ(shape.points[3].x, 1000);
        // The first ring takes pairs 0 to 2 and closes on pair 0. The second takes pairs 3 to 5
        // and closes on pair 3, so the last point is (1000 + 3, 2000 + 6). Closing on the first
        // point of the whole shape would give 1000 here.
        EXPECT_EQ(shape.points[7].x, 1003);
        EXPECT_EQ(shape.points[7].y, 2006);
        EXPECT_EQ(shape.ringCounts, (std::vector<int>{4, 4}));
    }
    {
        // A ring of one point stores none; it is closed without reading past the points decoded.
        BitWriter bits;
        bits.put(4 | (1 << 5), 8);
        bits.put(2, 8);
        // Five points in rings of 4 and 1: the first ring stores three pairs and the second stores
        // 1 - 1 = 0, so three pairs are written for the whole area.
        bits.put(5, 4);
        bits.put(4, 4);
        bits.put(1, 4);
        for (int i = 0; i < 3; ++i) {
            bits.put(static_cast<std::uint32_t>(i), 12);
            bits.put(static_cast<std::uint32_t>(i), 12);
        }
        const Bytes b = bits.bytes();
        data::SPDecodedShape shape;
        ASSERT_TRUE(data::decodePackedArea(base::ByteView(b.data(), b.size()), rect, 12, 12, shape));
        ASSERT_EQ(shape.points.size(), 5u);
        EXPECT_EQ(shape.points[3].x, 1000) << "the first ring closes on its first point";
        EXPECT_EQ(shape.ringCounts, (std::vector<int>{4, 1}));
    }
    // These values have no selector bits set, so each byte is the bare kind. The bytes after it
    // are all ones, so a decoder that took one of these kinds as valid would find a large count
    // and not an accidental zero.
    for (const std::uint8_t kind : {3, 13, 31}) {
        const Bytes block = {kind, 0xFF, 0xFF, 0xFF};
        EXPECT_EQ(data::decodePackedCoordHeader(base::ByteView(block.data(), block.size())).pointCount, 0u);
        data::SPDecodedShape shape;
        data::decodePackedArea(base::ByteView(block.data(), block.size()), rect, 12, 12, shape);
        EXPECT_TRUE(shape.points.empty());
    }
    // Lines accept 6 to 10 only; a count that runs past the block is refused.
    const Bytes area = {4 | (1 << 5), 1, 0x0F, 0};
    EXPECT_EQ(data::decodeLineHeader(base::ByteView(area.data(), area.size())).pointCount, 0u);
    // The count is read as all ones, far more points than the few bits left in this three-byte
    // block could hold.
    const Bytes cut = {6 | (3 << 5), 0xFF, 0xFF};
    data::SPDecodedShape shape;
    EXPECT_FALSE(data::decodePackedLine(base::ByteView(cut.data(), cut.size()), rect, 12, 12, shape));
}

TEST(PackedCoordinates, APrefixOfALineIsReadAsTheWholeLineReadsItAndNeedsNoMoreOfTheBlock) {
    // The delta line of three points above: absolute first point, then two 4-bit steps.
    const CPRECT rect{1000, 2000, 1100, 2100};
    const Bytes b = deltaLineOfThreePoints();
    const std::vector<std::pair<int, int>> whole{{1010, 2020}, {1009, 2023}, {1010, 2015}};
    // Asking for no points succeeds with an empty shape, and asking for 4 of 3 succeeds with the
    // whole line. The requested count is an upper limit, not a demand.
    for (std::uint32_t count = 0; count <= 4; ++count) {
        data::SPDecodedShape shape;
        ASSERT_TRUE(data::decodePackedLinePrefix(base::ByteView(b.data(), b.size()), rect, 16, 16, count, shape));
        const std::size_t n = std::min<std::size_t>(count, whole.size());
        EXPECT_EQ(pairs(shape.points), (std::vector<std::pair<int, int>>(whole.begin(), whole.begin() + n))) << count;
    }
    // Cut after the second point: the whole line is refused, its first two points still read.
    const Bytes cut(b.begin(), b.begin() + 6);
    data::SPDecodedShape shape;
    EXPECT_FALSE(data::decodePackedLine(base::ByteView(cut.data(), cut.size()), rect, 16, 16, shape));
    ASSERT_TRUE(data::decodePackedLinePrefix(base::ByteView(cut.data(), cut.size()), rect, 16, 16, 2, shape));
    EXPECT_EQ(pairs(shape.points), (std::vector<std::pair<int, int>>(whole.begin(), whole.begin() + 2)));
    // Failure depends on the points asked for: the same cut block serves a prefix of two and
    // refuses a prefix of three.
    EXPECT_FALSE(data::decodePackedLinePrefix(base::ByteView(cut.data(), cut.size()), rect, 16, 16, 3, shape));
}

TEST(PackedCoordinates, GridPoints) {
    // The grid is an origin (100, 200) and a cell size of 4096 by 2048.
    data::SPGrid grid{100, 200, 4096, 2048};
    // The first byte holds the column in its low half and the row in its high half. The two
    // offsets follow as signed 16-bit values, low byte first, so 0xFF 0xFF is -1.
    const Bytes bytes = {0x21, 0xFF, 0xFF, 0x05, 0x00};  // column 1, row 2, dx -1, dy 5
    CPPOINT p;
    ASSERT_TRUE(data::decodeGridPoint(base::ByteView(bytes.data(), bytes.size()), grid, p));
    // One cell to the right and one unit back gives 100 + 4096 - 1 = 4195. In y it is 200 + 4096 +
    // 5 = 4301.
    EXPECT_EQ(p.x, 100 + 4096 - 1);
    EXPECT_EQ(p.y, 200 + 2 * 2048 + 5);
    // A grid point takes five bytes; with four the second offset is incomplete and the point is
    // refused.
    EXPECT_FALSE(data::decodeGridPoint(base::ByteView(bytes.data(), 4), grid, p));
}

// Test feature classes over the storage bases.

template <class T, int Id, class Parent>
class Descriptor : public data::CPDerivedImplementationClass {
public:
    // There is one descriptor for each combination of template arguments, made on first use and
    // not deleted. The caches are given its address, so it has to outlive each of them, also while
    // the program shuts down.
    static Descriptor& instance() {
        static Descriptor* const d = new Descriptor();
        return *d;
    }
    int getClassId() const override { return Id; }
    // Feature names this template with itself while it is still an incomplete type. That works
    // because this body is compiled only when it is needed, and by then T is complete.
    base::HRESULT createInstance(data::CPObjectImplementation** out) const override {
        *out = new T();
        return base::S_OK;
    }

private:
    // Taking the parent's instance here makes sure that the parent descriptor exists before this
    // one refers to it.
    Descriptor()
        : CPDerivedImplementationClass(static_cast<const data::CPObjectImplementationClass&>(Parent::instance())) {}
};

// Joins a storage base, which reads a record, with the spatial object interface that the rest of
// the program sees. The members below connect the two sides, and the class id is the one a test
// file names in its feature code table.
template <class Impl, int Id, class Parent>
class Feature : public Impl, public data::CPSpatialObject {
public:
    using Class = Descriptor<Feature, Id, Parent>;
    const data::CPObjectImplementationClass* getImplementationClass() override { return &Class::instance(); }
    base::HRESULT getInterface(CPSmartPtr<data::CPObject>* out) override {
        *out = static_cast<data::CPObject*>(this);
        return base::S_OK;
    }
    bool isForwarder() override { return false; }
    // The code is not kept in the object: it is looked up from the object's id, so the id must be
    // set and name a registered file.
    std::uint16_t getFeatureCode() override { return CPKVDFCache::getFeatureCodeOf(this->m_id); }
    IDObject_t* getId(IDObject_t* out) override {
        *out = this->m_id;
        return out;
    }
    // The result leaves through a void pointer, so the cast to the storage base has to come first:
    // with two bases the subobjects lie at different addresses, and a receiver cannot correct the
    // pointer later. Other ids are left to the spatial object.
    base::HRESULT queryInterface(std::uint16_t id, void** out) override {
        if (id == data::kClassKVDFObjectImplementation) {
            *out = static_cast<data::CPKVDFObjectImplementation*>(this);
            return base::S_OK;
        }
        return data::CPSpatialObject::queryInterface(id, out);
    }
    // The qualified name calls the storage base's version directly. Without it the call would come
    // back to this override and recurse without end. The same holds for getBounds below.
    geometry::CPGeometry* getGeometry() override { return Impl::getGeometry(); }
    base::HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return Impl::getBounds(min, max);
    }
};

using RegularPoint =
    Feature<data::CPKVDFPointImplementation, 3001, data::CPKVDFPointImplementation::CPKVDFPointImplementationClass>;
using RegularLine =
    Feature<data::CPKVDFLineImplementation, 3002, data::CPKVDFLineImplementation::CPKVDFLineImplementationClass>;
using RegularArea =
    Feature<data::CPKVDFAreaImplementation, 3003, data::CPKVDFAreaImplementation::CPKVDFAreaImplementationClass>;
using CompactLine = Feature<data::CPKVDFPDALineImplementation, 3004,
                            data::CPKVDFPDALineImplementation::CPKVDFPDALineImplementationClass>;
using CompactPoint = Feature<data::CPKVDFPDAPointImplementation, 3005,
                             data::CPKVDFPDAPointImplementation::CPKVDFPDAPointImplementationClass>;

// Builds a point record. In the usual revision x starts at byte 1 and y at byte 5. In the early
// one a two-byte index comes first and both coordinates move one byte on, to 2 and 6.
Bytes pointRecord(bool early, std::int32_t x, std::int32_t y, std::uint16_t index) {
    Bytes r;
    const std::size_t s = early ? 1 : 0;
    if (early) put16(r, 0, index);
    put8(r, early ? 2 : 0, 0x11);
    put32(r, 1 + s, static_cast<std::uint32_t>(x));
    put32(r, 5 + s, static_cast<std::uint32_t>(y));
    return r;
}

/// A ghost's record: the 3-byte reference of its object, bits 8..31 of its id.
Bytes ghostReference(IDObject_t id) {
    // Bits 0 to 7 of the id are dropped, so the reference is the same whatever they hold. The
    // tests compose targets with file index 0 and still expect to reach the object in the ghost's
    // own file.
    Bytes ref;
    put16(ref, 0, (id >> 8) & 0xFFFF);
    put8(ref, 2, id >> 24);
    return ref;
}

/// Region 1 of `slots` points in one run, slot s at (s * 1000, s) with that rectangle, of which slot `ghost` is a
/// ghost of `target`.
RegionSpec pointsWithAGhost(int slots, int ghost, IDObject_t target) {
    // The run names entry 1 of the feature code table, counted from 0, so a file using this region
    // lists ghosts first and points second. Slots count from 1 and the vectors from 0, and `ghost`
    // must lie in 1..slots.
    RegionSpec region;
    region.number = 1;
    region.type = 0xA0;
    region.ghosts = {ghost};
    region.runs = {{1, slots}};
    for (int slot = 1; slot <= slots; ++slot) {
        region.records.push_back(pointRecord(false, slot * 1000, slot, 0));
        region.objectRects.push_back({slot * 1000, slot, slot * 1000, slot});
    }
    // Replaces the point record written by the loop. The slot keeps its rectangle entry, which
    // callers change when they need the ghost's box to differ from its object's.
    region.records[static_cast<std::size_t>(ghost - 1)] = ghostReference(target);
    return region;
}

/// A regular line record: the block follows the relative offset.
Bytes lineRecord(bool early, const std::vector<std::pair<int, int>>& points, std::uint16_t index) {
    Bytes r;
    const std::size_t s = early ? 1 : 0;
    if (early) put16(r, 0, index);
    put8(r, early ? 2 : 0, 0x22);
    const std::size_t block = 3 + s;
    // The offset counts from its own position and not from the start of the record: 3 - 1 in the
    // usual revision and 4 - 2 in the early one, so it is 2 in both.
    put16(r, 1 + s, static_cast<std::uint32_t>(block - (1 + s)));
    // These are indices of points, not coordinates. For (10, 50), (40, 20), (30, 90) they come out
    // as 0, 1, 1, 2, from which a reader gets the bounds (10, 20)-(40, 90) without going over the
    // points. On a tie the earlier point stays.
    std::size_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].first < points[minX].first) minX = i;
        if (points[i].second < points[minY].second) minY = i;
        if (points[i].first > points[maxX].first) maxX = i;
        if (points[i].second > points[maxY].second) maxY = i;
    }
    put16(r, block, static_cast<std::uint32_t>(minX));
    put16(r, block + 2, static_cast<std::uint32_t>(minY));
    put16(r, block + 4, static_cast<std::uint32_t>(maxX));
    put16(r, block + 6, static_cast<std::uint32_t>(maxY));
    put16(r, block + 8, static_cast<std::uint32_t>(points.size()));
    // The four indices and the count take ten bytes, then each point takes eight, x before y.
    for (std::size_t i = 0; i < points.size(); ++i) {
        put32(r, block + 10 + 8 * i, static_cast<std::uint32_t>(points[i].first));
        put32(r, block + 14 + 8 * i, static_cast<std::uint32_t>(points[i].second));
    }
    return r;
}

// Builds a one-ring area record in the usual revision only. The extreme indices are fixed: point 0
// has to be the lower corner and point 2 the upper one, so callers pass a rectangle in that order
// with its closing point.
Bytes areaRecord(const std::vector<std::pair<int, int>>& points) {
    Bytes r;
    put8(r, 0, 0x33);
    put16(r, 1, 2);  // block at 3
    const std::size_t block = 3;
    put16(r, block, 0);
    put16(r, block + 2, 0);
    put16(r, block + 4, 2);
    put16(r, block + 6, 2);
    put16(r, block + 8, 1);
    // The total is a 32-bit field and the size of each ring a 16-bit one. With a single ring both
    // hold the same number, and the points start 16 bytes into the block.
    put32(r, block + 10, static_cast<std::uint32_t>(points.size()));
    put16(r, block + 14, static_cast<std::uint32_t>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        put32(r, block + 16 + 8 * i, static_cast<std::uint32_t>(points[i].first));
        put32(r, block + 20 + 8 * i, static_cast<std::uint32_t>(points[i].second));
    }
    return r;
}

// Each test writes its own files and opens them through the process-wide cache registry. File
// indices are used again by different tests, so whatever is registered under them has to be gone
// before the next test starts.
class StorageFamilyTest : public ::testing::Test {
protected:
    void TearDown() override {
        CPKVDFCache::closeAllDataFiles();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        data::clearRegionUsage();
    }
    // Builds a file from its description, writes it to the test's folder, registers it under the
    // index and gives its cache the feature classes. Returns null if no cache came of it, so tests
    // check the result before going on.
    CPKVDFCache* attach(const FileSpec& spec, int fileIndex) {
        char name[32];
        std::snprintf(name, sizeof(name), "f%d.kvdf", fileIndex);
        const auto path = folder / name;
        const Bytes bytes = build(spec);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is registered and read.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const std::u16string program = platform::paths().fromHost(path);
        EXPECT_EQ(CPKVDFCache::registerDataFile(program.c_str(), fileIndex), base::S_OK);
        CPKVDFCache* cache = CPKVDFCache::fromFileIndex(fileIndex);
        if (!cache) return nullptr;
        // The feature code table in a file holds class ids, and these descriptors are what answers
        // for them. An id missing here, like the 999 of a later test, has no class behind it.
        for (const data::CPObjectImplementationClass* d :
             std::initializer_list<const data::CPObjectImplementationClass*>{
                 &RegularPoint::Class::instance(), &RegularLine::Class::instance(), &RegularArea::Class::instance(),
                 &CompactLine::Class::instance(), &CompactPoint::Class::instance(),
                 &data::CPKVDFGhostImplementation::CPKVDFGhostImplementationClass::instance()})
            base::ignoreResult(cache->registerImplementationClass(d), "setup: the checks that follow see what it did");
        return cache;
    }
    // Looks for the cache that the id belongs to and asks it for the object. The result is empty
    // when there is no such cache or no such object, so callers test it before they cast.
    static CPSmartPtr<data::CPObject> fetch(IDObject_t id) {
        CPSmartPtr<data::CPObject> object;
        CPKVDFCache* cache = CPKVDFCache::fromObjectId(id);
        if (cache) base::ignoreResult(cache->getObject(&id, &object), "setup: the checks that follow see what it did");
        return object;
    }
    // As a member it is destroyed after TearDown has run, when the files in it are closed.
    testsupport::TempFolder folder;
};

TEST_F(StorageFamilyTest, RegularPointsLinesAndAreasInBothRevisions) {
    for (const bool early : {false, true}) {
        // The flavour has to be in force before the file is built and opened, and it lasts until
        // the end of this round, after the objects have been released.
        kernel::ScopedFlavour flavour(early ? kernel::FlavourKind::device : kernel::FlavourKind::pc);
        FileSpec spec = early ? earlySpec() : FileSpec{};
        spec.featureCodes = {{1, 3001, 1}, {2, 3002, 1}};
        RegionSpec region;
        // A run is a feature code and a number of slots. The usual revision names the code by its
        // place in the table from 0, while the early one here uses 1 and 2.
        region.runs = {{early ? 1 : 0, 1}, {early ? 2 : 1, 1}};
        region.records = {pointRecord(early, 1234, -5678, 0), lineRecord(early, {{10, 50}, {40, 20}, {30, 90}}, 1)};
        spec.regions = {region};
        ASSERT_NE(attach(spec, 1), nullptr);
        // The bits of an id are laid out differently in the two flavours, so the ids must be
        // composed with the layout of the one in force.
        const auto& ids = early ? data::kDeviceObjectIdLayout : data::kPcObjectIdLayout;
        auto point = fetch(ids.compose(1, 1, 1));
        ASSERT_TRUE(point) << early;
        auto* p = static_cast<RegularPoint*>(point.get());
        std::int32_t x = 0, y = 0;
        EXPECT_EQ(p->getPoint(&x, &y), base::S_OK);
        EXPECT_EQ(x, 1234);
        EXPECT_EQ(y, -5678);
        geometry::CPPointGeometry min, max;
        EXPECT_EQ(p->getBounds(&min, &max), base::S_OK);
        EXPECT_EQ(max.x(), 1234);

        auto line = fetch(ids.compose(1, 2, 1));
        ASSERT_TRUE(line);
        auto* l = static_cast<RegularLine*>(line.get());
        // Each corner joins values of different points: min takes x from the first and y from the
        // second, max takes x from the second and y from the third.
        EXPECT_EQ(l->getBounds(&min, &max), base::S_OK);
        EXPECT_EQ(std::make_pair(min.x(), min.y()), std::make_pair(10, 20));
        EXPECT_EQ(std::make_pair(max.x(), max.y()), std::make_pair(40, 90));
        CPPOINT copy[3];
        std::uint32_t count = 0;
        // The last argument asks for the points in reverse order, so the copy starts with (30,
        // 90).
        EXPECT_EQ(l->copyPoints(copy, &count, true), base::S_OK);
        EXPECT_EQ(pairs({copy, copy + 3}), (std::vector<std::pair<int, int>>{{30, 90}, {40, 20}, {10, 50}}));
        auto* shape = dynamic_cast<geometry::CPPolylineGeometry*>(l->getGeometry());
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->getPointCount(), 3u);
        EXPECT_EQ(shape->getPoints()[1].x, 40);
        // A second request returns the same object: the geometry is built once and then kept with
        // the line.
        EXPECT_EQ(l->getGeometry(), shape);
        // The next round registers another file under index 1, so this one has to be closed first.
        CPKVDFCache::closeAllDataFiles();
    }
}

TEST_F(StorageFamilyTest, RegularAreasAndOneReversedPoint) {
    FileSpec spec;
    spec.featureCodes = {{3, 3003, 1}, {2, 3002, 1}};
    RegionSpec region;
    // Slots are dealt out run after run: the first run gives slot 1 to the area, the second gives
    // slot 2 to the line.
    region.runs = {{0, 1}, {1, 1}};
    region.records = {areaRecord({{0, 0}, {10, 0}, {10, 10}, {0, 0}}), lineRecord(false, {{7, 8}}, 1)};
    spec.regions = {region};
    ASSERT_NE(attach(spec, 2), nullptr);
    auto area = fetch(data::kPcObjectIdLayout.compose(1, 1, 2));
    ASSERT_TRUE(area);
    auto* a = static_cast<RegularArea*>(area.get());
    std::uint32_t points = 0, rings = 0;
    EXPECT_EQ(a->getCounts(&points, &rings), base::S_OK);
    EXPECT_EQ(points, 4u);
    EXPECT_EQ(rings, 1u);
    ASSERT_NE(dynamic_cast<geometry::CPPolygonGeometry*>(a->getGeometry()), nullptr);
    geometry::CPPointGeometry min, max;
    EXPECT_EQ(a->getBounds(&min, &max), base::S_OK);
    EXPECT_EQ(max.x(), 10);
    auto line = fetch(data::kPcObjectIdLayout.compose(1, 2, 2));
    // Room for exactly one point: reversing a line of one must neither swap beyond it nor lose it.
    CPPOINT one[1];
    std::uint32_t count = 0;
    EXPECT_EQ(static_cast<RegularLine*>(line.get())->copyPoints(one, &count, true), base::S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(one[0].x, 7);
    EXPECT_EQ(static_cast<RegularLine*>(line.get())->getIndirectWord(), 0);  // the block's first index is 0
}

TEST_F(StorageFamilyTest, CompactObjectsTakeTheirRectangleFromTheRegion) {
    FileSpec spec;
    spec.featureCodes = {{4, 3004, 1}, {5, 3005, 1}};
    RegionSpec region;
    region.rect = {0, 0, 1000, 1000};
    region.runs = {{0, 1}, {1, 1}};
    Bytes line;
    put8(line, 0, 0);
    put16(line, 1, 2);
    // Only the diagonal is named; the four bytes that follow are zero. The line gets its
    // coordinates from its rectangle entry (10, 20)-(30, 40), and n = 1 makes it run from (10, 40)
    // to (30, 20).
    put8(line, 3, 8 | (1 << 5));  // kind 8, n = 1
    put32(line, 4, 0);
    Bytes point = {0, 0x10, 0x05, 0x00, 0xFE, 0xFF};  // column 0, row 1, dx 5, dy -2
    region.records = {line, point};
    region.objectRects = {{10, 20, 30, 40}, {0, 0, 0, 0}};
    spec.regions = {region};
    spec.gridX = 100;
    spec.gridY = 200;
    spec.cellHeight = 1000;
    ASSERT_NE(attach(spec, 3), nullptr);
    auto object = fetch(data::kPcObjectIdLayout.compose(1, 1, 3));
    ASSERT_TRUE(object);
    auto* l = static_cast<CompactLine*>(object.get());
    geometry::CPPointGeometry min, max;
    EXPECT_EQ(l->getBounds(&min, &max), base::S_OK);
    EXPECT_EQ(std::make_pair(min.x(), max.y()), std::make_pair(10, 40));
    CPPOINT points[2];
    std::uint32_t count = 0;
    EXPECT_EQ(l->copyPoints(points, &count, false), base::S_OK);
    EXPECT_EQ(pairs({points, points + 2}), (std::vector<std::pair<int, int>>{{10, 40}, {30, 20}}));
    auto pointObject = fetch(data::kPcObjectIdLayout.compose(1, 2, 3));
    std::int32_t x = 0, y = 0;
    EXPECT_EQ(static_cast<CompactPoint*>(pointObject.get())->getPoint(&x, &y), base::S_OK);
    // The point comes from the file's grid and not from its rectangle entry, which is all zero: x
    // is 100 + 0 + 5 and y is 200 + 1000 - 2.
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(105, 1198));
}

TEST_F(StorageFamilyTest, GhostSlotsAnswerAsTheObjectsTheyStandFor) {
    FileSpec spec;
    spec.featureCodes = {{9, data::kClassKVDFGhostImplementation, 0}, {1, 3001, 10}};
    RegionSpec home;
    home.number = 2;
    home.runs = {{1, 2}};
    home.records = {pointRecord(false, 500, 1, 0), pointRecord(false, 700, 2, 0)};
    RegionSpec region;
    region.number = 1;
    region.type = 0xA0;
    region.ghosts = {3, 7};
    region.runs = {{1, 8}};
    // Ghost slots get a point record too, which keeps record slot - 1 in step with the slot; the
    // loop below overwrites records 3 and 7.
    for (int slot = 1; slot <= 8; ++slot) region.records.push_back(pointRecord(false, slot, slot, 0));
    // A ghost's record is the 3-byte reference of its object: bits 8..31 of its id.
    for (const auto& [slot, target] : std::vector<std::pair<int, int>>{{3, 1}, {7, 2}}) {
        region.records[static_cast<std::size_t>(slot - 1)] =
            ghostReference(data::kPcObjectIdLayout.compose(2, target, 0));
    }
    spec.regions = {region, home};
    ASSERT_NE(attach(spec, 4), nullptr);
    for (int slot = 1; slot <= 8; ++slot) {
        auto object = fetch(data::kPcObjectIdLayout.compose(1, slot, 4));
        ASSERT_TRUE(object) << slot;
        IDObject_t id = 0;
        object->getId(&id);
        std::int32_t x = 0, y = 0;
        // The cast holds for ghost slots as well, because fetching one yields the point it refers
        // to and not an object of the ghost class.
        base::ignoreResult(static_cast<RegularPoint*>(object.get())->getPoint(&x, &y),
                           "setup: the checks that follow see what it did");
        if (slot == 3 || slot == 7) {
            // The object reports its own id, in region 2, and not the id it was asked for by.
            // Coordinates alone would not show that.
            EXPECT_EQ(data::kPcObjectIdLayout.regionOf(id), 2) << slot;
            EXPECT_EQ(x, slot == 3 ? 500 : 700);
        } else {
            EXPECT_EQ(data::kPcObjectIdLayout.regionOf(id), 1) << slot;
            EXPECT_EQ(x, slot);
        }
    }
    // Fetching through a ghost counts as use of both regions: the one with the ghost and the one
    // with its object.
    EXPECT_TRUE(data::isRegionRegistered(4, 1));
    EXPECT_TRUE(data::isRegionRegistered(4, 2));
}

TEST_F(StorageFamilyTest, AWalkByRectanglesPassesOverObjectsAndGhostsByTheirObjectsRectanglesWithoutMakingThem) {
    FileSpec spec;
    spec.featureCodes = {{9, data::kClassKVDFGhostImplementation, 0}, {1, 3001, 10}};
    RegionSpec home;
    home.number = 2;
    home.runs = {{1, 1}};
    home.records = {pointRecord(false, 9000, 1, 0)};
    home.objectRects = {{9000, 1, 9000, 1}};
    // The ghost in slot 4 refers to slot 1 of region 2, the point at x = 9000.
    RegionSpec region = pointsWithAGhost(5, 4, data::kPcObjectIdLayout.compose(2, 1, 0));
    // Slot 4, the ghost, carries a rectangle far from its object: the object's own rectangle is the one asked.
    region.objectRects[3] = {0, 4, 0, 4};
    spec.regions = {region, home};
    CPKVDFCache* cache = attach(spec, 6);
    ASSERT_NE(cache, nullptr);
    CPSmartPtr<data::CPProxyRegion> proxy = cache->getRegionPtr(1);
    CPSmartPtr<data::CPProxyRegion> homeProxy = cache->getRegionPtr(2);
    ASSERT_TRUE(proxy && homeProxy);
    // Every slot can go, the ghost by its object's rectangle: nothing is made, and the ghost's object's
    // region is marked used as handing the ghost out would have marked it.
    int fresh = 1;
    EXPECT_TRUE(proxy->skipByRect(&fresh, [](const CPRECT&) { return true; }));
    // Position 0 means that the walk has no slots left; slots themselves count from 1.
    EXPECT_EQ(fresh, 0);
    EXPECT_FALSE(homeProxy->isLoaded()) << "the ghost's object was made";
    EXPECT_TRUE(data::isRegionRegistered(6, 2));
    data::CPCollectionArray collections;
    collections.add(CPSmartPtr<data::CPObjectCollection>(proxy.get()));
    std::vector<std::array<int, 4>> boxes;
    // Returns true for a box the walk may pass over, here the slots at 1000 and 2000. It also
    // records each box it is asked about, so the test sees that no slot is asked for twice.
    const auto beyond = [&](const CPRECT& box) {
        boxes.push_back({box.minX, box.minY, box.maxX, box.maxY});
        return box.minX < 2500;
    };
    std::vector<std::int32_t> handed;
    data::walkCollectedObjects(collections, beyond, [&](CPSmartPtr<data::CPObject>& object, data::CPObjectCollection&) {
        std::int32_t x = 0, y = 0;
        base::ignoreResult(static_cast<RegularPoint*>(object.get())->getPoint(&x, &y),
                           "setup: the checks that follow see what it did");
        handed.push_back(x);
        return true;
    });
    EXPECT_EQ(handed, (std::vector<std::int32_t>{3000, 9000, 5000}));
    // Every corner of each slot's entry, slots read in a row as well as alone; for the ghost, its object's.
    EXPECT_EQ(boxes,
              (std::vector<std::array<int, 4>>{
                  {1000, 1, 1000, 1}, {2000, 2, 2000, 2}, {3000, 3, 3000, 3}, {9000, 1, 9000, 1}, {5000, 5, 5000, 5}}));
    // The ghost's own rectangle never lets it go; its object's does.
    int position = 4;
    // A false result leaves the position where it was. The ghost's own entry has minX 0, so this
    // predicate would let it go if that entry were the one asked.
    EXPECT_FALSE(proxy->skipByRect(&position, [](const CPRECT& box) { return box.minX == 0; }));
    EXPECT_EQ(position, 4);
    EXPECT_TRUE(proxy->skipByRect(&position, [](const CPRECT& box) { return box.minX == 9000; }));
    EXPECT_EQ(position, 5);
    // One step goes over every slot in a row that can go; a slot past the table is left to `getNext`.
    position = 1;
    // Slots 1 to 4 go in one call, the ghost by its object's 9000, and the position stops on the
    // first slot that has to stay.
    EXPECT_TRUE(proxy->skipByRect(&position, [](const CPRECT& box) { return box.minX != 5000; }));
    EXPECT_EQ(position, 5);
    position = 6;
    EXPECT_FALSE(proxy->skipByRect(&position, [](const CPRECT&) { return true; }));
}

// A rectangle entry is cut from one load where it fits one and read field by field where it does not, or where
// the bytes end: either way a walk hands each slot the box its entry holds, and marks the regions of a ghost.
TEST_F(StorageFamilyTest, AWalkByRectanglesReadsEachEntryAsStoredWhateverItsWidth) {
    // Entries of 64 bits, 48 and 36: the last two fit one load with the bits before them.
    const int widths[] = {16, 12, 9};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(widths[i]);
        // The three files stay open together until the test ends, so each width needs an index of
        // its own.
        const int fileIndex = 10 + i;
        FileSpec spec;
        spec.featureCodes = {{9, data::kClassKVDFGhostImplementation, 0}, {1, 3001, 10}};
        RegionSpec home;
        home.number = 2;
        // The region of the ghost's object uses the same width, since its entry is read during the
        // walk too.
        home.entryWidth = widths[i];
        home.runs = {{1, 1}};
        home.records = {pointRecord(false, 9, 1, 0)};
        home.objectRects = {{9, 1, 9, 1}};
        RegionSpec region = pointsWithAGhost(12, 7, data::kPcObjectIdLayout.compose(2, 1, 0));
        region.entryWidth = widths[i];
        // Every field near its width's top, and boxes of every shape.
        const std::int32_t top = (1 << widths[i]) - 1;
        for (int slot = 1; slot <= 12; ++slot) {
            // The remainder of slot by 3 gives boxes with no width, a third of the range or two
            // thirds. With 9 bits, slot 1 becomes (37, 254)-(207, 255) and slot 3 the upright line
            // (111, 252)-(111, 255).
            const std::int32_t x = (slot * 37) % (top / 2), y = top / 2 - slot;
            region.objectRects[static_cast<std::size_t>(slot - 1)] = {x, y, x + (slot % 3) * (top / 3), y + slot};
        }
        spec.regions = {region, home};
        CPKVDFCache* cache = attach(spec, fileIndex);
        ASSERT_NE(cache, nullptr);
        CPSmartPtr<data::CPProxyRegion> proxy = cache->getRegionPtr(1);
        ASSERT_TRUE(proxy);
        std::vector<std::array<int, 4>> asked;
        int position = 1;
        EXPECT_TRUE(proxy->skipByRect(&position, [&](const CPRECT& box) {
            asked.push_back({box.minX, box.minY, box.maxX, box.maxY});
            return true;
        }));
        EXPECT_EQ(position, 0);
        std::vector<std::array<int, 4>> stored;
        for (int slot = 1; slot <= 12; ++slot) {
            // For slot 7 the walk must ask about the box of the object in the other region, so
            // that one is expected in place of the entry in this region.
            const Rect& r = slot == 7 ? home.objectRects[0] : region.objectRects[static_cast<std::size_t>(slot - 1)];
            stored.push_back({r.minX, r.minY, r.maxX, r.maxY});
            CPRECT box{};
            ASSERT_TRUE(proxy->readObjectRect(slot, &box)) << slot;
            // Entries read one at a time are compared with the same values as the walk. Slot 7 is
            // left out because the expected box there belongs to the ghost's object.
            if (slot != 7) {
                EXPECT_EQ((std::array<int, 4>{box.minX, box.minY, box.maxX, box.maxY}), stored.back());
            }
        }
        EXPECT_EQ(asked, stored);
        EXPECT_TRUE(data::isRegionRegistered(fileIndex, 1)) << "the ghost's own region";
        EXPECT_TRUE(data::isRegionRegistered(fileIndex, 2)) << "the region of the ghost's object";
        CPSmartPtr<data::CPProxyRegion> homeProxy = cache->getRegionPtr(2);
        ASSERT_TRUE(homeProxy);
        EXPECT_FALSE(homeProxy->isLoaded()) << "the ghost's object was made";
    }
}

// A ghost whose object cannot be read holds a walk by rectangles up, to be asked for as before.
TEST_F(StorageFamilyTest, AWalkByRectanglesStopsAtAGhostWhoseObjectCannotBeRead) {
    FileSpec spec;
    spec.featureCodes = {{9, data::kClassKVDFGhostImplementation, 0}, {1, 3001, 10}};
    // The ghost names slot 7 of a region the file does not have.
    RegionSpec region = pointsWithAGhost(3, 2, data::kPcObjectIdLayout.compose(9, 7, 0));
    spec.regions = {region};
    CPKVDFCache* cache = attach(spec, 7);
    ASSERT_NE(cache, nullptr);
    CPSmartPtr<data::CPProxyRegion> proxy = cache->getRegionPtr(1);
    ASSERT_TRUE(proxy);
    int position = 1;
    EXPECT_TRUE(proxy->skipByRect(&position, [](const CPRECT&) { return true; }));
    // The call still returns true, since slot 1 was passed, and the position rests on the ghost
    // although the predicate would let everything go.
    EXPECT_EQ(position, 2);
}

// A file whose table names for ghosts a class that nothing implements gives no object for a ghost slot:
// a walk by rectangles then passes over its ghosts as over any other slot that can go.
TEST_F(StorageFamilyTest, AWalkByRectanglesPassesOverGhostsThatCannotBeMade) {
    constexpr std::uint16_t kUnimplementedClass = 999;
    FileSpec spec;
    spec.featureCodes = {{9, kUnimplementedClass, 0}, {1, 3001, 10}};
    // The ghost refers to slot 1 of its own region, which exists. What keeps it from being made is
    // its class alone.
    const RegionSpec region = pointsWithAGhost(3, 2, data::kPcObjectIdLayout.compose(1, 1, 0));
    spec.regions = {region};
    CPKVDFCache* cache = attach(spec, 8);
    ASSERT_NE(cache, nullptr);
    EXPECT_FALSE(cache->makesGhosts());
    CPSmartPtr<data::CPProxyRegion> proxy = cache->getRegionPtr(1);
    ASSERT_TRUE(proxy);
    int position = 1;
    EXPECT_TRUE(proxy->skipByRect(&position, [](const CPRECT&) { return true; }));
    EXPECT_EQ(position, 0);
    // Its rectangle does not hold a ghost up either: only the slot after it, which cannot go, does.
    std::vector<int> asked;
    position = 1;
    EXPECT_TRUE(proxy->skipByRect(&position, [&](const CPRECT& box) {
        asked.push_back(box.minX);
        return box.minX < 1500;
    }));
    EXPECT_EQ(position, 3);
    // The ghost in slot 2 is passed without the predicate being asked, so there is no box between
    // 1000 and 3000.
    EXPECT_EQ(asked, (std::vector<int>{1000, 3000}));
    EXPECT_FALSE(fetch(data::kPcObjectIdLayout.compose(1, 2, 8))) << "the ghost itself gives nothing";
    EXPECT_TRUE(fetch(data::kPcObjectIdLayout.compose(1, 3, 8)));
}

TEST_F(StorageFamilyTest, IterationBySizeStopsAtTheFirstSmallObject) {
    FileSpec spec;
    spec.featureCodes = {{1, 3001, 4}};
    RegionSpec region;
    region.rect = {0, 0, 10000, 10000};
    region.runs = {{0, 4}};
    for (int i = 0; i < 4; ++i) region.records.push_back(pointRecord(false, i, i, 0));
    // Measured against a limit of 100, 500 by 20 and 150 by 90 both pass although each has a
    // shorter side. 0 by 1 counts as a point, and 40 by 30 is the first one too small.
    region.objectRects = {{0, 0, 500, 20}, {0, 0, 150, 90}, {0, 0, 0, 1}, {0, 0, 40, 30}};
    spec.regions = {region};
    CPKVDFCache* cache = attach(spec, 5);
    ASSERT_NE(cache, nullptr);
    CPSmartPtr<data::CPProxyRegion> proxy = cache->getRegionPtr(1);
    ASSERT_TRUE(proxy);
    base::SPDRect all;
    // Reaches beyond the region's 0 to 10000 on every side, so that size alone decides what is
    // handed out.
    all.set(-1, 20000, 20000, -1);
    data::SPCollectionPos it = proxy->findFirstOfFeatureCode(1, &all, 100);
    std::vector<int> handed;
    CPRECT bounds;
    while (it.position) {
        CPSmartPtr<data::CPObject> object;
        base::ignoreResult(proxy->getNextOfFeatureCodeWithBounds(&it, &object, &bounds),
                           "setup: the checks that follow see what it did");
        // A walk can end by handing out nothing, so the loop stops on an empty object as well as
        // on position 0.
        if (!object) break;
        IDObject_t id = 0;
        object->getId(&id);
        handed.push_back(data::kPcObjectIdLayout.slotOf(id));
    }
    // The point-sized third object does not end the walk; the fourth does.
    EXPECT_EQ(handed, (std::vector<int>{1, 2, 3}));

    // A code with no objects in the region gives position 0, and asking for the next object from
    // there fails.
    data::SPCollectionPos none;
    base::ignoreResult(proxy->findFirstOfFeatureCode(&none, 99), "setup: the checks that follow see what it did");
    EXPECT_EQ(none.position, 0);
    CPSmartPtr<data::CPObject> object;
    EXPECT_EQ(proxy->getNextOfFeatureCode(&none, &object), base::E_FAIL);
    // Slot 4 is the last one, so the position goes to 0. The object stays in the smart pointer,
    // and the release below depends on that reference.
    int position = 4;
    EXPECT_EQ(proxy->getNext(&position, &object), base::S_OK);
    EXPECT_EQ(position, 0);
    // A region whose objects are held elsewhere stays loaded.
    EXPECT_EQ(proxy->releaseUnused(), 0);
    EXPECT_TRUE(proxy->isLoaded());
    // Dropping the last outside reference is what allows the region to be unloaded; the same call
    // that returned 0 now returns 1.
    object = nullptr;
    EXPECT_EQ(proxy->releaseUnused(), 1);
    EXPECT_FALSE(proxy->isLoaded());
    // Regions outside the index, and regions never made.
    CPSmartPtr<data::CPProxyRegion> missing;
    EXPECT_EQ(cache->getRegionIndexObject().getRegion(2, &missing, true), base::E_FAIL);
    // The region was unloaded just above, yet it is still found: its proxy remains and can load it
    // again.
    EXPECT_EQ(cache->findRegion(1, &missing), base::S_OK);
    EXPECT_TRUE(missing);
}

TEST_F(StorageFamilyTest, WalksOfTwoCodesOverOneRegionKeepTheirOwnRuns) {
    FileSpec spec;
    // Both codes use the same class, so the two walks can be told apart by feature code only.
    spec.featureCodes = {{1, 3001, 3}, {2, 3001, 2}};
    RegionSpec region;
    region.rect = {0, 0, 10000, 10000};
    region.runs = {{0, 3}, {1, 2}};
    for (int i = 1; i <= 5; ++i) region.records.push_back(pointRecord(false, i, i, 0));
    spec.regions = {region};
    CPKVDFCache* cache = attach(spec, 6);
    ASSERT_NE(cache, nullptr);
    CPSmartPtr<data::CPProxyRegion> proxy = cache->getRegionPtr(1);
    ASSERT_TRUE(proxy);
    // Each position carries the slot range of its own run. If the region held that range, starting
    // the second walk would move the first one as well.
    data::SPCollectionPos first, second;
    ASSERT_EQ(proxy->findFirstOfFeatureCode(&first, 1), base::S_OK);
    ASSERT_EQ(proxy->findFirstOfFeatureCode(&second, 2), base::S_OK);
    EXPECT_EQ(first.firstSlot, 1);
    EXPECT_EQ(first.lastSlot, 3);
    EXPECT_EQ(second.firstSlot, 4);
    EXPECT_EQ(second.lastSlot, 5);
    // Taking turns, each walk hands out its own code's objects to the end.
    std::vector<int> slots[2];
    // Goes on as long as some walk hands out an object. The rounds give 1 and 4, then 2 and 5,
    // then 3 alone, and a last round without an object ends the loop.
    for (bool more = true; more;) {
        more = false;
        for (int k = 0; k < 2; ++k) {
            data::SPCollectionPos& walk = k == 0 ? first : second;
            if (!walk.position) continue;
            CPSmartPtr<data::CPObject> object;
            if (base::failed(proxy->getNextOfFeatureCode(&walk, &object)) || !object) continue;
            IDObject_t id = 0;
            object->getId(&id);
            slots[k].push_back(data::kPcObjectIdLayout.slotOf(id));
            more = true;
        }
    }
    EXPECT_EQ(slots[0], (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(slots[1], (std::vector<int>{4, 5}));
}

TEST_F(StorageFamilyTest, TwoThreadsGetTheSameGeometry) {
    FileSpec spec;
    spec.featureCodes = {{4, 3004, 1}};
    RegionSpec region;
    region.runs = {{0, 1}};
    Bytes line;
    put16(line, 1, 2);
    put8(line, 3, 8);
    put32(line, 4, 0);
    region.records = {line};
    spec.regions = {region};
    ASSERT_NE(attach(spec, 6), nullptr);
    for (int round = 0; round < 20; ++round) {
        // Unloads the region so that the object fetched next has no geometry yet. Otherwise later
        // rounds would only read what the first one built. The object of the previous round is out
        // of scope by now and does not hold the region.
        CPKVDFCache::fromFileIndex(6)->getRegionPtr(1)->releaseUnused();
        auto object = fetch(data::kPcObjectIdLayout.compose(1, 1, 6));
        ASSERT_TRUE(object);
        auto* l = static_cast<CompactLine*>(object.get());
        geometry::CPGeometry *a = nullptr, *b = nullptr;
        // Both threads make the first request for the geometry, which is when it gets built. Equal
        // pointers show that one result was kept for both; the rounds repeat because the two
        // requests need not overlap each time.
        std::thread one([&] { a = l->getGeometry(); });
        std::thread two([&] { b = l->getGeometry(); });
        // Joining first makes the values written by the threads visible here and ends their use of
        // the object.
        one.join();
        two.join();
        EXPECT_NE(a, nullptr);
        EXPECT_EQ(a, b);
    }
}

}  // namespace

namespace {

// Supplies getInterface so that the user point base can be instantiated. The test calls the
// point's members directly and has no need of an interface.
class UserPoint : public data::CPRWPointImplementation {
public:
    base::HRESULT getInterface(CPSmartPtr<data::CPObject>*) override { return base::E_FAIL; }
};

TEST_F(StorageFamilyTest, UserPointsFollowAChangeOfMapUnits) {
    geometry::registerGeometryClasses();
    FileSpec centimetres = FileSpec{};
    centimetres.unitDenominator = 100;  // 0.01 m a unit
    ASSERT_NE(attach(centimetres, 7), nullptr);
    base::CPMemFile file;
    {
        UserPoint point;
        point.init(0x12345678u, 370);
        base::ignoreResult(point.setGeometry(new geometry::CPPointGeometry(1500, -300)),
                           "setup: the checks that follow see what it did");
        base::CPArchive out(&file, base::kArchiveStore);
        ASSERT_EQ(point.serialize(out), base::S_OK);
        UserPoint empty;  // a spatial object without shape is not stored
        EXPECT_EQ(empty.serialize(out), base::E_FAIL);
    }
    // The units come from the attached file, so the first file and what was cached with it go
    // before the one with the other denominator is attached.
    CPKVDFCache::closeAllDataFiles();
    base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
    FileSpec halfCentimetres = FileSpec{};
    halfCentimetres.unitDenominator = 200;  // 0.005 m a unit: every point counts twice
    ASSERT_NE(attach(halfCentimetres, 8), nullptr);
    // Storing left the position behind the data; loading has to begin at the start, where the
    // first point lies.
    EXPECT_EQ(file.seek(0, 0), base::S_OK);
    UserPoint back;
    base::CPArchive in(&file, base::kArchiveLoad);
    ASSERT_EQ(back.serialize(in), base::S_OK);
    std::int32_t x = 0, y = 0;
    base::ignoreResult(back.getPoint(&x, &y), "setup: the checks that follow see what it did");
    // The stored coordinates are scaled by 200 / 100: 1500 becomes 3000 and -300 becomes -600.
    // They stand for the same place on the ground, 15 m and -3 m.
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(3000, -600));
    EXPECT_EQ(back.getId(), 0x12345678u);
    geometry::CPPointGeometry min, max;
    EXPECT_EQ(back.getBounds(&min, &max), base::S_OK);
    // The bounds follow the converted point and not the stored one.
    EXPECT_EQ(max.x(), 3000);
}

}  // namespace
