/*
 * Tests the reverse geocoder, which turns a map point into the nearest road or house number and
 * describes it in text, together with its stop radius settings and the search object it can leave
 * in memory. The search tests build a SketchRoadCache, install it for the scope, run the geocoder
 * and read the outcome through its getters. geocode searches directly, while describe chooses its
 * work by m_mode. The settings tests use no roads; those that load or store a table do so in a
 * temporary registry.
 */
#include "features/anty_geocoder.h"
#include "base/io/registry.h"
#include "data/memory_cache.h"
#include "features/fake_search_object.h"
#include "features/traffic_names.h"
#include "road_sketch.h"
#include "support/scoped_registry_file.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace roadtest;
using features::CPAntyGeocoder;

namespace {

// A null text pointer becomes an empty string, because std::u16string must not be built from null.
std::u16string str(const base::CPString& text) { return text.getTextPtr() ? text.getTextPtr() : u""; }

std::u16string numbered(const char16_t* prefix, int n) {
    std::u16string text(prefix);
    for (char c : std::to_string(n)) text += static_cast<char16_t>(c);
    return text;
}

}  // namespace

TEST(ReverseGeocoder, NamesTheNearestRoadAsLookingAtEveryRoadDoes) {
    SketchRoadCache cache;
    buildRandomTown(cache, 600, 10000, 3);
    int n = 0;
    for (auto* road : cache.roads) {
        for (auto& element : road->elements) element.name = numbered(u"Ulica ", n++);
    }
    InstalledCache installed(cache);
    CPAntyGeocoder geocoder;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> coordinate(0, 10000);
    int compared = 0;
    for (int i = 0; i < 400; ++i) {
        const int x = coordinate(random), y = coordinate(random);
        double expected = 0;
        int element = -1;
        const int best = bruteForceNearest(cache.roads, x, y, &expected, &element);
        // Points whose nearest road is over 400 away are left out. The final check for more than
        // 300 comparisons keeps the test from passing with hardly anything compared.
        if (expected > 400) continue;
        ++compared;
        ASSERT_EQ(geocoder.geocode(x, y, 0, 0, 0), features::kGeocodeRoad) << x << "," << y;
        const std::u16string found = str(geocoder.getFoundStreet());
        const std::u16string wanted = cache.roads[best]->elements[element].name;
        if (found != wanted) {
            // Only a near tie may go either way.
            double other = 1e300;
            for (auto* road : cache.roads) {
                for (int e = 0; e < road->getElementCount(); ++e) {
                    if (road->elements[e].name == found) other = lineDistance(x, y, road->elementPoints(e));
                }
            }
            EXPECT_NEAR(other, expected, 1e-3 * (1 + expected)) << x << "," << y;
        }
        EXPECT_EQ(str(geocoder.getDescriptionText()), u", " + found);
        EXPECT_EQ(geocoder.m_pointX, x);
    }
    EXPECT_GT(compared, 300);
}

TEST(ReverseGeocoder, FarFromEveryRoadFindsNothing) {
    SketchRoadCache cache;
    cache.addRoad({{0, 0}, {100, 0}});
    InstalledCache installed(cache);
    CPAntyGeocoder geocoder;
    // Both coordinates are near the limits of a 32-bit int, and the square of one is 4e18, which
    // needs a wider type.
    EXPECT_EQ(geocoder.geocode(2000000000, -2000000000, 1, 0, 0), features::kGeocodeNothing);
    EXPECT_EQ(str(geocoder.getDescriptionText()), u"");
    EXPECT_EQ(geocoder.geocode(0, 700, 0, 0, 0), features::kGeocodeNothing);
    data::IDObject_t id = 1;
    geocoder.getResultId(&id);
    EXPECT_EQ(id, data::kNullObjectId);
}

TEST(ReverseGeocoder, RoadTextsFromNameNumberOrNeither) {
    SketchRoadCache cache;
    auto* road = cache.addRoad({{0, 0}, {100, 0}, {200, 0}, {300, 0}});
    // Makes each segment an element of its own, so x 50, 150 and 250 fall on elements 0, 1 and 2.
    road->splitBySegment();
    road->elements[0].name = u"Lipowa";
    road->elements[1].numbers = {u"7", u"E77"};
    InstalledCache installed(cache);
    CPAntyGeocoder geocoder;
    struct Case {
        int x;
        std::u16string street;
    } cases[] = {{50, u"Lipowa"}, {150, u"Droga nr 7"}, {250, u"Droga bez nazwy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(geocoder.geocode(c.x, 10, 0, 0, 0), features::kGeocodeRoad);
        EXPECT_EQ(str(geocoder.getFoundStreet()), c.street);
    }
}

TEST(ReverseGeocoder, HouseNumbersAndRoadsShareOneBestDistance) {
    // One geocoder serves both blocks, so the empty house number at the end also shows that "12"
    // from the first search was cleared.
    CPAntyGeocoder geocoder;
    {
        // A house number 20 m away counts when no road element nearer than it came first.
        SketchRoadCache cache;
        auto* street = cache.addRoad({{-100, 20}, {100, 20}});
        street->elements[0].name = u"Lipowa";
        street->elements[0].addresses = {{{0, 20}, u"Lipowa", u"12"}};
        // This road is only 2 away and the house number 20, yet the number is the answer: the
        // order in which candidates are met counts as well as their distance.
        auto* near = cache.addRoad({{-100, -2}, {100, -2}});
        near->elements[0].name = u"Polna";
        InstalledCache installed(cache);
        EXPECT_EQ(geocoder.geocode(0, 0, 0, 0, 0), features::kGeocodeHouseNumber);
        EXPECT_EQ(str(geocoder.getFoundStreet()), u"Lipowa");
        EXPECT_EQ(str(geocoder.getFoundHouseNumber()), u"12");
    }
    {
        // Met after a road element 2 m away (in the same region), the house number is not taken.
        SketchRoadCache cache;
        auto* first = cache.addRoad({{900, 998}, {1100, 998}});
        first->elements[0].name = u"Polna";
        auto* later = cache.addRoad({{900, 1020}, {1100, 1020}});
        later->elements[0].addresses = {{{1000, 1020}, u"Lipowa", u"12"}};
        InstalledCache installed(cache);
        // Polna at distance 2 is already the best when the number at distance 20 comes up, so the
        // number does not replace it.
        EXPECT_EQ(geocoder.geocode(1000, 1000, 0, 0, 0), features::kGeocodeRoad);
        EXPECT_EQ(str(geocoder.getFoundStreet()), u"Polna");
        EXPECT_EQ(str(geocoder.getFoundHouseNumber()), u"");
    }
}

TEST(ReverseGeocoder, ExactStopsAtAHouseNumberCloserThanFiveMetres) {
    SketchRoadCache cache;
    auto* street = cache.addRoad({{-100, 0}, {100, 0}});
    street->splitBySegment();
    // The farther number is listed first so that the two searches differ. With the third argument
    // 1 the search ends at "3", whose distance 3 is under the limit of 5; with 0 it goes on to "1"
    // at distance 1.
    street->elements[0].addresses = {{{3, 0}, u"Lipowa", u"3"}, {{1, 0}, u"Lipowa", u"1"}};
    InstalledCache installed(cache);
    CPAntyGeocoder geocoder;
    EXPECT_EQ(geocoder.geocode(0, 0, 1, 0, 0), features::kGeocodeHouseNumber);
    EXPECT_EQ(str(geocoder.getFoundHouseNumber()), u"3");
    EXPECT_EQ(geocoder.geocode(0, 0, 0, 0, 0), features::kGeocodeHouseNumber);
    EXPECT_EQ(str(geocoder.getFoundHouseNumber()), u"1");
    // Of two at the same distance the later wins; one outside the 30 m square never counts.
    street->elements[0].addresses = {{{2, 0}, u"Lipowa", u"2a"}, {{-2, 0}, u"Lipowa", u"2b"}, {{0, 31}, u"X", u"0"}};
    EXPECT_EQ(geocoder.geocode(0, 0, 0, 0, 0), features::kGeocodeHouseNumber);
    EXPECT_EQ(str(geocoder.getFoundHouseNumber()), u"2b");
}

TEST(ReverseGeocoder, DescribesSettlementStreetAndNumberWithTheUnitsAbove) {
    SketchRoadCache cache;
    // Levels 2, 3, 4 and 8 form one chain of parents, which the numbered name getters climb from
    // the road's unit up to the unit of their level.
    auto* voivodeship = cache.addUnit(u"Mazowieckie", 2, {5000, 5000});
    auto* county = cache.addUnit(u"Płoński", 3, {5000, 5000}, voivodeship);
    auto* commune = cache.addUnit(u"Raciąż", 4, {5000, 5000}, county);
    auto* town = cache.addUnit(u"Kiełbówko", 8, {5000, 5000}, commune);
    auto* street = cache.addRoad({{4900, 5000}, {5100, 5000}});
    street->elements[0].name = u"Lipowa";
    street->elements[0].unit = town;
    street->elements[0].addresses = {{{5000, 5002}, u"Lipowa", u"7"}};
    auto* lane = cache.addRoad({{4900, 5200}, {5100, 5200}});
    lane->elements[0].unit = town;
    InstalledCache installed(cache);
    CPAntyGeocoder geocoder;
    // The number is 2 away while its own street passes through the point at distance 0, and the
    // number is still preferred.
    EXPECT_EQ(geocoder.geocode(5000, 5000, 0, 0, 0), features::kGeocodeHouseNumber);
    EXPECT_EQ(str(geocoder.getDescriptionText()), u"Kiełbówko, Lipowa 7");
    EXPECT_EQ(str(geocoder.getSettlementName()), u"Kiełbówko");
    EXPECT_EQ(str(geocoder.getAdminName4()), u"Raciąż");
    EXPECT_EQ(str(geocoder.getAdminName3()), u"Płoński");
    EXPECT_EQ(str(geocoder.getAdminName2()), u"Mazowieckie");
    // The lane is 10 away and number 7 is out of reach, so a road is found. It has a unit but no
    // name, hence the fallback text after the settlement.
    EXPECT_EQ(geocoder.geocode(5000, 5190, 0, 0, 0), features::kGeocodeRoad);
    EXPECT_EQ(str(geocoder.getDescriptionText()), u"Kiełbówko, Droga bez nazwy");
}

TEST(ReverseGeocoder, WithoutASettlementStartsWithTheUnitsDisplayNameAndSurvivesACircleOfParents) {
    SketchRoadCache cache;
    auto* commune = cache.addUnit(u"Raciąż", 4, {0, 0});
    commune->parent = commune;  // damaged data: the unit is its own parent
    auto* road = cache.addRoad({{-50, 10}, {50, 10}});
    road->elements[0].name = u"Polna";
    InstalledCache installed(cache);
    CPAntyGeocoder geocoder;
    // The road carries no unit, so the place comes from the commune lying at the query point. The
    // climb from there meets the same unit again and must still end.
    EXPECT_EQ(geocoder.geocode(0, 0, 0, 0, 0), features::kGeocodeRoad);
    EXPECT_EQ(str(geocoder.getDescriptionText()), u"Gmina Raciąż, Polna");
    EXPECT_EQ(str(geocoder.getAdminName4()), u"Raciąż");
    commune->parent = nullptr;  // the fixture's own cycle of references
}

TEST(ReverseGeocoder, DescribeFollowsTheModeAndLeavesOthersAlone) {
    SketchRoadCache cache;
    auto* road = cache.addRoad({{0, 0}, {100, 0}});
    road->elements[0].name = u"Polna";
    InstalledCache installed(cache);
    CPAntyGeocoder geocoder;
    geocoder.m_mode = 0;
    geocoder.describe(50, 5, 0);
    EXPECT_EQ(str(geocoder.getDescriptionText()), u", Polna");
    // A mode that describe does not handle leaves the earlier text alone. The point is far from
    // the road, so a search would have changed the text.
    geocoder.m_mode = 5;
    geocoder.describe(5000, 5000, 0);
    EXPECT_EQ(str(geocoder.getDescriptionText()), u", Polna");
    geocoder.m_mode = 1;
    geocoder.describe(50, 5, 0);
    EXPECT_EQ(geocoder.m_pointX, 50);
    EXPECT_EQ(geocoder.m_pointY, 0);
}

namespace {

/// A registry of its own in a temporary folder and one metre per map unit,
/// for one scope; the registry file and the scale found at entry come back.
class ScopedGeocoderSettings {
public:
    ScopedGeocoderSettings() {
        base::ignoreResult(data::getObjectCache(&m_manager), "setup: the checks that follow see what it did");
        m_savedMetresPerUnit = m_manager->getStoredMetresPerUnit();
        // At one metre per unit the table's radii can be compared as they are.
        m_manager->setStoredMetresPerUnit(1.0);
    }
    // Runs before the members are destroyed, so the scale is put back while the temporary registry
    // is still in place.
    ~ScopedGeocoderSettings() { m_manager->setStoredMetresPerUnit(m_savedMetresPerUnit); }

private:
    testsupport::TempFolder m_folder;
    // Must stay below m_folder: it needs the folder's path when built, and reverse destruction
    // lets go of the registry file before the folder.
    testsupport::ScopedRegistryFile m_registry{m_folder / "registry"};
    data::CPObjectCache* m_manager = nullptr;
    double m_savedMetresPerUnit = 0.0;
};

}  // namespace

TEST(GeocoderSettings, StopRadiusBetweenTheTableEntries) {
    ScopedGeocoderSettings settings;
    CPAntyGeocoder geocoder;
    geocoder.loadSettings();
    ASSERT_EQ(geocoder.getStopRadiusTable().size(), 2u);
    // The table holds 100 at scale 10000 and 500000 at 50000000, with a straight line between
    // them: 20000 gives 100 + 10000 * 499900 / 49990000 = 200. Below the first entry the radius is
    // 0, and beyond the last it stays at that entry's value.
    struct Case {
        int scale;
        double metres;
    } cases[] = {{5000, 0}, {10000, 100}, {20000, 200}, {60000, 600}, {50000000, 500000}, {90000000, 500000}};
    for (const auto& c : cases) EXPECT_NEAR(geocoder.getStopRadius(c.scale), c.metres, 0.5) << c.scale;

    // The defaults were written back and read by the next geocoder.
    CPAntyGeocoder next;
    next.loadSettings();
    ASSERT_EQ(next.getStopRadiusTable().size(), 2u);
    EXPECT_EQ(next.getStopRadiusTable()[1].threshold, 50000000);
    EXPECT_FLOAT_EQ(next.getStopRadiusTable()[1].radius, 500000.0f);
}

TEST(GeocoderSettings, TheDeviceReadsItsOwnKeyAndTakesOverTheFormerOneOnce) {
    ScopedGeocoderSettings settings;
    // Opens the registry afresh on each call, so it sees what was really stored and not a table
    // held by a geocoder. A missing key and a missing value both give "(none)".
    const auto stored = [](const char16_t* key) {
        base::CPRegistryEx registry(base::kHKeyCurrentUser);
        base::CPString value;
        if (base::failed(registry.open(base::kHKeyCurrentUser, key)) ||
            base::failed(registry.readString(value, u"IntStopRadius")))
            return std::u16string(u"(none)");
        return str(value);
    };
    {
        base::CPRegistryEx former(base::kHKeyCurrentUser, u"Wendar Professional\\Geocoder");
        // An entry reads radius@scale, so this is 40 at 5000 and 900 at 200000.
        ASSERT_TRUE(base::succeeded(former.writeString(u"40@5000,900@200000", u"IntStopRadius")));
    }
    features::CPDeviceAntyGeocoder device;
    EXPECT_EQ(str(base::CPString(device.getSettingsKey())), u"Wendar\\Geocoder");
    device.loadSettings();
    ASSERT_EQ(device.getStopRadiusTable().size(), 2u) << "the table written before is not lost";
    EXPECT_EQ(device.getStopRadiusTable()[1].threshold, 200000);
    EXPECT_EQ(stored(u"Wendar\\Geocoder"), u"40@5000,900@200000");

    // From then on the device's key holds the table, whatever the former key says.
    {
        base::CPRegistryEx former(base::kHKeyCurrentUser, u"Wendar Professional\\Geocoder");
        ASSERT_TRUE(base::succeeded(former.writeString(u"1@1", u"IntStopRadius")));
    }
    features::CPDeviceAntyGeocoder next;
    next.loadSettings();
    ASSERT_EQ(next.getStopRadiusTable().size(), 2u);
    // 40 comes from the device's own key; a radius of 1 would mean that the former key had been
    // read again.
    EXPECT_FLOAT_EQ(next.getStopRadiusTable()[0].radius, 40.0f);
}

TEST(GeocoderSettings, WithoutAnyKeyTheDeviceWritesTheDefaultsUnderItsOwnKeyOnly) {
    ScopedGeocoderSettings settings;
    features::CPDeviceAntyGeocoder device;
    device.loadSettings();
    ASSERT_EQ(device.getStopRadiusTable().size(), 2u);
    base::CPRegistryEx own(base::kHKeyCurrentUser);
    base::CPString value;
    ASSERT_TRUE(base::succeeded(own.open(base::kHKeyCurrentUser, u"Wendar\\Geocoder")));
    ASSERT_TRUE(base::succeeded(own.readString(value, u"IntStopRadius")));
    EXPECT_EQ(str(value), u"100@10000,500000@50000000");
    base::CPRegistryEx former(base::kHKeyCurrentUser);
    EXPECT_TRUE(base::failed(former.open(base::kHKeyCurrentUser, u"Wendar Professional\\Geocoder")))
        << "the former key is only read, never made";
}

TEST(GeocoderSettings, FirstEntryOfAScaleWinsAndBrokenPiecesAreSkipped) {
    CPAntyGeocoder geocoder;
    // Dropped are junk, which has no @, and 1@2@3, which has two, while 50@10000 loses to the
    // earlier entry for the same scale. The three left come out sorted by scale, with 7@500 moved
    // to the front.
    geocoder.parseStopRadii(u"100@10000,50@10000,junk,1@2@3,7@500,300@90000");
    const auto& table = geocoder.getStopRadiusTable();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].threshold, 500);
    EXPECT_FLOAT_EQ(table[1].radius, 100.0f);
    EXPECT_EQ(table[2].threshold, 90000);
}

TEST(ReverseGeocoder, DumpsTheNearestElementWithItsLinks) {
    SketchRoadCache cache;
    auto* road = cache.addRoad({{0, 0}, {100, 0}});
    InstalledCache installed(cache);
    TableGraph graph;
    InstalledGraph installedGraph(graph);
    data::IDObject_t id = 0;
    road->getId(&id);
    // The road has two links, the second with id 0. That one is counted in links:2 but printed as
    // invalid instead of being followed.
    graph.linksOfRoad[id] = {5, 0};
    graph.lengths = {{5, 97}, {0, 97}};
    CPAntyGeocoder geocoder;
    geocoder.m_mode = 1;
    // In mode 1 describe dumps the nearest element and moves the point onto the road, from (50,
    // 10) to (50, 0).
    geocoder.describe(50, 10, 0);
    EXPECT_EQ(geocoder.m_pointX, 50);
    EXPECT_EQ(geocoder.m_pointY, 0);
    const std::u16string line =
        u"x:50,y:0, RoadID:" + numbered(u"", static_cast<int>(id)) +
        u",0, segment type:0, permissions: tpAll,  n2c: 0, toll: 0, calcClass: 0,len: 97 , FC:0, "
        u"links:2";
    EXPECT_EQ(str(geocoder.getDescriptionText()), line);
    EXPECT_EQ(str(geocoder.getDetails()), u"\r\n\r\n" + line +
                                              u"link 0: (10)->5->(11), from closed:0, to closed:0, permissions: tpAll, "
                                              u"calcClass:0\r\nnlink 1:INVALID_ID_LINKGLOBAL\r\n");
    geocoder.dumpRoadElement(50, 200000);
    EXPECT_EQ(str(geocoder.getDescriptionText()), u"Link not found");
}

TEST(ReverseGeocoder, TrafficNamesOfTheNearestElementInBothDirections) {
    SketchRoadCache cache;
    auto* road = cache.addRoad({{0, 0}, {100, 0}});
    InstalledCache installed(cache);
    data::IDObject_t id = 0;
    road->getId(&id);
    // The traffic file names the element only in the direction with the flag set.
    features::setTrafficNameLookup([&](const kernel::SPObjectRef& element, bool forward, base::CPString& name) {
        // Answers for element 0 of this road in the forward direction; the failure for the other
        // direction shows up as "none" in the text.
        if (element.id.value != id || element.index != 0 || !forward) return base::E_FAIL;
        name = base::CPString(u"A13 Vaduz-Schaan");
        return base::S_OK;
    });
    CPAntyGeocoder geocoder;
    geocoder.m_mode = 4;
    geocoder.describe(50, 10, 0);
    EXPECT_EQ(geocoder.m_pointX, 50);
    EXPECT_EQ(geocoder.m_pointY, 0);
    const std::u16string line =
        u"Road " + numbered(u"", static_cast<int>(id)) + u":0: +TMC: A13 Vaduz-Schaan, -TMC: none";
    EXPECT_EQ(str(geocoder.getDescriptionText()), line);
    EXPECT_EQ(str(geocoder.getDetails()), line);

    // Without a traffic table both directions are unnamed; far from every road nothing is found.
    features::setTrafficNameLookup(nullptr);
    geocoder.dumpTrafficNames(50, 10);
    EXPECT_EQ(str(geocoder.getDescriptionText()),
              u"Road " + numbered(u"", static_cast<int>(id)) + u":0: +TMC: none, -TMC: none");
    geocoder.dumpTrafficNames(50, 200000);
    EXPECT_EQ(str(geocoder.getDescriptionText()), u"Link not found");
    EXPECT_EQ(str(geocoder.getDetails()), u"Link not found");
}

TEST(FakeSearchObject, GeocodingAtAScaleLeavesTheAddressAsAnObjectInMemory) {
    ScopedMemoryCache memory;
    // Registration has to come before geocoding, because a search with a scale creates an object
    // of this class in the memory cache.
    ASSERT_EQ(features::registerFakeSearchObjectClass(), S_OK);
    SketchRoadCache cache;
    auto* voivodeship = cache.addUnit(u"Mazowieckie", 2, {0, 0});
    auto* commune = cache.addUnit(u"Raciąż", 4, {0, 0}, voivodeship);
    auto* town = cache.addUnit(u"Kiełbówko", 8, {0, 0}, commune);
    auto* road = cache.addRoad({{-100, 0}, {100, 0}});
    road->elements[0].name = u"Lipowa";
    road->elements[0].unit = town;
    // The number at index 0 is out of reach of the search, so index 1, at distance 2, is the one
    // found.
    road->elements[0].addresses = {{{50, 30}, u"Lipowa", u"1"}, {{0, 2}, u"Lipowa", u"7"}};
    InstalledCache installed(cache);
    CPAntyGeocoder geocoder;
    // The last argument is the scale: 10000 makes geocode leave an object behind, while the 0 at
    // the end of this test makes none.
    ASSERT_EQ(geocoder.geocode(0, 0, 0, 0, 10000), features::kGeocodeHouseNumber);
    data::IDObject_t id = 0;
    geocoder.getResultId(&id);
    ASSERT_NE(id, data::kNullObjectId);
    data::CPObjectCache* manager = nullptr;
    base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
    CPSmartPtr<data::CPObject> object;
    ASSERT_EQ(manager->getObject(&id, &object), S_OK);
    EXPECT_EQ(object->getFeatureCode(), features::kFeatureCodeFakeSearchObject);
    char16_t text[200];
    base::ignoreResult(object->getDisplayName(text, 200), "setup: the checks that follow see what it did");
    EXPECT_EQ(std::u16string(text), u"Kiełbówko, Lipowa 7");
    auto* fake = static_cast<features::CPMemoryFakeSearchObjectImplementation*>(
        static_cast<features::CPFakeSearchObject*>(object.get()));
    // Starts off the origin so that (0, 0) must have been written. It is not the house number's
    // own place, which is (0, 2).
    CPPOINT at{1, 1};
    fake->getPosition(&at);
    EXPECT_EQ(at, (CPPOINT{0, 0}));
    data::IDObject_t roadId = 0;
    road->getId(&roadId);
    EXPECT_EQ(fake->getRoadElement(), kernel::SPObjectRef(roadId, 0));
    fake->setHouseNumberIndex(1);
    EXPECT_EQ(std::u16string(fake->getHouseNumberText().getTextPtr()), u"7");
    // With room for 127 characters the call succeeds yet gives an empty text, and with 128 the
    // full one, so S_OK alone does not mean there is text.
    EXPECT_EQ(object->getDescription(text, 127), S_OK);
    EXPECT_EQ(std::u16string(text), u"");
    base::ignoreResult(object->getDescription(text, 128), "setup: the checks that follow see what it did");
    EXPECT_EQ(std::u16string(text), u"Kiełbówko, Raciąż, Mazowieckie, Lipowa 7");

    // Without polylines the bounds are the position twice; the label point needs a line.
    fake->setPosition(5, 6);
    geometry::CPPointGeometry lo, hi;
    base::ignoreResult(fake->getBounds(&lo, &hi), "setup: the checks that follow see what it did");
    EXPECT_EQ(*lo.getPoint(), (CPPOINT{5, 6}));
    EXPECT_EQ(*hi.getPoint(), (CPPOINT{5, 6}));
    EXPECT_EQ(fake->getLabelPoint(&at), base::E_FAIL);
    // The lines are 10 and 30 long. The label goes to the middle of the longer one, at y = 10 + 30
    // / 2 = 25, and success is reported as 1.
    const CPPOINT shortLine[] = {{0, 0}, {10, 0}}, longLine[] = {{0, 10}, {0, 40}};
    base::ignoreResult(fake->addPolyline(shortLine, 2), "setup: the checks that follow see what it did");
    base::ignoreResult(fake->addPolyline(longLine, 2), "setup: the checks that follow see what it did");
    EXPECT_EQ(fake->getLabelPoint(&at), 1);
    EXPECT_EQ(at, (CPPOINT{0, 25}));

    // Without a scale nothing is made.
    geocoder.geocode(0, 0, 0, 0, 0);
    // The earlier search left an id, so this shows that a search without a scale resets it.
    geocoder.getResultId(&id);
    EXPECT_EQ(id, data::kNullObjectId);
}
