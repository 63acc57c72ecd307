/*
 * Follows a user's points from maps/import.txt into the kernel's writable cache and out again to
 * maps/TwojeMiejsca.txt. The import judges each line, logs it in import_log.txt with a closing
 * total, and deletes its input; stopping the kernel writes the favourites. None of this happens
 * unless the UsePOIFile setting is present before start(). The kernel tests run once for each
 * program flavour, and a separate test covers the text form of coordinates that the favourites
 * use.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "../features/road_sketch.h"
#include "attach/user_points.h"
#include "data/rw_cache.h"
#include "features/poi.h"
#include "kernel_fixture.h"

namespace kerneltest {
namespace {

using base::S_OK;
using kernel::CPKernel;
using kernel::FlavourKind;

class UserPoints : public KernelFixture {
protected:
    /// The grid position of a longitude and latitude, in metres.
    static std::pair<int, int> gridOf(base::CPCoordConverter& converter, double lon, double lat) {
        // The converter takes latitude first and gives northing first, while callers want x and y,
        // so the pair is turned round here. The casts drop the fraction of a metre.
        double northing = 0, easting = 0;
        converter.geoToGrid(lat, lon, northing, easting);
        return {static_cast<int>(easting), static_cast<int>(northing)};
    }
    std::vector<std::string> lines(const fs::path& file) {
        std::vector<std::string> out;
        std::istringstream in(readText(file));
        // Splitting at the line feed leaves the carriage return on each line, which is why the
        // expected lines below end in one.
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
};

TEST_P(UserPoints, AreImportedFromEveryFormAndComeBackAsFavouritesAfterARestart) {
    values.emplace_back(u"UsePOIFile", u"OK");
    ASSERT_EQ(start(), S_OK);
    data::CPObjectCache* cache = CPKernel::getInstance()->getObjectCache();
    ASSERT_NE(cache->getCoordConverter(), nullptr);
    const auto [gridX, gridY] = gridOf(*cache->getCoordConverter(), 19.20, 52.10);
    const auto [sX, sY] = gridOf(*cache->getCoordConverter(), 19.25, 52.15);
    const std::string longName(60, 'A');
    {
        // Roads near the points, in map units; the user points take the nearest one's reference.
        const double metresPerUnit = cache->getStoredMetresPerUnit();
        const int ux = static_cast<int>(gridX / metresPerUnit), uy = static_cast<int>(gridY / metresPerUnit);
        const int vx = static_cast<int>(sX / metresPerUnit), vy = static_cast<int>(sY / metresPerUnit);
        roadtest::SketchRoadCache roads(100000);
        roads.addRoad({{ux - 50, uy - 5000}, {ux - 50, uy + 5000}});
        roads.addRoad({{vx + 80, vy - 5000}, {vx + 80, vy + 5000}});
        // Each good point lies in a settlement; a point two kilometres east of the first lies in none.
        const int half = static_cast<int>(500 / metresPerUnit);
        auto* town = new roadtest::SketchSettlement(roads.nextId(), u"Bursztynów", ux - half, uy - half, 2 * half);
        auto* village = new roadtest::SketchSettlement(roads.nextId(), u"Lipa", vx - half, vy - half, 2 * half);
        roads.addOther(town, {ux, uy});
        roads.addOther(village, {vx, vy});
        roadtest::InstalledCache installed(roads);
        // The roads and settlements above were placed by dividing metres by this scale, so the
        // installed cache must work with the same value.
        cache->setStoredMetresPerUnit(metresPerUnit);
        const std::string input = "7001;2;" + std::to_string(gridX) + ";" + std::to_string(gridY) +
                                  ";Dom;Moj dom;\r\n"
                                  "7002;S;19.25;52.15;Praca;Biuro;\r\n"
                                  "7003;N;19.12000;52.06000;Sklep;Spozywczy\r\n"
                                  "7004;X;1;2;Zly;typ;\r\n"
                                  "7005;NN;1;2;Zly;typ;\r\n"
                                  "7006;2;1;2;Bez informacji\r\n"
                                  "7007;2;" +
                                  std::to_string(gridX) + ";" + std::to_string(gridY) + ";" + longName + ";;\r\n" +
                                  "7008;2;" + std::to_string(gridX + 2000) + ";" + std::to_string(gridY) +
                                  ";Las;Bez miejscowosci;\r\n";
        writeText(folder / "maps" / "import.txt", input);
        kernel::importUserPoints(*cache);
        // The points keep the settlement they lie in.
        data::CPRWCache* rw = nullptr;
        ASSERT_EQ(data::getRWCache(&rw), S_OK);
        std::vector<data::IDObject_t> settlements;
        // Regions count from 1, and a number without a region gives null.
        for (int r = 1; r <= rw->getRegionCount(); ++r) {
            data::CPRWCollection* region = rw->getRegion(r);
            if (!region) continue;
            base::CPSmartPtr<data::CPObject> object;
            // Position 0 marks the end of a region; getNext moves the position on while it hands
            // out the object.
            for (int at = region->getFirstPosition(); at != 0 && !base::failed(region->getNext(&at, &object));) {
                void* face = nullptr;
                ASSERT_EQ(object->queryInterface(features::kClassPOI, &face), S_OK);
                data::IDObject_t id = 0;
                settlements.push_back(*static_cast<features::CPPOI*>(face)->getSettlementId(&id));
            }
        }
        data::IDObject_t townId = 0, villageId = 0;
        town->getId(&townId);
        village->getId(&villageId);
        // In import order these are 7001, 7002, 7003 and 7007; the rejected lines left no object
        // behind.
        EXPECT_EQ(settlements, (std::vector<data::IDObject_t>{townId, villageId, townId, townId}));
    }
    EXPECT_FALSE(fs::exists(folder / "maps" / "import.txt"));
    const auto report = lines(folder / "maps" / "import_log.txt");
    // Eight input lines and the total.
    ASSERT_EQ(report.size(), 9u);
    for (int i : {0, 1, 2, 6}) EXPECT_EQ(report[i].rfind("ok: 70", 0), 0u) << report[i];
    for (int i : {3, 4, 5, 7}) EXPECT_EQ(report[i].rfind("err: 70", 0), 0u) << report[i];
    EXPECT_EQ(report[1], "ok: 7002;S;19.25;52.15;Praca;Biuro;\r");
    EXPECT_EQ(report[8], "Zaimportowono poprawnie: 4/8\r");

    stop();
    const auto favourites = lines(folder / "maps" / "TwojeMiejsca.txt");
    ASSERT_EQ(favourites.size(), 4u);
    EXPECT_EQ(favourites[0], "7001;N;19.12000;52.06000;Dom;Moj dom;\r");
    // Whatever form a point came in, it is written in form N: 19.25 degrees is 19 degrees 15
    // minutes, and 52.15 is 52 degrees 9 minutes.
    EXPECT_EQ(favourites[1], "7002;N;19.15000;52.09000;Praca;Biuro;\r");
    EXPECT_EQ(favourites[2], "7003;N;19.12000;52.06000;Sklep;Spozywczy;\r");
    // The name of 60 characters is cut to 50, and the empty description keeps its field.
    EXPECT_EQ(favourites[3], "7007;N;19.12000;52.06000;" + longName.substr(0, 50) + ";;\r");

    // The points were saved with the user data: after a restart the favourites are written again from it.
    fs::remove(folder / "maps" / "TwojeMiejsca.txt");
    // The import file is gone by now, so this second run can take the points from nowhere but the
    // stored user data.
    SetUp();
    values.emplace_back(u"UsePOIFile", u"OK");
    ASSERT_EQ(start(), S_OK);
    stop();
    EXPECT_EQ(lines(folder / "maps" / "TwojeMiejsca.txt"), favourites);
}

TEST_P(UserPoints, AFileOfNoGoodLineGetsTheHelpBoxAndIsDeleted) {
    values.emplace_back(u"UsePOIFile", u"OK");
    // Written before start(), because here the start itself runs the import, unlike the test
    // above, which calls it directly.
    writeText(folder / "maps" / "import.txt", "1;X;1;2;a;b;\nnot a point\n");
    ASSERT_EQ(start(), S_OK);
    EXPECT_FALSE(fs::exists(folder / "maps" / "import.txt"));
    const auto report = lines(folder / "maps" / "import_log.txt");
    // Two rejected lines, the total and an empty line come before the 19 lines of the help box.
    ASSERT_EQ(report.size(), 4u + 19u);
    EXPECT_EQ(report[0], "err: 1;X;1;2;a;b;\r");
    EXPECT_EQ(report[2], "Zaimportowono poprawnie: 0/2\r");
    EXPECT_EQ(report[3], "\r");
    for (std::size_t i = 4; i < report.size(); ++i) EXPECT_EQ(report[i].size(), 82u) << report[i];
    EXPECT_EQ(report[4].front(), '/');
    EXPECT_EQ(report.back().front(), '\\');
    // The example line of the box is itself a line that the import takes.
    EXPECT_NE(report[report.size() - 2].find(";N;"), std::string::npos);
}

TEST_P(UserPoints, WithoutTheSwitchNeitherFileIsTouched) {
    writeText(folder / "maps" / "import.txt", "1;2;1;2;a;b;\n");
    ASSERT_EQ(start(), S_OK);
    stop();
    EXPECT_TRUE(fs::exists(folder / "maps" / "import.txt"));
    EXPECT_FALSE(fs::exists(folder / "maps" / "import_log.txt"));
    EXPECT_FALSE(fs::exists(folder / "maps" / "TwojeMiejsca.txt"));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, UserPoints, ::testing::Values(FlavourKind::pc, FlavourKind::device),
                         flavourName);

TEST(DmsCoordinates, ReadAndWriteDegreesMinutesSecondsAndTenths) {
    struct Case {
        const char* text;
        double degrees;
    };
    // The text is degrees, a point, two digits of minutes, two of seconds and one of tenths:
    // 52.06305 is 52 degrees, 6 minutes and 30.5 seconds. A minus sign covers the minutes too, so
    // -3.30000 is -3.5.
    for (const Case c : {Case{"19.12000", 19.2}, Case{"52.06305", 52.0 + 6 / 60.0 + 30.5 / 3600.0},
                         Case{"0.00001", 0.1 / 3600.0}, Case{"-3.30000", -3.5}}) {
        const auto parsed = kernel::parseDmsCoordinate(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_NEAR(*parsed, c.degrees, 1e-9) << c.text;
        EXPECT_EQ(kernel::formatDmsCoordinate(c.degrees), c.text);
    }
    // Refused are a wrong number of digits after the point, a comma, 60 minutes, 60 seconds
    // (19.00600), missing or non-numeric degrees, empty text, and degrees of too many digits, up
    // to 400 of them.
    for (const std::string& bad :
         {std::string("19.1200"), std::string("19.120000"), std::string("19,12000"), std::string("19.60000"),
          std::string("19.00600"), std::string(".12000"), std::string("x.12000"), std::string(""),
          std::string("1912.12000"), std::string(400, '1') + ".12000"})
        EXPECT_FALSE(kernel::parseDmsCoordinate(bad)) << bad.substr(0, 20);
    // Rounding to the tenth of a second carries into the minutes.
    EXPECT_EQ(kernel::formatDmsCoordinate(19.0 + 59.0 / 60 + 59.97 / 3600), "20.00000");
}

}  // namespace
}  // namespace kerneltest
