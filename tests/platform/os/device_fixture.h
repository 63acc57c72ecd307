#pragma once

// A device folder for a test: device.ini beside storage/, made the current
// device for the test's life and the PC paths again afterwards.

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/os/device.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "support/test_data.h"

namespace ostest {

inline constexpr const char* kPlainDeviceIni =
    "[Screen]\nWidth=800\nHeight=480\n"
    "[System]\nOEM=Test unit\nPlatform=PocketPC\nMemory=67108864\nMemoryFree=33554432\n"
    "Store=16777216\nStoreFree=8388608\n"
    "[Cards]\nStorage Card=1048576\n";

class DeviceFolder {
public:
    explicit DeviceFolder(const std::string& ini = kPlainDeviceIni) {
        std::filesystem::create_directories(folder_ / "storage");
        write(ini);
        std::string message;
        platform::Device device;
        const auto error = platform::Device::load(folder_.path(), device, message);
        EXPECT_EQ(error, 0u) << message;
        platform::useDevice(std::move(device));
    }
    ~DeviceFolder() { platform::setPaths(platform::PathMap::host()); }

    void write(const std::string& ini) { std::ofstream(folder_ / "device.ini") << ini; }
    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path storage() const { return folder_ / "storage"; }

private:
    testsupport::TempFolder folder_;
};

/// Writes a host file with the given bytes.
inline void writeHostFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace ostest
