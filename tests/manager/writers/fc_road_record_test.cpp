// Routing-level roads of the write model: their record against bytes laid
// out by hand, and the elements' bookkeeping.

#include "base/io/mem_file.h"
#include "manager/writers/fc_road_w.h"
#include "manager/writers/geometry_config.h"
#include "manager/writers/kvdf_file.h"
#include "writers_test_support.h"

#include <gtest/gtest.h>

using namespace manager;
using namespace writerstest;

namespace {

SPFCRoadElementW element(std::uint32_t name, const std::vector<std::uint32_t>& numbers, std::uint32_t unit,
                         std::uint8_t kind) {
    SPFCRoadElementW e;
    e.name = name;
    e.routeNumbers = numbers;
    e.unit = finalId(unit);
    e.wayKind = kind;
    return e;
}

// Every road here is the same object of the source, of one road code.
const CPId kRoadId(kIdSource, 1, 1, 0);
constexpr std::uint16_t kRoadCode = 21012;

// Both hand layouts share their first element: a slip road of unit (2, 5)
// with name 0x0123 and route number 5, from (100,200) to (110,200).
const std::uint32_t kLayoutUnit = makeObjectId(2, 5, 0);

SPFCRoadElementW layoutElement(std::uint8_t kind) { return element(0x0123, {0x05}, kLayoutUnit, kind); }

void addLayoutSlipRoad(CPFCRoadW& road) {
    ASSERT_EQ(road.addElement(layoutElement(kWayKindSlipRoad), {{100, 200}, {110, 200}}), base::S_OK);
}

// The record after the leading byte that a data file's region writes.
base::HRESULT serialize(CPFCRoadW& road, base::CPMemFile& out) {
    EXPECT_EQ(out.grow(1), base::S_OK);
    return road.serialize(out);
}

Bytes encode(CPFCRoadW& road) {
    EXPECT_EQ(road.encodeGeometry(SPFileGeometryConfig(), SPRegionGeometryConfig()), base::S_OK);
    base::CPMemFile out(256);
    EXPECT_EQ(serialize(road, out), base::S_OK);
    return bytesOf(out);
}

}  // namespace

TEST(FCRoadRecord, MatchesTheLayoutByHand) {
    CPFCRoadW road(kRoadId, kRoadCode);
    addLayoutSlipRoad(road);
    ASSERT_EQ(road.addElement(layoutElement(kWayKindRoundabout), {{110, 200}, {110, 230}}), base::S_OK);
    const Bytes expected = {
        0x0A,                    // two elements, units of two bytes
        0x20, 0x60, 0x0C,        // one number; a 2-byte name and 1-byte numbers; slip road, no parts
        0x05, 0x04,              // unit: region 2, slot 5
        0x23, 0x01,              // name
        0x05,                    // route number
        0x9C, 0x00, 0x0A,        // last; unit, numbers and name as before; roundabout, no parts
        0xA1,                    // point counts: width 2, then 2 and 2
        0xE9, 0x03, 0x00,        // packed line, kind 9, three points
        0x00, 0x14, 0xA8, 0x07,  // (0,0) (10,0) (10,30) in 4 and 5 bits from the box's corner
    };
    EXPECT_EQ(encode(road), expected);
}

// An element that is wholly a bridge carries one part over its own points, packed against its own box.
TEST(FCRoadRecord, AWholeBridgeElementCarriesOnePartOverItsPoints) {
    CPFCRoadW road(kRoadId, kRoadCode);
    SPFCRoadElementW bridge = layoutElement(kWayKindPlain);
    bridge.partKind = 2;
    addLayoutSlipRoad(road);
    ASSERT_EQ(road.addElement(bridge, {{110, 200}, {110, 230}}), base::S_OK);
    const Bytes expected = {
        0x0A,                          // two elements, units of two bytes
        0x20, 0x60, 0x0C,              // one number; a 2-byte name and 1-byte numbers; slip road, no parts
        0x05, 0x04,                    // unit: region 2, slot 5
        0x23, 0x01,                    // name
        0x05,                          // route number
        0x9C, 0x00, 0x00,              // last; unit, numbers and name as before; plain, with parts
        0x10, 0x02,                    // one part with its line; its part byte: kind 2
        0x05,                          // the line's length
        0xE9, 0x02, 0x00, 0xC0, 0x03,  // two points against the box (110,200)-(110,230): y 0 and 30 in 5 bits
        0xA1,                          // point counts: width 2, then 2 and 2
        0xE9, 0x03, 0x00,              // the road's line, as without parts
        0x00, 0x14, 0xA8, 0x07,
    };
    EXPECT_EQ(encode(road), expected);

    // A part kind the part byte cannot hold is refused, not cut.
    road.elements[1].partKind = 8;
    base::CPMemFile out(256);
    EXPECT_EQ(serialize(road, out), base::E_FAIL);
}

TEST(FCRoadRecord, ElementsMustContinueTheLineAndFitTheRecord) {
    CPFCRoadW road(kRoadId, kRoadCode);
    EXPECT_EQ(road.addElement({}, {{0, 0}}), base::E_FAIL) << "an element has two points at least";
    ASSERT_EQ(road.addElement({}, {{0, 0}, {5, 0}, {5, 5}}), base::S_OK);
    EXPECT_EQ(road.addElement({}, {{6, 5}, {9, 9}}), base::E_FAIL) << "a gap in the line";
    for (int i = 1; i < 63; ++i) ASSERT_EQ(road.addElement({}, {{5, 5 + i - 1}, {5, 5 + i}}), base::S_OK);
    EXPECT_EQ(road.addElement({}, {{5, 67}, {5, 68}}), base::E_FAIL) << "a record counts 63 elements";
    ASSERT_EQ(road.elements.size(), 63u);
    EXPECT_EQ(road.elements[1].firstPoint, 2);
    EXPECT_EQ(road.elements.back().lastPoint, road.points.size() - 1);
    EXPECT_EQ(road.finishGeometry(), base::S_OK);
    road.points.pop_back();
    EXPECT_EQ(road.finishGeometry(), base::E_FAIL) << "elements past the line";
}

// Taken by the model, a routing-level road keeps its points packed and is
// stored as the road it was.
TEST(FCRoadRecord, TakenByTheModelItIsStoredAsBefore) {
    const auto fill = [](CPFCRoadW& road) {
        ASSERT_EQ(road.addElement(element(7, {3}, 0, kWayKindPlain), {{100, 200}, {110, 200}, {140, 260}}), base::S_OK);
        ASSERT_EQ(road.addElement(element(8, {}, 0, kWayKindPlain), {{140, 260}, {90, 300}}), base::S_OK);
        ASSERT_EQ(road.finishGeometry(), base::S_OK);
    };
    CPKVDFFile model(23, 0);
    auto taken = std::make_unique<CPFCRoadW>(kRoadId, kRoadCode);
    CPFCRoadW loose(kRoadId, kRoadCode);
    fill(*taken);
    fill(loose);
    CPFCRoadW& road = *taken;
    std::unique_ptr<CPObjectW> object = std::move(taken);
    ASSERT_EQ(model.addObject(object), base::S_OK);
    EXPECT_TRUE(road.points.empty());
    EXPECT_EQ(road.getPoints(), loose.points);
    EXPECT_EQ(road.getPointCount(), 4u);
    EXPECT_EQ(road.getBoundingBox(), loose.getBoundingBox());
    for (const SPBoxW& box : {SPBoxW(120, 200, 130, 210), SPBoxW(100, 280, 110, 290), SPBoxW(95, 195, 101, 201)})
        EXPECT_EQ(road.intersects(box), loose.intersects(box)) << box.minX << "," << box.minY;
    EXPECT_EQ(encode(road), encode(loose));
    EXPECT_EQ(road.addElement({}, {{90, 300}, {80, 310}}), base::E_FAIL) << "its line is final";
}

// Once written, a road gives up its elements and encoded line; its box still
// answers the ghosts of other regions, and a second record from it fails
// rather than come out empty.
TEST(FCRoadRecord, OnceWrittenItGivesUpItsElementsAndIsNotWrittenAgain) {
    CPFCRoadW road(kRoadId, kRoadCode);
    addLayoutSlipRoad(road);
    const SPBoxW box = road.getBoundingBox();
    ASSERT_FALSE(encode(road).empty());
    road.releaseGeometry();
    road.releaseMembers();
    EXPECT_TRUE(road.elements.empty());
    EXPECT_EQ(road.elements.capacity(), 0u);
    EXPECT_EQ(road.getBoundingBox(), box);
    base::CPMemFile out(256);
    EXPECT_EQ(serialize(road, out), base::E_FAIL);
}

TEST(FCRoadRecord, ResolvingGivesTheElementsTextsTheirOffsets) {
    CPIdTranslation translation;
    ASSERT_EQ(translation.addString(1, 0x0100), base::S_OK);
    ASSERT_EQ(translation.addString(2, 0x0200), base::S_OK);
    ASSERT_EQ(translation.addString(3, 0x030000), base::S_OK);
    CPFCRoadW road(kRoadId, kRoadCode);
    // A fourth number finds no room and is dropped.
    ASSERT_EQ(road.addElement(element(1, {2, 3, 2, 3}, kLayoutUnit, kWayKindPlain), {{100, 200}, {110, 200}}),
              base::S_OK);
    ASSERT_EQ(road.addElement(element(0, {3}, kLayoutUnit, kWayKindPlain), {{110, 200}, {120, 200}}), base::S_OK);
    ASSERT_EQ(road.resolveReferences(translation), base::S_OK);
    EXPECT_EQ(road.elements[0].name, 0x0100u);
    EXPECT_EQ(road.elements[0].routeNumbers, CPElementNumbersW({0x0200, 0x030000, 0x0200}));
    EXPECT_EQ(road.elements[1].name, 0u);
    EXPECT_EQ(road.elements[1].routeNumbers, CPElementNumbersW({0x030000}));

    CPFCRoadW unknown(kRoadId, kRoadCode);
    ASSERT_EQ(unknown.addElement(element(1, {2, 4}, kLayoutUnit, kWayKindPlain), {{100, 200}, {110, 200}}), base::S_OK);
    EXPECT_EQ(unknown.resolveReferences(translation), base::E_FAIL);
}
