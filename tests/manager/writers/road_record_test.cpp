// Roads of the write model: their record against bytes laid out by hand,
// and a written file read back through the road readers.

#include "any_object.h"
#include "base/io/mem_file.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_object_implementation.h"
#include "data/object_cache.h"
#include "data/object_id.h"
#include "data/proxy_region.h"
#include "data/region_usage.h"
#include "features/kvdf_regular_road.h"
#include "manager/writers/address_point_w.h"
#include "manager/writers/kvdf_file.h"
#include "manager/writers/kvdf_file_writer.h"
#include "manager/writers/road_name_w.h"
#include "manager/writers/road_w.h"
#include "support/test_data.h"
#include "writers_test_support.h"
#include "written_data_file.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace manager;
using namespace writerstest;

namespace {

// The byte grown first takes position 0, so the record's own fields start at 1, and the layouts
// written out in the tests carry that leading 0x00 as well. EXPECT is used instead of ASSERT
// because a function that returns a value cannot contain gtest's fatal assertions.
Bytes encode(CPRoadCoder& coder) {
    base::CPMemFile out(256);
    EXPECT_EQ(out.grow(1), base::S_OK);
    EXPECT_EQ(coder.serialize(out), base::S_OK);
    return bytesOf(out);
}

}  // namespace

// Every offset in the record counts from the position of the field that holds it, not from the
// start of the record. The expected bytes are typed out instead of computed, so a change in field
// order, width or byte order shows up here.
TEST(RoadRecord, MatchesTheLayoutByHand) {
    const std::vector<base::SPIntPoint> points = {{10, 20}, {5, 40}, {30, -7}};
    CPRoadCoder coder;
    // The low four bits hold the segment type, 0x10 marks the road routable and 0x40 marks a dual
    // carriageway: 0x53 = 0x40 + 0x10 + 3.
    coder.attributes = 0x53;  // segment type 3, routable, dual carriageway
    // References are stored as three bytes, low byte first, without the id's lowest byte. Region 3
    // and slot 2 give 3 * 512 + 2 = 0x000602, hence 02 06 00.
    coder.name = makeObjectId(3, 2, 0);
    // Region 0x100 is large enough to reach the third byte of a stored reference: 0x100 * 512 + 1
    // = 0x020001, written as 01 00 02.
    coder.routeNumbers = {makeObjectId(3, 4, 0), makeObjectId(0x100, 1, 0)};
    // Only the second entry is set, so the mask byte in front of the texts is 0x02 and a single
    // three-byte text id follows it.
    coder.houseNumbers[1] = 0x012345;
    coder.points = &points;
    // The four extremes are indexes into the point list, not coordinates. The smallest x is 5 at
    // index 1, the smallest y is -7 at index 2, the largest x is 30 at index 2 and the largest y
    // is 40 at index 1.
    const Bytes expected = {0x00,                                            // not read
                            0x14, 0x00,                                      // line block at 1 + 20
                            0x53,                                            // attributes
                            0x02, 0x06, 0x00,                                // name: region 3, slot 2, no volume byte
                            0x07, 0x00,                                      // route numbers at 7 + 7
                            0x01,                                            // optional texts at 9 + 1
                            0x02, 0x45, 0x23, 0x01,                          // only side 2
                            0x02, 0x04, 0x06, 0x00, 0x01, 0x00, 0x02,        // two route numbers
                            0x01, 0x00, 0x02, 0x00, 0x02, 0x00, 0x01, 0x00,  // min x, min y, max x, max y
                            0x03, 0x00,                                      // three points
                            10,   0,    0,    0,    20,   0,    0,    0,    5,    0,    0,    0,
                            40,   0,    0,    0,    30,   0,    0,    0,    0xF9, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(encode(coder), expected);

    // Without texts or numbers both offsets stay 0 and the block follows the header.
    CPRoadCoder bare;
    bare.points = &points;
    const Bytes plain = encode(bare);
    // Ten bytes up to and including the text offset, ten for the four extreme indexes and the
    // point count, then three points of eight bytes each.
    ASSERT_EQ(plain.size(), 10u + 10u + 24u);
    // The line block's offset field sits at 1, so 9 leads to position 10, directly behind the
    // header.
    EXPECT_EQ(u16(plain, 1), 9);
    EXPECT_EQ(u16(plain, 7), 0);
    EXPECT_EQ(plain[9], 0);
}

// A coder that is given a parts list writes two more header bytes at position 10, the offset of
// that list, and so moves the line block from 10 to 12. Each part is a kind byte followed by a
// line block of the same form as the road's own.
TEST(RoadRecord, ABridgeCarriesItsPartsBehindTheRoadsFields) {
    const std::vector<base::SPIntPoint> points = {{10, 20}, {30, 25}};
    // The second kind has a bit set above the lowest three: 0x0C is binary 1100, and its low three
    // bits are 100, which is the 0x04 expected further down.
    const std::vector<SPBrunnelPartW> parts = {{kBrunnelBridge, points}, {0x0C, {{12, 21}, {14, 22}}}};
    CPRoadCoder coder;
    coder.points = &points;
    coder.parts = &parts;
    // Both lines rise in x and y from their first point to their second, so index 0 holds both
    // minima and index 1 both maxima, and one set of extremes serves the road and both parts.
    const Bytes extremes = {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00};  // and two points
    Bytes block = extremes;
    block.insert(block.end(), {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 25, 0, 0, 0});
    Bytes partBlock = extremes;
    partBlock.insert(partBlock.end(), {12, 0, 0, 0, 21, 0, 0, 0, 14, 0, 0, 0, 22, 0, 0, 0});
    // The line block starts at 12 and takes 10 + 16 = 26 bytes, so the parts list starts at 38.
    // Its offset field is at 10, which makes the stored value 28, or 0x1C.
    Bytes expected = {0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // the road's fields, block at 12
                      0x1C, 0x00};                                                 // parts list at 10 + 28
    expected.insert(expected.end(), block.begin(), block.end());
    // The count fills 38 and 39, and the two offsets stand at 40 and 42. The first part begins at
    // 44 and takes one kind byte plus 26, so the second begins at 71 = 42 + 29.
    expected.insert(expected.end(), {0x02, 0x00, 0x04, 0x00, 0x1D, 0x00});  // two parts, at 40 + 4 and 42 + 29
    expected.push_back(kBrunnelBridge);
    // The bridge part has the same points as the road, yet its line is written out again in full
    // rather than shared with the road's block.
    expected.insert(expected.end(), block.begin(), block.end());
    expected.push_back(0x04);  // only the kind's three bits are stored
    expected.insert(expected.end(), partBlock.begin(), partBlock.end());
    EXPECT_EQ(encode(coder), expected);

    // Without parts the offset stays 0 and the record keeps its twelve fixed bytes.
    const std::vector<SPBrunnelPartW> none;
    coder.parts = &none;
    const Bytes bare = encode(coder);
    ASSERT_EQ(bare.size(), 12u + block.size());
    EXPECT_EQ(u16(bare, 10), 0);
}

// The coder's limits come first: serialize needs a line of at least two points and a route number
// count that fits its field. The geometry step is then checked separately on a road object.
TEST(RoadRecord, RefusesWhatTheRecordCannotHold) {
    const std::vector<base::SPIntPoint> one = {{1, 1}};
    const std::vector<base::SPIntPoint> two = {{1, 1}, {2, 2}};
    CPRoadCoder coder;
    base::CPMemFile out(64);
    EXPECT_EQ(out.grow(1), base::S_OK);
    EXPECT_EQ(coder.serialize(out), base::E_FAIL);  // no points
    coder.points = &one;
    EXPECT_EQ(coder.serialize(out), base::E_FAIL);
    coder.points = &two;
    // The number of route numbers is stored in one byte, and 256 is the first count it cannot
    // hold. The points are valid by now, so the refusal comes from the list alone.
    coder.routeNumbers.assign(256, makeObjectId(1, 1, 0));
    EXPECT_EQ(coder.serialize(out), base::E_FAIL);

    // A line that folds onto one point after repeats are dropped has no geometry.
    CPRoadW road(CPId(kIdSource, 1, 1, 0), 1000);
    road.points = {{4, 4}, {4, 4}};
    EXPECT_EQ(road.finishGeometry(), base::E_FAIL);
    // The failed call may have changed the points, so the line is set afresh. Dropping the repeat
    // leaves {4, 4} and {6, 4}, just enough for a line.
    road.points = {{4, 4}, {4, 4}, {6, 4}};
    EXPECT_EQ(road.finishGeometry(), base::S_OK);
    EXPECT_EQ(road.points.size(), 2u);
}

// Overlap of the bounding boxes is not enough for a hit: the segment itself must reach the box,
// and touching the box's edge counts. On this diagonal x equals y, so from x = 60 on y is at least
// 60, above the third box's upper limit of 30.
TEST(RoadRecord, LinesMeetBoxesAlongTheirSegments) {
    CPRoadW road(CPId(kIdSource, 1, 1, 0), 1000);
    road.points = {{0, 0}, {100, 100}};
    struct Case {
        SPBoxW box;
        bool meets;
    } cases[] = {
        {SPBoxW(40, 40, 60, 60), true},   // holds a stretch
        {SPBoxW(-10, -10, 0, 0), true},   // touches the end
        {SPBoxW(60, 0, 100, 30), false},  // inside the line's box, beside the segment
        {SPBoxW(0, 90, 10, 100), false},  // the other corner
        {SPBoxW(200, 200, 300, 300), false},
    };
    // The box's lower corner is printed on failure, since the loop would otherwise not tell which
    // case broke.
    for (const Case& c : cases) EXPECT_EQ(road.intersects(c.box), c.meets) << c.box.minX << "," << c.box.minY;
}

// A road whose points its maker has packed answers, and is stored, as the
// road it was; a bridge keeps its parts beside them.
TEST(RoadRecord, PackedRoadsAnswerAndStoreAsBefore) {
    // Declared ahead of the roads, the arena is destroyed after them, so whatever packPoints
    // places in it lasts as long as the packed road does.
    CPByteArena store;
    const std::vector<base::SPIntPoint> line = {{-50, 10}, {150, 30}, {160, 90}, {40, 95}};
    CPRoadBrunnelW packed(CPId(kIdSource, 1, 1, 0), 11312), loose(CPId(kIdSource, 1, 1, 0), 11312);
    // Both roads get identical contents and only one is packed afterwards. The loose one supplies
    // the expected answers, so none of them has to be worked out by hand.
    for (CPRoadBrunnelW* road : {&packed, &loose}) {
        road->points = line;
        road->attributes = 0x15;
        road->parts = {{kBrunnelBridge, line}};
    }
    packed.packPoints(store);
    // Packing empties the public vector, so code that may meet a packed road has to go through
    // getPoints and getPointCount instead of reading points directly.
    EXPECT_TRUE(packed.points.empty());
    EXPECT_EQ(packed.getPoints(), line);
    EXPECT_EQ(packed.getPointCount(), line.size());
    EXPECT_EQ(packed.getBoundingBox(), loose.getBoundingBox());
    EXPECT_EQ(packed.getCenter(), loose.getCenter());
    // The boxes cover different outcomes: the first and third lie inside the line's bounding box
    // but away from its segments, the second holds the vertex (150, 30), the fourth only touches
    // the first point (-50, 10), and the last is far outside.
    for (const SPBoxW& box : {SPBoxW(40, 40, 60, 60), SPBoxW(145, 25, 155, 35), SPBoxW(0, 60, 20, 70),
                              SPBoxW(-60, 0, -50, 10), SPBoxW(200, 200, 300, 300)})
        EXPECT_EQ(packed.intersects(box), loose.intersects(box)) << box.minX << "," << box.minY;
    // Both records are written by this one helper through the road's own serialize, so any
    // difference between them can only come from the packing.
    const auto recordOf = [](CPRoadW& road) {
        base::CPMemFile out(256);
        EXPECT_EQ(out.grow(1), base::S_OK);
        EXPECT_EQ(road.serialize(out), base::S_OK);
        return bytesOf(out);
    };
    EXPECT_EQ(recordOf(packed), recordOf(loose));
    EXPECT_EQ(packed.scale(2, 5), base::E_FAIL) << "the packed geometry is final";
    // The refused scale must leave the geometry untouched, not partly scaled.
    EXPECT_EQ(packed.getPoints(), line);
}

// The fixed fields run to position 28, where a single byte tells that no objects are listed. The
// aggregates follow at 29, which the offset field at 1 reaches with 28.
TEST(RoadNameRecord, MatchesTheLayoutByHand) {
    CPRoadNameCoder coder;
    coder.name = 0x000102;
    coder.secondText = 0x30;
    coder.adminUnit = makeObjectId(1, 5, 0);
    // A negative value and one beyond 16 bits show that the box is stored as full signed 32-bit
    // coordinates, unlike a road's extremes, which are 16-bit indexes.
    coder.box = SPBoxW(-2, 3, 400, 0x10000);
    coder.components = {makeObjectId(2, 1, 0)};
    base::CPMemFile out(128);
    EXPECT_EQ(out.grow(1), base::S_OK);
    ASSERT_EQ(coder.serialize(out), base::S_OK);
    const Bytes expected = {0x00,                           // not read
                            0x1C, 0x00,                     // components at 1 + 28
                            0x02, 0x01, 0x00,               // name
                            0x30, 0x00, 0x00,               // second text
                            0x05, 0x02, 0x00,               // unit: region 1, slot 5
                            0xFE, 0xFF, 0xFF, 0xFF,         // min x
                            0x03, 0x00, 0x00, 0x00,         // min y
                            0x90, 0x01, 0x00, 0x00,         // max x
                            0x00, 0x00, 0x01, 0x00,         // max y
                            0x00,                           // no listed objects
                            0x01, 0x00, 0x01, 0x04, 0x00};  // one aggregate: region 2, slot 1
    EXPECT_EQ(bytesOf(out), expected);

    // Nothing is set here, the box included, and serialize must refuse. The file can be reused
    // because its bytes were compared already.
    CPRoadNameCoder unplaced;
    EXPECT_EQ(unplaced.serialize(out), base::E_FAIL);
}

// Model objects refer to each other by source id until resolveReferences replaces those ids, in
// place, with the final ones held by the translation. An id that was never added makes the call
// fail, so no dangling reference goes into a record.
TEST(RoadNameRecord, ReferencesResolveOrFail) {
    CPIdTranslation translation;
    ASSERT_EQ(translation.add(kFamilySettlement, CPId(kIdSource, 7, 1, 0), makeObjectId(1, 2, 0)), base::S_OK);
    ASSERT_EQ(translation.add(kFamilyRoadNameAggregate, CPId(kIdSource, 8, 1, 0), makeObjectId(3, 1, 0)), base::S_OK);
    // Texts are translated as well: string 1 of the model becomes 40, the value nameId must hold
    // after resolving.
    ASSERT_EQ(translation.addString(1, 40), base::S_OK);
    CPRoadNameW name(CPId(kIdSource, 9, 1, 0), 3000);
    name.nameId = 1;
    name.adminUnit = CPId(kIdSource, 7, 1, 0);
    name.components = {CPId(kIdSource, 8, 1, 0)};
    ASSERT_EQ(name.resolveReferences(translation), base::S_OK);
    EXPECT_EQ(name.nameId, 40u);
    EXPECT_EQ(name.adminUnit, finalId(makeObjectId(1, 2, 0)));
    EXPECT_EQ(name.components[0], finalId(makeObjectId(3, 1, 0)));

    // Source id 99 was never added to the translation. The same holds for the road below, whose
    // name is looked up in the same way.
    CPRoadNameW lost(CPId(kIdSource, 10, 1, 0), 3000);
    lost.adminUnit = CPId(kIdSource, 99, 1, 0);
    EXPECT_EQ(lost.resolveReferences(translation), base::E_FAIL);
    CPRoadW road(CPId(kIdSource, 11, 1, 0), 2001);
    road.name = CPId(kIdSource, 99, 1, 0);
    EXPECT_EQ(road.resolveReferences(translation), base::E_FAIL);
}

// The mask at position 15 tells which text ids follow: bit 0 for the extra text, bit 1 for the
// street. A reader must check it before touching anything from position 16 on.
TEST(AddressPointRecord, MatchesTheLayoutByHand) {
    CPAddressPointCoder coder;
    coder.x = 300;
    coder.y = -1;
    // Region 2 and slot 3 give 2 * 512 + 3 = 0x000403, stored as 03 04 00.
    coder.road = makeObjectId(2, 3, 0);
    coder.houseNumber = 0x10;
    coder.street = 0x020100;
    base::CPMemFile out(64);
    EXPECT_EQ(out.grow(1), base::S_OK);
    ASSERT_EQ(coder.serialize(out), base::S_OK);
    const Bytes streetOnly = {0x00,                    // header
                              0x2C, 0x01, 0x00, 0x00,  // x
                              0xFF, 0xFF, 0xFF, 0xFF,  // y
                              0x03, 0x04, 0x00,        // road: region 2, slot 3
                              0x10, 0x00, 0x00,        // house number
                              0x02,                    // street only
                              0x00, 0x01, 0x02};
    EXPECT_EQ(bytesOf(out), streetOnly);

    // With both texts the extra text comes first; with none the mask ends the record.
    coder.extraText = 0x33;
    // A new file for each record keeps the positions below counted from that record's own leading
    // byte.
    base::CPMemFile both(64);
    EXPECT_EQ(both.grow(1), base::S_OK);
    ASSERT_EQ(coder.serialize(both), base::S_OK);
    const Bytes b = bytesOf(both);
    // Sixteen bytes up to and including the mask, then two text ids of three bytes each.
    ASSERT_EQ(b.size(), 22u);
    EXPECT_EQ(b[15], 3);
    EXPECT_EQ(u24(b, 16), 0x33u);
    EXPECT_EQ(u24(b, 19), 0x020100u);
    // A point without a road, house number or text is still accepted; its record is just the
    // sixteen fixed bytes.
    CPAddressPointCoder bare;
    base::CPMemFile none(64);
    EXPECT_EQ(none.grow(1), base::S_OK);
    ASSERT_EQ(bare.serialize(none), base::S_OK);
    EXPECT_EQ(bytesOf(none).size(), 16u);
}

namespace {

// The written file is registered under this index and the read ids are built with it, so both uses
// must agree for the cache to find the objects.
constexpr int kFileIndex = 41;

// Adds nothing to the shared fixture and only gives these tests a suite name of their own.
class RoadRoundTrip : public writerstest::RoundTrip {};

}  // namespace

TEST_F(RoadRoundTrip, TheRoadReaderFindsGeometryAttributesAndHouseNumbers) {
    CPKVDFFile model(23, 0);
    model.volumeIds = {1};
    model.unitNumerator = 1;
    model.unitDenominator = 1;
    model.coordinateSystem = Bytes(25, 0);
    model.setMetadata(base::CPString(u"5.0.6.99"), base::CPString(u"version"));
    // The layer has to name the feature codes of the objects that will be added, here one code for
    // each road.
    model.addLayer(2, 1)->featureCodes = {2001, 2002};

    auto main = std::make_unique<CPRoadW>(CPId(kIdSource, 1, 1, 0), 2001);
    main->points = {{1000, 2000}, {1500, 2600}, {1500, 2600}, {2500, 2100}};
    main->attributes = 0x14;  // segment type 4, routable
    main->houseNumbers[0] = model.stringTable.addString("1-15");
    main->houseNumbers[1] = model.stringTable.addString("2-20");
    auto lane = std::make_unique<CPRoadW>(CPId(kIdSource, 2, 1, 0), 2002);
    lane->points = {{1200, 2100}, {1300, 2150}};
    // 0x29 is 0x20 + 9: segment type 9 with bit 5 set and the routable bit 0x10 clear, the reverse
    // of the first road's flags.
    lane->attributes = 0x29;
    lane->houseNumbers[1] = model.stringTable.addString("7");
    // Ownership moves into the model below, so plain pointers are kept for asking the final ids
    // later. They stay usable only as long as the model lives.
    CPRoadW* first = main.get();
    CPRoadW* second = lane.get();
    for (auto* road : {&main, &lane}) {
        // Geometry is prepared before the model takes the object; this is the step that drops the
        // repeated point of the first road.
        ASSERT_EQ((*road)->prepareGeometry(SPPrepareParams{}), base::S_OK);
        // addObject takes a reference to a base class pointer, so the road is first moved into a
        // variable of exactly that type.
        std::unique_ptr<CPObjectW> o = std::move(*road);
        ASSERT_EQ(model.addObject(o), base::S_OK);
    }
    ASSERT_NO_FATAL_FAILURE(writeAndRegister(model, folder / "roads.kvdf", kFileIndex));
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
    // The road classes must be registered before the first fetch, as the cache needs them to build
    // a road from a record.
    ASSERT_EQ(features::registerRoadClasses(), base::S_OK);

    // Turns a written road's final id into the id seen by readers, loads the object through the
    // cache and asks it for its road interface. The object is returned together with the raw
    // interface pointer so that the caller keeps it alive; on failure the interface stays null,
    // which callers check first.
    const auto fetch = [&](const CPRoadW& written) {
        const std::uint32_t id = written.getFinalId();
        const data::IDObject_t readId = writerstest::readIdOf(id, kFileIndex);
        base::CPSmartPtr<data::CPObject> object;
        EXPECT_EQ(cache->getObject(&readId, &object), base::S_OK);
        void* road = nullptr;
        if (object) {
            EXPECT_EQ(object->queryInterface(features::kClassRoad, &road), base::S_OK);
        }
        return std::make_pair(object, static_cast<features::CPRoad*>(road));
    };

    auto [holdFirst, road] = fetch(*first);
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(holdFirst->getFeatureCode(), 2001);
    EXPECT_EQ(road->getSegmentType(), 4);
    EXPECT_EQ(road->isRoutable(), 1);
    EXPECT_EQ(road->isPartOfDualCway(), 0);
    EXPECT_EQ(road->hasName(), 0);
    char16_t text[32] = {};
    ASSERT_EQ(road->getHouseNumbersSide1(text, 32), base::S_OK);
    EXPECT_EQ(std::u16string(text), u"1-15");
    ASSERT_EQ(road->getHouseNumbersSide2(text, 32), base::S_OK);
    EXPECT_EQ(std::u16string(text), u"2-20");
    int count = 0;
    ASSERT_EQ(road->getPointCount(&count), base::S_OK);
    // A fatal check, because the array below has room for exactly three points.
    ASSERT_EQ(count, 3);  // the repeated point is gone
    geometry::CPPOINT points[3];
    ASSERT_EQ(road->copyPoints(points, &count, false), base::S_OK);
    EXPECT_EQ(points[0].x, 1000);
    EXPECT_EQ(points[1].y, 2600);
    EXPECT_EQ(points[2].x, 2500);
    // The corners combine different points: both minima come from the first, the largest x from
    // the third and the largest y from the second.
    geometry::CPPointGeometry min, max;
    ASSERT_EQ(road->getBounds(&min, &max), base::S_OK);
    EXPECT_EQ(min.x(), 1000);
    EXPECT_EQ(min.y(), 2000);
    EXPECT_EQ(max.x(), 2500);
    EXPECT_EQ(max.y(), 2600);

    auto [holdSecond, other] = fetch(*second);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getSegmentType(), 9);
    EXPECT_EQ(other->getAttributeBit5(), 1);
    EXPECT_EQ(other->isRoutable(), 0);
    // Side 1 has no text: it reads the empty text at the start of the table.
    EXPECT_EQ(other->getHouseNumbersSide1(text, 32), base::E_FAIL);
    ASSERT_EQ(other->getHouseNumbersSide2(text, 32), base::S_OK);
    EXPECT_EQ(std::u16string(text), u"7");
}

TEST_F(RoadRoundTrip, ARoadReachesItsNameAndTheNameRecordReadsBack) {
    CPKVDFFile model(23, 0);
    model.volumeIds = {1};
    model.coordinateSystem = Bytes(25, 0);
    model.setMetadata(base::CPString(u"5.0.6.99"), base::CPString(u"version"));
    model.addLayer(2, 1)->featureCodes = {2001, 3001};

    auto road = std::make_unique<CPRoadW>(CPId(kIdSource, 1, 1, 0), 2001);
    road->points = {{1000, 2000}, {1800, 2400}};
    road->name = CPId(kIdSource, 2, 1, 0);
    auto name = std::make_unique<CPRoadNameW>(CPId(kIdSource, 2, 1, 0), 3001);
    name->nameId = model.stringTable.addString("Polna");
    // This has to happen before the move below, which leaves road null. It is also what gives the
    // name its box, checked at the end against the road's two points.
    name->addRoad(*road);
    CPRoadW* written = road.get();
    CPRoadNameW* street = name.get();
    std::unique_ptr<CPObjectW> objects[] = {std::move(road), std::move(name)};
    ASSERT_NO_FATAL_FAILURE(addPrepared(model, objects));
    ASSERT_NO_FATAL_FAILURE(writeAndRegister(model, folder / "names.kvdf", kFileIndex));
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
    ASSERT_EQ(features::registerRoadClasses(), base::S_OK);
    // The name's class is registered separately with a simple test class, enough for getRoadName
    // to return an object. Its content is checked on the raw record instead.
    AnyClass names(kClassRoadNameRegular);
    ASSERT_EQ(cache->registerImplementationClass(&names), base::S_OK);

    const auto readId = [](std::uint32_t id) { return writerstest::readIdOf(id, kFileIndex); };
    const data::IDObject_t roadId = readId(written->getFinalId());
    const data::IDObject_t nameId = readId(street->getFinalId());
    base::CPSmartPtr<data::CPObject> object;
    ASSERT_EQ(cache->getObject(&roadId, &object), base::S_OK);
    void* roadInterface = nullptr;
    ASSERT_EQ(object->queryInterface(features::kClassRoad, &roadInterface), base::S_OK);
    auto* reader = static_cast<features::CPRoad*>(roadInterface);
    EXPECT_EQ(reader->hasName(), 1);
    base::CPSmartPtr<data::CPObject> reached;
    ASSERT_EQ(reader->getRoadName(&reached), base::S_OK);
    data::IDObject_t reachedId = 0;
    reached->getId(&reachedId);
    EXPECT_EQ(reachedId, nameId);
    EXPECT_EQ(reached->getFeatureCode(), 3001);

    // The name's record: its text through the string table, its box.
    data::CPKVDFCache* file = data::CPKVDFCache::fromFileIndex(kFileIndex);
    // A final id holds the region from bit 17 up, the slot in the nine bits above the lowest byte,
    // and the volume in that byte. For example 0x60200 gives region 3 and slot 2.
    base::CPSmartPtr<data::CPProxyRegion> region = file->getRegionPtr(static_cast<int>(street->getFinalId() >> 17));
    ASSERT_TRUE(region);
    // Starts as true so that the check below proves the call cleared it.
    bool ghost = true;
    const auto record = region->recordOfSlot(static_cast<int>((street->getFinalId() >> 8) & 0x1FF), &ghost);
    ASSERT_TRUE(record.has_value());
    EXPECT_FALSE(ghost);
    // 31 bytes reach through the 16-bit aggregate count at position 29, the last field read here;
    // the positions are those of the layout test above.
    const Bytes r(record->data(), record->data() + 31);
    char16_t text[16] = {};
    data::CPKVDFCache::readObjectString(nameId, text, 16, u24(r, 3));
    EXPECT_EQ(std::u16string(text), u"Polna");
    EXPECT_EQ(i32(r, 12), 1000);
    EXPECT_EQ(i32(r, 16), 2000);
    EXPECT_EQ(i32(r, 20), 1800);
    EXPECT_EQ(i32(r, 24), 2400);
    EXPECT_EQ(u16(r, 29), 0);  // no aggregates yet
}

TEST_F(RoadRoundTrip, AddressPointsAndTheirNameReadBackBoundToTheirRoad) {
    CPKVDFFile model(23, 0);
    model.volumeIds = {1};
    model.coordinateSystem = Bytes(25, 0);
    model.setMetadata(base::CPString(u"5.0.6.99"), base::CPString(u"version"));
    model.addLayer(2, 1)->featureCodes = {2001};
    model.addLayer(3, 1)->featureCodes = {14900, 14901};

    auto road = std::make_unique<CPRoadW>(CPId(kIdSource, 1, 1, 0), 2001);
    road->points = {{1000, 2000}, {1800, 2400}};
    auto point = std::make_unique<CPAddressPointW>(CPId(kIdSource, 2, 1, 0), 14900);
    point->position = CPPointGeomW(1200, 2130);
    // Still a source id at this point. The record checked below must hold the road's final id
    // instead.
    point->road = road->id;
    point->houseNumberId = model.stringTable.addString("12a");
    point->streetId = model.stringTable.addString("Polna");
    auto name = std::make_unique<CPAddressPointNameW>(CPId(kIdSource, 3, 1, 0), 14901);
    // The name takes over the point's string id rather than adding the text again, so both records
    // must end up with the same text reference.
    name->nameId = point->streetId;
    name->addPoint(*point);
    CPRoadW* writtenRoad = road.get();
    CPAddressPointW* writtenPoint = point.get();
    CPAddressPointNameW* writtenName = name.get();
    std::unique_ptr<CPObjectW> objects[] = {std::move(road), std::move(point), std::move(name)};
    ASSERT_NO_FATAL_FAILURE(addPrepared(model, objects));
    ASSERT_NO_FATAL_FAILURE(writeAndRegister(model, folder / "addresses.kvdf", kFileIndex));
    data::CPKVDFCache* file = data::CPKVDFCache::fromFileIndex(kFileIndex);
    ASSERT_NE(file, nullptr);
    const auto readId = [](std::uint32_t id) { return writerstest::readIdOf(id, kFileIndex); };
    const data::IDObject_t pointId = readId(writtenPoint->getFinalId());

    // Fetches the first bytes of a stored record by final id. If the record is missing or too
    // short the check fails, but zeros of the requested size come back, so the fixed positions
    // read afterwards stay within range.
    const auto recordOf = [&](std::uint32_t id, std::size_t size) {
        base::CPSmartPtr<data::CPProxyRegion> region = file->getRegionPtr(static_cast<int>(id >> 17));
        EXPECT_TRUE(region);
        bool ghost = true;
        const auto record = region ? region->recordOfSlot(static_cast<int>((id >> 8) & 0x1FF), &ghost)
                                   : std::optional<base::ByteView>();
        EXPECT_TRUE(record.has_value() && record->size() >= size);
        return record && record->size() >= size ? Bytes(record->data(), record->data() + size) : Bytes(size, 0);
    };
    // Sixteen fixed bytes plus the three of the street's text, the only optional text this point
    // has.
    const Bytes p = recordOf(writtenPoint->getFinalId(), 19);
    EXPECT_EQ(i32(p, 1), 1200);
    EXPECT_EQ(i32(p, 5), 2130);
    // The stored reference leaves out the id's lowest byte, so the final id is shifted by eight
    // before comparing.
    EXPECT_EQ(u24(p, 9), writtenRoad->getFinalId() >> 8);
    char16_t text[16] = {};
    data::CPKVDFCache::readObjectString(pointId, text, 16, u24(p, 12));
    EXPECT_EQ(std::u16string(text), u"12a");
    EXPECT_EQ(p[15], 2);
    data::CPKVDFCache::readObjectString(pointId, text, 16, u24(p, 16));
    EXPECT_EQ(std::u16string(text), u"Polna");

    const Bytes n = recordOf(writtenName->getFinalId(), 9);
    // The field at 1 holds 5 and so leads to position 6, where the number of listed points stands.
    EXPECT_EQ(u16(n, 1), 5);
    EXPECT_EQ(u24(n, 3), u24(p, 16));  // the street's text is stored once
    EXPECT_EQ(u16(n, 6), 1);
    // Read again with two more bytes: the single listed point follows its count as a three-byte
    // reference at 8 to 10.
    const Bytes listed = recordOf(writtenName->getFinalId(), 11);
    EXPECT_EQ(u24(listed, 8), writtenPoint->getFinalId() >> 8);
    // Each is stored under the class of its feature code.
    EXPECT_EQ(file->classIdOf(pointId), kClassAddressPointRegular);
    EXPECT_EQ(file->classIdOf(readId(writtenName->getFinalId())), kClassAddressPointNameRegular);
    EXPECT_EQ(file->featureCodeOf(pointId), 14900);
}
