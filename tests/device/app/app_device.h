#pragma once
// A device in a temporary folder for the device program's tests: device.ini with the screen and the free
// memory, the program folder with its kernel settings and the project's skins. The device is the current one
// for the object's life.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/flavour.h"
#include "platform/os/device.h"
#include "support/test_data.h"

namespace apptest {

/// The demo device's kernel settings over an empty map folder.
inline constexpr char kKernelSettings[] =
    "[SOFTWARE\\TAWQ\\Wendar\\2.1]\nApplicationDir=%APP%\\\nObjectCacheInit=%APP%\\Maps\n"
    "SymbolPath=%APP%\\Styles\\\nDefaultMetaBinaryPath=%APP%\\Styles\\metadata.bin\n"
    "DefaultGLBinaryPath=%APP%\\Styles\\gl.bin\nDefaultProfileBinaryPath=%APP%\\Styles\\profiles.bin\n";

struct AppDevice {
    /// The memory is what the program finds free: nothing in the store, `freeMemory` bytes of program memory.
    explicit AppDevice(std::uint64_t freeMemory = 16u << 20, const std::string& rootIni = kKernelSettings) {
        std::filesystem::create_directories(program() / "Maps");
        std::ofstream(folder / "device.ini")
            << "[Screen]\nWidth=800\nHeight=480\n[System]\nMemory=67108864\nMemoryFree=" << freeMemory
            << "\nStore=33554432\nStoreFree=0\n";
        std::ofstream(program() / "root.ini") << rootIni;
        std::filesystem::copy(WENDAR_BUILT_SKINS, program() / "Skins", std::filesystem::copy_options::recursive);
        std::filesystem::copy(WENDAR_BUILT_STYLING, program() / "Styles", std::filesystem::copy_options::recursive);
        platform::Device device;
        std::string message;
        platform::Device::load(folder.path(), device, message);
        platform::useDevice(device);
    }
    /// The paths are the host's again, for whatever runs next in the process.
    ~AppDevice() { platform::forgetDevice(); }
    AppDevice(const AppDevice&) = delete;
    AppDevice& operator=(const AppDevice&) = delete;
    std::filesystem::path program() const { return folder / "storage" / "Wendar"; }
    void write(const std::string& name, const std::string& text) const { std::ofstream(program() / name) << text; }
    std::string read(const std::string& name) const {
        std::ifstream file(program() / name);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    testsupport::TempFolder folder;
};

}  // namespace apptest
