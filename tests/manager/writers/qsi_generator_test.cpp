/*
 * Runs the index generator on text index files in temporary folders and looks words up in the
 * finished index. The text index files are opened for a data file's path, filled with strings and
 * with records that refer to them, and closed before the generator runs. A section's offset is
 * read from the index header, and idsOf then walks the name table found there. The failure cases
 * check that an unsuccessful run neither replaces an old index nor leaves a new one.
 */
#include "manager/writers/qsi_generator.h"

#include "manager/writers/poi_set.h"
#include "manager/writers/text_index_files.h"
#include "support/host_files.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using testsupport::programPath;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

std::uint32_t at32(const std::string& v, std::size_t i) {
    std::uint32_t x = 0;
    // The cast keeps a char of 0x80 or more from being widened with its sign, which would set the
    // upper bits.
    for (int k = 3; k >= 0; --k) x = (x << 8) | static_cast<std::uint8_t>(v[i + k]);
    return x;
}

/// The ids of a word in a name table at `table` of the index, or nothing.
std::vector<std::uint32_t> idsOf(const std::string& qsi, std::uint32_t table, const std::string& word) {
    // The table opens with 112 bytes of running sums. The mask drops the flag in the count's top
    // bit, but the entries are read as plain bytes, so the table passed in must not be compressed.
    const std::uint32_t count = at32(qsi, table + 112) & 0x7FFFFFFF;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t slot = table + 116 + 4 * i;
        std::size_t entry = slot + at32(qsi, slot);
        const std::string key(qsi.c_str() + entry);
        entry += key.size() + 1;
        if (key != word) continue;
        std::vector<std::uint32_t> ids;
        for (std::uint32_t k = 0; k < at32(qsi, entry); ++k) ids.push_back(at32(qsi, entry + 4 + 4 * k));
        return ids;
    }
    return {};
}

/// A data file header and the text index files of one settlement with a
/// point of interest in it.
struct Written {
    Written() {
        std::string header(411, '\0');
        // The generator fails on a header of zeros, so these fields must be set. The 9 at 70 turns
        // up at 27 of the index.
        header[20] = 5, header[22] = 6, header[70] = 9;
        writeBytes(folder / "gpx.kvdf", header);
        data = programPath(folder / "gpx.kvdf");
        EXPECT_EQ(manager::openTextIndexFiles(data.c_str()), 0);
        EXPECT_EQ(manager::writeTextIndexString("Zakopane", 10), base::S_OK);
        EXPECT_EQ(manager::writeTextIndexString("Schronisko Murowaniec", 30), base::S_OK);
        // Records name their strings by id, here 10 and 30, and the point of interest names its
        // settlement by 0x1200.
        EXPECT_EQ(manager::writeTextIndexSettlement(0x1200, 10, 4), base::S_OK);
        EXPECT_EQ(manager::writeTextIndexPOI(0x3400, 30, 0, 0x1200), base::S_OK);
        base::ignoreResult(manager::closeTextIndexFiles(), "setup: the checks that follow see what it did");
    }
    testsupport::TempFolder folder;
    std::u16string data;
};

}  // namespace

TEST(QsiGenerator, IndexesTheTextIndexFiles) {
    Written w;
    ASSERT_EQ(manager::CPQSIGenerator(w.data).generate(2, 10, 30, 0, 100), 0);
    const std::string qsi = readBytes(w.folder / "gpx.qsi");
    ASSERT_GT(qsi.size(), 371u);
    EXPECT_EQ(qsi.substr(0, 3), "QSI");
    EXPECT_EQ(at32(qsi, 27), 9u);
    EXPECT_EQ(qsi[326], 2);  // street-word mode
    // The settlement comes back with rank 4 in its low byte. The point of interest is found by a
    // word of its own name and, through its settlement, by "zakopane".
    EXPECT_EQ(idsOf(qsi, at32(qsi, 363), "zakopane"), (std::vector<std::uint32_t>{0x1204}));
    EXPECT_EQ(idsOf(qsi, at32(qsi, 339), "murowaniec"), (std::vector<std::uint32_t>{0x3400}));
    EXPECT_EQ(idsOf(qsi, at32(qsi, 347), "zakopane"), (std::vector<std::uint32_t>{0x3400}));
    EXPECT_EQ(at32(qsi, 367), 0u);
    EXPECT_FALSE(std::filesystem::exists(w.folder / "gpx.qsi.tmp"));
}

TEST(QsiGenerator, IndexesStreetsRouteNumbersAndAddressPointNames) {
    testsupport::TempFolder folder;
    std::string header(411, '\0');
    header[20] = 5, header[22] = 6, header[70] = 9;
    writeBytes(folder / "town.kvdf", header);
    const std::u16string data = programPath(folder / "town.kvdf");
    ASSERT_EQ(manager::openTextIndexFiles(data.c_str()), 0);
    EXPECT_EQ(manager::writeTextIndexString("Nowa Huta", 10), base::S_OK);
    // One string serves both the road and the address point name, yet each id must land in its own
    // table.
    EXPECT_EQ(manager::writeTextIndexString("Lipowa", 30), base::S_OK);
    EXPECT_EQ(manager::writeTextIndexString("S7", 40), base::S_OK);
    EXPECT_EQ(manager::writeTextIndexSettlement(0x1209, 10, 4), base::S_OK);
    EXPECT_EQ(manager::writeTextIndexRoad(0x2209, 30, 0x1209), base::S_OK);
    EXPECT_EQ(manager::writeTextIndexRouteNumber(0x2409, 40), base::S_OK);
    EXPECT_EQ(manager::writeTextIndexAddressPointName(0x2509, 30), base::S_OK);
    base::ignoreResult(manager::closeTextIndexFiles(), "setup: the checks that follow see what it did");
    ASSERT_EQ(manager::CPQSIGenerator(data).generate(2, 10, 30, 0, 100), 0);
    const std::string qsi = readBytes(folder / "town.qsi");
    EXPECT_EQ(idsOf(qsi, at32(qsi, 359), "lipowa"), (std::vector<std::uint32_t>{0x2209}));
    EXPECT_EQ(idsOf(qsi, at32(qsi, 351), "s7"), (std::vector<std::uint32_t>{0x2409}));
    EXPECT_EQ(idsOf(qsi, at32(qsi, 355), "lipowa"), (std::vector<std::uint32_t>{0x2509}));
    // The roads of the settlement: one keyed record under the settlement's id.
    const std::uint32_t bySettlement = at32(qsi, 331);
    ASSERT_EQ(at32(qsi, bySettlement), 1u);
    // As a key, the settlement's id stands without its rank.
    EXPECT_EQ(at32(qsi, bySettlement + 4), 0x1209u);
}

TEST(QsiGenerator, ReadsThePostcodeTable) {
    Written w;
    // 4608 is 0x1200, the settlement of rank 4. 4609 is 0x1201, which no settlement record has, so
    // it comes back without a rank. The list keeps the order of the plain ids, which is why 0x1204
    // may stand before 0x1201.
    writeBytes(w.folder / "gpx.ti7",
               ";ti1v1.0.0\r\n;Text Index: Postcode table\r\n;POSTCODEID\\tSETTLEMENTIDs;\r\n34500\t4608;4609\r\n");
    ASSERT_EQ(manager::CPQSIGenerator(w.data).generate(2, 10, 30, 0, 100), 0);
    const std::string qsi = readBytes(w.folder / "gpx.qsi");
    ASSERT_NE(at32(qsi, 367), 0u);
    EXPECT_EQ(idsOf(qsi, at32(qsi, 367), "34-500"), (std::vector<std::uint32_t>{0x1204, 0x1201}));
}

TEST(QsiGenerator, MissingInputsFailAndLeaveTheOldIndex) {
    Written w;
    writeBytes(w.folder / "gpx.qsi", "old");
    std::filesystem::remove(w.folder / "gpx.ti5");
    EXPECT_EQ(manager::CPQSIGenerator(w.data).generate(2, 10, 30, 0, 100), base::E_FAIL);
    EXPECT_EQ(readBytes(w.folder / "gpx.qsi"), "old");

    // Here the text index files are complete and the data file's header alone causes the failure.
    Written foreign;
    writeBytes(foreign.folder / "gpx.kvdf", std::string(411, '\0'));
    EXPECT_EQ(manager::CPQSIGenerator(foreign.data).generate(2, 10, 30, 0, 100), base::E_FAIL);

    Written unknownName;
    // Adds a record whose name is string 99, which no string record defines.
    std::ofstream(unknownName.folder / "gpx.ti6", std::ios::app) << "7\t99\t0\t0\r\n";
    EXPECT_EQ(manager::CPQSIGenerator(unknownName.data).generate(2, 10, 30, 0, 100), base::E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(unknownName.folder / "gpx.qsi"));
}

TEST(QsiGenerator, IndexesAWrittenPointOfInterestFile) {
    testsupport::TempFolder folder;
    manager::CPPOISet set;
    manager::SPPOIInput wawel;
    wawel.name = u"Zamek Wawel";
    wawel.settlementName = u"Kraków";
    wawel.longitude = 19.935f;
    wawel.latitude = 50.054f;
    ASSERT_EQ(set.addPOI(wawel), 0);
    manager::SPPOIFileSettings settings;
    settings.path = base::CPString(programPath(folder / "gpx.kvdf").c_str());
    settings.volumeIds = {1};
    manager::CPQSIIndexGenerator generator;
    // The set runs the generator as part of writing the data file, and the text index files are
    // gone afterwards.
    ASSERT_EQ(set.writeDataFile(settings, &generator), 0);
    const std::string qsi = readBytes(folder / "gpx.qsi");
    ASSERT_GT(qsi.size(), 371u);
    EXPECT_EQ(qsi[326], 2);  // the import's street-word mode
    Written probe;           // only for its table reader
    // The set gives out the ids, so the test checks the number of hits and not their values.
    EXPECT_EQ(idsOf(qsi, at32(qsi, 339), "wawel").size(), 1u);
    EXPECT_EQ(idsOf(qsi, at32(qsi, 347), "krakow").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder / "gpx.ti1"));
}
