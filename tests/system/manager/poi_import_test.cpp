// A point-of-interest import end to end: a GPX file of 1,000 points in 12
// categories, with pictures on a loopback server, read, generated and
// installed by the manager's workers on a device that holds the sample
// town's map; then the device program's search finds the points by name
// where the file put them, in the data set the device opens.

#include <gtest/gtest.h>

#include "manager/app/device_fixture.h"
#include "manager/app/import_config.h"
#include "manager/app/import_page_stand_in.h"
#include "manager/app/import_worker.h"
#include "manager/app/manager.h"
#include "mapquery_run.h"
#include "points_gpx.h"
#include "support/http_server.h"

namespace {

namespace fs = std::filesystem;
using base::CPString;
using mapbuildtest::Geo;

constexpr int kPoints = 1000;
constexpr int kCategories = 12;
const char* const kNamed[] = {"Zamek Bursztynowy", "Ratusz Miejski", "Muzeum Regionalne"};

class POIImportOnDevice : public testsupport::DeviceLink {
public:
    void SetUp() override {
        DeviceLink::SetUp();
        const fs::path osm = pc_ / "bursztynow.osm";
        const auto built = mapbuildtest::buildSampleTown(osm, maps());
        ASSERT_EQ(built.status, 0) << built.output;
        std::ofstream(app() / "wendar.ini") << "[Wendar]\nVersion=2.1\n\n[KVDF]\nBursztynow=Maps\n";
        auto& config = manager::getImportPOIConfig();
        config.pois.clear();
        config.categories.clear();
        for (int c = 1; c <= kCategories; ++c) config.categories.push_back({CPString(u"Kategoria"), c, 2100 + c});
        config.dataDestination = CPString(u"Maps\\");
        config.pictureDestination = CPString(u"Maps\\");
        config.soundDestination = CPString(u"Sounds\\");
        server_.answer("/img/p.jpg", 200, "image/jpeg", std::string("\xff\xd8\xff\xe0picture", 11));
        writeGpx();
    }
    void TearDown() override {
        manager::deleteManager();
        DeviceLink::TearDown();
    }
    fs::path app() { return folder_ / "storage" / "SD Card" / "Wendar"; }
    fs::path maps() { return app() / "Maps"; }

    void writeGpx() {
        placed_ = manager_test::writePointsGpx(pc_ / "points.gpx", kPoints, kCategories,
                                               {std::begin(kNamed), std::end(kNamed)}, server_.url("/img/p.jpg"));
    }

    testsupport::HttpServer server_;
    std::vector<Geo> placed_;
};

TEST_F(POIImportOnDevice, TheDeviceFindsTheImportedPointsByNameWhereTheFilePutThem) {
    manager::SPImportRun run;
    run.workFolder = hostPath(pc_.path());
    run.successPauseMs = 0;
    manager::SPImportSource source;
    source.file = hostPath(pc_ / "points.gpx");
    manager::SPImportProgress reading;
    reading.running = 1;
    manager::importLoadThread(reading, source, run);
    ASSERT_EQ(manager::getImportPOIConfig().pois.size(), std::size_t(kPoints));

    manager::CPManager& manager = manager::createManager(CPString(), CPString());
    manager.chosenStorage = &card();
    ASSERT_EQ(manager.findApplication(card()), 1);
    manager::SPImportProgress block;
    {
        testsupport::PageStandIn page(block);
        manager::importProcessThread(&block, run);
        EXPECT_TRUE(page.failures.empty());
    }
    ASSERT_TRUE(fs::exists(maps() / "gpx.kvdf"));
    EXPECT_TRUE(fs::exists(maps() / "gpx.qsi"));
    EXPECT_EQ(testsupport::slurp(maps() / "gpx.mfs").substr(0, 4), "MFS1");

    for (int i = 0; i < 3; ++i) {
        const auto out = mapquerytest::mapquery(maps().string(), {"poi", kNamed[i]});
        ASSERT_EQ(out.status, 0) << out.output;
        const auto found = mapquerytest::results(out.output);
        ASSERT_EQ(found.size(), 1u) << out.output;
        EXPECT_EQ(found[0].text.substr(0, std::string(kNamed[i]).size()), kNamed[i]);
        EXPECT_LT(mapbuildtest::metresApart(found[0].at, placed_[std::size_t(i)]), 3.0) << kNamed[i];
    }
    // The town's own points are found beside the imported ones.
    const auto own = mapquerytest::mapquery(maps().string(), {"poi", "Kawiarnia Pod Zegarem"});
    EXPECT_EQ(mapquerytest::results(own.output).size(), 1u) << own.output;
}

}  // namespace
