// Points of interest from a GPX file, through the import configuration, into
// a data file that the map data reader reads back.

#include "base/codec/kvdf_scrambler.h"
#include "base/coords/coord_converter.h"
#include "config/translation.h"
#include "data/kvdf_cache.h"
#include "data/proxy_region.h"
#include "manager/app/device_storage.h"
#include "manager/app/gpx_reader.h"
#include "manager/app/import_progress.h"
#include "manager/app/poi_generation.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

using namespace manager;
using base::CPString;

namespace {

std::u16string text(const CPString& s) {
    return std::u16string(s.getTextPtr(), static_cast<std::size_t>(s.getLength()));
}

// Seven waypoints. Four carry a known kategoriaId, among them Zero, whose lat is no number. One
// has no category, one has the unlisted code 99 and one lacks lat. They are not in name order, so
// the sorting shows, and the name inside metadata must not end up on a point. The three addresses
// give the town after a postcode, before the street and before the country.
const char kGpx[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" xmlns:fgpx="urn:wendar">
 <wpt lat="50.061" lon="19.937">
  <name>sukiennice</name>
  <desc>Hala targowa</desc>
  <link href="http://host/img/a.jpg"><type>image</type></link>
  <link href="http://host/img/b.jpg"><type>image</type></link>
  <link href="http://host/s1.ogg"><type>audio</type></link>
  <link href="http://host/s2.ogg"><type>audio</type></link>
  <link href="http://host/x"><type>video</type></link>
  <extensions><fgpx:wpt-ext>
   <fgpx:adres>ul. Rynek Główny 1, 31-042 Kraków</fgpx:adres>
   <fgpx:tel>12 111</fgpx:tel><fgpx:email>a@b.pl</fgpx:email><fgpx:www>www.a.pl</fgpx:www>
   <fgpx:wendar kategoriaId="12"/>
  </fgpx:wpt-ext></extensions>
 </wpt>
 <metadata><name>between</name></metadata>
 <wpt lat="50.054" lon="19.935">
  <name>Wawel</name>
  <extensions><fgpx:wpt-ext><fgpx:adres>Kraków, Wawel 5</fgpx:adres><fgpx:wendar kategoriaId="13"/></fgpx:wpt-ext></extensions>
 </wpt>
 <wpt lat="49.983" lon="20.055">
  <name>Kopalnia Soli</name>
  <extensions><fgpx:wpt-ext><fgpx:adres>Daniłowicza 10, Wieliczka, Polska</fgpx:adres><fgpx:wendar kategoriaId="12"/></fgpx:wpt-ext></extensions>
 </wpt>
 <wpt lat="none" lon="19.5"><name>Zero</name><extensions><fgpx:wpt-ext><fgpx:wendar kategoriaId="12"/></fgpx:wpt-ext></extensions></wpt>
 <wpt lat="50.1" lon="19.9"><name>Bez kategorii</name></wpt>
 <wpt lat="50.2" lon="19.9"><name>Nieznana</name><extensions><fgpx:wpt-ext><fgpx:wendar kategoriaId="99"/></fgpx:wpt-ext></extensions></wpt>
 <wpt lon="19.9"><name>Bez szerokosci</name></wpt>
</gpx>
)";

class POIImport : public ::testing::Test {
protected:
    // The first number is the code a GPX file uses in kategoriaId, the second the category id
    // given to the point: code 12 is stored as 7311.
    void SetUp() override { config.categories = {{CPString(u"Zabytki"), 12, 7311}, {CPString(u"Zamki"), 13, 7320}}; }
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // before its path is returned. Binary mode keeps the bytes exact.
    CPString file(const char* name, const std::string& content) {
        std::ofstream(folder / name, std::ios::binary) << content;
        return CPString(platform::paths().fromHost(folder / name).c_str());
    }
    CPString folderPath() const { return CPString(platform::paths().fromHost(folder.path()).c_str()); }

    testsupport::TempFolder folder;
    CPImportPOIConfig config;
};

// Offsets count from the ninth byte of the table. The eight-byte key starts afresh with each name,
// so its index follows the position within the name and not within the table. The end is a zero
// after unscrambling, so the offset has to be that of a real string: nothing else stops the loop.
std::string nameAt(const std::uint8_t* strings, std::uint32_t offset) {
    std::string name;
    for (std::size_t i = 0;; ++i) {
        const char c = static_cast<char>(strings[8 + offset + i] ^ base::kKvdfScrambleKey[i % 8]);
        if (!c) return name;
        name.push_back(c);
    }
}

}  // namespace

TEST_F(POIImport, TheReaderKeepsKnownCategoriesAndCountsTheRest) {
    // Starting at 99 shows that the reader sets the progress anew: it ends at 5, not 104.
    std::atomic<std::uint32_t> progress{99}, total{0};
    ASSERT_TRUE(readGpxFile(file("a.gpx", kGpx), &progress, config, &total));
    EXPECT_EQ(total, 7u);
    ASSERT_EQ(config.pois.size(), 4u);
    // Sorted without regard to case.
    EXPECT_EQ(text(config.pois[0].name), u"Kopalnia Soli");
    EXPECT_EQ(text(config.pois[1].name), u"sukiennice");
    EXPECT_EQ(text(config.pois[2].name), u"Wawel");
    EXPECT_EQ(text(config.pois[3].name), u"Zero");
    const SPImportWaypoint& s = config.pois[1];
    // The point holds the category id, 7311, and no longer the code 12 that stood in the file.
    EXPECT_EQ(s.categoryId, 7311);
    EXPECT_DOUBLE_EQ(s.latitude, 50.061);
    ASSERT_EQ(s.images.size(), 2u);
    EXPECT_EQ(text(s.images[0]), u"http://host/img/a.jpg");
    EXPECT_EQ(text(s.images[1]), u"http://host/img/b.jpg");
    // Of several audio links the last one wins, while image links are all kept in file order. The
    // video link goes into neither.
    EXPECT_EQ(text(s.audio), u"http://host/s2.ogg");
    EXPECT_EQ(text(s.address), u"ul. Rynek Główny 1, 31-042 Kraków");
    EXPECT_EQ(text(s.phone), u"12 111");
    EXPECT_EQ(text(s.www), u"www.a.pl");
    EXPECT_EQ(text(s.description), u"Hala targowa");
    EXPECT_EQ(config.pois[3].latitude, 0.0);  // no number in lat
    // Only "Bez kategorii" counts here. The point with code 99 and the one without lat are in the
    // total of 7, but raise neither this counter nor the progress.
    EXPECT_EQ(config.pointsWithoutCategory, 1u);
    // This counts links, whereas the sound counter below counts points: two audio links on one
    // point still make 1.
    EXPECT_EQ(config.pictureLinks, 2u);
    EXPECT_EQ(config.pointsWithSound, 1u);
    // Reading a file also chooses the categories it found, each once, although three points share
    // 7311.
    EXPECT_EQ(config.chosenCategoryIds, (std::vector<std::int32_t>{7311, 7320}));
    EXPECT_EQ(progress, 5u);  // the four stored and the one without a category

    // A second file adds to the list and its counters.
    ASSERT_TRUE(readGpxFile(file("b.gpx", kGpx), nullptr, config, nullptr));
    // Points are not matched against those already there: the same content read again gives 4 + 4
    // entries. Both counters may be passed as null.
    EXPECT_EQ(config.pois.size(), 8u);
    EXPECT_EQ(config.pictureLinks, 4u);
}

TEST_F(POIImport, UnreadableFilesAreRefused) {
    EXPECT_FALSE(readGpxFile(CPString(u"\\no\\such.gpx"), nullptr, config, nullptr));
    EXPECT_FALSE(readGpxFile(file("bad.gpx", "<gpx><wpt></gpx>"), nullptr, config, nullptr));
    EXPECT_FALSE(readGpxFile(file("other.gpx", "<kml><wpt lat='1' lon='2'/></kml>"), nullptr, config, nullptr));
    // A GPX file without any point is a successful read. False is for a file that cannot be
    // opened, is not well formed or has another root element.
    EXPECT_TRUE(readGpxFile(file("empty.gpx", "<?xml version='1.0'?><gpx/>"), nullptr, config, nullptr));
    EXPECT_TRUE(config.pois.empty());
}

TEST_F(POIImport, AFileThatGivesNoPointSaysWhyAndWhere) {
    // The texts of the messages, with the place of the line number.
    std::string language = "\xff\xfe";
    for (const char c : std::string("APP_IMPORTPOI_GPX_DAMAGED_LINE=damaged at %d\r\n"
                                    "APP_IMPORTPOI_GPX_NOT_GPX=not GPX\r\nAPP_IMPORTPOI_GPX_NO_POINTS=no points\r\n"
                                    "APP_IMPORTPOI_GPX_BAD_PLACE_LINE=no place at %d\r\n"
                                    "APP_IMPORTPOI_GPX_NO_CATEGORY_LINE=no category at %d\r\n"))
        language += {c, '\0'};
    ASSERT_EQ(kernel::loadTranslationFile(file("texts.trn", language).getTextPtr()), 1);
    // Code 12 is known to the fixture, so a case that uses this fails or passes on its coordinates
    // alone.
    const std::string point =
        R"(<extensions><fgpx:wpt-ext><fgpx:wendar kategoriaId="12"/></fgpx:wpt-ext></extensions>)";
    // The result and the reason are independent: a file can be read successfully and still give a
    // reason when no point came out of it.
    const struct {
        std::string gpx;
        bool read;
        std::u16string why;
    } cases[] = {
        // The point left open is found out where the file closes over it.
        {"<?xml version='1.0'?>\n<gpx>\n<wpt lat='1' lon='2'>\n<name>A</name>\n</gpx>\n", false, u"damaged at 5"},
        {"not XML at all", false, u"damaged at 1"},
        {"<kml>\n<wpt lat='1' lon='2'/>\n</kml>", false, u"not GPX"},
        {"<gpx>\n<metadata/>\n</gpx>", true, u"no points"},
        {"<gpx xmlns:fgpx='urn:wendar'>\n\n<wpt lat='91' lon='2'>" + point + "</wpt>\n</gpx>", true, u"no place at 3"},
        {"<gpx>\n<wpt lat='1' lon='2'><name>A</name></wpt>\n</gpx>", true, u"no category at 2"},
        {"<gpx xmlns:fgpx='urn:wendar'>\n<wpt lat='1' lon='2'>" + point + "</wpt>\n<wpt/>\n</gpx>", true, u""},
    };
    for (const auto& c : cases) {
        // The reader adds to the list, so it is emptied to give each case the same start.
        config.pois.clear();
        CPString why;
        EXPECT_EQ(readGpxFile(file("case.gpx", c.gpx), nullptr, config, nullptr, &why), c.read) << c.gpx;
        EXPECT_EQ(text(why), c.why) << c.gpx;
    }
    kernel::clearTranslations();
}

TEST_F(POIImport, PointsOffTheGlobeAreDropped) {
    // The limits themselves are still on the globe, so -90 and 180 stay. The value nan needs care,
    // because every ordered comparison with it is false: a check for "below -90 or above 90" would
    // let it through. Text that is no number at all is another matter and is stored as 0.
    constexpr char kOff[] = R"(<gpx xmlns:fgpx="urn:wendar">
 <wpt lat="95" lon="19.9"><name>North</name><extensions><fgpx:wpt-ext><fgpx:wendar kategoriaId="12"/></fgpx:wpt-ext></extensions></wpt>
 <wpt lat="50" lon="-181"><name>West</name><extensions><fgpx:wpt-ext><fgpx:wendar kategoriaId="12"/></fgpx:wpt-ext></extensions></wpt>
 <wpt lat="nan" lon="1"><name>Nowhere</name><extensions><fgpx:wpt-ext><fgpx:wendar kategoriaId="12"/></fgpx:wpt-ext></extensions></wpt>
 <wpt lat="-90" lon="180"><name>Pole</name><extensions><fgpx:wpt-ext><fgpx:wendar kategoriaId="12"/></fgpx:wpt-ext></extensions></wpt>
</gpx>)";
    ASSERT_TRUE(readGpxFile(file("off.gpx", kOff), nullptr, config, nullptr));
    ASSERT_EQ(config.pois.size(), 1u);
    EXPECT_EQ(text(config.pois[0].name), u"Pole");
}

TEST_F(POIImport, NamesSortWithoutRegardToCase) {
    SPImportWaypoint a, b, c;
    a.name = CPString(u"abc");
    b.name = CPString(u"ABC");
    c.name = CPString(u"abcd");
    // Names that differ only in case are equal to the comparison, and a name that is the beginning
    // of another sorts before it.
    EXPECT_EQ(compareWaypointNames(a, b), 0);
    EXPECT_LT(compareWaypointNames(b, c), 0);
    EXPECT_GT(compareWaypointNames(c, a), 0);
}

TEST_F(POIImport, TheSelectedWaypointsReadBackPointForPoint) {
    ASSERT_TRUE(readGpxFile(file("a.gpx", kGpx), nullptr, config, nullptr));
    config.pois[3].selected = 0;  // "Zero" stays out
    SPImportProgress progress;
    ASSERT_TRUE(buildPOIDataFromWaypoints(config, &progress, folderPath()));
    // Progress counts the points written, so the unselected one is left out: 4 - 1 = 3.
    EXPECT_EQ(progress.progress, 3u);
    const std::u16string path = platform::paths().fromHost(folder / "gpx.kvdf");
    EXPECT_EQ(text(config.generatedDataFile), path);
    EXPECT_TRUE(std::filesystem::exists(folder / "gpx.qsi"));
    // A .ti1 file must not remain beside the result.
    EXPECT_FALSE(std::filesystem::exists(folder / "gpx.ti1"));

    data::CPKVDFCache cache(0);
    ASSERT_EQ(cache.setPath(path.c_str()), base::S_OK);
    ASSERT_EQ(cache.openAndIndex(), base::S_OK);
    // Kopalnia Soli and sukiennice have 7311, Wawel has 7320. Zero would make the first count 3 if
    // its selection were ignored.
    EXPECT_EQ(cache.getFeatureCodeCount(7311), 2);
    EXPECT_EQ(cache.getFeatureCodeCount(7320), 1);
    EXPECT_EQ(cache.getFeatureCodeCount(16036), 2);  // Kraków, named twice, and Wieliczka
    const std::uint8_t* strings = cache.getStringTable();
    ASSERT_NE(strings, nullptr);

    // Every point: its name and its grid position, as the file's projection
    // and scale put it, in the nearest 2.5 m unit.
    base::CPCoordConverter converter(19.0, 0.9993, -500000.0, 5300000.0);
    std::map<std::string, std::pair<std::int32_t, std::int32_t>> expected;
    for (const SPImportWaypoint& w : config.pois) {
        if (!w.selected) continue;
        double northing = 0, easting = 0;
        converter.geoToGrid(static_cast<float>(w.latitude), static_cast<float>(w.longitude), northing, easting);
        // The string table holds names in code page 1250, so the expected keys are converted to
        // the same bytes.
        char narrow[64] = {};
        w.name.toMultiByte(narrow, sizeof narrow, 1250);
        // Easting goes first to match the x and y of the box read back, although the converter
        // returns northing first. An easting of 1000 m becomes 400 units.
        expected[narrow] = {static_cast<std::int32_t>(std::lround(easting / 2.5)),
                            static_cast<std::int32_t>(std::lround(northing / 2.5))};
    }
    base::CPSmartPtr<data::CPProxyRegion> region = cache.getRegionPtr(2);
    ASSERT_NE(region.get(), nullptr);
    ASSERT_EQ(region->getSlotCount(), 3);
    std::map<std::string, std::pair<std::int32_t, std::int32_t>> found;
    // Slots are numbered from 1, so three objects use 1 to 3.
    for (int slot = 1; slot <= 3; ++slot) {
        bool ghost = true;
        const auto record = region->recordOfSlot(slot, &ghost);
        ASSERT_TRUE(record.has_value());
        const std::uint8_t* r = record->data();
        // With this bit set, the third byte of the record is the name's offset in the string
        // table, which nameAt takes as it is.
        ASSERT_NE(r[1] & 4, 0);  // a name in one byte
        data::CPRECT box{};
        ASSERT_TRUE(region->readObjectRect(slot, &box));
        EXPECT_EQ(box.minX, box.maxX);
        // The box of a point has no width, so its minimum corner is the position. Keying by name
        // makes the order of the slots irrelevant.
        found[nameAt(strings, r[2])] = {box.minX, box.minY};
    }
    EXPECT_EQ(found, expected);
    base::ignoreResult(cache.close(0), "setup: the checks that follow see what it did");
}

TEST_F(POIImport, AFailedGenerationLeavesThePathEmptyAndTheOldFile) {
    ASSERT_TRUE(readGpxFile(file("a.gpx", kGpx), nullptr, config, nullptr));
    std::ofstream(folder / "gpx.kvdf", std::ios::binary) << "old";
    // The file is written beside its target first; make that impossible.
    std::filesystem::create_directory(folder / "gpx.kvdf.new");
    // An old path is put in to show that a failure clears it, so no caller can go on with the file
    // of an earlier run.
    config.generatedDataFile = CPString(u"stale");
    EXPECT_FALSE(buildPOIDataFromWaypoints(config, nullptr, folderPath()));
    EXPECT_TRUE(config.generatedDataFile.isEmpty());
    std::ifstream in(folder / "gpx.kvdf", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "old");

    // A folder that does not exist.
    EXPECT_FALSE(buildPOIDataFromWaypoints(config, nullptr, folderPath() + CPString(u"\\missing")));
    EXPECT_TRUE(config.generatedDataFile.isEmpty());
}

TEST_F(POIImport, TheTownsOfTheFileReachThePostcodeStep) {
    ASSERT_TRUE(readGpxFile(file("a.gpx", kGpx), nullptr, config, nullptr));
    file("kody_pocztowe.csv",
         "KOD;MIEJSCOWOSC;ULICA;NUMERY;GMINA;POWIAT\r\n31-042;Krak\xF3w;;;Krak\xF3w;Krak\xF3w\r\n");
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    // The result is kept so that the old current folder is set back before an assertion can leave
    // the test.
    const bool built = buildPOIDataFromWaypoints(config, nullptr, folderPath());
    std::filesystem::current_path(before);
    ASSERT_TRUE(built);
    // The towns were read back from the file by their names. The import
    // marks its towns as hidden, which keeps them out of postcode matching.
    std::ifstream in(folder / "gpx" / "not_decoded.txt", std::ios::binary);
    const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Both towns stay unmatched although the list has a row for Kraków, because hidden towns take
    // no part. Kraków is reported once, although two points name it.
    EXPECT_EQ(report, "Total 2, Left 2 :\r\nWieliczka,,\r\nKrak\xF3w,,\r\n");  // in the order of their ids
    EXPECT_TRUE(std::filesystem::exists(folder / "gpx.ti7"));
    // No copy of the data file may stay behind in the gpx subfolder, while the report there and
    // the .ti7 file are kept.
    EXPECT_FALSE(std::filesystem::exists(folder / "gpx" / "gpx.kvdf"));
}

namespace {

// A file that cannot be opened gives an empty string, which countriesOf then answers with two
// empty lists.
std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The country list of a data file's header and of its search index's header.
std::pair<std::vector<int>, std::vector<int>> countriesOf(const std::filesystem::path& dataFile) {
    const std::string kvdf = bytesOf(dataFile);
    std::filesystem::path index = dataFile;
    const std::string qsi = bytesOf(index.replace_extension(".qsi"));
    std::pair<std::vector<int>, std::vector<int>> out;
    // The sizes are checked before the lists are read. A count byte is at most 255, so the reads
    // end at 104 + 254 = 358 and 32 + 254 = 286, inside the required 411 and 371 bytes.
    if (kvdf.size() < 411 || qsi.size() < 371) return out;
    // One byte gives the count and the ids follow, one byte each: {23, 7} is stored as 2, 23, 7.
    // The cast keeps ids above 127 from turning negative.
    for (int i = 0; i < static_cast<unsigned char>(kvdf[103]); ++i)
        out.first.push_back(static_cast<unsigned char>(kvdf[104 + i]));
    for (int i = 0; i < static_cast<unsigned char>(qsi[31]); ++i)
        out.second.push_back(static_cast<unsigned char>(qsi[32 + i]));
    return out;
}

}  // namespace

TEST_F(POIImport, ThePointsCoverTheCountriesOfTheMapsBesideThem) {
    ASSERT_TRUE(readGpxFile(file("a.gpx", kGpx), nullptr, config, nullptr));
    using Countries = std::vector<int>;
    // Without a map to go by, the file and its index cover country 1.
    ASSERT_TRUE(buildPOIDataFromWaypoints(config, nullptr, folderPath()));
    EXPECT_EQ(countriesOf(folder / "gpx.kvdf"), std::make_pair(Countries{1}, Countries{1}));
    // The ids are deliberately not in ascending order, to show that both headers keep the order
    // given.
    ASSERT_TRUE(buildPOIDataFromWaypoints(config, nullptr, folderPath(), {23, 7}));
    EXPECT_EQ(countriesOf(folder / "gpx.kvdf"), std::make_pair(Countries{23, 7}, Countries{23, 7}));

    // A maps folder: a data file of two countries, one of another country and one of a country already named, an
    // earlier import's file, a file too short to be a data file and one whose header names no known revision.
    const std::filesystem::path maps = folder / "maps";
    std::filesystem::create_directories(maps);
    // Each build writes the same gpx.kvdf, so the file has to be copied away before the next one
    // replaces it.
    std::filesystem::copy_file(folder / "gpx.kvdf", maps / "alpha.kvdf");
    ASSERT_TRUE(buildPOIDataFromWaypoints(config, nullptr, folderPath(), {5, 23}));
    std::filesystem::copy_file(folder / "gpx.kvdf", maps / "beta.kvdf");
    ASSERT_TRUE(buildPOIDataFromWaypoints(config, nullptr, folderPath(), {9}));
    // The upper-case name shows that an earlier import is recognised without regard to case. If it
    // were not, its country 9 would appear in the result.
    std::filesystem::copy_file(folder / "gpx.kvdf", maps / "GPX.KVDF");
    std::ofstream(maps / "short.kvdf", std::ios::binary) << "short";
    // A full copy of a valid file with a changed revision byte, so that its length gives no reason
    // to reject it. Country 11 stands in no other file and would betray it if it were read.
    std::string foreign = bytesOf(maps / "alpha.kvdf");
    foreign[20] = 9;
    foreign[103] = 1;
    foreign[104] = 11;
    std::ofstream(maps / "foreign.kvdf", std::ios::binary) << foreign;
    std::ofstream(maps / "notes.txt") << "not a map";

    CPLogicalDisk disk;
    const CPString mapsPath(platform::paths().fromHost(maps).c_str());
    // alpha gives 23 and 7, beta adds only 5 because 23 is already there. The result keeps the
    // order of first appearance and is not sorted.
    EXPECT_EQ(installedCountryIds(disk, mapsPath), (std::vector<std::uint32_t>{23, 7, 5}));
    EXPECT_EQ(installedCountryIds(disk, mapsPath + CPString(u"\\")), (std::vector<std::uint32_t>{23, 7, 5}));
    // A missing folder gives the same empty list as an existing one without maps, not an error.
    EXPECT_TRUE(installedCountryIds(disk, folderPath() + CPString(u"\\missing")).empty());
    std::filesystem::create_directories(folder / "empty");
    EXPECT_TRUE(installedCountryIds(disk, CPString(platform::paths().fromHost(folder / "empty").c_str())).empty());
}
