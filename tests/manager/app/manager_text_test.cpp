/*
 * Pins the exact results of the text helpers: sizes, path and text search, free file names, code
 * page conversion and temporary files. Helpers that touch the disk run on real files, with paths
 * changed between host and program form by platform::paths(). The conversion checks reuse one
 * string, and their order matters, because it must still hold its old text after the failed calls.
 */
#include "manager/app/manager_text.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace manager;
using base::CPString;

namespace {

std::u16string text(const CPString& s) {
    return std::u16string(s.getTextPtr(), static_cast<std::size_t>(s.getLength()));
}

}  // namespace

TEST(ManagerText, SizesAreShownFromMegabytesUpward) {
    // Any size above the zero case is already shown in MB here: 1024 / 1048576 is about 0.001 and
    // prints as 0.00 MB.
    const struct {
        std::uint64_t bytes;
        const char16_t* shown;
    } cases[] = {
        {0, u"0.00 kB"},    {1'572'864, u"1.50 MB"}, {524'288, u"0.50 MB"}, {3'221'225'472ull, u"3.00 GB"},
        {1024, u"0.00 MB"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(formatSize(c.bytes)), c.shown) << c.bytes;
}

TEST(ManagerText, FileNamesAndTextSearch) {
    // A forward slash takes precedence over a backslash, even one further right, and a path with
    // neither gives an empty string, not the whole name.
    EXPECT_EQ(text(fileNameOfPath(CPString(u"a/b\\c.txt"))), u"b\\c.txt");
    EXPECT_EQ(text(fileNameOfPath(CPString(u"x\\y\\c.txt"))), u"c.txt");
    EXPECT_EQ(text(fileNameOfPath(CPString(u"c.txt"))), u"");
    EXPECT_EQ(findText(u"abcabc", u"ca"), 2);
    EXPECT_EQ(findText(u"abc", u"x"), -1);
    EXPECT_EQ(findText(u"abc", nullptr), -1);
}

TEST(ManagerText, AnExistingFileGetsTheNextFreeNumber) {
    testsupport::TempFolder folder;
    for (const char* name : {"photo.jpg", "photo(1).jpg", "shot(7).png"}) std::ofstream(folder / name) << "x";
    const std::u16string base = platform::paths().fromHost(folder.path());
    CPString path((base + u"\\photo.jpg").c_str());
    makeUniquePath(path);
    EXPECT_EQ(text(path), base + u"\\photo(2).jpg");
    // A number already in the name is counted on: (7) becomes (8), not (7)(1).
    CPString numbered((base + u"\\shot(7).png").c_str());
    makeUniquePath(numbered);
    EXPECT_EQ(text(numbered), base + u"\\shot(8).png");
    CPString free((base + u"\\new.jpg").c_str());
    makeUniquePath(free);
    EXPECT_EQ(text(free), base + u"\\new.jpg");
}

TEST(ManagerText, CodePageConversionsRespectTheirBuffers) {
    char narrow[8];
    ASSERT_TRUE(wideToCp1250(u"Łódź", narrow, sizeof narrow));
    EXPECT_EQ(std::string(narrow), "\xA3\xF3\x64\x9F");
    EXPECT_FALSE(wideToCp1250(u"too long text", narrow, sizeof narrow));
    char16_t wide[8];
    ASSERT_TRUE(cp1250ToWide("\xA3\xF3\x64\x9F", wide, 8));
    EXPECT_EQ(std::u16string(wide), u"Łódź");
    EXPECT_FALSE(cp1250ToWide("0123456789", wide, 8));
    CPString s(u"kept");
    EXPECT_FALSE(utf8ToString("\xC3", s));  // cut short
    EXPECT_FALSE(utf8ToString(nullptr, s));
    EXPECT_EQ(text(s), u"kept");
    ASSERT_TRUE(utf8ToString("\xC5\x81\xC3\xB3\x64\xC5\xBA", s));
    EXPECT_EQ(text(s), u"Łódź");
    ASSERT_TRUE(utf8ToCp1250String("\xC5\x81", s));
    // The string holds the code page byte widened to 16 bits, 0xA3, and not the letter's Unicode
    // value U+0141.
    EXPECT_EQ(text(s), std::u16string(1, char16_t{0xA3}));
}

TEST(ManagerText, TemporaryFilesAreNewAndEmpty) {
    // The files exist as soon as the names are returned, so the caller has to remove them.
    const CPString a = makeTempFileName(), b = makeTempFileName();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(text(a), text(b));
    std::filesystem::path host;
    ASSERT_EQ(platform::paths().toHost(text(a), host), 0u);
    EXPECT_EQ(std::filesystem::file_size(host), 0u);
    std::filesystem::remove(host);
    ASSERT_EQ(platform::paths().toHost(text(b), host), 0u);
    std::filesystem::remove(host);
}
