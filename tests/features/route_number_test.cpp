// Route numbers of the compact and K3 families, read back from a map data
// file assembled byte by byte, and the order of route-number texts.

#include "features/route_number.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_test_file.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data_file_fixture.h"
#include "features/admin_unit.h"
#include "features/kvdf_regular_road.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using namespace features;
using kvdftest::Bytes;
using kvdftest::pushReference;

namespace {

// Goes into the object ids, the text ids and the installed file alike; the three must agree for a
// lookup to succeed.
constexpr int kFileIndex = 53;

// Slots count from 1, so slot n is entry n - 1 of the region's records and rectangles.
data::IDObject_t slotId(int slot) { return data::kPcObjectIdLayout.compose(1, slot, kFileIndex); }

// The values index spec.strings and, through it, spec.stringOffsets. A new text needs its place in
// both lists, in the same order.
enum Text { kEmpty, kE77, kEast, kSeven, kTwelve, kS8, kA2, kE30, kS17, kS7, kOne };

// Slot 1 a regular road numbered by slots 4, 3 and 5; slot 2 a commune;
// slot 3 a compact route number E77 with a second text, of road 1; slot 4 a
// K3 route number 7 without a unit; slot 5 a K3 route number S8 of the commune.
class RouteNumbers : public featuretest::DataFileTest {
protected:
    // The order matters: build computes the string offsets, the records are then assembled with
    // those offsets in them, and install comes once they are complete. A failed ASSERT in here
    // keeps the test body from running.
    void SetUp() override {
        DataFileTest::SetUp();
        spec.featureCodes = {{100, kClassKVDFRegularRoad, 1},
                             {200, kClassKVDFAdminUnit, 1},
                             {300, kClassKVDFPDARouteNumber, 1},
                             {400, kClassK3RouteNumber, 2}};
        spec.strings = {"", "E77", "Wschodnia", "7", "12", "S8", "A2", "E30", "S17", "S7", "1"};
        spec.gridX = 100;
        spec.gridY = 200;
        kvdftest::RegionSpec region;
        region.rect = {0, 0, 5000, 5000};
        // Pairs of a feature code's index and its number of objects: one road, one commune, one
        // compact number and two K3 numbers. The sum of 5 has to match the records and rectangles
        // below.
        region.runs = {{0, 1}, {1, 1}, {2, 1}, {3, 2}};
        region.objectRects.assign(5, {0, 0, 5000, 5000});
        // Slot 4 gets a rectangle unlike the others, so bounds read from this table can be
        // recognised.
        region.objectRects[3] = {10, 20, 30, 40};
        region.records.assign(5, Bytes{0});
        spec.regions = {region};
        kvdftest::LayerSpec layer;
        layer.codes = {100, 200, 300, 400};
        layer.nodes = {{1, {0, 0, 5000, 5000}}};
        spec.layers = {layer};
        kvdftest::build(spec);
        const auto& text = spec.stringOffsets;
        // The K3 records below store a text offset in one byte. The last text is checked, so that
        // the offsets before it fit as well.
        ASSERT_LT(text[kOne], 0x100u);

        Bytes road(10, 0);  // numbers at 10, the line block after them
        // Offsets count from the field that holds them: 7 + 3 = 10, where the count of three
        // numbers is pushed next.
        kvdftest::put16(road, 7, 3);
        road.push_back(3);
        pushReference(road, slotId(4));
        pushReference(road, slotId(3));
        pushReference(road, slotId(5));
        // With the count and three 3-byte references the record is 20 bytes long; 1 + 19 leads to
        // the line block at 20.
        kvdftest::put16(road, 1, static_cast<std::uint32_t>(road.size() - 1));
        road.resize(road.size() + 8, 0);
        // Writing at the current size appends. The block holds two points, (0, 0) and (100, 0).
        kvdftest::put16(road, road.size(), 2);
        for (const std::uint32_t v : {0u, 0u, 100u, 0u}) kvdftest::put32(road, road.size(), v);

        Bytes commune(24, 0);
        kvdftest::put16(commune, 9, text[kTwelve]);
        kvdftest::put8(commune, 15, kLevelMunicipality);

        Bytes compact(22, 0);  // components behind 22, the box as grid points at 12 and 17
        // 1 + 21 = 22, the end of the fixed part, where the component count and its reference are
        // appended.
        kvdftest::put16(compact, 1, 21);
        kvdftest::put16(compact, 3, text[kE77] & 0xFFFF);
        kvdftest::put16(compact, 6, text[kEast] & 0xFFFF);
        // Relative to the file's grid origin (100, 200), so the corners become (105, 206) and
        // (150, 260).
        kvdftest::put16(compact, 13, 5);
        kvdftest::put16(compact, 15, 6);
        kvdftest::put16(compact, 18, 50);
        kvdftest::put16(compact, 20, 60);
        kvdftest::put16(compact, compact.size(), 1);
        pushReference(compact, slotId(1));

        // One-byte name, no second text, a one-byte count of one component.
        Bytes seven = {static_cast<std::uint8_t>((1 << 1) | (1 << 5)), static_cast<std::uint8_t>(text[kSeven]), 1};
        pushReference(seven, slotId(1));
        // With a unit: the fields from byte 4.
        Bytes s8 = {static_cast<std::uint8_t>(1 | (1 << 1))};
        // These three bytes are there because header bit 0 is set; they push the name to byte 4.
        // The header announces no component list, so the count reads as 0.
        pushReference(s8, slotId(2));
        s8.push_back(static_cast<std::uint8_t>(text[kS8]));

        // Must be the copy inside spec: the local region was copied when spec.regions was
        // assigned, and changing it now would have no effect.
        auto& records = spec.regions[0].records;
        records = {road, commune, compact, seven, s8};
        ASSERT_EQ(install("numbers.kvdf", kFileIndex), S_OK);
        ASSERT_EQ(registerRoadClasses(), S_OK);
        ASSERT_EQ(manager->registerImplementationClass(
                      &CPKVDFAdminUnitImplementation::CPKVDFAdminUnitImplementationClass::instance()),
                  S_OK);
    }

    // Returns a plain pointer that stays valid because held keeps a reference until the fixture is
    // gone. A growing vector moves the smart pointers, not the objects.
    CPRoadName* number(int slot) {
        const data::IDObject_t id = slotId(slot);
        held.emplace_back();
        EXPECT_EQ(manager->getObject(&id, &held.back()), S_OK) << slot;
        return asRoadName(held.back().get());
    }
    base::SPTextId textId(Text t) const {
        return t == kEmpty ? base::SPTextId(kFileIndex, 0) : base::SPTextId(kFileIndex, spec.stringOffsets[t]);
    }
    // Sorts in place and copies the result out, so it can be compared with the ids listed by
    // ids().
    std::vector<base::SPTextId> sorted(std::initializer_list<Text> texts) const {
        base::CPArray<base::SPTextId> array;
        for (const Text t : texts) array.add(textId(t));
        EXPECT_EQ(sortRouteNumberTexts(array), S_OK);
        return std::vector<base::SPTextId>(array.getData(), array.getData() + array.getSize());
    }
    std::vector<base::SPTextId> ids(std::initializer_list<Text> texts) const {
        std::vector<base::SPTextId> out;
        for (const Text t : texts) out.push_back(textId(t));
        return out;
    }

    std::vector<CPSmartPtr<CPObject>> held;
};

// The first character is an x and the rest are zero, so a method that writes nothing yields "x"
// and not the empty text expected of a failure.
std::u16string text(HRESULT (CPRoadName::*read)(char16_t*, unsigned), CPRoadName& name, HRESULT expected) {
    char16_t buffer[64] = {u'x'};
    EXPECT_EQ((name.*read)(buffer, 64), expected);
    return buffer;
}

}  // namespace

TEST_F(RouteNumbers, EachFamilyReadsItsTextsComponentsAndUnit) {
    CPRoadName* e77 = number(3);
    ASSERT_NE(e77, nullptr);
    EXPECT_EQ(e77->isRouteNumber(), 1);
    EXPECT_EQ(text(&CPRoadName::getName, *e77, S_OK), u"E77");
    EXPECT_EQ(text(&CPRoadName::getSecondText, *e77, S_OK), u"Wschodnia");
    EXPECT_EQ(e77->getComponentCount(), 1);
    EXPECT_TRUE(e77->getComponent(0));
    // One component means index 0 alone is valid; the next index gives an empty pointer.
    EXPECT_FALSE(e77->getComponent(1));
    geometry::CPPointGeometry min, max;
    ASSERT_EQ(e77->getBounds(&min, &max), S_OK);
    EXPECT_EQ(*min.getPoint(), (geometry::CPPOINT{105, 206}));
    EXPECT_EQ(*max.getPoint(), (geometry::CPPOINT{150, 260}));
    CPSmartPtr<CPAdminUnitAlike> unit;
    EXPECT_EQ(e77->getAdminUnit(&unit), E_FAIL);
    CPObjectArray listed;
    EXPECT_EQ(e77->getListedObjects(listed), S_OK);
    EXPECT_EQ(listed.getSize(), 0u);
    EXPECT_EQ(text(&CPRoadName::getDisplayName, *e77, S_OK), u"E77") << "a number shows alone";

    CPRoadName* seven = number(4);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(text(&CPRoadName::getName, *seven, S_OK), u"7");
    EXPECT_EQ(text(&CPRoadName::getSecondText, *seven, E_FAIL), u"");
    EXPECT_EQ(seven->getComponentCount(), 1);
    EXPECT_EQ(seven->getAdminUnit(&unit), E_FAIL) << "header bit 0 clear";
    ASSERT_EQ(seven->getBounds(&min, &max), S_OK);
    EXPECT_EQ(*max.getPoint(), (geometry::CPPOINT{30, 40})) << "from the region's table";

    CPRoadName* s8 = number(5);
    ASSERT_NE(s8, nullptr);
    EXPECT_EQ(text(&CPRoadName::getName, *s8, S_OK), u"S8");
    EXPECT_EQ(s8->getComponentCount(), 0);
    ASSERT_EQ(s8->getAdminUnit(&unit), S_OK);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->getLevel(), kLevelMunicipality);

    // held follows the order of the number() calls above: entry 0 is slot 3, entry 1 is slot 4.
    // Both are road names, yet each refuses the other family's id.
    for (const int slot : {3, 4}) {
        CPSmartPtr<CPObject> object = held[slot == 3 ? 0 : 1];
        void* out = nullptr;
        EXPECT_EQ(object->queryInterface(kClassRoadName, &out), S_OK);
        EXPECT_EQ(object->queryInterface(slot == 3 ? kClassKVDFPDARouteNumber : kClassK3RouteNumber, &out), S_OK);
        EXPECT_EQ(object->queryInterface(slot == 3 ? kClassK3RouteNumber : kClassKVDFPDARouteNumber, &out), E_FAIL);
    }
}

TEST_F(RouteNumbers, ARoadComposesItsNameFromItsNumbers) {
    const data::IDObject_t id = slotId(1);
    CPSmartPtr<CPObject> object;
    ASSERT_EQ(manager->getObject(&id, &object), S_OK);
    char16_t name[64] = {};
    ASSERT_EQ(object->getName(name, 64), S_OK);
    // The record lists 7, E77, S8. The road orders them itself and sets the first one outside the
    // brackets.
    EXPECT_EQ(std::u16string(name), u"Droga Nr E77 (S8, 7)");
}

// This order is separate from the one a road uses for its own name: here E30 comes last, while a
// road puts its E number in front.
TEST_F(RouteNumbers, TextsSortMotorwaysExpresswaysNumbersThenEuropeanRoutes) {
    EXPECT_EQ(sorted({kE30, kSeven, kS8, kA2}), ids({kA2, kS8, kSeven, kE30}));
    // A comparison as text would put 12 before 7. The empty text goes to the end.
    EXPECT_EQ(sorted({kEmpty, kTwelve, kSeven}), ids({kSeven, kTwelve, kEmpty}));
    EXPECT_EQ(sorted({kS17, kS7}), ids({kS7, kS17})) << "by number, not by text";
    EXPECT_EQ(sorted({kE30, kOne}), ids({kOne, kE30}));
    EXPECT_EQ(sorted({kE77}), ids({kE77}));
    EXPECT_EQ(sorted({}), ids({}));
}
