/*
 * Checks the translation between device paths and host paths, and the wildcard match used for
 * names. A device map ties the root to one storage folder, and the PC map ties drive C: to the
 * host root. The tests turn device paths into host paths and back, check that stored spellings win
 * over typed ones, and make sure that neither dots nor links lead out of the storage.
 */
#include "platform/os/path.h"

#include <gtest/gtest.h>

#include "device_fixture.h"

namespace {

using platform::PathMap;

TEST(Path, DevicePathsFindTheirFilesWhateverTheCase) {
    testsupport::TempFolder storage;
    ostest::writeHostFile(storage / "Wendar" / "Maps" / "Polska.kvd", "x");
    const auto map = PathMap::device(storage.path());

    std::filesystem::path host;
    ASSERT_EQ(map.toHost(u"\\WENDAR\\maps\\POLSKA.KVD", host), 0u);
    EXPECT_EQ(host, storage / "Wendar" / "Maps" / "Polska.kvd");
    // What does not exist yet keeps the spelling it was given.
    ASSERT_EQ(map.toHost(u"\\wendar\\Routes\\Trip.qv", host), 0u);
    // Wendar exists and gets its stored spelling; Routes and Trip.qv do not, so they stay as typed
    // and can be created under those names.
    EXPECT_EQ(host, storage / "Wendar" / "Routes" / "Trip.qv");
    // Slashes, dots and doubled separators are settled as the device does.
    ASSERT_EQ(map.toHost(u"/wendar/./maps//../Maps\\polska.kvd", host), 0u);
    EXPECT_EQ(host, storage / "Wendar" / "Maps" / "Polska.kvd");
    EXPECT_EQ(map.fromHost(storage / "Wendar" / "Maps"), u"\\Wendar\\Maps");
    EXPECT_EQ(map.fromHost(storage.path()), u"\\");
    // A host path outside the storage has no device path, which is reported as an empty string.
    EXPECT_EQ(map.fromHost("/etc/passwd"), u"");
}

TEST(Path, PolishNamesMatchWithoutRegardToCase) {
    testsupport::TempFolder storage;
    ostest::writeHostFile(storage / "Łódź" / "Żółw.txt", "x");
    std::filesystem::path host;
    // Folding only ASCII letters would miss these names, since Ł, Ó, Ź and Ż differ in case too.
    ASSERT_EQ(PathMap::device(storage.path()).toHost(u"\\łÓDŹ\\żÓŁW.TXT", host), 0u);
    EXPECT_EQ(host, storage / "Łódź" / "Żółw.txt");
}

TEST(Path, NoDevicePathLeavesTheStorage) {
    testsupport::TempFolder storage;
    // This folder is never made, so the refusals below do not depend on what exists on disk.
    const auto map = PathMap::device(storage / "storage");
    // A recognisable value shows that a refused path leaves the caller's result alone.
    std::filesystem::path host = "unchanged";
    // The third path goes down one level and up two, so it ends above the root although it starts
    // inside.
    for (const std::u16string_view path : {u"\\..\\device.ini", u"..", u"\\Wendar\\..\\..\\x", u"a/../../b"}) {
        EXPECT_EQ(map.toHost(path, host), platform::ERROR_ACCESS_DENIED) << platform::toUtf8(path);
        EXPECT_EQ(host, "unchanged");
    }
    EXPECT_EQ(map.toHost(u"C:\\Windows", host), platform::ERROR_INVALID_NAME);
    EXPECT_EQ(map.toHost(u"", host), platform::ERROR_INVALID_NAME);
    // The length is given explicitly, because otherwise the string would end at the null character
    // and only "a" would be tested.
    EXPECT_EQ(map.toHost(std::u16string(u"a\0b", 3), host), platform::ERROR_INVALID_NAME);
}

TEST(Path, NoLinkInsideTheStorageLeadsOutOfIt) {
    testsupport::TempFolder folder;
    const auto storage = folder / "storage";
    ostest::writeHostFile(storage / "Maps" / "a.kvd", "x");
    ostest::writeHostFile(folder / "secret.txt", "x");
    std::filesystem::create_directory_symlink(folder.path(), storage / "outside");
    std::filesystem::create_symlink(folder / "secret.txt", storage / "secret.txt");
    std::filesystem::create_directory_symlink(storage / "Maps", storage / "Mapy");
    const auto map = PathMap::device(storage);
    std::filesystem::path host = "unchanged";
    // The last path names something that does not exist yet, so the link above it must be checked
    // as well, or a new file could be made outside.
    for (const std::u16string_view path :
         {u"\\outside\\secret.txt", u"\\outside", u"\\secret.txt", u"\\Outside\\new"}) {
        EXPECT_EQ(map.toHost(path, host), platform::ERROR_ACCESS_DENIED) << platform::toUtf8(path);
        EXPECT_EQ(host, "unchanged");
    }
    // A link that stays inside is followed as any folder.
    ASSERT_EQ(map.toHost(u"\\mapy\\A.KVD", host), 0u);
    // The result keeps the link's own name, Mapy, rather than the folder it points to.
    EXPECT_EQ(host, storage / "Mapy" / "a.kvd");
}

TEST(Path, ThePcDriveIsTheHostRoot) {
    const auto map = PathMap::host();
    std::filesystem::path host;
    // The drive letter matches in either case, and TMP is cancelled by the dots after it, so only
    // the later tmp remains.
    ASSERT_EQ(map.toHost(u"c:\\TMP\\..\\tmp\\x.txt", host), 0u);
    EXPECT_EQ(host, std::filesystem::path("/tmp/x.txt"));
    EXPECT_EQ(map.toHost(u"D:\\x", host), platform::ERROR_INVALID_NAME);
    EXPECT_EQ(map.fromHost("/tmp/x.txt"), u"C:\\tmp\\x.txt");
}

TEST(Path, WildcardsMatchAsFolderSearchesDo) {
    struct Case {
        std::u16string_view pattern, name;
        bool matches;
    };
    // The pattern *.* also matches a name without a dot, and * matches an empty one. In aXbYbZc
    // the second star takes "YbZ"; in "aXbYc d" the name goes on after the c, so the match fails.
    const Case cases[] = {
        {u"*.kvd?", u"Polska.KVD1", true}, {u"*.kvd?", u"Polska.kvd", false},
        {u"*.*", u"README", true},         {u"*", u"", true},
        {u"a*b*c", u"aXbYbZc", true},      {u"a*b*c", u"aXbYc d", false},
        {u"?ódź", u"ŁÓDŹ", true},          {u"*.txt", u"a.txt.bak", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::matchesWildcard(c.pattern, c.name), c.matches)
            << platform::toUtf8(c.pattern) << " " << platform::toUtf8(c.name);
}

}  // namespace
