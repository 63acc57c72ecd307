// A road element read once for the several things a route item takes of it:
// the reader, moved from element to element as an itinerary moves along its
// links, gives what a fresh element handle gives for each, whether the next
// element lies on the same road, on another one, on a whole road or nowhere.

#include "data/shapes.h"
#include "town_fixture.h"

namespace {

using calctest::SampleTown;

/// What a route item takes of one element, read without the reader.
struct Expected {
    bool hasLine = false;
    std::vector<base::CPPOINT> line;
    base::SPTextId name;
    base::SPTextId number;
    int wayKind = 0;
    data::IDObject_t mapRoad = 0;
};

Expected fromHandle(const kernel::SPObjectRef& element) {
    Expected out;
    features::CPFCRoadEl handle;
    if (element.isNull() || base::failed(handle.setSourceById(element))) return out;
    if (const geometry::CPPolylineGeometry* line = handle.getGeometry(); line && line->getPointCount() > 0) {
        out.hasLine = true;
        out.line.assign(line->getPoints(), line->getPoints() + line->getPointCount());
    }
    out.name = handle.getNameId();
    out.number = handle.getNumberId(0);
    out.wayKind = handle.getSourceValue();
    handle.getSource()->getId(&out.mapRoad);
    return out;
}

std::vector<base::CPPOINT> pointsOf(const geometry::CPPolylineGeometry& line) {
    return {line.getPoints(), line.getPoints() + line.getPointCount()};
}

class RoadElementReaderTown : public SampleTown {
protected:
    /// The ids of the town's routing-level roads by their element counts, and of one whole road that is not one.
    void findRoads() {
        base::SPDRect everything;
        everything.set(-1e9, 1e9, 1e9, -1e9);
        data::CPCollectionArray collections;
        base::ignoreResult(file->getObjectsInRect(everything, collections),
                           "setup: the checks that follow see what it did");
        for (std::uint32_t c = 0; c < collections.getSize(); ++c) {
            data::CPObjectCollection* collection = collections[c].get();
            if (!collection) continue;
            for (int position = collection->getFirstPosition(); position != 0;) {
                base::CPSmartPtr<data::CPObject> object;
                if (base::failed(collection->getNext(&position, &object)) || !object) continue;
                data::IDObject_t id = 0;
                object->getId(&id);
                if (features::CPFCRoad* road = features::asFCRoad(object.get())) {
                    if (road->getElementCount() >= 3 && longRoad == 0)
                        longRoad = id;
                    else if (otherRoad == 0)
                        otherRoad = id;
                } else if (features::CPRoad* whole = features::asRoad(object.get()); whole && whole->hasName()) {
                    if (wholeRoad == 0) wholeRoad = id;
                }
            }
        }
    }

    data::IDObject_t longRoad = 0, otherRoad = 0, wholeRoad = 0;
};

TEST_F(RoadElementReaderTown, GivesWhatAFreshHandleGivesAlongAChangingRun) {
    findRoads();
    ASSERT_NE(longRoad, 0u);
    ASSERT_NE(otherRoad, 0u);
    const kernel::SPObjectRef run[] = {
        {longRoad, 0},     {longRoad, 1},
        {longRoad, 2},     {otherRoad, 0},
        {longRoad, 1},     {longRoad, 1},  // the same element again
        {longRoad, 60000},                 // past the road's last element
        {longRoad, 0},     {},             // nowhere
        {longRoad, 2},
    };
    directions::CPRoadElementReader reader;
    for (const kernel::SPObjectRef& element : run) {
        SCOPED_TRACE(testing::Message() << "element " << element.id.value << "/" << element.index);
        reader.read(element);
        EXPECT_EQ(reader.getElement(), element);
        const Expected expected = fromHandle(element);
        geometry::CPPolylineGeometry line;
        ASSERT_EQ(base::succeeded(reader.getLine(&line)), expected.hasLine);
        if (expected.hasLine) {
            EXPECT_EQ(pointsOf(line), expected.line);
        }
        EXPECT_EQ(reader.getNameId(), expected.name);
        EXPECT_EQ(reader.getNumberId(), expected.number);
        EXPECT_EQ(reader.getWayKind(), expected.wayKind);
        base::CPSmartPtr<data::CPObject> road;
        const bool mapRoad = base::succeeded(reader.getMapRoad(&road)) && road;
        EXPECT_EQ(mapRoad, !element.isNull()) << "a routing-level road is its own map road";
        data::IDObject_t id = 0;
        if (road) road->getId(&id);
        EXPECT_EQ(id, expected.mapRoad);
    }
}

// A stop bound by the device names a whole road by its id and element 0: the
// reader then takes the road's own line, its road-name object as the name,
// and no way kind; another element index of it names nothing.
TEST_F(RoadElementReaderTown, FallsBackToTheWholeRoadOfADeviceBinding) {
    findRoads();
    if (wholeRoad == 0) GTEST_SKIP() << "the town has no named road outside the routing level";
    data::CPObjectCache* cache = nullptr;
    ASSERT_EQ(data::getObjectCache(&cache), base::S_OK);
    base::CPSmartPtr<data::CPObject> object;
    data::IDObject_t id = wholeRoad;
    ASSERT_EQ(cache->getObject(&id, &object), base::S_OK);
    base::CPSmartPtr<data::CPObject> nameObject;
    ASSERT_EQ(features::asRoad(object.get())->getRoadName(&nameObject), base::S_OK);
    data::IDObject_t nameId = 0;
    nameObject->getId(&nameId);
    void* spatial = nullptr;
    ASSERT_EQ(object->queryInterface(data::kClassSpatialObject, &spatial), base::S_OK);
    const auto* shape =
        static_cast<const geometry::CPPolylineGeometry*>(static_cast<data::CPSpatialObject*>(spatial)->getGeometry());
    ASSERT_NE(shape, nullptr);

    directions::CPRoadElementReader reader;
    // Read after an element of a routing-level road, as an itinerary reaches a device-bound stop.
    reader.read({longRoad, 1});
    reader.read({wholeRoad, 0});
    geometry::CPPolylineGeometry line;
    ASSERT_EQ(reader.getLine(&line), base::S_OK);
    EXPECT_EQ(pointsOf(line), pointsOf(*shape));
    EXPECT_EQ(reader.getNameId(), base::SPTextId(static_cast<std::uint8_t>(nameId & 0xFFu), nameId >> 8));
    EXPECT_EQ(reader.getWayKind(), 0);
    base::CPSmartPtr<data::CPObject> road;
    ASSERT_EQ(reader.getMapRoad(&road), base::S_OK);
    EXPECT_EQ(road.get(), object.get());

    reader.read({wholeRoad, 1});
    EXPECT_EQ(reader.getLine(&line), base::E_FAIL);
    EXPECT_EQ(reader.getNameId(), base::SPTextId());
    EXPECT_EQ(reader.getMapRoad(&road), base::E_FAIL);
}

}  // namespace
