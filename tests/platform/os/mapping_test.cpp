/*
 * Checks memory mappings of files and of anonymous memory. A mapping is created from an open file
 * and fixes its protection and size; views are then mapped from it at a byte offset and length,
 * and memory is reached through them. The tests follow bytes from a writable view to another view
 * and to the host file, check which requests are refused, and run the full-disk case in a child
 * process because a bad page write would end it.
 */
#include "platform/os/mapping.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cstring>

#include "device_fixture.h"
#include "support/full_disk.h"

namespace {

using namespace platform;

TEST(Mapping, AReadWriteMappingIsSeenByASecondMapping) {
    ostest::DeviceFolder device;
    ostest::writeHostFile(device.storage() / "cache.dat", std::string(10000, '.'));
    File writer, reader;
    ASSERT_EQ(writer.open(u"\\cache.dat", FileAccess::ReadWrite, FileDisposition::OpenExisting), 0u);
    ASSERT_EQ(reader.open(u"\\cache.dat", FileAccess::Read, FileDisposition::OpenExisting), 0u);
    FileMapping writable, readable;
    ASSERT_EQ(writable.create(writer, MapProtection::ReadWrite), 0u);
    ASSERT_EQ(readable.create(reader, MapProtection::ReadOnly), 0u);
    // No size was given at creation, so the mapping takes the length of the file.
    EXPECT_EQ(readable.size(), 10000u);

    // Views at offsets that are not page-aligned still land on their bytes.
    MappedView into, from;
    // Four bytes either side of 4096 matter here: the write covers 4097 to 4101 and the other view
    // covers 4095 to 4103, so the five letters appear at its indexes 2 to 6.
    ASSERT_EQ(into.map(writable, 4097, 5, true), 0u);
    ASSERT_EQ(from.map(readable, 4095, 9, false), 0u);
    writer.close();  // the mapping keeps the file
    std::memcpy(into.data(), "MJBM!", 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(from.data()), 9), "..MJBM!..");
    // After the flush the bytes are also checked through an ordinary read of the file.
    ASSERT_EQ(into.flush(), 0u);
    EXPECT_EQ(ostest::readHostFile(device.storage() / "cache.dat").substr(4095, 9), "..MJBM!..");
}

TEST(Mapping, AFailedMappingReportsWhyAndChangesNothing) {
    ostest::DeviceFolder device;
    ostest::writeHostFile(device.storage() / "short.kvd", "0123456789");
    ostest::writeHostFile(device.storage() / "empty.kvd", "");
    File file, empty;
    ASSERT_EQ(file.open(u"\\short.kvd", FileAccess::Read, FileDisposition::OpenExisting), 0u);
    ASSERT_EQ(empty.open(u"\\empty.kvd", FileAccess::Read, FileDisposition::OpenExisting), 0u);
    FileMapping mapping;
    // The file has 10 bytes, and a read-only mapping cannot grow it to 411.
    EXPECT_EQ(mapping.create(file, MapProtection::ReadOnly, 411), ERROR_NOT_ENOUGH_MEMORY);
    // A writable mapping needs a file that was opened for writing.
    EXPECT_EQ(mapping.create(file, MapProtection::ReadWrite), ERROR_ACCESS_DENIED);
    // With no size given, an empty file offers nothing to map.
    EXPECT_EQ(mapping.create(empty, MapProtection::ReadOnly), ERROR_FILE_INVALID);
    EXPECT_FALSE(mapping.isOpen());
    EXPECT_EQ(ostest::readHostFile(device.storage() / "short.kvd"), "0123456789");

    ASSERT_EQ(mapping.create(file, MapProtection::ReadOnly), 0u);
    MappedView view;
    // The range would end at 11, one byte past the mapping.
    EXPECT_EQ(view.map(mapping, 8, 3, false), ERROR_INVALID_PARAMETER);
    // Length 0 means up to the end, but from offset 10 nothing remains, so this is refused. From
    // offset 8 below, the same request gives 2 bytes.
    EXPECT_EQ(view.map(mapping, 10, 0, false), ERROR_INVALID_PARAMETER);
    // A view may not be writable when its mapping is read-only.
    EXPECT_EQ(view.map(mapping, 0, 4, true), ERROR_ACCESS_DENIED);
    ASSERT_EQ(view.map(mapping, 8, 0, false), 0u);
    EXPECT_EQ(view.size(), 2u);
}

TEST(Mapping, AReadWriteMappingGrowsItsFile) {
    ostest::DeviceFolder device;
    File file;
    ASSERT_EQ(file.open(u"\\swap.tmp", FileAccess::ReadWrite, FileDisposition::CreateAlways), 0u);
    FileMapping mapping;
    // Creating the mapping is enough to lengthen the new, empty file; no view has to be mapped
    // first.
    ASSERT_EQ(mapping.create(file, MapProtection::ReadWrite, 65536), 0u);
    std::uint64_t size = 0;
    ASSERT_EQ(file.size(size), 0u);
    EXPECT_EQ(size, 65536u);
}

// On a full disk, growing a file for a read-write mapping fails with the
// disk's own cause and leaves the file as it was; a mapping that needs no
// new room is still made, and its pages can be written.
TEST(Mapping, GrowingAFileOnAFullDiskFailsAndLeavesTheFileAsItWas) {
    testsupport::TempFolder folder;
    // The body returns 0 when all went well and otherwise a number for the step that failed, which
    // the parent prints.
    const int status = testsupport::runOnAFullDisk(folder.path(), [](const std::filesystem::path& disk) {
        File file;
        if (file.openHost(disk / "fill", FileAccess::ReadWrite, FileDisposition::OpenExisting) != 0) return 2;
        std::uint64_t length = 0;
        // The file has to hold something already, because the last step maps it at its present
        // size.
        if (file.size(length) != 0 || length == 0) return 3;
        FileMapping mapping;
        if (mapping.create(file, MapProtection::ReadWrite, length + (1 << 20)) != ERROR_DISK_FULL) {
            // Without the room taken, the first write to a new page ends the process here.
            MappedView view;
            if (view.map(mapping, length, 0, true) == 0) std::memset(view.data(), 1, view.size());
            return 4;
        }
        std::uint64_t after = 0;
        // The failed growth must leave both the length and the mapping object as they were.
        if (file.size(after) != 0 || after != length || mapping.isOpen()) return 5;
        MappedView view;
        // Without a size the file need not grow, so the mapping works even though the disk is
        // full.
        if (mapping.create(file, MapProtection::ReadWrite) != 0 || view.map(mapping, 0, 0, true) != 0) return 6;
        std::memset(view.data(), 1, view.size());
        return 0;
    });
    if (status == -1) GTEST_SKIP() << "no file system can be mounted here in a namespace of its own";
    // The status is the raw one from waiting for the child, so it must be known to have exited
    // before its exit code means anything.
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that failed";
}

TEST(Mapping, AnonymousBlocksAreZeroedAndWritable) {
    FileMapping block;
    ASSERT_EQ(block.createAnonymous(1 << 20), 0u);
    MappedView view;
    ASSERT_EQ(view.map(block, 0, 0, true), 0u);
    EXPECT_EQ(view.size(), 1u << 20);
    EXPECT_EQ(view.data()[12345], std::byte{0});
    view.data()[12345] = std::byte{7};
    // There is no file to take a size from, so 0 cannot stand for a default here.
    EXPECT_EQ(block.createAnonymous(0), ERROR_INVALID_PARAMETER);
}

}  // namespace
