// The packed area encoder: its bytes against layouts laid out by hand, and
// random shapes read back through the readers' decoder.

#include "base/codec/bit_field.h"
#include "data/packed_coords.h"
#include "manager/writers/packed_area_w.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using namespace manager;

namespace {

using Bytes = std::vector<std::uint8_t>;

data::SPDecodedShape decode(const SPBitString& bits, const data::CPRECT& rect, int widthX, int widthY) {
    data::SPDecodedShape shape;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns a shape. After a failed decode the caller still gets whatever is in
    // the shape.
    EXPECT_TRUE(
        data::decodePackedArea(base::ByteView(bits.bytes.data(), bits.bytes.size()), rect, widthX, widthY, shape));
    return shape;
}

// The rings as the decoder gives them: each closed on its first point.
data::SPDecodedShape closed(const SPRings& rings) {
    // The encoder takes rings without their closing point, so it is added here before comparing:
    // three points become four, and the ring's count is 4. Each ring needs at least one point, as
    // front() is read.
    data::SPDecodedShape shape;
    for (const auto& ring : rings) {
        for (const base::SPIntPoint& p : ring) shape.points.push_back({p.x, p.y});
        shape.points.push_back({ring.front().x, ring.front().y});
        shape.ringCounts.push_back(static_cast<int>(ring.size() + 1));
    }
    return shape;
}

void expectSame(const data::SPDecodedShape& got, const data::SPDecodedShape& want) {
    // Both sizes are checked with ASSERT first, because the loop below indexes the two point lists
    // side by side.
    ASSERT_EQ(got.ringCounts, want.ringCounts);
    ASSERT_EQ(got.points.size(), want.points.size());
    for (std::size_t i = 0; i < want.points.size(); ++i) {
        EXPECT_EQ(got.points[i].x, want.points[i].x) << "point " << i;
        EXPECT_EQ(got.points[i].y, want.points[i].y) << "point " << i;
    }
}

}  // namespace

TEST(PackedArea, MatchesTheLayoutsByHand) {
    struct Case {
        const char* what;
        SPRings rings;
        data::CPRECT box;
        Bytes bytes;
        std::uint32_t bits;
    };
    // Bits fill each byte from the lowest up. 0x29 holds kind 9 in its low five bits and n = 1 in
    // the upper three. The low half of 0x84 is the count 4, which includes the closing point
    // although only three points are stored. That makes 5 + 3 + 4 + 3 * 3 = 21 bits. In the second
    // case the points take 2 * 20 bits and the steps 4 * 4, 56 in all, where six offsets of 10 +
    // 10 bits would take 120. A step of -1 is stored in two bits as 3.
    const Case cases[] = {
        // Kind 9, n 1: a 4-bit count of 4, then three points in 2 + 1 bits.
        {"one ring, offsets in the box's widths",
         {{{100, 200}, {103, 200}, {103, 201}}},
         {100, 200, 103, 201},
         {0x29, 0x84, 0x1D},
         21},
        // Kind 12, n 1: 2 rings, total 8, counts 4 and 4, step widths 2 and 2,
        // each ring's first point in 10 + 10 bits, then its steps.
        {"two rings, steps",
         {{{0, 0}, {1, 0}, {1, 1}}, {{1000, 1000}, {999, 1000}, {999, 999}}},
         {0, 0, 1000, 1000},
         {0x2C, 0x02, 0x48, 0x24, 0x02, 0x00, 0x00, 0x41, 0xE8, 0xA3, 0x3F, 0x0C},
         92},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SPBitString out;
        ASSERT_TRUE(encodePackedArea(c.rings, c.box.minX, c.box.minY, c.box.maxX, c.box.maxY, 16, 16, out));
        EXPECT_EQ(out.bytes, c.bytes);
        EXPECT_EQ(out.bitCount, c.bits);
        const auto header = data::decodePackedCoordHeader(base::ByteView(c.bytes.data(), c.bytes.size()));
        // Every ring in these cases has three points and counts its closing one, so the header
        // says 4 for the first case and 8 for the second.
        EXPECT_EQ(header.pointCount, c.rings.size() * 4);
        expectSame(decode(out, c.box, 16, 16), closed(c.rings));
    }
}

TEST(PackedArea, RandomShapesReadBackThroughTheDecoder) {
    // The fixed seed gives the same sequence of raw random numbers on each run, so a failing round
    // can be met again.
    std::mt19937 random(20261228);
    std::set<int> kinds;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        // The spread stops at 2^30 so that neither a step added to a coordinate nor the width of
        // the box can overflow a 32-bit int.
        const int spread = 1 << std::uniform_int_distribution<int>(1, 30)(random);
        std::uniform_int_distribution<std::int32_t> coordinate(-spread / 2, spread / 2 - 1);
        // Short steps most of the time, so that both step and offset kinds are chosen.
        const int stepLimit = 1 << std::uniform_int_distribution<int>(0, 16)(random);
        std::uniform_int_distribution<std::int32_t> step(-stepLimit, stepLimit);
        SPRings rings(std::uniform_int_distribution<int>(1, 6)(random));
        for (auto& ring : rings) {
            const int n = std::uniform_int_distribution<int>(1, 120)(random);
            base::SPIntPoint p(coordinate(random), coordinate(random));
            for (int i = 0; i < n; ++i) {
                ring.push_back(p);
                // Clamping keeps the walk inside the spread. A walk that is held at the edge
                // repeats points, so steps of zero are covered as well.
                p.x = std::clamp(p.x + step(random), -spread / 2, spread / 2 - 1);
                p.y = std::clamp(p.y + step(random), -spread / 2, spread / 2 - 1);
            }
        }
        // Starts inside out, so the first point sets all four sides.
        data::CPRECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (const auto& ring : rings)
            for (const auto& p : ring) {
                box.minX = std::min(box.minX, p.x), box.minY = std::min(box.minY, p.y);
                box.maxX = std::max(box.maxX, p.x), box.maxY = std::max(box.maxY, p.y);
            }
        // Moves two sides outward by up to 3, so a box that is not tight around its shape is tried
        // too.
        box.minX -= std::uniform_int_distribution<int>(0, 3)(random);
        box.maxY += std::uniform_int_distribution<int>(0, 3)(random);
        // The region's widths hold this box and maybe wider ones.
        const int widthX = std::min(32, base::bitsNeeded(static_cast<std::uint32_t>(box.maxX - box.minX)) +
                                            std::uniform_int_distribution<int>(0, 2)(random));
        const int widthY = std::min(32, base::bitsNeeded(static_cast<std::uint32_t>(box.maxY - box.minY)));
        SPBitString out;
        ASSERT_TRUE(encodePackedArea(rings, box.minX, box.minY, box.maxX, box.maxY, widthX, widthY, out));
        // The last byte may be partly filled, so the size is rounded up: 21 bits take 3 bytes.
        ASSERT_EQ(out.bytes.size(), (out.bitCount + 7) / 8);
        // The kind is in the low five bits of the first byte, so 0x2C gives 12.
        kinds.insert(out.bytes[0] & 0x1F);
        expectSame(decode(out, box, widthX, widthY), closed(rings));
    }
    // Every kind that the encoder may pick was met (ties go to the box's widths).
    EXPECT_TRUE(kinds.count(9) && kinds.count(10) && kinds.count(11) && kinds.count(12));
}

TEST(PackedArea, RefusesWhatDoesNotFit) {
    const SPRings triangle = {{{0, 0}, {10, 0}, {0, 10}}};
    struct Case {
        const char* what;
        SPRings rings;
        data::CPRECT box;
    };
    SPRings tooManyRings(kMaxPackedRings + 1, triangle.front());
    // One ring with exactly the maximum number of points is already one too many, because the
    // closing point is counted with them.
    SPRings tooManyPoints = {std::vector<base::SPIntPoint>(kMaxPackedPoints, base::SPIntPoint(1, 1))};
    const Case cases[] = {
        {"no ring", {}, {0, 0, 10, 10}},
        {"an empty hole", {triangle.front(), {}}, {0, 0, 10, 10}},
        {"a point outside the box", triangle, {0, 0, 9, 10}},
        {"an empty box", triangle, {10, 0, 0, 10}},
        {"more rings than the count byte holds", tooManyRings, {0, 0, 10, 10}},
        {"more points than the count field holds", tooManyPoints, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SPBitString out;
        // Set to a value other than zero, so that the check below shows a refusal clears the count
        // and does not just leave it alone.
        out.bitCount = 1;
        EXPECT_FALSE(encodePackedArea(c.rings, c.box.minX, c.box.minY, c.box.maxX, c.box.maxY, 16, 16, out));
        EXPECT_EQ(out.bitCount, 0u);
    }
    // The largest shape that fits still reads back.
    SPRings largest = {std::vector<base::SPIntPoint>(kMaxPackedPoints - 1, base::SPIntPoint(1, 1))};
    SPBitString out;
    // Four bits a side are enough for this box, since its largest offset is 10.
    ASSERT_TRUE(encodePackedArea(largest, 0, 0, 10, 10, 4, 4, out));
    // The points given plus the closing one come to exactly the maximum.
    EXPECT_EQ(decode(out, {0, 0, 10, 10}, 4, 4).points.size(), kMaxPackedPoints);
}
