// kernelinfo: starts the map kernel and prints what it attached. Without arguments it starts the device program's
// kernel on the device folder (found as the programs find it: WENDAR_DEVICE, else the folders above this
// executable); with a data folder (a program path such as C:\maps\town, or a host path) it starts the PC
// program's kernel on that folder.

#include <cstdio>
#include <string>

#include "data/object_cache.h"
#include "kernel/config/message_box.h"
#include "kernel/kernel.h"
#include "kernel/traffic_data.h"
#include "platform/os/device.h"
#include "platform/os/library.h"
#include "platform/os/path.h"
#include "platform/os/text.h"

WENDAR_MODULE_VERSION(2, 1, 0, 0, "2.1");

namespace {

void printMessage(const char16_t* text, const char16_t* caption, std::uint32_t) {
    std::fprintf(stderr, "[%s] %s\n", platform::toUtf8(caption ? caption : u"").c_str(),
                 platform::toUtf8(text ? text : u"").c_str());
}

std::string utf8(const char16_t* text) { return text ? platform::toUtf8(text) : std::string("(none)"); }

}  // namespace

int main(int argc, char** argv) {
    const bool onDevice = argc < 2;
    kernel::initProgram(onDevice ? kernel::FlavourKind::device : kernel::FlavourKind::pc);
    kernel::setMessageBoxHook(&printMessage);

    std::u16string folder;
    if (onDevice) {
        platform::Device device;
        std::string message;
        if (const platform::Error error = platform::Device::find(device, message)) {
            std::fprintf(stderr, "kernelinfo: %s (error %u)\n", message.c_str(), error);
            return 1;
        }
        std::printf("Device folder: %s\n", device.folder().c_str());
        platform::useDevice(device);
    } else {
        folder = platform::fromUtf8(argv[1]);
        // A host path is taken to its program form.
        if (!folder.empty() && folder[0] == u'/') folder = platform::paths().fromHost(argv[1]);
        std::printf("Data folder:   %s\n", platform::toUtf8(folder).c_str());
    }

    kernel::setKernelTraceHook(
        [](std::string_view step) { std::printf("  step: %.*s\n", static_cast<int>(step.size()), step.data()); });
    kernel::CPKernel* kernel = kernel::CPKernel::getInstance();
    std::printf("Start (%s):\n", onDevice ? "device" : "PC");
    const base::HRESULT hr = kernel->initialize(onDevice ? nullptr : folder.c_str());
    std::printf("Result:        0x%08X\n", static_cast<unsigned>(hr));
    if (base::succeeded(hr)) {
        const auto& version = kernel->getModuleVersion();
        std::printf("Module:        %u.%u.%u.%u\n", version.major, version.minor, version.build, version.revision);
        if (data::CPObjectCache* cache = kernel->getObjectCache()) {
            std::printf("Data root:     %s\n", utf8(cache->getDataRoot()).c_str());
            std::printf("Caches:        %u\n", cache->getCaches().getSize());
            std::printf("Data set id:   %d\n", cache->getDataSetId());
        }
        std::printf("User data:     %s\n", platform::toUtf8(kernel->getUserDataFile()).c_str());
        std::printf("Traffic names: %u, polylines %u\n", kernel::CPTrafficData::getInstance().getNameCount(),
                    kernel::CPTrafficData::getInstance().getPolylineCount());
        std::printf("Applications:  %zu\n", kernel->getApplicationCount());
    }
    std::printf("Stop:\n");
    kernel::CPKernel::deleteInstance();
    return base::succeeded(hr) ? 0 : 1;
}
