/*
 * Checks the sizes reported for storage cards, the built-in store and memory. Each test sets up a
 * DeviceFolder, whose device.ini gives the capacities, and writes real files beneath it; the space
 * used is the sum of those files. Paths are given in device form, with backslashes.
 */
#include "platform/os/storage.h"

#include <gtest/gtest.h>

#include "device_fixture.h"

namespace {

using namespace platform;

TEST(Storage, ACardIsAsLargeAsDeviceIniSaysAndFillsWithItsFiles) {
    ostest::DeviceFolder device;  // a card of 1 MiB, a store of 16 MiB with 8 MiB free
    ostest::writeHostFile(device.storage() / "Storage Card" / "Wendar" / "map.kvd", std::string(262144, 'm'));
    ostest::writeHostFile(device.storage() / "Storage Card" / "poi.qsi", std::string(1000, 'q'));
    DiskSpace card;
    // Any folder on the card answers for the whole card, in whatever case it is written. Both
    // files count: 262144 + 1000 = 263144 bytes, which leaves 785432 free.
    ASSERT_EQ(diskFreeSpace(u"\\storage card\\Wendar", card), 0u);
    EXPECT_EQ(card.total, 1048576u);
    EXPECT_EQ(card.freeToCaller, 1048576u - 263144u);
    EXPECT_EQ(card.totalFree, card.freeToCaller);
    std::uint64_t size = 0;
    ASSERT_EQ(folderSize(u"\\Storage Card", size), 0u);
    EXPECT_EQ(size, 263144u);
    EXPECT_EQ(folderSize(u"\\nothing", size), ERROR_PATH_NOT_FOUND);
    // A path that climbs out of the device's storage is refused, not looked up.
    EXPECT_EQ(diskFreeSpace(u"\\..\\..", card), ERROR_ACCESS_DENIED);

    DiskSpace store;
    ASSERT_EQ(diskFreeSpace(u"\\Windows", store), 0u);
    EXPECT_EQ(store.total, 16777216u);
    EXPECT_EQ(store.freeToCaller, 8388608u);
    // Only the root of a card counts as the card; a trailing backslash makes no difference.
    EXPECT_TRUE(isStorageCard(u"\\Storage Card\\"));
    EXPECT_FALSE(isStorageCard(u"\\Storage Card\\Wendar"));
    EXPECT_FALSE(isStorageCard(u"\\Windows"));
}

TEST(Storage, AFullCardHasNoSpaceLeft) {
    ostest::DeviceFolder device("[Screen]\nWidth=1\nHeight=1\n[Cards]\nSD=100\n");
    ostest::writeHostFile(device.storage() / "SD" / "big.kvd", std::string(150, 'x'));
    DiskSpace card;
    ASSERT_EQ(diskFreeSpace(u"\\SD", card), 0u);
    EXPECT_EQ(card.total, 100u);
    // The 150 bytes exceed the card's 100, so the free space stops at 0 and does not go below.
    EXPECT_EQ(card.freeToCaller, 0u);
    EXPECT_FALSE(isStorageCard(u"\\Missing"));
}

TEST(Storage, TheStoreCountsWhatLiesOutsideTheCards) {
    ostest::DeviceFolder device("[Screen]\nWidth=1\nHeight=1\n[System]\nStore=10000\n[Cards]\nSD=100\n");
    ostest::writeHostFile(device.storage() / "Windows" / "a.dll", std::string(2500, 'a'));
    ostest::writeHostFile(device.storage() / "SD" / "b.kvd", std::string(50, 'b'));
    StoreInformation store;
    ASSERT_EQ(storeInformation(store), 0u);
    EXPECT_EQ(store.storeSize, 10000u);
    // 10000 - 2500 = 7500. Counting the 50 bytes on the card as well would give 7450.
    EXPECT_EQ(store.freeSize, 7500u);
}

TEST(Storage, MemoryStatusComesFromDeviceIni) {
    ostest::DeviceFolder device;  // 64 MiB with 32 MiB free
    const MemoryStatus status = memoryStatus();
    EXPECT_EQ(status.totalPhys, 67108864u);
    EXPECT_EQ(status.availPhys, 33554432u);
    // The share in use as a percentage: 32 of 64 MiB.
    EXPECT_EQ(status.memoryLoad, 50u);
    EXPECT_EQ(status.totalPageFile, 0u);
}

}  // namespace
