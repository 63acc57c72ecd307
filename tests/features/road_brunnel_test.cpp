// Bridges and tunnels of the regular and compact families, read back from a
// map data file assembled byte by byte.

#include "features/road_brunnel.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_test_file.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data_file_fixture.h"
#include "features/route_number.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using base::CPSmartPtr;
using base::S_OK;
using data::CPObject;
using geometry::CPPOINT;
using namespace features;
using kvdftest::Bytes;
using kvdftest::pushReference;

namespace {

// Shared by the ids and by install, so that the stored number references lead back into this file.
constexpr int kFileIndex = 54;

data::IDObject_t slotId(int slot) { return data::kPcObjectIdLayout.compose(1, slot, kFileIndex); }

/// A compact route number of the given text, without components.
Bytes routeNumber(std::uint32_t text) {
    // Just the low 16 bits of the text offset are written, so the text must lie in the first 64 KB
    // of what the offset counts from.
    Bytes b(22, 0);
    kvdftest::put16(b, 3, text & 0xFFFF);
    return b;
}

/// A regular line block of the points.
Bytes lineBlock(const std::vector<CPPOINT>& points) {
    Bytes b(8, 0);
    // The count follows 8 zero bytes and the points start at 10. Writing it extends the block, so
    // the appended points land behind it.
    kvdftest::put16(b, 8, static_cast<std::uint32_t>(points.size()));
    for (const CPPOINT& p : points) {
        kvdftest::put32(b, b.size(), static_cast<std::uint32_t>(p.x));
        kvdftest::put32(b, b.size(), static_cast<std::uint32_t>(p.y));
    }
    return b;
}

/// A regular brunnel: numbers, the parts list and its parts behind the
/// 12 fixed bytes, the road's line last.
Bytes regularBrunnel(const std::vector<int>& numberSlots, const std::vector<std::pair<std::uint8_t, Bytes>>& parts) {
    // Three self-relative 16-bit offsets live in the fixed part: the line at 1, the numbers at 7
    // and the parts list at 10. Zero in the last two means there are none.
    Bytes b(12, 0);
    if (!numberSlots.empty()) {
        // Must be worked out before the count is appended: 12 - 7 = 5 leads from byte 7 to byte
        // 12.
        kvdftest::put16(b, 7, static_cast<std::uint32_t>(b.size() - 7));
        b.push_back(static_cast<std::uint8_t>(numberSlots.size()));
        for (const int slot : numberSlots) pushReference(b, slotId(slot));
    }
    if (!parts.empty()) {
        const std::size_t list = b.size();
        kvdftest::put16(b, 10, static_cast<std::uint32_t>(list - 10));
        kvdftest::put16(b, list, static_cast<std::uint32_t>(parts.size()));
        // Reserves the count and one 16-bit offset per part before any part is appended, as the
        // parts follow behind the whole list.
        b.resize(list + 2 + 2 * parts.size(), 0);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::size_t at = b.size();
            // Counted from this part's own entry, not from the start of the list. With two parts
            // the first entry stands at list + 2 and its part at list + 6, so it holds 4.
            kvdftest::put16(b, list + 2 + 2 * i, static_cast<std::uint32_t>(at - (list + 2 + 2 * i)));
            b.push_back(parts[i].first);
            b.insert(b.end(), parts[i].second.begin(), parts[i].second.end());
        }
    }
    const Bytes line = lineBlock({{0, 0}, {100, 0}});
    // Taken before the line is appended, while b.size() is still its start. A brunnel without
    // numbers and parts gets 12 - 1 = 11.
    kvdftest::put16(b, 1, static_cast<std::uint32_t>(b.size() - 1));
    b.insert(b.end(), line.begin(), line.end());
    return b;
}

// Slots 1 and 2 compact route numbers S8 and E30; 3 a regular brunnel
// numbered S8 then E30 with two parts, 4 one without parts; 5 a compact
// brunnel with one diagonal part, 6 a K3 brunnel with two.
class Brunnels : public featuretest::DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        spec.featureCodes = {{300, kClassKVDFPDARouteNumber, 2},
                             {10301, kClassKVDFRoadBrunnel, 2},
                             {10305, kClassKVDFPDARoadBrunnel, 1},
                             {10310, kClassK3RoadBrunnel, 1}};
        spec.strings = {"", "S8", "E30"};
        kvdftest::RegionSpec region;
        region.rect = {0, 0, 5000, 5000};
        // Two route numbers, two regular brunnels, one compact and one K3; the six records below
        // have to keep this order.
        region.runs = {{0, 2}, {1, 2}, {2, 1}, {3, 1}};
        region.objectRects.assign(6, {0, 0, 5000, 5000});
        // The compact and K3 lines are drawn from this rectangle, so the points expected of slots
        // 5 and 6 follow from it.
        region.objectRects[4] = {10, 20, 110, 220};
        region.objectRects[5] = {10, 20, 110, 220};
        // Stand-by records of one byte for the first build, which yields the string offsets that
        // the route number records need.
        region.records.assign(6, Bytes{0});
        spec.regions = {region};
        kvdftest::LayerSpec layer;
        layer.codes = {300, 10301, 10305, 10310};
        layer.nodes = {{1, {0, 0, 5000, 5000}}};
        spec.layers = {layer};
        kvdftest::build(spec);

        // A reference, so that the real records replace the first ones inside the spec before
        // install uses it.
        auto& records = spec.regions[0].records;
        records[0] = routeNumber(spec.stringOffsets[1]);
        records[1] = routeNumber(spec.stringOffsets[2]);
        // The kind bytes carry extra bits: 0x0D has 5 in its low three bits, while 0x02 is plain
        // 2.
        records[2] = regularBrunnel(
            {1, 2}, {{0x0D, lineBlock({{10, 0}, {20, 0}, {30, 0}})}, {0x02, lineBlock({{60, 0}, {70, 0}})}});
        records[3] = regularBrunnel({}, {});
        Bytes compact(9, 0);  // the road's line and the part both the rectangle's diagonal
        compact.push_back(8 | (1 << 5));
        // The size is now 10 and the line byte is at 9, so the offset at byte 1 must be 9 - 1 = 8.
        kvdftest::put16(compact, 1, static_cast<std::uint32_t>(compact.size() - 1 - 1));
        const std::size_t list = compact.size();
        kvdftest::put16(compact, 7, static_cast<std::uint32_t>(list - 7));
        kvdftest::put16(compact, list, 1);
        // The list starts at 10 with its count, and the entry at 12 leads 2 bytes on to 14, where
        // the part's kind byte is appended next.
        kvdftest::put16(compact, list + 2, 2);
        compact.push_back(0x0B);
        compact.push_back(8 | (1 << 5));
        records[4] = compact;
        // No texts or references; a line of 133 bytes (its length in two
        // bytes), then two parts.
        Bytes k3 = {0x00, 0x10, 0x85, 0x01, 8 | (1 << 5)};
        k3.resize(k3.size() + 132, 0xEE);
        // The part count, then for each part its kind, the length of its line and the line itself.
        // There are no offsets, so the parts can be found only by stepping over the lengths.
        for (const std::uint8_t b : {2, 0x0E, 1, 8 | (1 << 5), 0x01, 1, 8 | (1 << 5)}) k3.push_back(b);
        records[5] = k3;

        ASSERT_EQ(install("brunnels.kvdf", kFileIndex), S_OK);
        ASSERT_EQ(registerRoadClasses(), S_OK);
    }

    CPSmartPtr<CPObject> fetch(int slot) { return object(slotId(slot)); }
};

// Copies the points, so the result does not depend on the line staying alive.
std::vector<CPPOINT> pointsOf(const geometry::CPPolylineGeometry& line) {
    return {line.getPoints(), line.getPoints() + line.getPointCount()};
}

}  // namespace

TEST_F(Brunnels, PartsCarryTheirKindAndLine) {
    // Holds the object while the test uses the brunnel and its parts, which are borrowed pointers.
    CPSmartPtr<CPObject> object = fetch(3);
    CPRoadBrunnel* brunnel = asRoadBrunnel(object.get());
    ASSERT_NE(brunnel, nullptr);
    const CPBrunnelParts* parts = nullptr;
    ASSERT_EQ(brunnel->getParts(&parts), S_OK);
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0].kind, 5) << "only bits 0-2 count";
    EXPECT_EQ(pointsOf(*(*parts)[0].polyline), (std::vector<CPPOINT>{{10, 0}, {20, 0}, {30, 0}}));
    EXPECT_EQ((*parts)[1].kind, 2);
    const CPBrunnelParts* again = nullptr;
    base::ignoreResult(brunnel->getParts(&again), "setup: the checks that follow see what it did");
    // The second call hands out the same list, so callers share it and the pointer from the first
    // call stays good.
    EXPECT_EQ(again, parts);
    EXPECT_EQ((*again)[0].polyline.get(), (*parts)[0].polyline.get()) << "built once";
    // Both numbers come from the feature code: 10301 - 10300 = 1 and 10301 - 200 = 10101.
    EXPECT_EQ(brunnel->getFeatureCodeMinus10300(), 1);
    EXPECT_EQ(brunnel->getFeatureCodeMinus200(), 10101);

    CPSmartPtr<CPObject> bare = fetch(4);
    ASSERT_NE(asRoadBrunnel(bare.get()), nullptr);
    ASSERT_EQ(asRoadBrunnel(bare.get())->getParts(&parts), S_OK);
    // A missing parts list is a success with an empty list, not an error.
    EXPECT_TRUE(parts->empty());

    CPSmartPtr<CPObject> compact = fetch(5);
    CPRoadBrunnel* packed = asRoadBrunnel(compact.get());
    ASSERT_NE(packed, nullptr);
    ASSERT_EQ(packed->getParts(&parts), S_OK);
    ASSERT_EQ(parts->size(), 1u);
    // 0x0B has 3 in its low three bits.
    EXPECT_EQ((*parts)[0].kind, 3);
    // The diagonal runs from the smallest x and largest y to the largest x and smallest y.
    EXPECT_EQ(pointsOf(*(*parts)[0].polyline), (std::vector<CPPOINT>{{10, 220}, {110, 20}}));
    EXPECT_EQ(packed->getFeatureCodeMinus10300(), 5);
    EXPECT_EQ(packed->getFeatureCodeMinus200(), 10105);
    EXPECT_EQ(asRoadBrunnel(fetch(1).get()), nullptr) << "a route number is no brunnel";

    CPSmartPtr<CPObject> k3 = fetch(6);
    CPRoadBrunnel* k3Brunnel = asRoadBrunnel(k3.get());
    ASSERT_NE(k3Brunnel, nullptr);
    ASSERT_EQ(k3Brunnel->getParts(&parts), S_OK);
    ASSERT_EQ(parts->size(), 2u) << "the parts start 133 bytes behind the line's length";
    EXPECT_EQ((*parts)[0].kind, 6);
    EXPECT_EQ((*parts)[1].kind, 1);
    EXPECT_EQ(pointsOf(*(*parts)[1].polyline), (std::vector<CPPOINT>{{10, 220}, {110, 20}}));
    EXPECT_EQ(k3Brunnel->getFeatureCodeMinus10300(), 10);
}

TEST_F(Brunnels, AnswerAsRoadsOfTheirFamilyAndKeepTheirNumbersInStoredOrder) {
    for (const int slot : {3, 5, 6}) {
        CPSmartPtr<CPObject> object = fetch(slot);
        EXPECT_EQ(object->getClass(), &CPRoadBrunnel::CPRoadBrunnelClass::instance());
        EXPECT_TRUE(object->getClass()->isKindOf(&CPRoad::CPRoadClass::instance()));
        void* out = nullptr;
        // A brunnel is refused under its own class id but answers to the road id, so code has to
        // go through asRoadBrunnel or the class object to recognise one.
        EXPECT_EQ(object->queryInterface(kClassRoadBrunnel, &out), base::E_FAIL) << slot;
        EXPECT_EQ(out, nullptr);
        ASSERT_EQ(object->queryInterface(kClassRoad, &out), S_OK) << slot;
        auto* road = static_cast<CPRoad*>(out);
        int count = 0;
        ASSERT_EQ(road->getPointCount(&count), S_OK);
        // The road's own line has two points in these records, whatever the lines of the parts
        // hold.
        EXPECT_EQ(count, 2);
        EXPECT_EQ(object->queryInterface(data::kClassKVDFObjectImplementation, &out), S_OK);
    }
    void* out = nullptr;
    CPSmartPtr<CPObject> object = fetch(3);
    ASSERT_EQ(object->queryInterface(kClassRoad, &out), S_OK);
    CPObjectArray numbers;
    ASSERT_EQ(static_cast<CPRoad*>(out)->getRouteNumbers(numbers), S_OK);
    ASSERT_EQ(numbers.getSize(), 2u);
    char16_t text[16] = {};
    base::ignoreResult(numbers[0]->getName(text, 16), "setup: the checks that follow see what it did");
    // The numbers keep the order of their references in the record, slot 1 before slot 2.
    EXPECT_EQ(std::u16string(text), u"S8") << "a regular road would put E30 first";
    char16_t name[64] = {};
    base::ignoreResult(object->getName(name, 64), "setup: the checks that follow see what it did");
    // The first stored number leads and the second follows in brackets, so the stored order also
    // decides the name.
    EXPECT_EQ(std::u16string(name), u"Droga Nr S8 (E30)");
}
