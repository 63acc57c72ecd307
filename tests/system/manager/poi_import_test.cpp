// A point-of-interest import end to end: a GPX file of 1,000 points in 12
// categories, with pictures on a loopback server, read, generated and
// installed by the manager's workers on a device that holds the sample
// town's map; then the device program's search finds the points by name
// where the file put them, in the data set the device opens, and under the
// country of the map that they were installed beside. Points imported
// before the sample map is installed stay beside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "data/object_cache.h"
#include "device/search/search_page.h"
#include "manager/app/device_fixture.h"
#include "manager/app/import_config.h"
#include "manager/app/import_page_stand_in.h"
#include "manager/app/import_worker.h"
#include "manager/app/install_worker.h"
#include "manager/app/manager.h"
#include "manager/app/update_choice.h"
#include "mapquery_run.h"
#include "platform/os/text.h"
#include "points_gpx.h"
#include "search_fixture.h"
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
        ASSERT_NO_FATAL_FAILURE(buildMap());
        std::ofstream(app() / "wendar.ini") << "[Wendar]\nVersion=2.1\n\n[KVDF]\nBursztynow=Maps\n";
        auto& config = manager::getImportPOIConfig();
        config.pois.clear();
        config.categories.clear();
        config.sourceMediaArchive.empty();  // an earlier import's archive is no source of this one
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
    /// The sample town, in the maps folder of the device.
    virtual void buildMap() {
        const auto built = mapbuildtest::buildSampleTown(pc_ / "bursztynow.osm", maps());
        ASSERT_EQ(built.status, 0) << built.output;
    }
    /// Reads the GPX file and installs its points on the card, as the import pages have the workers do.
    void importPoints() {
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
        testsupport::PageStandIn page(block);
        manager::importProcessThread(&block, run);
        for (const CPString& failure : page.failures) ADD_FAILURE() << platform::toUtf8(failure.getTextPtr());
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
    ASSERT_NO_FATAL_FAILURE(importPoints());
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

/// Points imported onto a card that holds the program alone, and then the
/// sample map installed from the description that ships with the manager.
class POIImportBeforeTheSampleMap : public POIImportOnDevice {
public:
    void buildMap() override {}
    /// The install pages' sequence with the map ticked alone (the program is too big for the test's card); true
    /// when every step was done.
    bool installSampleMap() {
        manager::CPManager& manager = manager::getManager();
        EXPECT_EQ(manager.loadUpdateFile(hostPath(MANAGER_UPDATE_FILE)), 1);
        manager.chosenStorage = &card();
        std::atomic<std::uint32_t> running{1};
        manager::searchInstalledComponents(manager, running);
        manager::CPUpdateChoice choice;
        choice.fill(manager, manager.findApplication(card()) == 1);
        EXPECT_TRUE(choice.installed().empty()) << "the imported points are no installed map";
        for (std::size_t i = 0; i < choice.available().size(); ++i)
            choice.setAvailableTick(i, choice.available()[i].component->type == manager::kComponentData);
        manager::SPInstallBlock block;
        block.manager = &manager;
        block.storage = &card();
        block.total = manager::countInstallSteps(manager);
        block.running = 1;
        manager::installThread(block);
        return block.total > 0 && block.progress == block.total;
    }
};

TEST_F(POIImportBeforeTheSampleMap, InstallingTheMapKeepsThePointsAndTheDeviceFindsBoth) {
    ASSERT_NO_FATAL_FAILURE(importPoints());
    std::map<std::string, std::string> imported;
    for (const char* name : {"gpx.kvdf", "gpx.qsi", "gpx.mfs"}) imported[name] = testsupport::slurp(maps() / name);
    ASSERT_FALSE(imported["gpx.kvdf"].empty());

    ASSERT_TRUE(installSampleMap());
    ASSERT_TRUE(fs::exists(maps() / "bursztynow.kvdf"));
    for (const auto& [name, bytes] : imported)
        EXPECT_TRUE(testsupport::slurp(maps() / name) == bytes) << name << " is not the one imported";
    const auto out = mapquerytest::mapquery(maps().string(), {"poi", kNamed[0]});
    ASSERT_EQ(out.status, 0) << out.output;
    EXPECT_EQ(mapquerytest::results(out.output).size(), 1u) << out.output;
    const auto own = mapquerytest::mapquery(maps().string(), {"poi", "Kawiarnia Pod Zegarem"});
    EXPECT_EQ(mapquerytest::results(own.output).size(), 1u) << own.output;
}

/// The same import onto a card whose map covers another country than the default one.
class POIImportBesideAForeignMap : public POIImportOnDevice {
public:
    void buildMap() override {
        const fs::path osm = pc_ / "bursztynow.osm";
        const auto drawn = mapbuildtest::run(std::string(SAMPLETOWN_PROGRAM) + " " + testsupport::shellQuoted(osm));
        ASSERT_EQ(drawn.status, 0) << drawn.output;
        const auto built = mapbuildtest::run(std::string(MAPBUILD_PROGRAM) + " --country LI " +
                                             testsupport::shellQuoted(osm) + " " + testsupport::shellQuoted(maps()));
        ASSERT_EQ(built.status, 0) << built.output;
    }
    void TearDown() override {
        detach();
        POIImportOnDevice::TearDown();
    }

    /// Both data files of the card's maps folder attached as the device attaches them, and the folder's search
    /// indexes searched under `country`, as the search page chooses it.
    void attach(const char16_t* country) {
        base::ignoreResult(data::getObjectCache(&cache_), "setup: the checks that follow see what it did");
        data::CPKVDFCache::resetDataIni();
        for (const char* name : {"bursztynow.kvdf", "gpx.kvdf"}) {
            const std::u16string file = platform::paths().fromHost(maps() / name);
            int dataSet = -1, fileIndex = -1;
            ASSERT_EQ(data::CPObjectCache::readDataFileHeader(file.c_str(), &dataSet, &fileIndex), base::S_OK);
            ASSERT_EQ(data::CPKVDFCache::registerDataFile(file.c_str(), fileIndex), base::S_OK) << name;
        }
        ASSERT_EQ(features::registerRoadClasses(), base::S_OK);
        ASSERT_EQ(features::registerDrawingObjectClasses(), base::S_OK);
        ASSERT_EQ(features::registerPOIClasses(), base::S_OK);
        base::ignoreResult(data::initMemoryCache(), "setup: the checks that follow see what it did");
        ASSERT_EQ(features::registerRoadNetworkClasses(), base::S_OK);
        cache_->getDataSetFolders(&slots_);
        slots_[0].folder = platform::paths().fromHost(maps());
        slots_[0].enabled = 1;
        device::CPQSIFiles::forget();
        device::clearSearchParams();
        device::getSearchParams().country = CPString(country);
        ASSERT_NO_FATAL_FAILURE(searchtest::loadMetadata());
    }
    void detach() {
        if (!cache_) return;
        metadata::releaseObjMetadataManager();
        device::releaseResultSet();
        device::CPQSIFiles::forget();
        if (slots_) slots_[0].enabled = 0;
        data::CPKVDFCache::closeAllDataFiles();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        data::clearRegionUsage();
        cache_ = nullptr;
        slots_ = nullptr;
    }
    /// The names of the points of interest that the search page finds by a name.
    static std::vector<std::string> pointsNamed(const char16_t* name) {
        searchtest::AllPointsOfInterest categories;
        device::getSearchParams().categories = &categories;
        device::getSearchParams().poiName = CPString(name);
        CPString message;
        EXPECT_EQ(device::CPSearchPage::search(message), base::S_OK);
        device::getSearchParams().categories = nullptr;
        std::vector<std::string> names;
        device::getSearchParams().resultSet->forEach([&](std::uint16_t, std::uint32_t, const device::CPGUIDKey& key) {
            names.push_back(platform::toUtf8(key.name.getTextPtr() ? key.name.getTextPtr() : u""));
        });
        return names;
    }

    data::CPObjectCache* cache_ = nullptr;
    data::SPDataSetFolder* slots_ = nullptr;
};

TEST_F(POIImportBesideAForeignMap, TheDeviceFindsTheImportedPointsUnderTheCountryOfTheMap) {
    ASSERT_NO_FATAL_FAILURE(importPoints());
    ASSERT_TRUE(fs::exists(maps() / "gpx.qsi"));
    ASSERT_NO_FATAL_FAILURE(attach(u"Liechtenstein"));
    const auto finds = [](const std::string& name) {
        const std::vector<std::string> found = pointsNamed(platform::fromUtf8(name).c_str());
        return std::any_of(found.begin(), found.end(), [&](const std::string& f) { return f.rfind(name, 0) == 0; });
    };
    for (const char* named : kNamed) EXPECT_TRUE(finds(named)) << named;
    // The map's own points stay found under its country.
    EXPECT_TRUE(finds("Kawiarnia Pod Zegarem"));
}

}  // namespace
