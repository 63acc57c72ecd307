/*
 * Fills a CPQSIExporter by hand and compares the tables and bytes it yields with expectations
 * worked out separately. Names go in through addString first, because settlements, roads and
 * points of interest refer to them by string id. The smaller tests look at the exporter's word
 * tables or at one written section; the later ones write a whole index into memory. Expected
 * sections are assembled with Bytes and nameTable, and at32 reads back the offsets that lead to
 * the next section to check.
 */
#include "manager/writers/qsi_exporter.h"

#include "base/codec/compress.h"
#include "base/io/mem_file.h"
#include "data/search_text.h"
#include "data/street_type_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using manager::CPQSIExporter;

namespace {

struct Bytes {
    std::vector<std::uint8_t> v;
    Bytes& u16(std::uint32_t x) {
        v.push_back(static_cast<std::uint8_t>(x));
        v.push_back(static_cast<std::uint8_t>(x >> 8));
        return *this;
    }
    Bytes& u32(std::uint32_t x) { return u16(x).u16(x >> 16); }
    Bytes& text(const std::string& s) {
        v.insert(v.end(), s.begin(), s.end());
        v.push_back(0);
        return *this;
    }
    Bytes& zeros(std::size_t n) {
        v.insert(v.end(), n, 0);
        return *this;
    }
};

// Reads low byte first and needs four bytes from i on, as nothing checks the range.
std::uint32_t at32(const std::vector<std::uint8_t>& v, std::size_t i) {
    return std::uint32_t{v[i]} | std::uint32_t{v[i + 1]} << 8 | std::uint32_t{v[i + 2]} << 16 |
           std::uint32_t{v[i + 3]} << 24;
}

std::vector<std::uint8_t> writeFile(const CPQSIExporter& exporter) {
    base::CPMemFile file;
    EXPECT_EQ(manager::writeQsiFile(file, exporter), base::S_OK);
    std::uint32_t length = 0;
    EXPECT_EQ(file.getLength(length), base::S_OK);
    return {file.getData(), file.getData() + length};
}

/// A name table without compression, assembled from its rules.
Bytes nameTable(const std::vector<std::pair<std::string, std::vector<std::uint32_t>>>& entries,
                const std::array<std::uint32_t, 28>& runningSums) {
    // Layout: 28 running sums (112 bytes), the entry count, one offset per entry, then the
    // entries, each a zero-terminated key, an id count and the ids.
    Bytes b;
    for (std::uint32_t v : runningSums) b.u32(v);
    const auto c = static_cast<std::uint32_t>(entries.size());
    b.u32(c);
    std::uint32_t position = 0;
    for (std::uint32_t i = 0; i < c; ++i) {
        // An offset counts from its own slot, so it spans the slots still to come. With four
        // entries, slot 0 holds 4 * 4 = 16; if that entry is "10" with one id, it takes 3 + 4 + 4
        // = 11 bytes and slot 1 holds 4 * 3 + 11 = 23.
        b.u32(4 * (c - i) + position);
        position += static_cast<std::uint32_t>(entries[i].first.size() + 1 + 4 + 4 * entries[i].second.size());
    }
    for (const auto& [key, ids] : entries) {
        b.text(key).u32(static_cast<std::uint32_t>(ids.size()));
        for (std::uint32_t id : ids) b.u32(id);
    }
    return b;
}

}  // namespace

TEST(QsiExporter, IdListsStayAscendingWithoutRepeats) {
    manager::CPQSIIdList list;
    for (std::uint32_t id : {5u, 9u, 9u, 2u, 7u, 5u}) manager::addToIdList(list, id);
    EXPECT_EQ(list, (manager::CPQSIIdList{2, 5, 7, 9}));
}

TEST(QsiExporter, NameTableCountsFirstCharactersAsRunningSums) {
    CPQSIExporter exporter;
    const manager::CPQSIWordTable table = {{"10", {3}}, {"abc", {1, 2}}, {"abd", {4}}, {"zoo", {0x100}}};
    std::vector<std::uint8_t> out;
    ASSERT_EQ(manager::writeNameTable(out, table, exporter, false, false), base::S_OK);
    // Slot k from 1 to 26 holds how many keys sort before the k-th letter: "10" precedes "a",
    // giving 1; "abc" and "abd" make it 3 from "b" to "z"; "zoo" shows in slot 27. The keys of a
    // letter run from its sum to the next one.
    std::array<std::uint32_t, 28> sums{};
    sums[1] = 1;
    for (int k = 2; k < 27; ++k) sums[k] = 3;
    sums[27] = 4;
    EXPECT_EQ(out, nameTable({{"10", {3}}, {"abc", {1, 2}}, {"abd", {4}}, {"zoo", {0x100}}}, sums).v);
}

TEST(QsiExporter, CompressedBlocksHoldTheSameEntries) {
    CPQSIExporter exporter;
    exporter.blockSize = 2;
    manager::CPQSIWordTable table;
    for (const char* key : {"aa", "ab", "ba", "bb", "c1"}) table[key] = {7};
    std::vector<std::uint8_t> plain, packed;
    ASSERT_EQ(manager::writeNameTable(plain, table, exporter, false, false), base::S_OK);
    ASSERT_EQ(manager::writeNameTable(packed, table, exporter, false, true), base::S_OK);
    // The top bit of the count marks a compressed table.
    EXPECT_EQ(at32(packed, 112), 5u | 0x80000000u);
    // Each offset leads to its entry's place in the uncompressed layout plus
    // the stored size of the earlier blocks; unpacking the blocks in turn
    // gives back the plain entries.
    std::vector<std::uint8_t> unpacked;
    // The blocks begin behind the sums, the count and five offsets, at 136, where the plain
    // entries begin too.
    std::size_t at = 112 + 4 + 4 * 5;
    while (at < packed.size()) {
        std::uint32_t raw = at32(packed, at), stored = at32(packed, at + 4);
        std::vector<std::uint8_t> block(raw);
        base::CPZLib zlib;
        ASSERT_EQ(zlib.decompress(block.data(), raw, packed.data() + at + 8, stored), 0);
        unpacked.insert(unpacked.end(), block.begin(), block.end());
        at += 8 + stored;
    }
    EXPECT_EQ(unpacked, std::vector<std::uint8_t>(plain.begin() + 136, plain.end()));
    // Slot 2 sits at 124, so 12 bytes lead to 136; the first block, its 8-byte head of raw and
    // stored size included, leads on to the second.
    const std::uint32_t firstBlockStored = 8 + at32(packed, 136 + 4);
    EXPECT_EQ(at32(packed, 116 + 4 * 2), 4u * 3 + firstBlockStored);  // entry 2 opens the second block
}

// Both spellings fold to "nowa wies" and compete for one entry of settlementNames, while
// settlementWords collects the ids of all successful calls.
TEST(QsiExporter, SettlementNamesKeepTheBestRank) {
    CPQSIExporter exporter;
    exporter.addString(1, u"Nowa Wieś");
    exporter.addString(2, u"NOWA WIES");
    ASSERT_EQ(exporter.addSettlement(1, 0x0100, 3), base::S_OK);
    ASSERT_EQ(exporter.addSettlement(2, 0x0200, 3), base::S_OK);  // equal rank: the first stays
    EXPECT_EQ(exporter.settlementNames.at("nowa wies"), 0x0100u);
    ASSERT_EQ(exporter.addSettlement(2, 0x0300, 0), base::S_OK);  // 0 counts as 10
    EXPECT_EQ(exporter.settlementNames.at("nowa wies"), 0x0300u);
    EXPECT_EQ(exporter.settlementWords.at("wies"), (manager::CPQSIIdList{0x100, 0x200, 0x300}));
    // The rank goes into the low byte, which these ids leave at zero.
    EXPECT_EQ(exporter.rankedSettlement(0x0300), 0x030Au);
    EXPECT_EQ(exporter.addSettlement(9, 0x0400, 1), base::E_FAIL);
}

TEST(QsiExporter, StreetWordsAndShortWordsVanishInModeTwo) {
    CPQSIExporter exporter;
    exporter.setStreetWordMode(data::kStreetWordsShort);
    // "ul." and the lone letter "a" drop out, while the lone digit and "plac" stay in this mode.
    exporter.addString(5, u"ul. Długa 1 a plac");
    ASSERT_EQ(exporter.addPoiName(5, 77), base::S_OK);
    std::vector<std::string> words;
    for (const auto& [word, ids] : exporter.poiNameWords) words.push_back(word);
    EXPECT_EQ(words, (std::vector<std::string>{"1", "dluga", "plac"}));
    EXPECT_EQ(exporter.addPoiStreet(6, 77), base::E_FAIL);
}

TEST(QsiExporter, RoadsRouteNumbersAndPostcodes) {
    CPQSIExporter exporter;
    exporter.addString(1, u"Aleja Róż");
    exporter.addString(2, u"DK 7A");
    ASSERT_EQ(exporter.addRoad(1, 0x500, 0x100), base::S_OK);
    ASSERT_EQ(exporter.addRoad(0xFFFFFFFFu, 0x600, 0), base::S_OK);  // the "0$$" name
    ASSERT_EQ(exporter.addRouteNumber(2, 9), base::S_OK);
    // The number is split after two of five digits, so 1002 needs a leading zero to become
    // "01-002".
    exporter.formatPostcode(30059, 0x100);
    exporter.formatPostcode(1002, 0x200);
    EXPECT_EQ(exporter.roadWords.count("aleja"), 0u);  // a street-type word in mode 0
    EXPECT_EQ(exporter.roadWords.at("roz"), (manager::CPQSIIdList{0x500}));
    // The unnamed road is found under the word of "0$$", in the splitter's form.
    std::vector<std::string> unnamed;
    data::splitSearchWords(manager::kQsiNoName, unnamed, 1250, 2, true);
    ASSERT_EQ(unnamed.size(), 1u);
    EXPECT_EQ(exporter.roadWords.at(unnamed[0]), (manager::CPQSIIdList{0x600}));
    EXPECT_EQ(exporter.roadWordsBySettlement.at(0x100).at("roz"), (manager::CPQSIIdList{0x500}));
    EXPECT_EQ(exporter.routeNumbers.count("dk 7a"), 1u);
    EXPECT_EQ(exporter.postcodes.count("30-059"), 1u);
    EXPECT_EQ(exporter.postcodes.count("01-002"), 1u);
}

// Three names share "a" and "ab", against a threshold of 2. "Xy" has the highest rank but stays
// out, as no other name shares its prefixes.
TEST(QsiExporter, PrefixRankingKeepsTheBestOfEachCrowdedPrefix) {
    CPQSIExporter exporter;
    exporter.rankingThreshold = 2;
    exporter.rankingLength = 2;
    const char16_t* names[] = {u"Aba", u"Abc", u"Abd", u"Xy"};
    const std::uint32_t ranks[] = {1, 5, 5, 9};
    for (std::uint32_t i = 0; i < 4; ++i) {
        exporter.addString(i + 1, names[i]);
        ASSERT_EQ(exporter.addSettlement(i + 1, (i + 1) << 8, ranks[i]), base::S_OK);
    }
    std::vector<std::uint8_t> out;
    ASSERT_EQ(manager::writePrefixRanking(out, exporter), base::S_OK);
    // "a" and "ab" are shared by three names; the two of rank 5 lead, in name order.
    Bytes expected;
    // The 3 matches the width of a key field, the longest prefix and its end zero, so "a" is
    // filled up with one more zero. Without prefixes the width is 1.
    expected.u32(2).u16(3).u16(2);
    expected.text("a").zeros(1).u32(0x205).u32(0x305);
    expected.text("ab").u32(0x205).u32(0x305);
    EXPECT_EQ(out, expected.v);

    CPQSIExporter none;
    out.clear();
    ASSERT_EQ(manager::writePrefixRanking(out, none), base::S_OK);
    EXPECT_EQ(out, Bytes().u32(0).u16(1).u16(10).v);
}

TEST(QsiExporter, FileHasHeaderSectionsAndFiller) {
    CPQSIExporter exporter;
    std::uint8_t kvdf[411] = {};
    for (int i = 0; i < 16; ++i) kvdf[30 + i] = static_cast<std::uint8_t>(i), kvdf[46 + i] = 0xFF;
    kvdf[66] = 7, kvdf[70] = 3, kvdf[74] = 0xE2, kvdf[75] = 0x04, kvdf[76] = 238;
    kvdf[103] = 2, kvdf[104] = 3, kvdf[105] = 4;
    exporter.readDataFileHeader(kvdf);
    exporter.addString(1, u"Kraków");
    ASSERT_EQ(exporter.addSettlement(1, 0x100, 2), base::S_OK);
    ASSERT_EQ(exporter.addRoad(1, 0x200, 0x100), base::S_OK);

    const auto file = writeFile(exporter);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 3), "QSI");
    EXPECT_EQ(at32(file, 3), 4u);
    EXPECT_EQ(file[7], 0xFF);
    EXPECT_EQ(file[8], 0xFE);
    EXPECT_EQ(at32(file, 23), 7u);
    EXPECT_EQ(at32(file, 27), 3u);
    EXPECT_EQ(file[31], 2);
    EXPECT_EQ(file[33], 4);
    EXPECT_EQ(file[287] | file[288] << 8, 1250);
    EXPECT_EQ(file[292], 100);
    // The offset of section n stands at 363 - 4 * (n - 1), which gives 331 for section 9 and 327
    // for section 10.
    EXPECT_EQ(at32(file, 363), 371u);  // section 1 right behind the header
    EXPECT_EQ(at32(file, 367), 0u);    // no postcodes
    // Section 1 holds the settlement with its rank in the low byte.
    std::array<std::uint32_t, 28> sums{};
    for (int k = 12; k < 28; ++k) sums[k] = 1;  // "krakow" begins with k
    const auto section1 = nameTable({{"krakow", {0x102}}}, sums).v;
    EXPECT_TRUE(std::equal(section1.begin(), section1.end(), file.begin() + 371));
    // Section 9: one settlement, its sub-table right behind the pair.
    const std::uint32_t s9 = at32(file, 331);
    EXPECT_EQ(at32(file, s9), 1u);
    EXPECT_EQ(at32(file, s9 + 4), 0x100u);
    // The 4 counts from its own slot at s9 + 8, so the sub-table starts at s9 + 12.
    EXPECT_EQ(at32(file, s9 + 8), 4u);
    const auto roads = nameTable({{"krakow", {0x200}}}, sums).v;
    EXPECT_TRUE(std::equal(roads.begin(), roads.end(), file.begin() + s9 + 12));
    // Section 10 ends the sections; then the filler.
    const std::uint32_t s10 = at32(file, 327);
    EXPECT_EQ(s10, s9 + 12 + roads.size());
    EXPECT_EQ(file.size() % 8, 0u);
    EXPECT_EQ(std::string(file.end() - 4, file.end()), "MJBM");
    // Section 10 is taken to be as long as section 1. The filler, "MJBM" included, has 5 to 12
    // bytes: an end at 8n + 3 gets 5, one at 8n + 4 gets 12.
    EXPECT_EQ(file.size() - (s10 + section1.size()), 12 - ((s10 + section1.size() - 4) % 8));

    exporter.formatPostcode(30059, 0x100);
    const auto withPostcodes = writeFile(exporter);
    // The postcode table comes right behind section 10, where the filler stood before, so the
    // earlier sections keep their places.
    EXPECT_EQ(at32(withPostcodes, 367), s10 + section1.size());
}

TEST(QsiExporter, FailingWriteIsReported) {
    class Refusing : public base::CPMemFile {
        base::HRESULT write(const void*, std::uint32_t, std::uint32_t*) override { return base::E_FAIL; }
    } file;
    CPQSIExporter exporter;
    EXPECT_EQ(manager::writeQsiFile(file, exporter), base::E_FAIL);
}
