/*
 * Checks how a path is split into folder, title and extension, put together again, rebased on
 * another folder and turned into real directories. Most cases are pure text work; the last test
 * writes to disk inside a temporary folder. The application path is state shared by the whole
 * program, so the test that changes it also resets it.
 */
#include "base/file_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/os/path.h"
#include "support/test_data.h"

using base::CPFilePath;
using base::CPString;

namespace {

// Takes the length from the string itself, so a wrong stored length shows up as a mismatch.
std::u16string str(const CPString& s) { return std::u16string(s.getTextPtr(), static_cast<size_t>(s.getLength())); }

}  // namespace

TEST(FilePath, SplitsAndComposes) {
    CPFilePath path(u"C:\\maps\\city.dat");
    // The folder keeps its closing separator and the extension keeps its dot, so folder, title and
    // extension join back into the path unchanged.
    EXPECT_EQ(str(path.getDir()), u"C:\\maps\\");
    EXPECT_EQ(str(path.getName()), u"city.dat");
    CPString part;
    path.getTitle(part);
    EXPECT_EQ(str(part), u"city");
    path.getExtension(part);
    EXPECT_EQ(str(part), u".dat");
    path.getDirWithoutSeparator(part);
    EXPECT_EQ(str(part), u"C:\\maps");
    path.getPathWithoutExtension(part);
    EXPECT_EQ(str(part), u"C:\\maps\\city");

    // The dot is optional on input: "txt" and ".ini" both end up with exactly one.
    path.setExtension(u"txt");
    EXPECT_EQ(str(path.getPath()), u"C:\\maps\\city.txt");
    path.setExtension(u".ini");
    EXPECT_EQ(str(path.getName()), u"city.ini");
    path.setTitle(u"town");
    EXPECT_EQ(str(path.getPath()), u"C:\\maps\\town.ini");
    // A folder given without a closing separator gains one, or the name would run into it.
    path.setDir(u"D:\\other");
    EXPECT_EQ(str(path.getPath()), u"D:\\other\\town.ini");
    EXPECT_EQ(str(path.getDir()), u"D:\\other\\");
    path.appendDir(u"sub");
    EXPECT_EQ(str(path.getPath()), u"D:\\other\\sub\\town.ini");

    CPFilePath bare(u"data.ini");
    EXPECT_TRUE(bare.getDir().isEmpty());
    bare.setName(u"data.ini");
    EXPECT_EQ(str(bare.getPath()), u"data.ini");
    bare.getDirWithoutSeparator(part);
    EXPECT_TRUE(part.isEmpty());

    const CPFilePath joined(u"C:\\a", u"b", u"txt");
    EXPECT_EQ(str(static_cast<const CPString&>(joined)), u"C:\\a\\b.txt");
    CPFilePath copy;
    copy = joined;
    EXPECT_EQ(str(copy.getName()), u"b.txt");
    EXPECT_EQ(str(CPFilePath(u"", u"x").getPath()), u"x");
}

TEST(FilePath, FindsExtensionsOnlyInTheLastComponent) {
    CPString out;
    CPFilePath(u"C:\\my.dir\\file").getExtension(out);
    // The only dot belongs to the folder "my.dir", so the file has no extension.
    EXPECT_TRUE(out.isEmpty());
    base::removeExtension(out, u"a.b.c");
    EXPECT_EQ(str(out), u"a.b");
    base::removeExtension(out, u"x/y.z/w");
    EXPECT_EQ(str(out), u"x/y.z/w");
    // A trailing dot counts as an extension made of the dot alone.
    base::getExtensionOf(out, u"name.");
    EXPECT_EQ(str(out), u".");
}

TEST(FilePath, JoinsPartsWithSeparatorsOnlyWhereMissing) {
    struct {
        const char16_t *folder, *name, *extension, *expected;
    } cases[] = {
        {u"C:\\", u"x", u".ini", u"C:\\x.ini"}, {u"", u"x", u"ini", u"x.ini"}, {u"C:", u"\\x", nullptr, u"C:\\x"},
        {nullptr, nullptr, u"ini", u"ini"},     {u"a", u"", u"", u"a"},        {u"a.", nullptr, u"b", u"a.b"}};
    // The rows cover parts that already carry their separator or dot, and null or empty parts,
    // which add neither; a lone extension gets no dot.
    for (const auto& c : cases) {
        // Starts with old text to show that the result replaces it.
        CPString out(u"old");
        base::makePath(out, c.folder, c.name, c.extension);
        EXPECT_EQ(str(out), c.expected);
    }
}

TEST(FilePath, PrependsABaseFolder) {
    CPFilePath path(u"\\data\\x.bin");
    path.prependDir(CPString(u"C:\\app"));
    EXPECT_EQ(str(path.getDir()), u"C:\\app\\data\\");
    EXPECT_EQ(str(path.getPath()), u"C:\\app\\data\\x.bin");
    // An empty base leaves the path as it was.
    path.prependDir(CPString());
    EXPECT_EQ(str(path.getPath()), u"C:\\app\\data\\x.bin");
    CPFilePath name(u"x.bin");
    name.prependDir(CPString(u"C:\\app\\"));
    EXPECT_EQ(str(name.getPath()), u"C:\\app\\x.bin");

    base::setApplicationPath(u"C:\\programs\\wendar.exe");
    CPFilePath inApp(u"lang\\pl.trn");
    inApp.resolveInAppDir();
    EXPECT_EQ(str(inApp.getPath()), u"C:\\programs\\lang\\pl.trn");
    // Null drops the path set above, so later tests do not inherit it.
    base::setApplicationPath(nullptr);
    EXPECT_FALSE(base::getApplicationPath().isEmpty());  // the running program
}

TEST(FilePath, CreatesEveryFolderLevel) {
    testsupport::TempFolder temp;
    std::u16string root = platform::paths().fromHost(temp.path());
    for (auto& unit : root)
        if (unit == u'\\') unit = u'/';  // slashes count as backslashes
    const CPFilePath path((root + u"/a/b/c.txt").c_str());
    // The last component is taken as a file name, so a and b are created but c.txt is not.
    EXPECT_EQ(path.createDirectories(), 1);
    EXPECT_TRUE(std::filesystem::is_directory(temp / "a" / "b"));
    EXPECT_FALSE(std::filesystem::exists(temp / "a" / "b" / "c.txt"));
    EXPECT_EQ(path.createDirectories(), 1);  // existing levels are passed over
    // With no folder part there is nothing to create, and that counts as success.
    EXPECT_EQ(CPFilePath(u"x").createDirectories(), 1);
}
