// The search over the map of Liechtenstein, built from the real data as
// users build it: what its result lists show of a country whose postcodes
// are four digits, and of places that the data maps as several objects.

#include "data/object_cache.h"
#include "device/search/name_prefix_query.h"
#include "device/search/search_page.h"
#include "features/address_point.h"
#include "features/kvdf_regular_road.h"
#include "features/road.h"
#include "metadata/obj_metadata_manager.h"
#include "platform/os/text.h"
#include "search/qsi_levels.h"
#include "support/test_data.h"
#include "system/mapbuild/map_build_run.h"

#include <gtest/gtest.h>

#include "search_fixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using base::CPString;
using searchtest::AllPointsOfInterest;
using searchtest::loadMetadata;

namespace {

/// A row of a result list: the object's name and the postcode beside it.
struct Row {
    std::u16string name;
    std::u16string postcode;
    data::IDObject_t id;
};

std::vector<Row> rows() {
    std::vector<Row> out;
    device::getSearchParams().resultSet->forEach([&](std::uint16_t, std::uint32_t, const device::CPGUIDKey& key) {
        const CPString name = key.getObject() ? device::objectName(*key.getObject()) : CPString();
        out.push_back({name.getTextPtr() ? name.getTextPtr() : u"",
                       key.postcode.getTextPtr() ? key.postcode.getTextPtr() : u"", key.id});
    });
    return out;
}

class LiechtensteinSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto osm = testsupport::realDataFile("liechtenstein.osm.pbf");
        if (!osm) return;
        folder_ = new testsupport::TempFolder();
        built_ = mapbuildtest::mapbuild(*osm, *folder_ / "maps").status == 0;
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override {
        if (!folder_) GTEST_SKIP() << "WENDAR_TEST_DATA is not set or lacks liechtenstein.osm.pbf";
        ASSERT_TRUE(built_) << "the map builder made no map of Liechtenstein";
        dataSet_.attach(*folder_ / "maps", "liechtenstein.kvdf", u"Liechtenstein");
    }
    void TearDown() override {
        metadata::releaseObjMetadataManager();
        dataSet_.detach();
    }

    static void search() {
        CPString message;
        EXPECT_EQ(device::CPSearchPage::search(message), base::S_OK)
            << platform::toUtf8(message.getTextPtr() ? message.getTextPtr() : u"");
    }

    static testsupport::TempFolder* folder_;
    static bool built_;
    searchtest::AttachedDataSet dataSet_;
};

testsupport::TempFolder* LiechtensteinSearch::folder_ = nullptr;
bool LiechtensteinSearch::built_ = false;

}  // namespace

TEST_F(LiechtensteinSearch, ATownsRowShowsItsPostcodeAsTheCountryWritesIt) {
    // The towns of one postcode, with the codes that the country's post gives them.
    const std::pair<const char16_t*, const char16_t*> towns[] = {
        {u"Ruggell", u"9491"}, {u"Eschen", u"9492"},      {u"Mauren", u"9493"},
        {u"Balzers", u"9496"}, {u"Triesenberg", u"9497"}, {u"Schaanwald", u"9486"},
    };
    for (const auto& [town, code] : towns) {
        device::clearSearchParams();
        device::getSearchParams().country = CPString(u"Liechtenstein");
        device::getSearchParams().city = CPString(town);
        search();
        bool found = false;
        for (const Row& r : rows())
            if (r.name == town) {
                found = true;
                EXPECT_EQ(r.postcode, code) << platform::toUtf8(town);
            }
        EXPECT_TRUE(found) << platform::toUtf8(town);
    }
}

TEST_F(LiechtensteinSearch, ARoundaboutMappedAsSevenWaysIsOneStreetAndItsTwoBusStopsAreTwoPlaces) {
    device::getSearchParams().city = CPString(u"Triesen");
    device::getSearchParams().street = CPString(u"Sonnenkreisel");
    search();
    ASSERT_EQ(rows().size(), 1u) << "the ways of the ring share one street name";
    EXPECT_EQ(rows().front().name, u"Sonnenkreisel");

    // A platform on each side of the road, some 80 m apart: two places that a traveller tells apart.
    ASSERT_NO_FATAL_FAILURE(loadMetadata());
    AllPointsOfInterest categories;
    device::clearSearchParams();
    device::getSearchParams().country = CPString(u"Liechtenstein");
    device::getSearchParams().categories = &categories;
    device::getSearchParams().poiName = CPString(u"Sonnenkreisel");
    search();
    device::getSearchParams().categories = nullptr;
    const std::vector<Row> stops = rows();
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0].name, u"Triesen Sonnenkreisel");
    EXPECT_EQ(stops[1].name, u"Triesen Sonnenkreisel");
    EXPECT_NE(stops[0].id, stops[1].id);
}

TEST_F(LiechtensteinSearch, ATownIsListedAboveTheVillagesThatBeginWithItsName) {
    // "Schaan" matches the town and the village Schaanwald equally well: the town, the larger place, comes first.
    device::CPSearchPage page;  // the list that the user reads, sorted as the page sorts it
    device::clearSearchParams();
    device::getSearchParams().country = CPString(u"Liechtenstein");
    device::getSearchParams().city = CPString(u"Schaan");
    search();
    page.collectResults(nullptr);
    std::vector<std::u16string> names;
    for (const device::CPSearchPage::SPResult& r : page.getResults())
        if (r.key.getObject()) names.push_back(device::objectName(*r.key.getObject()).getTextPtr());
    const auto town = std::find(names.begin(), names.end(), u"Schaan");
    const auto village = std::find(names.begin(), names.end(), u"Schaanwald");
    ASSERT_NE(town, names.end());
    ASSERT_NE(village, names.end());
    EXPECT_LT(town - names.begin(), village - names.begin());

    // The keyboard's prompts offer them in the same order.
    device::CPNameList prompts;
    device::CPIdList ids;
    ASSERT_EQ(device::predictSettlementNames(CPString(u"Schaan"), 4, prompts, ids), base::S_OK);
    ASSERT_GE(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], CPString(u"Schaan"));
    EXPECT_EQ(prompts[1], CPString(u"Schaanwald"));
}

TEST_F(LiechtensteinSearch, AStreetsPointsAndTheirRoadsTellTheirReferencesInPlaceAsTheirObjectsDo) {
    // The address search reads a point's road and a road's name without making the objects: the built map's
    // records must give what the fetched objects answer.
    device::CPQSIAddressPointNameSearcher names;
    names.setQueryField(device::kCountryField, CPString(u"Liechtenstein"));
    names.setName(CPString(u"Landstrasse"));
    device::CPQSIResultSet found;
    ASSERT_EQ(names.search(&found, device::neverAbort, true), base::S_OK);
    int points = 0, roadsInPlace = 0;
    found.forEach([&](std::uint16_t, std::uint32_t, const device::CPGUIDKey& key) {
        const base::CPSmartPtr<data::CPObject> object = key.getObject();
        auto* name = device::objectAs<features::CPAddressPointName>(object.get(), features::kClassAddressPointName);
        ASSERT_NE(name, nullptr);
        std::vector<data::IDObject_t> ids;
        ASSERT_EQ(name->getAddressPointIds(ids), base::S_OK);
        for (const data::IDObject_t id : ids) {
            const base::CPSmartPtr<data::CPObject> fetched = data::fetchObjectById(id);
            auto* point = device::objectAs<features::CPAddressPoint>(fetched.get(), features::kClassAddressPoint);
            ASSERT_NE(point, nullptr);
            data::IDObject_t road = 0;
            ASSERT_TRUE(features::peekAddressPointRoad(id, &road));
            EXPECT_EQ(road, point->getRoadId());
            const base::CPSmartPtr<data::CPObject> roadObject = data::fetchObjectById(road);
            auto* r = device::objectAs<features::CPRoad>(roadObject.get(), features::kClassRoad);
            ASSERT_NE(r, nullptr);
            base::CPSmartPtr<data::CPObject> roadName;
            data::IDObject_t nameId = 0, inPlace = 0;
            if (base::succeeded(r->getRoadName(&roadName)) && roadName) roadName->getId(&nameId);
            if (features::peekRoadNameOfRoad(road, &inPlace)) {
                EXPECT_EQ(inPlace, nameId);
                ++roadsInPlace;
            }
            ++points;
        }
    });
    EXPECT_GT(points, 10);
    EXPECT_GT(roadsInPlace, 0);
}
