// The device program's reverse geocoder over sketch roads, address points,
// settlements and communes.

#include "config/flavour.h"
#include "config/translation.h"
#include "features/anty_geocoder.h"
#include "features/crossroad.h"
#include "features/kvdf_regular_road.h"
#include "geometry/calculator/geom_calculator.h"
#include "road_sketch.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace roadtest;
using features::CPDeviceAntyGeocoder;

namespace {

data::IDObject_t idOf(data::CPObject* object) {
    data::IDObject_t id = 0;
    object->getId(&id);
    return id;
}

// A CPString can have no text pointer, and building a std::u16string from null is undefined, so
// that case becomes an empty string. A comparison with u"" therefore accepts both a missing and an
// empty text.
std::u16string str(const base::CPString& text) { return text.getTextPtr() ? text.getTextPtr() : u""; }

// Members are built in the order written and destroyed in reverse, so the device flavour is in
// force before the geocoder is constructed and until after it is gone. The installed cache
// likewise ends after the geocoder and before the sketch cache it was given.
class DeviceGeocoder : public ::testing::Test {
protected:
    void SetUp() override {
        geometry::registerGeometryCalculator();
        ASSERT_EQ(features::registerRoadClasses(), S_OK);
        // Both units sit at (5000, 5000), far from the roads near the origin. When they appear in
        // an answer there, they were reached through a road's unit or a parent, not by being close
        // to the point.
        commune = cache.addUnit(u"Raciąż", 4, {5000, 5000});
        settlement = cache.addUnit(u"Bursztynów", 8, {5000, 5000}, commune);
        installed.emplace(cache);
    }
    /// A road of the layer, named or not, in the settlement or in none.
    SketchRoad* road(std::vector<CPPOINT> points, const char16_t* name, bool inSettlement = true) {
        SketchRoad* r = cache.addWholeRoad(std::move(points));
        if (name != nullptr) r->name = cache.addName(name, false);
        // A road that skips this step has no unit, and its answer then carries an empty settlement
        // name.
        if (inSettlement) r->unit = CPSmartPtr<features::CPAdminUnitAlike>(settlement);
        return r;
    }
    // Passes 0 as the scale. The stop-radius test calls the geocoder directly because it needs
    // other values there.
    int geocode(int x, int y, int exact = 0, int fullSearch = 0) {
        return geocoder.geocode(x, y, exact, fullSearch, 0);
    }

    kernel::ScopedFlavour device{kernel::FlavourKind::device};
    ScopedMemoryCache memory;
    SketchRoadCache cache;
    SketchUnit* commune = nullptr;
    SketchUnit* settlement = nullptr;
    std::optional<InstalledCache> installed;
    CPDeviceAntyGeocoder geocoder;
};

}  // namespace

TEST_F(DeviceGeocoder, TheProgramsFlavourMakesItsGeocoder) {
    std::unique_ptr<features::IPAntyGeocoder> made(features::newAntyGeocoder());
    EXPECT_NE(dynamic_cast<CPDeviceAntyGeocoder*>(made.get()), nullptr);
    // This nested scope takes over from the fixture's device flavour until the test ends, so the
    // same factory call must now give a different class.
    kernel::ScopedFlavour pc(kernel::FlavourKind::pc);
    std::unique_ptr<features::IPAntyGeocoder> other(features::newAntyGeocoder());
    EXPECT_EQ(dynamic_cast<CPDeviceAntyGeocoder*>(other.get()), nullptr);
}

TEST_F(DeviceGeocoder, AnAddressPointAnswersWithTheUnitsOfItsRoad) {
    SketchRoad* lipowa = road({{0, 0}, {100, 0}}, u"Lipowa");
    // The address point carries the street's text but only the id of its road. The settlement and
    // commune in the answer have to be found by following that id to the road's unit.
    auto* point = new SketchAddressPoint(cache.nextId(), {50, 20}, idOf(lipowa), u"Lipowa", u"7");
    cache.addOther(point, {50, 20});
    cache.addOther(new SketchAddressPoint(cache.nextId(), {50, 45}, idOf(lipowa), u"Lipowa", u"9"), {50, 45});
    geocoder.geocodeAt(50, 0, 0);
    EXPECT_EQ(str(geocoder.getDescriptionText()), u"Bursztynów, Lipowa 7");
    EXPECT_EQ(geocode(50, 0), features::kGeocodeHouseNumber) << "an address point comes before the nearer road";
    EXPECT_EQ(str(geocoder.getFoundStreet()), u"Lipowa");
    EXPECT_EQ(str(geocoder.getFoundHouseNumber()), u"7");
    EXPECT_EQ(str(geocoder.getSettlementName()), u"Bursztynów");
    EXPECT_EQ(str(geocoder.getAdminName4()), u"Raciąż");
    data::IDObject_t result = 0;
    geocoder.getResultId(&result);
    EXPECT_EQ(result, idOf(point));
    EXPECT_DOUBLE_EQ(geocoder.getDistanceMeters(), 20.0);
    EXPECT_EQ(geocoder.getAnswerCodePage(), 1250);
    // From (50, 60), number 9 is 15 m away and number 7 is 40 m. From (50, -25) they are 70 m and
    // 45 m away, both past the limit, while the road at 25 m is still in reach.
    EXPECT_EQ(geocode(50, 60), features::kGeocodeHouseNumber);
    EXPECT_EQ(str(geocoder.getFoundHouseNumber()), u"9") << "the nearer of the two";
    EXPECT_EQ(geocode(50, -25), features::kGeocodeRoad) << "no address point within 30 m";
}

TEST_F(DeviceGeocoder, NamedRoadsComeBeforeNearerUnnamedOnesUnlessExactIsAsked) {
    SketchRoad* unnamed = road({{0, 3}, {100, 3}}, nullptr);
    road({{0, 25}, {100, 25}}, u"Polna");
    EXPECT_EQ(geocode(50, 0), features::kGeocodeRoad);
    EXPECT_EQ(str(geocoder.getFoundStreet()), u"Polna");
    EXPECT_DOUBLE_EQ(geocoder.getDistanceMeters(), 25.0);
    // With exact set, distance alone decides: the unnamed road at 3 m beats Polna at 25 m. Its
    // missing name is replaced by a translated placeholder, so a non-empty street does not prove
    // that the road has a name.
    EXPECT_EQ(geocode(50, 0, 1), features::kGeocodeRoad);
    EXPECT_EQ(str(geocoder.getFoundStreet()), kernel::translate(u"APP_ROUTE_WO_NAME"));
    data::IDObject_t result = 0;
    geocoder.getResultId(&result);
    EXPECT_EQ(result, idOf(unnamed));
    EXPECT_EQ(geocoder.getDistanceMeters(), 0.0) << "a road within 5 m counts as on the point";
    EXPECT_EQ(str(geocoder.getSettlementName()), u"Bursztynów");
}

TEST_F(DeviceGeocoder, WithoutARoadUnitTheSettlementOrTheCommuneAnswers) {
    auto* area = new SketchSettlement(cache.nextId(), u"Kiełbówko", 0, 0, 100);
    area->parent = commune;
    cache.addOther(area, {50, 50});  // the region reaches the area's middle
    road({{0, 40}, {100, 40}}, u"Polna", false);
    // The road is 10 m away and has no unit. Without the full search the settlement around the
    // point is not consulted, so its name stays empty even though the point lies at its middle.
    EXPECT_EQ(geocode(50, 50), features::kGeocodeRoad) << "the road answers alone";
    EXPECT_EQ(str(geocoder.getSettlementName()), u"");
    EXPECT_EQ(geocode(50, 50, 0, 1), features::kGeocodeRoad) << "with the full search, a road and its settlement";
    EXPECT_EQ(str(geocoder.getFoundStreet()), u"Polna");
    EXPECT_EQ(str(geocoder.getSettlementName()), u"Kiełbówko");
    EXPECT_EQ(str(geocoder.getAdminName4()), u"Raciąż");
    data::IDObject_t result = 0;
    geocoder.getResultId(&result);
    // In the combined answer the result id belongs to the settlement, not to the road whose name
    // is in the found street.
    EXPECT_EQ(result, idOf(area));

    // Far from every road.
    cache.addOther(new SketchSettlement(cache.nextId(), u"Lipa", 9000, 9000, 100), {9050, 9050});
    cache.addOther(cache.addUnit(u"Gmina Lipa", 4, {9500, 9500}), {9500, 9500});
    EXPECT_EQ(geocode(9050, 9050), features::kGeocodeSettlement);
    EXPECT_EQ(str(geocoder.getSettlementName()), u"Lipa");
    // The point is about 14 m from the commune's position and over 600 m from the middle of Lipa.
    // The empty settlement name below also shows that Lipa from the previous query does not
    // linger.
    EXPECT_EQ(geocode(9510, 9490), features::kGeocodeCommune);
    EXPECT_EQ(str(geocoder.getAdminName4()), u"Gmina Lipa");
    EXPECT_EQ(str(geocoder.getSettlementName()), u"");
}

TEST_F(DeviceGeocoder, NothingNearIsKeptAsABarePositionUnlessExactIsAsked) {
    road({{0, 0}, {100, 0}}, u"Lipowa");
    // The road is 500 m away. An exact query reports that nothing was found, while the plain one
    // makes an object for the position and gives its id as the result.
    EXPECT_EQ(geocode(50, 500, 1), features::kGeocodeNone);
    EXPECT_EQ(geocode(50, 500), features::kGeocodePosition);
    data::IDObject_t result = 0;
    geocoder.getResultId(&result);
    data::CPObjectCache* manager = nullptr;
    base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
    CPSmartPtr<data::CPObject> kept;
    // The id must resolve through the shared object cache, so the position object has to be stored
    // there and not just held inside the geocoder.
    ASSERT_EQ(manager->getObject(&result, &kept), S_OK);
    EXPECT_EQ(kept->getFeatureCode(), features::kFeatureCodeXYFakeObject);
    void* part = nullptr;
    ASSERT_EQ(kept->queryInterface(features::kClassMemoryXYFakeObject, &part), S_OK);
    CPPOINT at{};
    ASSERT_EQ(static_cast<features::CPMemoryXYFakeObjectImplementation*>(part)->getPosition(&at), S_OK);
    EXPECT_EQ(at, (CPPOINT{50, 500}));
}

TEST_F(DeviceGeocoder, AScaleWithAStopRadiusAnswersNothingAtOnce) {
    road({{0, 0}, {100, 0}}, u"Lipowa");
    geocoder.parseStopRadii(u"100@10000");
    // The scale 20000 lies above the 10000 in the parsed setting and 5000 below it. At the larger
    // scale the query ends with no street, although the road runs right through the point.
    EXPECT_EQ(geocoder.geocode(50, 0, 0, 0, 20000), features::kGeocodeNothing);
    EXPECT_EQ(str(geocoder.getFoundStreet()), u"");
    EXPECT_EQ(geocoder.geocode(50, 0, 0, 0, 5000), features::kGeocodeRoad);
    EXPECT_FLOAT_EQ(geocoder.m_stopRadius, 0.5f);
}

TEST_F(DeviceGeocoder, TheTrafficNameQuestionChangesNothing) {
    road({{0, 0}, {100, 0}}, u"Lipowa");
    geocoder.m_mode = 0;
    geocoder.describe(50, 0, 0);
    // Kept as a copy, because the next call works on the same geocoder. The second point differs
    // from the first, so a query that did run would show up in m_pointX.
    const std::u16string found = str(geocoder.getDescriptionText());
    ASSERT_NE(found.find(u"Lipowa"), std::u16string::npos);
    geocoder.m_mode = 4;
    geocoder.describe(5000, 5000, 0);
    EXPECT_EQ(str(geocoder.getDescriptionText()), found);
    EXPECT_EQ(geocoder.m_pointX, 50);
}

TEST_F(DeviceGeocoder, TheRoadDiagnosticPrintsTheRoadAndItsLinks) {
    SketchRoad* lipowa = road({{0, 0}, {100, 0}}, u"Lipowa");
    lipowa->numbers.push_back(cache.addName(u"7", true));
    TableGraph graph;
    // The graph is installed while still empty and filled further down. The second describe call
    // sees those links, so the installed graph must refer to this object, which has to outlive it.
    InstalledGraph installedGraph(graph);
    geocoder.m_mode = 1;
    geocoder.describe(40, 30, 0);
    EXPECT_EQ(str(geocoder.getDescriptionText()), u"Link not found") << "no link carries the road";
    EXPECT_EQ(geocoder.m_pointX, 40);
    // The asked point (40, 30) is moved onto the road, which runs along y = 0, giving (40, 0).
    EXPECT_EQ(geocoder.m_pointY, 0);

    const data::IDObject_t id = idOf(lipowa);
    // The road gets three links: 2 as its first, then 3 and 0. Link 0 is counted in "links:3" but
    // printed as invalid. The node numbers are twice the link number and one more: 4 and 5 for
    // link 2, 6 and 7 for link 3.
    graph.firstLinks[id] = 2;
    graph.objectLinks[id] = {3, 0};
    graph.setLink(2, 1, 3, true);
    graph.setLink(3, 0, 5);
    geocoder.describe(40, 30, 0);
    base::CPString line;
    line.format(
        u"x:40,y:0,RoadID:%u (,7,Lipowa), disc:0, segment type:0,isRoutable 1, isPartOfDualCway 0, n2c: 1, "
        u"toll: 0, calcClass: 3, FC:0, links:3",
        id);
    EXPECT_EQ(str(geocoder.getDescriptionText()), str(line));
    EXPECT_EQ(str(geocoder.getDetails()),
              u"\r\n\r\n" + str(line) +
                  u"\r\nlink 0: (0.4)->2->(0.5), from closed:1, to closed:1, isRoutable:1, calcClass:3"
                  u"\r\nlink 1: (0.6)->3->(0.7), from closed:0, to closed:0, isRoutable:1, calcClass:5"
                  u"\r\nlink 2:INVALID_ID_LINKGLOBAL");
    geocoder.m_mode = 4;
    geocoder.describe(0, 0, 0);
    EXPECT_EQ(str(geocoder.getDescriptionText()), str(line)) << "the device has no traffic-name question";
}

TEST_F(DeviceGeocoder, AnUnnamedRoadOnThePointReplacesAFartherUnnamedOne) {
    road({{0, 20}, {100, 20}}, nullptr);  // met first
    SketchRoad* onPoint = road({{0, 2}, {100, 2}}, nullptr);
    // At 2 m the second road is within the 5 m that counts as on the point, so it displaces the
    // one at 20 m that was met earlier. Polna at 28 m then wins over both, because the query is
    // not exact.
    ASSERT_EQ(geocode(50, 0), features::kGeocodeRoad);
    data::IDObject_t result = 0;
    geocoder.getResultId(&result);
    EXPECT_EQ(result, idOf(onPoint));
    road({{0, 28}, {100, 28}}, u"Polna");
    ASSERT_EQ(geocode(50, 0), features::kGeocodeRoad);
    EXPECT_EQ(str(geocoder.getFoundStreet()), u"Polna") << "a named road still comes first";
}
