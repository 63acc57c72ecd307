// Road aggregates of the write model: their record against bytes laid out
// by hand, and a written street read back through the aggregate readers.

#include "base/io/mem_file.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "features/kvdf_regular_road.h"
#include "features/road_aggregate.h"
#include "manager/writers/kvdf_file.h"
#include "manager/writers/kvdf_file_writer.h"
#include "manager/writers/road_aggregate_w.h"
#include "manager/writers/road_name_w.h"
#include "manager/writers/road_w.h"
#include "support/test_data.h"
#include "writers_test_support.h"
#include "written_data_file.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace manager;
using namespace writerstest;

// The record is a fixed head of 22 bytes, a name table and a member list. The values are chosen so
// that a swapped byte or field shows: the point count 0x010203 has three different bytes, and the
// box holds a negative coordinate.
TEST(RoadAggregateRecord, MatchesTheLayoutByHand) {
    CPRoadAggregateCoder coder;
    coder.byName = true;
    coder.pointCount = 0x010203;
    coder.box = SPBoxW(-5, 10, 300, 400);
    // A name is a point index and the id of its name object. The record keeps the id without its
    // low byte, so 0x00ABCD07 is read back below as the 24-bit value 0xABCD.
    coder.names = {{4, 0x00ABCD00u | 7}};
    // Member ids lose their low byte in the same way, and the flag beside each takes a byte of its
    // own: 0x12345607 with false becomes 0x123456 and 0.
    coder.members = {{0x12345600u | 7, false}, {0x00000A00u | 7, true}};
    base::CPMemFile out(256);
    EXPECT_EQ(out.grow(1), base::S_OK);
    ASSERT_EQ(coder.serialize(out), base::S_OK);
    const Bytes b = bytesOf(out);
    // That is 22 bytes of head, 2 for the name count, 6 for one name, 2 for the member count and 4
    // for each of two members: 40 in all.
    ASSERT_EQ(b.size(), 22u + 2 + 6 + 2 + 8);
    EXPECT_EQ(b[0], 30) << "the member list follows the name table";
    EXPECT_EQ(u24(b, 1), 0x010203u);
    EXPECT_EQ(i32(b, 4), -5);
    EXPECT_EQ(i32(b, 16), 400);
    EXPECT_EQ(u16(b, 20), 0) << "no generalisation table";
    EXPECT_EQ(u16(b, 22), 1);
    EXPECT_EQ(u24(b, 24), 4u);
    EXPECT_EQ(u24(b, 27), 0xABCDu);
    EXPECT_EQ(u16(b, 30), 2);
    EXPECT_EQ(u24(b, 32), 0x123456u);
    EXPECT_EQ(b[35], 0);
    EXPECT_EQ(u24(b, 36), 0x0Au);
    EXPECT_EQ(b[39], 1);

    CPRoadAggregateCoder plain;
    plain.pointCount = 2;
    plain.box = SPBoxW(0, 0, 1, 1);
    plain.members = {{0x100, false}};
    base::CPMemFile second(64);
    EXPECT_EQ(second.grow(1), base::S_OK);
    ASSERT_EQ(plain.serialize(second), base::S_OK);
    // With no names the name count is left out as well, not written as zero; otherwise the list
    // would start at 24.
    EXPECT_EQ(bytesOf(second)[0], 22) << "without names the list starts at 22";

    // A member list beyond the reach of the 8-bit offset cannot be written.
    CPRoadAggregateCoder crowded = coder;
    // Forty names put the member list at 22 + 2 + 40 * 6 = 264, which is more than the 255 one
    // byte can hold. The writer has to refuse this rather than store 264 cut down to 8.
    crowded.names.assign(40, {0, 0x100});
    base::CPMemFile third(512);
    EXPECT_EQ(third.grow(1), base::S_OK);
    EXPECT_EQ(crowded.serialize(third), base::E_FAIL);
}

namespace {

constexpr int kFileIndex = 43;

class RoadAggregateRoundTrip : public writerstest::RoundTrip {};

data::IDObject_t readId(std::uint32_t id) { return writerstest::readIdOf(id, kFileIndex); }

}  // namespace

// Five objects are written to a real file, which is then registered and read through the object
// cache. Expected ids come from the final ids, and those are asked for only after writing.
TEST_F(RoadAggregateRoundTrip, AStreetReachesItsRoadsThroughItsAggregate) {
    CPKVDFFile model(23, 0);
    model.volumeIds = {1};
    model.coordinateSystem = Bytes(25, 0);
    model.setMetadata(base::CPString(u"5.0.6.99"), base::CPString(u"version"));
    model.addLayer(2, 1)->featureCodes = {2001, 3001, 3501, 3601};

    auto first = std::make_unique<CPRoadW>(CPId(kIdSource, 1, 1, 0), 2001);
    first->points = {{1000, 2000}, {1400, 2000}, {1800, 2400}};
    first->name = CPId(kIdSource, 3, 1, 0);
    auto second = std::make_unique<CPRoadW>(CPId(kIdSource, 2, 1, 0), 2001);
    // The first road ends at 1800,2400, and this one ends there too. The aggregate therefore has
    // to turn it round to get one continuous line, which is what the true flag in the street's
    // member list says.
    second->points = {{2500, 2400}, {1800, 2400}};  // runs against the street
    second->name = CPId(kIdSource, 3, 1, 0);
    auto name = std::make_unique<CPRoadNameW>(CPId(kIdSource, 3, 1, 0), 3001);
    name->nameId = model.stringTable.addString("Polna");
    name->addRoad(*first);
    name->addRoad(*second);
    name->components = {CPId(kIdSource, 4, 1, 0)};
    auto street = std::make_unique<CPRoadAggregateW>(CPId(kIdSource, 4, 1, 0), 3501, true);
    // Members are raw pointers to the roads. They stay good after the moves below, because moving
    // a unique_ptr hands over the pointer and leaves the object where it is.
    street->members = {{first.get(), false}, {second.get(), true}};
    street->names = {{1, CPId(kIdSource, 3, 1, 0)}};
    auto byClass = std::make_unique<CPRoadAggregateW>(CPId(kIdSource, 5, 1, 0), 3601, false);
    byClass->members = {{second.get(), false}};
    // These pointers are taken before the moves empty the unique_ptrs; the checks need them later
    // to ask for final ids.
    CPRoadAggregateW* writtenStreet = street.get();
    CPRoadAggregateW* writtenClass = byClass.get();
    CPRoadW* writtenFirst = first.get();
    CPRoadNameW* writtenName = name.get();
    std::unique_ptr<CPObjectW> objects[] = {std::move(first), std::move(second), std::move(name), std::move(street),
                                            std::move(byClass)};
    ASSERT_NO_FATAL_FAILURE(addPrepared(model, objects));
    ASSERT_NO_FATAL_FAILURE(writeAndRegister(model, folder / "street.kvdf", kFileIndex));
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
    ASSERT_EQ(features::registerRoadClasses(), base::S_OK);

    const data::IDObject_t streetId = readId(writtenStreet->getFinalId());
    base::CPSmartPtr<data::CPObject> object;
    ASSERT_EQ(cache->getObject(&streetId, &object), base::S_OK);
    ASSERT_TRUE(object);
    ASSERT_EQ(object->getClass(), &features::CPRoadNameAggregate::CPRoadNameAggregateClass::instance());
    // The interface comes back as a void pointer, so it must first be cast to the exact type that
    // was asked for and only then down to the aggregate. A direct cast from void to the aggregate
    // would skip any base class adjustment.
    auto* aggregate = static_cast<features::CPRoadNameAggregate*>(static_cast<data::CPSpatialObject*>([&] {
        void* out = nullptr;
        EXPECT_EQ(object->queryInterface(data::kClassSpatialObject, &out), base::S_OK);
        return out;
    }()));
    EXPECT_EQ(aggregate->getMemberCount(), 2);
    EXPECT_EQ(aggregate->getMemberId(0), readId(writtenFirst->getFinalId()));
    // Three points and two points share the joint at 1800,2400, which is kept once: 3 + 2 - 1 = 4.
    ASSERT_EQ(aggregate->getPointCount(), 4);
    geometry::CPPOINT points[4];
    ASSERT_EQ(aggregate->copyPoints(points), base::S_OK);
    EXPECT_EQ(points[2], (geometry::CPPOINT{1800, 2400}));
    EXPECT_EQ(points[3], (geometry::CPPOINT{2500, 2400}));
    geometry::CPPointGeometry min, max;
    // The bounds span both roads: x runs from 1000 to 2500 and y from 2000 to 2400.
    ASSERT_EQ(aggregate->getBounds(&min, &max), base::S_OK);
    EXPECT_EQ(*min.getPoint(), (geometry::CPPOINT{1000, 2000}));
    EXPECT_EQ(*max.getPoint(), (geometry::CPPOINT{2500, 2400}));
    base::CPArray<std::int32_t> indexes;
    base::CPArray<data::IDObject_t> names;
    ASSERT_EQ(aggregate->getNamePointIndexes(indexes), base::S_OK);
    ASSERT_EQ(aggregate->getNameObjectIds(names), base::S_OK);
    ASSERT_EQ(indexes.getSize(), 1u);
    EXPECT_EQ(indexes[0], 1);
    EXPECT_EQ(names[0], readId(writtenName->getFinalId()));

    // The street's roads come through its aggregate.
    const data::IDObject_t nameId = readId(writtenName->getFinalId());
    base::CPSmartPtr<data::CPObject> streetName;
    ASSERT_EQ(cache->getObject(&nameId, &streetName), base::S_OK);
    features::CPRoadName* roadName = features::asRoadName(streetName.get());
    ASSERT_NE(roadName, nullptr);
    features::CPObjectArray roads;
    ASSERT_EQ(roadName->getRoads(roads), base::S_OK);
    ASSERT_EQ(roads.getSize(), 2u);
    data::IDObject_t id = 0;
    EXPECT_EQ(*roads[0]->getId(&id), readId(writtenFirst->getFinalId()));

    const data::IDObject_t classId = readId(writtenClass->getFinalId());
    // The smart pointer is used again for the second aggregate, so nothing after this line may
    // rely on the street taken from it earlier.
    ASSERT_EQ(cache->getObject(&classId, &object), base::S_OK);
    EXPECT_EQ(object->getClass(), &features::CPRoadFCAggregate::CPRoadFCAggregateClass::instance());
}
