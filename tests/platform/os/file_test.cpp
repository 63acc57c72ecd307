/*
 * Checks file work through device paths against the real files in a temporary storage folder.
 * Tests usually act through device paths, then read the host file directly, so that a mistake in
 * the path or file layer cannot hide itself. They cover reading, seeking and copying, replacing
 * files durably, searching folders and temporary files, along with the particular error each
 * refusal must give.
 */
#include "platform/os/file.h"

#include <gtest/gtest.h>

#include "device_fixture.h"
#include "support/failing_flush.h"

namespace {

using namespace platform;

// Reads a small file with one call, so it gives at most the first 4096 bytes, decoded from UTF-8.
// A failed open is recorded without stopping the test.
std::u16string readAll(std::u16string_view path) {
    File file;
    EXPECT_EQ(file.open(path, FileAccess::Read, FileDisposition::OpenExisting), 0u);
    std::string bytes(4096, '\0');
    std::uint32_t done = 0;
    EXPECT_EQ(file.read(bytes.data(), std::uint32_t(bytes.size()), done), 0u);
    bytes.resize(done);
    return fromUtf8(bytes);
}

TEST(File, WritesSeeksTruncatesAndReadsBack) {
    ostest::DeviceFolder device;
    File file;
    ASSERT_EQ(file.open(u"\\route.qv", FileAccess::ReadWrite, FileDisposition::CreateNew), 0u);
    EXPECT_FALSE(file.existed());
    std::uint32_t done = 0;
    ASSERT_EQ(file.write("Route, then more", 16, done), 0u);
    EXPECT_EQ(done, 16u);
    std::uint64_t at = 0;
    // Eleven bytes back from the end of 16 is position 5, just after "Route".
    ASSERT_EQ(file.seek(-11, SeekOrigin::End, &at), 0u);
    EXPECT_EQ(at, 5u);
    // The cut is made at the current position, so the seek above decides what remains.
    ASSERT_EQ(file.truncate(), 0u);
    std::uint64_t size = 0;
    ASSERT_EQ(file.size(size), 0u);
    EXPECT_EQ(size, 5u);
    // A position before the start of the file is refused.
    EXPECT_EQ(file.seek(-1, SeekOrigin::Begin), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(file.close(), 0u);
    EXPECT_EQ(file.close(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(ostest::readHostFile(device.storage() / "route.qv"), "Route");

    // Opening again: the dispositions tell an existing file from a new one.
    EXPECT_EQ(file.open(u"\\ROUTE.QV", FileAccess::Read, FileDisposition::CreateNew), ERROR_FILE_EXISTS);
    // The upper-case name finds the file stored as route.qv. OpenAlways would also make a missing
    // file, so existed() is what tells the caller which of the two happened.
    ASSERT_EQ(file.open(u"\\ROUTE.QV", FileAccess::ReadWrite, FileDisposition::OpenAlways), 0u);
    EXPECT_TRUE(file.existed());
    // Opens the file a second time while this handle is still open for writing, so an open file
    // must not shut out other readers.
    EXPECT_EQ(readAll(u"\\route.qv"), u"Route");
    EXPECT_EQ(file.write("x", 1, done), 0u);
    File reader;
    ASSERT_EQ(reader.open(u"\\route.qv", FileAccess::Read, FileDisposition::OpenExisting), 0u);
    EXPECT_EQ(reader.write("x", 1, done), ERROR_ACCESS_DENIED);
}

TEST(File, CopiesFromOneFilesPositionToAnothersAndMovesBoth) {
    ostest::DeviceFolder device;
    File from, to;
    std::uint32_t done = 0;
    ASSERT_EQ(from.open(u"\\from.bin", FileAccess::ReadWrite, FileDisposition::CreateNew), 0u);
    ASSERT_EQ(from.write("0123456789", 10, done), 0u);
    // The source starts at 3 and the target at 2. Copying 4 bytes moves "3456", leaving the source
    // at 7 and the target at 6.
    ASSERT_EQ(from.seek(3, SeekOrigin::Begin), 0u);
    ASSERT_EQ(to.open(u"\\to.bin", FileAccess::ReadWrite, FileDisposition::CreateNew), 0u);
    ASSERT_EQ(to.write("ab", 2, done), 0u);
    std::uint64_t copied = 0, at = 0;
    ASSERT_EQ(to.copyFrom(from, 4, copied), 0u);
    EXPECT_EQ(copied, 4u);
    ASSERT_EQ(from.position(at), 0u);
    EXPECT_EQ(at, 7u);
    ASSERT_EQ(to.position(at), 0u);
    EXPECT_EQ(at, 6u);
    // More than is left: the copy ends with the source.
    ASSERT_EQ(to.copyFrom(from, 100, copied), 0u);
    // Only "789" is left after position 7. Reaching the end is success, so the caller must look at
    // the count to notice a short copy.
    EXPECT_EQ(copied, 3u);
    // This write lands directly after the copied bytes only if the copy moved the target's own
    // position.
    ASSERT_EQ(to.write("z", 1, done), 0u);
    EXPECT_EQ(ostest::readHostFile(device.storage() / "to.bin"), "ab3456789z");

    File reader;
    ASSERT_EQ(reader.open(u"\\from.bin", FileAccess::Read, FileDisposition::OpenExisting), 0u);
    // The target needs write access, even though the source could be read.
    EXPECT_EQ(reader.copyFrom(from, 1, copied), ERROR_ACCESS_DENIED);
    File closed;
    EXPECT_EQ(to.copyFrom(closed, 1, copied), ERROR_INVALID_HANDLE);
}

TEST(File, ACopyWithinOneFileThatTheSystemRefusesGoesThroughABuffer) {
    // The system copies no range onto one that overlaps it in the same file.
    ostest::DeviceFolder device;
    File from, to;
    std::uint32_t done = 0;
    ASSERT_EQ(to.open(u"\\one.bin", FileAccess::ReadWrite, FileDisposition::CreateNew), 0u);
    ASSERT_EQ(to.write("abcdef", 6, done), 0u);
    ASSERT_EQ(to.seek(2, SeekOrigin::Begin), 0u);
    ASSERT_EQ(from.open(u"\\one.bin", FileAccess::Read, FileDisposition::OpenExisting), 0u);
    std::uint64_t copied = 0;
    ASSERT_EQ(to.copyFrom(from, 4, copied), 0u);
    EXPECT_EQ(copied, 4u);
    // The target starts at 2 and the source at 0, so "abcd" goes over "cdef". The source bytes
    // have to be read before they are overwritten: copying one byte at a time would repeat the
    // first two and give "ababab".
    EXPECT_EQ(ostest::readHostFile(device.storage() / "one.bin"), "ababcd");
}

TEST(File, MissingFilesAndFoldersHaveTheirOwnErrors) {
    ostest::DeviceFolder device;
    File file;
    EXPECT_EQ(file.open(u"\\nothing.txt", FileAccess::Read, FileDisposition::OpenExisting), ERROR_FILE_NOT_FOUND);
    // A missing folder on the way gives a different error from a missing file in an existing
    // folder.
    EXPECT_EQ(file.open(u"\\no\\such\\folder.txt", FileAccess::Read, FileDisposition::OpenExisting),
              ERROR_PATH_NOT_FOUND);
    // Even CreateAlways makes only the file, never the folders above it.
    EXPECT_EQ(file.open(u"\\no\\new.txt", FileAccess::Write, FileDisposition::CreateAlways), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(file.open(u"\\..\\device.ini", FileAccess::Read, FileDisposition::OpenExisting), ERROR_ACCESS_DENIED);
    EXPECT_EQ(deleteFile(u"\\..\\device.ini"), ERROR_ACCESS_DENIED);
    // The file one level above the storage does exist, so the refusals above come from the path
    // leaving the storage and not from a missing file.
    EXPECT_TRUE(std::filesystem::exists(device.path() / "device.ini"));
    EXPECT_EQ(deleteFile(u"\\nothing.txt"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(file.isOpen());
}

TEST(File, SavingRenamesOverTheOldFile) {
    ostest::DeviceFolder device;
    ostest::writeHostFile(device.storage() / "user.ini", "old");
    ostest::writeHostFile(device.storage() / "user.ini.new", "new");
    // With false the move refuses to replace. User.ini counts as the existing user.ini because
    // case is ignored.
    EXPECT_EQ(moveFile(u"\\user.ini.new", u"\\User.ini", false), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ostest::readHostFile(device.storage() / "user.ini"), "old");
    ASSERT_EQ(moveFile(u"\\user.ini.new", u"\\User.ini", true), 0u);
    EXPECT_EQ(ostest::readHostFile(device.storage() / "user.ini"), "new");
    EXPECT_FALSE(fileExists(u"\\user.ini.new"));
    // Here true means fail if the target exists, the opposite sense of the last argument of
    // moveFile.
    ASSERT_EQ(copyFile(u"\\user.ini", u"\\copy.ini", true), 0u);
    EXPECT_EQ(copyFile(u"\\user.ini", u"\\copy.ini", true), ERROR_FILE_EXISTS);
    EXPECT_EQ(readAll(u"\\copy.ini"), u"new");
}

// A second name reads as the file, and letting go of either leaves the other whole.
TEST(File, ASecondNameReadsAsTheFileAndOutlivesTheFirst) {
    ostest::DeviceFolder device;
    ostest::writeHostFile(device.storage() / "map.kvdf", "bytes");
    std::filesystem::create_directory(device.storage() / "work");
    ASSERT_EQ(linkFile(u"\\map.kvdf", u"\\work\\map.kvdf"), 0u);
    EXPECT_EQ(readAll(u"\\work\\map.kvdf"), u"bytes");
    EXPECT_EQ(linkFile(u"\\map.kvdf", u"\\work\\map.kvdf"), ERROR_FILE_EXISTS);
    EXPECT_EQ(linkFile(u"\\nothing.kvdf", u"\\work\\other.kvdf"), ERROR_FILE_NOT_FOUND);
    // Both names of a link must stay inside the storage.
    EXPECT_EQ(linkFile(u"\\map.kvdf", u"\\..\\map.kvdf"), ERROR_ACCESS_DENIED);
    // Deleting removes one name only; the bytes remain as long as the other name does.
    ASSERT_EQ(deleteFile(u"\\work\\map.kvdf"), 0u);
    EXPECT_EQ(readAll(u"\\map.kvdf"), u"bytes");
}

// A replacement reaches the disk before it counts: a new file that cannot be flushed never takes the old one's
// place, and a folder that cannot keep the rename is reported. Either way nothing is left beside the target.
TEST(File, AReplacementTheDiskCannotFlushIsReported) {
    struct Case {
        const char* refused;  // what the disk refuses to flush
        const char* left;     // what the target then holds
    };
    // The rows follow the order of the work. An empty name refuses nothing. Refusing the new file
    // stops before the rename, so "old" stays. Refusing the folder, written as ".", comes after
    // the rename, so "new" is in place although an error is returned.
    for (const Case& c : {Case{"", "new"}, Case{"user.ini.new", "old"}, Case{".", "new"}}) {
        ostest::DeviceFolder device;
        const auto target = device.storage() / "user.ini";
        ostest::writeHostFile(target, "old");
        ostest::writeHostFile(device.storage() / "user.ini.new", "new");
        {
            const std::string refused = c.refused;
            // The path /none is one the replacement never flushes, which gives a run without
            // failures through the same code.
            const testsupport::FailingFlush failing(refused.empty()  ? std::filesystem::path("/none")
                                                    : refused == "." ? device.storage()
                                                                     : device.storage() / refused);
            const Error error = replaceDurably(u"\\user.ini.new", u"\\user.ini");
            EXPECT_EQ(error != ERROR_SUCCESS, *c.refused != 0) << c.refused;
            // One refusal proves that the flush in question was really tried; without it, an error
            // from elsewhere could pass for the expected one.
            EXPECT_EQ(failing.refused(), *c.refused ? 1 : 0) << c.refused;
        }
        EXPECT_EQ(ostest::readHostFile(target), c.left) << c.refused;
        EXPECT_FALSE(fileExists(u"\\user.ini.new")) << c.refused;
    }
}

TEST(File, AWholeFileIsWrittenBesideAndPutInPlace) {
    testsupport::TempFolder folder;
    const auto target = folder / "registry";
    // This function takes a host path, so the test needs no current device.
    ASSERT_EQ(writeFileDurably(target, "first", 5), 0u);
    EXPECT_EQ(ostest::readHostFile(target), "first");
    {
        // The contents go first to a neighbour with .new added to the name. Refusing its flush
        // must leave the target untouched and the neighbour removed.
        const testsupport::FailingFlush failing(folder / "registry.new");
        EXPECT_NE(writeFileDurably(target, "second", 6), 0u);
    }
    EXPECT_EQ(ostest::readHostFile(target), "first");
    EXPECT_FALSE(std::filesystem::exists(folder / "registry.new"));
    EXPECT_NE(writeFileDurably(folder / "none" / "registry", "x", 1), 0u);
    // A null pointer is accepted together with length 0 and leaves an empty file.
    EXPECT_EQ(writeFileDurably(target, nullptr, 0), 0u);
    EXPECT_EQ(ostest::readHostFile(target), "");
}

TEST(File, FolderSearchMatchesWildcardsInNameOrder) {
    ostest::DeviceFolder device;
    for (const char* name : {"b.kvd1", "A.KVD2", "c.kvd", "d.qsi"})
        ostest::writeHostFile(device.storage() / "Maps" / name, "12");
    std::filesystem::create_directories(device.storage() / "Maps" / "sub.kvdX");
    FileFinder finder;
    FileInfo info;
    std::vector<std::u16string> names;
    // The first call fills info as well, so the name is stored before next is called. A non-zero
    // code of any kind ends the loop.
    for (Error e = finder.first(u"\\maps\\*.kvd?", info); e == 0; e = finder.next(info)) names.push_back(info.name);
    // The question mark needs exactly one character, so c.kvd is left out. Folders are found like
    // files, which is why sub.kvdX appears.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A.KVD2", u"b.kvd1", u"sub.kvdX"}));
    EXPECT_EQ(finder.next(info), ERROR_NO_MORE_FILES);
    // A search without a match and a search in a missing folder give different errors.
    EXPECT_EQ(finder.first(u"\\maps\\*.txt", info), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(finder.first(u"\\nowhere\\*.*", info), ERROR_PATH_NOT_FOUND);
    ASSERT_EQ(finder.first(u"\\Maps\\d.*", info), 0u);
    EXPECT_EQ(info.size, 2u);
    EXPECT_FALSE(info.directory);
}

TEST(File, FoldersAreMadeAndRemovedOnlyWhenEmpty) {
    ostest::DeviceFolder device;
    ASSERT_EQ(createDirectory(u"\\Routes"), 0u);
    EXPECT_EQ(createDirectory(u"\\routes"), ERROR_ALREADY_EXISTS);
    // One call makes one level, so the parent must exist already.
    EXPECT_EQ(createDirectory(u"\\a\\b"), ERROR_PATH_NOT_FOUND);
    ostest::writeHostFile(device.storage() / "Routes" / "r.qv", "");
    EXPECT_EQ(removeDirectory(u"\\ROUTES"), ERROR_DIR_NOT_EMPTY);
    // A folder is not deleted as a file, whatever it holds.
    EXPECT_EQ(deleteFile(u"\\routes"), ERROR_ACCESS_DENIED);
    ASSERT_EQ(deleteFile(u"\\routes\\R.QV"), 0u);
    ASSERT_EQ(removeDirectory(u"\\ROUTES"), 0u);
    EXPECT_FALSE(directoryExists(u"\\Routes"));
    // The storage root itself cannot be removed.
    EXPECT_EQ(removeDirectory(u"\\"), ERROR_ACCESS_DENIED);
}

TEST(File, TemporaryFilesAreUniqueAndGoWithTheirObject) {
    ostest::DeviceFolder device;
    EXPECT_EQ(tempFolder(), u"\\Temp\\");
    std::u16string first, second;
    // The test never makes \Temp itself, so the temporary file calls must see to it. The folder
    // may be given with or without a closing separator.
    ASSERT_EQ(createTempFile(u"\\Temp", u"wendar", first), 0u);
    ASSERT_EQ(createTempFile(u"\\Temp\\", u"wendar", second), 0u);
    EXPECT_NE(first, second);
    // Only the first three characters of the prefix are used: "wendar" gives "wen".
    EXPECT_TRUE(first.starts_with(u"\\Temp\\wen") && first.ends_with(u".tmp"));
    EXPECT_TRUE(fileExists(first));
    std::u16string kept;
    {
        TempFile temp;
        ASSERT_EQ(temp.create(u"kvd"), 0u);
        kept = temp.path();
        std::uint32_t done = 0;
        EXPECT_EQ(temp.file().write("abc", 3, done), 0u);
        EXPECT_TRUE(fileExists(kept));
    }
    // The path was copied out because the object is gone by now; its destructor deletes the file.
    EXPECT_FALSE(fileExists(kept));
}

}  // namespace
