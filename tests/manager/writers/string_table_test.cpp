/*
 * Checks the write model's string table, its metadata strings and the text index files down to
 * single bytes. Texts enter the table through addString, which returns an id and counts the use;
 * assignOffsets then sorts the entries and records the offset of each id in a CPIdTranslation, and
 * serialize writes the scrambled bytes. The text index functions take no handle but share one set
 * of open files, so a test opens the set, writes lines and closes it before the next test begins.
 */
#include "manager/writers/kvdf_file.h"
#include "manager/writers/string_table_w.h"
#include "manager/writers/text_index_files.h"
#include "support/test_data.h"
#include "writers_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace manager;
using namespace writerstest;

namespace {

Bytes serialize(base::CPStorableObjectW& object) {
    base::CPMemFile file(256);
    EXPECT_EQ(object.serialize(file), base::S_OK);
    return bytesOf(file);
}

}  // namespace

// Offset 0 belongs to the lone zero byte, so the first text starts at 1. "Warszawa" has two uses
// and goes first; with its zero it takes nine bytes, which puts "Lodz" at 1 + 9 = 10.
TEST(StringTable, TheMostUsedTextGetsTheSmallestOffset) {
    CPKVDFStringTableW table;
    const auto twice = table.addString("Warszawa");
    // The second distinct text gets id 2, and adding a known text again returns the id it already
    // has.
    EXPECT_EQ(table.addString("Lodz"), 2u);
    EXPECT_EQ(table.addString("Warszawa"), twice);
    CPIdTranslation translation;
    ASSERT_EQ(table.assignOffsets(translation), base::S_OK);
    std::uint32_t offset = 0;
    ASSERT_EQ(translation.findString(twice, offset), base::S_OK);
    EXPECT_EQ(offset, 1u);
    ASSERT_EQ(translation.findString(2, offset), base::S_OK);
    EXPECT_EQ(offset, 10u);

    const Bytes b = serialize(table);
    EXPECT_EQ(u32(b, 0), 2u);
    // The second header word leaves out the leading zero byte: 9 + 5 = 14, while 15 bytes follow
    // the header.
    EXPECT_EQ(u32(b, 4), 14u);
    ASSERT_EQ(b.size(), 8u + 15u);
    // Each run is scrambled from the key's first byte: the lone zero, then
    // every text with its zero.
    EXPECT_EQ(unscramble(b, 8, 1), std::string(1, '\0'));
    // A text lies at 8 plus its offset: 8 + 1 = 9 here and 8 + 10 = 18 for "Lodz".
    EXPECT_EQ(unscramble(b, 9, 9), std::string("Warszawa\0", 9));
    EXPECT_EQ(unscramble(b, 18, 5), std::string("Lodz\0", 5));
}

TEST(StringTable, EqualUseOrdersByLengthThenBytes) {
    CPKVDFStringTableW table;
    // Added in the reverse of the expected order, so ids cannot produce the right result by
    // chance. "a" takes offsets 1 and 2, "ab" 3 to 5, and "bb" starts at 6.
    const auto bb = table.addString("bb"), ab = table.addString("ab"), a = table.addString("a");
    CPIdTranslation translation;
    ASSERT_EQ(table.assignOffsets(translation), base::S_OK);
    std::uint32_t oa = 0, oab = 0, obb = 0;
    base::ignoreResult(translation.findString(a, oa), "setup: the checks that follow see what it did");
    base::ignoreResult(translation.findString(ab, oab), "setup: the checks that follow see what it did");
    base::ignoreResult(translation.findString(bb, obb), "setup: the checks that follow see what it did");
    EXPECT_EQ(std::vector<std::uint32_t>({oa, oab, obb}), (std::vector<std::uint32_t>{1, 3, 6}));
    // Bytes compare unsigned: a letter of code page 1250 sorts after 'z'.
    CPKVDFStringTableW accents;
    // As a signed char, 0xB3 is negative and would sort before 'z' (0x7A). It is also added first,
    // so only an unsigned comparison puts it last.
    const auto high = accents.addString("\xB3"), low = accents.addString("z");
    CPIdTranslation t2;
    base::ignoreResult(accents.assignOffsets(t2), "setup: the checks that follow see what it did");
    // The variables are reused: oa now holds the offset of "\xB3" and oab that of "z".
    base::ignoreResult(t2.findString(high, oa), "setup: the checks that follow see what it did");
    base::ignoreResult(t2.findString(low, oab), "setup: the checks that follow see what it did");
    EXPECT_LT(oab, oa);
}

// Texts of one use count and length that agree in their first bytes, differ
// only past the sixteenth, or differ in a byte above 0x7F: the offsets follow
// the order of a plain comparison of use, length and unsigned bytes.
TEST(StringTable, TextsThatShareLongBeginningsOrderByAllTheirBytes) {
    const std::string stem = "Rynek Glowny nr ";  // sixteen bytes
    std::vector<std::string> texts = {stem + "2",
                                      stem + "10",
                                      stem + "1",
                                      stem + "\xB3",
                                      stem,
                                      "Rynek Glowny nr",
                                      "Rynek Glowny nR",
                                      "Rynek \xA5lowny nr",
                                      "a",
                                      "\xB3",
                                      "abc",
                                      "abd",
                                      "bza",
                                      "azb",
                                      "abcd"};
    // 37 and 100 share no factor, so the 40 numbers are distinct, and they come out of order: 0,
    // 37, 74, 11, 48. One-digit and two-digit numbers also mix two lengths.
    for (int i = 0; i < 40; ++i) texts.push_back(stem + std::to_string(i * 37 % 100) + "x");
    CPKVDFStringTableW table;
    std::map<std::string, std::uint32_t> ids;
    for (const std::string& text : texts) ids[text] = table.addString(text.c_str());
    // Three more uses on top of the first make four, the count the comparison below assigns to
    // "abcd".
    for (int i = 0; i < 3; ++i) table.addString("abcd");  // used most: first
    CPIdTranslation translation;
    ASSERT_EQ(table.assignOffsets(translation), base::S_OK);

    std::vector<std::string> expected;
    for (const auto& [text, id] : ids) expected.push_back(text);
    std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        const int useA = a == "abcd" ? 4 : 1, useB = b == "abcd" ? 4 : 1;
        if (useA != useB) return useA > useB;
        if (a.size() != b.size()) return a.size() < b.size();
        // Lengths are equal at this point, so one size serves both texts. memcmp compares bytes as
        // unsigned.
        return std::memcmp(a.data(), b.data(), a.size()) < 0;
    });
    std::vector<std::string> byOffset(expected.size());
    std::vector<std::pair<std::uint32_t, std::string>> placed;
    for (const auto& [text, id] : ids) {
        std::uint32_t offset = 0;
        ASSERT_EQ(translation.findString(id, offset), base::S_OK) << text;
        placed.emplace_back(offset, text);
    }
    // Sorting the pairs by offset gives the order in which the table laid out its texts, which can
    // then be compared with the expected list.
    std::sort(placed.begin(), placed.end());
    for (std::size_t i = 0; i < placed.size(); ++i) byOffset[i] = placed[i].second;
    EXPECT_EQ(byOffset, expected);
}

// Thousands of texts, many of them again and again, across every growth of
// the table's index: each distinct text keeps the id it first got and counts
// every use, as an ordered map of the same texts says.
TEST(StringTable, ManyTextsKeepTheirIdsAndCountsAsTheIndexGrows) {
    CPKVDFStringTableW table;
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> oracle;  // text: id, uses
    for (int i = 0; i < 60'000; ++i) {
        // Multiples of 7 fold onto 0 to 49, so those texts return again and again, while other
        // values of i bring a new text. The empty text stands in for 3: it first appears at i = 3
        // and returns at i = 203.
        const int k = i % 7 == 0 ? i % 50 : i;  // a few texts come back often
        const std::string text = k == 3 ? std::string() : "Punkt " + std::to_string(k);
        const std::uint32_t id = table.addString(text.c_str());
        // A new text enters with zero uses and the line below counts this one; for a known text
        // try_emplace keeps the first id, which the new one must equal.
        auto [it, fresh] = oracle.try_emplace(text, id, 0);
        ++it->second.second;
        if (!fresh) {
            ASSERT_EQ(id, it->second.first) << text;
        }
    }
    EXPECT_EQ(table.addString(nullptr), oracle.at("").first);  // no text is the empty text
    // The null pointer counted as one more use of the empty text, so the oracle has to follow
    // before the counts are compared.
    ++oracle.at("").second;
    ASSERT_EQ(table.getCount(), oracle.size());
    for (const auto& entry : table.getEntries()) {
        const auto& [id, uses] = oracle.at(entry->text);
        EXPECT_EQ(entry->id, id);
        EXPECT_EQ(entry->useCount, uses);
    }
}

TEST(StringTable, AnEmptyTableIsTwoZeroCountsAndOneByte) {
    CPKVDFStringTableW table;
    CPIdTranslation translation;
    ASSERT_EQ(table.assignOffsets(translation), base::S_OK);
    const Bytes b = serialize(table);
    ASSERT_EQ(b.size(), 9u);
    EXPECT_EQ(u32(b, 0), 0u);
    EXPECT_EQ(u32(b, 4), 0u);
    // The lone byte is a zero, and a zero combined with the key by exclusive or gives the key's
    // first byte itself.
    EXPECT_EQ(b[8], base::kKvdfScrambleKey[0]);
}

TEST(StringTable, ATableBeyondTwentyFourBitOffsetsIsRefused) {
    CPKVDFStringTableW table;
    // Three distinct texts of about 9 MiB are needed. The second starts near 9 MiB, still below
    // the limit of 16,777,216, but the third would start at 18,874,372, which three bytes cannot
    // hold.
    const std::string big(9 * 1024 * 1024, 'x');
    table.addString(big.c_str());
    table.addString((big + "y").c_str());
    table.addString((big + "yy").c_str());
    CPIdTranslation translation;
    EXPECT_EQ(table.assignOffsets(translation), base::E_FAIL);
}

// "version" takes 2 + 7 + 1 = 10 bytes. Unlike in the string table, the closing zero stays outside
// the scrambled run, so b[9] is a bare 0.
TEST(StringTable, AMetadataStringIsItsLengthThenScrambledTextAndAPlainZero) {
    CPKVDFHashedStringW text(u"version");
    const Bytes b = serialize(text);
    ASSERT_EQ(b.size(), 2u + 8u);
    EXPECT_EQ(u16(b, 0), 7u);
    EXPECT_EQ(unscramble(b, 2, 7), "version");
    EXPECT_EQ(b[9], 0);
}

TEST(TextIndexFiles, TenFilesWithTheirHeadersSitBesideTheDataFile) {
    testsupport::TempFolder folder;
    ASSERT_EQ(openTextIndexFiles(programPath(folder / "gpx.kvdf").c_str()), base::S_OK);
    EXPECT_EQ(writeTextIndexString("Zamek\tKr\xF3lewski\r\n", 1), base::S_OK);
    EXPECT_EQ(writeTextIndexSettlement(0x20100, 7, 6), base::S_OK);
    EXPECT_EQ(writeTextIndexPOI(0x40100, 1, 0, 0x20100), base::S_OK);
    ASSERT_EQ(closeTextIndexFiles(), base::S_OK);

    // Length of the header in each file, in the order of kTextIndexExtensions. Files 0, 2 and 5
    // (ti1, ti3 and ti6) received a line above; the others must hold their header and nothing
    // more.
    const std::size_t lengths[10] = {58, 70, 74, 66, 77, 91, 97, 95, 95, 74};
    for (int i = 0; i < 10; ++i) {
        const auto path =
            folder / ("gpx." + std::string(1, static_cast<char>(kTextIndexExtensions[i][0])) +
                      static_cast<char>(kTextIndexExtensions[i][1]) + static_cast<char>(kTextIndexExtensions[i][2]));
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        const std::string text = readHostText(path);
        // Has to stop the test on a short file, because substr throws when its start lies past the
        // end.
        ASSERT_GE(text.size(), lengths[i]);
        EXPECT_EQ(text.substr(lengths[i] - 3, 3), ";\r\n") << path;
        if (i != 0 && i != 2 && i != 5) {
            EXPECT_EQ(text.size(), lengths[i]) << path;
        }
    }
    // The tab, carriage return and line feed inside the text each become a space, since those
    // characters separate fields and lines in the file. The "\\t" in the header is a backslash and
    // a letter, not a tab.
    EXPECT_EQ(readHostText(folder / "gpx.ti1"),
              ";ti1v1.0.0\r\n;Text Index: String table\r\n;STRING\\tSTRID\r\n;\r\nZamek Kr\xF3lewski  \t1\r\n");
    // Ids are written in decimal: 0x20100 is 131328, and 0x40100 in the next check is 262400.
    EXPECT_EQ(readHostText(folder / "gpx.ti3").substr(74), "131328\t7\t6\r\n");
    EXPECT_EQ(readHostText(folder / "gpx.ti6").substr(91), "262400\t1\t0\t131328\r\n");
    EXPECT_EQ(
        readHostText(folder / "gpx.gi3").substr(0, 95),
        ";gi3v1.0.0\r\n;Text Index: Manouver array\r\nMANID\\tMANFEATCODE\\tGDFIDCOUNT\\tCATID\\tGDFID\\t...\r\n;\r\n");
}

TEST(TextIndexFiles, ReopeningTruncatesAndClosedFilesTakeNoLines) {
    testsupport::TempFolder folder;
    const auto path = programPath(folder / "map.kvd1");
    ASSERT_EQ(openTextIndexFiles(path.c_str()), base::S_OK);
    EXPECT_EQ(writeTextIndexSettlement(1, 2, 3), base::S_OK);
    base::ignoreResult(closeTextIndexFiles(), "setup: the checks that follow see what it did");
    EXPECT_EQ(writeTextIndexSettlement(4, 5, 6), base::S_OK);  // closed: nothing written
    // The 74 bytes of header plus "1", "2", "3", two tabs and a line end, which is 7 bytes. The
    // line written after closing adds nothing, although its call returned S_OK.
    EXPECT_EQ(readHostText(folder / "map.ti3").size(), 74u + 7u);
    ASSERT_EQ(openTextIndexFiles(path.c_str()), base::S_OK);
    base::ignoreResult(closeTextIndexFiles(), "setup: the checks that follow see what it did");
    EXPECT_EQ(readHostText(folder / "map.ti3").size(), 74u);
}

TEST(TextIndexFiles, AFolderThatCannotTakeThemLeavesWritingOff) {
    testsupport::TempFolder folder;
    // The folder "missing" is never created, so the files cannot be opened there.
    EXPECT_EQ(openTextIndexFiles(programPath(folder / "missing" / "gpx.kvdf").c_str()), base::E_FAIL);
    EXPECT_FALSE(textIndexFilesOpen());
    // Writing with no files open is a success that does nothing, so callers need not ask first
    // whether the index is on.
    EXPECT_EQ(writeTextIndexString("x", 1), base::S_OK);
    base::ignoreResult(closeTextIndexFiles(), "setup: the checks that follow see what it did");
}
