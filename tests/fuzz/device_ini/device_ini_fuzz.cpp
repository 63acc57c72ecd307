// device.ini and program paths come from outside the programs: whatever
// they hold ends in a result, and no translated path leaves the storage.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/os/device.h"
#include "platform/os/path.h"
#include "platform/os/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::Device device;
    std::string message;
    const auto error = platform::Device::fromText(text, "/nonexistent/device", device, message);
    if (error != platform::ERROR_SUCCESS && (error != platform::ERROR_BAD_FORMAT || message.empty())) std::abort();
    if (error == platform::ERROR_SUCCESS && (device.screenWidth() <= 0 || device.screenHeight() <= 0)) std::abort();

    const auto map = platform::PathMap::device("/nonexistent/device/storage");
    std::filesystem::path host;
    if (map.toHost(platform::fromUtf8(text), host) == platform::ERROR_SUCCESS) {
        const auto relative = host.lexically_normal().lexically_relative("/nonexistent/device/storage");
        if (relative.empty() || *relative.begin() == "..") std::abort();
    }
    return 0;
}
