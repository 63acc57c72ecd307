/*
 * Loads the link library at run time and calls it by exported names, as a program on the PC would,
 * against a device that is a temporary folder. Device paths such as \Windows map to the folder's
 * storage directory, so results can be checked both through the calls and directly on disk. A test
 * links first and then works with files; the fixture ends the link afterwards. Besides plain file
 * work, the tests cover card sizes, paths that climb out, and extension calls.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/link/remote_api.h"
#include "platform/os/error.h"
#include "platform/os/library.h"
#include "platform/os/path.h"
#include "support/test_data.h"

namespace {

namespace rapi = platform::rapi;

// The link library as the PC loads it, on a small device with one card.
class RemoteApi : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(device_ / "storage" / "SD Card");
        std::filesystem::create_directories(device_ / "storage" / "Windows");
        // The key under [Cards] has the same name as the folder made above, and its value is the
        // card's size in bytes.
        std::ofstream(device_ / "device.ini") << "[Screen]\nWidth=480\nHeight=272\n[Cards]\nSD Card=1000\n";
        ASSERT_EQ(library_.load(platform::paths().fromHost(WENDAR_RAPI_FILE)), 0u) << library_.message();
    }
    // Runs after every test, even one that never linked or has already ended its link.
    void TearDown() override {
        if (auto uninit = fn<rapi::CeRapiUninitFn>("CeRapiUninit")) uninit();
    }
    // Looks a function up by name and casts it to F, so F must match the export's signature. A
    // missing name is recorded as a failure with that name; ASSERT cannot be used in a function
    // that returns a value.
    template <class F>
    F fn(const char* name) {
        auto f = library_.function<F>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    std::int32_t link() {
        // Keeps the string alive through the call, since init holds just a pointer to its
        // characters.
        const std::string folder = device_.path().string();
        rapi::RapiInit init;
        init.deviceFolder = folder.c_str();
        return fn<rapi::CeRapiInitExFn>("CeRapiInitEx")(&init);
    }
    std::uint32_t lastError() { return fn<rapi::CeGetLastErrorFn>("CeGetLastError")(); }
    // Writes a file through the link; the result of the write.
    std::int32_t put(const char16_t* path, std::size_t bytes) {
        const auto handle = fn<rapi::CeCreateFileFn>("CeCreateFile")(path, rapi::kGenericWrite, 0, nullptr,
                                                                     rapi::kCreateAlways, 0, nullptr);
        // Gives -1 when the file cannot be opened, which callers can tell from the 0 of a write
        // that failed on an open file.
        if (handle == rapi::kInvalidHandle) return -1;
        const std::vector<char> data(bytes, 'x');
        std::uint32_t done = 0;
        const auto result =
            fn<rapi::CeWriteFileFn>("CeWriteFile")(handle, data.data(), std::uint32_t(bytes), &done, nullptr);
        fn<rapi::CeCloseHandleFn>("CeCloseHandle")(handle);
        return result;
    }

    // Declared before library_, so the library object is destroyed first and the device folder
    // outlives it.
    testsupport::TempFolder device_;
    platform::Library library_;
};

TEST_F(RemoteApi, RefusesEveryCallBeforeTheLinkAndAfterItEnds) {
    EXPECT_EQ(fn<rapi::CeRapiGetErrorFn>("CeRapiGetError")(), rapi::kResultNotConnected);
    EXPECT_EQ(fn<rapi::CeGetFileAttributesFn>("CeGetFileAttributes")(u"\\Windows"), rapi::kInvalidAttributes);
    EXPECT_EQ(lastError(), platform::ERROR_DEVICE_NOT_CONNECTED);
    ASSERT_EQ(link(), 0);
    EXPECT_EQ(fn<rapi::CeRapiGetErrorFn>("CeRapiGetError")(), 0);
    EXPECT_EQ(fn<rapi::CeRapiUninitFn>("CeRapiUninit")(), 0);
    EXPECT_EQ(put(u"\\a.txt", 1), -1);
    // Once ended, a link that names no folder has no device to go back to.
    EXPECT_LT(fn<rapi::CeRapiInitFn>("CeRapiInit")(), 0);
    EXPECT_EQ(fn<rapi::CeRapiGetErrorFn>("CeRapiGetError")(), rapi::kResultNotConnected);
    EXPECT_EQ(put(u"\\b.txt", 1), -1);
}

// The storage folder exists but holds no device.ini, and that missing file is what the error
// reports. The failure must also appear in init.result.
TEST_F(RemoteApi, FailsToLinkAFolderThatIsNoDevice) {
    const std::string folder = (device_ / "storage").string();
    rapi::RapiInit init;
    init.deviceFolder = folder.c_str();
    EXPECT_EQ(fn<rapi::CeRapiInitExFn>("CeRapiInitEx")(&init), rapi::fromWin32(platform::ERROR_FILE_NOT_FOUND));
    EXPECT_LT(init.result, 0);
}

TEST_F(RemoteApi, WorksOnTheDeviceStorageAndMarksCardsAndReadOnlyFiles) {
    ASSERT_EQ(link(), 0);
    EXPECT_EQ(put(u"\\Windows\\a.txt", 5), 1);
    EXPECT_EQ(std::filesystem::file_size(device_ / "storage" / "Windows" / "a.txt"), 5u);

    const auto attributes = fn<rapi::CeGetFileAttributesFn>("CeGetFileAttributes");
    // The temporary attribute is what sets a card apart from an ordinary folder such as \Windows.
    EXPECT_EQ(attributes(u"\\SD Card"), rapi::kAttributeDirectory | rapi::kAttributeTemporary);
    EXPECT_EQ(attributes(u"\\Windows"), rapi::kAttributeDirectory);
    ASSERT_EQ(fn<rapi::CeSetFileAttributesFn>("CeSetFileAttributes")(u"\\Windows\\a.txt", rapi::kAttributeReadOnly), 1);
    // Delete returns 0 for failure, and the reason has to be fetched with CeGetLastError before
    // another call replaces it.
    EXPECT_EQ(fn<rapi::CeDeleteFileFn>("CeDeleteFile")(u"\\Windows\\a.txt"), 0);
    EXPECT_EQ(lastError(), platform::ERROR_ACCESS_DENIED);

    rapi::FindData found;
    const auto search = fn<rapi::CeFindFirstFileFn>("CeFindFirstFile")(u"\\*.*", &found);
    ASSERT_NE(search, rapi::kInvalidHandle);
    std::vector<std::u16string> names{found.name};
    while (fn<rapi::CeFindNextFileFn>("CeFindNextFile")(search, &found)) names.emplace_back(found.name);
    EXPECT_EQ(fn<rapi::CeFindCloseFn>("CeFindClose")(search), 1);
    // The search gives the two folders of the root in this order, with no entries for "." and
    // "..", and does not go down to a.txt.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"SD Card", u"Windows"}));
}

TEST_F(RemoteApi, LetsAProgramWrittenToTheDeviceRunFromThere) {
    ASSERT_EQ(link(), 0);
    const auto write = [&](const char16_t* path, const std::string& bytes) {
        const auto handle = fn<rapi::CeCreateFileFn>("CeCreateFile")(path, rapi::kGenericWrite, 0, nullptr,
                                                                     rapi::kCreateAlways, 0, nullptr);
        std::uint32_t done = 0;
        fn<rapi::CeWriteFileFn>("CeWriteFile")(handle, bytes.data(), std::uint32_t(bytes.size()), &done, nullptr);
        fn<rapi::CeCloseHandleFn>("CeCloseHandle")(handle);
    };
    // The literal is split because a hex escape takes all hex digits that follow: in one piece,
    // the E would become part of \x7f. The length 6 counts the byte 7f, the three letters and the
    // two bytes after them.
    write(u"\\Windows\\program", std::string("\x7f"
                                             "ELF\x02\x01",
                                             6));
    // Starts with the same letters but lacks the leading 7f byte, so it must not become
    // executable.
    write(u"\\Windows\\notes.txt", "ELF text");
    const auto executable = [&](const char* name) {
        return (std::filesystem::status(device_ / "storage" / "Windows" / name).permissions() &
                std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
    };
    EXPECT_TRUE(executable("program"));
    EXPECT_FALSE(executable("notes.txt"));
}

TEST_F(RemoteApi, KeepsPathsInsideTheDeviceAndWritesWithinTheCardsSize) {
    ASSERT_EQ(link(), 0);
    // Taken literally, this path would leave storage and overwrite the device's own device.ini.
    EXPECT_EQ(put(u"\\..\\device.ini", 1), -1);
    EXPECT_EQ(lastError(), platform::ERROR_ACCESS_DENIED);
    EXPECT_EQ(put(u"\\SD Card\\fits.bin", 600), 1);
    // The first file leaves 400 of the card's 1000 bytes, so another 600 do not fit. The file
    // opens but the write fails, hence 0 and not -1.
    EXPECT_EQ(put(u"\\SD Card\\full.bin", 600), 0);
    EXPECT_EQ(lastError(), platform::ERROR_DISK_FULL);

    std::uint64_t free = 0, total = 0, totalFree = 0;
    ASSERT_EQ(fn<rapi::CeGetDiskFreeSpaceExFn>("CeGetDiskFreeSpaceEx")(u"\\SD Card", &free, &total, &totalFree), 1);
    EXPECT_EQ(total, 1000u);
    // Still 1000 - 600: the refused write took up no space.
    EXPECT_EQ(free, 400u);
}

TEST_F(RemoteApi, InvokesOnlyExtensionsOfTheDevicesWindowsFolder) {
    ASSERT_EQ(link(), 0);
    const auto invoke = fn<rapi::CeRapiInvokeFn>("CeRapiInvoke");
    // Size and output start with values that are not zero, so the checks below can see that a
    // refused call clears both.
    std::uint32_t size = 7;
    std::uint8_t* output = reinterpret_cast<std::uint8_t*>(&size);
    EXPECT_EQ(invoke(u"..\\..\\evil", u"SDCardInvoke", 0, nullptr, &size, &output, nullptr, 0),
              rapi::fromWin32(platform::ERROR_INVALID_PARAMETER));
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(size, 0u);
    // A plain name passes the check that the path above failed, and the call then fails because
    // the Windows folder holds no such module.
    EXPECT_EQ(invoke(u"Missing", u"SDCardInvoke", 0, nullptr, &size, &output, nullptr, 0),
              rapi::fromWin32(platform::ERROR_MOD_NOT_FOUND));
}

}  // namespace
