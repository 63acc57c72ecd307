/*
 * Checks the registry wrapper against a store kept in a file of the test's own folder. The fixture
 * points the shared store at that file, the tests open keys by root and path, and results come
 * back as HRESULTs that carry Win32 error numbers. Calling useFile again makes the store read its
 * file once more, which is how tests tell what reached the disk from what was only in memory. The
 * later tests damage or block the file and check that the store keeps its last good state.
 */
#include "base/io/registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/os/registry_store.h"
#include "support/scoped_registry_file.h"
#include "support/test_data.h"

namespace {

using base::CPArray;
using base::CPRegistryEx;
using base::CPString;
using base::kHKeyCurrentUser;
using base::kHKeyLocalMachine;
using base::S_OK;

// The upper half 0x8007 marks a Win32 error wrapped in an HRESULT, and the lower half is the error
// number: 2 here and 0xEA, or 234, below.
const base::HRESULT kNotFound = base::resultCode(0x80070002u);
const base::HRESULT kMoreData = base::resultCode(0x800700EAu);

std::u16string text(const CPString& s) { return std::u16string(s.getTextPtr(), s.getLength()); }

// The folder must be declared first, because the registry file's path is built from it.
// Destruction runs the other way, so the store lets go of the file while the folder still exists.
class Registry : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    testsupport::ScopedRegistryFile registryFile{folder / "registry"};
};

TEST_F(Registry, ConstructingOnAMissingPathCreatesTheKey) {
    // open only looks a key up, and the path is not there yet. The constructor with a path, used
    // next, creates what is missing.
    EXPECT_FALSE(CPRegistryEx(kHKeyCurrentUser).open(kHKeyCurrentUser, u"Software\\Test", base::kKeyRead) == S_OK);
    {
        CPRegistryEx key(kHKeyCurrentUser, u"Software\\Test");
        EXPECT_TRUE(key.isOpen());
    }
    CPRegistryEx again(kHKeyCurrentUser);
    EXPECT_EQ(again.open(kHKeyCurrentUser, u"software\\TEST"), S_OK);  // the registry ignores case
    // Asking is enough to make the key: open does not create keys, yet it finds this path right
    // afterwards.
    EXPECT_TRUE(base::registryKeyExists(kHKeyLocalMachine, u"Made\\By\\Asking"));
    CPRegistryEx made(kHKeyLocalMachine);
    EXPECT_EQ(made.open(kHKeyLocalMachine, u"Made\\By\\Asking"), S_OK);
}

TEST_F(Registry, OpenWithoutAPathIsABadKey) {
    CPRegistryEx key(kHKeyCurrentUser, u"A");
    // The failed open also gives up the key the object held before, so the object ends up closed,
    // and closing it again is harmless.
    EXPECT_EQ(key.open(kHKeyCurrentUser, nullptr), base::resultCode(0x800703F2u));
    EXPECT_FALSE(key.isOpen());
    EXPECT_EQ(key.close(), S_OK);
}

TEST_F(Registry, ReopenMakesTheRememberedKeyAgain) {
    CPRegistryEx key(kHKeyCurrentUser, u"Wendar\\Again");
    {
        CPRegistryEx parent(kHKeyCurrentUser, u"Wendar");
        // Takes the key away while another object still has it open, which leaves that object with
        // a handle to something deleted.
        EXPECT_EQ(parent.deleteSection(u"Again"), base::S_OK);
    }
    EXPECT_EQ(key.reopen(), S_OK);
    EXPECT_EQ(key.writeDWord(5, u"V"), S_OK);
    // A second object looks the path up from the root, so the value is seen to be in the new key
    // and not just behind the old handle.
    CPRegistryEx probe(kHKeyCurrentUser);
    ASSERT_EQ(probe.open(kHKeyCurrentUser, u"Wendar\\Again"), S_OK);
    std::uint32_t v = 0;
    EXPECT_EQ(probe.readDWord(v, u"V"), S_OK);
    EXPECT_EQ(v, 5u);
}

TEST_F(Registry, TypedValues) {
    CPRegistryEx key(kHKeyLocalMachine, u"SOFTWARE\\TAWQ\\Wendar\\2.1");
    EXPECT_EQ(key.writeString(u"C:\\Maps", u"ObjectCacheInit", base::kRegExpandString), S_OK);
    EXPECT_EQ(key.writeDWord(0xFFFFFFFEu, u"RWCacheStatus"), S_OK);
    const std::uint8_t block[5] = {9, 8, 7, 6, 5};
    EXPECT_EQ(key.writeBinary(block, u"Block", 5), S_OK);
    // A null string is stored as a value without data: it exists, but its size is 0, not even a
    // terminator.
    EXPECT_EQ(key.writeString(nullptr, u"Nothing"), S_OK);

    CPString value;
    EXPECT_EQ(key.readString(value, u"ObjectCacheInit"), S_OK);
    EXPECT_EQ(text(value), u"C:\\Maps");
    std::uint32_t type = 0, size = 0;
    EXPECT_EQ(key.getValueInfo(u"ObjectCacheInit", &type, &size), S_OK);
    EXPECT_EQ(type, base::kRegExpandString);
    // The size is in bytes: (7 + 1) units of 2 bytes make 16.
    EXPECT_EQ(size, 16u);  // seven characters and the terminator
    EXPECT_EQ(key.getValueInfo(u"Nothing", &type, &size), S_OK);
    EXPECT_EQ(size, 0u);

    std::uint32_t number = 0;
    EXPECT_EQ(key.readDWord(number, u"RWCacheStatus"), S_OK);
    EXPECT_EQ(number, 0xFFFFFFFEu);
    // The value has five bytes and the number has room for four, so the size is what gets refused
    // here.
    EXPECT_EQ(key.readDWord(number, u"Block"), kMoreData);
    EXPECT_EQ(key.readDWord(number, u"Missing"), kNotFound);

    std::uint8_t small[4] = {1, 1, 1, 1};
    EXPECT_EQ(key.readBinary(small, u"Block", 4), kMoreData);
    // When the buffer is too small nothing is copied, not even the part that would fit.
    EXPECT_EQ(small[0], 1);
    std::uint8_t exact[5] = {};
    EXPECT_EQ(key.readBinary(exact, u"Block", 5), S_OK);
    EXPECT_EQ(exact[4], 5);

    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    // This size counts characters, not bytes. The text needs 8 with its terminator, so 4 is
    // refused and 8 is just enough.
    EXPECT_EQ(key.readStringToBuffer(buffer, u"ObjectCacheInit", 4, &type), kMoreData);
    EXPECT_EQ(buffer[0], u'x');
    char16_t roomy[8];
    EXPECT_EQ(key.readStringToBuffer(roomy, u"ObjectCacheInit", 8, &type), S_OK);
    EXPECT_EQ(std::u16string(roomy), u"C:\\Maps");
}

TEST_F(Registry, ValuesOutliveTheProcessInTheStoreFile) {
    {
        CPRegistryEx key(kHKeyCurrentUser, u"Wendar\\Voice");
        // The store's file separates its fields by tabs and its records by line ends, so a value
        // containing both must be written in a form that cannot be mistaken for them.
        EXPECT_EQ(key.writeString(u"Ewa\tśpiewa\n", u"Voice name"), base::S_OK);
        EXPECT_EQ(key.writeDWord(3, u"Volume"), base::S_OK);
    }
    platform::RegistryStore::instance().useFile(folder / "registry");  // read back from the file
    CPRegistryEx key(kHKeyCurrentUser);
    ASSERT_EQ(key.open(kHKeyCurrentUser, u"Wendar\\Voice"), S_OK);
    CPString value;
    EXPECT_EQ(key.readString(value, u"Voice name"), S_OK);
    EXPECT_EQ(text(value), u"Ewa\tśpiewa\n");
    std::uint32_t volume = 0;
    EXPECT_EQ(key.readDWord(volume, u"Volume"), S_OK);
    EXPECT_EQ(volume, 3u);
}

TEST_F(Registry, EnumerationsListSubKeysAndValues) {
    CPRegistryEx key(kHKeyCurrentUser, u"Root");
    CPArray<char16_t*> raw;
    // A key without values gives S_OK and an empty list, whereas the INI class reports an error
    // for an empty section.
    EXPECT_EQ(key.enumKeysRaw(raw), S_OK);
    EXPECT_TRUE(raw.isEmpty());
    { CPRegistryEx a(key.getKey(), u"One"); }
    { CPRegistryEx b(key.getKey(), u"Two"); }
    EXPECT_EQ(key.writeDWord(1, u"V1"), base::S_OK);
    EXPECT_EQ(key.writeDWord(2, u"V2"), base::S_OK);

    CPArray<CPString> names;
    EXPECT_EQ(key.enumSections(names), S_OK);
    ASSERT_EQ(names.getSize(), 2u);
    EXPECT_EQ(text(names[0]), u"One");
    // The enumerations add to the array they are given, so it has to be emptied before it is used
    // for something else.
    names.removeAll();
    EXPECT_EQ(key.enumKeys(names), S_OK);
    ASSERT_EQ(names.getSize(), 2u);
    EXPECT_EQ(text(names[1]), u"V2");

    EXPECT_EQ(key.enumSectionsRaw(raw), S_OK);
    EXPECT_EQ(key.enumKeysRaw(raw), S_OK);
    // Two subkeys from the first call and two values from the second, since neither call clears
    // the array.
    ASSERT_EQ(raw.getSize(), 4u);
    EXPECT_EQ(std::u16string(raw[1]), u"Two");
    EXPECT_EQ(std::u16string(raw[2]), u"V1");
    // The raw forms hand out strings allocated with new[], and the array does not free them; that
    // is left to the caller.
    for (char16_t* name : raw) delete[] name;

    { CPRegistryEx longName(key.getKey(), std::u16string(300, u'n').c_str()); }
    names.removeAll();
    // A name of 300 characters is too long for the enumeration. The error is returned, but the two
    // names that do fit are still delivered.
    EXPECT_EQ(key.enumSections(names), kMoreData);
    EXPECT_EQ(names.getSize(), 2u);
}

TEST_F(Registry, DeletingASectionTakesEverythingBelowIt) {
    {
        CPRegistryEx deep(kHKeyCurrentUser, u"Top\\Mid\\Leaf");
        EXPECT_EQ(deep.writeDWord(1, u"V"), base::S_OK);
    }
    { CPRegistryEx side(kHKeyCurrentUser, u"Top\\Side"); }
    { CPRegistryEx keep(kHKeyCurrentUser, u"Keep"); }
    CPRegistryEx top(kHKeyCurrentUser, u"Top");
    EXPECT_EQ(top.deleteSection(u"Top"), base::resultCode(0x80070005u));  // its own open key
    // The key has to be closed before its tree is deleted below, as an open one was just refused.
    base::ignoreResult(top.close(), "setup: the checks that follow see what it did");

    EXPECT_EQ(base::deleteKeyTree(kHKeyCurrentUser, u"Top"), S_OK);
    CPRegistryEx probe(kHKeyCurrentUser);
    EXPECT_EQ(probe.open(kHKeyCurrentUser, u"Top\\Mid\\Leaf"), kNotFound);
    EXPECT_EQ(probe.open(kHKeyCurrentUser, u"Top"), kNotFound);
    EXPECT_EQ(probe.open(kHKeyCurrentUser, u"Keep"), S_OK);
    // A missing value is an error here, while deleteKey of the INI class takes it as done.
    EXPECT_EQ(probe.deleteKey(u"Nothing"), kNotFound);
}

TEST_F(Registry, BrowserVersion) {
    std::uint16_t major = 9, minor = 9, build = 9, sub = 9;
    EXPECT_FALSE(base::getInternetExplorerVersion(major, minor, build, sub));
    {
        CPRegistryEx key(kHKeyLocalMachine, u"Software\\Microsoft\\Internet Explorer");
        EXPECT_EQ(key.writeString(u"6.0.2900.2180", u"Version"), base::S_OK);
    }
    char16_t versionText[8];
    // The text is cut to the buffer, seven characters and a terminator, but the four numbers come
    // from the full value: build is 2900 although the text ends in "290".
    EXPECT_TRUE(base::getInternetExplorerVersion(major, minor, build, sub, versionText, 8));
    EXPECT_EQ(major, 6);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(build, 2900);
    EXPECT_EQ(sub, 2180);
    EXPECT_EQ(std::u16string(versionText), u"6.0.290");
}

}  // namespace

namespace {

TEST_F(Registry, ADamagedStoreIsNeitherUsedNorOverwritten) {
    const auto file = folder / "registry";
    // Only the last line is bad, "z" not being a hex digit. The lines before it are well formed,
    // so the test shows that one bad record makes the whole store unusable.
    const std::string damaged =
        "wendar-registry 1\n"
        "key\tHKCU\tWendar\n"
        "value\tGood\t4\t07000000\n"
        "value\tBad\t4\t0z\n";
    {
        std::ofstream out(file, std::ios::binary);
        out << damaged;
    }
    platform::RegistryStore::instance().useFile(file);
    const base::HRESULT badStore = base::fromWin32(platform::ERROR_BADDB);
    CPRegistryEx key(kHKeyCurrentUser);
    // The error names the store, not the key: "not found" could lead a caller to create the key
    // and write over data that might still be rescued.
    EXPECT_EQ(key.open(kHKeyCurrentUser, u"Wendar"), badStore);
    // This constructor would normally create the key. With a damaged store it stays closed, and
    // the comparison below shows that the file was not touched.
    CPRegistryEx made(kHKeyCurrentUser, u"Other");
    EXPECT_FALSE(made.isOpen());
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
}

}  // namespace

namespace {

TEST_F(Registry, AWriteThatCannotReachTheDiskIsNotKept) {
    CPRegistryEx key(kHKeyCurrentUser, u"Wendar");
    ASSERT_EQ(key.writeDWord(1, u"Old"), S_OK);
    // The file beside cannot be written: a folder that is not empty stands in its place.
    std::filesystem::create_directory(folder / "registry.new");
    // The file inside keeps the folder from being removed as an empty one. The stream is a
    // temporary, so it is closed at the end of this statement.
    std::ofstream(folder / "registry.new" / "x") << "x";
    EXPECT_EQ(key.writeDWord(2, u"Old"), base::fromWin32(platform::ERROR_ACCESS_DENIED));
    EXPECT_EQ(key.writeDWord(3, u"New"), base::fromWin32(platform::ERROR_ACCESS_DENIED));
    std::uint32_t value = 0;
    // A write that fails must be undone in memory too: the changed value goes back to 1, and the
    // new one disappears.
    EXPECT_EQ(key.readDWord(value, u"Old"), S_OK);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(key.readDWord(value, u"New"), kNotFound);
    std::filesystem::remove_all(folder / "registry.new");
    // Reads the file again, so the last checks speak for the disk and not for the store's memory.
    platform::RegistryStore::instance().useFile(folder / "registry");
    CPRegistryEx again(kHKeyCurrentUser);
    ASSERT_EQ(again.open(kHKeyCurrentUser, u"Wendar"), S_OK);
    EXPECT_EQ(again.readDWord(value, u"Old"), S_OK);
    EXPECT_EQ(value, 1u);
}

}  // namespace
