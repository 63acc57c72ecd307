/*
 * Gives tests a connected device made of a temporary folder: device.ini describes the screen, the
 * system and one card, and storage holds the files. SetUp() writes that folder before the
 * connection manager starts on it, since starting makes the connection. Tests then reach the card
 * through card() and turn PC paths into program paths with hostPath().
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "manager/app/mobile_device.h"
#include "manager/app/rapi_binding.h"
#include "platform/os/path.h"
#include "support/test_data.h"

namespace testsupport {

inline std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A device folder with one card, connected through the manager's link as the
// connection monitor connects it.
class DeviceLink : public ::testing::Test {
public:
    void SetUp() override {
        std::filesystem::create_directories(folder_ / "storage" / "Windows");
        std::filesystem::create_directories(folder_ / "storage" / "SD Card" / "Wendar");
        std::ofstream(folder_ / "device.ini") << "[Screen]\nWidth=480\nHeight=272\n[System]\nOEM=Test Unit\n"
                                                 "Platform=PocketPC\nStore=50000000\n[Cards]\nSD Card=3000000\n";
        // The link library and the program's own files must be locatable before start() below
        // connects.
        manager::rapiBinding().setLibraryFolder(WENDAR_RAPI_FOLDER);
        device_.setProgramFolder(base::CPString(platform::paths().fromHost(WENDAR_COMMON_CE_FOLDER).c_str()));
        device_.createConnectionManager();
        ASSERT_EQ(device_.connectionManager()->start({folder_.path()}), 0u);
    }
    void TearDown() override { device_.disconnect(); }

    base::CPString hostPath(const std::filesystem::path& host) {
        return base::CPString(platform::paths().fromHost(host).c_str());
    }
    manager::CPMobileStorage& card() { return *device_.cardStorage(base::CPString(u"SD Card")); }

    testsupport::TempFolder folder_;
    testsupport::TempFolder pc_;
    // Declared last so that it is destroyed first, while both temporary folders still exist.
    manager::CPMobileDevice device_;
};

}  // namespace testsupport
