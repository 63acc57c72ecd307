// Routing-level roads of K5 records read back from a map data file whose
// records are written from their stored layout.

#include "features/k5_fc_road.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_test_file.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data_file_fixture.h"
#include "features/admin_unit.h"
#include "features/kvdf_regular_road.h"
#include "features/poi_storage.h"
#include "features/road_search.h"
#include "k5_record.h"
#include "platform/os/path.h"
#include "road_sketch.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using geometry::CPPOINT;
using namespace features;
using kvdftest::Bytes;

namespace {

// The slots, the unit references and the installs in these tests go through this one index, so an
// object id composed here resolves to the file that was last installed under it.
constexpr int kFileIndex = 45;
constexpr std::uint16_t kRoadCode = 10000;
// Slots count from 1 in the order SetUp pushes the records, so slot n is records[n - 1] of the
// region and the last slot equals the number of records. A record added in the middle shifts the
// ids after it.
enum Slot : int { kLongRoad = 1, kCountedRoad, kUnit, kSlotCount = kUnit };

data::IDObject_t slotId(int slot) { return data::kPcObjectIdLayout.compose(1, slot, kFileIndex); }
// Records store a reference to another object as its id without the low eight bits, so the
// composed id is shifted before it goes into an element.
std::uint32_t unitRef(int slot) { return slotId(slot) >> 8; }

// Turns points into standard pairs, which gtest can compare as whole vectors and print in a
// failure message.
std::vector<std::pair<int, int>> pairs(const std::vector<CPPOINT>& points) {
    std::vector<std::pair<int, int>> out;
    for (const CPPOINT& p : points) out.emplace_back(p.x, p.y);
    return out;
}

// The long road: elements of 5, 3, 2 and 2 points along
// (1000,1000)-(1400,1000)-(1400,1200)-(1600,1200); the counted road: three
// elements of two points each.
class K5Roads : public featuretest::DataFileTest {
protected:
    // Builds the file from spec in two passes: the strings first, because the records refer to
    // them by offset, then the regions and layers. The spec stays in the fixture, so a test can
    // change a record and install again.
    void SetUp() override {
        DataFileTest::SetUp();
        spec.featureCodes = {{kRoadCode, kClassK5FCRoad, 2}, {15000, kClassK3AdminUnit, 1}};
        spec.strings = {"", "Polna", "Lipowa", "A", "B", "Mazowsze", "12a", "obok", "7", "Wiejska"};
        kvdftest::build(spec);
        // Records hold string offsets, and offset 0 stands for no text. Looking up a string that
        // is missing from spec.strings would quietly insert 0, so a misspelt key turns into an
        // absent name instead of an error.
        for (std::size_t i = 0; i < spec.strings.size(); ++i) text[spec.strings[i]] = spec.stringOffsets[i];

        kvdftest::RegionSpec region;
        region.rect = {0, 0, 5000, 5000};
        // The runs pair an index into featureCodes with a number of records: two roads, then one
        // admin unit. This must agree with the order of the pushes below and with the three
        // rectangles.
        region.runs = {{0, 2}, {1, 1}};
        region.objectRects = {{1000, 1000, 1600, 1200}, {0, 0, 30, 10}, {10, 10, 10, 10}};

        // Neighbouring elements share their joint, so the counts 5 + 3 + 2 + 2 = 12 cover 9 stored
        // points, with three of them used twice.
        std::vector<k5test::Element> elements(4);
        elements[0].pointCount = 5;
        elements[0].name = text["Polna"];
        elements[0].numbers = {text["A"], text["B"]};
        elements[0].unit = unitRef(kUnit);
        elements[0].kind = 3;
        elements[0].flag = true;
        // An address holds the house number, the text before it, the street and then two offsets.
        // The first has a street and no middle text, the second the reverse, so the display name
        // is tried both ways.
        elements[0].addresses = {{text["12a"], 0, text["Polna"], 10, 5}, {text["7"], text["obok"], 0, 30, 7}};
        elements[1].pointCount = 3;
        elements[1].name = text["Lipowa"];
        // Inheriting takes the value from the element before. Elements 1 and 2 both inherit the
        // numbers, so A and B have to pass through two steps to reach element 2.
        elements[1].inheritNumbers = true;
        elements[1].inheritUnit = true;
        elements[1].kind = 5;
        elements[1].hasParts = true;
        elements[1].partsHeader = 0x21;  // two parts, both of kind 2
        elements[2].pointCount = 2;
        elements[2].inheritName = true;
        elements[2].inheritNumbers = true;
        elements[2].unit = 0;
        elements[2].hasParts = true;
        elements[2].partsHeader = 0x12;  // three stored part bytes and geometries
        // The low three bits of these bytes are the kinds the parts test expects: 0x0C gives 4,
        // 0x08 gives 0 and 0x09 gives 1.
        elements[2].storedPartBytes = {0x0C, 0x08, 0x09};
        // Three ways to give a part its line: the first takes the whole line of element 2, the
        // second brings its own points from 1420 to 1450, and the third, with bits 5 and 6 set,
        // takes the element's line backwards.
        elements[2].partGeometries = {Bytes{0x08, 0, 0, 0, 0},
                                      k5test::packedLine({{1420, 1200}, {1450, 1200}}, {1400, 1200, 1500, 1200}),
                                      Bytes{0x08 | (3 << 5), 0, 0, 0, 0}};
        elements[3].pointCount = 2;
        elements[3].name = 0;
        elements[3].numbers = {text["B"]};
        // Points at a road on purpose: the reference leads to an existing object that is not an
        // admin unit, and getElementUnit must refuse it.
        elements[3].unit = unitRef(kLongRoad);
        // With absoluteAddresses off, each offset adds to the position before it. From (1500,1200)
        // the first gives (1505,1201), and the second, (5,-1), gives (1510,1200).
        elements[3].addresses = {{text["7"], 0, 0, 5, 1}, {text["12a"], 0, 0, 5, -1}};
        elements[3].absoluteAddresses = false;
        // The line is packed against the same rectangle the region lists for this object, so the
        // two must stay equal for the points to read back as written.
        const kvdftest::Rect longRect = region.objectRects[0];
        const Bytes longLine = k5test::packedLine({{1000, 1000},
                                                   {1100, 1000},
                                                   {1200, 1000},
                                                   {1300, 1000},
                                                   {1400, 1000},
                                                   {1400, 1100},
                                                   {1400, 1200},
                                                   {1500, 1200},
                                                   {1600, 1200}},
                                                  longRect);
        region.records.push_back(k5test::encode(elements, false, 3, longLine));

        // Element 1 inherits its name while element 2 stores the same name again. Both must
        // continue the run, which is why the road has a single name run.
        std::vector<k5test::Element> counted(3);
        for (auto& e : counted) e.name = text["Wiejska"];
        counted[1].inheritName = true;
        region.records.push_back(k5test::encode(
            counted, true, 0, k5test::packedLine({{0, 0}, {10, 0}, {20, 0}, {30, 10}}, region.objectRects[1])));

        // The unit record is put together by hand. Its name is the one field the tests read back,
        // stored as the offset of Mazowsze.
        Bytes voivodeship = {0x02, 2 << 1, 0, 0, 0};
        k5test::putValue(voivodeship, text["Mazowsze"], 2);
        voivodeship.resize(voivodeship.size() + 4, 0);
        region.records.push_back(voivodeship);

        spec.regions = {region};
        kvdftest::LayerSpec layer;
        layer.mask = kRoadLayerMask;
        layer.codes = {kRoadCode, 15000};
        layer.nodes = {{1, {0, 0, 5000, 5000}}};
        spec.layers = {layer};
        ASSERT_EQ(install("k5.kvdf", kFileIndex), S_OK);
        ASSERT_EQ(registerRoadClasses(), S_OK);
        ASSERT_EQ(registerPOIClasses(), S_OK);
    }

    // Returns a raw pointer that stays valid while the reference in kept lives; clearing kept ends
    // that. The lookup uses EXPECT because gtest's ASSERT macros need a function returning void,
    // so callers check for null themselves.
    CPK5FCRoadImpl* road(int slot) {
        const data::IDObject_t id = slotId(slot);
        CPSmartPtr<CPObject> object;
        EXPECT_EQ(manager->getObject(&id, &object), S_OK);
        kept.push_back(object);
        return asK5FCRoad(object.get());
    }

    std::map<std::string, std::uint32_t> text;
    std::vector<CPSmartPtr<CPObject>> kept;
};

template <class Read>
std::u16string read(Read&& how) {
    // The buffer starts with an x so that a reader which writes nothing yields "x" and fails a
    // check for empty text. The remaining zeros keep the string terminated even then.
    char16_t buffer[128] = {u'x', 0};
    how(buffer, 128u);
    return buffer;
}

}  // namespace

TEST_F(K5Roads, ElementsTakeTheirPointsAndInheritedFields) {
    CPK5FCRoadImpl* r = road(kLongRoad);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->getElementCount(), 4);
    // Both ends of a range are included, and the last point of one element is the first of the
    // next.
    const std::vector<std::pair<int, int>> ranges = {{0, 4}, {4, 6}, {6, 7}, {7, 8}};
    for (int e = 0; e < 4; ++e) {
        int first = -1, last = -1;
        ASSERT_EQ(r->getElementPointRange(e, &first, &last), S_OK);
        EXPECT_EQ(std::make_pair(first, last), ranges[static_cast<std::size_t>(e)]) << e;
    }
    EXPECT_EQ(r->getElementPointRange(4, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(r->getRoadPointCount(), 9);
    EXPECT_EQ(r->getElementPointCount(1), 3);
    std::vector<CPPOINT> points(3);
    ASSERT_EQ(r->copyElementPoints(1, points.data()), S_OK);
    EXPECT_EQ(pairs(points), (std::vector<std::pair<int, int>>{{1400, 1000}, {1400, 1100}, {1400, 1200}}));

    // Names: stored, stored, the previous one, none.
    const auto name = [&](int e) {
        // The status is dropped here because the text left in the buffer is what the test
        // compares.
        return read([&](char16_t* t, unsigned n) {
            base::ignoreResult(r->getElementName(e, t, n), "setup: the checks that follow see what it did");
        });
    };
    EXPECT_EQ(name(0), u"Polna");
    EXPECT_EQ(name(2), u"Lipowa");
    EXPECT_EQ(name(3), u"");
    EXPECT_EQ(r->getElementNameRef(3), 0u);
    // Route numbers: the two of element 0 carry over to 1 and 2.
    EXPECT_EQ(std::vector<int>({r->getElementNumberCount(0), r->getElementNumberCount(2), r->getElementNumberCount(3)}),
              std::vector<int>({2, 2, 1}));
    EXPECT_EQ(read([&](char16_t* t, unsigned n) {
                  base::ignoreResult(r->getElementNumber(2, 1, t, n), "setup: the checks that follow see what it did");
              }),
              u"B");
    // Element 3 has a single number, so index 1 is past its end. The result must be empty text,
    // which means the call has to overwrite the x that read puts in the buffer.
    EXPECT_EQ(read([&](char16_t* t, unsigned n) {
                  base::ignoreResult(r->getElementNumber(3, 1, t, n), "setup: the checks that follow see what it did");
              }),
              u"");
    // The part mode reads 1 for element 0, which has no parts, and 0 for element 1, which has
    // them.
    EXPECT_EQ(std::vector<int>({r->getElementKind(0), r->getElementFlag(0), r->getElementPartMode(0),
                                r->getElementKind(1), r->getElementFlag(1), r->getElementPartMode(1)}),
              std::vector<int>({3, 1, 1, 5, 0, 0}));

    // Units: stored, inherited, none, and one that is no unit.
    CPSmartPtr<CPAdminUnitAlike> unit;
    ASSERT_EQ(r->getElementUnit(0, &unit), S_OK);
    EXPECT_EQ(read([&](char16_t* t, unsigned n) {
                  base::ignoreResult(unit->getName(t, n), "setup: the checks that follow see what it did");
              }),
              u"Mazowsze");
    ASSERT_EQ(r->getElementUnit(1, &unit), S_OK);
    EXPECT_EQ(r->getElementUnit(2, &unit), E_FAIL);
    // The pointer still held the unit from the call for element 1, so the failing call must also
    // clear it instead of leaving the old unit behind.
    EXPECT_FALSE(unit);
    EXPECT_EQ(r->getElementUnit(3, &unit), E_FAIL);

    CPK5FCRoadImpl* counted = road(kCountedRoad);
    ASSERT_NE(counted, nullptr);
    ASSERT_EQ(counted->getElementCount(), 3);
    int first = 0, last = 0;
    ASSERT_EQ(counted->getElementPointRange(2, &first, &last), S_OK);
    // Three elements over four points: element 2 gets points 2 and 3 although the test set no
    // point count on it.
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(2, 3));
    EXPECT_EQ(counted->getNameRunCount(), 1);
}

TEST_F(K5Roads, AnElementReadOnceHasThePointsOfTheWholeLineBeforeAndAfterTheLineIsBuilt) {
    CPK5FCRoadImpl* r = road(kLongRoad);
    ASSERT_NE(r, nullptr);
    // The joints (1400,1000), (1400,1200) and (1500,1200) appear twice, as the end of one element
    // and the start of the next.
    const std::vector<std::vector<std::pair<int, int>>> expected = {
        {{1000, 1000}, {1100, 1000}, {1200, 1000}, {1300, 1000}, {1400, 1000}},
        {{1400, 1000}, {1400, 1100}, {1400, 1200}},
        {{1400, 1200}, {1500, 1200}},
        {{1500, 1200}, {1600, 1200}}};
    std::vector<CPPOINT> points;
    // The last element first: the line is decoded as far as each element ends, whatever came before.
    for (int e = 3; e >= 0; --e) {
        ASSERT_TRUE(r->readElementPoints(e, points)) << e;
        EXPECT_EQ(pairs(points), expected[static_cast<std::size_t>(e)]) << e;
    }
    // Asking for the polyline builds the whole line, so the next read of element 1 takes the other
    // path and must give the same three points.
    ASSERT_NE(r->getPolyline(), nullptr);
    ASSERT_TRUE(r->readElementPoints(1, points));
    EXPECT_EQ(pairs(points), expected[1]) << "from the built line";
    EXPECT_FALSE(r->readElementPoints(4, points));
    // The vector held the points of element 1 before the failing call, so a bad index must empty
    // it as well as return false.
    EXPECT_TRUE(points.empty());
    EXPECT_FALSE(r->readElementPoints(-1, points));
}

TEST_F(K5Roads, ALinkNamesTheStoredElementBetweenItsNodes) {
    roadtest::TableGraph graph;
    roadtest::InstalledGraph installedGraph(graph);
    const data::IDObject_t id = slotId(kLongRoad);
    // An element of -1 marks a link with no match; the lookup must then give an empty reference
    // and kind 0.
    struct Case {
        CPPOINT start, end;
        int length;
        int element, kind;
    } cases[] = {
        {{1400, 1000}, {1400, 1200}, 200, 1, 5},
        {{1400, 1200}, {1400, 1000}, 190, 1, 5},  // either direction, one match whatever its length
        {{1000, 1000}, {1400, 1000}, 0, 0, 3},
        {{1000, 1000}, {1400, 1200}, 600, -1, 0},  // the ends of two elements
        {{1100, 1000}, {1200, 1000}, 100, -1, 0},  // points inside an element
    };
    features::IDLinkGlobal_t link = 20;
    for (const Case& c : cases) {
        ++link;
        graph.ends[link] = {c.start, c.end};
        graph.roads[link] = id;
        graph.lengths[link] = c.length;
        // Starts at -1, a value no case expects, so the 0 for an unmatched link has to be written
        // by the call.
        int kind = -1;
        const kernel::SPObjectRef found = getLinkRoadElement(link, &kind);
        EXPECT_EQ(found, c.element < 0 ? kernel::SPObjectRef() : kernel::SPObjectRef(id, c.element)) << link;
        EXPECT_EQ(kind, c.kind) << link;
    }
}

TEST_F(K5Roads, RunsFollowNamesAndNumbers) {
    CPK5FCRoadImpl* r = road(kLongRoad);
    ASSERT_NE(r, nullptr);
    // Before the runs are built, their point operations give nothing.
    EXPECT_EQ(r->getNameRunPointCount(0), 0);
    // This call builds the name runs that the calls below read. Polna covers element 0 and Lipowa
    // elements 1 and 2; the unnamed element 3 belongs to no run, which leaves two.
    ASSERT_EQ(r->getNameRunCount(), 2);
    int first = -1, last = -1;
    ASSERT_EQ(r->getNameRunElements(1, &first, &last), S_OK);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(1, 2)) << "the inherited name continues the run";
    EXPECT_EQ(read([&](char16_t* t, unsigned n) {
                  base::ignoreResult(r->getNameRunName(1, t, n), "setup: the checks that follow see what it did");
              }),
              u"Lipowa");
    // Elements 1 and 2 span points 4 to 7, which makes 4, with the shared joint counted once.
    EXPECT_EQ(r->getNameRunPointCount(1), 4);
    CPPOINT min, max;
    ASSERT_EQ(r->getNameRunBounds(1, &min, &max), S_OK);
    EXPECT_EQ(std::vector<int>({min.x, min.y, max.x, max.y}), std::vector<int>({1400, 1000, 1500, 1200}));

    // Number runs are formed per number, so they may overlap, unlike the name runs here: A lies on
    // elements 0 to 2, B on 0 to 3, since element 3 stores B itself.
    ASSERT_EQ(r->getNumberRunCount(), 2);
    ASSERT_EQ(r->getNumberRunElements(0, &first, &last), S_OK);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(0, 2));
    EXPECT_EQ(read([&](char16_t* t, unsigned n) {
                  base::ignoreResult(r->getNumberRunText(0, t, n), "setup: the checks that follow see what it did");
              }),
              u"A");
    ASSERT_EQ(r->getNumberRunElements(1, &first, &last), S_OK);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(0, 3));
    EXPECT_EQ(read([&](char16_t* t, unsigned n) {
                  base::ignoreResult(r->getNumberRunText(1, t, n), "setup: the checks that follow see what it did");
              }),
              u"B");
    EXPECT_EQ(r->getNumberRunPointCount(1), 9);

    // The description lists the texts of the name runs first, then those of the number runs.
    EXPECT_EQ(read([&](char16_t* t, unsigned n) {
                  base::ignoreResult(r->getDescription(t, n), "setup: the checks that follow see what it did");
              }),
              u"Polna, Lipowa, A, B");
    EXPECT_EQ(read([&](char16_t* t, unsigned n) {
                  base::ignoreResult(r->getDisplayNameEx(t, n, 1, 1, -1),
                                     "setup: the checks that follow see what it did");
              }),
              u"Lipowa");
    // An element without a name gets the fixed Polish text for an unnamed road, even though
    // element 3 has the number B.
    EXPECT_EQ(read([&](char16_t* t, unsigned n) {
                  base::ignoreResult(r->getDisplayNameEx(t, n, 0, 3, -1),
                                     "setup: the checks that follow see what it did");
              }),
              u"Droga bez nazwy");
    // An element index of -1 counts as success with empty text, whereas a null buffer fails.
    EXPECT_EQ(read([&](char16_t* t, unsigned n) { EXPECT_EQ(r->getDisplayNameEx(t, n, 0, -1, -1), S_OK); }), u"");
    EXPECT_EQ(r->getDisplayNameEx(nullptr, 10, 0, 0, -1), E_FAIL);
}

TEST_F(K5Roads, AddressPointsDecodeInBothModes) {
    CPK5FCRoadImpl* r = road(kLongRoad);
    ASSERT_NE(r, nullptr);
    // Elements 0 and 3 bring two addresses each; the other two have none.
    EXPECT_EQ(r->getAddressCount(), 4);
    EXPECT_EQ(r->getElementAddressCount(1), 0);
    CPPOINT at;
    // Element 0 from its minimum corner (1000, 1000); element 3 step by step from (1500, 1200).
    const std::vector<std::tuple<int, int, int, int>> expected = {
        {0, 0, 1010, 1005}, {0, 1, 1030, 1007}, {3, 0, 1505, 1201}, {3, 1, 1510, 1200}};
    for (const auto& [e, p, x, y] : expected) {
        ASSERT_EQ(r->getAddressPosition(e, p, &at), S_OK) << e << "/" << p;
        EXPECT_EQ(at, (CPPOINT{x, y})) << e << "/" << p;
    }
    EXPECT_EQ(r->getAddressPosition(0, 2, &at), E_FAIL);
    EXPECT_EQ(r->hasAddressStreet(0, 0), 1);
    EXPECT_EQ(r->hasAddressStreet(0, 1), 0);
    EXPECT_EQ(read([&](char16_t* t, unsigned n) {
                  base::ignoreResult(r->getDisplayNameEx(t, n, 0, 0, 0),
                                     "setup: the checks that follow see what it did");
              }),
              u"Polna 12a");
    // The blank before the middle text goes with it, whether a street came before or not.
    EXPECT_EQ(read([&](char16_t* t, unsigned n) {
                  base::ignoreResult(r->getDisplayNameEx(t, n, 0, 0, 1),
                                     "setup: the checks that follow see what it did");
              }),
              u" obok 7");
    std::vector<SPFCAddressPoint> all(4);
    ASSERT_EQ(r->copyAllAddresses(all.data()), S_OK);
    // The copy runs through the addresses in element order, so entry 2 is the first address of
    // element 3 and entry 3 its second.
    EXPECT_EQ(all[2].houseNumber, text["7"]);
    EXPECT_EQ(all[3].x, 1510);
    ASSERT_EQ(r->getNameRunCount(), 2);
    // The first run is element 0 alone, so it counts two of the four addresses. Those of element 3
    // lie in no name run.
    EXPECT_EQ(r->getNameRunAddressCount(0), 2);
}

TEST_F(K5Roads, PartsCarryTheirKindsAndGeometries) {
    CPK5FCRoadImpl* r = road(kLongRoad);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getPartCount(), 5);
    EXPECT_EQ(r->getElementPartCount(1), 2);
    EXPECT_EQ(r->getElementPartCount(0), 0);
    const std::vector<SPFCRoadPart>* parts = nullptr;
    ASSERT_EQ(r->getPartGeometries(&parts), 5);
    std::vector<int> kinds;
    for (const SPFCRoadPart& part : *parts) kinds.push_back(part.kind);
    // The list runs in element order: two parts of kind 2 from the header of element 1, then the
    // kinds 4, 0 and 1 stored in element 2.
    EXPECT_EQ(kinds, (std::vector<int>{2, 2, 4, 0, 1}));
    EXPECT_EQ((*parts)[0].line, nullptr);
    ASSERT_NE((*parts)[2].line, nullptr);
    EXPECT_EQ(pairs((*parts)[2].points), (std::vector<std::pair<int, int>>{{1400, 1200}, {1500, 1200}}));
    EXPECT_EQ(pairs((*parts)[3].points), (std::vector<std::pair<int, int>>{{1420, 1200}, {1450, 1200}}));
    EXPECT_EQ(pairs((*parts)[4].points), (std::vector<std::pair<int, int>>{{1500, 1200}, {1400, 1200}}));
    const SPFCRoadElement* e1 = r->getElementRecord(1);
    ASSERT_NE(e1, nullptr);
    ASSERT_EQ(e1->partCount, 2);
    // A kind given once in the header is expanded to one byte per part, in the same form as stored
    // bytes: the low three bits of 0x0A are 2.
    EXPECT_EQ(std::vector<std::uint8_t>(e1->partBytes.begin(), e1->partBytes.begin() + e1->partCount),
              (std::vector<std::uint8_t>{0x0A, 0x0A}));
    // The index counts the parts of the elements before: none precede element 1, and its two put
    // the start of element 2 at 2.
    EXPECT_EQ(e1->firstPartIndex, 0);
    EXPECT_EQ(r->getElementRecord(2)->firstPartIndex, 2);
}

// The map draws the parts that have a line over the road: the two parts of kind 2 without geometry give none.
TEST_F(K5Roads, OverlaySectionsAreThePartsWithALine) {
    CPK5FCRoadImpl* r = road(kLongRoad);
    ASSERT_NE(r, nullptr);
    std::vector<const geometry::CPPolylineGeometry*> sections;
    ASSERT_EQ(static_cast<CPFCRoad*>(r)->getOverlayGeometries(sections), S_OK);
    ASSERT_EQ(sections.size(), 3u);
    const auto ends = [](const geometry::CPPolylineGeometry* line) {
        const geometry::CPPOINT* p = line->getPoints();
        return std::vector<int>{p[0].x, p[0].y, p[line->getPointCount() - 1].x, p[line->getPointCount() - 1].y};
    };
    EXPECT_EQ(ends(sections[0]), (std::vector<int>{1400, 1200, 1500, 1200}));
    EXPECT_EQ(ends(sections[1]), (std::vector<int>{1420, 1200, 1450, 1200}));
    EXPECT_EQ(ends(sections[2]), (std::vector<int>{1500, 1200, 1400, 1200}));
    // A road without parts has no sections.
    CPK5FCRoadImpl* plain = road(2);
    ASSERT_NE(plain, nullptr);
    // The list goes in with the three earlier sections and a null, so this also checks that the
    // call replaces its contents rather than adding to them.
    sections.push_back(nullptr);
    ASSERT_EQ(static_cast<CPFCRoad*>(plain)->getOverlayGeometries(sections), S_OK);
    EXPECT_TRUE(sections.empty());
}

TEST_F(K5Roads, NearestCentreAndSelection) {
    CPK5FCRoadImpl* r = road(kLongRoad);
    ASSERT_NE(r, nullptr);
    int element = -1;
    base::SPDPoint onRoad, reference;
    ASSERT_EQ(r->getNearestElementFrom(base::SPDPoint(1410.0, 1150.0), &element, &onRoad, &reference), S_OK);
    // Element 1 runs along x = 1400, 10 away from the query point. The road point keeps y = 1150,
    // and the reference returns the query point itself.
    EXPECT_EQ(element, 1);
    EXPECT_EQ(std::make_pair(onRoad.x, onRoad.y), std::make_pair(1400.0, 1150.0));
    EXPECT_EQ(std::make_pair(reference.x, reference.y), std::make_pair(1410.0, 1150.0));
    // The centre (1300, 1100) lies 100 from elements 0 and 1: the first stays.
    ASSERT_EQ(r->getCentreElement(&element), S_OK);
    EXPECT_EQ(element, 0);

    // Selecting by point changes the element alone: mode 7 and sub 3 set here must still be there
    // afterwards.
    r->setSelection(7, -1, 3);
    EXPECT_EQ(r->selectAtPoint(base::SPDPoint(1450.0, 1200.0)), 2);
    int mode = 0, selected = 0, sub = 0;
    ASSERT_EQ(r->getSelection(&mode, &selected, &sub), 1);
    EXPECT_EQ(std::vector<int>({mode, selected, sub}), std::vector<int>({7, 2, 3}));
    EXPECT_EQ(read([&](char16_t* t, unsigned n) {
                  base::ignoreResult(r->getName(t, n), "setup: the checks that follow see what it did");
              }),
              u"Lipowa");
    // A point far from the road drops the selected element, and getName then gives empty text
    // instead of the earlier name.
    EXPECT_EQ(r->selectAtPoint(base::SPDPoint(0.0, 0.0)), -1);
    EXPECT_EQ(read([&](char16_t* t, unsigned n) {
                  base::ignoreResult(r->getName(t, n), "setup: the checks that follow see what it did");
              }),
              u"");
    // The rectangle crosses y = 1200 between x = 1550 and 1560, which lies on element 3. Unlike
    // the selection by point, this one resets the mode to 0 and the sub to -1.
    EXPECT_EQ(r->selectInRect(base::SPDRect({1550.0, 1190.0}, {1560.0, 1210.0})), 3);
    ASSERT_EQ(r->getSelection(&mode, &selected, &sub), 1);
    EXPECT_EQ(std::vector<int>({mode, selected, sub}), std::vector<int>({0, 3, -1}));

    featuretest::expectAnswers(*r, {145, 292, 294, 338}, S_OK);
    void* out = nullptr;
    EXPECT_EQ(r->queryInterface(kClassRoadName, &out), E_FAIL);
    EXPECT_NE(asFCRoad(kept[0].get()), nullptr);
    EXPECT_EQ(r->getDisplayName(nullptr, 0), E_FAIL);
}

TEST_F(K5Roads, TheNearestRoadSearchReadsTheRecords) {
    kernel::SPObjectRef found;
    CPPOINT point{};
    ASSERT_EQ(findNearestRoadElement(1390, 1120, &found, &point, kAccessAny), S_OK);
    EXPECT_EQ(found.id.value, slotId(kLongRoad));
    // From (1390,1120) element 1 is 10 away, element 2 about 81 and element 0 120, so the index
    // and the point (1400,1120) come from element 1.
    EXPECT_EQ(found.index, 1u);
    EXPECT_EQ(point, (CPPOINT{1400, 1120}));
}

TEST_F(K5Roads, ConcurrentFirstReadersSeeOneDecoding) {
    CPK5FCRoadImpl* r = road(kLongRoad);
    ASSERT_NE(r, nullptr);
    // Nothing has read the runs or addresses before the threads start, so both may meet the first
    // decoding. Each writes its own entry and is joined before the comparison; the sum is 2 runs +
    // 4 addresses = 6.
    int counts[2] = {};
    std::thread one([&] { counts[0] = r->getNameRunCount() + r->getAddressCount(); });
    std::thread two([&] { counts[1] = r->getNameRunCount() + r->getAddressCount(); });
    one.join();
    two.join();
    EXPECT_EQ(counts[0], 6);
    EXPECT_EQ(counts[1], 6);
}

// The table of short forms beside the data file replaces the names it lists and leaves the others as they are.
TEST_F(K5Roads, ShortNamesComeFromTheIndexBesideTheDataFile) {
    // The road objects are released before the file they were read from is closed, and the file is
    // then installed anew.
    kept.clear();
    data::CPKVDFCache::closeAllDataFiles();
    // The temporary stream closes at the end of this statement, so the table is complete on disk
    // before install runs. Its name matches the data file's apart from the extension.
    std::ofstream(folder / "k5.tsi") << "TEXT_SHORT_NAME_INDEX_FORMAT_1_0\nPolna;Pl.\n";
    ASSERT_EQ(install("k5.kvdf", kFileIndex), S_OK);
    CPFCRoad* r = road(kLongRoad);
    ASSERT_NE(r, nullptr);
    const auto shortName = [&](int element) {
        return read([&](char16_t* t, unsigned n) {
            base::ignoreResult(r->getElementShortName(element, t, n), "the checks that follow see what it gave");
        });
    };
    EXPECT_EQ(shortName(0), u"Pl.");
    EXPECT_EQ(shortName(1), u"Lipowa");
}

// A part whose line claims more points than its bytes hold is left out of the sections; the others stay.
TEST_F(K5Roads, APartThatRunsPastItsBytesIsLeftOut) {
    // Repeats the packing of the second part of element 2 in SetUp, so that the search finds
    // exactly those bytes. If the arguments there change, these must change with them.
    const Bytes line = k5test::packedLine({{1420, 1200}, {1450, 1200}}, {1400, 1200, 1500, 1200});
    Bytes& record = spec.regions[0].records[0];
    const auto at = std::search(record.begin(), record.end(), line.begin(), line.end());
    ASSERT_NE(at, record.end());
    at[1] = 0xFF;  // the 16-bit point count after the header byte: 255 points in a line of two
    kept.clear();
    data::CPKVDFCache::closeAllDataFiles();
    ASSERT_EQ(install("damaged.kvdf", kFileIndex), S_OK);
    CPK5FCRoadImpl* r = road(kLongRoad);
    ASSERT_NE(r, nullptr);
    std::vector<const geometry::CPPolylineGeometry*> sections;
    ASSERT_EQ(static_cast<CPFCRoad*>(r)->getOverlayGeometries(sections), S_OK);
    // Two of the three sections remain, as their lines come from the element's own points and not
    // from the damaged bytes.
    EXPECT_EQ(sections.size(), 2u);
    EXPECT_EQ(r->getPartCount(), 5) << "the part is counted; only its line is missing";
}

// A road of twenty elements keeps its decode flags beside the record rather than in the object:
// the addresses and parts of its last elements decode all the same, each once.
TEST_F(K5Roads, ALongRoadDecodesTheAddressesAndPartsOfItsLastElements) {
    std::vector<k5test::Element> many(20);
    std::vector<std::pair<int, int>> points;
    // Twenty elements need 21 points. The y values alternate between 0 and 10, which gives every
    // element a height of 10 and a minimum corner at y = 0.
    for (int i = 0; i <= 20; ++i) points.emplace_back(i, i % 2 == 0 ? 0 : 10);
    for (auto& e : many) e.name = text["Wiejska"];
    many[17].addresses = {{text["7"], 0, 0, 1, 2}};
    many[19].addresses = {{text["12a"], 0, 0, 0, 3}};
    many[19].hasParts = true;
    many[19].partsHeader = 0x21;  // two parts, both of kind 2
    // Takes the place of the counted road in slot 2 and keeps within that object's rectangle
    // (0,0)-(30,10), so the region's list needs no change.
    spec.regions[0].records[1] = k5test::encode(many, false, 0, k5test::packedLine(points, {0, 0, 30, 10}));
    kept.clear();
    data::CPKVDFCache::closeAllDataFiles();
    ASSERT_EQ(install("long.kvdf", kFileIndex), S_OK);
    CPK5FCRoadImpl* r = road(kCountedRoad);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->getElementCount(), 20);
    EXPECT_EQ(r->getAddressCount(), 2);
    CPPOINT at;
    // Each element runs between two grid points, so its minimum corner is (element, 0).
    ASSERT_EQ(r->getAddressPosition(17, 0, &at), S_OK);
    // The corner (17,0) plus the stored offset (1,2) gives (18,2); for element 19 below, (19,0)
    // plus (0,3) gives (19,3).
    EXPECT_EQ(at, (CPPOINT{18, 2}));
    ASSERT_EQ(r->getAddressPosition(19, 0, &at), S_OK);
    EXPECT_EQ(at, (CPPOINT{19, 3}));
    // Element 18 lies between two elements that have addresses and has none itself, so a flag or
    // count taken from a neighbour would show up here.
    EXPECT_EQ(r->getAddressPosition(18, 0, &at), E_FAIL);
    EXPECT_EQ(r->getPartCount(), 2);
    EXPECT_EQ(r->getElementPartCount(19), 2);
    EXPECT_EQ(r->getElementPartCount(18), 0);
}
