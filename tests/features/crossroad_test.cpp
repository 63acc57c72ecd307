// Crossroads and XY fake objects in the memory cache, over sketch roads.

#include "features/crossroad.h"
#include "config/flavour.h"
#include "config/translation.h"
#include "features/fc_road_el.h"
#include "features/kvdf_regular_road.h"
#include "road_sketch.h"

#include <gtest/gtest.h>

#include <string>

using namespace roadtest;
using features::CPCrossroad;
using features::CPMemoryCrossroadImplementation;
using features::CPMemoryXYFakeObjectImplementation;
using features::CPRoad;
using features::CPXYFakeObject;

namespace {

data::IDObject_t idOf(data::CPObject* object) {
    data::IDObject_t id = 0;
    object->getId(&id);
    return id;
}

/// Creates a memory object of the class and feature code and adds it to its cache.
CPSmartPtr<data::CPObject> create(std::uint16_t classId, std::uint16_t featureCode) {
    data::CPObjectCache* manager = nullptr;
    base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
    CPSmartPtr<data::CPObject> object;
    EXPECT_EQ(manager->createObject(classId, &object, featureCode, nullptr), S_OK);
    if (object) {
        EXPECT_EQ(manager->addObject(object), S_OK);
    }
    return object;
}

// The buffer is 4 characters longer than the size the reader is told and starts full of '#'. A
// reader that writes nothing or leaves out the terminator therefore shows '#' in the comparison.
// For size 5 the buffer is 9 long, and "Raci" with its terminator fills exactly the 5 allowed.
std::u16string text(HRESULT (data::CPObject::*read)(char16_t*, unsigned), data::CPObject& object, unsigned size = 128) {
    std::u16string buffer(size + 4, u'#');
    base::ignoreResult((object.*read)(buffer.data(), size), "setup: the checks that follow see what it did");
    return buffer.c_str();
}

// Holds one crossroad object and two sketch roads that meet at (5, 0): Lipowa along y = 0 and
// Polna along x = 5. The crossroad starts without roads or position; a test that needs them calls
// setRoads and setPosition. Only Lipowa has a unit, so the order given to setRoads decides whether
// the texts show one.
class CrossroadsOfSketchRoads : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration comes before create() asks for a class by its id. A failed ASSERT in SetUp
        // also keeps the test body from running on a half-built fixture.
        ASSERT_EQ(features::registerRoadClasses(), S_OK);
        commune = cache.addUnit(u"Raciąż", 4, {0, 0});
        first = cache.addPlainRoad({{0, 0}, {10, 0}});
        first->name = cache.addName(u"Lipowa", false);
        first->unit = commune;
        second = cache.addPlainRoad({{5, -5}, {5, 5}});
        second->name = cache.addName(u"Polna", false);
        object = create(features::kClassMemoryCrossroad, features::kFeatureCodeCrossroad);
        ASSERT_TRUE(object);
        void* out = nullptr;
        ASSERT_EQ(object->queryInterface(features::kClassMemoryCrossroad, &out), S_OK);
        // The pointer answered for this id is the CPCrossroad part, so the void pointer goes back
        // to that type first. Only then can the second cast adjust the address to the whole
        // implementation, which has further bases.
        crossroad = static_cast<CPMemoryCrossroadImplementation*>(static_cast<CPCrossroad*>(out));
    }
    void setRoads(std::initializer_list<SketchRoad*> roads) {
        base::CPArray<data::IDObject_t> ids;
        for (SketchRoad* road : roads) ids.add(idOf(road));
        crossroad->setRoadIds(ids);
    }

    // Members are built in this order and destroyed in reverse: the sketch cache exists before it
    // is installed, and the object is released while the caches are still there.
    ScopedMemoryCache memory;
    SketchRoadCache cache;
    InstalledCache installed{cache};
    SketchUnit* commune = nullptr;
    SketchRoad* first = nullptr;
    SketchRoad* second = nullptr;
    CPSmartPtr<data::CPObject> object;
    CPMemoryCrossroadImplementation* crossroad = nullptr;
};

}  // namespace

TEST_F(CrossroadsOfSketchRoads, ReadsAsTheFirstRoadsUnitAndBothRoadNames) {
    setRoads({first, second});
    crossroad->setPosition(geometry::CPPointGeometry(5, 0));
    EXPECT_EQ(object->getFeatureCode(), features::kFeatureCodeCrossroad);
    EXPECT_EQ(text(&data::CPObject::getDisplayName, *object), u"Raciąż, Lipowa / Polna");
    EXPECT_EQ(text(&data::CPObject::getDescription, *object), u"Raciąż, Lipowa / Polna");
    EXPECT_EQ(text(&data::CPObject::getName, *object), u"Lipowa / Polna");
    // A buffer of 5 holds 4 characters and the terminator, never more.
    EXPECT_EQ(text(&data::CPObject::getDisplayName, *object, 5), u"Raci");
    EXPECT_EQ(text(&data::CPObject::getDescription, *object, 5), u"Raci");

    // The names are read once and kept.
    first->name = cache.addName(u"Akacjowa", false);
    // The display name read above already loaded both names, so Akacjowa does not show. A test
    // that changes a road's name or number must do so before the first text is read.
    EXPECT_EQ(text(&data::CPObject::getName, *object), u"Lipowa / Polna");
    char16_t name[16] = {};
    EXPECT_EQ(crossroad->getSecondRoadName(0, name, 16), S_OK);
    EXPECT_EQ(std::u16string(name), u"Polna");
    EXPECT_EQ(crossroad->getAdminUnitId(), idOf(commune));

    geometry::CPPOINT at{};
    ASSERT_EQ(crossroad->getPosition(&at), S_OK);
    EXPECT_EQ(at, (geometry::CPPOINT{5, 0}));
    EXPECT_EQ(crossroad->getPointGeometry(), crossroad->getGeometry()) << "one point, owned by the crossroad";
    base::CPArray<data::IDObject_t> ids;
    // The list starts with a foreign entry: size 2 below, not 3, shows that getRoadIds replaces
    // the content instead of adding to it.
    ids.add(7);
    ASSERT_EQ(crossroad->getRoadIds(ids), S_OK);
    ASSERT_EQ(ids.getSize(), 2u);
    EXPECT_EQ(ids[1], idOf(second));
    EXPECT_EQ(crossroad->getSelf().get(), static_cast<CPCrossroad*>(crossroad));
}

TEST_F(CrossroadsOfSketchRoads, OneRoadOrANamelessUnitLeaveTheirPlacesEmpty) {
    setRoads({first});
    EXPECT_EQ(text(&data::CPObject::getDisplayName, *object), u"Raciąż, Lipowa / ");
    CPSmartPtr<data::CPObject> other = create(features::kClassMemoryCrossroad, features::kFeatureCodeCrossroad);
    void* out = nullptr;
    ASSERT_EQ(other->queryInterface(features::kClassCrossroad, &out), S_OK);
    auto* bare = static_cast<CPMemoryCrossroadImplementation*>(static_cast<CPCrossroad*>(out));
    base::CPArray<data::IDObject_t> ids;
    // With Polna first, the unit is looked up on Polna alone. Lipowa's commune is not taken
    // instead, which leaves an empty place before the comma and a null unit id.
    ids.add(idOf(second));
    ids.add(idOf(first));
    bare->setRoadIds(ids);
    EXPECT_EQ(text(&data::CPObject::getDisplayName, *other), u", Polna / Lipowa") << "the second has no unit";
    EXPECT_EQ(bare->getAdminUnitId(), data::kNullObjectId);
}

TEST_F(CrossroadsOfSketchRoads, AnswersItsInterfacesAndBindsToNoRoad) {
    void* crossroadPart = nullptr;
    ASSERT_EQ(object->queryInterface(features::kClassCrossroad, &crossroadPart), S_OK);
    // Addresses are compared as well as result codes, because the object has several bases that
    // can lie at different offsets. A caller casts the void pointer straight to the type it asked
    // for, so the address of another base would be misread.
    const struct {
        std::uint16_t id;
        void* expected;
    } cases[] = {
        {data::kClassSpatialObject, static_cast<data::CPSpatialObject*>(static_cast<CPCrossroad*>(crossroad))},
        {features::kClassCrossroad, crossroadPart},
        {features::kClassMemoryCrossroad, crossroadPart},
        {features::kClassRoadInfo, static_cast<features::IPRoadInfo*>(crossroad)},
        {data::kClassMemoryObjectImplementation, static_cast<data::CPMemoryObjectImplementation*>(crossroad)},
        {data::kClassObjectImplementation, static_cast<data::CPMemoryObjectImplementation*>(crossroad)},
    };
    for (const auto& c : cases) {
        void* out = nullptr;
        EXPECT_EQ(object->queryInterface(c.id, &out), S_OK) << c.id;
        EXPECT_EQ(out, c.expected) << c.id;
    }
    // The non-null start value gives the null check below its meaning: queryInterface clears the
    // pointer when it refuses an id.
    void* out = &out;
    EXPECT_EQ(object->queryInterface(features::kClassMemoryXYFakeObject, &out), base::E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->getClass(), &CPCrossroad::CPCrossroadClass::instance());
    features::CPFCRoadEl element;
    EXPECT_EQ(crossroad->getNearestRoadElement(&element), base::E_FAIL);
    CPSmartPtr<data::CPObject> road;
    EXPECT_EQ(crossroad->getNearestRoad(&road), base::E_FAIL);
}

TEST(XYFakeObject, ShowsAsAPointAndKeepsItsLastText) {
    ScopedMemoryCache memory;
    ASSERT_EQ(features::registerRoadClasses(), S_OK);
    SketchRoadCache cache;
    auto* road = cache.addRoad({{0, 100}, {200, 100}});
    InstalledCache installed(cache);
    CPSmartPtr<data::CPObject> object = create(features::kClassMemoryXYFakeObject, features::kFeatureCodeXYFakeObject);
    ASSERT_TRUE(object);
    void* out = nullptr;
    ASSERT_EQ(object->queryInterface(features::kClassMemoryXYFakeObject, &out), S_OK);
    auto* fake = static_cast<CPMemoryXYFakeObjectImplementation*>(out);
    void* asInterface = nullptr;
    ASSERT_EQ(object->queryInterface(features::kClassXYFakeObject, &asInterface), S_OK);
    EXPECT_EQ(asInterface, static_cast<CPXYFakeObject*>(fake));
    EXPECT_EQ(object->queryInterface(data::kClassMemoryObjectImplementation, &out), S_OK);
    EXPECT_EQ(object->queryInterface(features::kClassRoadInfo, &out), S_OK);
    EXPECT_EQ(object->getClass(), &CPXYFakeObject::CPXYFakeObjectClass::instance());

    // The 'x' shows that a failed getText still writes a terminator, so the buffer reads as empty
    // text.
    char16_t buffer[32] = {u'x'};
    EXPECT_EQ(fake->getText(buffer, 32), base::E_FAIL);
    EXPECT_EQ(buffer[0], 0);
    base::ignoreResult(fake->setText(u"pierwszy"), "setup: the checks that follow see what it did");
    base::ignoreResult(fake->setText(u"drugi"), "setup: the checks that follow see what it did");
    ASSERT_EQ(fake->getText(buffer, 32), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"drugi");
    // The stored text is for getText only: getName still fails, and the display name and
    // description stay the fixed word Punkt.
    EXPECT_EQ(fake->getName(buffer, 32), base::E_FAIL);
    EXPECT_EQ(text(&data::CPObject::getDisplayName, *object), u"Punkt");
    EXPECT_EQ(text(&data::CPObject::getDescription, *object), u"Punkt");

    base::ignoreResult(fake->setPosition(geometry::CPPointGeometry(50, 40)),
                       "setup: the checks that follow see what it did");
    features::CPFCRoadEl element;
    // The road id is null until a search succeeds; the next call finds the road and stores its id
    // in the object.
    EXPECT_EQ(fake->getRoadId(), data::kNullObjectId);
    ASSERT_EQ(fake->getNearestRoadElement(&element), S_OK);
    EXPECT_EQ(fake->getRoadId(), idOf(road));
    EXPECT_EQ(element.getObjectRef().id.value, idOf(road));
    // The given point is not used: the binding is measured from the object's position.
    const base::SPDPoint elsewhere(150.0, 300.0);
    base::SPDPoint onRoad, reference;
    ASSERT_EQ(fake->getNearestRoadElementFrom(&elsewhere, &element, &onRoad, &reference), S_OK);
    // The road runs along y = 100, so its point nearest to the position (50, 40) is (50, 100).
    // Measured from elsewhere, x would be 150.
    EXPECT_EQ(onRoad.x, 50.0);
    EXPECT_EQ(onRoad.y, 100.0);
    EXPECT_EQ(reference.x, 50.0);
    EXPECT_EQ(reference.y, 40.0);
    base::ignoreResult(fake->setPosition(geometry::CPPointGeometry(0, 900000)),
                       "setup: the checks that follow see what it did");
    // The position is now 899900 away from the road, and the search fails although an earlier one
    // succeeded.
    EXPECT_EQ(fake->getNearestRoadElementFrom(&elsewhere, &element, &onRoad, &reference), base::E_FAIL);
}

TEST_F(CrossroadsOfSketchRoads, OnTheDeviceNamesItsRoadsByRouteAndBindsToTheNearestOfThem) {
    // SetUp has already run, so the roads and the crossroad exist before the flavour switches; the
    // device behaviour below is chosen when the calls are made.
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    // Only Lipowa gets a route number. Polna has none and falls back to its road name, so the two
    // halves of the text come from different sources.
    first->numbers.push_back(cache.addName(u"7", true));
    setRoads({first, second});
    crossroad->setPosition(geometry::CPPointGeometry(5, 0));
    const std::u16string route = std::u16string(kernel::translate(u"APP_ROUTE")) + u" 7";
    EXPECT_EQ(text(&data::CPObject::getName, *object), route + u" / Polna") << "route names, not road names";
    EXPECT_EQ(text(&data::CPObject::getDisplayName, *object), u"Raciąż, " + route + u" / Polna");

    void* part = nullptr;
    ASSERT_EQ(object->queryInterface(features::kClassRoadInfo, &part), S_OK);
    // In the device flavour the road info id leads to IPWholeRoadInfo, which hands out whole
    // CPRoad objects, while the interface test above gets IPRoadInfo for the same id. A caller
    // must know the flavour before it casts the void pointer.
    EXPECT_EQ(part, static_cast<features::IPWholeRoadInfo*>(crossroad));
    auto* binding = static_cast<features::IPWholeRoadInfo*>(part);
    CPSmartPtr<CPRoad> road;
    ASSERT_EQ(binding->getNearestRoadElement(&road), S_OK);
    // The position (5, 0) lies on both roads, and the first of the list is the answer.
    EXPECT_EQ(road.get(), static_cast<CPRoad*>(first));
    // The point is 1 away from Polna and 4 from Lipowa, so Polna is picked. It serves for that
    // choice only: the point on the road is the crossing (5, 0), not the foot (5, 4), and the
    // reference has the crossroad's x of 5, not 6.
    const geometry::SPFPoint nearSecond{6.0f, 4.0f};
    geometry::SPFPoint onRoad, reference;
    ASSERT_EQ(binding->getNearestRoadElementFrom(&nearSecond, &road, &onRoad, &reference), S_OK);
    EXPECT_EQ(road.get(), static_cast<CPRoad*>(second));
    EXPECT_EQ(onRoad.x, 5.0f) << "the crossing itself";
    EXPECT_EQ(onRoad.y, 0.0f);
    EXPECT_EQ(reference.x, 5.0f);

    base::CPArray<data::IDObject_t> ids;
    ids.add(idOf(first));
    // One id that cannot be fetched makes the whole search fail, though Lipowa is still in the
    // list. The failure also clears road, which held Polna from the call before.
    ids.add(4242);
    crossroad->setRoadIds(ids);
    EXPECT_EQ(binding->getNearestRoadElementFrom(&nearSecond, &road, &onRoad, &reference), base::E_FAIL)
        << "a road that cannot be fetched";
    EXPECT_FALSE(road);
    crossroad->setRoadIds(base::CPArray<data::IDObject_t>());
    EXPECT_EQ(binding->getNearestRoadElement(&road), base::E_FAIL);
}

TEST(XYFakeObject, OnTheDeviceBindsToTheNearestWholeRoadAndKeepsIt) {
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    ScopedMemoryCache memory;
    ASSERT_EQ(features::registerRoadClasses(), S_OK);
    SketchRoadCache cache;
    auto* road = cache.addWholeRoad({{0, 100}, {200, 100}});
    // From (50, 40) the first road is 60 away and this one 140. From the point elsewhere, (150,
    // -300), they are 400 and 200 away, so a search that used it would pick this road and fail the
    // checks.
    auto* other = cache.addWholeRoad({{0, -100}, {200, -100}});
    InstalledCache installed(cache);
    CPSmartPtr<data::CPObject> object = create(features::kClassMemoryXYFakeObject, features::kFeatureCodeXYFakeObject);
    ASSERT_TRUE(object);
    void* out = nullptr;
    ASSERT_EQ(object->queryInterface(features::kClassMemoryXYFakeObject, &out), S_OK);
    auto* fake = static_cast<CPMemoryXYFakeObjectImplementation*>(out);
    base::ignoreResult(fake->setPosition(geometry::CPPointGeometry(50, 40)),
                       "setup: the checks that follow see what it did");
    auto* binding = features::asWholeRoadInfo(object.get());
    ASSERT_EQ(binding, static_cast<features::IPWholeRoadInfo*>(fake));

    // The given point is not used: the binding is measured from the object's position.
    const geometry::SPFPoint elsewhere{150.0f, -300.0f};
    geometry::SPFPoint onRoad, reference;
    CPSmartPtr<CPRoad> found;
    ASSERT_EQ(binding->getNearestRoadElementFrom(&elsewhere, &found, &onRoad, &reference), S_OK);
    EXPECT_EQ(found.get(), static_cast<CPRoad*>(road));
    EXPECT_EQ(fake->getRoadId(), idOf(road));
    EXPECT_EQ(onRoad.x, 50.0f);
    EXPECT_EQ(onRoad.y, 100.0f);
    EXPECT_EQ(reference.y, 40.0f);
    // Once found, the road is kept, wherever the object moves.
    base::ignoreResult(fake->setPosition(geometry::CPPointGeometry(60, -90)),
                       "setup: the checks that follow see what it did");
    // At (60, -90) the other road is only 10 away and the stored one 190, yet the stored one is
    // answered.
    ASSERT_EQ(binding->getNearestRoadElement(&found), S_OK);
    EXPECT_EQ(found.get(), static_cast<CPRoad*>(road));
    ASSERT_EQ(binding->getNearestRoadElementFrom(&elsewhere, &found, &onRoad, &reference), S_OK);
    EXPECT_EQ(onRoad.y, 100.0f) << "the stored road's point nearest to the position";
    (void)other;

    // The failing case needs a fresh object, because the first one would answer with its stored
    // road however far away it lies.
    CPSmartPtr<data::CPObject> far = create(features::kClassMemoryXYFakeObject, features::kFeatureCodeXYFakeObject);
    ASSERT_EQ(far->queryInterface(features::kClassMemoryXYFakeObject, &out), S_OK);
    base::ignoreResult(
        static_cast<CPMemoryXYFakeObjectImplementation*>(out)->setPosition(geometry::CPPointGeometry(0, 900000)),
        "setup: the checks that follow see what it did");
    EXPECT_EQ(features::asWholeRoadInfo(far.get())->getNearestRoadElement(&found), base::E_FAIL);
    // The pointer still held a road from the calls above, so this shows that a failed search
    // resets it.
    EXPECT_FALSE(found);
}
