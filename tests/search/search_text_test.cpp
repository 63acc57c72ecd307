// Query words against names: prefixes, wildcards, case and Polish letters,
// the synonyms of titles, house numbers and the search form of texts.

#include "search/search_text.h"
#include "base/text/code_page.h"
#include "search/qsi_levels.h"

#include <gtest/gtest.h>

#include <array>

using device::CPQueryWords;

namespace {

// Checks how typed words are compared with names, how house numbers are split and fitted, and how
// text is brought into its search form. Most tests are tables of inputs and expected results
// passed to free functions. Country lists are handed in by the caller, and title synonyms depend
// on them. The code page is state shared by the whole program, so the last test puts it back.
constexpr std::array<int, 1> kPoland{1};

int matches(const char16_t* name, std::initializer_list<const char16_t*> words, bool synonyms = false,
            std::span<const int> countries = kPoland) {
    CPQueryWords query;
    // The words are collected into the list type that matchWords expects, in the order given. An
    // empty list is passed on as it is and must match nothing.
    for (const char16_t* w : words) query.emplace_back(w);
    return device::matchWords(1250, name, query, synonyms, countries);
}

}  // namespace

TEST(SearchText, AQueryWordMatchesANameWordByPrefixOrByWildcard) {
    struct Case {
        const char16_t* name;
        const char16_t* query;
        int expected;
    } cases[] = {
        {u"ulica", u"ul", 1},    {u"ulanska", u"ul", 1}, {u"lipowa", u"ul", 0},      {u"Łódzka", u"lodz", 1},
        {u"łódzka", u"ŁÓDŹ", 1}, {u"nowa", u"nowa*", 1}, {u"nowa", u"*owa", 1},      {u"lipowa", u"*owa", 1},
        {u"nowak", u"*owa", 0},  {u"nowak", u"*ow*", 1}, {u"cokolwiek", u"*", 1},    {u"cokolwiek", u"**", 0},
        {u"", u"a", 0},          {u"abc", u"", 0},       {u"krakowska", u"kra*", 1},
    };
    // A char16_t text has no readable output in a test message, so the code of its first character
    // is shown instead. For an empty query that is the terminator, 0.
    for (const Case& c : cases) EXPECT_EQ(device::matchWord(c.name, c.query), c.expected) << (int)c.query[0];
}

TEST(SearchText, EveryQueryWordMustMatchSomeWordOfTheName) {
    // The words may stand in another order than in the name, and "pawla" fits "Pawła" because
    // letters are compared without their Polish marks.
    EXPECT_EQ(matches(u"Aleja Jana Pawła II", {u"pawla", u"jana"}), 1);
    EXPECT_EQ(matches(u"Aleja Jana Pawła II", {u"pawla", u"piotra"}), 0);
    EXPECT_EQ(matches(u"Świętokrzyska", {u"swieto"}), 1);
    EXPECT_EQ(matches(u"Plac Św. Ducha", {u"ducha"}), 1);
    EXPECT_EQ(matches(u"", {u"a"}), 0);
    EXPECT_EQ(matches(u"Lipowa", {}), 0);
}

TEST(SearchText, TitleSynonymsJoinInOnlyWhenAskedAndOnlyForPoland) {
    EXPECT_EQ(matches(u"Doktora Judyma", {u"dr", u"judyma"}, true), 1);
    // "dr" is not a beginning of "doktora", so without synonyms nothing links the two.
    EXPECT_EQ(matches(u"Doktora Judyma", {u"dr"}, false), 0);
    // The empty braces make an empty country list, which switches the synonyms off even though
    // they were asked for.
    EXPECT_EQ(matches(u"Doktora Judyma", {u"dr"}, true, {}), 0);
    // Synonyms work in this direction too: the name holds the short form and the query the long
    // one.
    EXPECT_EQ(matches(u"Bp Nankiera", {u"biskupa"}, true), 1);
    EXPECT_EQ(matches(u"Ulica Polna", {u"ul"}, false), 1);  // a plain prefix

    std::vector<const char16_t*> variants;
    device::addTitleSynonyms(u"dr", variants, kPoland);
    // This must be an ASSERT, since the lines below index the list and a shorter one would be read
    // past its end.
    ASSERT_EQ(variants.size(), 3u);
    EXPECT_EQ(std::u16string(variants[0]), u"doktora");
    EXPECT_EQ(std::u16string(variants[1]), u"dr.");
    EXPECT_EQ(std::u16string(variants[2]), u"dra");
    variants.clear();
    device::addTitleSynonyms(u"swietego", variants, kPoland);  // the table's word holds Polish letters
    EXPECT_TRUE(variants.empty());
}

TEST(SearchText, HouseNumbersSplitIntoNumberSecondNumberAndRest) {
    struct Case {
        const char16_t* text;
        const char16_t *number, *second, *rest;
        bool hasRest;
    } cases[] = {
        {u"12", u"12", u"", u"", false},       {u"12/3", u"12", u"3", u"", false}, {u"12a", u"12", u"", u"a", true},
        {u"12 / 3", u"12", u"", u"/ 3", true}, {u"  7*", u"7*", u"", u"", false},  {u"", u"", u"", u"", false},
    };
    for (const Case& c : cases) {
        // A fresh result for each case keeps parts of the previous number from hiding a field that
        // was not set. The function returns true only when a rest is left over.
        device::SPHouseNumber out;
        EXPECT_EQ(device::splitHouseNumber(c.text, out), c.hasRest) << (int)c.text[0];
        EXPECT_EQ(out.number, c.number);
        EXPECT_EQ(out.second, c.second);
        EXPECT_EQ(out.rest, c.rest);
    }
}

TEST(SearchText, HouseNumbersFitByNumberSecondNumberAndRest) {
    struct Case {
        const char16_t *query, *object;
        bool fits;
    } cases[] = {
        {u"12/3", u"12/3", true}, {u"12/3", u"12", false}, {u"12/3", u"3/12", false}, {u"5", u"5", true},
        {u"5", u"3/5", true},     {u"5", u"15", false},    {u"12a", u"12a", true},    {u"12a", u"12A", true},
        {u"12a", u"12b", false},  {u"12a", u"12", false},  {u"/4", u"2/4", true},     {u"12", u"12a", true},
    };
    // A query number may fit either number of the object, so "5" fits "3/5", but never part of a
    // number such as "15". A letter in the query must be matched, ignoring case, while a letter
    // only in the object is accepted: "12" fits "12a", but "12a" does not fit "12".
    for (const Case& c : cases) EXPECT_EQ(device::houseNumberFits(c.query, c.object), c.fits) << (int)c.object[0];
}

TEST(SearchText, TheSearchFormHasLowerCaseBaseLettersDigitsAndSingleBlanks) {
    // The dot and the blank after "Ul" become one blank, and the hyphen in "12-B" becomes a blank
    // as well.
    EXPECT_EQ(std::u16string(device::toSearchForm(base::CPString(u"Ul. Łódzka 12-B")).getTextPtr()), u"ul lodzka 12 b");
    EXPECT_TRUE(device::toSearchForm(base::CPString()).isEmpty());
    base::CPString out;
    EXPECT_EQ(std::u16string(device::normalizeQueryText(out, base::CPString(u"ŻÓŁW")).getTextPtr()), u"zolw");

    CPQueryWords words;
    device::splitQueryWords(u"Jana-Pawła, II  x", words);
    // Splitting only separates: capitals and Polish letters stay. The comma with its blank and the
    // double blank produce no empty words.
    EXPECT_EQ(words, (CPQueryWords{u"Jana", u"Pawła", u"II", u"x"}));
}

TEST(SearchText, ATextIsSpecificWhenAWordOfTwoLettersOrADigitRemains) {
    EXPECT_FALSE(device::isSearchTextSpecific(u"a"));
    EXPECT_TRUE(device::isSearchTextSpecific(u"5"));
    EXPECT_TRUE(device::isSearchTextSpecific(u"ab"));
    // Single letters do not add up: three of them are still unspecific, while one digit alone is
    // enough.
    EXPECT_FALSE(device::isSearchTextSpecific(u"a b c"));
    EXPECT_TRUE(device::isSearchTextSpecific(u"Łódź"));
}

TEST(SearchText, TheUsersCodePageNeedsFourDigits) {
    // The flavour applies to the whole program and is restored at the end. The loop uses EXPECT,
    // so a failed check does not skip that.
    const base::CodePageFlavour saved = base::getCodePageFlavour();
    for (const auto& [userCodePage, expected] : {std::pair{874, 1250}, std::pair{1257, 1257}, std::pair{1250, 1250}}) {
        base::CodePageFlavour flavour = saved;
        flavour.userCodePage = userCodePage;
        base::setCodePageFlavour(flavour);
        // The code page is remembered after it is first worked out, so it must be forgotten after
        // each change. 874 has three digits and falls back to 1250, while 1257 is kept.
        device::forgetAnsiCodePage();
        EXPECT_EQ(device::getAnsiCodePage(), expected) << userCodePage;
    }
    base::setCodePageFlavour(saved);
    device::forgetAnsiCodePage();
}
