// Points of interest along a route assembled in the test, found through a
// data source that hands out one region of points of interest.

#include "data/memory_region_collection.h"
#include "features/drawing_objects.h"
#include "features/poi.h"
#include "gps_fixture.h"
#include "routing/areas/poi_on_route_searcher.h"

namespace {

using base::CPSmartPtr;
using base::HRESULT;
using base::S_OK;
using geometry::CPPOINT;
using gpstest::Element;
using routing::CPPOIOnRouteSearcher;

// A point of interest with fixed answers for the searcher to read. Code, id, position and name
// come from the constructor, the comment is the same for each object, and street, number and
// postcode report E_FAIL. Of the setters only setFeatureCode changes anything; setGeometry refuses
// with E_NOTIMPL and the others accept the call and drop the value.
class TestPOI : public features::CPPOI {
public:
    TestPOI(std::uint16_t code, data::IDObject_t objectId, int x, int y, std::u16string poiName)
        : featureCode(code), id(objectId), point(x, y), name(std::move(poiName)) {}
    std::uint16_t featureCode;
    data::IDObject_t id;
    geometry::CPPointGeometry point;
    std::u16string name;

    std::uint16_t getFeatureCode() override { return featureCode; }
    // Writes through the caller's pointer and hands the same pointer back, so out must not be
    // null.
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = id); }
    // The geometry is a member of this object, so the pointer is good only as long as the object
    // lives.
    geometry::CPGeometry* getGeometry() override { return &point; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return point.getBounds(min, max);
    }
    HRESULT getPosition(CPPOINT* out) override {
        *out = *point.getPoint();
        return S_OK;
    }
    geometry::CPPointGeometry* getPointGeometry() override { return &point; }
    HRESULT getName(char16_t* text, unsigned maxLength) override {
        features::copyText(text, maxLength, name.c_str());
        return S_OK;
    }
    data::IDObject_t* getSettlementId(data::IDObject_t* out) override { return &(*out = 0); }
    HRESULT getStreet(char16_t*, unsigned) override { return base::E_FAIL; }
    HRESULT getStreetNumber(char16_t*, unsigned) override { return base::E_FAIL; }
    HRESULT getPostcode(char16_t*, unsigned) override { return base::E_FAIL; }
    HRESULT getComment(char16_t* text, unsigned maxLength) override {
        features::copyText(text, maxLength, u"open 24h");
        return S_OK;
    }
    HRESULT setFeatureCode(std::uint16_t code) override {
        featureCode = code;
        return S_OK;
    }
    HRESULT setGeometry(geometry::CPPointGeometry*) override { return base::E_NOTIMPL; }
    HRESULT setName(const char16_t*) override { return S_OK; }
    HRESULT setSettlementId(data::IDObject_t) override { return S_OK; }
    HRESULT setStreet(const char16_t*) override { return S_OK; }
    HRESULT setStreetNumber(const char16_t*) override { return S_OK; }
    HRESULT setPostcode(const char16_t*) override { return S_OK; }
    HRESULT setComment(const char16_t*) override { return S_OK; }
    // Leaves out untouched, so the caller gets back whatever reference it passed in.
    kernel::SPObjectRef* getRoadRef(kernel::SPObjectRef* out) override { return out; }
    HRESULT setRoadRef(const kernel::SPObjectRef&) override { return S_OK; }
    int isFlagged() override { return 0; }
    HRESULT setFlag() override { return S_OK; }
    HRESULT clearFlag() override { return S_OK; }
};

/// A source whose layer of points of interest is the regions the test fills.
class PoiCache : public data::CPMemoryCache {
public:
    PoiCache() : data::CPMemoryCache(241) {}
    // Ignores the rectangle and hands over each region whole, which leaves it to the searcher to
    // reject what is too far away. For another layer the result stays as it was and the call still
    // succeeds. An object put into two regions is delivered twice.
    HRESULT getObjectsByLayer(int layer, const base::SPDRect&, data::CPCollectionArray& result) override {
        if (layer == routing::kPOILayer)
            for (auto& r : regions) result.add(CPSmartPtr<data::CPObjectCollection>(r.get()));
        return S_OK;
    }
    std::vector<CPSmartPtr<data::CPMemoryRegionCollection>> regions;
};

// The codes have to differ from each other and from 0, because addFeatureCode(0) registers
// nothing.
constexpr std::uint16_t kFuel = 100, kCafe = 200;

class PoiOnRoute : public gpstest::GpsTest {
protected:
    // The base fixture is set up first because the object source that takes the cache comes from
    // it. If addCache fails, the ASSERT ends the setup and the test body does not run. Two regions
    // are made so that a test can deliver one object by two ways.
    void SetUp() override {
        GpsTest::SetUp();
        cache = new PoiCache();
        ASSERT_EQ(objects->addCache(cache), S_OK);
        cache->regions.emplace_back(new data::CPMemoryRegionCollection(1, 0, 241));
        cache->regions.emplace_back(new data::CPMemoryRegionCollection(2, 0, 241));
        searcher.setSearchDistance(50);
        searcher.setLookAhead(1500);
    }
    // An id of 0 asks for a fresh one. The counter is raised before use, so the first automatic id
    // is 1001, well above the ids the tests choose themselves, which end at 107.
    void addPoi(std::uint16_t code, int x, int y, int region = 0, data::IDObject_t id = 0) {
        base::ignoreResult(cache->regions[region]->addObject(
                               CPSmartPtr<data::CPObject>(new TestPOI(code, id ? id : ++nextId, x, y, u"x"))),
                           "setup: the checks that follow see what it did");
    }
    /// A straight route along y = 0 of elements 1000 units long.
    gpstest::Route& straight(int elements) {
        auto& route = makeRoute();
        // Neighbouring elements share an end point, so x gives both expected values: a point at x
        // = 1500 lies on item 1, 500 along it.
        for (int i = 0; i < elements; ++i) route.elements.push_back(Element({{i * 1000, 0}, {(i + 1) * 1000, 0}}));
        return route;
    }
    // Keeps the order of the results, so a comparison with a sorted list also checks that the
    // results are ordered by item.
    std::vector<int> itemsOf(data::IDObject_t id) const {
        std::vector<int> items;
        for (const auto& r : searcher.getResults())
            if (r.id == id) items.push_back(r.item);
        return items;
    }

    PoiCache* cache = nullptr;
    CPPOIOnRouteSearcher searcher;
    data::IDObject_t nextId = 1000;
};

TEST_F(PoiOnRoute, EmptyCodeListFindsNothingAndClearsTheRefreshFlag) {
    auto& route = straight(3);
    // Only 30 off the route and so within the distance of 50: the empty result must come from the
    // missing codes, not from the position.
    addPoi(kFuel, 500, 30);
    searcher.setRefreshFlag(1);
    EXPECT_EQ(searcher.findPOI(&route, 0, 3), S_OK);
    EXPECT_TRUE(searcher.getResults().empty());
    EXPECT_EQ(searcher.isUpToDate(), 1);
    // A missing route is an error even when there is no code to search for.
    EXPECT_EQ(searcher.findPOI(nullptr, 0, 3), base::E_FAIL);
    searcher.addFeatureCode(0);
    EXPECT_EQ(searcher.hasFeatureCodes(), 0);
}

TEST_F(PoiOnRoute, OnlyPointsWithinTheSearchDistanceQualify) {
    auto& route = straight(3);
    searcher.addFeatureCode(kFuel);
    addPoi(kFuel, 1500, 30, 0, 1);   // 30 m off item 1
    addPoi(kFuel, 1700, -60, 0, 2);  // 60 m off
    addPoi(kFuel, 1800, 30, 1, 1);   // the same object again through another region
    ASSERT_EQ(searcher.findPOI(&route, 1, 1), S_OK);
    // A single entry for item 1 also shows that the object delivered by both regions was recorded
    // once.
    ASSERT_EQ(itemsOf(1), (std::vector<int>{0, 1}));  // found on 1, copied back to 0
    EXPECT_TRUE(itemsOf(2).empty());
    const auto& found = searcher.getResults()[1];
    EXPECT_EQ(found.item, 1);
    EXPECT_FLOAT_EQ(found.offRoute, 30);
    EXPECT_FLOAT_EQ(found.along, 500);
    EXPECT_EQ(found.comment, u"open 24h");
    // The copy on item 0 counts from the start of that item: its length of 1000 plus the 500 along
    // item 1.
    EXPECT_EQ(searcher.getResults()[0].along, 1500);
    // An entry and its copy share one play state, so a flag set through one is seen through the
    // other.
    EXPECT_EQ(searcher.getResults()[0].playInfo.get(), found.playInfo.get());
}

TEST_F(PoiOnRoute, CopiesReachBackAsFarAsTheLookAhead) {
    auto& route = straight(12);
    searcher.setLookAhead(2500);
    searcher.addFeatureCode(kFuel);
    addPoi(kFuel, 10600, 10, 0, 7);
    // Only item 10 is searched, yet the copies land on items before the first one asked for.
    ASSERT_EQ(searcher.findPOI(&route, 10, 1), S_OK);
    // 600 along item 10; item 9 adds 1000 (1600), item 8 another (2600, beyond: the last copy).
    EXPECT_EQ(itemsOf(7), (std::vector<int>{8, 9, 10}));
}

TEST_F(PoiOnRoute, TheSameCodeFoundAgainNearAnItemStartIsDropped) {
    struct Case {
        std::uint16_t secondCode;
        int secondX;
        bool recorded;
    } cases[] = {
        {kFuel, 1050, false},  // 100 units after the first, 50 into item 1
        {kFuel, 1150, true},   // 200 units after: a second station
        {kCafe, 1050, true},   // another code
    };
    for (const auto& c : cases) {
        auto& route = straight(3);
        // A new searcher for each case, so that neither results nor codes carry over from the case
        // before.
        CPPOIOnRouteSearcher s;
        s.setSearchDistance(50);
        s.addFeatureCode(kFuel);
        s.addFeatureCode(kCafe);
        // Fresh regions drop the points of the previous case, which lets ids 1 and 2 be used
        // again.
        cache->regions[0] = new data::CPMemoryRegionCollection(1, 0, 241);
        cache->regions[1] = new data::CPMemoryRegionCollection(2, 0, 241);
        addPoi(kFuel, 950, 10, 0, 1);
        addPoi(c.secondCode, c.secondX, 10, 0, 2);
        ASSERT_EQ(s.findPOI(&route, 0, 3), S_OK);
        bool second = false;
        // The item is tested as well as the id, because a copy of the second point on item 0 would
        // not show that it was recorded on item 1.
        for (const auto& r : s.getResults()) second |= r.id == 2 && r.item == 1;
        EXPECT_EQ(second, c.recorded) << c.secondCode << " " << c.secondX;
    }
}

TEST_F(PoiOnRoute, LaterSearchesKeepTheWindowAndRebaseRenumbers) {
    auto& route = straight(8);
    // No look-ahead, so no copies: eight points give eight results.
    searcher.setLookAhead(0);
    searcher.addFeatureCode(kFuel);
    for (int i = 0; i < 8; ++i) addPoi(kFuel, i * 1000 + 500, 20, 0, 100 + i);
    ASSERT_EQ(searcher.findPOI(&route, 0, 8), S_OK);
    EXPECT_EQ(searcher.getResults().size(), 8u);
    // From 5 with a count of 2: the results before 5 go, and the search runs on
    // up to and including item 7 = 5 + 2, which had been dropped as beyond the window.
    ASSERT_EQ(searcher.findPOI(&route, 5, 2), S_OK);
    ASSERT_EQ(searcher.getResults().size(), 3u);
    EXPECT_EQ(searcher.getResults()[0].item, 5);
    EXPECT_EQ(searcher.getResults()[2].item, 7);
    // Set here so that the checks after rebase can tell cleared flags from flags that were never
    // set.
    searcher.getResults()[0].playInfo->setAllFlags();
    // Moves item 5 to 0, so the window 5 to 7 becomes 0 to 2. The results stay, but their play
    // flags start over.
    searcher.rebase(0, 5);
    ASSERT_EQ(searcher.getResults().size(), 3u);
    EXPECT_EQ(searcher.getResults()[0].item, 0);
    EXPECT_EQ(searcher.getResults()[2].item, 2);
    EXPECT_EQ(searcher.getResults()[0].playInfo->getFirstFlag(), 0);
    EXPECT_EQ(searcher.getResults()[0].playInfo->getThirdFlag(), 0);
    // A search beyond all results drops them.
    ASSERT_EQ(searcher.findPOI(&route, 7, 1), S_OK);
    for (const auto& r : searcher.getResults()) EXPECT_GE(r.item, 7);
}

TEST(PoiPlayInfo, FlagOperations) {
    routing::CPPOIOnRoutePlayInfo info(1500);
    info.shiftInFirstFlag();
    EXPECT_EQ(info.getFirstFlag(), 1);
    EXPECT_EQ(info.getSecondFlag(), 0);
    // The second call pushes the 1 set by the first call on into the second flag.
    info.shiftInFirstFlag();
    EXPECT_EQ(info.getSecondFlag(), 1);
    info.setAllFlags();
    // Starting from all flags set, this must clear the third flag and leave the second at 1.
    info.setFlags(0, 1);
    EXPECT_EQ(info.getThirdFlag(), 0);
    EXPECT_EQ(info.getSecondFlag(), 1);
    EXPECT_EQ(info.getDistance(), 1500);
}

}  // namespace
