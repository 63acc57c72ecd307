/*
 * Feeds small hand-made byte records to the map data decoders and sorts route numbers, checking
 * the decoded values as well as the answers for cut-short or absent input. The records are vectors
 * that the tests own, and the decoders see them through non-owning views, so a result can be
 * compared with an address inside its record. Delta streams go through a bit-level encoder in the
 * test, and their reader is driven in the order init, start, then next for one point at a time.
 * Region usage is process-wide state, so its test clears the marks before and after. The sorting
 * tests work on references whose text is supplied by a callback.
 */
#include "features/record_decoders.h"
#include "features/route_number_order.h"

#include "base/codec/packed_record.h"
#include "data/region_usage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using base::ByteView;
using namespace features;

namespace {

// The view borrows the vector's storage, so the vector must outlive it. A temporary passed here
// lasts until the end of the full expression.
ByteView view(const std::vector<std::uint8_t>& bytes) { return ByteView(bytes.data(), bytes.size()); }

// Writes a delta stream the way the map compiler lays it out.
std::vector<std::uint8_t> deltaStream(int lo, int hi, bool absolute, const std::vector<std::pair<int, int>>& deltas) {
    // One header byte and 64 zeroed bytes of room, which is 512 bits; the surplus is cut off at
    // the end.
    std::vector<std::uint8_t> bytes(1 + 64, 0);
    // The low nibble sets the width of x and the high nibble that of y, both stored one less than
    // the real bit count: 0x21 means 2 bits for x and 3 for y.
    bytes[0] = static_cast<std::uint8_t>(lo | (hi << 4));
    std::uint32_t position = 0;
    std::uint8_t* bits = bytes.data() + 1;
    base::writeBits(bits, position, 1, absolute ? 1 : 0);
    for (auto [dx, dy] : deltas) {
        // Sign and magnitude are stored apart, with 1 for zero or positive. A magnitude must fit
        // its width, so with 2 bits x may run from -3 to 3.
        base::writeBits(bits, position, 1, dx >= 0 ? 1 : 0);
        base::writeBits(bits, position, lo + 1, static_cast<std::uint32_t>(dx < 0 ? -dx : dx));
        base::writeBits(bits, position, 1, dy >= 0 ? 1 : 0);
        base::writeBits(bits, position, hi + 1, static_cast<std::uint32_t>(dy < 0 ? -dy : dy));
    }
    // The point count is not part of the stream; the caller has to hand the same count to the
    // reader.
    bytes.resize(SPDeltaPointReader::streamSize(static_cast<std::uint32_t>(deltas.size()), bytes[0]));
    return bytes;
}

}  // namespace

TEST(RecordDecoders, SelfRelativeOffsetsFindTheirTargetOrNothing) {
    const std::vector<std::uint8_t> record = {0x00, 0x03, 0x00, 0x02, 0xAA, 0xBB, 0x00, 0xFF, 0x00};
    // An offset counts from its own position: the bytes 03 00 at 1 lead to 1 + 3 = 4, and the
    // single byte 02 at 3 leads to 5.
    EXPECT_EQ(SPRelPtr16::get(view(record), 1).data(), record.data() + 4);
    EXPECT_EQ(SPRelPtr8::get(view(record), 3).data(), record.data() + 5);
    // The two bytes at 6 are 00 FF, low byte first, so the value is 0xFF00 and not null, though
    // the same position read as one byte is.
    EXPECT_TRUE(SPRelPtr16::isNull(view(record), 8 - 2 + 0) == false);
    EXPECT_TRUE(SPRelPtr8::isNull(view(record), 6));
    EXPECT_TRUE(SPRelPtr8::get(view(record), 6).empty());
    // An offset past the end of the record gives no target.
    EXPECT_TRUE(SPRelPtr8::get(view(record), 7).empty());
    // A cut-short offset reads as none.
    EXPECT_TRUE(SPRelPtr16::get(view(record), 8).empty());
}

TEST(RecordDecoders, OptionalFieldsFollowThePresenceBits) {
    const std::vector<std::uint8_t> block = {0x05, 0x01, 0x02, 0x03, 0x0A, 0x0B, 0x0C};
    // 0x05 sets bits 0 and 2. An absent field takes no room, so field 2 follows field 0 directly
    // and starts at byte 4.
    EXPECT_EQ(getOptionalField24(view(block), 0), 0x030201u);
    EXPECT_EQ(getOptionalField24(view(block), 2), 0x0C0B0Au);
    EXPECT_EQ(getOptionalField24(view(block), 1), 0u);
    EXPECT_EQ(getOptionalField24(view(block), 7), 0u);
    EXPECT_EQ(getOptionalField24(view(block), 8), 0u);
    // Present by its bit but cut off by the record's end: absent.
    const std::vector<std::uint8_t> cut = {0x03, 0x01, 0x02, 0x03, 0x0A};
    // Field 1 would need bytes 4 to 6, but the record ends after byte 4.
    EXPECT_EQ(getOptionalField24(view(cut), 1), 0u);
    EXPECT_EQ(getOptionalField24(ByteView(), 0), 0u);
}

TEST(RecordDecoders, BaseOneTwentyEightIntegers) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint32_t value;
        int length;
    };
    // Seven bits per byte, lowest group first: AC 02 gives 44 + (2 << 7) = 300. In a fifth byte
    // just four bits still fit into 32, hence 0x0F passes and 0x1F does not.
    const Case cases[] = {
        {{0xAC, 0x02}, 300, 2},
        {{0x7F}, 127, 1},
        {{0x00}, 0, 1},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFFu, 5},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, 0, 0},  // more than 32 bits
        {{0x80, 0x80}, 0, 0},                    // ends inside the number
    };
    for (const Case& c : cases) {
        // Starting from 99 shows that a failed read also writes the value, setting it to 0.
        std::uint32_t value = 99;
        EXPECT_EQ(readVarUInt(view(c.bytes), value), c.length);
        EXPECT_EQ(value, c.value);
    }
}

TEST(RecordDecoders, DeltaStreamLengthAndModes) {
    // A point takes 1 + 2 + 1 + 3 = 7 bits, so three points and the mode bit make 22 bits, or 3
    // bytes, plus the header.
    EXPECT_EQ(SPDeltaPointReader::streamSize(3, 0x21), 4u);

    const std::vector<std::pair<int, int>> deltas = {{1, -2}, {-3, 5}, {2, 0}};
    for (bool absolute : {false, true}) {
        const auto bytes = deltaStream(1, 2, absolute, deltas);
        SPDeltaPointReader reader;
        ASSERT_EQ(reader.init(3, view(bytes)), base::S_OK);
        EXPECT_EQ(reader.streamSize(), 4u);
        ASSERT_EQ(reader.start(100, 200), base::S_OK);
        EXPECT_EQ(reader.isAbsolute(), absolute);
        int px = 100;
        int py = 200;
        for (auto [dx, dy] : deltas) {
            std::int32_t x = 0;
            std::int32_t y = 0;
            ASSERT_EQ(reader.next(x, y), base::S_OK);
            // In absolute mode the deltas count from the start point, otherwise from the previous
            // point. The second delta (-3, 5) thus gives (97, 205) or (98, 203).
            if (absolute) {
                EXPECT_EQ(x, 100 + dx);
                EXPECT_EQ(y, 200 + dy);
            } else {
                px += dx;
                py += dy;
                EXPECT_EQ(x, px);
                EXPECT_EQ(y, py);
            }
        }
        std::int32_t x = 0;
        std::int32_t y = 0;
        // Three points leave 2 padding bits, which must not be taken for a fourth point.
        EXPECT_TRUE(base::failed(reader.next(x, y)));
    }
}

TEST(RecordDecoders, DeltaStreamCutShortFails) {
    auto bytes = deltaStream(7, 7, false, {{100, 100}, {50, 50}});
    bytes.resize(4);  // the header and 24 bits: room for the mode bit and one point
    SPDeltaPointReader reader;
    // Two points of 18 bits need 6 bytes in total, yet init and start accept 4. The shortage shows
    // in next: 19 bits are used up after the first point and 5 remain.
    ASSERT_EQ(reader.init(2, view(bytes)), base::S_OK);
    ASSERT_EQ(reader.start(0, 0), base::S_OK);
    std::int32_t x = 0;
    std::int32_t y = 0;
    EXPECT_EQ(reader.next(x, y), base::S_OK);
    EXPECT_TRUE(base::failed(reader.next(x, y)));
}

TEST(RecordDecoders, GridRectangleFromTwoPackedPoints) {
    // The first pair is the grid's origin and the second the cell size. So left is 1000 + 1 * 100
    // + 5 and top is 2000 + 2 * 200 - 6.
    const base::SPCellGrid grid{1000, 2000, 100, 200};
    // cell (column 1, row 2), offsets (5, -6); then cell (3, 0), offsets (7, 8).
    const std::vector<std::uint8_t> bytes = {0x21, 5, 0, 0xFA, 0xFF, 0x03, 7, 0, 8, 0};
    base::SPIntRect rect;
    ASSERT_EQ(base::CPGridPoint::toMapRect(grid, view(bytes), rect), base::S_OK);
    EXPECT_EQ(rect.left, 1105);
    EXPECT_EQ(rect.top, 2394);
    EXPECT_EQ(rect.right, 1307);
    // The corners are taken in stored order without sorting, so bottom may be smaller than top.
    EXPECT_EQ(rect.bottom, 2008);
    // Nine bytes cut the high byte off the second point's y offset.
    EXPECT_TRUE(base::failed(base::CPGridPoint::toMapRect(grid, view({bytes.begin(), bytes.begin() + 9}), rect)));
}

TEST(RecordDecoders, LinkAttributes) {
    struct Case {
        std::uint8_t flags;
        int access;
        bool cars;
        bool vehicles;
        bool bits34;
    };
    const Case cases[] = {
        {0x18, tpAll, true, true, true},         {0x08, tpCar, true, true, false},
        {0x10, tpTruck, false, true, false},     {0x00, tpPedestrian, false, false, false},
        {0x1F, tpBusAndTaxi, false, true, true}, {0x00, tpPedestrianAndBike, false, false, false},
        {0x00, tpBike, false, false, false},
    };
    for (const Case& c : cases) {
        // Road class and access code share the third byte, class in the low nibble, so an access
        // code must stay below 16.
        const std::vector<std::uint8_t> record = {0, c.flags, static_cast<std::uint8_t>(0x05 | (c.access << 4))};
        const SPLinkAttributes attributes(view(record));
        EXPECT_EQ(attributes.roadClass(), 5);
        EXPECT_EQ(attributes.accessCode(), c.access);
        EXPECT_EQ(attributes.isOpenForCars(), c.cars) << c.access;
        EXPECT_EQ(attributes.isOpenForVehicles(), c.vehicles) << c.access;
        // Both bits are needed: 0x08 and 0x10 alone give false.
        EXPECT_EQ(attributes.hasFlagBits3And4(), c.bits34) << int(c.flags);
    }
}

TEST(RecordDecoders, RegionOfIdIsMarked) {
    data::clearRegionUsage();
    // The low byte, 4, and the part from bit 17 on, 7, identify the region; the 3 between them
    // plays no part in the lookup.
    registerCachedRegionOfId((7u << 17) | (3u << 8) | 4u);
    EXPECT_TRUE(data::isRegionRegistered(4, 7));
    EXPECT_FALSE(data::isRegionRegistered(4, 6));
    data::clearRegionUsage();
}

TEST(RecordDecoders, DecodeOnceRunsOnceAcrossThreads) {
    std::atomic<bool> decoded{false};
    std::atomic<int> runs{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] { decodeOnce(decoded, [&] { ++runs; }); });
    }
    // The threads use locals by reference, so they must be joined before the counters are read and
    // go out of scope.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(decoded.load());
}

TEST(RouteNumberOrder, MotorwaysExpresswaysPlainEuropeanThenEmpty) {
    const std::vector<std::u16string> texts = {u"E30", u"A2", u"12", u"", u"S8", u"A1"};
    std::vector<SPRouteNumberRef> references;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // A text is numbered by its index plus one, which keeps offset 0 out of use; the callback
        // takes the one off again.
        references.push_back(texts[i].empty() ? SPRouteNumberRef{}
                                              : SPRouteNumberRef{static_cast<std::uint32_t>(i + 1), 3});
    }
    sortRouteNumberReferences(references, [&](const SPRouteNumberRef& r, char16_t* text, int capacity) {
        EXPECT_EQ(r.fileIndex, 3);
        const std::u16string& source = texts[r.textOffset - 1];
        // The strict comparison leaves room for the closing zero written below.
        ASSERT_LT(static_cast<int>(source.size()), capacity);
        std::copy(source.begin(), source.end(), text);
        text[source.size()] = 0;
    });
    std::vector<std::u16string> sorted;
    for (const auto& r : references) sorted.push_back(r.isNull() ? u"" : texts[r.textOffset - 1]);
    // Numbers ascend within a letter group, so A1 comes before A2 although it was added last.
    EXPECT_EQ(sorted, (std::vector<std::u16string>{u"A1", u"A2", u"S8", u"12", u"E30", u""}));
}

TEST(RouteNumberOrder, TextKeys) {
    struct Case {
        const char16_t* text;
        char16_t letter;
        int number;
    };
    const Case cases[] = {
        {u"A4", u'A', 4}, {u"S 7", u'S', 7}, {u"E-3", u'E', -3}, {u"  42x", u' ', 42}, {u"DK", u' ', 0}};
    // Spaces before the number are skipped, a minus sign counts, and characters after the digits
    // are ignored. Text without digits gets a blank letter and 0, even when it starts with a
    // letter.
    for (const Case& c : cases) {
        const auto item = SPRouteNumberSortItem::fromText(c.text);
        EXPECT_EQ(item.letter, c.letter);
        EXPECT_EQ(item.number, c.number);
    }
    // A number of 0 goes last whatever its letter.
    EXPECT_GT(compareRouteNumbers(SPRouteNumberSortItem::fromText(u"A0"), SPRouteNumberSortItem::fromText(u"E99")), 0);
}

TEST(RouteNumberOrder, ExchangeSortByComparator) {
    std::vector<int> values = {5, 1, 4, 1, 3};
    // The comparator's sign decides the order; equal values give 0 and both stay in the result.
    sortByComparator(std::span<int>(values), [](int a, int b) { return a - b; });
    EXPECT_EQ(values, (std::vector<int>{1, 1, 3, 4, 5}));
}
