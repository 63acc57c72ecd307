// Feature objects of K3 records read back from a map data file assembled
// byte by byte.

#include "config/flavour.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_test_file.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data_file_fixture.h"
#include "features/admin_unit.h"
#include "features/drawing_file_shapes.h"
#include "features/drawing_storage.h"
#include "features/multi_poi.h"
#include "features/poi_storage.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using namespace features;
using featuretest::shortText;
using kvdftest::Bytes;
using kvdftest::pushReference;

namespace {

// Packed into the ids by slotId, so the file must be installed under the same number.
constexpr int kFileIndex = 41;

// Slots count from 1, so slot n is described by records[n - 1] and objectRects[n - 1].
data::IDObject_t slotId(int slot) { return data::kPcObjectIdLayout.compose(1, slot, kFileIndex); }

// Appends seven bits a byte, lowest first, with the top bit set while more bytes follow. For
// example, 200 becomes 0xC8, 0x01; zero takes one byte.
void putVarUInt(Bytes& b, std::uint32_t value) {
    while (value >= 0x80) {
        b.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    b.push_back(static_cast<std::uint8_t>(value));
}

// Pairs let a whole run of points be compared, and printed on failure, with a single check.
std::vector<std::pair<int, int>> pairs(const geometry::CPPOINT* points, int count) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < count; ++i) out.emplace_back(points[i].x, points[i].y);
    return out;
}

// The outline of a unit that must be one ring of five points.
void readFivePointRing(CPAdminUnit& unit, std::vector<std::pair<int, int>>& outline) {
    // A failed ASSERT leaves only this helper, hence the void return and the out parameter.
    // Callers wrap it in ASSERT_NO_FATAL_FAILURE so that the test stops too.
    int pointCount = 0;
    int ringCount = 0;
    ASSERT_EQ(unit.getOutlineCounts(&pointCount, &ringCount), S_OK);
    // Checked before the fixed buffers are handed over, since they have room for exactly five
    // points and one ring.
    ASSERT_EQ(std::make_pair(pointCount, ringCount), std::make_pair(5, 1));
    std::vector<geometry::CPPOINT> pointBuffer(5);
    int ringBuffer[1] = {};
    const geometry::CPPOINT* points = nullptr;
    const int* rings = nullptr;
    // The result is read through the returned pointers, which need not point into the buffers
    // passed in.
    ASSERT_EQ(unit.getOutline(pointBuffer.data(), ringBuffer, &points, &rings, &pointCount, &ringCount), S_OK);
    ASSERT_EQ(pointCount, 5);
    outline = pairs(points, pointCount);
}

// Slot 1 a line along its rectangle's diagonal, slot 2 a square area, slot 3
// a name of the line and the area, slot 4 a name of nothing, slot 5 a name
// of nothing without a text, slot 6 a POI with a settlement, slot 7 a POI of
// nothing but zeros, slot 8 a multi-POI of the two POIs, slot 9 a municipality with an outline
// in the voivodeship of slot 10, slot 11 a county of a compact record there.
class K3FileFeatures : public featuretest::DataFileTest {
protected:
    // The records hold text offsets that are known only after a build. So the file is described
    // with gaps and built once, then the gaps are filled and the file is installed.
    void SetUp() override {
        DataFileTest::SetUp();
        // The third number is how many slots have the code; the numbers add up to 11, one for each
        // record.
        spec.featureCodes = {{100, kClassK3DrawingLine, 1},
                             {110, kClassK3DrawingArea, 1},
                             {200, kClassK3DrawingName, 3},
                             {300, kClassK3POI, 2},
                             {kFeatureCodeSummary, kClassK3MultiPOI, 1},
                             {15000, kClassK3AdminUnit, 2},
                             {16000, kClassKVDFPDAAdminUnit, 1}};
        // Many texts, so that the name's offset needs more than one byte.
        spec.strings = {""};
        // The empty text is number 0, so "tekst 0" is number 1, "tekst 1" is number 2 and "Rzeka"
        // comes last.
        for (int i = 0; i < 40; ++i) spec.strings.push_back("tekst " + std::to_string(i));
        spec.strings.push_back("Rzeka");
        kvdftest::RegionSpec region;
        region.rect = {0, 0, 5000, 5000};
        // A run names its feature code by index into the table above, then the number of
        // consecutive slots: {2, 3} makes slots 3 to 5 names.
        region.runs = {{0, 1}, {1, 1}, {2, 3}, {3, 2}, {4, 1}, {5, 2}, {6, 1}};

        const Bytes line = {8 | (1 << 5), 0, 0, 0, 0};  // the diagonal from (minX, maxY) to (maxX, minY)
        kvdftest::BitWriter bits;
        bits.put(6 | (1 << 5), 8);  // a ring of five points, four stored, 16 bits a coordinate
        bits.put(5, 4);
        // Corners are stored relative to the low corner of the object's rectangle, so (50, 50) in
        // slot 2 becomes (1050, 2050). The fifth point is not stored; the reader closes the ring
        // with the first.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {50, 0}, {50, 50}, {0, 50}}) {
            bits.put(static_cast<std::uint32_t>(x), kvdftest::kEntryWidth);
            bits.put(static_cast<std::uint32_t>(y), kvdftest::kEntryWidth);
        }
        // These bytes serve slots 2, 9 and 11 alike; the different rectangles put the square in
        // different places.
        const Bytes area = bits.bytes();

        // Empty records are filled in below. Slot 7 is complete here with its two zero bytes.
        region.records = {line, area, {}, {}, {}, {}, {0, 0}, {}, {}, {}, {}};
        // Each rectangle is low x, low y, high x, high y. Those of slots 2, 9 and 11 are 100 wide
        // while the square measures 50, so bounds from the table and bounds from the shape can be
        // told apart.
        region.objectRects = {{10, 20, 30, 40},
                              {1000, 2000, 1100, 2100},
                              {10, 20, 30, 40},
                              {0, 0, 1, 1},
                              {0, 0, 1, 1},
                              {700, 800, 700, 800},
                              {0, 0, 1, 1},
                              {900, 950, 900, 950},
                              {2000, 3000, 2100, 3100},
                              {0, 0, 1, 1},
                              {4000, 4000, 4100, 4100}};
        // Added to the grid point in the compact record of slot 11.
        spec.gridX = 100;
        spec.gridY = 200;
        spec.regions = {region};
        kvdftest::LayerSpec layer;
        layer.codes = {100, 110, 200, 300, kFeatureCodeSummary, 15000, 16000};
        layer.nodes = {{1, {0, 0, 5000, 5000}}};
        spec.layers = {layer};

        // The name's text offset is known once the file is built.
        kvdftest::build(spec);
        // The build above filled in the offsets. They are used in the final file too, so they must
        // not shift when the records get longer.
        const std::uint32_t river = spec.stringOffsets.back();
        // From 0x80 on the variable-length form takes more than one byte, which the header length
        // checked later depends on.
        ASSERT_GE(river, 0x80u);
        Bytes name;
        putVarUInt(name, river);
        // The count must match the references pushed after it.
        putVarUInt(name, 2);
        pushReference(name, slotId(1));
        pushReference(name, slotId(2));
        // Slot 4: a text, but a count of zero.
        Bytes empty;
        putVarUInt(empty, river);
        putVarUInt(empty, 0);
        spec.regions[0].records[2] = name;
        spec.regions[0].records[3] = empty;
        // Slot 5: offset zero stands for no text, and the count is zero as well.
        spec.regions[0].records[4] = {0, 0};
        // A two-byte name offset and a one-byte street number offset; a
        // settlement reference and a third one, which is stepped over.
        const std::uint32_t number = spec.stringOffsets[1];
        // The POI record has a single byte for this offset.
        ASSERT_LT(number, 0x100u);
        // The two leading bytes announce which fields follow and how wide they are, so the pushes
        // below must keep this order and these widths.
        Bytes poi = {0x02 | (1 << 4), 0x04 | 0x10};
        poi.push_back(static_cast<std::uint8_t>(river));
        poi.push_back(static_cast<std::uint8_t>(river >> 8));
        poi.push_back(static_cast<std::uint8_t>(number));
        pushReference(poi, slotId(3));
        pushReference(poi, slotId(1));
        spec.regions[0].records[5] = poi;
        // A first integer of two bytes and a count of one: references from byte 3.
        Bytes group = {0xC8, 0x01, 2};
        pushReference(group, slotId(6));
        pushReference(group, slotId(7));
        spec.regions[0].records[7] = group;
        // Level 4, kind 1; the flag, a two-byte name, a one-byte member count
        // and an outline behind the four-byte label point.
        Bytes unit = {0x14, 0x01 | (2 << 1) | (1 << 5) | 0x80};
        // After the two leading bytes come the parent, the name offset, the member count, the
        // members, the label point and the outline. The second leading byte, 0x01 + 0x04 + 0x20 +
        // 0x80 = 0xA5, announces them.
        pushReference(unit, slotId(10));
        unit.push_back(static_cast<std::uint8_t>(river));
        unit.push_back(static_cast<std::uint8_t>(river >> 8));
        unit.push_back(1);
        pushReference(unit, slotId(6));
        // Two 16-bit numbers, low byte first: (5, 6) from the rectangle's low corner (2000, 3000)
        // gives the label point (2005, 3006).
        for (const std::uint8_t b : {5, 0, 6, 0}) unit.push_back(b);
        unit.insert(unit.end(), area.begin(), area.end());
        spec.regions[0].records[8] = unit;
        const std::uint32_t province = spec.stringOffsets[2];
        // Level 2 and kind 0 with a two-byte name offset. The three zero bytes are a null parent
        // reference, and no flag, members or outline are announced.
        Bytes voivodeship = {0x02, 2 << 1, 0, 0, 0};
        voivodeship.push_back(static_cast<std::uint8_t>(province));
        voivodeship.push_back(static_cast<std::uint8_t>(province >> 8));
        for (int i = 0; i < 4; ++i) voivodeship.push_back(0);
        spec.regions[0].records[9] = voivodeship;
        // Grid point (100 + 7, 200 + 8), level 3 and kind 2, the outline
        // right behind its offset at byte 19.
        Bytes county = {0, 0, 7, 0, 8, 0};
        // The name offset has a fixed width of three bytes here and fills bytes 6 to 8.
        county.push_back(static_cast<std::uint8_t>(province));
        county.push_back(static_cast<std::uint8_t>(province >> 8));
        county.push_back(static_cast<std::uint8_t>(province >> 16));
        for (int i = 0; i < 3; ++i) county.push_back(0);
        // Byte 12: the low half is the level, 3, and the high half the kind, 2.
        county.push_back(0x23);
        county.push_back(0);
        pushReference(county, slotId(10));
        // These are bytes 17 to 20. The outline offset 2 at byte 19 counts from its own position,
        // so the outline starts at byte 21.
        for (const std::uint8_t b : {0, 0, 2, 0}) county.push_back(b);
        county.insert(county.end(), area.begin(), area.end());
        spec.regions[0].records[10] = county;

        // One test renames the file on disk by this name, so the two must stay the same.
        ASSERT_EQ(install("k3.kvdf", kFileIndex), S_OK);
        ASSERT_EQ(registerDrawingObjectClasses(), S_OK);
        ASSERT_EQ(registerPOIClasses(), S_OK);
    }

    // While an object is held, fetching its slot again gives the same object; the tests compare
    // addresses on that ground.
    CPSmartPtr<CPObject> fetch(int slot) { return object(slotId(slot)); }
};

TEST_F(K3FileFeatures, DrawingLineDecodesItsRecord) {
    CPSmartPtr<CPObject> object = fetch(1);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->getFeatureCode(), 100);
    void* out = nullptr;
    ASSERT_EQ(object->queryInterface(kClassDrawingLine, &out), S_OK);
    auto* line = static_cast<CPDrawingLine*>(out);
    // Before decoding, the bounds are the rectangle of the region's table.
    geometry::CPPointGeometry min;
    geometry::CPPointGeometry max;
    ASSERT_EQ(line->getBounds(&min, &max), S_OK);
    EXPECT_EQ(std::make_pair(min.x(), max.y()), std::make_pair(10, 40));
    int count = 0;
    ASSERT_EQ(line->getPointCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    geometry::CPPOINT points[2];
    // The last argument reverses the order. The line runs from (10, 40) to (30, 20), so the copy
    // starts at (30, 20).
    ASSERT_EQ(line->copyPoints(points, &count, true), S_OK);
    EXPECT_EQ(pairs(points, count), (std::vector<std::pair<int, int>>{{30, 20}, {10, 40}}));
    const geometry::CPPOINT* handed = nullptr;
    // Here the order is that of the record, and the points are read through the returned pointer,
    // not the buffer.
    ASSERT_EQ(line->getPoints(points, &handed, &count), S_OK);
    EXPECT_EQ(pairs(handed, count), (std::vector<std::pair<int, int>>{{10, 40}, {30, 20}}));
    ASSERT_NE(line->getPolyline(), nullptr);
    EXPECT_EQ(line->getPolyline()->getPointCount(), 2u);
    EXPECT_EQ(line->getGeometry(), line->getPolyline());

    // The identities of the K3 chain, not those of the regular and compact ones.
    featuretest::expectAnswers(*object, {144, 145, 1280, 1282, 1345, 147, 292, 294, 401, 442}, S_OK);
    featuretest::expectAnswers(*object, {288, 290, 310, 384, 648, 386, 1283}, E_FAIL);
}

TEST_F(K3FileFeatures, ALineWhoseFileCannotBeMappedAgainIsDrawnOnceItCanBe) {
    CPSmartPtr<CPObject> object = fetch(1);
    ASSERT_TRUE(object);
    void* out = nullptr;
    ASSERT_EQ(object->queryInterface(kClassDrawingLine, &out), S_OK);
    // No geometry is asked for before the file goes away, so the first read of the record is the
    // one that fails.
    auto* line = static_cast<CPDrawingLine*>(out);
    // The file is let go, as the mapped-file list does when room runs short, and is away when the line is drawn.
    data::CPKVDFCache* cache = data::CPKVDFCache::fromFileIndex(kFileIndex);
    ASSERT_NE(cache, nullptr);
    // Without this the file could still be mapped, and the line would be read in spite of the
    // rename.
    EXPECT_EQ(cache->release(), S_OK);
    const auto host = folder / "k3.kvdf";
    const auto away = folder / "k3.kvdf.away";
    std::filesystem::rename(host, away);
    EXPECT_EQ(line->getGeometry(), nullptr) << "no file, no line";
    // Back again, the line is read: the failed read was no verdict on its record.
    std::filesystem::rename(away, host);
    ASSERT_NE(line->getGeometry(), nullptr);
    EXPECT_EQ(line->getPolyline()->getPointCount(), 2u);
}

TEST_F(K3FileFeatures, DrawingAreaDecodesItsRings) {
    CPSmartPtr<CPObject> object = fetch(2);
    ASSERT_TRUE(object);
    void* out = nullptr;
    ASSERT_EQ(object->queryInterface(kClassDrawingArea, &out), S_OK);
    auto* area = static_cast<CPDrawingArea*>(out);
    int pointCount = 0;
    int ringCount = 0;
    ASSERT_EQ(area->getCounts(&pointCount, &ringCount), S_OK);
    EXPECT_EQ(std::make_pair(pointCount, ringCount), std::make_pair(5, 1));
    // The counts asked for above give the buffer sizes, so they have to come first.
    std::vector<geometry::CPPOINT> pointBuffer(static_cast<std::size_t>(pointCount));
    std::vector<int> ringBuffer(static_cast<std::size_t>(ringCount));
    const geometry::CPPOINT* points = nullptr;
    const int* rings = nullptr;
    ASSERT_EQ(area->getRawGeometry(pointBuffer.data(), ringBuffer.data(), &points, &rings, &pointCount, &ringCount),
              S_OK);
    EXPECT_EQ(pairs(points, pointCount),
              (std::vector<std::pair<int, int>>{{1000, 2000}, {1050, 2000}, {1050, 2050}, {1000, 2050}, {1000, 2000}}));
    EXPECT_EQ(rings[0], 5);
    ASSERT_NE(area->getGeometry(), nullptr);
    // Once decoded, the bounds are the shape's own.
    geometry::CPPointGeometry min;
    geometry::CPPointGeometry max;
    ASSERT_EQ(area->getBounds(&min, &max), S_OK);
    // The region's table says (1100, 2100) for this corner, so 1050 and 2050 must come from the
    // decoded square.
    EXPECT_EQ(std::make_pair(max.x(), max.y()), std::make_pair(1050, 2050));
    featuretest::expectAnswers(*object, {1280, 1283, 1344, 295, 402, 442}, S_OK);
    // The drawing line answers to 1282 and refuses 1283; the area does the reverse.
    EXPECT_EQ(object->queryInterface(1282, &out), E_FAIL);
}

TEST_F(K3FileFeatures, DrawingNameDecodesItsHeaderOnce) {
    CPSmartPtr<CPObject> object = fetch(3);
    ASSERT_TRUE(object);
    void* out = nullptr;
    ASSERT_EQ(object->queryInterface(kClassK3DrawingName, &out), S_OK);
    // For an implementation class the void pointer holds a CPObjectImplementation, so it is cast
    // to that base first and then down to the class.
    auto* impl = static_cast<CPK3DrawingNameImpl*>(static_cast<data::CPObjectImplementation*>(out));
    // Zero means the header is not decoded yet, so the two threads below meet at the first
    // decoding.
    EXPECT_EQ(impl->getHeaderLength(), 0u);

    // Two threads that ask a new name for its text see one decoded header.
    std::u16string first;
    std::u16string second;
    // Each thread writes a string of its own, and both are joined before the strings are read.
    std::thread one([&] { first = shortText(*object); });
    std::thread two([&] { second = shortText(*object); });
    one.join();
    two.join();
    EXPECT_EQ(first, u"Rzeka");
    EXPECT_EQ(second, u"Rzeka");
    EXPECT_EQ(impl->getHeaderLength(), 3u);  // a two-byte offset and a one-byte count

    ASSERT_EQ(object->queryInterface(kClassDrawingName, &out), S_OK);
    auto* name = static_cast<CPDrawingName*>(out);
    CPObjectList named;
    ASSERT_EQ(name->getNamedObjects(named), S_OK);
    ASSERT_EQ(named.getSize(), 2u);
    CPSmartPtr<CPObject> line = fetch(1);
    // The name hands out the cached line itself, not a second object for the same slot.
    EXPECT_EQ(named[0].get(), line.get());
    EXPECT_EQ(named[1]->getFeatureCode(), 110);
    // The name answers with the geometry of the first object it names, here the line.
    EXPECT_EQ(name->getGeometry(), static_cast<data::CPSpatialObject*>(line.get())->getGeometry());
    geometry::CPPointGeometry min;
    geometry::CPPointGeometry max;
    ASSERT_EQ(name->getBounds(&min, &max), S_OK);
    EXPECT_EQ(std::make_pair(min.x(), max.x()), std::make_pair(10, 30));
    featuretest::expectAnswers(*object, {144, 145, 1280, 1346, 147, 292, 404, 442}, S_OK);
    EXPECT_EQ(object->queryInterface(kClassKVDFDrawingName, &out), E_FAIL);
}

// Slot 4 has a text and slot 5 has none; neither refers to an object.
TEST_F(K3FileFeatures, NamesOfNothingNameNothing) {
    for (const int slot : {4, 5}) {
        CPSmartPtr<CPObject> object = fetch(slot);
        ASSERT_TRUE(object) << slot;
        void* out = nullptr;
        ASSERT_EQ(object->queryInterface(kClassDrawingName, &out), S_OK);
        auto* name = static_cast<CPDrawingName*>(out);
        CPObjectList named;
        EXPECT_EQ(name->getNamedObjects(named), S_OK) << slot;
        EXPECT_EQ(named.getSize(), 0u) << slot;
        CPSmartPtr<CPObject> firstNamed;
        // An empty list is a success, but there is no first object to give, so this call fails.
        EXPECT_EQ(name->getFirstNamedObject(&firstNamed), E_FAIL) << slot;
        EXPECT_FALSE(firstNamed);
        EXPECT_EQ(name->getGeometry(), nullptr);
        char16_t text[32] = {};
        EXPECT_EQ(name->getName(text, 32), slot == 4 ? S_OK : E_FAIL) << slot;
    }
}

TEST_F(K3FileFeatures, POIDecodesItsTextsAndSettlement) {
    CPSmartPtr<CPObject> object = fetch(6);
    ASSERT_TRUE(object);
    void* out = nullptr;
    ASSERT_EQ(object->queryInterface(kClassPOI, &out), S_OK);
    auto* poi = static_cast<CPPOI*>(out);
    EXPECT_EQ(poi->getFeatureCode(), 300);
    char16_t text[64] = {};
    EXPECT_EQ(poi->getName(text, 64), S_OK);
    EXPECT_EQ(std::u16string(text), u"Rzeka");
    EXPECT_EQ(poi->getStreetNumber(text, 64), S_OK);
    // The street number is text number 1 of the file.
    EXPECT_EQ(std::u16string(text), u"tekst 0");
    EXPECT_EQ(poi->getStreet(text, 64), E_FAIL);
    EXPECT_EQ(poi->getComment(text, 64), E_FAIL);
    data::IDObject_t settlement = 0;
    // The call returns the address of the id it filled. Slot 3 is a drawing name, which does not
    // matter here, since the test compares the id and does not fetch the object.
    EXPECT_EQ(*poi->getSettlementId(&settlement), slotId(3));
    geometry::CPPOINT position;
    ASSERT_EQ(poi->getPosition(&position), S_OK);
    // The record stores no position; it comes from the slot's rectangle, which is a single point.
    EXPECT_EQ(position, (geometry::CPPOINT{700, 800}));
    ASSERT_NE(poi->getPointGeometry(), nullptr);
    EXPECT_EQ(poi->getPointGeometry()->x(), 700);
    CPSmartPtr<CPObject> linked;
    // Having no linked object is a success with an empty pointer.
    EXPECT_EQ(poi->getLinkedObject(&linked), S_OK);
    EXPECT_FALSE(linked);
    kernel::SPObjectRef road;
    EXPECT_EQ(*poi->getRoadRef(&road), kernel::SPObjectRef());
    // The POI's own geometry given back changes nothing and makes no copy.
    EXPECT_EQ(poi->setGeometry(poi->getPointGeometry()), S_OK);
    ASSERT_EQ(object->queryInterface(kClassK3POI, &out), S_OK);
    // No user copy exists, so the call above was recognized as no change.
    EXPECT_FALSE(static_cast<CPK3POIImpl*>(static_cast<data::CPObjectImplementation*>(out))->getUserCopy());

    featuretest::expectAnswers(*object, {144, 145, 1328, 147, 292, 293, 341, 369}, S_OK);
    featuretest::expectAnswers(*object, {288, 289, 354, 645}, E_FAIL);
}

TEST_F(K3FileFeatures, POIOfZerosHasNoTextsAndNoSettlement) {
    CPSmartPtr<CPObject> object = fetch(7);
    ASSERT_TRUE(object);
    void* out = nullptr;
    ASSERT_EQ(object->queryInterface(kClassPOI, &out), S_OK);
    auto* poi = static_cast<CPPOI*>(out);
    char16_t text[64] = {};
    // The five getters share one signature, so a single loop can call them through member
    // pointers.
    for (auto get :
         {&CPPOI::getName, &CPPOI::getStreet, &CPPOI::getStreetNumber, &CPPOI::getPostcode, &CPPOI::getComment}) {
        EXPECT_EQ((poi->*get)(text, 64), E_FAIL);
        EXPECT_EQ(text[0], 0);
    }
    // Starts at 1 so that the null id has to be written by the call.
    data::IDObject_t settlement = 1;
    EXPECT_EQ(*poi->getSettlementId(&settlement), data::kNullObjectId);
}

TEST_F(K3FileFeatures, MultiPOIListsItsMembers) {
    CPSmartPtr<CPObject> object = fetch(8);
    ASSERT_TRUE(object);
    void* out = nullptr;
    ASSERT_EQ(object->queryInterface(kClassMultiPOI, &out), S_OK);
    auto* group = static_cast<CPMultiPOI*>(out);
    CPObjectList members;
    ASSERT_EQ(group->getMembers(members), S_OK);
    ASSERT_EQ(members.getSize(), 2u);
    // The member list keeps the object alive, so the fetch finds the same one and the addresses
    // agree.
    EXPECT_EQ(members[0].get(), fetch(6).get());
    EXPECT_EQ(members[1].get(), fetch(7).get());
    ASSERT_EQ(object->queryInterface(kClassK3MultiPOI, &out), S_OK);
    // Two bytes for the first integer and one for the count. The record of an earlier revision,
    // tested at the end, gives 5.
    EXPECT_EQ(static_cast<CPK3MultiPOIImpl*>(static_cast<data::CPObjectImplementation*>(out))->getHeaderLength(), 3u);
    geometry::CPPOINT position;
    ASSERT_EQ(group->getPosition(&position), S_OK);
    EXPECT_EQ(position, (geometry::CPPOINT{900, 950}));
    // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the text open.
    EXPECT_EQ(shortText(*object).rfind(u"Informacja zbiorcza", 0), 0u);
    featuretest::expectAnswers(*object, {144, 145, 1329, 147, 292, 293, 357, 442}, S_OK);
    EXPECT_EQ(object->queryInterface(kClassKVDFMultiPOI, &out), E_FAIL);
}

TEST_F(K3FileFeatures, AdminUnitDecodesItsHeaderPointAndOutline) {
    CPSmartPtr<CPObject> object = fetch(9);
    ASSERT_TRUE(object);
    // The unit's own name is followed by that of its parent, which is reached through the
    // reference to slot 10.
    EXPECT_EQ(shortText(*object), u"Gmina Rzeka, tekst 1");
    void* out = nullptr;
    ASSERT_EQ(object->queryInterface(kClassAdminUnit, &out), S_OK);
    auto* unit = static_cast<CPAdminUnit*>(out);
    EXPECT_EQ(unit->getLevel(), 4);
    EXPECT_EQ(unit->getKind(), 1);
    // Bit 0 of the record's second byte.
    EXPECT_EQ(unit->getFlag(), 1);
    geometry::CPPOINT position;
    ASSERT_EQ(unit->getPosition(&position), S_OK);
    EXPECT_EQ(position, (geometry::CPPOINT{2005, 3006}));
    CPObjectList members;
    ASSERT_EQ(unit->getMembers(members), S_OK);
    ASSERT_EQ(members.getSize(), 1u);
    EXPECT_EQ(members[0].get(), fetch(6).get());

    std::vector<std::pair<int, int>> outline;
    ASSERT_NO_FATAL_FAILURE(readFivePointRing(*unit, outline));
    EXPECT_EQ(outline,
              (std::vector<std::pair<int, int>>{{2000, 3000}, {2050, 3000}, {2050, 3050}, {2000, 3050}, {2000, 3000}}));
    ASSERT_NE(unit->getGeometry(), nullptr);
    // The bounds stay the label point's, outline or not.
    geometry::CPPointGeometry min;
    geometry::CPPointGeometry max;
    ASSERT_EQ(unit->getBounds(&min, &max), S_OK);
    // The outline would give (2000, 3050) here.
    EXPECT_EQ(std::make_pair(min.x(), max.y()), std::make_pair(2005, 3006));
    featuretest::expectAnswers(*object, {144, 145, 1280, 1281, 1360, 147, 292, 293, 501, 508}, S_OK);
    EXPECT_EQ(object->queryInterface(kClassKVDFAdminUnit, &out), E_FAIL);

    CPSmartPtr<CPObject> parent;
    ASSERT_EQ(unit->getParent(&parent), S_OK);
    ASSERT_TRUE(parent);
    EXPECT_EQ(shortText(*parent), u"Województwo tekst 1");
    ASSERT_EQ(parent->queryInterface(kClassAdminUnit, &out), S_OK);
    auto* top = static_cast<CPAdminUnit*>(out);
    int pointCount = 0;
    int ringCount = 0;
    // Without an outline the counts call fails and leaves both numbers at zero, so a caller must
    // not go on to getOutline.
    EXPECT_EQ(top->getOutlineCounts(&pointCount, &ringCount), E_FAIL);
    EXPECT_EQ(std::make_pair(pointCount, ringCount), std::make_pair(0, 0));
    EXPECT_EQ(top->getGeometry(), nullptr);
    // The list still holds the municipality's one member, so the zero below shows that getMembers
    // empties it first.
    ASSERT_EQ(top->getMembers(members), S_OK);
    EXPECT_EQ(members.getSize(), 0u);
    CPSmartPtr<CPObject> none;
    // A null parent reference is a success with an empty pointer.
    EXPECT_EQ(top->getParent(&none), S_OK);
    EXPECT_FALSE(none);
}

TEST_F(K3FileFeatures, CompactAdminUnitReadsItsGridPointAndPackedOutline) {
    CPSmartPtr<CPObject> object = fetch(11);
    ASSERT_TRUE(object);
    // County and voivodeship use the same text offset, hence the same name twice.
    EXPECT_EQ(shortText(*object), u"Powiat tekst 1, tekst 1");
    void* out = nullptr;
    ASSERT_EQ(object->queryInterface(kClassAdminUnit, &out), S_OK);
    auto* unit = static_cast<CPAdminUnit*>(out);
    EXPECT_EQ(std::make_pair(unit->getLevel(), unit->getKind()), std::make_pair(3, 2));
    EXPECT_EQ(unit->getFlag(), 0);
    geometry::CPPOINT position;
    ASSERT_EQ(unit->getPosition(&position), S_OK);
    // The file's grid origin (100, 200) plus the record's (7, 8).
    EXPECT_EQ(position, (geometry::CPPOINT{107, 208}));
    CPObjectList members;
    ASSERT_EQ(unit->getMembers(members), S_OK);
    EXPECT_EQ(members.getSize(), 0u);
    std::vector<std::pair<int, int>> outline;
    ASSERT_NO_FATAL_FAILURE(readFivePointRing(*unit, outline));
    // The square's first two corners, moved by the rectangle's low corner (4000, 4000).
    EXPECT_EQ(std::vector(outline.begin(), outline.begin() + 2),
              (std::vector<std::pair<int, int>>{{4000, 4000}, {4050, 4000}}));
    // With an outline the bounds are the outline's.
    geometry::CPPointGeometry min;
    geometry::CPPointGeometry max;
    ASSERT_EQ(unit->getBounds(&min, &max), S_OK);
    // The label point would give (107, 208). The K3 unit of slot 9 differs in this: it keeps its
    // label point as bounds.
    EXPECT_EQ(std::make_pair(min.x(), max.y()), std::make_pair(4000, 4050));
    featuretest::expectAnswers(*object, {144, 145, 288, 309, 663, 501, 508}, S_OK);
    // The K3 unit answers to 1360, which the compact one refuses.
    featuretest::expectAnswers(*object, {289, 502, 1360}, E_FAIL);
}

}  // namespace

TEST(K3EarlierRevision, MultiPOIReadsItsIntegersBehindTheTwoLeadingBytes) {
    // Set before the id is composed and the file is registered, and in force until the test ends.
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    testsupport::TempFolder folder;
    data::CPObjectCache* manager = nullptr;
    base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
    data::CPKVDFCache::resetDataIni();
    kvdftest::FileSpec spec = kvdftest::earlySpec();
    spec.featureCodes = {{kFeatureCodeSummary, kClassK3MultiPOI, 1}};
    spec.strings = {""};
    kvdftest::RegionSpec region;
    region.rect = {0, 0, 5000, 5000};
    // In this revision a run names the feature code itself, where the other file uses an index
    // into the table.
    region.runs = {{kFeatureCodeSummary, 1}};
    // The feature-code table index, a first integer of two bytes and a count
    // of two: the group lists itself twice.
    const data::IDObject_t self = data::kDeviceObjectIdLayout.compose(1, 1, kFileIndex);
    // The two extra bytes in front make the header 2 + 2 + 1 = 5 bytes long, as checked below.
    // Reading from byte 0 instead would find a count of zero.
    Bytes group = {0, 0, 0xC8, 0x01, 2};
    pushReference(group, self);
    pushReference(group, self);
    region.records = {group};
    region.objectRects = {{900, 950, 900, 950}};
    spec.regions = {region};
    kvdftest::LayerSpec layer;
    layer.codes = {kFeatureCodeSummary};
    layer.nodes = {{1, {0, 0, 5000, 5000}}};
    spec.layers = {layer};
    const auto host = folder / "k3-early.kvdf";
    const Bytes bytes = kvdftest::build(spec);
    // The temporary stream closes the file before it is registered.
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(data::CPKVDFCache::registerDataFile(platform::paths().fromHost(host).c_str(), kFileIndex), S_OK);
    ASSERT_EQ(registerPOIClasses(), S_OK);
    CPSmartPtr<CPObject> object;
    ASSERT_EQ(manager->getObject(&self, &object), S_OK);
    void* out = nullptr;
    ASSERT_EQ(object->queryInterface(kClassMultiPOI, &out), S_OK);
    CPObjectList members;
    EXPECT_EQ(static_cast<CPMultiPOI*>(out)->getMembers(members), S_OK);
    // The group names itself twice, and the list keeps both entries.
    EXPECT_EQ(members.getSize(), 2u);
    ASSERT_EQ(object->queryInterface(kClassK3MultiPOI, &out), S_OK);
    EXPECT_EQ(static_cast<CPK3MultiPOIImpl*>(static_cast<data::CPObjectImplementation*>(out))->getHeaderLength(), 5u);
    // There is no fixture here, so the test itself clears the shared state: the data files first,
    // then the object cache, then the region usage.
    data::CPKVDFCache::closeAllDataFiles();
    base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
    data::clearRegionUsage();
}
