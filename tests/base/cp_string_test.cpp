/*
 * Covers the UTF-16 string class and a second type that compares texts without regard to case or
 * Polish diacritics. Contents are checked through a helper that copies by length, and ownership by
 * comparing buffer addresses with the one that empty strings share. The tests go from construction
 * and slicing through searching, formatting and splitting to conversions between UTF-16, UTF-8 and
 * code page 1250. Many checks pin down what happens at the limits: null pointers, counts past the
 * end and buffers that are too small.
 */
#include "base/text/cp_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/text_module.h"

using base::CPPlainString;
using base::CPString;

namespace {

std::u16string str(const CPString& s) { return std::u16string(s.getTextPtr(), static_cast<size_t>(s.getLength())); }

// The static string lives to the end of the program, so the address stays valid and can serve as
// the mark of a string that owns no buffer.
const char16_t* sharedEmptyBuffer() {
    static const CPString empty;
    return empty.getTextPtr();
}

}  // namespace

TEST(CPString, ConstructorsClipCountsAndShareTheEmptyBuffer) {
    const CPString clipped(u"abc", 10);
    EXPECT_EQ(clipped.getLength(), 3);
    // The position just past the text may be read and holds the terminator.
    EXPECT_EQ(clipped.getAt(3), 0);
    EXPECT_EQ(str(CPString(u"abcdef", 2)), u"ab");
    EXPECT_EQ(str(CPString("abcdef", 2)), u"ab");
    EXPECT_EQ(str(CPString(3, u'x')), u"xxx");
    // As a signed char 0xB9 is negative, and widening fills the upper byte with ones. The fill
    // constructor therefore does not go through the code page, unlike the constructors that take
    // narrow text.
    EXPECT_EQ(CPString(2, static_cast<char>(0xB9)).getAt(0), static_cast<char16_t>(0xFFB9));  // widened as signed

    for (const CPString& empty : {CPString(), CPString(static_cast<const char16_t*>(nullptr)), CPString(""),
                                  CPString(u""), CPString(static_cast<const char*>(nullptr)), CPString(0, u'x')}) {
        EXPECT_TRUE(empty.isEmpty());
    }
    EXPECT_EQ(CPString(u"").getTextPtr(), sharedEmptyBuffer());
    EXPECT_EQ(CPString("").getTextPtr(), sharedEmptyBuffer());
    CPString assigned(u"abc");
    // Assigning null drops the old text and goes back to the shared buffer.
    assigned = static_cast<const char16_t*>(nullptr);
    EXPECT_TRUE(assigned.isEmpty());
    EXPECT_EQ(assigned.getTextPtr(), sharedEmptyBuffer());
    // A copy always owns its buffer, even of an empty string.
    const CPString copy(assigned);
    EXPECT_NE(copy.getTextPtr(), sharedEmptyBuffer());
    EXPECT_TRUE(copy.isEmpty());
}

TEST(CPString, ConvertsAnsiTextFromCodePage1250) {
    // The plain letter d is written as \x64 because a hex escape takes every hex digit that
    // follows: "\xF3d" would be read as one escape.
    const CPString text("\xA3\xF3\x64\xBF");  // Łódż in code page 1250
    EXPECT_EQ(str(text), u"Łódż");
    CPString assigned;
    assigned = "\x8C\x9C";
    EXPECT_EQ(str(assigned), u"Śś");
}

TEST(CPString, SlicesClipTheirArguments) {
    const CPString abc(u"abc");
    EXPECT_EQ(str(abc.mid(5, 2)), u"");
    EXPECT_EQ(str(abc.mid(1, 10)), u"bc");
    // A negative start is moved to 0 but the count stays 2, so the result is "ab" and not an empty
    // string.
    EXPECT_EQ(str(abc.mid(-3, 2)), u"ab");
    EXPECT_EQ(str(abc.mid(1)), u"bc");
    EXPECT_EQ(str(abc.left(-1)), u"");
    EXPECT_EQ(str(abc.left(2)), u"ab");
    EXPECT_EQ(str(abc.right(5)), u"abc");
    EXPECT_EQ(str(abc.right(1)), u"c");
}

TEST(CPString, SearchesReportMinusOneWhenAbsent) {
    const CPString abc(u"abcabc");
    EXPECT_EQ(abc.find(u'c'), 2);
    EXPECT_EQ(abc.find(u'c', 3), 5);
    EXPECT_EQ(abc.find(u'a', 6), -1);
    EXPECT_EQ(abc.find(u'a', 7), -1);
    EXPECT_EQ(abc.find(u"ca"), 2);
    EXPECT_EQ(abc.find(u"ca", 3), -1);
    EXPECT_EQ(abc.reverseFind(u'a'), 3);
    EXPECT_EQ(abc.reverseFind(u'a', 3), 0);  // among the first three units
    // A count beyond the six units finds nothing; it is not clipped to the length as the slices do
    // it.
    EXPECT_EQ(abc.reverseFind(u'a', 7), -1);
    const CPString empty;
    EXPECT_EQ(empty.find(u'a'), -1);
    EXPECT_EQ(empty.find(u"a"), -1);
    EXPECT_EQ(empty.reverseFind(u'a'), -1);
    CPString replaced(u"a.b.c");
    EXPECT_EQ(replaced.replace(u'.', u'/'), 2);
    EXPECT_EQ(str(replaced), u"a/b/c");
}

TEST(CPString, ComparesOrdinally) {
    const CPString a(u"abc");
    EXPECT_TRUE(a == u"abc");
    EXPECT_TRUE(a != CPString(u"abd"));
    EXPECT_TRUE(a < CPString(u"abd"));
    EXPECT_TRUE(a > u"ab");
    // Code units are compared, so upper-case Z (0x5A) comes before lower-case a (0x61).
    EXPECT_TRUE(CPString(u"Z") < u"a");
    EXPECT_LT(a.compare(u"b"), 0);
    EXPECT_EQ(a.compare(u"abc"), 0);
}

TEST(CPString, AppendsAndFormatsItsOwnText) {
    CPString s(u"ab");
    // The text being added is the string's own buffer, so it must still be readable while the
    // string grows.
    s += s;
    EXPECT_EQ(str(s), u"abab");
    EXPECT_EQ(str(s + CPString(u"!")), u"abab!");
    // The argument points into the string that is being replaced. The result has to be complete
    // before the old buffer is released.
    s.format(u"[%s|%d]", s.getTextPtr(), 42);
    EXPECT_EQ(str(s), u"[abab|42]");
    // Made formatted: a number after the format is an argument, never a length of the text.
    EXPECT_EQ(str(CPString(base::kFormatted, u"%d km", 12)), u"12 km");
    EXPECT_EQ(str(CPString(base::kFormatted, u"%s", u"")), u"");
}

TEST(CPString, FormatsTheConversionsOfTheWideFormatter) {
    struct Case {
        const char16_t* expected;
        CPString actual;
    };
    auto f = [](const char16_t* format, auto... args) {
        CPString s;
        s.format(format, args...);
        return s;
    };
    // Here %s takes wide text and %S narrow text in code page 1250, and %I64d is the Microsoft
    // form for 64-bit numbers. A star takes its width or precision from the argument before the
    // value.
    const Case cases[] = {
        {u"7 items", f(u"%d items", 7)},
        {u"  -12|0042|ff|FF", f(u"%5d|%04d|%x|%X", -12, 42, 255, 255)},
        {u"abc       |", f(u"%-10s|", u"abc")},
        {u"ab", f(u"%.2s", u"abcdef")},
        {u"Łódź and Łódź", f(u"%s and %S", u"Łódź", "\xA3\xF3\x64\x9F")},
        {u"(null)", f(u"%s", static_cast<const char16_t*>(nullptr))},
        {u"  3.1|2.50e+00|0.5", f(u"%5.1f|%.2e|%g", 3.14159, 2.5, 0.5)},
        {u"12345678901234", f(u"%I64d", 12345678901234LL)},
        {u"x:ą", f(u"%c:%c", u'x', u'ą')},
        {u"100%", f(u"%d%%", 100)},
        {u"   ab", f(u"%*s", 5, u"ab")},
        {u"1.50", f(u"%.*f", 2, 1.5)},
    };
    for (const auto& c : cases) EXPECT_EQ(str(c.actual), c.expected);
    // The result is exact-size: nothing beyond the text.
    EXPECT_EQ(f(u"%d", 5).getLength(), 1);
    // A very wide item is not cut by the estimate.
    EXPECT_EQ(f(u"%300d", 1).getLength(), 300);
}

TEST(CPString, TrimsWhiteSpace) {
    CPString blanks(u" \t \t");
    blanks.trim();
    EXPECT_TRUE(blanks.isEmpty());
    CPString s(u"  a b \t");
    s.trimRight();
    EXPECT_EQ(str(s), u"  a b");
    s.trimLeft();
    EXPECT_EQ(str(s), u"a b");
}

TEST(CPString, SplitsKeepingEmptyPieces) {
    base::CPArray<CPString> pieces;
    pieces.add(CPString(u"old"));
    // Splitting an empty string gives no pieces at all, not one empty piece, and the old contents
    // of the array are removed.
    CPString().split(u',', pieces);
    EXPECT_EQ(pieces.getSize(), 0u);

    auto split = [](const char16_t* text, char16_t separator, bool trimmed) {
        base::CPArray<CPString> out;
        if (trimmed)
            CPString(text).splitTrimmed(separator, out);
        else
            CPString(text).split(separator, out);
        std::vector<std::u16string> plain;
        for (std::uint32_t i = 0; i < out.getSize(); ++i) plain.push_back(str(out.getAt(i)));
        return plain;
    };
    using V = std::vector<std::u16string>;
    // Three separators make four pieces: the empty ones in the middle and at the end are kept.
    EXPECT_EQ(split(u"a,,b,", u',', false), (V{u"a", u"", u"b", u""}));
    EXPECT_EQ(split(u"a", u',', false), (V{u"a"}));
    EXPECT_EQ(split(u";", u';', false), (V{u"", u""}));
    EXPECT_EQ(split(u" a ; b ", u';', true), (V{u"a", u"b"}));

    base::CPList<CPString> list;
    list.addTail(CPString(u"old"));
    // The overload for lists clears its target as well, so "old" is not among the two pieces
    // counted below.
    CPString(u"x; y").splitTrimmed(u';', list);
    ASSERT_EQ(list.getCount(), 2);
    EXPECT_EQ(str(list.removeHead()), u"x");
    EXPECT_EQ(str(list.removeHead()), u"y");
}

TEST(CPString, ConvertsUtf8BothWays) {
    CPString s(u"x");
    // The result counts the terminator: 0 for null, 1 for an empty text and 4 for three letters.
    // This lets a caller tell null from empty, though both leave the string empty.
    EXPECT_EQ(s.fromUtf8(nullptr), 0);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.fromUtf8(""), 1);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.fromUtf8("Gęś"), 4);
    EXPECT_EQ(str(s), u"Gęś");

    char big[16];
    EXPECT_STREQ(s.toUtf8(big, sizeof big), "Gęś");
    // In UTF-8 the text takes 1 + 2 + 2 bytes and a terminator, 6 in all, so it is cut here, and
    // the last byte of the buffer is still the terminator.
    char small[4] = {1, 1, 1, 1};
    s.toUtf8(small, sizeof small);
    EXPECT_EQ(small[3], 0);
    EXPECT_EQ(small[0], 'G');
    char ansi[8];
    EXPECT_STREQ(s.toMultiByte(ansi, sizeof ansi, 1250), "G\xEA\x9C");
}

TEST(CPString, ChangesCaseAndRemovesPolishDiacritics) {
    CPString s(u"Gęś Żółć");
    s.removeDiacritics();
    EXPECT_EQ(str(s), u"Ges Zolc");
    CPString mixed(u"Źdźbło Ärger");
    mixed.makeUpper();
    EXPECT_EQ(str(mixed), u"ŹDŹBŁO ÄRGER");
    mixed.makeLower();
    EXPECT_EQ(str(mixed), u"źdźbło ärger");
}

TEST(CPString, ReadsNumbers) {
    EXPECT_FLOAT_EQ(CPString(u"2.5").toFloat(), 2.5f);
    EXPECT_FLOAT_EQ(CPString(u"abc").toFloat(), 0.0f);
    EXPECT_EQ(CPString(u"1F").scan(u"%X"), 0x1F);
    EXPECT_EQ(CPString(u"-17").scan(u"%d"), -17);
    // A text that does not match gives 0, the same as a real zero, so the result alone does not
    // tell them apart.
    EXPECT_EQ(CPString(u"zz").scan(u"%d"), 0);
    EXPECT_EQ(CPString(u"id=12").scan(u"id=%d"), 12);
    // scan has a single integer to fill. A format asking for two is refused as a whole, which is
    // why the result is 0 and not 12.
    EXPECT_EQ(CPString(u"12 13").scan(u"%d %d"), 0);  // one target only
    EXPECT_EQ(CPString(u"abc").scan(u"%s"), 0);
}

TEST(CPString, GivesABufferForDirectWrites) {
    CPString s(u"ab");
    // The length becomes 5 at once although only two units are filled, so it is wrong until
    // releaseBuffer is called.
    char16_t* buffer = s.getBuffer(5);
    EXPECT_EQ(s.getLength(), 5);
    EXPECT_EQ(std::u16string(buffer), u"ab");
    buffer[2] = u'c';
    // releaseBuffer finds the new length by looking for this terminator; with it at index 3 the
    // length becomes 3.
    buffer[3] = 0;
    s.releaseBuffer();
    EXPECT_EQ(str(s), u"abc");
    EXPECT_EQ(s.getBuffer(1), s.getTextPtr());  // no growth below the length

    char16_t out[5] = {9, 9, 9, 9, 9};
    s.copyTo(out, 5);
    EXPECT_EQ(std::u16string(out), u"abc");
    EXPECT_EQ(out[4], 0);  // padded
}

TEST(CPString, FormatsWithAModuleText) {
    base::CPTextModule module;
    module.setString(7, u"%d files");
    CPString s(u"unchanged");
    // There is no text with number 8, so the string keeps what it had instead of becoming empty.
    s.formatResource(&module, 8, 3);
    EXPECT_EQ(str(s), u"unchanged");
    s.formatResource(&module, 7, 3);
    EXPECT_EQ(str(s), u"3 files");
}

TEST(CPPlainString, ComparesIgnoringCaseAndDiacriticsUpToThePrefix) {
    EXPECT_TRUE(CPPlainString(u"Gęś") == CPPlainString(u"ges"));
    // Only as many letters as the shorter text has are compared, so a prefix equals the longer
    // text. Equality does not carry over: "ab" matches both "abc" and "abd", which differ from
    // each other.
    EXPECT_TRUE(CPPlainString(u"Gęś") == CPPlainString(u"GESIA"));
    EXPECT_FALSE(CPPlainString(u"ab") < CPPlainString(u"abc"));
    EXPECT_FALSE(CPPlainString(u"ab") > CPPlainString(u"abc"));
    EXPECT_TRUE(CPPlainString(u"Ala") < CPPlainString(u"Ćma"));
    // Ł is compared as l, so z comes after it. By code units it would be the other way round, as Ł
    // is U+0141.
    EXPECT_TRUE(CPPlainString(u"zeta") > CPPlainString(u"Łza"));
    EXPECT_FALSE(CPPlainString(u"abd") == CPPlainString(u"abc"));

    CPPlainString a(u"text");
    CPPlainString b;
    // Assignment copies the text into a buffer of its own, so the two objects do not depend on
    // each other.
    b = a;
    EXPECT_NE(a.text, b.text);
    EXPECT_TRUE(a == b);
    const CPPlainString none(nullptr), empty(u"");
    EXPECT_NE(none.text, empty.text);  // "" gets an own buffer, null the shared one
    // Copying a null text keeps the shared buffer, whereas a copied CPString gets its own even
    // when empty.
    CPPlainString copyOfNone(none);
    EXPECT_EQ(copyOfNone.text, none.text);
}
