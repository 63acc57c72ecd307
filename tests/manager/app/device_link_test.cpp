/*
 * Exercises the manager's link to a device: connecting and losing it, copying files to and from a
 * card, searching and deleting on the card, and finding an installed application there. The
 * DeviceLink tests change the device's folder behind the manager's back and then check both its
 * answers and the files on disk. The connection flag and the link binding are shared by the whole
 * process, so tests that alter them depend on the fixture's SetUp() or their own reset to start
 * from a known state.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "manager/app/device_fixture.h"
#include "manager/app/manager.h"
#include "manager/app/rapi_binding.h"
#include "support/failing_flush.h"

namespace {

using base::CPString;
using testsupport::DeviceLink;
using testsupport::slurp;

TEST_F(DeviceLink, ConnectsCopiesTheExtensionAndReadsTheDevice) {
    ASSERT_EQ(manager::deviceConnected(), 1);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "storage" / "Windows" / "WendarCommonCE.dll"));
    EXPECT_EQ(device_.info().deviceName, u"Test Unit");
    EXPECT_EQ(device_.kindText(), u"PDA");
    ASSERT_EQ(device_.cardNames().size(), 1u);
    EXPECT_EQ(device_.cardNames()[0], u"SD Card");
    EXPECT_EQ(card().getTotalSpace(), 3000000u);
    EXPECT_EQ(card().getKind(), manager::kStorageKindDevice);
    EXPECT_EQ(device_.storeSize(), 50000000u);

    // A disconnection lists no card; the card's storage stays for whoever holds it (a page, a worker) and says
    // it is unavailable. The device's folder is forgotten with it: nothing links to it again until a device is
    // reported connected. A second connection replaces the copy and lists the same storage again.
    manager::CPMobileStorage* held = &card();
    // An explicit disconnect also forgets the folder, so connect() alone fails until onLogActive()
    // names the folder again.
    device_.disconnect();
    EXPECT_EQ(manager::deviceConnected(), 0);
    EXPECT_TRUE(device_.cardNames().empty());
    EXPECT_FALSE(held->available());
    EXPECT_TRUE(manager::rapiBinding().deviceFolder().empty());
    EXPECT_EQ(device_.connect(), 0) << "a link without a reported device";
    EXPECT_EQ(manager::deviceConnected(), 0);
    device_.connectionManager()->onLogActive(folder_.path());
    EXPECT_EQ(manager::deviceConnected(), 1);
    EXPECT_EQ(device_.cardNames().size(), 1u);
    EXPECT_EQ(device_.cardStorage(CPString(u"SD Card")), held);
    EXPECT_TRUE(held->available());
}

TEST_F(DeviceLink, HearsTheDeviceFolderGo) {
    ASSERT_EQ(manager::deviceConnected(), 1);
    // Renaming device.ini away makes the device vanish for the monitor, which notices at its next
    // dispatch(). Unlike after an explicit disconnect, renaming it back and dispatching once more
    // is enough to reconnect.
    std::filesystem::rename(folder_ / "device.ini", folder_ / "device.old");
    device_.connectionManager()->monitor().dispatch();
    EXPECT_EQ(manager::deviceConnected(), 0);
    EXPECT_TRUE(device_.cardNames().empty());
    EXPECT_EQ(device_.connect(), 0) << "the folder that went is not linked again by itself";

    std::filesystem::rename(folder_ / "device.old", folder_ / "device.ini");
    device_.connectionManager()->monitor().dispatch();
    EXPECT_EQ(manager::deviceConnected(), 1) << "it connects again once it is back";
    EXPECT_EQ(device_.cardNames().size(), 1u);
}

TEST_F(DeviceLink, CopiesBesideTheTargetSoThatAFailedCopyKeepsTheOldFile) {
    // Half a million bytes more than the 3000000 that the fixture gives the card.
    std::ofstream(pc_ / "big.bin") << std::string(3500000, 'b');
    std::ofstream(pc_ / "small.bin") << "new";
    std::ofstream(pc_ / "empty.bin");
    std::filesystem::create_directories(folder_ / "storage" / "SD Card" / "Wendar");
    std::ofstream(folder_ / "storage" / "SD Card" / "Wendar" / "map.kvdf") << "old";

    float progress = -1;
    EXPECT_EQ(card().copyFile(hostPath(pc_ / "big.bin"), CPString(u"SD Card\\Wendar\\map.kvdf"), &progress), 0)
        << "the card is full";
    EXPECT_EQ(slurp(folder_ / "storage" / "SD Card" / "Wendar" / "map.kvdf"), "old");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "storage" / "SD Card" / "Wendar" / "map.kvdf.part"));

    // The target is now read-only, so the next copy could not open it for writing. It succeeds
    // because the finished .part file takes the target's place.
    std::filesystem::permissions(folder_ / "storage" / "SD Card" / "Wendar" / "map.kvdf",
                                 std::filesystem::perms::owner_read);
    EXPECT_EQ(card().copyFile(hostPath(pc_ / "small.bin"), CPString(u"SD Card\\Wendar\\map.kvdf"), &progress), 1);
    EXPECT_EQ(slurp(folder_ / "storage" / "SD Card" / "Wendar" / "map.kvdf"), "new");
    EXPECT_EQ(progress, 1.0f);

    // An empty source is still a full copy, and the missing folders New and Deep are made on the
    // way.
    EXPECT_EQ(card().copyFile(hostPath(pc_ / "empty.bin"), CPString(u"SD Card\\New\\Deep\\e.bin"), &progress), 1);
    EXPECT_EQ(std::filesystem::file_size(folder_ / "storage" / "SD Card" / "New" / "Deep" / "e.bin"), 0u);
    EXPECT_EQ(card().copyFile(hostPath(pc_ / "small.bin"), CPString(u"nowhere"), nullptr), 0);

    // Back to the PC: a device path as source.
    EXPECT_EQ(card().copyFile(CPString(u"SD Card\\Wendar\\map.kvdf"), hostPath(pc_ / "back.bin"), nullptr), 1);
    EXPECT_EQ(slurp(pc_ / "back.bin"), "new");
}

TEST_F(DeviceLink, ACopyOnThePCThatTheDiskCannotFlushKeepsTheOldFile) {
    std::ofstream(pc_ / "small.bin") << "new";
    std::ofstream(pc_ / "map.kvdf") << "old";
    manager::CPLogicalDisk disk;
    EXPECT_EQ(disk.copyFile(hostPath(pc_ / "small.bin"), hostPath(pc_ / "map.kvdf"), nullptr), 1);
    EXPECT_EQ(slurp(pc_ / "map.kvdf"), "new");
    std::ofstream(pc_ / "small.bin") << "newer";
    {
        // Refuses the flush of the .part file, which must come before it replaces the target. The
        // copy then reports failure, keeps the previous content and removes the partial file; the
        // count of 1 proves that the flush was attempted.
        const testsupport::FailingFlush failing(pc_ / "map.kvdf.part");
        EXPECT_EQ(disk.copyFile(hostPath(pc_ / "small.bin"), hostPath(pc_ / "map.kvdf"), nullptr), 0);
        EXPECT_EQ(failing.refused(), 1);
    }
    EXPECT_EQ(slurp(pc_ / "map.kvdf"), "new");
    EXPECT_FALSE(std::filesystem::exists(pc_ / "map.kvdf.part"));
}

TEST_F(DeviceLink, FailsACopyOnceTheDeviceHasGone) {
    std::ofstream(pc_ / "small.bin") << "new";
    // The link still counts as connected here, so this failure comes from the missing storage
    // itself.
    std::filesystem::remove_all(folder_.path() / "storage");
    EXPECT_EQ(card().copyFile(hostPath(pc_ / "small.bin"), CPString(u"SD Card\\a.bin"), nullptr), 0);
    manager::setDeviceConnected(0);
    // With the folder back a write would be possible again, so only the cleared connection flag
    // can stop the second copy.
    std::filesystem::create_directories(folder_ / "storage" / "SD Card");
    EXPECT_EQ(card().copyFile(hostPath(pc_ / "small.bin"), CPString(u"SD Card\\a.bin"), nullptr), 0)
        << "no write while the device is not connected";
    EXPECT_FALSE(std::filesystem::exists(folder_ / "storage" / "SD Card" / "a.bin"));
}

TEST_F(DeviceLink, LocatesSizesAndDeletesTreesOnACard) {
    const auto app = folder_ / "storage" / "SD Card" / "Apps" / "Wendar";
    std::filesystem::create_directories(app / "Maps" / "PL");
    std::ofstream(app / "wendar.ini") << "[Wendar]\n";
    std::ofstream(app / "Maps" / "a.kvdf") << "1234";
    std::ofstream(app / "Maps" / "b.qsi") << "12";
    std::ofstream(app / "Maps" / "PL" / "c.kvdf") << "123";

    CPString found;
    // The search goes down the card's folders and gives the full path from the card's name. The
    // fixture's own Wendar folder has no wendar.ini and so does not match.
    EXPECT_EQ(card().locateFile(found, CPString(u"Wendar\\wendar.ini")), u"SD Card\\Apps\\Wendar\\wendar.ini");
    EXPECT_EQ(card().locateFile(found, CPString(u"Wendar\\none.ini")), u"");
    // With subfolders the sum is 4 + 2 + 3 = 9 bytes; without them the 3 bytes in PL are left out.
    EXPECT_EQ(card().getDirectorySize(CPString(u"SD Card\\Apps\\Wendar\\Maps\\"), true), 9u);
    EXPECT_EQ(card().getDirectorySize(CPString(u"SD Card\\Apps\\Wendar\\Maps\\"), false), 6u);
    EXPECT_EQ(card().createPath(CPString(u"SD Card\\Apps\\Wendar\\Maps\\")), 1);

    // The mask spares b.qsi, so the Maps folder stays; the later *.* empties it and removes the
    // folder too. The path works with or without a closing backslash.
    card().deleteDirectoryTree(CPString(u"SD Card\\Apps\\Wendar\\Maps"), CPString(u"\\*.kvdf"));
    EXPECT_TRUE(std::filesystem::exists(app / "Maps" / "b.qsi"));
    EXPECT_FALSE(std::filesystem::exists(app / "Maps" / "a.kvdf"));
    card().deleteDirectoryTree(CPString(u"SD Card\\Apps\\Wendar\\Maps\\"), CPString(u"*.*"));
    EXPECT_FALSE(std::filesystem::exists(app / "Maps"));
}

TEST_F(DeviceLink, FindsTheApplicationAndItsDataSetsOnACard) {
    manager::CPManager found;
    EXPECT_EQ(found.findApplication(card()), 0);
    std::ofstream(folder_ / "storage" / "SD Card" / "Wendar" / "wendar.ini")
        << "[Wendar]\nVersion=2.1\n[KVDF]\nzz=1\naa=\nmm=x\n";
    EXPECT_EQ(found.findApplication(card()), 1);
    EXPECT_EQ(found.findApplication(card()), 1) << "found again, not twice";
    const auto& app = found.applications[0];
    EXPECT_EQ(app.version, u"2.1");
    EXPECT_EQ(app.configurationFile, u"SD Card\\Wendar\\wendar.ini");
    EXPECT_EQ(app.storageKind, manager::kStorageKindDevice);
    // A key with an empty value still counts as a data set, and the order is that of the file, not
    // alphabetical.
    ASSERT_EQ(app.dataSetIds.size(), 3u);
    EXPECT_EQ(app.dataSetIds[0], u"zz");
    EXPECT_EQ(app.dataSetIds[2], u"mm");

    // The search follows this path, and the card has no Other folder, so the same card now yields
    // nothing.
    found.configurationPath = CPString(u"Other\\wendar.ini");
    EXPECT_EQ(found.findApplication(card()), 0);
}

TEST(RapiBinding, WrappersFailBeforeTheLibraryIsLoaded) {
    // A binding of its own, so the shared one that other tests use is left alone.
    manager::CPRAPI binding;
    EXPECT_FALSE(binding.isLoaded());
    EXPECT_EQ(binding.uninitLink(), 0);
    EXPECT_EQ(binding.initLink(), manager::kResultFail);
    binding.setLibraryFolder("/nonexistent");
    EXPECT_EQ(binding.load(), manager::kResultFail);
}

// A library of the link's name that lacks its functions (here the maths library, which every program has) is of
// no use: the binding says it is not loaded, and the wrappers fail instead of calling a function never bound.
TEST(RapiBinding, ALibraryWithoutTheLinkFunctionsLeavesTheWrappersFailing) {
    Dl_info info{};
    // The cast picks one overload of nextafter, whose address lets dladdr() name the library file
    // that holds it.
    const auto nextafter = static_cast<double (*)(double, double)>(&::nextafter);
    ASSERT_NE(dladdr(reinterpret_cast<void*>(nextafter), &info), 0);
    const testsupport::TempFolder folder;
    std::filesystem::copy_file(info.dli_fname, folder / "rapi.dll");
    // The free wrapper functions below go through this shared binding, so a local one would not
    // test them.
    manager::CPRAPI& binding = manager::rapiBinding();
    binding.reset();  // whatever an earlier test left loaded
    binding.setLibraryFolder(folder.path());
    EXPECT_EQ(binding.load(), manager::kResultFail);
    EXPECT_FALSE(binding.isLoaded());
    EXPECT_EQ(manager::rapiDeleteFile(CPString(u"\\Windows\\x")), 0);
    // A real address serves as the handle, so the failure cannot be put down to a null argument.
    int somewhere = 0;
    EXPECT_EQ(manager::rapiCloseHandle(&somewhere), manager::kResultFail);
    // Leaves the shared binding unloaded and without a folder, since the temporary one is deleted
    // when the test ends.
    binding.reset();
    binding.setLibraryFolder({});
}

}  // namespace
