// Feature objects read back from a map data file assembled byte by byte.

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

#include <fstream>
#include <string>
#include <vector>

using base::CPSmartPtr;
using base::S_OK;
using data::CPObject;
using namespace features;
using featuretest::shortText;
using kvdftest::Bytes;
using kvdftest::putReference;

namespace {

// Two indices let both files be registered at once. The index is part of each object id composed
// here, so a reference in a record also names the file it points into.
constexpr int kFileIndex = 31;
constexpr int kGroupFileIndex = 32;

data::IDObject_t slotId(int slot, int region = 1) { return data::kPcObjectIdLayout.compose(region, slot, kFileIndex); }

// Builds two data files in SetUp and reads their objects back through the object cache. The
// specification is filled record by record, built once to learn where the texts lie, patched,
// copied as the base of the group file and then installed. Records refer to each other by slot, so
// the order of the records, their runs and the ids passed to putReference have to change together.
class DataFileFeatures : public featuretest::DataFileTest {
protected:
    void SetUp() override {
        // Runs first because it fetches the manager used below and resets the registered data
        // files; run later, it would drop the ones registered here.
        DataFileTest::SetUp();
        spec.featureCodes = {{100, kClassKVDFRegularDrawingLine, 1}, {200, kClassKVDFDrawingName, 1},
                             {300, kClassKVDFRegularPOI, 1},         {400, kClassKVDFAdminUnit, 1},
                             {500, kClassKVDFPDADrawingName, 1},     {600, kClassKVDFPDAPOI, 1}};
        // Offset 0 of the string table holds the empty text, which absent texts read.
        spec.strings = {"", "Rzeka", "Muzeum", "Rynek", "Miasto"};
        // A run is an index into featureCodes and a number of records. The four runs of one record
        // each give the line code 100, the name 200, the POI 300 and the unit 400.
        kvdftest::RegionSpec region;
        // The table is kept in ascending feature-code order.
        region.runs = {{0, 1}, {1, 1}, {2, 1}, {3, 1}};

        Bytes line;  // a line of three points
        kvdftest::put8(line, 0, 0x11);
        // The offset counts from its own field: 1 + 2 = 3, where the block starts. The other
        // records follow the same rule: 1 + 21 = 22 for the name's list, 11 + 8 = 19 for the POI's
        // reference block, 12 + 2 = 14 for the group's list.
        kvdftest::put16(line, 1, 2);  // block right behind the offset
        const std::size_t block = 3;
        kvdftest::put16(line, block + 0, 0);
        kvdftest::put16(line, block + 2, 0);
        kvdftest::put16(line, block + 4, 2);
        kvdftest::put16(line, block + 6, 2);
        kvdftest::put16(line, block + 8, 3);
        const int xy[3][2] = {{10, 20}, {30, 40}, {50, 60}};
        for (int i = 0; i < 3; ++i) {
            // A point takes 8 bytes, x before y. With block at 3, the second point goes to bytes
            // 21 and 25.
            kvdftest::put32(line, block + 10 + 8 * i, xy[i][0]);
            kvdftest::put32(line, block + 14 + 8 * i, xy[i][1]);
        }

        Bytes name;  // names the line
        kvdftest::put8(name, 0, 0x12);
        kvdftest::put16(name, 1, 21);  // list at byte 22
        kvdftest::put32(name, 6, 10);
        kvdftest::put32(name, 10, 20);
        kvdftest::put32(name, 14, 50);
        kvdftest::put32(name, 18, 60);
        // A list is a 16-bit count followed by references of 3 bytes each: one here, at byte 24,
        // and two in the group's list, at bytes 16 and 19.
        kvdftest::put16(name, 22, 1);
        putReference(name, 24, slotId(1));

        Bytes poi;  // at (500, 600) in the unit of slot 4
        kvdftest::put8(poi, 0, 0x13);
        kvdftest::put32(poi, 1, 500);
        kvdftest::put32(poi, 5, 600);
        // No bit is set for a comment, so getComment fails for this POI. Bytes 13 to 18 are left
        // for the two text offsets, which are patched in below.
        kvdftest::put8(poi, 12, 0x05);  // name and street
        kvdftest::put8(poi, 11, 8);     // reference block at byte 19
        kvdftest::put8(poi, 19, 0x01);
        putReference(poi, 20, slotId(4));

        Bytes unit;  // a settlement-level unit without parent, members or outline
        kvdftest::put8(unit, 0, 0x14);
        kvdftest::put32(unit, 1, 400);
        kvdftest::put32(unit, 5, 700);
        kvdftest::put8(unit, 15, 8);
        kvdftest::put16(unit, 22, 0);

        // A compact name: bounds as grid points (cell column 1, row 0) at 6 and 11.
        Bytes compact = name;
        // Two grid points take 5 bytes each, so bytes 6 to 15 are rewritten. The rest stays as
        // copied, which keeps the list at byte 22 and the offset to it valid.
        for (std::size_t i = 6; i < 16; ++i) compact[i] = 0;
        kvdftest::put8(compact, 6, 0x01);
        kvdftest::put16(compact, 7, 5);
        kvdftest::put16(compact, 9, 6);
        kvdftest::put8(compact, 11, 0x01);
        kvdftest::put16(compact, 12, 70);
        kvdftest::put16(compact, 14, 80);
        // A compact x is gridX + column * cellWidth + offset: 1000 + 1 * 4096 + 5 = 5101 for the
        // name's left edge. Rows are scaled by cellWidth too, so the POI in row 1 has y = 2000 +
        // 4096 + 4 = 6100.
        spec.gridX = 1000;
        spec.gridY = 2000;
        spec.cellWidth = 4096;

        Bytes compactPoi;  // at cell (0, 1) plus (3, 4), with a name only
        kvdftest::put8(compactPoi, 0, 0x15);
        // The low hex digit is the column and the high one the row: 0x10 is column 0, row 1, while
        // 0x01 in the name above is column 1, row 0.
        kvdftest::put8(compactPoi, 1, 0x10);
        kvdftest::put16(compactPoi, 2, 3);
        kvdftest::put16(compactPoi, 4, 4);
        // Without a reference block the POI has no settlement: its id reads as 0 and the display
        // text is the name alone.
        kvdftest::put8(compactPoi, 8, 0);
        kvdftest::put8(compactPoi, 9, 0x01);
        kvdftest::put16(compactPoi, 10, 0);
        kvdftest::put8(compactPoi, 12, 0);

        // The position in this list, counted from 1, is the slot. The name refers to slot 1 and
        // the POI to slot 4, so a record inserted before those would shift them.
        region.records = {line, name, poi, unit};
        // The compact objects lie in a second region.
        kvdftest::RegionSpec second;
        second.number = 2;
        second.runs = {{4, 1}, {5, 1}};
        second.records = {compact, compactPoi};
        spec.regions = {region, second};
        kvdftest::LayerSpec layer;
        layer.codes = {100, 200, 300, 400, 500, 600};
        layer.regionCount = 2;
        layer.nodes = {{1, {0, 0, 1000, 1000}, 1, -1}, {2, {0, 0, 1000, 1000}}};
        spec.layers = {layer};

        // Offsets of the strings are known only once the file is built: build
        // once to learn them, patch the records, build again.
        kvdftest::build(spec);
        // The regions were copied into spec, so patches have to go to these copies; changes to the
        // local records would no longer reach the file.
        auto& records = spec.regions[0].records;
        auto& compactRecords = spec.regions[1].records;
        // Adds 1 to skip the empty text at index 0, so text(0) is Rzeka and text(3) is Miasto.
        auto text = [&](int i) { return spec.stringOffsets[static_cast<std::size_t>(i) + 1]; };
        // An offset takes 3 bytes, the low 16 bits first: 70000 (0x11170) would be stored as
        // 0x1170 and 0x01. The patches overwrite bytes the records already have, so the lengths
        // stay the same and the offsets still hold when install() builds again.
        kvdftest::put16(records[1], 3, text(0) & 0xFFFF);
        kvdftest::put8(records[1], 5, text(0) >> 16);
        kvdftest::put16(records[2], 13, text(1) & 0xFFFF);
        kvdftest::put8(records[2], 15, text(1) >> 16);
        kvdftest::put16(records[2], 16, text(2) & 0xFFFF);
        kvdftest::put8(records[2], 18, text(2) >> 16);
        kvdftest::put16(compactRecords[0], 3, text(0) & 0xFFFF);
        kvdftest::put8(compactRecords[0], 5, text(0) >> 16);
        kvdftest::put16(compactRecords[1], 10, text(1) & 0xFFFF);
        kvdftest::put8(compactRecords[1], 12, text(1) >> 16);
        kvdftest::put16(records[3], 9, text(3) & 0xFFFF);
        kvdftest::put8(records[3], 11, text(3) >> 16);

        // A second file holds a group of two POIs of the same place (its
        // settlement in slot 2).
        kvdftest::FileSpec groupSpec = spec;
        groupSpec.featureCodes = {{300, kClassKVDFRegularPOI, 2},
                                  {400, kClassKVDFAdminUnit, 1},
                                  {kFeatureCodeSummary, kClassKVDFMultiPOI, 1}};
        kvdftest::RegionSpec groupRegion;
        groupRegion.runs = {{0, 2}, {1, 1}, {2, 1}};
        // Copied after the patching, so the name and street offsets are already in place; the same
        // holds for the unit record reused below.
        Bytes member = records[2];
        // The copied reference still names slot 4 of the first file. It is redirected to slot 3 of
        // this one, where the unit follows the two members.
        putReference(member, 20, data::kPcObjectIdLayout.compose(1, 3, kGroupFileIndex));
        Bytes group;
        kvdftest::put8(group, 0, 0x16);
        kvdftest::put32(group, 1, 500);
        kvdftest::put32(group, 5, 600);
        kvdftest::put16(group, 12, 2);  // list at byte 14
        kvdftest::put16(group, 14, 2);
        putReference(group, 16, data::kPcObjectIdLayout.compose(1, 1, kGroupFileIndex));
        putReference(group, 19, data::kPcObjectIdLayout.compose(1, 2, kGroupFileIndex));
        groupRegion.records = {member, member, records[3], group};
        groupSpec.regions = {groupRegion};
        kvdftest::LayerSpec groupLayer;
        groupLayer.codes = {300, 400, kFeatureCodeSummary};
        groupLayer.nodes = {{1, {0, 0, 1000, 1000}}};
        groupSpec.layers = {groupLayer};
        const auto groupHost = folder / "group.kvdf";
        const Bytes groupBytes = kvdftest::build(groupSpec);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before it is registered. install() does not serve here because it builds spec,
        // not groupSpec.
        std::ofstream(groupHost, std::ios::binary)
            .write(reinterpret_cast<const char*>(groupBytes.data()), static_cast<std::streamsize>(groupBytes.size()));
        ASSERT_EQ(data::CPKVDFCache::registerDataFile(platform::paths().fromHost(groupHost).c_str(), kGroupFileIndex),
                  S_OK);

        ASSERT_EQ(install("features.kvdf", kFileIndex), S_OK);
        data::CPKVDFCache* cache = data::CPKVDFCache::fromFileIndex(kFileIndex);
        ASSERT_NE(cache, nullptr);
        for (const data::CPObjectImplementationClass* descriptor :
             {static_cast<const data::CPObjectImplementationClass*>(
                 &CPKVDFMultiPOIImplementation::CPKVDFMultiPOIImplementationClass::instance())}) {
            base::ignoreResult(manager->registerImplementationClass(descriptor),
                               "setup: the checks that follow see what it did");
        }
        // The casts give the entries one common type, which a braced list in a range-based for
        // needs. With the loop above, the classes of both code tables are registered before the
        // first fetch.
        for (const data::CPObjectImplementationClass* descriptor :
             {static_cast<const data::CPObjectImplementationClass*>(
                  &CPKVDFRegularDrawingLineImplementation::CPKVDFRegularDrawingLineImplementationClass::instance()),
              static_cast<const data::CPObjectImplementationClass*>(
                  &CPKVDFDrawingNameImplementation::CPKVDFDrawingNameImplementationClass::instance()),
              static_cast<const data::CPObjectImplementationClass*>(
                  &CPKVDFRegularPOIImplementation::CPKVDFRegularPOIImplementationClass::instance()),
              static_cast<const data::CPObjectImplementationClass*>(
                  &CPKVDFAdminUnitImplementation::CPKVDFAdminUnitImplementationClass::instance()),
              static_cast<const data::CPObjectImplementationClass*>(
                  &CPKVDFPDADrawingNameImplementation::CPKVDFPDADrawingNameImplementationClass::instance()),
              static_cast<const data::CPObjectImplementationClass*>(
                  &CPKVDFPDAPOIImplementation::CPKVDFPDAPOIImplementationClass::instance())}) {
            base::ignoreResult(manager->registerImplementationClass(descriptor),
                               "setup: the checks that follow see what it did");
        }
    }

    CPSmartPtr<CPObject> fetch(int slot, int region = 1) {
        const data::IDObject_t id = slotId(slot, region);
        CPSmartPtr<CPObject> object;
        EXPECT_EQ(manager->getObject(&id, &object), S_OK) << slot;
        return object;
    }
};

}  // namespace

TEST_F(DataFileFeatures, DrawingLineAndNameReadTheirRecords) {
    CPSmartPtr<CPObject> line = fetch(1);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->getFeatureCode(), 100);
    void* out = nullptr;
    ASSERT_EQ(line->queryInterface(kClassDrawingLine, &out), S_OK);
    auto* drawing = static_cast<CPDrawingLine*>(out);
    int count = 0;
    ASSERT_EQ(drawing->getPointCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    geometry::CPPOINT points[3];
    // The last argument asks for the points from back to front, so the record's last point (50,
    // 60) comes first.
    ASSERT_EQ(drawing->copyPoints(points, &count, true), S_OK);
    EXPECT_EQ(points[0], (geometry::CPPOINT{50, 60}));
    EXPECT_EQ(points[2], (geometry::CPPOINT{10, 20}));
    ASSERT_NE(drawing->getPolyline(), nullptr);
    EXPECT_EQ(drawing->getPolyline()->getPointCount(), 3u);
    EXPECT_EQ(line->queryInterface(kClassSelectable, &out), S_OK);

    CPSmartPtr<CPObject> name = fetch(2);
    ASSERT_TRUE(name);
    ASSERT_EQ(name->queryInterface(kClassDrawingName, &out), S_OK);
    auto* label = static_cast<CPDrawingName*>(out);
    EXPECT_EQ(shortText(*name), u"Rzeka");
    CPObjectList named;
    ASSERT_EQ(label->getNamedObjects(named), S_OK);
    ASSERT_EQ(named.getSize(), 1u);
    // The reference in the record leads to the very object held in line, not to a second copy of
    // it.
    EXPECT_EQ(named[0].get(), line.get());
    // The label answers with the geometry of the line it names, although its record also stores
    // bounds.
    EXPECT_EQ(label->getGeometry(), drawing->getGeometry());

    CPSmartPtr<CPObject> compact = fetch(1, 2);
    ASSERT_TRUE(compact);
    EXPECT_EQ(shortText(*compact), u"Rzeka");
    EXPECT_EQ(compact->queryInterface(kClassKVDFDrawingName, &out), base::E_FAIL);
    EXPECT_EQ(compact->queryInterface(kClassKVDFPDADrawingName, &out), S_OK);
    geometry::CPPointGeometry min;
    geometry::CPPointGeometry max;
    ASSERT_EQ(static_cast<data::CPSpatialObject*>(compact.get())->getBounds(&min, &max), S_OK);
    int v[4] = {};
    base::ignoreResult(min.getX(&v[0]), "setup: the checks that follow see what it did");
    base::ignoreResult(min.getY(&v[1]), "setup: the checks that follow see what it did");
    base::ignoreResult(max.getX(&v[2]), "setup: the checks that follow see what it did");
    base::ignoreResult(max.getY(&v[3]), "setup: the checks that follow see what it did");
    EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{1000 + 4096 + 5, 2000 + 6, 1000 + 4096 + 70, 2000 + 80}));
}

TEST_F(DataFileFeatures, POIReadsTextsAndSettlement) {
    CPSmartPtr<CPObject> object = fetch(3);
    ASSERT_TRUE(object);
    void* out = nullptr;
    ASSERT_EQ(object->queryInterface(kClassPOI, &out), S_OK);
    auto* poi = static_cast<CPPOI*>(out);
    EXPECT_EQ(poi->getFeatureCode(), 300);
    char16_t text[64];
    EXPECT_EQ(poi->getName(text, 64), S_OK);
    EXPECT_EQ(std::u16string(text), u"Muzeum");
    EXPECT_EQ(poi->getStreet(text, 64), S_OK);
    EXPECT_EQ(std::u16string(text), u"Rynek");
    EXPECT_EQ(poi->getComment(text, 64), base::E_FAIL);
    // The POI record holds only a reference to slot 4, so Miasto is read from the unit. The order
    // is name, settlement, street.
    EXPECT_EQ(shortText(*object), u"Muzeum, Miasto, Rynek");
    EXPECT_TRUE(data::isRegionRegistered(kFileIndex, 1));

    CPSmartPtr<CPObject> unit = fetch(4);
    ASSERT_TRUE(unit);
    EXPECT_EQ(shortText(*unit), u"Miasto");
    ASSERT_EQ(unit->queryInterface(kClassAdminUnit, &out), S_OK);
    EXPECT_EQ(static_cast<CPAdminUnit*>(out)->getLevel(), 8);
}

TEST_F(DataFileFeatures, CompactPOIDecodesItsGridPoint) {
    CPSmartPtr<CPObject> object = fetch(2, 2);
    ASSERT_TRUE(object);
    void* out = nullptr;
    ASSERT_EQ(object->queryInterface(kClassPOI, &out), S_OK);
    auto* poi = static_cast<CPPOI*>(out);
    geometry::CPPOINT position;
    ASSERT_EQ(poi->getPosition(&position), S_OK);
    EXPECT_EQ(position, (geometry::CPPOINT{1000 + 3, 2000 + 4096 + 4}));
    EXPECT_EQ(shortText(*object), u"Muzeum");
    // Starts at 1, so a 0 read through the returned pointer cannot be this start value.
    data::IDObject_t settlement = 1;
    EXPECT_EQ(*poi->getSettlementId(&settlement), 0u);
    EXPECT_EQ(object->queryInterface(kClassKVDFRegularPOI, &out), base::E_FAIL);
    EXPECT_EQ(object->queryInterface(kClassKVDFPDAPOI, &out), S_OK);
}

TEST_F(DataFileFeatures, MultiPOIBuildsItsTextsFromItsMembers) {
    const data::IDObject_t id = data::kPcObjectIdLayout.compose(1, 4, kGroupFileIndex);
    CPSmartPtr<CPObject> object;
    ASSERT_EQ(manager->getObject(&id, &object), S_OK);
    ASSERT_TRUE(object);
    void* out = nullptr;
    ASSERT_EQ(object->queryInterface(kClassMultiPOI, &out), S_OK);
    auto* group = static_cast<CPMultiPOI*>(out);
    CPObjectList members;
    ASSERT_EQ(group->getMembers(members), S_OK);
    ASSERT_EQ(members.getSize(), 2u);
    // The group record holds only a position and the member list. The town therefore comes from
    // the members, and the title is not among the file's strings.
    EXPECT_EQ(shortText(*object), u"Informacja zbiorcza, Miasto");
    char16_t text[512] = {};
    EXPECT_EQ(object->getDescription(text, 512), S_OK);
    const std::u16string rule = u"\r\n____________________\r\n";
    // The rule precedes each member, whose name, settlement and street take a line each. The two
    // members are equal, yet both are printed.
    EXPECT_EQ(std::u16string(text),
              u"Informacja zbiorcza" + rule + u"Muzeum\r\nMiasto\r\nRynek" + rule + u"Muzeum\r\nMiasto\r\nRynek");
    geometry::CPPOINT position;
    ASSERT_EQ(group->getPosition(&position), S_OK);
    EXPECT_EQ(position, (geometry::CPPOINT{500, 600}));
    EXPECT_EQ(object->queryInterface(kClassSelectable, &out), S_OK);
}
