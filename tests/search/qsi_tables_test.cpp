// The tables of search index files written by the index writer in the test,
// read back through the word queries, and a name table assembled by hand.

#include "base/io/disk_file.h"
#include "data/object_cache.h"
#include "manager/writers/qsi_exporter.h"
#include "platform/os/path.h"
#include "search/qsi_files.h"
#include "search/qsi_query.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using device::CPIdList;
using device::CPIndexWords;
using device::CPQSIFiles;
using device::CPQSIQuery;
using manager::CPQSIExporter;

namespace {

// Writes search index files into a temporary folder, loads them through the data-set manager's
// first slot and checks what the word queries return. A test fills an exporter, writes it, calls
// load and then runs queries; the loaded state is shared by the whole program, so it is forgotten
// around each test and before a file is changed. Object numbers sit above the low byte, and
// results carry the index file's number in that byte: object 9 from file 7 comes back as 0x907.
// The last test needs no file and reads a table built in memory.
std::uint32_t id(std::uint32_t n) { return n << 8; }

/// Index files in a folder that the data-set manager's first slot names.
class IndexFolder : public ::testing::Test {
protected:
    void SetUp() override {
        base::ignoreResult(data::getObjectCache(&manager_), "setup: the checks that follow see what it did");
        // The manager hands out a pointer to its folder slots, so what is written through slots_
        // is what a later load sees.
        manager_->getDataSetFolders(&slots_);
        slots_[0].folder = platform::paths().fromHost(folder_.path());
        slots_[0].enabled = 1;
        // Drops whatever index an earlier test loaded, so that load starts from this folder alone.
        CPQSIFiles::forget();
    }
    void TearDown() override {
        // The slot is reset while the manager still exists, since slots_ must not be used after
        // the object cache is destroyed.
        CPQSIFiles::forget();
        slots_[0].enabled = 0;
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
    }

    // Country 1 is the default because run without a country name finds the files of that country.
    static CPQSIExporter exporter(std::uint32_t fileIndex, std::vector<std::uint8_t> countries = {1}) {
        CPQSIExporter e;
        e.volumeId = fileIndex;
        e.relatedVolumes = std::move(countries);
        return e;
    }
    void write(const std::string& name, const CPQSIExporter& e) {
        base::CPDiskFile out;
        // A failed ASSERT here ends only this helper; the test itself carries on and fails at its
        // later checks.
        ASSERT_EQ(out.open(platform::paths().fromHost(folder_ / name).c_str(), base::kFileWrite | base::kFileCreate),
                  base::S_OK);
        ASSERT_EQ(manager::writeQsiFile(out, e), base::S_OK);
        base::ignoreResult(out.close(), "setup: the checks that follow see what it did");
    }
    /// Overwrites bytes of a written file.
    void patch(const std::string& name, std::size_t at, const std::string& bytes) {
        // Opening for both reading and writing keeps the existing contents. With out alone the
        // file would be cut to nothing before the patch.
        std::fstream f(folder_ / name, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(at));
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The words are taken by value because the query gets them as a list it may write to, and
    // callers can then pass a braced list.
    static CPIdList run(int kind, CPIndexWords words, const base::CPString* country = nullptr,
                        base::HRESULT expected = base::S_OK) {
        CPQSIQuery query;
        CPIdList ids;
        EXPECT_EQ(query.run(kind, words, ids, nullptr, country), expected);
        return ids;
    }

    testsupport::TempFolder folder_;
    data::CPObjectCache* manager_ = nullptr;
    data::SPDataSetFolder* slots_ = nullptr;
};

}  // namespace

TEST_F(IndexFolder, EveryWordMustBeFoundAndRepeatsOfAnIdStay) {
    CPQSIExporter e = exporter(7);
    e.roadWords["nowa"] = {id(5), id(9)};
    e.roadWords["hutaa"] = {id(9), id(12)};
    e.roadWords["nowinka"] = {id(5), id(7)};
    write("a.qsi", e);
    ASSERT_TRUE(CPQSIFiles::load());
    EXPECT_EQ(CPQSIFiles::getIndexCount(), 1);
    EXPECT_TRUE(CPQSIFiles::hasRoadNames(7));
    // -1 asks whether any loaded file has road names, while 8 names a file that was not loaded.
    EXPECT_TRUE(CPQSIFiles::hasRoadNames(-1));
    EXPECT_FALSE(CPQSIFiles::hasRoadNames(8));

    // The word "huta" matches "hutaa" by prefix and gives objects 9 and 12; "nowa" gives 5 and 9.
    // Only 9 is in both lists.
    EXPECT_EQ(run(device::kQsiRoadNames, {"nowa", "huta"}), (CPIdList{id(9) | 7}));
    // "now" begins both "nowa" and "nowinka": the id of both stays twice.
    EXPECT_EQ(run(device::kQsiRoadNames, {"now"}), (CPIdList{id(5) | 7, id(5) | 7, id(7) | 7, id(9) | 7}));
    // One word without a match empties the result, though "nowa" alone would find two objects.
    // That is still a success, whereas a query without words fails.
    EXPECT_TRUE(run(device::kQsiRoadNames, {"nowa", "xyz"}).empty());
    EXPECT_TRUE(run(device::kQsiRoadNames, {"zzz"}).empty());
    EXPECT_TRUE(run(device::kQsiSettlementNames, {"nowa"}).empty());
    run(device::kQsiRoadNames, {}, nullptr, base::E_FAIL);
}

TEST_F(IndexFolder, IndexFilesAreChosenByCountryAndVersion) {
    CPQSIExporter polish = exporter(1, {1}), german = exporter(2, {3}), old = exporter(3, {1}), none = exporter(4, {});
    // All four files hold the same word and the same object, so only the low byte of a result
    // tells which file answered.
    for (CPQSIExporter* e : {&polish, &german, &old, &none}) e->roadWords["lipowa"] = {id(1)};
    write("pl.qsi", polish);
    write("de.qsi", german);
    write("old.qsi", old);
    write("none.qsi", none);
    // The byte at offset 3 takes part in the version check. It has to be changed before load,
    // which decides there which files to keep.
    patch("old.qsi", 3, std::string("\x03", 1));
    ASSERT_TRUE(CPQSIFiles::load());
    EXPECT_EQ(run(device::kQsiRoadNames, {"lipowa"}), (CPIdList{id(1) | 1}));
    const base::CPString niemcy(u"niemcy");
    // The country name selects the file written with country 3. The file without countries turns
    // up in neither query.
    EXPECT_EQ(run(device::kQsiRoadNames, {"lipowa"}, &niemcy), (CPIdList{id(1) | 2}));
    EXPECT_FALSE(device::CPQSIMappedFiles::getInstance().isOpen(3)) << "a file of another version is closed";
}

TEST_F(IndexFolder, CompressedNameTablesReadOneBlockAtATime) {
    CPQSIExporter e = exporter(5);
    e.compression = 1;
    char word[8];
    for (int i = 0; i < 150; ++i) {
        // Three digits with leading zeros make the alphabetical order equal to the numerical one,
        // so entry 42 of the table is "w042".
        std::snprintf(word, sizeof word, "w%03d", i);
        e.roadWords[word] = {id(static_cast<std::uint32_t>(i + 1))};
    }
    write("z.qsi", e);
    ASSERT_TRUE(CPQSIFiles::load());
    EXPECT_EQ(CPQSIFiles::getBlockSize(5), 100);
    const auto file = device::CPQSIMappedFiles::getInstance().open(CPQSIFiles::getEntry(5).path);
    ASSERT_TRUE(file);
    // The four bytes at offset 359 of the file hold the position of the road name table.
    const device::SPQSITable table{*file, file->read<std::uint32_t>(359).value(), 5};
    const auto wordOf = [&](int entry) {
        const auto bytes = device::getEntry(table, entry, 100);
        const auto view = bytes ? device::readEntry(*bytes) : std::nullopt;
        // The word is copied into a string of its own, so the result does not depend on the block
        // that the next call may replace in the cache.
        return view ? std::string(view->word) : std::string();
    };
    EXPECT_EQ(wordOf(5), "w005");
    // The count is taken after entry 5 has brought its block in. Entries 0 to 99 share that block,
    // so entry 42 adds nothing, while entry 100 opens the second block and adds one.
    const int after = device::getBlockDecompressions();
    EXPECT_EQ(wordOf(42), "w042");
    EXPECT_EQ(device::getBlockDecompressions(), after) << "the same block stays in the cache";
    EXPECT_EQ(wordOf(100), "w100");
    EXPECT_EQ(device::getBlockDecompressions(), after + 1);
    EXPECT_EQ(run(device::kQsiRoadNames, {"w1"}).size(), 50u);  // w100 to w149
    EXPECT_EQ(run(device::kQsiRoadNames, {"w149"}), (CPIdList{id(150) | 5}));
}

TEST_F(IndexFolder, TheRoadsOfOneSettlementAreFoundByWholeWordsAndALastPrefix) {
    CPQSIExporter e = exporter(6);
    // Settlement keys carry the file number in the low byte too, so they have the same form as the
    // ids that queries return.
    const std::uint32_t town = id(40) | 6, other = id(41) | 6, third = id(42) | 6;
    e.roadWordsBySettlement[town]["jana"] = {id(1)};
    e.roadWordsBySettlement[town]["pawla"] = {id(1), id(2)};
    e.roadWordsBySettlement[town]["janaszka"] = {id(2)};
    e.roadWordsBySettlement[other]["jana"] = {id(3)};
    e.roadWordsBySettlement[third]["polna"] = {id(4)};
    write("s.qsi", e);
    ASSERT_TRUE(CPQSIFiles::load());
    device::CPQSIAddressQuery query;
    query.settlementId = town;
    // Only the last word may be a beginning. "jana" must match whole, which leaves out road 2 with
    // its "janaszka", although "paw" fits both roads.
    CPIndexWords words{"jana", "paw"};
    CPIdList ids;
    ASSERT_EQ(query.run(device::kQsiRoadNames, words, ids, nullptr, nullptr), base::S_OK);
    EXPECT_EQ(ids, (CPIdList{id(1) | 6})) << "jana pawla, not janaszka pawla";

    query.settlementId = id(43) | 6;  // above the last key: no table
    // The list still holds the road from the query before; without clearing it, the check for an
    // empty result would depend on run emptying it.
    ids.clear();
    ASSERT_EQ(query.run(device::kQsiRoadNames, words, ids, nullptr, nullptr), base::S_OK);
    EXPECT_TRUE(ids.empty());
    // A settlement id of 0 makes the query fail, unlike an unknown settlement, which succeeds with
    // no roads.
    query.settlementId = 0;
    EXPECT_EQ(query.run(device::kQsiRoadNames, words, ids, nullptr, nullptr), base::E_FAIL);
}

TEST_F(IndexFolder, AWholeSettlementTextMatchesTheBeginningsOfFullNames) {
    CPQSIExporter e = exporter(8);
    const std::pair<const char16_t*, std::uint32_t> towns[] = {
        {u"Nowa Wieś", id(10)}, {u"Nowa Huta", id(11)}, {u"Nowogród", id(12)}};
    std::uint32_t string = 1;
    for (const auto& [name, settlement] : towns) {
        e.addString(string, name);
        // The settlement refers to its name by the string number just added, so the number goes up
        // only after both calls have used it. The 5 is the rank read back below.
        ASSERT_EQ(e.addSettlement(string++, settlement, 5), base::S_OK);
    }
    write("t.qsi", e);
    ASSERT_TRUE(CPQSIFiles::load());
    device::CPQSIAddressQuery query;
    query.wholeText = "nowa";
    // Ranks have to be asked for before the query runs, because getRank answers from what that run
    // collected.
    query.setCollectRanks(true);
    CPIndexWords words{"nowa"};
    CPIdList ids;
    ASSERT_EQ(query.run(device::kQsiSettlementNames, words, ids, nullptr, nullptr), base::S_OK);
    // Sorting makes the comparison independent of the order in which the names are found.
    // "Nowogród" is missing since it does not begin with "nowa".
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (CPIdList{id(10) | 8, id(11) | 8}));
    EXPECT_EQ(query.getRank(id(10) | 8), 5);

    // Whole words: "nowa" is a word of two names, "now" of none.
    device::CPQSIAddressQuery whole;
    whole.wholeWords = true;
    CPIdList exact;
    CPIndexWords prefix{"now"};
    ASSERT_EQ(whole.run(device::kQsiSettlementNames, prefix, exact, nullptr, nullptr), base::S_OK);
    EXPECT_TRUE(exact.empty());
}

TEST_F(IndexFolder, PostcodesAreFoundForAnObjectAtMostTwice) {
    CPQSIExporter e = exporter(9);
    e.postcodes["00-001"] = {id(1), id(2)};
    e.postcodes["00-002"] = {id(2)};
    e.postcodes["00-003"] = {id(2), id(3)};
    write("p.qsi", e);
    ASSERT_TRUE(CPQSIFiles::load());
    EXPECT_TRUE(CPQSIFiles::hasPostcodes(-1));
    // The three postcodes hold two, one and two objects, and repeats are kept, which makes five.
    EXPECT_EQ(run(device::kQsiPostcodes, {"00"}).size(), 5u);
    CPQSIQuery lookup;
    CPIndexWords postcodes;
    CPIdList objects{id(1) | 9};
    // This kind turns the parameters round: the object goes in through the id list and its
    // postcodes come out in the word list.
    ASSERT_EQ(lookup.run(device::kQsiPostcodeLookup, postcodes, objects, nullptr, nullptr), base::S_OK);
    EXPECT_EQ(postcodes, (CPIndexWords{"00-001"}));
    postcodes.clear();
    objects = {id(2) | 9};
    ASSERT_EQ(lookup.run(device::kQsiPostcodeLookup, postcodes, objects, nullptr, nullptr), base::S_OK);
    // Object 2 has three postcodes, but the lookup stops after two, so "00-003" is left out.
    EXPECT_EQ(postcodes, (CPIndexWords{"00-001", "00-002"}));
}

TEST_F(IndexFolder, DamagedOrCutIndexesFailCleanly) {
    CPQSIExporter e = exporter(10);
    for (int i = 0; i < 40; ++i) e.roadWords["ulica" + std::to_string(i)] = {id(static_cast<std::uint32_t>(i + 1))};
    write("cut.qsi", e);
    const auto readAll = [&] {
        std::ifstream in(folder_ / "cut.qsi", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::uint32_t roads = 0;
    std::memcpy(&roads, readAll().data() + 359, 4);
    ASSERT_TRUE(CPQSIFiles::load());
    // The matches are "ulica1" itself and "ulica10" to "ulica19".
    EXPECT_EQ(run(device::kQsiRoadNames, {"ulica1"}).size(), 11u);

    // Cut in the middle of the road table's entries, then with every offset
    // of the table pointing far outside the file.
    CPQSIFiles::forget();
    const std::string whole = readAll();
    // The table starts with 116 bytes of letter index and entry count, then 40 offsets of four
    // bytes. That leaves 150 bytes for entries which take at least 15 bytes each, so most of them
    // lie beyond the end.
    fs::resize_file(folder_ / "cut.qsi", roads + 116 + 4 * 40 + 150);
    ASSERT_TRUE(CPQSIFiles::load());
    EXPECT_LT(run(device::kQsiRoadNames, {"ulica"}).size(), 40u);
    CPQSIFiles::forget();
    // The unnamed stream is closed at the end of this statement, so the whole file is back on disk
    // before the patches start.
    std::ofstream(folder_ / "cut.qsi", std::ios::binary) << whole;
    // Each offset becomes 0x7FFFFFF0, still positive as a signed 32-bit number. Adding the
    // position of its slot goes past that range, so a reader computing in 32 bits would wrap
    // round.
    for (std::size_t at = roads + 116; at < roads + 116 + 4 * 40; at += 4)
        patch("cut.qsi", at, std::string("\xF0\xFF\xFF\x7F", 4));
    ASSERT_TRUE(CPQSIFiles::load());
    EXPECT_TRUE(run(device::kQsiRoadNames, {"ulica"}).empty());

    // Shorter than a header: the file cannot be opened, and the query fails.
    CPQSIFiles::forget();
    fs::resize_file(folder_ / "cut.qsi", 200);
    EXPECT_FALSE(CPQSIFiles::load());
    run(device::kQsiRoadNames, {"ulica"}, nullptr, base::E_FAIL);
}

TEST(QsiTables, ANameTableAssembledByHandIsReadEntryByEntry) {
    // Index: digits none, 'a' entries [0,2), 'b' [2,3); then two entries.
    std::vector<std::uint8_t> t(112, 0);
    const auto put = [&](std::size_t at, std::uint32_t v) {
        // Grows the table when needed and never shrinks it. The copy goes through memcpy because
        // values after a word can start at odd positions, such as the count of "ab" at 131.
        if (t.size() < at + 4) t.resize(at + 4, 0);
        std::memcpy(t.data() + at, &v, 4);
    };
    // Each of the 28 numbers is the first entry of its group, and the next number is the end of
    // that group. Digits get [0,0), 'a' gets [0,2), 'b' gets [2,3), and later letters are empty at
    // 3.
    for (int k = 0; k < 28; ++k) put(4 * k, k == 0 ? 0 : (k == 1 ? 0 : (k == 2 ? 2 : 3)));
    put(112, 3);
    const std::size_t slots = 116, entries = slots + 12;
    const std::vector<std::pair<std::string, std::vector<std::uint32_t>>> rows = {
        {"ab", {0x100}}, {"ac", {0x200, 0x300}}, {"b", {0x400}}};
    std::size_t at = entries;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // An offset counts from its own slot, not from the start of the table. The entries begin
        // at 128, 139 and 154 and the slots at 116, 120 and 124, which gives 12, 19 and 30.
        put(slots + 4 * i, static_cast<std::uint32_t>(at - (slots + 4 * i)));
        // The extra byte filled with zero ends the word. The count of ids and the ids themselves
        // follow it directly, without padding.
        t.resize(at + rows[i].first.size() + 1, 0);
        std::memcpy(t.data() + at, rows[i].first.data(), rows[i].first.size());
        at += rows[i].first.size() + 1;
        put(at, static_cast<std::uint32_t>(rows[i].second.size()));
        at += 4;
        for (std::uint32_t v : rows[i].second) put(at, v), at += 4;
    }
    // The view points into the vector, so it is made only after the last growth; growing the
    // vector later could move the bytes away from under it.
    const device::SPQSITable table{base::ByteView(t.data(), t.size()), 0, 3};
    int first = 0, end = 0;
    device::getFirstCharRange(table, 'a', &first, &end);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 2);
    device::getFirstCharRange(table, '5', &first, &end);
    EXPECT_EQ(first, end);
    device::getFirstCharRange(table, '#', &first, &end);
    EXPECT_EQ(first, end);
    const auto entry = device::getEntry(table, 1, 100);
    ASSERT_TRUE(entry);
    const auto view = device::readEntry(*entry);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->word, "ac");
    EXPECT_EQ(view->count, 2u);
    EXPECT_FALSE(device::getEntry(table, 3, 100)) << "beyond the entry count";
    // This overwrites a slot inside the existing size, so the vector does not move and the table's
    // view stays valid.
    put(slots, 0x80000000u);
    EXPECT_FALSE(device::getEntry(table, 0, 100)) << "an offset of none";
}
