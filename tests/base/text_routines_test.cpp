/*
 * Checks routines for zero-terminated 16-bit and 8-bit text: reading numbers, comparing,
 * searching, copying, splitting, estimating formatted lengths and simplifying names. The folded
 * comparisons and searches rest on one rule: with the flag true a Latin letter loses both case and
 * diacritics, with false only case. The rule works from a table that gives each letter its base
 * and up to three diacritics. The closing tests check the layout of that table, then compare
 * foldCharW with a plain scan of it for every 16-bit unit.
 */
#include "base/text/text_routines.h"

#include "base/text/fold_table.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

using namespace base;

namespace {

int lengthOf(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = formatLength(format, args);
    va_end(args);
    return n;
}

std::u16string simplify(const char16_t* text, int codePage, bool keep) {
    // The room is the input's length plus a terminator, so the result must not outgrow its source.
    // The # filling shows through if the terminator is missing, and c_str() below cuts the string
    // at it.
    std::u16string out(std::char_traits<char16_t>::length(text) + 1, u'#');
    wcsSimplify(out.data(), text, codePage, keep);
    return out.c_str();
}

}  // namespace

// The first decimal weighs 0.1f, which is 0.10000000149011612 as a double, so 5 adds
// 0.50000000745058. The next one weighs a tenth of that: 1.25 becomes 1 + 0.20000000298 +
// 0.05000000075. The tolerance of 1e-14 is far below this error, so a more exact reading would
// fail the test.
TEST(TextRoutines, ReadsNumbersWithoutLocaleInSinglePrecisionTenths) {
    struct {
        const char16_t* text;
        double value;
    } cases[] = {{u"  -12,5x", -12.50000000745058},
                 {u"+.5", 0.5000000074505806},
                 {u"1.25", 1.2500000037252903},
                 {u"1e3", 1},
                 {u"", 0},
                 {u"   ", 0},
                 {u"abc", 0},
                 {u"\t42", 42}};
    for (const auto& c : cases) EXPECT_NEAR(wcsToDouble(c.text), c.value, 1e-14) << std::string(c.text, c.text + 3);
}

TEST(TextRoutines, FoldsCaseAndDiacritics) {
    EXPECT_EQ(foldCharW(u'Ą', true), u'a');
    EXPECT_EQ(foldCharW(u'Ł', true), u'l');
    EXPECT_EQ(foldCharW(u'ß', true), u's');
    EXPECT_EQ(foldCharW(u'É', true), u'e');
    EXPECT_EQ(foldCharW(u'Ą', false), u'ą');
    EXPECT_EQ(foldCharW(u'Ł', false), u'ł');
    EXPECT_EQ(foldCharW(u'É', false), u'é');
    EXPECT_EQ(foldCharW(u'ą', false), u'ą');
    EXPECT_EQ(foldCharW(u'ł', false), u'ł');
    EXPECT_EQ(foldCharW(u'7', false), u'7');
    EXPECT_EQ(foldCharW(u'Q', false), u'q');
    EXPECT_EQ(foldCharW(u'\u0178', false), u'\u0178');  // ÿ comes before Ÿ
    EXPECT_EQ(foldCharW(u'Ω', false), u'Ω');            // no decomposition, no row

    EXPECT_EQ(foldCharA('\xA5', true), 'a');      // Ą
    EXPECT_EQ(foldCharA('\xA5', false), '\xB9');  // ą
    EXPECT_EQ(foldCharA('\xB9', false), '\xB9');
    EXPECT_EQ(foldCharA('\x8F', true), 'z');  // Ź
    EXPECT_EQ(foldCharA('Q', false), 'q');
}

TEST(TextRoutines, ComparesAndFindsUnderFolding) {
    EXPECT_EQ(wcsCompareFolded(u"ŁÓDKA", u"lodka", true), 0);
    EXPECT_EQ(wcsCompareFolded(u"ŁÓDKA", u"łódka", false), 0);
    EXPECT_EQ(wcsCompareFolded(u"ŁÓDKA", u"lodka", false), 1);
    // 1 means different, not greater: the shorter text comes first here and the result is still 1.
    EXPECT_EQ(wcsCompareFolded(u"abc", u"abcd", true), 1);
    EXPECT_EQ(wcsCompareFoldedN(u"abcX", u"ABCY", false, 3), 0);
    EXPECT_EQ(wcsCompareFoldedN(u"ab", u"abc", false, 5), 1);
    EXPECT_EQ(wcsCompareFoldedN(u"ab", u"AB", false, 5), 0);
    EXPECT_EQ(wcsCompareFoldedN(u"x", u"y", false, 0), 0);
    // The literal is split because D is a hex digit and would be read as part of the escape \xD3.
    EXPECT_EQ(strCompareFolded("\xA3\xD3"
                               "DKA",
                               "lodka", true),
              0);
    EXPECT_EQ(strCompareFoldedN("ABx", "aby", false, 2), 0);

    const char16_t* path = u"c:\\Lib\\x";
    EXPECT_EQ(wcsFindFolded(path, u"LIB", false), path + 3);
    EXPECT_EQ(wcsFindFolded(path, u"", false), path);
    EXPECT_EQ(wcsFindFolded(u"ab", u"abc", false), nullptr);
    const char16_t* goose = u"Gęś";
    EXPECT_EQ(wcsFindFolded(goose, u"ES", true), goose + 1);
    EXPECT_EQ(wcsFindFolded(goose, u"ES", false), nullptr);
    EXPECT_EQ(wcsFindFolded(goose, u"ĘŚ", false), goose + 1);
    const char* text =
        "xx\xA3\xF3"
        "d";
    EXPECT_EQ(strFindFolded(text, "LOD", true), text + 2);
}

TEST(TextRoutines, CopiesWithinACapacity) {
    char16_t buffer[8];
    char16_t* cursor = buffer;
    int capacity = 4;
    // Room for 4 units takes three letters and the terminator. After a cut the cursor stands past
    // the terminator with capacity 0, so the next call writes nothing.
    wcsCopyAdvance(&cursor, u"abcdef", &capacity);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(capacity, 0);
    EXPECT_EQ(cursor, buffer + 4);
    wcsCopyAdvance(&cursor, u"gh", &capacity);
    EXPECT_EQ(cursor, buffer + 4);

    cursor = buffer;
    capacity = 8;
    wcsCopyAdvance(&cursor, u"ab", &capacity);
    // After a full copy the cursor stands on the terminator, so the second piece overwrites it;
    // capacity falls by the letters only, 8 - 2 - 2 = 4.
    wcsCopyAdvance(&cursor, u"cd", &capacity);
    EXPECT_EQ(std::u16string(buffer), u"abcd");
    EXPECT_EQ(capacity, 4);

    char16_t padded[8] = u"ab";
    wcsPad(padded, u'.', 5);
    EXPECT_EQ(std::u16string(padded), u"ab...");
}

TEST(TextRoutines, FindsUnits) {
    char16_t text[] = u"a.b.c";
    EXPECT_EQ(wcsFindChar(text, u'.'), 1);
    EXPECT_EQ(wcsFindChar(text, u'x'), -1);
    EXPECT_EQ(wcsReverseFindChar(text, u'.'), 3);
    EXPECT_EQ(wcsReverseFindCharN(text, 3, u'.'), 1);
    EXPECT_EQ(wcsFind(text, u"b.c"), 2);
    EXPECT_EQ(wcsFind(text, u"cc"), -1);
    EXPECT_EQ(wcsReplaceChar(text, u'.', u'/'), 2);
    EXPECT_EQ(std::u16string(text), u"a/b/c");
    EXPECT_EQ(wcsNext(text), text + 1);
}

TEST(TextRoutines, TokenizesInPlaceWithoutEmptyTokens) {
    char16_t text[] = u",,a,,b,";
    auto state = wcsTokenizerInit(text, u",");
    EXPECT_EQ(std::u16string(wcsNextToken(state)), u"a");
    EXPECT_EQ(std::u16string(wcsNextToken(state)), u"b");
    EXPECT_EQ(wcsNextToken(state), nullptr);

    char only[] = ";;;";
    auto none = strTokenizerInit(only, ";");
    // Leading separators are skipped during initialisation, so text made of nothing else is
    // finished before the first token is asked for.
    EXPECT_EQ(none.cursor, nullptr);
    EXPECT_EQ(none.more, 0);
    EXPECT_EQ(strNextToken(none), nullptr);

    char words[] = "x y";
    auto two = strTokenizerInit(words, " ");
    EXPECT_STREQ(strNextToken(two), "x");
    EXPECT_STREQ(strNextToken(two), "y");
    EXPECT_EQ(strNextToken(two), nullptr);

    const char16_t* cursor = u"  ab;c";
    // Both skips move the caller's cursor and return 1 if they stop on a unit, 0 if they reach the
    // terminator.
    EXPECT_EQ(wcsSkipSet(&cursor, u" "), 1);
    EXPECT_EQ(*cursor, u'a');
    EXPECT_EQ(wcsSkipToSet(&cursor, u";"), 1);
    EXPECT_EQ(*cursor, u';');
    EXPECT_EQ(wcsSkipToSet(&cursor, u"#"), 0);
    EXPECT_EQ(*cursor, 0);
    EXPECT_EQ(wcsIsInSet(u'b', u"abc"), 1);
    EXPECT_EQ(strIsInSet('d', "abc"), 0);
}

TEST(TextRoutines, EstimatesFormattedLengths) {
    // A number counts as a flat 32 units, so 32 + 6 = 38 although the text would be 7 long. A
    // width replaces the estimate only when larger: 10 over 3 for the padded string, 40 over 32
    // for the starred width.
    EXPECT_EQ(lengthOf(u"%d items", 5), 38);
    EXPECT_EQ(lengthOf(u"%s", static_cast<const char16_t*>(nullptr)), 6);
    EXPECT_EQ(lengthOf(u"%-10s", u"abc"), 10);
    EXPECT_EQ(lengthOf(u"%.2s", u"abcdef"), 2);
    EXPECT_EQ(lengthOf(u"%5.1f", 3.14159), 9);
    EXPECT_EQ(lengthOf(u"%S|%hs", "abcd", ""), 4 + 1 + 1);
    EXPECT_EQ(lengthOf(u"%c%%", u'x'), 3);
    EXPECT_EQ(lengthOf(u"%#x", 1), 34);
    EXPECT_EQ(lengthOf(u"%*d", 40, 1), 40);
    EXPECT_EQ(lengthOf(u"%I64d%s", 1LL, u"ab"), 34);  // the 64-bit argument is consumed whole
    EXPECT_EQ(lengthOf(u"%e", 1.0), 128);
    EXPECT_EQ(lengthOf(u"abc%"), 3);
    EXPECT_EQ(lengthOf(u"%q"), 0);
}

TEST(TextRoutines, SimplifiesNamesForSearching) {
    EXPECT_EQ(simplify(u"  Łódź,  Wielka-Street 12 ", 1250, false), u"lodz wielka street 12");
    EXPECT_EQ(simplify(u"Łódź", 1250, true), u"łódź");
    // Units with no place in the result act as blanks, and runs of blanks shrink to one: Œ leaves
    // just the blank before it, and ß under 1257 with keep splits the word in two.
    EXPECT_EQ(simplify(u"Straße Œuvre", 1252, false), u"strase uvre");
    EXPECT_EQ(simplify(u"Straße", 1257, true), u"stra e");
    EXPECT_EQ(simplify(u"Ørsted ¥", 1252, false), u"orsted y");
    EXPECT_EQ(simplify(u"Ørsted ¥", 1252, true), u"ørsted ¥");
    EXPECT_EQ(simplify(u"Šiauliai Žemė", 1257, false), u"siauliai zeme");
    EXPECT_EQ(simplify(u"", 1250, false), u"");
    EXPECT_EQ(simplify(u" ", 1250, false), u"");
}

TEST(TextRoutines, FoldingTableHoldsLettersInOrderWithTheirDecompositions) {
    ASSERT_GT(kFoldTableRows, 900);
    EXPECT_EQ(kFoldTable[0].letter, 0x00C0);
    EXPECT_EQ(kFoldTable[0].base, u'A');
    EXPECT_EQ(kFoldTable[0].diacritics[0], 0x0300);
    // Letters without a decomposition are left out of the run: D3 lies 19 after C0, but C6 and D0
    // are missing, so it has row 17.
    EXPECT_EQ(kFoldTable[17].letter, 0x00D3);
    EXPECT_EQ(kFoldTable[17].diacritics[0], 0x0301);
    EXPECT_EQ(kFoldTable[26].letter, 0x00E0);
    const SPFoldRow& last = kFoldTable[kFoldTableRows - 1];
    EXPECT_EQ(last.letter, 0x00DF);  // the letters without decomposition close the table
    EXPECT_EQ(kFoldTable[kFoldTableRows - 3].letter, 0x0141);
    for (int row = 1; row < kFoldTableRows - 3; ++row)
        ASSERT_LT(kFoldTable[row - 1].letter, kFoldTable[row].letter) << row;
    // Three diacritics at most, in order: ǖ is u with diaeresis and macron.
    const char16_t u = foldCharW(u'\u01D5', false);  // Ǖ
    EXPECT_EQ(u, u'\u01D6');
    EXPECT_EQ(foldCharW(u'\u01D5', true), u'u');
    EXPECT_EQ(foldCharW(u'Ά', true), u'Α');  // only Latin bases change case
}

TEST(TextRoutines, FoldingFollowsTheTableRuleForEveryUnit) {
    // The rule as stated, by plain scans of the table.
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    auto reference = [&](char16_t unit, bool flag) -> char16_t {
        if (unit >= u'a' && unit <= u'z') return unit;
        if (unit >= u'A' && unit <= u'Z') return lower(unit);
        for (int row = 0; row < kFoldTableRows; ++row) {
            const SPFoldRow& r = kFoldTable[row];
            if (r.letter != unit) continue;
            if (flag) return lower(r.base);
            // The search goes forward only, so a lower-case letter in an earlier row is never
            // found and the unit comes back unchanged. All three diacritics must agree, since ü
            // and ǖ share the base and the first one.
            for (int next = row + 1; next < kFoldTableRows; ++next) {
                const SPFoldRow& n = kFoldTable[next];
                if (n.base == lower(r.base) && n.diacritics[0] == r.diacritics[0] &&
                    n.diacritics[1] == r.diacritics[1] && n.diacritics[2] == r.diacritics[2])
                    return n.letter;
            }
        }
        return unit;
    };
    // An int counter, because a char16_t would wrap from 0xFFFF to 0 and never reach 0x10000.
    for (int u = 0; u < 0x10000; ++u) {
        const auto unit = static_cast<char16_t>(u);
        ASSERT_EQ(foldCharW(unit, true), reference(unit, true)) << u;
        ASSERT_EQ(foldCharW(unit, false), reference(unit, false)) << u;
    }
}
