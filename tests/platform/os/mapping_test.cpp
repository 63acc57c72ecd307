#include "platform/os/mapping.h"

#include <gtest/gtest.h>
#include <cstring>

#include "device_fixture.h"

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
    EXPECT_EQ(readable.size(), 10000u);

    // Views at offsets that are not page-aligned still land on their bytes.
    MappedView into, from;
    ASSERT_EQ(into.map(writable, 4097, 5, true), 0u);
    ASSERT_EQ(from.map(readable, 4095, 9, false), 0u);
    writer.close();  // the mapping keeps the file
    std::memcpy(into.data(), "MJBM!", 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(from.data()), 9), "..MJBM!..");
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
    EXPECT_EQ(mapping.create(file, MapProtection::ReadOnly, 411), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(mapping.create(file, MapProtection::ReadWrite), ERROR_ACCESS_DENIED);
    EXPECT_EQ(mapping.create(empty, MapProtection::ReadOnly), ERROR_FILE_INVALID);
    EXPECT_FALSE(mapping.isOpen());
    EXPECT_EQ(ostest::readHostFile(device.storage() / "short.kvd"), "0123456789");

    ASSERT_EQ(mapping.create(file, MapProtection::ReadOnly), 0u);
    MappedView view;
    EXPECT_EQ(view.map(mapping, 8, 3, false), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(view.map(mapping, 10, 0, false), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(view.map(mapping, 0, 4, true), ERROR_ACCESS_DENIED);
    ASSERT_EQ(view.map(mapping, 8, 0, false), 0u);
    EXPECT_EQ(view.size(), 2u);
}

TEST(Mapping, AReadWriteMappingGrowsItsFile) {
    ostest::DeviceFolder device;
    File file;
    ASSERT_EQ(file.open(u"\\swap.tmp", FileAccess::ReadWrite, FileDisposition::CreateAlways), 0u);
    FileMapping mapping;
    ASSERT_EQ(mapping.create(file, MapProtection::ReadWrite, 65536), 0u);
    std::uint64_t size = 0;
    ASSERT_EQ(file.size(size), 0u);
    EXPECT_EQ(size, 65536u);
}

TEST(Mapping, AnonymousBlocksAreZeroedAndWritable) {
    FileMapping block;
    ASSERT_EQ(block.createAnonymous(1 << 20), 0u);
    MappedView view;
    ASSERT_EQ(view.map(block, 0, 0, true), 0u);
    EXPECT_EQ(view.size(), 1u << 20);
    EXPECT_EQ(view.data()[12345], std::byte{0});
    view.data()[12345] = std::byte{7};
    EXPECT_EQ(block.createAnonymous(0), ERROR_INVALID_PARAMETER);
}

}  // namespace
