// The conversions checked against iconv, the host's converter, on every
// byte of each code page.

#include "base/text/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

using namespace base;

namespace {

/// The UTF-16 unit iconv gives for one byte, or -1 when the code page leaves it undefined.
int iconvByte(const char* codePage, unsigned char byte) {
    iconv_t cd = iconv_open("UTF-16LE", codePage);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -2;
    char in[1] = {static_cast<char>(byte)};
    char out[8];
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || outLeft != sizeof out - 2) return -1;
    return static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8);
}

/// Code pages that the device platform lacks leave the table of our own to convert.
class DeviceFlavour {
public:
    explicit DeviceFlavour(int platformPage) {
        CodePageFlavour f;
        f.device = true;
        f.platformAnsiCodePage = platformPage;
        setCodePageFlavour(f);
    }
    ~DeviceFlavour() { setCodePageFlavour(CodePageFlavour{}); }
};

}  // namespace

TEST(CodePages, AgreeWithIconvOnEveryDefinedByte) {
    struct {
        int codePage;
        const char* iconvName;
    } pages[] = {{1250, "CP1250"}, {1252, "CP1252"}, {1257, "CP1257"}};
    for (const auto& page : pages) {
        int defined = 0;
        for (int b = 1; b < 256; ++b) {
            const int expected = iconvByte(page.iconvName, static_cast<unsigned char>(b));
            ASSERT_NE(expected, -2) << page.iconvName;
            const char source[2] = {static_cast<char>(b), 0};
            char16_t wide[2] = {};
            ASSERT_EQ(codePageToWide(page.codePage, wide, source, 2), 2);
            if (expected < 0) {
                EXPECT_EQ(wide[0], b) << page.iconvName << " undefined byte " << b;  // read as its C1 control
                continue;
            }
            ++defined;
            EXPECT_EQ(wide[0], expected) << page.iconvName << " byte " << b;
            char back[2] = {};
            ASSERT_EQ(wideToCodePage(page.codePage, back, wide, 2), 2);
            EXPECT_EQ(static_cast<unsigned char>(back[0]), b) << page.iconvName << " byte " << b;
        }
        EXPECT_GT(defined, 240);
    }
}

TEST(CodePages, ConvertWholeTextsOrCutThem) {
    char16_t wide[4] = {9, 9, 9, 9};
    EXPECT_EQ(ansiToWide(wide, "\xA5\xB9z", 4), 4);
    EXPECT_EQ(std::u16string(wide), u"Ąąz");
    char16_t cut[4] = {9, 9, 9, 9};
    EXPECT_EQ(ansiToWide(cut, "abc", 2), 2);
    EXPECT_EQ(cut[0], u'a');
    EXPECT_EQ(cut[1], u'b');
    EXPECT_EQ(cut[2], 9);  // not terminated

    char narrow[8];
    EXPECT_EQ(wideToAnsi(narrow, u"Łódź", 8), 5);
    EXPECT_STREQ(narrow, "\xA3\xF3\x64\x9F");
    EXPECT_EQ(wideToAnsi(narrow, u"中", 8), 2);  // no such letter in the code page
    EXPECT_STREQ(narrow, "?");
    EXPECT_EQ(ansiToWide(wide, nullptr, 4), 0);

    // A small destination is cut in the code page asked for, not in another one.
    char16_t west[2];
    EXPECT_EQ(codePageToWide(1252, west, "\x8C\x8C\x8C", 2), 2);
    EXPECT_EQ(west[0], u'Œ');
}

TEST(CodePages, ADeviceWhoseAnsiCodePageIs1250WritesPolishLettersAsTheyAre) {
    DeviceFlavour device(1250);
    EXPECT_EQ(toAnsi(u"Szkoła, Żółć"), "Szko\xB3\x61, \xAF\xF3\xB3\xE6");
    EXPECT_EQ(fromAnsi("Szko\xB3\x61, \xAF\xF3\xB3\xE6"), u"Szkoła, Żółć");
}

TEST(CodePages, WholeStringsGoToTheAnsiCodePageAndBack) {
    EXPECT_EQ(toAnsi(u"Łódź, ul. Główna"), "\xA3\xF3\x64\x9F, ul. G\xB3\xF3wna");
    EXPECT_EQ(fromAnsi("\xA3\xF3\x64\x9F, ul. G\xB3\xF3wna"), u"Łódź, ul. Główna");
    EXPECT_EQ(toAnsi(u""), "");
    EXPECT_EQ(fromAnsi(""), u"");
    EXPECT_EQ(fromAnsi(std::string("ab\0cd", 5)), u"ab") << "a zero byte ends the text";
    EXPECT_EQ(toAnsi(u"a中b"), "a?b");
}

TEST(CodePages, SpeakUtf8AsCodePage65001) {
    char16_t wide[8];
    EXPECT_EQ(codePageToWide(kCodePageUtf8, wide, "Gęś", 8), 4);
    EXPECT_EQ(std::u16string(wide), u"Gęś");
    char narrow[8];
    EXPECT_EQ(wideToCodePage(kCodePageUtf8, narrow, u"Gęś", 8), 6);
    EXPECT_STREQ(narrow, "Gęś");
}

TEST(CodePages, FallBackToTheAnsiCodePageForAnUnknownOne) {
    EXPECT_FALSE(isCodePageKnown(437));
    EXPECT_EQ(getConvTable(1257), nullptr);
    char16_t wide[2];
    EXPECT_EQ(codePageToWide(437, wide, "\xA5", 2), 2);
    EXPECT_EQ(wide[0], u'Ą');
}

TEST(CodePages, Baltic1257TableMarksUndefinedPositions) {
    const CP_1257 table;
    EXPECT_EQ(table.toWide(0xE0), u'ą');
    EXPECT_EQ(table.toWide(0x81), u'_');
    EXPECT_EQ(table.toWide('A'), u'A');
    EXPECT_EQ(table.toNarrow(u'ą'), 0xE0);
    EXPECT_EQ(table.toNarrow(u'中'), 0);
    EXPECT_EQ(table.toNarrow(u'A'), 'A');
    for (int b = 0x80; b < 256; ++b) {
        const int expected = iconvByte("CP1257", static_cast<unsigned char>(b));
        EXPECT_EQ(table.toWide(static_cast<unsigned char>(b)), expected < 0 ? u'_' : expected) << b;
    }
}

TEST(CodePages, DeviceConvertsBalticThroughItsOwnTableAndRepairsPolishLetters) {
    DeviceFlavour device(1252);
    ASSERT_NE(getConvTable(1257), nullptr);
    char16_t wide[3];
    EXPECT_EQ(codePageToWide(1257, wide, "\xE0\x81", 3), 3);
    EXPECT_EQ(wide[0], u'ą');
    EXPECT_EQ(wide[1], u'_');

    // The device reads its 8-bit texts in code page 1252, yet they hold code page 1250 bytes.
    EXPECT_EQ(ansiToWide(wide, "\xA5", 3), 2);
    EXPECT_EQ(wide[0], u'Ą');
    char narrow[4];
    const char16_t source[] = u"Ś";
    EXPECT_EQ(wideToAnsi(narrow, source, 4), 2);
    EXPECT_EQ(static_cast<unsigned char>(narrow[0]), 0x8C);
    EXPECT_EQ(source[0], u'Ś');  // the caller's text is left alone
    // A text asked for in code page 1250 gets that page's own bytes, capitals and all.
    EXPECT_EQ(wideToCodePage(1250, narrow, u"Gł", 4), 3);
    EXPECT_EQ(std::string(narrow), "G\xB3");

    setUseLocaleCodePage();  // from now on the user locale's code page 1250
    EXPECT_EQ(ansiToWide(wide, "\xB9", 3), 2);
    EXPECT_EQ(wide[0], u'ą');
}
