// How roads, road names and address points bind to whole roads in the
// device program, and the address texts that start with the settlement.

#include "config/flavour.h"
#include "features/address_point.h"
#include "features/kvdf_regular_road.h"
#include "features/road_search.h"
#include "road_sketch.h"

#include <gtest/gtest.h>

using namespace roadtest;
using features::CPRoad;
using features::IPWholeRoadInfo;
using geometry::SPFPoint;

namespace {

/// A street whose roads are given directly.
class SketchStreet : public SketchName {
public:
    SketchStreet(data::IDObject_t id, std::vector<SketchRoad*> roads)
        : SketchName(id, u"Lipowa", false), m_roads(std::move(roads)) {}
    // The list keeps the order given to the constructor. That order matters, because a street
    // asked without a point answers with its first road.
    HRESULT getRoads(features::CPObjectArray& list) override {
        for (SketchRoad* road : m_roads) list.add(CPSmartPtr<data::CPObject>(road));
        return S_OK;
    }

private:
    // These are plain pointers and keep nothing alive, so the roads must outlive the street. The
    // tests take them from the fixture's cache.
    std::vector<SketchRoad*> m_roads;
};

data::IDObject_t idOf(data::CPObject* object) {
    data::IDObject_t id = 0;
    object->getId(&id);
    return id;
}

// Taking the reading method as an argument lets one helper fetch both display names and
// descriptions. The result is cut to what fits in 128 characters, and it is empty if the method
// writes nothing.
std::u16string text(HRESULT (data::CPObject::*read)(char16_t*, unsigned), data::CPObject& object) {
    char16_t buffer[128] = {};
    base::ignoreResult((object.*read)(buffer, 128), "setup: the checks that follow see what it did");
    return buffer;
}

class WholeRoadBinding : public ::testing::Test {
protected:
    // Each test starts in the device flavour. A test that needs the other form nests a second
    // ScopedFlavour, which holds until its own scope ends.
    kernel::ScopedFlavour device{kernel::FlavourKind::device};
    SketchRoadCache cache;
};

}  // namespace

TEST_F(WholeRoadBinding, TheFlavourPicksTheFormThatTheRoadInfoQueryAnswers) {
    auto* road = cache.addWholeRoad({{0, 0}, {100, 0}});
    void* part = nullptr;
    ASSERT_EQ(road->queryInterface(features::kClassRoadInfo, &part), S_OK);
    // The same query id yields a different base of the road for each flavour. A caller must cast
    // the untyped result according to the flavour in force, or it would use the wrong interface.
    EXPECT_EQ(part, static_cast<IPWholeRoadInfo*>(road));
    kernel::ScopedFlavour pc(kernel::FlavourKind::pc);
    ASSERT_EQ(road->queryInterface(features::kClassRoadInfo, &part), S_OK);
    EXPECT_EQ(part, static_cast<features::IPRoadInfo*>(road));
    EXPECT_EQ(features::asWholeRoadInfo(road), nullptr);
}

TEST_F(WholeRoadBinding, ARoadIsItsOwnRoadUnlessItTakesNoPartInRouting) {
    auto* routable = cache.addWholeRoad({{0, 0}, {100, 0}});
    auto* footway = cache.addPlainRoad({{0, 10}, {100, 30}});  // not in the road layer
    // Clearing the attributes takes the footway out of routing, so it has to name another road
    // when asked for its nearest road element.
    footway->attributes = 0;
    InstalledCache installed(cache);
    CPSmartPtr<CPRoad> road;
    ASSERT_EQ(static_cast<IPWholeRoadInfo*>(routable)->getNearestRoadElement(&road), S_OK);
    EXPECT_EQ(road.get(), static_cast<CPRoad*>(routable));
    ASSERT_EQ(static_cast<IPWholeRoadInfo*>(footway)->getNearestRoadElement(&road), S_OK);
    // The middle of the footway's line is (50, 20), which lies 20 units from the routable road
    // along y = 0.
    EXPECT_EQ(road.get(), static_cast<CPRoad*>(routable)) << "the road nearest to the middle of its line";

    const SPFPoint from{40.0f, 25.0f};
    SPFPoint onRoad, reference;
    ASSERT_EQ(static_cast<IPWholeRoadInfo*>(footway)->getNearestRoadElementFrom(&from, &road, &onRoad, &reference),
              S_OK);
    EXPECT_EQ(road.get(), static_cast<CPRoad*>(footway)) << "measured from a point, a road is always its own";
    // The line starts at (0, 10) and runs by (100, 20). For the point (40, 25) the projection is
    // (40 * 100 + 15 * 20) / 10400 = 0.4135, which gives x = 41.35 and y = 10 + 8.27. Only this
    // foot is rounded; the reference returns the given point as it was.
    EXPECT_EQ(onRoad.x, 41.0f) << "the foot (41.35, 18.27) on the line, rounded";
    EXPECT_EQ(onRoad.y, 18.0f);
    EXPECT_EQ(reference.x, 40.0f);
    EXPECT_EQ(reference.y, 25.0f);
}

TEST_F(WholeRoadBinding, AStreetHandsTheQuestionToTheRoadThePointLiesOn) {
    auto* first = cache.addWholeRoad({{0, 0}, {100, 0}});
    auto* second = cache.addWholeRoad({{100, 0}, {100, 80}});
    SketchStreet street(cache.nextId(), {first, second});
    SketchStreet empty(cache.nextId(), {});
    InstalledCache installed(cache);
    CPSmartPtr<CPRoad> road;
    IPWholeRoadInfo& binding = street;
    ASSERT_EQ(binding.getNearestRoadElement(&road), S_OK);
    EXPECT_EQ(road.get(), static_cast<CPRoad*>(first));
    ASSERT_EQ(static_cast<IPWholeRoadInfo&>(empty).getNearestRoadElement(&road), S_OK);
    // A street without roads reports success with no road, so callers have to test the pointer as
    // well as the result. The road left from the call before must be cleared.
    EXPECT_FALSE(road);

    SPFPoint onRoad, reference;
    const SPFPoint onSecond{100.0f, 40.0f};
    ASSERT_EQ(binding.getNearestRoadElementFrom(&onSecond, &road, &onRoad, &reference), S_OK);
    EXPECT_EQ(road.get(), static_cast<CPRoad*>(second));
    EXPECT_EQ(reference.y, 40.0f);
    const SPFPoint beside{50.0f, 30.0f};
    // The point lies 30 units from the first road and 50 from the second. The street does not
    // settle for the nearer one: a point on none of its roads is a failure, and the road output is
    // emptied.
    EXPECT_EQ(binding.getNearestRoadElementFrom(&beside, &road, &onRoad, &reference), E_FAIL);
    EXPECT_FALSE(road);
    // No point: the first road, from the end of its line.
    const SPFPoint none{0.0f, 0.0f};
    // Coordinates of zero count as no point given, even though (0, 0) is also where the first road
    // starts. The reference therefore comes from the far end of that road, x = 100.
    ASSERT_EQ(binding.getNearestRoadElementFrom(&none, &road, &onRoad, &reference), S_OK);
    EXPECT_EQ(road.get(), static_cast<CPRoad*>(first));
    EXPECT_EQ(reference.x, 100.0f);
    // With a point argument the empty street fails, unlike the plain question above, which
    // succeeds without a road.
    EXPECT_EQ(static_cast<IPWholeRoadInfo&>(empty).getNearestRoadElementFrom(&none, &road, &onRoad, &reference),
              E_FAIL);
}

TEST_F(WholeRoadBinding, AnAddressPointBindsToItsRoadElseToTheNearestOne) {
    auto* own = cache.addWholeRoad({{0, 0}, {100, 0}});
    auto* other = cache.addWholeRoad({{0, 50}, {100, 50}});
    InstalledCache installed(cache);
    // This point lies 40 units from its own road and only 10 from the other, so the test can tell
    // a stored reference from a search. The second point has road id 0, meaning none, and has to
    // search.
    CPSmartPtr<data::CPObject> referenced(new SketchAddressPoint(cache.nextId(), {30, 40}, idOf(own), u"Lipowa", u"7"));
    CPSmartPtr<data::CPObject> bare(new SketchAddressPoint(cache.nextId(), {30, 5}, 0, u"Lipowa", u"9"));
    IPWholeRoadInfo* withRoad = features::asWholeRoadInfo(referenced.get());
    IPWholeRoadInfo* withoutRoad = features::asWholeRoadInfo(bare.get());
    ASSERT_NE(withRoad, nullptr);
    ASSERT_NE(withoutRoad, nullptr);

    CPSmartPtr<CPRoad> road;
    ASSERT_EQ(withRoad->getNearestRoadElement(&road), S_OK);
    EXPECT_EQ(road.get(), static_cast<CPRoad*>(own)) << "its own road, though another is nearer";
    ASSERT_EQ(withoutRoad->getNearestRoadElement(&road), S_OK);
    // Without a reference the search starts at the address point itself: (30, 5) is 5 units from
    // this road and 45 from the other.
    EXPECT_EQ(road.get(), static_cast<CPRoad*>(own));

    const SPFPoint from{70.0f, 60.0f};
    SPFPoint onRoad, reference;
    ASSERT_EQ(withRoad->getNearestRoadElementFrom(&from, &road, &onRoad, &reference), S_OK);
    EXPECT_EQ(road.get(), static_cast<CPRoad*>(own));
    // The foot of the address point (30, 40) on its road is (30, 0). Had the given point (70, 60)
    // been used, x would be 70.
    EXPECT_EQ(onRoad.x, 30.0f) << "measured from the point itself; the given one is not used";
    EXPECT_EQ(onRoad.y, 0.0f);
    EXPECT_EQ(reference.y, 40.0f);
    ASSERT_EQ(withoutRoad->getNearestRoadElementFrom(&from, &road, &onRoad, &reference), S_OK);
    // From (70, 60) the other road is 10 units away and this point's neighbour 60, so the answer
    // differs from the plain question above. Only the search uses the given point.
    EXPECT_EQ(road.get(), static_cast<CPRoad*>(other)) << "searched from the given point";
    EXPECT_EQ(onRoad.x, 70.0f);
    EXPECT_EQ(onRoad.y, 50.0f);
    EXPECT_EQ(reference.y, 5.0f) << "the reference is the address point";

    // A road id that cannot be resolved is an error and does not fall back to the search, unlike
    // an id of 0. The road from the previous call is cleared as well.
    CPSmartPtr<data::CPObject> lost(new SketchAddressPoint(cache.nextId(), {30, 5}, 4242, u"Lipowa", u"9"));
    EXPECT_EQ(features::asWholeRoadInfo(lost.get())->getNearestRoadElementFrom(&from, &road, &onRoad, &reference),
              E_FAIL);
    EXPECT_FALSE(road);
}

TEST_F(WholeRoadBinding, APlacedAddressPointWithoutARoadIsNotBound) {
    ScopedMemoryCache memory;
    ASSERT_EQ(features::registerRoadClasses(), S_OK);
    cache.addWholeRoad({{0, 0}, {100, 0}});
    InstalledCache installed(cache);
    data::CPObjectCache* manager = nullptr;
    base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
    CPSmartPtr<data::CPObject> object;
    ASSERT_EQ(manager->createObject(features::kClassMemoryAddressPoint, &object,
                                    features::kFeatureCodePlacedAddressPoint, nullptr),
              S_OK);
    // The pointer starts out filled, so the check below proves that the failing call empties it.
    CPSmartPtr<CPRoad> road(cache.wholeRoads[0]);
    IPWholeRoadInfo* binding = features::asWholeRoadInfo(object.get());
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->getNearestRoadElement(&road), features::kErrAddressPointWithoutRoad);
    EXPECT_FALSE(road);
    const SPFPoint from{1.0f, 1.0f};
    // The two position outputs may be null here, as the missing road is reported before either is
    // needed. A placed point gets this error of its own even though a road lies close by.
    EXPECT_EQ(binding->getNearestRoadElementFrom(&from, &road, nullptr, nullptr),
              features::kErrAddressPointWithoutRoad);
}

TEST_F(WholeRoadBinding, AddressTextsStartWithTheSettlementOfTheRoad) {
    auto* town = cache.addUnit(u"Gniezno", 8, {0, 0});
    auto* village = cache.addUnit(u"Bursztynów", 8, {0, 0}, town);
    // The road belongs to the lowest unit, yet the expected texts never name it. They climb from
    // Osiedle at level 9 to Bursztynów at level 8 and add that unit's parent, Gniezno, in
    // brackets.
    auto* part = cache.addUnit(u"Osiedle", 9, {0, 0}, village);
    auto* road = cache.addWholeRoad({{0, 0}, {100, 0}});
    road->unit = CPSmartPtr<features::CPAdminUnitAlike>(part);
    auto* lonely = cache.addWholeRoad({{0, 500}, {100, 500}});
    InstalledCache installed(cache);
    const data::IDObject_t roadId = idOf(road);
    // The rows cover the joins between the parts. With a street, a comma follows the settlement;
    // without one, the number follows after a space and the description leaves it out. Extra text
    // stands in brackets in the name but on a line of its own in the description. The last road
    // has no unit, so both flavours give the same name.
    const struct {
        data::IDObject_t road;
        std::u16string street, number, extra;
        std::u16string pcName, deviceName, deviceDescription;
    } cases[] = {
        {roadId, u"Lipowa", u"7", u"tył", u"Lipowa 7 (tył)", u"Bursztynów (Gniezno), Lipowa 7 (tył)",
         u"Bursztynów (Gniezno)\r\nLipowa 7\r\ntył"},
        {roadId, u"", u"7", u"", u"7", u"Bursztynów (Gniezno) 7", u"Bursztynów (Gniezno)"},
        {idOf(lonely), u"Lipowa", u"7", u"", u"Lipowa 7", u"Lipowa 7", u"Lipowa 7"},
    };
    for (const auto& c : cases) {
        CPSmartPtr<data::CPObject> point(
            new SketchAddressPoint(cache.nextId(), {5, 5}, c.road, c.street, c.number, c.extra));
        EXPECT_EQ(text(&data::CPObject::getDisplayName, *point), c.deviceName);
        EXPECT_EQ(text(&data::CPObject::getDescription, *point), c.deviceDescription);
        // The PC flavour lasts only to the end of this pass, so the next case is again read in the
        // device flavour first. On the PC the name leaves out the settlement.
        kernel::ScopedFlavour pc(kernel::FlavourKind::pc);
        EXPECT_EQ(text(&data::CPObject::getDisplayName, *point), c.pcName);
    }
}
