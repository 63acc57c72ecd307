/*
 * Checks how a set of points of interest is filled and written: addresses and links are cut down
 * to names, points and towns receive ids, and the set becomes a data file with text index files
 * and a search index. Two fake generators replace the index step; the writer calls them in the
 * middle of its work, so they see files that may be gone when it returns. Later tests hook into
 * the same write through settings.addMapObjects and compare placed positions with the full
 * projection series. Tests that write do so in a temporary folder of their own.
 */
#include "manager/writers/poi_set.h"
#include "base/coords/coord_converter.h"
#include "manager/writers/kvdf_file.h"
#include "manager/writers/road_w.h"
#include "manager/writers/text_index_files.h"
#include "platform/os/text.h"
#include "support/test_data.h"
#include "writers_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

using namespace manager;
using namespace writerstest;
using base::CPString;

namespace {

// Built from pointer and length, so the comparison covers the whole stored text and does not stop
// at an embedded zero.
std::u16string text(const CPString& s) {
    return std::u16string(s.getTextPtr(), static_cast<std::size_t>(s.getLength()));
}

// Longitude comes before latitude here, while toMapUnits and geoToGrid take latitude first;
// swapping them would still compile. The defaults place a point in Kraków, so a test names a
// position just when it matters.
SPPOIInput point(const char16_t* name, const char16_t* town, float lon = 19.94f, float lat = 50.06f,
                 std::uint16_t code = 7311) {
    SPPOIInput in;
    in.name = CPString(name);
    in.settlementName = CPString(town);
    in.longitude = lon;
    in.latitude = lat;
    in.featureCode = code;
    return in;
}

// Counts the generator's calls and keeps the text index files it was given.
class CPCountingGenerator : public IPSearchIndexGenerator {
public:
    // Without a folder the generator merely counts its calls, and the three text members stay
    // empty.
    explicit CPCountingGenerator(std::filesystem::path folder = {}) : folder_(std::move(folder)) {}
    HRESULT generate(const SPPOIFileSettings& settings) override {
        ++calls;
        path = text(settings.path);
        if (!folder_.empty()) {
            // The copies have to be taken inside the call: after a successful index step the
            // writer removes these files, so a test could not read them afterwards.
            ti1 = readHostText(folder_ / "gpx.ti1");
            ti3 = readHostText(folder_ / "gpx.ti3");
            ti6 = readHostText(folder_ / "gpx.ti6");
        }
        return result;
    }
    int calls = 0;
    std::u16string path;
    std::string ti1, ti3, ti6;
    // Handed back to the writer as the outcome of the index step; a test sets it to a failure code
    // to see how the write reacts.
    HRESULT result = base::S_OK;

private:
    std::filesystem::path folder_;
};

/// The points added to the set, whatever it answers to each.
void addAll(CPPOISet& set, const std::vector<SPPOIInput>& points) {
    for (const SPPOIInput& in : points)
        base::ignoreResult(set.addPOI(in), "setup: the checks that follow see what it did");
}

/// The settings that write a set into the folder's data file of that name.
SPPOIFileSettings fileIn(const testsupport::TempFolder& folder, const char* name = "map.kvdf") {
    SPPOIFileSettings settings;
    settings.path = CPString(programPath(folder / name).c_str());
    return settings;
}

/// The projection that the settings name, giving grid metres straight from the full series.
base::CPCoordConverter projectionOf(const SPPOIFileSettings& settings) {
    // The four values must come from the settings the set is written with, otherwise the
    // comparison would be made on a different grid.
    return base::CPCoordConverter(settings.centralMeridian, settings.projectionScale, settings.falseEasting,
                                  settings.falseNorthing);
}

}  // namespace

TEST(POISet, AddressesGiveTheirTownNames) {
    // In these cases a part that begins with a postcode gives the rest of that part. Without a
    // postcode, two parts give the first and three give the middle one, while four are too
    // ambiguous and give an empty name. A postcode with nothing after it also gives an empty name.
    const struct {
        const char16_t* address;
        const char16_t* town;
    } cases[] = {
        {u"ul. Floriańska 12, 31-019 Kraków", u"Kraków"},
        {u"Kraków, Floriańska 12", u"Kraków"},
        {u"Floriańska 12, Kraków, Polska", u"Kraków"},
        {u"a, b, c, d", u""},
        {u"31-019", u""},
        {u"  31-019 Kraków  ", u"Kraków"},
        {u"OS. Tysiąclecia 5, 40-871 Katowice", u"Katowice"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(settlementNameFromAddress(CPString(c.address))), c.town) << platform::toUtf8(c.address);
}

TEST(POISet, LinksGiveTheirFileNames) {
    EXPECT_EQ(text(linkFileName(CPString(u"http://host/a/b/pic.jpg"))), u"pic.jpg");
    EXPECT_EQ(text(linkFileName(CPString(u"C:\\media\\sound.ogg"))), u"sound.ogg");
    // Without a separator there is no file part to cut off, so the result is empty rather than the
    // whole text.
    EXPECT_EQ(text(linkFileName(CPString(u"plain.jpg"))), u"");
    // A link cannot climb out of the media folder by mixing its separators.
    EXPECT_EQ(text(linkFileName(CPString(u"http://host/pics/..\\..\\evil.jpg"))), u"evil.jpg");
    EXPECT_EQ(text(linkFileName(CPString(u"C:\\media/..\\sound.ogg"))), u"sound.ogg");
    // The last part is the parent folder mark, which is no file name, so nothing is returned.
    EXPECT_EQ(text(linkFileName(CPString(u"http://host/a/.."))), u"");
}

TEST(POISet, TheMediaTextAlwaysHoldsAllSixSchemes) {
    SPPOIInput empty;
    EXPECT_EQ(text(makeMediaText(empty)), u"comment:////sound:////image:////mailto:////callto:////http:////");
    SPPOIInput full;
    full.description = CPString(u"d");
    full.audio = CPString(u"a.ogg");
    full.images = {CPString(u"1.jpg"), CPString(u"2.jpg")};
    full.email = CPString(u"e@x");
    full.phone = CPString(u"123");
    full.www = CPString(u"w.pl");
    EXPECT_EQ(text(makeMediaText(full)),
              u"comment://d//sound://a.ogg//image://1.jpg;2.jpg//mailto://e@x//callto://123//http://w.pl//");
}

TEST(POISet, IdsAreSharedAndATownSitsAtItsFirstPoint) {
    CPPOISet set;
    // Towns and points draw ids from one counter, and a new town draws before its point. Kraków
    // takes 1 and A takes 2; B finds the town present and takes 3; Tarnów takes 4 and C takes 5. D
    // has no town, so no id is spent on one.
    addAll(set, {point(u"A", u"Kraków", 19.9f, 50.0f), point(u"B", u"Kraków", 20.5f, 50.5f), point(u"C", u"Tarnów"),
                 point(u"D", u"")});
    ASSERT_EQ(set.getSettlements().size(), 2u);
    EXPECT_EQ(set.getSettlements()[0].id, 1u);
    // B lies at 20.5 but does not move the town, which keeps the longitude of A.
    EXPECT_EQ(set.getSettlements()[0].longitude, 19.9f);
    ASSERT_EQ(set.getPOIs().size(), 4u);
    EXPECT_EQ(set.getPOIs()[0].id, 2u);
    EXPECT_EQ(set.getPOIs()[1].id, 3u);
    EXPECT_EQ(set.getPOIs()[1].settlementId, 1u);
    EXPECT_EQ(set.getSettlements()[1].id, 4u);
    EXPECT_EQ(set.getPOIs()[2].id, 5u);
    // Zero stands for "no town", which is why ids start at 1.
    EXPECT_EQ(set.getPOIs()[3].settlementId, 0u);
    // Duplicates and nameless towns are refused.
    SPPOISettlement nameless;
    // Id 99 is free, so the refusal cannot come from a clash of ids.
    nameless.id = 99;
    EXPECT_EQ(set.addSettlement(nameless), base::E_FAIL);
    SPPOIEntry again;
    // Id 2 already belongs to A.
    again.id = 2;
    EXPECT_EQ(set.insertPOI(again), base::E_FAIL);
    // A point that cannot be stored is not reported as added.
    CPPOISet taken;
    SPPOIEntry first;
    // The entry occupies the first id the counter will hand out, so the townless point E, which
    // would get 1, collides with it. The set must report the failure and still hold one point.
    first.id = 1;
    ASSERT_EQ(taken.insertPOI(first), base::S_OK);
    EXPECT_EQ(taken.addPOI(point(u"E", u"")), base::E_FAIL);
    EXPECT_EQ(taken.getPOIs().size(), 1u);
}

TEST(POISet, ATownWhoseIdIsTakenIsLeftOutAndNoPointNamesTheRecordThatHoldsIt) {
    CPPOISet set;
    SPPOIEntry direct;
    // insertPOI takes the id from the caller and does not move the counter, so the next added town
    // still tries 1.
    direct.id = 1;
    direct.name = CPString(u"Inserted");
    ASSERT_EQ(set.insertPOI(direct), base::S_OK);
    // The town would take id 1, which the inserted point holds.
    ASSERT_EQ(set.addPOI(point(u"A", u"Vaduz")), base::S_OK);
    EXPECT_TRUE(set.getSettlements().empty());
    ASSERT_EQ(set.getPOIs().size(), 2u);
    // The refused town has used up id 1, so the point goes on with 2 instead of colliding as well.
    EXPECT_EQ(set.getPOIs()[1].id, 2u);
    // A reference to 1 would lead to the inserted point, which is not a town; zero marks the point
    // as having none.
    EXPECT_EQ(set.getPOIs()[1].settlementId, 0u);
    // The next point of the town makes it with a free id.
    ASSERT_EQ(set.addPOI(point(u"B", u"Vaduz")), base::S_OK);
    ASSERT_EQ(set.getSettlements().size(), 1u);
    // Ids 1 and 2 are spent, so the second attempt at the town gets 3. The earlier point A is not
    // checked for a later link to it.
    EXPECT_EQ(set.getSettlements()[0].id, 3u);
    EXPECT_EQ(set.getPOIs()[2].settlementId, 3u);
}

TEST(POISet, TheDataFileAndItsTextIndexFilesAreWritten) {
    testsupport::TempFolder folder;
    CPPOISet set;
    addAll(set, {point(u"Wawel", u"Kraków", 19.935f, 50.054f), point(u"Sukiennice", u"Kraków", 19.937f, 50.061f, 7320),
                 point(u"Kopalnia", u"", 20.055f, 49.983f)});
    SPPOIFileSettings settings = fileIn(folder, "gpx.kvdf");
    settings.volumeIds = {1};
    CPCountingGenerator generator;
    SPPOIWriteReport report;
    ASSERT_EQ(set.writeDataFile(settings, &generator, &report), base::S_OK);
    // Towns are counted apart from points: two points share Kraków and the third has no town,
    // which makes one settlement and three points.
    EXPECT_EQ(report.settlementsWritten, 1u);
    EXPECT_EQ(report.poisWritten, 3u);
    EXPECT_EQ(generator.calls, 1);

    const Bytes b = readHostFile(folder / "gpx.kvdf");
    // A fatal check, because the reads at fixed offsets and at the end of the buffer below need a
    // file of sufficient length.
    ASSERT_GT(b.size(), 441u);
    // The 32-bit number at offset 62 is the length of the whole file, so it can be right only if
    // it matches the finished size.
    EXPECT_EQ(u32(b, 62), b.size());
    EXPECT_EQ(std::string(b.end() - 4, b.end()), "MJBM");
    // The data is first written beside the target under the added ".new"; a successful write
    // leaves nothing under that name.
    EXPECT_FALSE(std::filesystem::exists(folder / "gpx.kvdf.new"));
    // The text index files are gone once the index was generated.
    EXPECT_FALSE(std::filesystem::exists(folder / "gpx.ti1"));
    // The extent is in scaled grid units: Kraków lies near 566 km east and
    // 244 km north of the grid's origin, times 2/5.
    EXPECT_NEAR(i32(b, 87), 566000 * 2 / 5, 4000);
    EXPECT_NEAR(i32(b, 91), 244000 * 2 / 5, 4000);
}

TEST(POISet, TheIndexStepReadsTheTextIndexFilesOfTheWrittenObjects) {
    testsupport::TempFolder folder;
    CPPOISet set;
    base::ignoreResult(set.addPOI(point(u"Wawel", u"Kraków")), "setup: the checks that follow see what it did");
    SPPOIFileSettings settings = fileIn(folder, "gpx.kvdf");
    // The folder makes the generator copy the text index files while they still exist.
    CPCountingGenerator generator(folder.path());
    ASSERT_EQ(set.writeDataFile(settings, &generator), base::S_OK);
    const std::string& ti6 = generator.ti6;
    // One point, numbered in region 2 slot 1, in the town of region 1 slot 1.
    EXPECT_EQ(ti6.substr(91),
              std::to_string(makeObjectId(2, 1, 0)) + "\t1\t0\t" + std::to_string(makeObjectId(1, 1, 0)) + "\r\n");
    // The town's line in the text index names the offset that the string index gives its name.
    const std::string& ti1 = generator.ti1;
    const std::size_t town = ti1.find("Krak\xF3w\t");  // code page 1250
    ASSERT_NE(town, std::string::npos);
    // The name is six bytes in the single-byte code page and the tab is one more, so the offset
    // begins 7 bytes after the match and runs up to the line end.
    const std::string offset = ti1.substr(town + 7, ti1.find("\r\n", town) - town - 7);
    // The offset is carried over from the other file rather than written as a constant: both files
    // must agree, whatever place the name was given.
    EXPECT_EQ(generator.ti3.substr(74), std::to_string(makeObjectId(1, 1, 0)) + "\t" + offset + "\t6\r\n");
}

// Points that the file cannot hold are left out, each counted under its reason, and the others written.
TEST(POISet, PointsThatCannotBeStoredAreLeftOutAndCountedByReason) {
    const struct {
        const char* story;
        std::vector<SPPOIInput> points;
        // A pointer to a member lets one loop check a different counter of the report for each
        // case.
        std::uint32_t SPPOIWriteReport::*reason;
        std::uint32_t skipped;
    } cases[] = {
        {"a point with the town code",
         {point(u"Rynek", u"Kraków"), point(u"Odd", u"", 19.9f, 50.0f, kPOISettlementCode)},
         &SPPOIWriteReport::skippedRefused,
         1},
        {"points without a place",
         {point(u"Good", u"Kraków"), point(u"Nowhere", u"", std::numeric_limits<float>::quiet_NaN(), 50.0f),
          point(u"Beyond", u"", 19.0f, 123.0f)},
         &SPPOIWriteReport::skippedBadPosition,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        testsupport::TempFolder folder;
        CPPOISet set;
        // The answers of addPOI are dropped here; the report of the later write tells which points
        // were left out and why. A longitude that is not a number and a latitude of 123 both count
        // as bad positions.
        addAll(set, c.points);
        SPPOIWriteReport report;
        CPCountingGenerator generator;
        // Leaving points out is not a failure: the write succeeds as long as something storable
        // remains.
        ASSERT_EQ(set.writeDataFile(fileIn(folder, "gpx.kvdf"), &generator, &report), base::S_OK);
        // Both cases hold exactly one point that can be stored.
        EXPECT_EQ(report.poisWritten, 1u);
        // The member access binds tighter than the pointer-to-member operator, so this reads
        // report.*(c.reason).
        EXPECT_EQ(report.*c.reason, c.skipped);
    }
}

TEST(POISet, AFailedWriteLeavesThePreviousFile) {
    testsupport::TempFolder folder;
    const auto target = folder / "gpx.kvdf";
    { std::ofstream(target, std::ios::binary) << "previous"; }
    SPPOIFileSettings settings;
    settings.path = CPString(programPath(target).c_str());

    // Nothing to write: the model cannot be prepared.
    CPPOISet empty;
    CPCountingGenerator generator;
    // The failure comes before anything is touched: the old content stays, no file appears beside
    // it and the index step is not reached.
    EXPECT_EQ(empty.writeDataFile(settings, &generator), base::E_FAIL);
    EXPECT_EQ(readHostText(target), "previous");
    EXPECT_FALSE(std::filesystem::exists(folder / "gpx.kvdf.new"));
    EXPECT_EQ(generator.calls, 0);

    // The file beside the target cannot be made, and the failure says why.
    std::filesystem::create_directory(folder / "gpx.kvdf.new");
    CPPOISet one;
    // The point itself can be stored, so the failure below comes from the directory that occupies
    // the ".new" name.
    base::ignoreResult(one.addPOI(point(u"Wawel", u"Kraków")), "setup: the checks that follow see what it did");
    EXPECT_EQ(one.writeDataFile(settings), base::E_ACCESSDENIED);
    EXPECT_EQ(readHostText(target), "previous");
}

TEST(POISet, AFailedIndexGenerationKeepsTheTextIndexFiles) {
    testsupport::TempFolder folder;
    CPPOISet set;
    base::ignoreResult(set.addPOI(point(u"Wawel", u"Kraków")), "setup: the checks that follow see what it did");
    SPPOIFileSettings settings = fileIn(folder, "gpx.kvdf");
    CPCountingGenerator generator;
    generator.result = base::E_FAIL;
    // The index step's failure becomes the result of the write, although the data file is already
    // in place by then. This differs from the earlier failures, which leave the previous file
    // standing.
    EXPECT_EQ(set.writeDataFile(settings, &generator), base::E_FAIL);
    EXPECT_TRUE(std::filesystem::exists(folder / "gpx.kvdf"));
    // What the index is made from survives the failure, where a success would have removed it.
    EXPECT_TRUE(std::filesystem::exists(folder / "gpx.ti1"));
}

// Reads the data file under its own name when the index is made.
class CPDataFileReader : public IPSearchIndexGenerator {
public:
    explicit CPDataFileReader(std::filesystem::path folder) : folder_(std::move(folder)) {}
    HRESULT generate(const SPPOIFileSettings&) override {
        // Read during the call, because the point is what the index step finds, not what is there
        // after the write.
        data = readHostFile(folder_ / "gpx.kvdf");
        leftBeside = std::filesystem::exists(folder_ / "gpx.kvdf.new");
        return result;
    }
    Bytes data;
    // Starts as true, so the check that nothing is left beside the file fails if generate was not
    // called.
    bool leftBeside = true;
    HRESULT result = base::S_OK;

private:
    std::filesystem::path folder_;
};

TEST(POISet, TheIndexIsMadeFromTheWholeDataFileUnderItsName) {
    // Both settings must look the same to the index step and leave the same files behind.
    for (const bool working : {false, true}) {
        SCOPED_TRACE(working ? "in a working folder" : "in place");
        testsupport::TempFolder folder;
        CPPOISet set;
        base::ignoreResult(set.addPOI(point(u"Wawel", u"Kraków")), "setup: the checks that follow see what it did");
        SPPOIFileSettings settings = fileIn(folder, "gpx.kvdf");
        settings.targetInWorkingFolder = working;
        CPDataFileReader generator(folder.path());
        ASSERT_EQ(set.writeDataFile(settings, &generator), base::S_OK);
        ASSERT_GT(generator.data.size(), 441u);
        // The stored length and the closing mark together show that the file was complete when the
        // index step read it, not still being written.
        EXPECT_EQ(u32(generator.data, 62), generator.data.size());
        EXPECT_EQ(std::string(generator.data.end() - 4, generator.data.end()), "MJBM");
        EXPECT_FALSE(generator.leftBeside);
        // Nothing may change the data file after the index was made, or the index would describe
        // other bytes.
        EXPECT_EQ(readHostFile(folder / "gpx.kvdf"), generator.data);
        EXPECT_FALSE(std::filesystem::exists(folder / "gpx.ti1"));

        // A failed index fails the write and keeps what it was made from.
        CPPOISet again;
        base::ignoreResult(again.addPOI(point(u"Wawel", u"Kraków")), "setup: the checks that follow see what it did");
        generator.result = base::E_FAIL;
        EXPECT_EQ(again.writeDataFile(settings, &generator), base::E_FAIL);
        EXPECT_TRUE(std::filesystem::exists(folder / "gpx.kvdf"));
        // The first write of this round removed this file, as checked above, so its presence shows
        // that the failed write made it and kept it.
        EXPECT_TRUE(std::filesystem::exists(folder / "gpx.ti1"));
    }
}

TEST(POISet, TheSearchIndexIsMadeBesideTheDataFile) {
    testsupport::TempFolder folder;
    CPPOISet set;
    addAll(set, {point(u"Wawel", u"Kraków"), point(u"Sukiennice", u"Kraków", 19.937f, 50.061f, 7320)});
    SPPOIFileSettings settings = fileIn(folder, "gpx.kvdf");
    // With no generator passed, the writer makes the search index itself, next to the data file.
    ASSERT_EQ(set.writeDataFile(settings), base::S_OK);
    const Bytes qsi = readHostFile(folder / "gpx.qsi");
    ASSERT_GT(qsi.size(), 371u);
    EXPECT_EQ(std::string(qsi.begin(), qsi.begin() + 3), "QSI");
    // The side texts are removed on this path too, as with a passed generator.
    for (const char* extension : {"ti1", "ti3", "ti6", "gi4"})
        EXPECT_FALSE(std::filesystem::exists(folder / (std::string("gpx.") + extension))) << extension;
}

TEST(POISet, TheCallersObjectsGoIntoTheFileAndTheirFailureStopsIt) {
    testsupport::TempFolder folder;
    const auto target = folder / "map.kvdf";
    { std::ofstream(target, std::ios::binary) << "previous"; }
    CPPOISet set;
    base::ignoreResult(set.addPOI(point(u"Wawel", u"Kraków")), "setup: the checks that follow see what it did");
    SPPOIFileSettings settings;
    settings.path = CPString(programPath(target).c_str());
    // The callback's failure has to stop the write before the target is replaced.
    settings.addMapObjects = [](const CPMapObjectContext&) { return base::E_FAIL; };
    EXPECT_EQ(set.writeDataFile(settings), base::E_FAIL);
    EXPECT_EQ(readHostText(target), "previous");

    // A road placed by the context lands beside the points, scaled like them.
    base::SPIntPoint placed;
    settings.addMapObjects = [&](const CPMapObjectContext& context) {
        context.model.addLayer(7, 1)->featureCodes = {1012};
        auto road = std::make_unique<CPRoadW>(CPId(kIdSource, 1, 1, 0), 1012);
        // The points must exist before their addresses are handed to toMapUnits, which fills them
        // in.
        road->points.resize(2);
        if (!context.toMapUnits(50.06, 19.94, road->points[0]) || !context.toMapUnits(50.07, 19.95, road->points[1]))
            return base::E_FAIL;
        // Here the variable just receives the output of a call that must fail; the next line gives
        // it its real value.
        if (context.toMapUnits(95.0, 19.0, placed)) return base::E_FAIL;  // no latitude beyond the pole
        // Copied while the road is still owned here: the move below leaves its pointer null.
        placed = road->points[0];
        if (base::failed(road->prepareGeometry(context.params))) return base::E_FAIL;
        // addObject takes a unique_ptr to the base type by reference, since an lvalue of it could
        // not be copied, so the road is first moved into a variable of exactly that type.
        std::unique_ptr<CPObjectW> o = std::move(road);
        return context.model.addObject(o);
    };
    ASSERT_EQ(set.writeDataFile(settings), base::S_OK);
    const Bytes bytes = readHostFile(target);
    // The old content "previous" is 8 bytes long, so another size shows that the file was
    // replaced.
    EXPECT_NE(bytes.size(), 8u);
    // The road's first point, scaled by the file's ratio, is stored in its record.
    const std::int32_t x = scaleCoordinate(placed.x, settings.scaleNumerator, settings.scaleDenominator);
    const std::int32_t y = scaleCoordinate(placed.y, settings.scaleNumerator, settings.scaleDenominator);
    bool found = false;
    // The record's offset is not known to the test, so it tries each byte position for x followed
    // directly by y. Adding 8 on the left side keeps the unsigned comparison from wrapping around
    // in a short file.
    for (std::size_t i = 0; i + 8 <= bytes.size() && !found; ++i) found = i32(bytes, i) == x && i32(bytes, i + 4) == y;
    EXPECT_TRUE(found);
}

TEST(POISet, APlacedPositionIsStoredInTheUnitNearestToIt) {
    testsupport::TempFolder folder;
    CPPOISet set;
    base::ignoreResult(set.addPOI(point(u"Wawel", u"Kraków")), "setup: the checks that follow see what it did");
    SPPOIFileSettings settings = fileIn(folder);
    base::CPCoordConverter converter = projectionOf(settings);
    // The ratio turned round: at 2/5, one stored unit is 5/2 = 2.5 metres.
    const double metresPerUnit =
        static_cast<double>(settings.scaleDenominator) / static_cast<double>(settings.scaleNumerator);
    double worst = 0;
    int placed = 0;
    settings.addMapObjects = [&](const CPMapObjectContext& context) {
        // Positions west and east of the central meridian, in steps that are
        // no fraction of a unit, so every rounding case comes up.
        for (double lon = 18.9; lon < 19.1; lon += 0.00137)
            for (double lat = 50.0; lat < 50.01; lat += 0.000191) {
                base::SPIntPoint at;
                if (!context.toMapUnits(lat, lon, at)) return base::E_FAIL;
                double northing = 0, easting = 0;
                // The reference value comes from the full series, independently of the position
                // the context computed; note that northing is returned before easting.
                converter.geoToGrid(lat, lon, northing, easting);
                const std::int32_t x =
                    scaleCoordinate(at.x, context.params.scaleNumerator, context.params.scaleDenominator);
                const std::int32_t y =
                    scaleCoordinate(at.y, context.params.scaleNumerator, context.params.scaleDenominator);
                // x is compared with the easting and y with the northing, both brought back to
                // metres.
                worst =
                    std::max({worst, std::fabs(x * metresPerUnit - easting), std::fabs(y * metresPerUnit - northing)});
                ++placed;
            }
        return base::S_OK;
    };
    ASSERT_EQ(set.writeDataFile(settings), base::S_OK);
    // About 146 longitudes times 53 latitudes are expected. Without this check a callback that did
    // not run would leave worst at zero and pass the next one.
    EXPECT_GT(placed, 1000);
    // Nearest rounding can miss by half a unit at the most, here 1.25 metres; the tiny addition
    // allows for floating-point error.
    EXPECT_LE(worst, metresPerUnit / 2 + 1e-6) << "each axis within half a unit";
    // The error must also come close to 1.25 metres, above 1.20, or the samples would have missed
    // the hard cases and the upper limit would prove little.
    EXPECT_GT(worst, metresPerUnit / 2 - 0.05) << "the positions cover the whole unit";
}

TEST(POISet, APositionAHairFromTheMiddleOfTwoUnitsTakesTheUnitOfTheFullSeries) {
    testsupport::TempFolder folder;
    CPPOISet set;
    base::ignoreResult(set.addPOI(point(u"Wawel", u"Kraków")), "setup: the checks that follow see what it did");
    SPPOIFileSettings settings = fileIn(folder);
    base::CPCoordConverter series = projectionOf(settings);
    // At 2/5 this is 0.4 units to a metre.
    const double unitsPerMetre =
        static_cast<double>(settings.scaleNumerator) / static_cast<double>(settings.scaleDenominator);
    const auto northingAt = [&](double lat, double lon) {
        double northing = 0, easting = 0;
        series.geoToGrid(lat, lon, northing, easting);
        return northing;
    };
    int checked = 0, mismatched = 0;
    settings.addMapObjects = [&](const CPMapObjectContext& context) {
        // Latitudes found by halving where the series' northing crosses the
        // middle between two units, over many longitudes: the last two
        // latitudes stand on either side of it, nanometres away.
        // The quick projection differs from the series in one point of some
        // hundreds, and then by a unit in the last place: many are needed
        // for some to stand between the two.
        for (int k = 0; k < 20000; ++k) {
            const double lon = 9.4 + 0.000513 * k;
            double low = 47.05 + 0.0000217 * k, high = low + 0.00003;
            // The middle of the unit step in which low lies: a northing of 1000.2 units gives
            // floor 1000, middle 1000.5, and 2501.25 metres. Floor rather than truncation keeps
            // this right south of the origin, where -1000.7 gives -1001 and then -1000.5.
            const double middle = (std::floor(northingAt(low, lon) * unitsPerMetre) + 0.5) / unitsPerMetre;
            // The window of 0.00003 degrees is about 3.3 metres northward, while the middle lies
            // at most 1.25 metres above low, so high is expected beyond it. A skipped longitude
            // would show up in the count at the end.
            if (northingAt(high, lon) <= middle) continue;
            // Halving goes on until no double lies between the two latitudes.
            while (std::nextafter(low, high) < high) {
                const double mid = low + (high - low) / 2;
                // If rounding puts mid on one of the ends, the interval can shrink no further and
                // the loop would not end by itself.
                if (mid <= low || mid >= high) break;
                (northingAt(mid, lon) <= middle ? low : high) = mid;
            }
            for (const double lat : {low, high}) {
                base::SPIntPoint at;
                if (!context.toMapUnits(lat, lon, at)) return base::E_FAIL;
                const std::int32_t y =
                    scaleCoordinate(at.y, context.params.scaleNumerator, context.params.scaleDenominator);
                // Only the northing is compared, since the search looks at that axis alone. A
                // mismatch adds one, as the comparison yields 0 or 1.
                mismatched += y != static_cast<std::int32_t>(std::round(northingAt(lat, lon) * unitsPerMetre));
                ++checked;
            }
        }
        return base::S_OK;
    };
    ASSERT_EQ(set.writeDataFile(settings), base::S_OK);
    // 20000 longitudes with two latitudes each, so none was skipped and the callback ran through.
    EXPECT_EQ(checked, 40000);
    EXPECT_EQ(mismatched, 0);
}

TEST(POISet, EveryAxisTakesTheNearestUnitOnBothSidesOfTheGridsOrigin) {
    testsupport::TempFolder folder;
    CPPOISet set;
    base::ignoreResult(set.addPOI(point(u"Wawel", u"Kraków")), "setup: the checks that follow see what it did");
    SPPOIFileSettings settings = fileIn(folder);
    base::CPCoordConverter series = projectionOf(settings);
    const double unitsPerMetre =
        static_cast<double>(settings.scaleNumerator) / static_cast<double>(settings.scaleDenominator);
    // Kraków lies east and north of the grid's origin, Liechtenstein west and
    // south of it, the Horn of Africa far from both.
    const struct { double lat, lon; } corners[] = {{50.05, 19.93}, {47.14, 9.52}, {10.3, 44.8}};
    int checked = 0, mismatched = 0;
    settings.addMapObjects = [&](const CPMapObjectContext& context) {
        for (const auto& corner : corners)
            for (int i = 0; i < 60; ++i)
                for (int j = 0; j < 60; ++j) {
                    // A step in latitude is about 8.1 metres or 3.3 units, so neighbouring points
                    // fall on different fractions of a unit.
                    const double lat = corner.lat + 0.0000731 * i, lon = corner.lon + 0.0000973 * j;
                    base::SPIntPoint at;
                    if (!context.toMapUnits(lat, lon, at)) return base::E_FAIL;
                    double northing = 0, easting = 0;
                    series.geoToGrid(lat, lon, northing, easting);
                    const std::int32_t x =
                        scaleCoordinate(at.x, context.params.scaleNumerator, context.params.scaleDenominator);
                    const std::int32_t y =
                        scaleCoordinate(at.y, context.params.scaleNumerator, context.params.scaleDenominator);
                    // Negative coordinates are the reason for corners west and south of the
                    // origin: adding a half and truncating would turn -3.6 into -3, where the
                    // nearest unit is -4.
                    mismatched += x != static_cast<std::int32_t>(std::round(easting * unitsPerMetre));
                    mismatched += y != static_cast<std::int32_t>(std::round(northing * unitsPerMetre));
                    checked += 2;
                }
        return base::S_OK;
    };
    ASSERT_EQ(set.writeDataFile(settings), base::S_OK);
    // Three corners of 3600 points with two axes each make 21600 comparisons.
    EXPECT_EQ(checked, 3 * 60 * 60 * 2);
    EXPECT_EQ(mismatched, 0);
}
