// The map builder run as users run it: the sample town built and read back
// through the map data readers, damaged and absurd input, and an output
// folder that cannot be written.

#include "built_data_file.h"
#include "map_build_run.h"

#include "base/coords/coord_converter.h"
#include "data/cache_manager.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/proxy_region.h"
#include "data/region_usage.h"
#include "features/road_network_classes.h"
#include "features/settlement.h"
#include "manager/writers/objects_w.h"
#include "manager/writers/road_w.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mapbuildtest;

namespace {

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The positions (latitude, longitude) of a data file's settlements as the
// settlement reader gives them: a settlement's stored box covers its outline,
// so the point lies inside the box rather than at its corner.
std::vector<std::pair<double, double>> settlementPositions(const fs::path& kvdf) {
    std::vector<std::pair<double, double>> out;
    data::CPObjectCache* objects = nullptr;
    constexpr int kVolume = 1;  // the map builder's data files are volume 1
    data::CPKVDFCache* file = openBuiltDataFile(kvdf, kVolume, &objects);
    double metresPerUnit = 0;
    EXPECT_EQ(features::registerRoadNetworkClasses(), base::S_OK);
    if (objects && file && base::succeeded(file->getMetresPerUnit(&metresPerUnit)) && file->getCoordConverter()) {
        for (int r = 1; r <= file->getHighestRegionNumber(); ++r) {
            base::CPSmartPtr<data::CPProxyRegion> region = file->getRegionPtr(r);
            if (!region.get()) continue;
            for (int slot = 1; slot <= region->getSlotCount(); ++slot) {
                data::IDObject_t id = manager::makeObjectId(r, slot, kVolume);
                if (file->classIdOf(id) != manager::kClassSettlementV3) continue;
                base::CPSmartPtr<data::CPObject> object;
                void* settlement = nullptr;
                geometry::CPPOINT at{};
                if (base::failed(objects->getObject(&id, &object)) || !object ||
                    base::failed(object->queryInterface(features::kClassSettlement, &settlement)) ||
                    base::failed(static_cast<features::CPSettlement*>(settlement)->getPosition(&at))) {
                    ADD_FAILURE() << "settlement in region " << r << " slot " << slot << " does not read";
                    continue;
                }
                double lat = 0, lon = 0;
                file->getCoordConverter()->gridToGeo(at.y * metresPerUnit, at.x * metresPerUnit, lat, lon);
                out.emplace_back(lat, lon);
            }
        }
    }
    closeBuiltDataFiles();
    return out;
}

class SampleTown : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new testsupport::TempFolder();
        const Outcome made = run(std::string(SAMPLETOWN_PROGRAM) + " " + shellQuoted(*folder_ / "bursztynow.osm"));
        ASSERT_EQ(made.status, 0) << made.output;
        built_ = new Outcome(mapbuild(*folder_ / "bursztynow.osm", *folder_ / "maps"));
    }
    static void TearDownTestSuite() {
        delete built_;
        delete folder_;
    }
    static testsupport::TempFolder* folder_;
    static Outcome* built_;
};

testsupport::TempFolder* SampleTown::folder_ = nullptr;
Outcome* SampleTown::built_ = nullptr;

}  // namespace

TEST_F(SampleTown, TheReportCountsWhatTheTownHolds) {
    ASSERT_EQ(built_->status, 0) << built_->output;
    const std::string& r = built_->output;
    EXPECT_EQ(reported(r, "house numbers"), 366) << r;
    EXPECT_EQ(reported(r, "turn restrictions"), 2) << r;
    EXPECT_EQ(reported(r, "restriction no_left_turn"), 1) << r;
    EXPECT_EQ(reported(r, "restriction only_straight_on"), 1) << r;
    EXPECT_EQ(reported(r, "  turn restriction"), 2) << r;  // both in the road graph
    EXPECT_EQ(reportedOnLine(r, "roads", "roundabout ways"), 1) << r;
    EXPECT_GE(reportedOnLine(r, "roads", "one-way"), 2) << r;  // the roundabout and the loop
    EXPECT_GE(reportedOnLine(r, "roads", "named streets"), 10) << r;
    EXPECT_GE(reported(r, "area holes"), 1) << r;                 // the clearing in the forest
    EXPECT_EQ(reported(r, "area 1211"), 1) << r;                  // the forest
    EXPECT_EQ(reported(r, "line 1101"), 1) << r;                  // the river
    EXPECT_EQ(reported(r, "characters transliterated"), 0) << r;  // Polish fits the code page
    EXPECT_EQ(reported(r, "  poi"), 38) << r;
    EXPECT_EQ(reported(r, "  settlement"), 3) << r;
    EXPECT_EQ(r.find("way referencing missing nodes"), std::string::npos) << r;
    // Roads leave the town: the road graph knows where its data ends.
    EXPECT_GE(reported(r, "road graph border node"), 1) << r;
    // The town draws no country boundary: it is listed as Poland's, and says so.
    EXPECT_EQ(reported(r, "data set of country 1"), 1) << r;
    EXPECT_EQ(reported(r, "country boundary missing from the data and no --country (listed as Poland's)"), 1) << r;
}

TEST_F(SampleTown, TheCountryOfDataWithoutABoundaryIsTheOneNamed) {
    testsupport::TempFolder target;
    const fs::path osm = *folder_ / "bursztynow.osm";
    const Outcome named =
        run(std::string(MAPBUILD_PROGRAM) + " --country li " + shellQuoted(osm) + " " + shellQuoted(target / "maps"));
    ASSERT_EQ(named.status, 0) << named.output;
    EXPECT_EQ(reported(named.output, "data set of country 23"), 1) << named.output;
    const Outcome unknown =
        run(std::string(MAPBUILD_PROGRAM) + " --country XX " + shellQuoted(osm) + " " + shellQuoted(target / "other"));
    EXPECT_EQ(unknown.status, 2) << unknown.output;
    EXPECT_NE(unknown.output.find("XX is the ISO code of no country"), std::string::npos) << unknown.output;
    EXPECT_FALSE(fs::exists(target / "other"));
}

TEST_F(SampleTown, TheDataFileAndSearchIndexOpenThroughTheReaders) {
    ASSERT_EQ(built_->status, 0) << built_->output;
    const fs::path maps = *folder_ / "maps";
    EXPECT_TRUE(fs::exists(maps / "bursztynow.qsi"));
    for (const char* made :
         {"_QSI.KCF", "_KVDF.KCF", "_KVG.KCF", "bursztynow.kvg", "roadgraphextradata.ena", "roadgraphextradata.dr"})
        EXPECT_TRUE(fs::exists(maps / made)) << made;
    EXPECT_FALSE(fs::exists(maps / "checkGraphConnectivity.txt"));
    // Matching the postcodes leaves no user-data file of its own among the data set's files.
    EXPECT_FALSE(fs::exists(maps / "bursztynowKVDF.poi"));
    // The descriptors describe the files as they lie in the finished folder.
    const std::u16string folder = platform::paths().fromHost(maps);
    data::CPKVDFCacheManager dataFiles;
    data::CPKVGCacheManager graphFiles;
    for (data::CPCacheManager* descriptors :
         {static_cast<data::CPCacheManager*>(&dataFiles), static_cast<data::CPCacheManager*>(&graphFiles)}) {
        const char16_t* name =
            descriptors == &dataFiles ? data::CPKVDFCacheManager::kFileName : data::CPKVGCacheManager::kFileName;
        EXPECT_EQ(descriptors->read(data::descriptorPath(folder.c_str(), name).c_str()), base::S_OK);
        EXPECT_EQ(descriptors->checkFolder(folder.c_str()), base::S_OK);
    }
    std::ifstream ini(maps / "data.ini");
    std::string section;
    ini >> section;
    EXPECT_EQ(section, "[Fakes]");
    for (const auto& entry : fs::directory_iterator(folder_->path()))
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();

    const std::u16string path = platform::paths().fromHost(maps / "bursztynow.kvdf");
    data::CPKVDFCache cache(0);
    ASSERT_EQ(cache.setPath(path.c_str()), base::S_OK);
    ASSERT_EQ(cache.open(), base::S_OK);
    ASSERT_EQ(cache.openAndIndex(), base::S_OK);
    // The town's points by the metadata's codes: three fuel stations, two
    // restaurants and schools, and the town with its two villages.
    EXPECT_EQ(cache.getFeatureCodeCount(2001), 3);
    EXPECT_EQ(cache.getFeatureCodeCount(2101), 2);
    EXPECT_EQ(cache.getFeatureCodeCount(2701), 2);
    EXPECT_EQ(cache.getFeatureCodeCount(4004), 1);
    EXPECT_EQ(cache.getFeatureCodeCount(4003), 2);
    int pois = 0;
    for (int code = 2001; code < 3200; ++code) pois += cache.getFeatureCodeCount(static_cast<std::uint16_t>(code));
    EXPECT_EQ(pois, 38);
    base::ignoreResult(cache.close(0), "setup: the checks that follow see what it did");
}

namespace {

struct Position {
    double lat, lon;
};

/// The positions of the nodes of an OSM XML file (as the sample town writes
/// it) that carry a tag other than an address.
std::vector<Position> taggedNodes(const fs::path& osm) {
    std::ifstream in(osm);
    std::vector<Position> out;
    Position last{};
    bool open = false;
    auto number = [](const std::string& line, const char* key) {
        const std::size_t at = line.find(key);
        return at == std::string::npos ? 0.0 : std::stod(line.substr(at + std::strlen(key)));
    };
    for (std::string line; std::getline(in, line);) {
        if (line.find("<node ") != std::string::npos) {
            last = {number(line, "lat=\""), number(line, "lon=\"")};
            open = line.find("/>") == std::string::npos;
        } else if (open && line.find("<tag ") != std::string::npos && line.find("k=\"addr:") == std::string::npos) {
            out.push_back(last);
            open = false;
        } else if (line.find("</node>") != std::string::npos) {
            open = false;
        }
    }
    return out;
}

}  // namespace

TEST_F(SampleTown, EveryPointStandsWhereTheTownPutsIt) {
    ASSERT_EQ(built_->status, 0) << built_->output;
    const std::vector<Position> source = taggedNodes(*folder_ / "bursztynow.osm");
    ASSERT_GT(source.size(), 40u);
    data::CPKVDFCache cache(0);
    const std::u16string path = platform::paths().fromHost(*folder_ / "maps" / "bursztynow.kvdf");
    ASSERT_EQ(cache.setPath(path.c_str()), base::S_OK);
    ASSERT_EQ(cache.open(), base::S_OK);
    ASSERT_EQ(cache.openAndIndex(), base::S_OK);
    double metresPerUnit = 0;
    ASSERT_EQ(cache.getMetresPerUnit(&metresPerUnit), base::S_OK);
    base::CPCoordConverter* converter = cache.getCoordConverter();
    ASSERT_NE(converter, nullptr);
    std::vector<std::pair<double, double>> placed;
    for (int r = 1; r <= cache.getHighestRegionNumber(); ++r) {
        base::CPSmartPtr<data::CPProxyRegion> region = cache.getRegionPtr(r);
        if (!region.get()) continue;
        for (int slot = 1; slot <= region->getSlotCount(); ++slot) {
            // Only the points: roads, lines and areas stand in the same
            // regions; a point of interest stands at its box.
            if (cache.classIdOf(manager::makeObjectId(r, slot, 0)) != manager::kClassPOIV3) continue;
            data::CPRECT box{};
            ASSERT_TRUE(region->readObjectRect(slot, &box));
            double lat = 0, lon = 0;
            converter->gridToGeo(box.minY * metresPerUnit, box.minX * metresPerUnit, lat, lon);
            placed.emplace_back(lat, lon);
        }
    }
    base::ignoreResult(cache.close(0), "setup: the checks that follow see what it did");
    const auto settlements = settlementPositions(*folder_ / "maps" / "bursztynow.kvdf");
    EXPECT_EQ(settlements.size(), 3u);
    placed.insert(placed.end(), settlements.begin(), settlements.end());
    int points = 0;
    for (const auto& [lat, lon] : placed) {
        {
            double nearest = 1e9;
            for (const Position& p : source) {
                const double dy = (p.lat - lat) * 111320.0;
                const double dx = (p.lon - lon) * 111320.0 * std::cos(lat * 3.14159265358979 / 180.0);
                nearest = std::min(nearest, std::hypot(dx, dy));
            }
            // A point is stored in the unit of 2.5 m nearest to it (1.77 m off
            // on the diagonal at most), from degrees held in single precision
            // (near 52 degrees north, 0.21 m more at most).
            EXPECT_LT(nearest, 2.0) << "at " << lat << ", " << lon;
            ++points;
        }
    }
    EXPECT_EQ(points, 38 + 3);
}

TEST_F(SampleTown, RoadsLinesAndAreasAreStoredByClass) {
    ASSERT_EQ(built_->status, 0) << built_->output;
    data::CPKVDFCache cache(0);
    const std::u16string path = platform::paths().fromHost(*folder_ / "maps" / "bursztynow.kvdf");
    ASSERT_EQ(cache.setPath(path.c_str()), base::S_OK);
    ASSERT_EQ(cache.open(), base::S_OK);
    ASSERT_EQ(cache.openAndIndex(), base::S_OK);
    int roads = 0;
    for (int code = 1001; code <= 1022; ++code) roads += cache.getFeatureCodeCount(static_cast<std::uint16_t>(code));
    EXPECT_GT(roads, 20);
    EXPECT_GE(cache.getFeatureCodeCount(1211), 1);                                    // the forest
    EXPECT_GE(cache.getFeatureCodeCount(1101) + cache.getFeatureCodeCount(1202), 1);  // the river
    // Each class of object sits under its record's class.
    int roadRecords = 0, areaRecords = 0;
    for (int r = 1; r <= cache.getHighestRegionNumber(); ++r) {
        base::CPSmartPtr<data::CPProxyRegion> region = cache.getRegionPtr(r);
        if (!region.get()) continue;
        for (int slot = 1; slot <= region->getSlotCount(); ++slot) {
            const std::uint16_t classId = cache.classIdOf(manager::makeObjectId(r, slot, 0));
            roadRecords += classId == manager::kClassRoadRegular;
            areaRecords += classId == manager::kClassDrawingAreaRegular;
        }
    }
    EXPECT_GT(roadRecords, 20);
    EXPECT_GE(areaRecords, 2);
    base::ignoreResult(cache.close(0), "setup: the checks that follow see what it did");
    EXPECT_EQ(built_->output.find("road objects not written"), std::string::npos) << built_->output;
}

TEST_F(SampleTown, ARebuildReplacesTheOldSetWhole) {
    ASSERT_EQ(built_->status, 0) << built_->output;
    const fs::path maps = *folder_ / "again";
    fs::create_directories(maps);
    writeText(maps / "stale.kvdf", "old");
    writeText(maps / "data.ini", "old");
    const Outcome again = mapbuild(*folder_ / "bursztynow.osm", maps);
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_FALSE(fs::exists(maps / "stale.kvdf"));
    EXPECT_TRUE(fs::exists(maps / "bursztynow.kvdf"));
}

TEST_F(SampleTown, WorkFoldersOfBuildsThatStoppedAreClearedAndAnAsideSetRestored) {
    ASSERT_EQ(built_->status, 0) << built_->output;
    // No process runs under an id this high (the kernel's limit is lower).
    const std::string dead = "99999999";
    // In a folder of its own: the foreign work folder planted here stays, and
    // must not lie beside the suite's finished set.
    const fs::path maps = *folder_ / "aside" / "stopped";
    fs::create_directories(maps.parent_path() / ("stopped.partial-" + dead));
    writeText(maps.parent_path() / ("stopped.partial-" + dead) / "half.kvdf", "half");
    // A build stopped between moving the older set aside and putting the new one in place.
    fs::create_directories(maps.parent_path() / ("stopped.old-" + dead));
    writeText(maps.parent_path() / ("stopped.old-" + dead) / "kept.kvdf", "old");
    writeText(maps.parent_path() / ("stopped.old-" + dead) / "data.ini", "old");
    fs::create_directories(maps.parent_path() / "stopped.partial-x");
    writeText(maps.parent_path() / "stopped.partial-x" / "other.txt", "not a build's");
    const Outcome again = mapbuild(*folder_ / "bursztynow.osm", maps);
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_FALSE(fs::exists(maps.parent_path() / ("stopped.partial-" + dead)));
    EXPECT_FALSE(fs::exists(maps.parent_path() / ("stopped.old-" + dead)));
    EXPECT_TRUE(fs::exists(maps.parent_path() / "stopped.partial-x" / "other.txt"));
    // The restored set was then replaced whole by the new one.
    EXPECT_FALSE(fs::exists(maps / "kept.kvdf"));
    EXPECT_TRUE(fs::exists(maps / "bursztynow.kvdf"));
    for (const auto& entry : fs::directory_iterator(maps.parent_path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find("stopped.old-"), std::string::npos) << name;
    }
}

TEST(MapBuild, BadInputIsReportedAndSkipped) {
    testsupport::TempFolder folder;
    const std::string longName(1000, 'x');  // as long as the reader takes
    writeText(folder / "bad.osm",
              "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n"
              " <node id='1' lat='52.1' lon='19.2'><tag k='place' v='village'/><tag k='name' "
              "v='T\xC5\x8Dky\xC5\x8D'/></node>\n"
              " <node id='2' lat='52.1' lon='19.201'><tag k='amenity' v='cafe'/><tag k='name' v='" +
                  longName +
                  "'/></node>\n"
                  " <node id='3' lat='52.101' lon='19.2'><tag k='addr:housenumber' v='seventeen'/>"
                  "<tag k='addr:street' v='Polna'/></node>\n"
                  " <node id='4' lat='52.102' lon='19.2'/>\n"
                  " <way id='10'><nd ref='1'/><nd ref='99'/><tag k='highway' v='residential'/></way>\n"
                  " <way id='11'><nd ref='1'/><nd ref='4'/><tag k='highway' v='primary'/><tag k='maxspeed' v='9999'/>"
                  "<tag k='name' v='Polna'/></way>\n"
                  " <way id='12'><nd ref='1'/><nd ref='4'/><nd ref='3'/><tag k='landuse' v='forest'/></way>\n"
                  // A bow tie: its outline crosses itself between nodes 4 and 5.
                  " <node id='5' lat='52.102' lon='19.201'/>\n <node id='6' lat='52.101' lon='19.201'/>\n"
                  " <way id='13'><nd ref='3'/><nd ref='5'/><nd ref='4'/><nd ref='6'/><nd ref='3'/>"
                  "<tag k='landuse' v='meadow'/></way>\n"
                  "</osm>\n");
    const Outcome r = mapbuild(folder / "bad.osm", folder / "out");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(reported(r.output, "way referencing missing nodes"), 1) << r.output;
    EXPECT_EQ(reported(r.output, "house number that is no house number"), 1) << r.output;
    EXPECT_EQ(reported(r.output, "speed limit that is no speed (ignored)"), 1) << r.output;
    EXPECT_EQ(reported(r.output, "area way that is not closed"), 1) << r.output;
    EXPECT_EQ(reported(r.output, "area whose outline crosses itself"), 1) << r.output;
    EXPECT_EQ(reported(r.output, "area 1213"), -1) << r.output;  // the bow tie, the only meadow, is not found
    EXPECT_EQ(reported(r.output, "name longer than 120 characters (cut)"), 1) << r.output;
    EXPECT_EQ(reported(r.output, "characters transliterated"), 2) << r.output;  // both long o's
    EXPECT_EQ(reported(r.output, "  poi"), 1) << r.output;
}

// A road that leaves the input (its nodes 4 and 9 are not in it) keeps the
// stretches whose nodes are there, its street is found, and a turn
// restriction at a node of its second stretch finds that stretch:
//
//     1---2---3---(4)---5---6---(9)---7       Polna
//                       |
//                       8                     Krotka
TEST(MapBuild, ARoadWithNodesMissingKeepsItsStretches) {
    testsupport::TempFolder folder;
    writeText(folder / "cut.osm",
              "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n"
              " <node id='1' lat='52.1' lon='19.2'><tag k='place' v='village'/><tag k='name' v='Wies'/></node>\n"
              " <node id='2' lat='52.1' lon='19.201'/>\n <node id='3' lat='52.1' lon='19.202'/>\n"
              " <node id='5' lat='52.1' lon='19.204'/>\n <node id='6' lat='52.1' lon='19.205'/>\n"
              " <node id='7' lat='52.1' lon='19.207'/>\n <node id='8' lat='52.099' lon='19.204'/>\n"
              " <way id='10'><nd ref='1'/><nd ref='2'/><nd ref='3'/><nd ref='4'/><nd ref='5'/><nd ref='6'/>"
              "<nd ref='9'/><nd ref='7'/><tag k='highway' v='residential'/><tag k='name' v='Polna'/></way>\n"
              " <way id='11'><nd ref='5'/><nd ref='8'/><tag k='highway' v='residential'/>"
              "<tag k='name' v='Krotka'/></way>\n"
              " <relation id='1'><member type='way' ref='10' role='from'/><member type='node' ref='5' role='via'/>"
              "<member type='way' ref='11' role='to'/><tag k='type' v='restriction'/>"
              "<tag k='restriction' v='no_right_turn'/></relation>\n"
              "</osm>\n");
    const Outcome r = mapbuild(folder / "cut.osm", folder / "out");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(reported(r.output, "road way cut where its nodes are missing (its stretches kept)"), 1) << r.output;
    EXPECT_EQ(reported(r.output, "stretch of a cut road way"), 2) << r.output;  // node 7 alone is no road
    EXPECT_EQ(reported(r.output, "way referencing missing nodes"), -1) << r.output;
    EXPECT_EQ(reported(r.output, "road 1012"), 2) << r.output;
    EXPECT_EQ(reported(r.output, "  road"), 3) << r.output;
    // The restriction finds the stretch through its node.
    EXPECT_EQ(reported(r.output, "turn restrictions"), 1) << r.output;
    EXPECT_EQ(reported(r.output, "turn restriction whose roads are missing"), -1) << r.output;
    EXPECT_EQ(reported(r.output, "turn restriction whose roads do not meet at its node"), -1) << r.output;
    EXPECT_EQ(reported(r.output, "turn restriction whose roads are not routed ends at its node"), -1) << r.output;
    const Outcome found = run(std::string(MAPQUERY_PROGRAM) + " " + shellQuoted(folder / "out") + " search Wies Polna");
    EXPECT_EQ(found.status, 0) << found.output;
    EXPECT_NE(found.output.find("\"text\": \"Polna\""), std::string::npos) << found.output;
}

// A road's or a line's record holds at most 65,535 points: a way of more,
// never cut by a junction, is stored as pieces that each fit, and its whole
// length stands on the map. The way zigzags from side to side, so that no
// point of it can be simplified away.
TEST(MapBuild, AWayOfMorePointsThanARecordHoldsIsKeptWholeInPieces) {
    testsupport::TempFolder folder;
    constexpr int kPoints = 70000;
    constexpr double kStep = 5e-5;  // degrees of latitude, about 5.6 m
    const auto longWay = [&](const fs::path& path, const std::string& tags) {
        std::ostringstream osm;
        osm << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n"
            << " <node id='1' lat='52.0' lon='19.2'><tag k='place' v='village'/><tag k='name' v='Wies'/></node>\n";
        osm.precision(9);
        for (int k = 0; k < kPoints; ++k)
            osm << " <node id='" << 10 + k << "' lat='" << 52.0 + kStep * k << "' lon='" << (k % 2 ? 19.2002 : 19.2)
                << "'/>\n";
        osm << " <way id='5'>";
        for (int k = 0; k < kPoints; ++k) osm << "<nd ref='" << 10 + k << "'/>";
        osm << tags << "</way>\n</osm>\n";
        writeText(path, osm.str());
    };
    longWay(folder / "river.osm", "<tag k='waterway' v='river'/>");
    const Outcome river = mapbuild(folder / "river.osm", folder / "river");
    ASSERT_EQ(river.status, 0) << river.output;
    EXPECT_EQ(reported(river.output, "line"), 2) << river.output;
    EXPECT_EQ(reported(river.output, "line with too few or too many points after clean-up"), -1) << river.output;

    longWay(folder / "street.osm", "<tag k='highway' v='residential'/><tag k='name' v='Lesna'/>");
    const Outcome r = mapbuild(folder / "street.osm", folder / "out");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(reported(r.output, "road graph link"), 2) << r.output;
    EXPECT_EQ(reported(r.output, "road piece shorter than a map unit (its ends joined)"), -1) << r.output;
    // Both ends of the street stand on the map, the far one in the last piece.
    for (const int k : {2, kPoints - 3}) {
        std::ostringstream at;
        at.precision(9);
        at << 52.0 + kStep * k << "," << (k % 2 ? 19.2002 : 19.2);
        const Outcome where =
            run(std::string(MAPQUERY_PROGRAM) + " " + shellQuoted(folder / "out") + " where " + at.str());
        EXPECT_NE(where.output.find("\"street\": \"Lesna\""), std::string::npos) << k << ": " << where.output;
        EXPECT_NE(where.output.find("\"distance_m\": 0,"), std::string::npos) << k << ": " << where.output;
    }
}

// A name of the data file lists at most 65,535 house numbers: a street of
// more (a generated town, say) goes on in a second name of the same text, and
// the search finds its first house and its last.
TEST(MapBuild, AStreetOfMoreHousesThanANameListsIsFoundWhole) {
    testsupport::TempFolder folder;
    constexpr int kHouses = 70000, kRow = 250;
    std::ostringstream osm;
    osm << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n"
        << " <node id='1' lat='52.1' lon='19.2'><tag k='place' v='town'/><tag k='name' v='Wies'/></node>\n"
        << " <node id='2' lat='52.09' lon='19.19'/>\n <node id='3' lat='52.11' lon='19.21'/>\n"
        << " <way id='10'><nd ref='2'/><nd ref='3'/><tag k='highway' v='residential'/><tag k='name' v='Polna'/>"
        << "</way>\n";
    osm.precision(9);
    for (int k = 0; k < kHouses; ++k)
        osm << " <node id='" << 100 + k << "' lat='" << 52.09 + 0.02 * (k / kRow) / (kHouses / kRow) << "' lon='"
            << 19.19 + 0.02 * (k % kRow) / kRow << "'><tag k='addr:housenumber' v='" << k + 1
            << "'/><tag k='addr:street' v='Polna'/><tag k='addr:city' v='Wies'/></node>\n";
    writeText(folder / "town.osm", osm.str() + "</osm>\n");
    const Outcome r = mapbuild(folder / "town.osm", folder / "out");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(reported(r.output, "address point"), kHouses) << r.output;
    EXPECT_EQ(reported(r.output, "address point name"), 2) << r.output;
    for (const int number : {1, kHouses}) {
        const Outcome found = run(std::string(MAPQUERY_PROGRAM) + " " + shellQuoted(folder / "out") +
                                  " search Wies Polna " + std::to_string(number));
        EXPECT_NE(found.output.find("\"text\": \"Polna " + std::to_string(number) + "\""), std::string::npos)
            << number << ": " << found.output;
    }
}

// The search finds a house in the town of its road, so a house is bound to a
// road of the town that it names before a nearer one of the next town:
//
//      Ostrowo    Polna    *3   Dluga     Zalesie      *3, *7: houses of Ostrowo on "Dlugi" (no such road)
//                   |      *7     |  1 2 4             and on Dluga, 100 m from Polna, 70 m from Dluga
//     *5            |             |                    *5: a house of Ostrowo on Lesna, 850 m from any road
//
// Dluga's addresses are Zalesie's, so Dluga is filed there.
TEST(MapBuild, AHouseIsBoundToARoadOfItsOwnTown) {
    testsupport::TempFolder folder;
    std::string osm =
        "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n"
        " <node id='1' lat='52.102' lon='19.200'><tag k='place' v='village'/><tag k='name' v='Ostrowo'/></node>\n"
        " <node id='2' lat='52.102' lon='19.216'><tag k='place' v='village'/><tag k='name' v='Zalesie'/></node>\n"
        " <node id='11' lat='52.100' lon='19.2075'/>\n <node id='12' lat='52.104' lon='19.2075'/>\n"
        " <node id='13' lat='52.100' lon='19.210'/>\n <node id='14' lat='52.104' lon='19.210'/>\n"
        " <way id='21'><nd ref='11'/><nd ref='12'/><tag k='highway' v='residential'/><tag k='name' v='Polna'/>"
        "</way>\n"
        " <way id='22'><nd ref='13'/><nd ref='14'/><tag k='highway' v='residential'/><tag k='name' v='Dluga'/>"
        "</way>\n";
    long id = 30;
    const auto house = [&](const char* town, const char* street, const char* number, double lat, double lon) {
        osm += " <node id='" + std::to_string(id++) + "' lat='" + std::to_string(lat) + "' lon='" +
               std::to_string(lon) + "'><tag k='addr:city' v='" + town + "'/><tag k='addr:street' v='" + street +
               "'/><tag k='addr:housenumber' v='" + number + "'/></node>\n";
    };
    house("Ostrowo", "Polna", "1", 52.1010, 19.2070);
    house("Zalesie", "Dluga", "1", 52.1010, 19.2105);
    house("Zalesie", "Dluga", "2", 52.1020, 19.2105);
    house("Zalesie", "Dluga", "4", 52.1030, 19.2105);
    house("Ostrowo", "Dlugi", "3", 52.1020, 19.2090);
    house("Ostrowo", "Dluga", "7", 52.1030, 19.2090);
    house("Ostrowo", "Lesna", "5", 52.1020, 19.1950);
    writeText(folder / "towns.osm", osm + "</osm>\n");
    const Outcome r = mapbuild(folder / "towns.osm", folder / "out");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(
        reported(r.output, "house number of a street that no road carries (bound to the nearest road of its town)"), 2)
        << r.output;
    EXPECT_EQ(
        reported(r.output, "house number whose street's roads lie in another town (bound to a road of its own town)"),
        1)
        << r.output;
    const std::pair<std::string, std::string> searched[] = {{"Ostrowo Dlugi 3", "Dlugi 3"},
                                                            {"Ostrowo Dluga 7", "Dluga 7"},
                                                            {"Ostrowo Lesna 5", "Lesna 5"},
                                                            {"Zalesie Dluga 2", "Dluga 2"},
                                                            {"Ostrowo Polna 1", "Polna 1"}};
    for (const auto& [words, text] : searched) {
        const Outcome found =
            run(std::string(MAPQUERY_PROGRAM) + " " + shellQuoted(folder / "out") + " search " + words);
        EXPECT_EQ(found.status, 0) << found.output;
        EXPECT_NE(found.output.find("\"text\": \"" + text + "\", "), std::string::npos)
            << words << ": " << found.output;
    }
}

// A building drawn as a multipolygon (an outline with a courtyard) carries
// its address as a closed way does: the house stands at the middle of its
// outline and is found in its town. A relation that makes no area (a site)
// has no place for its address, and the report says so.
//
//     Ostrowo *        +-----------+    outline 52.1000..52.1004 N, 19.2000..19.2006 E
//                      |   +---+   |    courtyard in the middle
//     ---Polna-----    |   +---+   |    Polna 9 at 52.1002 N, 19.2003 E
//                      +-----------+
TEST(MapBuild, AnAddressDrawnAsAMultipolygonStandsAtTheMiddleOfItsOutline) {
    testsupport::TempFolder folder;
    const std::string osm =
        "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n"
        " <node id='1' lat='52.1002' lon='19.1960'><tag k='place' v='village'/><tag k='name' v='Ostrowo'/></node>\n"
        " <node id='2' lat='52.0998' lon='19.1950'/>\n <node id='3' lat='52.0998' lon='19.2010'/>\n"
        " <node id='11' lat='52.1000' lon='19.2000'/>\n <node id='12' lat='52.1000' lon='19.2006'/>\n"
        " <node id='13' lat='52.1004' lon='19.2006'/>\n <node id='14' lat='52.1004' lon='19.2000'/>\n"
        " <node id='15' lat='52.1001' lon='19.2002'/>\n <node id='16' lat='52.1001' lon='19.2004'/>\n"
        " <node id='17' lat='52.1003' lon='19.2004'/>\n <node id='18' lat='52.1003' lon='19.2002'/>\n"
        " <node id='19' lat='52.1006' lon='19.1990'/>\n"
        " <way id='21'><nd ref='2'/><nd ref='3'/><tag k='highway' v='residential'/><tag k='name' v='Polna'/>"
        "</way>\n"
        " <way id='22'><nd ref='11'/><nd ref='12'/><nd ref='13'/><nd ref='14'/><nd ref='11'/></way>\n"
        " <way id='23'><nd ref='15'/><nd ref='16'/><nd ref='17'/><nd ref='18'/><nd ref='15'/></way>\n"
        " <relation id='31'><member type='way' ref='22' role='outer'/><member type='way' ref='23' role='inner'/>"
        "<tag k='type' v='multipolygon'/><tag k='building' v='yes'/><tag k='addr:city' v='Ostrowo'/>"
        "<tag k='addr:street' v='Polna'/><tag k='addr:housenumber' v='9'/></relation>\n"
        " <relation id='32'><member type='node' ref='19'/><tag k='type' v='site'/><tag k='addr:city' v='Ostrowo'/>"
        "<tag k='addr:street' v='Polna'/><tag k='addr:housenumber' v='11'/></relation>\n"
        "</osm>\n";
    writeText(folder / "town.osm", osm);
    const Outcome r = mapbuild(folder / "town.osm", folder / "out");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(reported(r.output, "house number on a relation (not placed)"), 1) << r.output;
    const Outcome found =
        run(std::string(MAPQUERY_PROGRAM) + " " + shellQuoted(folder / "out") + " search Ostrowo Polna 9");
    ASSERT_EQ(found.status, 0) << found.output;
    const std::size_t at = found.output.find("\"text\": \"Polna 9\", \"lat\": ");
    ASSERT_NE(at, std::string::npos) << found.output;
    double lat = 0, lon = 0;
    ASSERT_EQ(std::sscanf(found.output.c_str() + at, "\"text\": \"Polna 9\", \"lat\": %lf, \"lon\": %lf", &lat, &lon),
              2)
        << found.output;
    // A map unit is about a metre; the converter's round trip adds about as much.
    constexpr double kDegreesPerMetre = 1 / 111000.0;
    EXPECT_NEAR(lat, 52.1002, 3 * kDegreesPerMetre) << found.output;
    EXPECT_NEAR(lon, 19.2003, 3 * kDegreesPerMetre / std::cos(52.1 * 3.14159265358979 / 180)) << found.output;
    EXPECT_NE(found.output.find("\"town\": \"Ostrowo\""), std::string::npos) << found.output;
    const Outcome site =
        run(std::string(MAPQUERY_PROGRAM) + " " + shellQuoted(folder / "out") + " search Ostrowo Polna 11");
    EXPECT_EQ(site.output.find("\"text\": \"Polna 11\""), std::string::npos) << site.output;
}

// Ways of negative ids (as editors number what they have not uploaded) come
// before the others, by their size: a turn restriction still finds them.
TEST(MapBuild, ARestrictionFindsWaysOfNegativeIds) {
    testsupport::TempFolder folder;
    writeText(folder / "drawn.osm",
              "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n"
              " <node id='1' lat='52.1' lon='19.2'><tag k='place' v='village'/><tag k='name' v='Wies'/></node>\n"
              " <node id='2' lat='52.1' lon='19.21'/>\n <node id='3' lat='52.11' lon='19.21'/>\n"
              " <node id='4' lat='52.1' lon='19.22'/>\n"
              " <way id='-1'><nd ref='1'/><nd ref='2'/><tag k='highway' v='residential'/></way>\n"
              " <way id='-3'><nd ref='2'/><nd ref='3'/><tag k='highway' v='residential'/></way>\n"
              " <way id='2'><nd ref='2'/><nd ref='4'/><tag k='highway' v='residential'/></way>\n"
              " <relation id='1'><member type='way' ref='-1' role='from'/><member type='node' ref='2' role='via'/>"
              "<member type='way' ref='-3' role='to'/><tag k='type' v='restriction'/>"
              "<tag k='restriction' v='no_left_turn'/></relation>\n"
              " <relation id='2'><member type='way' ref='2' role='from'/><member type='node' ref='2' role='via'/>"
              "<member type='way' ref='-3' role='to'/><tag k='type' v='restriction'/>"
              "<tag k='restriction' v='no_right_turn'/></relation>\n"
              "</osm>\n");
    const Outcome r = mapbuild(folder / "drawn.osm", folder / "out");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(reported(r.output, "turn restrictions"), 2) << r.output;
    EXPECT_EQ(reported(r.output, "turn restriction whose roads are missing"), -1) << r.output;
}

// Outlines of many corners are checked for crossings as the small ones are:
// a ring of 48 corners is kept, and the same ring with two corners swapped,
// which makes far sides of it cross, is left out.
TEST(MapBuild, LongOutlinesThatCrossThemselvesAreLeftOut) {
    testsupport::TempFolder folder;
    std::ostringstream osm;
    osm << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n"
           " <node id='1' lat='52.1' lon='19.3'><tag k='place' v='village'/><tag k='name' v='Okrag'/></node>\n";
    constexpr int kCorners = 48;
    const auto ring = [&](int first, double lat, const char* landuse, bool swapped) {
        for (int i = 0; i < kCorners; ++i) {
            const double a = 2 * 3.14159265358979 * i / kCorners;
            osm << " <node id='" << first + i << "' lat='" << lat + 0.002 * std::sin(a) << "' lon='"
                << 19.3 + 0.003 * std::cos(a) << "'/>\n";
        }
        osm << " <way id='" << first << "'>";
        for (int i = 0; i <= kCorners; ++i) {
            int corner = i % kCorners;
            if (swapped && corner == 10)
                corner = 30;
            else if (swapped && corner == 30)
                corner = 10;
            osm << "<nd ref='" << first + corner << "'/>";
        }
        osm << "<tag k='landuse' v='" << landuse << "'/></way>\n";
    };
    ring(100, 52.11, "forest", false);
    ring(200, 52.12, "meadow", true);
    osm << "</osm>\n";
    writeText(folder / "rings.osm", osm.str());
    const Outcome r = mapbuild(folder / "rings.osm", folder / "out");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(reported(r.output, "area 1211"), 1) << r.output;
    EXPECT_EQ(reported(r.output, "area 1213"), -1) << r.output;
    EXPECT_EQ(reported(r.output, "area whose outline crosses itself"), 1) << r.output;
}

TEST(MapBuild, ASettlementDrawnAsAnAreaKeepsItAsItsOutline) {
    testsupport::TempFolder folder;
    // Villages drawn as areas: one also has its node, one has none, and one's
    // outline crosses itself.
    writeText(folder / "areas.osm",
              "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n"
              " <node id='1' lat='52.100' lon='19.200'/>\n <node id='2' lat='52.100' lon='19.210'/>\n"
              " <node id='3' lat='52.110' lon='19.210'/>\n <node id='4' lat='52.110' lon='19.200'/>\n"
              " <node id='5' lat='52.101' lon='19.201'><tag k='place' v='village'/><tag k='name' v='Bory'/></node>\n"
              " <way id='10'><nd ref='1'/><nd ref='2'/><nd ref='3'/><nd ref='4'/><nd ref='1'/>"
              "<tag k='place' v='village'/><tag k='name' v='Bory'/></way>\n"
              " <way id='11'><nd ref='1'/><nd ref='2'/><nd ref='3'/><nd ref='1'/>"
              "<tag k='place' v='village'/><tag k='name' v='Lasek'/></way>\n"
              " <way id='12'><nd ref='1'/><nd ref='3'/><nd ref='2'/><nd ref='4'/><nd ref='1'/>"
              "<tag k='place' v='hamlet'/><tag k='name' v='Kolo'/></way>\n"
              // A second area of Bory's name, away from its node.
              " <node id='6' lat='52.200' lon='19.300'/>\n <node id='7' lat='52.200' lon='19.310'/>\n"
              " <node id='8' lat='52.210' lon='19.300'/>\n"
              " <way id='13'><nd ref='6'/><nd ref='7'/><nd ref='8'/><nd ref='6'/>"
              "<tag k='place' v='village'/><tag k='name' v='Bory'/></way>\n"
              "</osm>\n");
    const Outcome r = mapbuild(folder / "areas.osm", folder / "out");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(reported(r.output, "  settlement"), 3) << r.output;
    EXPECT_EQ(reported(r.output, "settlement 4003 from a place area"), 1) << r.output;
    EXPECT_EQ(reported(r.output, "settlement 4002 from a place area"), 1) << r.output;
    EXPECT_EQ(reported(r.output, "settlement own outline"), 2) << r.output;
    EXPECT_EQ(reported(r.output, "settlement outline that crosses itself (not stored)"), 1) << r.output;
    EXPECT_EQ(reported(r.output, "settlement area that another of its name stands for"), 1) << r.output;

    // Lasek stands at the middle of its triangle's corners, Kolo at the
    // middle of its four, Bory at its node.
    std::vector<std::pair<double, double>> placed = settlementPositions(folder / "out" / "areas.kvdf");
    std::sort(placed.begin(), placed.end());
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_NEAR(placed[0].first, 52.101, 2e-5);
    EXPECT_NEAR(placed[0].second, 19.201, 3e-5);
    EXPECT_NEAR(placed[1].first, (52.100 + 52.100 + 52.110) / 3, 2e-5);
    EXPECT_NEAR(placed[1].second, (19.200 + 19.210 + 19.210) / 3, 3e-5);
    EXPECT_NEAR(placed[2].first, 52.105, 2e-5);
    EXPECT_NEAR(placed[2].second, 19.205, 3e-5);
}

TEST(MapBuild, NothingUsableLeavesTheTargetAsItWas) {
    testsupport::TempFolder folder;
    fs::create_directories(folder / "out");
    // An earlier data set: the build runs, and fails for its input's sake.
    writeText(folder / "out" / "keep.kvdf", "keep");
    writeText(folder / "out" / "data.ini", "keep");
    writeText(folder / "empty.osm",
              "<?xml version='1.0'?>\n<osm version='0.6'>\n <node id='1' lat='1' lon='1'/>\n</osm>\n");
    writeText(folder / "garbage.osm.pbf", std::string(5000, '\x17'));
    writeText(folder / "huge.osm",
              "<?xml version='1.0'?>\n<osm version='0.6'>\n <node id='1' lat='1' lon='1'>"
              "<tag k='amenity' v='cafe'/><tag k='name' v='" +
                  std::string(10 * 1024 * 1024, 'x') + "'/></node>\n</osm>\n");

    struct Case {
        const char* what;
        fs::path input, output;
    };
    for (const Case& c : {Case{"no settlement or point", folder / "empty.osm", folder / "out"},
                          Case{"a damaged file", folder / "garbage.osm.pbf", folder / "out"},
                          Case{"a 10 MB name", folder / "huge.osm", folder / "out"},
                          Case{"a missing file", folder / "none.osm", folder / "out"},
                          Case{"an output that cannot be made", folder / "empty.osm", "/proc/wendar/out"}}) {
        const Outcome r = mapbuild(c.input, c.output);
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find("nothing written"), std::string::npos) << c.what << "\n" << r.output;
    }
    std::ifstream kept(folder / "out" / "keep.kvdf");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
}

// A PBF file that gives a relation before its ways is not in the usual
// order: its relations are not all at its end, and the build still finds
// them all.
TEST(MapBuild, ARelationBeforeTheWaysStillMakesItsArea) {
    testsupport::TempFolder folder;
    writeText(folder / "early.osm",
              "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n"
              " <node id='1' lat='52.1' lon='19.2'><tag k='place' v='village'/><tag k='name' v='Wies'/></node>\n"
              " <node id='2' lat='52.1' lon='19.21'/>\n <node id='3' lat='52.11' lon='19.21'/>\n"
              " <node id='4' lat='52.11' lon='19.2'/>\n"
              " <relation id='7'><member type='way' ref='10' role='outer'/><tag k='type' v='multipolygon'/>"
              "<tag k='landuse' v='forest'/></relation>\n"
              " <way id='10'><nd ref='1'/><nd ref='2'/><nd ref='3'/><nd ref='1'/></way>\n"
              " <way id='11'><nd ref='1'/><nd ref='3'/><nd ref='4'/><nd ref='1'/></way>\n"
              " <relation id='8'><member type='way' ref='11' role='outer'/><tag k='type' v='multipolygon'/>"
              "<tag k='landuse' v='meadow'/></relation>\n"
              "</osm>\n");
    if (run("osmium cat -o " + shellQuoted(folder / "early.osm.pbf") + " " + shellQuoted(folder / "early.osm"))
            .status != 0)
        GTEST_SKIP() << "osmium-tool is not installed";
    const Outcome r = mapbuild(folder / "early.osm.pbf", folder / "out");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(reported(r.output, "area 1211"), 1) << r.output;
    EXPECT_EQ(reported(r.output, "area 1213"), 1) << r.output;
}

// Relations that cannot be read fail the build before any of the file
// counts, though the nodes are read beside them.
TEST(MapBuild, DamagedRelationsAtTheEndReadNothing) {
    testsupport::TempFolder folder;
    ASSERT_EQ(run(std::string(SAMPLETOWN_PROGRAM) + " " + shellQuoted(folder / "t.osm")).status, 0);
    const Outcome converted =
        run("osmium cat -o " + shellQuoted(folder / "t.osm.pbf") + " " + shellQuoted(folder / "t.osm"));
    if (converted.status != 0) GTEST_SKIP() << "osmium-tool is not installed";
    // The file's last block holds the relations; its deflated data ends the file.
    {
        std::fstream pbf(folder / "t.osm.pbf", std::ios::in | std::ios::out | std::ios::binary);
        pbf.seekp(-16, std::ios::end);
        pbf.write(std::string(16, '\x5a').data(), 16);
    }
    for (const char* threads : {"1", "4"}) {
        const Outcome r = run(std::string("WENDAR_THREADS=") + threads + " " + MAPBUILD_PROGRAM + " " +
                              shellQuoted(folder / "t.osm.pbf") + " " + shellQuoted(folder / "out"));
        EXPECT_EQ(r.status, 1) << threads << "\n" << r.output;
        EXPECT_NE(r.output.find("nothing written: the input could not be read: the file is damaged or cut short ("),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(reportedOnLine(r.output, "read:", "nodes"), 0) << threads << "\n" << r.output;
        EXPECT_FALSE(fs::exists(folder / "out"));
    }
}

TEST(MapBuild, ATruncatedPbfKeepsWhatWasRead) {
    testsupport::TempFolder folder;
    ASSERT_EQ(run(std::string(SAMPLETOWN_PROGRAM) + " " + shellQuoted(folder / "t.osm")).status, 0);
    const Outcome converted =
        run("osmium cat -o " + shellQuoted(folder / "t.osm.pbf") + " " + shellQuoted(folder / "t.osm"));
    if (converted.status != 0) GTEST_SKIP() << "osmium-tool is not installed";
    const auto size = fs::file_size(folder / "t.osm.pbf");
    fs::resize_file(folder / "t.osm.pbf", size * 2 / 3);
    const Outcome r = mapbuild(folder / "t.osm.pbf", folder / "out");
    EXPECT_NE(r.output.find("input damaged"), std::string::npos) << r.output;
    if (r.status == 0)
        EXPECT_TRUE(fs::exists(folder / "out" / "t.kvdf"));
    else
        EXPECT_FALSE(fs::exists(folder / "out"));
}
