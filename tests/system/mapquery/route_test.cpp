// mapquery route over Liechtenstein as the map builder makes it from the real
// data: lengths and times of the three route types, the itinerary adding up
// to the route, and the errors of positions off the map and of bad input.

#include "mapquery_run.h"

#include "support/test_data.h"

#include <gtest/gtest.h>

#include <regex>

using namespace mapquerytest;
namespace fs = std::filesystem;

namespace {

constexpr const char* kBalzers = "47.0667,9.5025";
constexpr const char* kRuggell = "47.2386,9.5262";

class CountryRoute : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto source = testsupport::realDataFile("liechtenstein.osm.pbf");
        if (!source) return;
        folder_ = new testsupport::TempFolder();
        const Outcome built = mapbuildtest::mapbuild(*source, *folder_ / "maps");
        ASSERT_EQ(built.status, 0) << built.output;
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        if (!folder_) GTEST_SKIP() << "WENDAR_TEST_DATA is not set or lacks liechtenstein.osm.pbf";
    }
    static std::string maps() { return (*folder_ / "maps").string(); }

    static testsupport::TempFolder* folder_;
};

testsupport::TempFolder* CountryRoute::folder_ = nullptr;

/// The distances of the itinerary's items, in order.
std::vector<double> itemDistances(const std::string& output) {
    static const std::regex item("\"distance_m\": (-?[0-9.eE+-]+)");
    std::vector<double> out;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), item); it != std::sregex_iterator(); ++it)
        out.push_back(std::stod((*it)[1].str()));
    return out;
}

TEST_F(CountryRoute, BalzersToRuggellItineraryAddsUpToTheRoute) {
    const Outcome out = mapquery(maps(), {"route", kBalzers, kRuggell, "--quickest", "--directions"});
    ASSERT_EQ(out.status, 0) << out.output;
    const auto length = number(out.output, "length_m");
    ASSERT_TRUE(length);
    // An independent router drives 20.9 km.
    EXPECT_NEAR(*length, 20900.0, 20900.0 * 0.05);
    const std::vector<double> items = itemDistances(out.output);
    ASSERT_GT(items.size(), 5u);
    double sum = 0;
    for (const double d : items) sum += d;
    EXPECT_NEAR(sum, *length, *length * 0.01);
    EXPECT_EQ(out.output.find("- bez nazwy"), std::string::npos) << "every direction is named";
    EXPECT_NE(out.output.find("Przejazd przez rondo"), std::string::npos) << "the roundabouts on the way";
    EXPECT_EQ(out.output.find("\"code\": 6"), out.output.find("\"code\""));
}

TEST_F(CountryRoute, TheQuickestRouteIsNeverSlowerThanTheShortest) {
    const std::pair<const char*, const char*> pairs[] = {
        {kBalzers, kRuggell}, {"47.1410,9.5209", "47.1017,9.6094"}, {"47.1650,9.5096", "47.1181,9.5433"}};
    for (const auto& [from, to] : pairs) {
        const Outcome quickest = mapquery(maps(), {"route", from, to, "--quickest"});
        const Outcome shortest = mapquery(maps(), {"route", from, to, "--shortest"});
        ASSERT_EQ(quickest.status, 0) << quickest.output;
        ASSERT_EQ(shortest.status, 0) << shortest.output;
        EXPECT_LE(*number(quickest.output, "time_s"), *number(shortest.output, "time_s") * 1.001) << from << " " << to;
        const Outcome walk = mapquery(maps(), {"route", from, to, "--pedestrian"});
        ASSERT_EQ(walk.status, 0) << walk.output;
        EXPECT_GT(*number(walk.output, "time_s"), *number(quickest.output, "time_s")) << "walking takes longer";
    }
}

TEST_F(CountryRoute, BadRoutesAreAnsweredWithTheirErrors) {
    struct Case {
        std::vector<std::string> words;
        int status;
    };
    const Case cases[] = {
        {{"route", kBalzers, "46.0,9.5"}, 1},             // far south of the country: no road near
        {{"route", kBalzers, kRuggell, "--fastest"}, 1},  // no such route type
        {{"route", kBalzers, kRuggell, "--shortest", "--pedestrian"}, 1},
        {{"route", kBalzers, "47.2386"}, 1},  // not a position
        {{"route", kBalzers}, 2},             // a word short
    };
    for (const Case& c : cases) {
        const Outcome out = mapquery(maps(), c.words);
        EXPECT_EQ(out.status, c.status) << out.output;
        if (c.status == 1) {
            EXPECT_TRUE(member(out.output, "error")) << out.output;
        }
    }
    const Outcome missing = mapquery((*folder_ / "nothing").string(), {"route", kBalzers, kRuggell});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(member(missing.output, "error")) << missing.output;
}

}  // namespace
