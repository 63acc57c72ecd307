// The country table, search words and the short-name index.

#include "data/country_table.h"
#include "data/search_text.h"
#include "data/short_name_index.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// A country is found by several names and in any case: "holland" and "Nederland" both give 8. The
// result 0 means that no country matched, so it cannot serve as an id.
TEST(CountryTable, FindsCountriesByTheirNames) {
    EXPECT_EQ(data::findCountryId(u"Germany", false), 3u);
    EXPECT_EQ(data::findCountryId(u"holland", false), 8u);
    EXPECT_EQ(data::findCountryId(u"Nederland", false), 8u);
    EXPECT_EQ(data::findCountryId(u"POLSKA", false), 1u);
    EXPECT_EQ(data::findCountryId(u"Bulgaria", false), 29u);
    EXPECT_EQ(data::findCountryId(u"Atlantis", false), 0u);
    EXPECT_EQ(std::u16string(data::getCountryName(48)), u"Rosja");
    // The ids have gaps: 48 has a name and 34 has none. A missing id gives an empty text and not
    // null.
    EXPECT_EQ(std::u16string(data::getCountryName(34)), u"");
    EXPECT_EQ(data::countryTable().size(), 51u);
}

// 1250 is also the answer for an empty, null or unknown name, so getting it does not prove that
// the country was found.
TEST(CountryTable, CodePagesOfCountryNames) {
    EXPECT_EQ(data::getCountryCodePage(u"Rosja", 0), 1251);
    EXPECT_EQ(data::getCountryCodePage(u"rosj", 0), 1251);  // a part of a name is enough
    EXPECT_EQ(data::getCountryCodePage(u"Türkiye", 0), 1254);
    EXPECT_EQ(data::getCountryCodePage(u"Rosja", 1), 1250);
    EXPECT_EQ(data::getCountryCodePage(u"", 0), 1250);
    EXPECT_EQ(data::getCountryCodePage(nullptr, 0), 1250);
    EXPECT_EQ(data::getCountryCodePage(u"Nowhere", 0), 1250);
    EXPECT_EQ(data::getCountryCodePageA("Eesti", 0), 1257);
    base::CPArray<base::CPString> names;
    base::ignoreResult(data::getCountryNameVariants(u"Deutschland", names),
                       "setup: the checks that follow see what it did");
    ASSERT_EQ(names.getSize(), 2u);
    EXPECT_EQ(std::u16string(names[0]), u"Niemcy");
    // The "_ger" at the end of the file name picks the country. Without it the result is null, so
    // callers must check before they use the row.
    const data::SPCountryRow* row = data::findCountryByPath(u"C:\\maps\\europe_ger.kvdf");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->id, 3u);
    EXPECT_EQ(data::findCountryByPath(u"C:\\maps\\europe.kvdf"), nullptr);
}

// A number is padded to the country's own width, so 485 becomes "0485" for Switzerland and 1067
// becomes "01067" for Germany. With several countries the text is given only if all of them would
// write it alike; in the other cases the result is empty.
TEST(CountryTable, PostcodesAreWrittenAsTheCountriesOfTheDataFileWriteThem) {
    const std::uint32_t liechtenstein = 23, switzerland = 13, germany = 3, czechia = 2, poland = 1;
    struct Case {
        std::uint32_t number;
        std::vector<std::uint32_t> countries;
        std::string written;  // empty: the index's own form stays
    };
    const Case cases[] = {
        {9490, {liechtenstein}, "9490"},
        {9490, {liechtenstein, switzerland}, "9490"},  // both write four digits
        {485, {switzerland}, "0485"},                  // a leading zero is the country's own
        {1067, {germany}, "01067"},                    // five digits, not four
        {11000, {czechia}, "110 00"},
        {30059, {poland}, ""},                 // "30-059" is Poland's way
        {9490, {liechtenstein, germany}, ""},  // no one way to write it
        {9490, {liechtenstein, poland}, ""},
        {12345, {liechtenstein}, ""},  // too long for the country
        {9490, {}, ""},
        {9490, {34}, ""},  // no country of the table
    };
    for (const Case& c : cases) EXPECT_EQ(data::formatCountryPostcode(c.number, c.countries), c.written) << c.number;
}

// Spaces and punctuation in a row become one space, and at the start they vanish. The same byte
// can mean different letters, so the code page has to be that of the text. In the literals a
// letter that is also a hex digit must not follow an escape directly, which is why "d" is written
// as \x64 and one string is split before its "e".
TEST(SearchText, NormalisesToLowerCaseWordsWithoutDiacritics) {
    EXPECT_EQ(data::normalizeSearchText("  Plac  Zbawiciela,5", 1250), "plac zbawiciela 5");
    // 1250: "Łódź" and "Świętokrzyska"; "$" is kept.
    EXPECT_EQ(data::normalizeSearchText("\xA3\xF3\x64\x9F $1", 1250), "lodz $1");
    EXPECT_EQ(data::normalizeSearchText("\x8Cwi\xEAtokrzyska", 1250), "swietokrzyska");
    // 1252 reads "Straße" and "¥"; 1257 maps its byte 0xFF to "s".
    EXPECT_EQ(data::normalizeSearchText("Stra\xDF"
                                        "e \xA5",
                                        1252),
              "strase y");
    EXPECT_EQ(data::normalizeSearchText("a\xFF", 1257), "as");
    // A separator at the end is not trimmed: the "!" leaves a space behind.
    EXPECT_EQ(data::normalizeSearchText("x!", 1252), "x ");

    char text[] = "Plac,  Zbawiciela 5";
    // The length leaves out the NUL. The result is shorter, 17 characters from 19, so the function
    // must also end the text at its new place.
    data::normalizeSearchTextInPlace(text, static_cast<int>(sizeof(text) - 1), 1250);
    EXPECT_STREQ(text, "plac zbawiciela 5");
}

TEST(SearchText, SplitsWordsAndFiltersShortAndStreetWords) {
    // The list outlives the call and is shared by later splits, so the test empties it again at
    // the end.
    data::setStreetTypeWords({"ul", "plac"});
    std::vector<std::string> words;
    // "plac" is long enough and goes only because it is a street word, while "Na" and "b" go for
    // being shorter than 3. "12" is just as short but stays, as house numbers are worth searching
    // for.
    data::splitSearchWords("ul. Plac Na Skarpie 12 b", words, 1250, 3, true);
    EXPECT_EQ(words, (std::vector<std::string>{"skarpie", "12"}));
    words.clear();
    // With false neither filter works: the street words and the short "na" all stay, though the
    // minimum is still 3.
    data::splitSearchWords("ul. Plac Na", words, 1250, 3, false);
    EXPECT_EQ(words, (std::vector<std::string>{"ul", "plac", "na"}));
    data::freeSearchWords(words);
    EXPECT_TRUE(words.empty());
    data::setStreetTypeWords({});
}

class ShortNameIndexTest : public ::testing::Test {
protected:
    // The data file itself is never created. Its path only tells load where to look for an index
    // with the same base name, such as map.tsi.
    std::u16string dataFile() const { return platform::paths().fromHost(folder / "map.kvdf"); }
    void write(const char* name, const std::string& text) { std::ofstream(folder / name, std::ios::binary) << text; }
    testsupport::TempFolder folder;
};

// Spaces around key and value are trimmed, and lines without exactly one ";" are skipped without
// ending the load. The file is in code page 1250, where byte B3 is "ł", while lookups are made in
// UTF-16.
TEST_F(ShortNameIndexTest, LooksUpKeysOfATextIndex) {
    write("map.tsi",
          "TEXT_SHORT_NAME_INDEX_FORMAT_1_0\r\n  Aleje Jerozolimskie;Al. Jerozolimskie \r\nbad line\r\n"
          "a;b;c\r\n\r\n" +
              std::string(3000, 'k') + ";long\r\nMarsza\xB3kowska;Marsz.\r\n");
    data::CPShortNameIndex index;
    base::ignoreResult(index.load(dataFile().c_str(), 1250), "setup: the checks that follow see what it did");
    EXPECT_EQ(index.getState(), data::CPShortNameIndex::kTextIndex);
    char16_t buffer[64];
    ASSERT_EQ(index.lookup(u"Aleje Jerozolimskie", buffer, 64), base::S_OK);
    EXPECT_EQ(std::u16string(buffer), u"Al. Jerozolimskie");
    ASSERT_EQ(index.lookup(u"Marszałkowska", buffer, 64), base::S_OK);
    EXPECT_EQ(std::u16string(buffer), u"Marsz.");
    // A buffer of 4 holds three characters and the NUL. The value is cut to fit, and the call
    // still reports success.
    ASSERT_EQ(index.lookup(u"Aleje Jerozolimskie", buffer, 4), base::S_OK);
    EXPECT_EQ(std::u16string(buffer), u"Al.");
    // A key of 3000 characters is kept whole, and the entry on the line after it was found above,
    // so long lines do not upset the reading.
    EXPECT_EQ(index.lookup(std::u16string(3000, u'k').c_str(), buffer, 64), base::S_OK);
    EXPECT_EQ(index.lookup(u"a", buffer, 64), base::E_FAIL);
    EXPECT_EQ(index.lookup(u"bad line", buffer, 64), base::E_FAIL);
}

TEST_F(ShortNameIndexTest, AWrongSignatureOrABinaryIndexGivesNothing) {
    write("map.tsi", "TEXT_SHORT_NAME_INDEX_FORMAT_1_1\r\nkey;value\r\n");
    data::CPShortNameIndex wrong;
    base::ignoreResult(wrong.load(dataFile().c_str(), 1250), "setup: the checks that follow see what it did");
    char16_t buffer[16];
    EXPECT_EQ(wrong.lookup(u"key", buffer, 16), base::E_FAIL);

    // This text index is valid, so the failed lookup below is due to the map.bsi beside it: the
    // binary index takes precedence and answers no lookups.
    write("map.tsi", "TEXT_SHORT_NAME_INDEX_FORMAT_1_0\r\nkey;value\r\n");
    write("map.bsi", "binary");
    data::CPShortNameIndex binary;
    base::ignoreResult(binary.load(dataFile().c_str(), 1250), "setup: the checks that follow see what it did");
    EXPECT_EQ(binary.getState(), data::CPShortNameIndex::kBinaryIndex);
    EXPECT_EQ(binary.lookup(u"key", buffer, 16), base::E_FAIL);
    data::CPShortNameIndex none;
    // No index file lies beside this name, which leaves the index in its empty state.
    base::ignoreResult(none.load(platform::paths().fromHost(folder / "other.kvdf").c_str(), 1250),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(none.getState(), data::CPShortNameIndex::kEmpty);
}

}  // namespace
