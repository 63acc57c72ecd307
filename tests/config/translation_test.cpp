/*
 * Exercises the translation table, which is state shared by all calls, so the fixture clears it
 * before each test. A test writes language files into a temporary folder, loads them by their
 * program paths and looks keys up with translate. The checks cover how lines become entries, what
 * a key gives when it has no entry, and when a load reads the disk at all. The loader remembers
 * the last path it was asked for, even a failed one, so loading it again does not pick up a
 * changed file.
 */
#include "config/translation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/os/path.h"
#include "support/test_data.h"

namespace {

/// Writes UTF-16 little-endian text, with the byte-order mark, as the language files are stored.
void writeUtf16(const std::filesystem::path& file, const std::u16string& content) {
    std::ofstream out(file, std::ios::binary);
    out.put(static_cast<char>(0xFF));
    out.put(static_cast<char>(0xFE));
    // Runs over the string's whole length and not up to a terminator, so a NUL inside the content
    // reaches the file too. Each unit goes out low byte first.
    for (char16_t c : content) {
        out.put(static_cast<char>(c & 0xFF));
        out.put(static_cast<char>(c >> 8));
    }
}

class Translation : public ::testing::Test {
protected:
    void SetUp() override {
        kernel::clearTranslations();
        kernel::loadTranslationFile(u"");  // forget the path of an earlier test
    }
    std::u16string path(const char* name) const { return platform::paths().fromHost(folder / name); }
    testsupport::TempFolder folder;
};

// A key here is three capitals and an underscore. Without an entry the part after these four
// characters is returned in lower case, so "APP_" leaves an empty text.
TEST_F(Translation, KeysWithoutAFileFallBackToTheirLowerCaseTail) {
    EXPECT_EQ(std::u16string(kernel::translate(u"APP_SAVING_SETTINGS")), u"saving_settings");
    const char16_t* first = kernel::translate(u"APP_X");
    EXPECT_EQ(kernel::translate(u"APP_X"), first);  // remembered, the same text every time
    EXPECT_EQ(std::u16string(kernel::translate(u"APP_")), u"");
    EXPECT_EQ(std::u16string(kernel::translate(nullptr)), u"TRANSLATION_ERROR");
    // None of these has the shape of a key: "ab_CD" has its underscore too early, "AbC_D" a small
    // letter before it, "ABCD" no underscore. The comparison is of addresses, so translate must
    // hand back the caller's own pointer, which lives no longer than the caller's text.
    const char16_t* plain[] = {u"Ok", u"ab_CD", u"ABC", u"", u"AbC_D", u"ABCD"};
    for (const char16_t* text : plain) EXPECT_EQ(kernel::translate(text), text);
}

// The later of two APP_OK lines wins, a value starts after the first "=" so that "a=b" stays
// whole, and a backslash with n in a value becomes CR LF. A line that starts with ";" or has no
// "=" makes no entry, and its key falls back to the tail.
TEST_F(Translation, ReadsALanguageFile) {
    writeUtf16(folder / "pl.trn",
               u"; APP_COMMENT=not an entry\r\n"
               u"APP_OK=Dobrze\r\n"
               u"APP_NOEQUALS\r\n"
               u"AP_X=wrong prefix\r\n"
               u"APP=\r\n"
               u"APP_TWO=Pierwsza\\nDruga linia\r\n"
               u"APP_EQ=a=b\r\n"
               u"APP_OK=Zastąpione\r\n");
    EXPECT_FALSE(kernel::isTranslationLoaded());
    EXPECT_EQ(kernel::loadTranslationFile(path("pl.trn").c_str()), 1);
    EXPECT_TRUE(kernel::isTranslationLoaded());
    EXPECT_EQ(std::u16string(kernel::translate(u"APP_OK")), u"Zastąpione");
    EXPECT_EQ(std::u16string(kernel::translate(u"APP_TWO")), u"Pierwsza\r\nDruga linia");
    EXPECT_EQ(std::u16string(kernel::translate(u"APP_EQ")), u"a=b");
    EXPECT_EQ(std::u16string(kernel::translate(u"APP_COMMENT")), u"comment");
    EXPECT_EQ(std::u16string(kernel::translate(u"APP_NOEQUALS")), u"noequals");
}

// The appended byte is half a UTF-16 unit and must not spoil the text before it. The last line
// also has no line end and still counts as an entry.
TEST_F(Translation, AFileOfOddLengthIsReadUpToItsStrayByte) {
    writeUtf16(folder / "odd.trn", u"APP_OK=Dobrze\r\nAPP_NO=Nie");
    std::ofstream(folder / "odd.trn", std::ios::binary | std::ios::app).put('\x41');
    EXPECT_EQ(kernel::loadTranslationFile(path("odd.trn").c_str()), 1);
    EXPECT_EQ(std::u16string(kernel::translate(u"APP_OK")), u"Dobrze");
    EXPECT_EQ(std::u16string(kernel::translate(u"APP_NO")), u"Nie");
}

TEST_F(Translation, AFileInAnotherEncodingGivesNoTextsButTheKeysOwnTails) {
    // Saved as UTF-8 by mistake: read as the UTF-16 it should be, no line is an entry.
    std::ofstream(folder / "utf8.trn", std::ios::binary) << "\xEF\xBB\xBF"
                                                            "APP_OK=Dobrze\r\nAPP_NO=Nie\r\n";
    // The result is 1 although no entry was found: it tells that the file was read, not that it
    // holds texts.
    EXPECT_EQ(kernel::loadTranslationFile(path("utf8.trn").c_str()), 1);
    EXPECT_EQ(std::u16string(kernel::translate(u"APP_OK")), u"ok");
    EXPECT_EQ(std::u16string(kernel::translate(u"APP_NO")), u"no");

    // Broken UTF-16: a lone surrogate and a NUL inside lines take nothing from the entries around them.
    writeUtf16(folder / "broken.trn",
               std::u16string(u"APP_OK=Dob\xD800rze\r\nAPP_NO=N") + u'\0' + u"ie\r\nAPP_YES=Tak\r\n");
    ASSERT_EQ(kernel::loadTranslationFile(path("broken.trn").c_str()), 1);
    EXPECT_EQ(std::u16string(kernel::translate(u"APP_YES")), u"Tak");
    // Only the first character is compared, which leaves open what becomes of the lone surrogate.
    EXPECT_EQ(kernel::translate(u"APP_OK")[0], u'D');
}

TEST_F(Translation, IncludesTextsOfFilesBesideIt) {
    writeUtf16(folder / "help.txt", u"Pierwszy wiersz\r\nDrugi\\nkoniec");
    writeUtf16(folder / "pl.trn",
               u"HLP_MAP=file://help.txt\r\n"
               u"HLP_MISSING=file://nothing.txt\r\n"
               u"HLP_OUTSIDE=file://..\\secret.txt\r\n");
    // The file really exists one folder up, so a load that followed the ".." path would show its
    // text instead of an empty one.
    writeUtf16(folder.path().parent_path() / "secret.txt", u"not to be read");
    ASSERT_EQ(kernel::loadTranslationFile(path("pl.trn").c_str()), 1);
    EXPECT_EQ(std::u16string(kernel::translate(u"HLP_MAP")), u"Pierwszy wiersz\r\nDrugi\r\nkoniec");
    EXPECT_EQ(std::u16string(kernel::translate(u"HLP_MISSING")), u"");
    EXPECT_EQ(std::u16string(kernel::translate(u"HLP_OUTSIDE")), u"");
    std::filesystem::remove(folder.path().parent_path() / "secret.txt");
}

TEST_F(Translation, TheSamePathIsReadOnceAndAnotherReplacesTheTable) {
    writeUtf16(folder / "a.trn", u"APP_A=first\r\n");
    writeUtf16(folder / "b.trn", u"APP_B=second\r\n");
    ASSERT_EQ(kernel::loadTranslationFile(path("a.trn").c_str()), 1);
    writeUtf16(folder / "a.trn", u"APP_A=changed\r\n");
    EXPECT_EQ(kernel::loadTranslationFile(path("a.trn").c_str()), 1);
    // Still the old text: the second load returned 1 without reading the changed file.
    EXPECT_EQ(std::u16string(kernel::translate(u"APP_A")), u"first");
    ASSERT_EQ(kernel::loadTranslationFile(path("b.trn").c_str()), 1);
    EXPECT_EQ(std::u16string(kernel::translate(u"APP_A")), u"a");
    EXPECT_EQ(std::u16string(kernel::translate(u"APP_B")), u"second");

    // A failed load is remembered too: asking again for the same path does not read.
    EXPECT_EQ(kernel::loadTranslationFile(path("none.trn").c_str()), 0);
    EXPECT_FALSE(kernel::isTranslationLoaded());
    writeUtf16(folder / "none.trn", u"APP_N=now there\r\n");
    // For a remembered path, 1 does not mean that a table is loaded. The file exists by now, yet
    // APP_N still gives its tail "n".
    EXPECT_EQ(kernel::loadTranslationFile(path("none.trn").c_str()), 1);
    EXPECT_EQ(std::u16string(kernel::translate(u"APP_N")), u"n");
}

}  // namespace
