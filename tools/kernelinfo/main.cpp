// kernelinfo [--config FILE.reg] [DATA_FOLDER]
//
// Starts the map kernel and prints what it attached. Without a data folder it starts the device program's kernel
// on the device folder (found as the programs find it: WENDAR_DEVICE, else the folders above this executable),
// with the settings of the device program's root.ini in "\Wendar". With a data folder (a program path such as
// C:\maps\town, or a host path) it starts the PC program's kernel on that folder, with the settings of the
// registry store (WENDAR_REGISTRY, else the user's), or, when it holds none, with the styling files of this tree.
// --config first stores the kernel settings of a registry export text in that store, as the installer does. Exits 0
// when the kernel started, 1 when it did not, 2 on a wrong command line.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "attach/storage_classes.h"
#include "attach/traffic_data.h"
#include "config/kernel_config.h"
#include "config/message_box.h"
#include "config/settings_loader.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/street_type_words.h"
#include "kernel/kernel.h"
#include "platform/os/device.h"
#include "platform/os/library.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "shipped_styling.h"

WENDAR_MODULE_VERSION(2, 1, 0, 0, "2.1");

namespace {

/// The device program's folder on the device, where its root.ini and user.ini lie.
constexpr char16_t kDeviceProgramFolder[] = u"\\Wendar";

void printMessage(const char16_t* text, const char16_t* caption, std::uint32_t) {
    std::fprintf(stderr, "[%s] %s\n", platform::toUtf8(caption ? caption : u"").c_str(),
                 platform::toUtf8(text ? text : u"").c_str());
}

std::string utf8(const char16_t* text) { return text ? platform::toUtf8(text) : std::string("(none)"); }

/// A program path from a command-line path: host paths are taken to their program form.
std::u16string programPath(const char* text) {
    if (text[0] == '/') return platform::paths().fromHost(text);
    return platform::fromUtf8(text);
}

/// Stores the kernel settings of a registry export text in the PC program's settings store.
bool installSettings(const char* file) {
    kernel::CPKernelConfig config;
    config.setProductName(kernel::flavour().autoSaveProduct);
    config.setVersion(kernel::flavour().autoSaveVersion);
    // A host path is checked here, so that a mistyped name is told as such rather than as a file without settings.
    if (std::strchr(file, '\\') == nullptr && !std::filesystem::is_regular_file(file)) {
        std::fprintf(stderr, "kernelinfo: no such settings file: %s\n", file);
        return false;
    }
    const std::u16string path = programPath(file);
    if (base::failed(config.loadFromRegFile(path.c_str()))) {
        std::fprintf(stderr, "kernelinfo: %s holds no kernel settings of the PC program\n", file);
        return false;
    }
    if (base::failed(config.save())) {
        std::fprintf(stderr, "kernelinfo: the settings of %s could not be stored\n", file);
        return false;
    }
    std::printf("Settings:      stored from %s\n", file);
    return true;
}

void printAttached(kernel::CPKernel& kernel, bool onDevice) {
    const auto& version = kernel.getModuleVersion();
    // The device program's start has no module version step, so its kernel holds no version to show.
    if (onDevice)
        std::printf("Module:        not read (the device program's start does not read it)\n");
    else
        std::printf("Module:        %u.%u.%u.%u\n", version.major, version.minor, version.build, version.revision);
    if (data::CPObjectCache* cache = kernel.getObjectCache()) {
        std::printf("Data root:     %s\n", utf8(cache->getDataRoot()).c_str());
        std::printf("Data set id:   %d\n", cache->getDataSetId());
        std::printf("Caches:        %u\n", cache->getCaches().getSize());
        // The data set id stays unread when the folder's descriptor of its data files is taken as it stands, so
        // the files attached tell whether there is a map, not the id.
        int dataFiles = 0;
        for (data::CPCache* each : cache->getCaches())
            if (dynamic_cast<data::CPKVDFCache*>(each)) ++dataFiles;
        if (dataFiles == 0)
            std::printf(
                "               no data set is attached: the folder holds no data file that the kernel reads\n");
        for (data::CPCache* each : cache->getCaches()) {
            if (auto* file = dynamic_cast<data::CPKVDFCache*>(each))
                std::printf("  data file:   %s\n", platform::toUtf8(file->getPath()).c_str());
        }
        std::printf("Metres/unit:   %g\n", cache->getStoredMetresPerUnit());
        std::printf("Street words:  %d (mode %d)\n", data::getStreetTypeWordCount(), cache->getStreetWordMode());
        std::printf("Draw sets:     %u\n", cache->getDrawSetCount());
    }
    std::printf("Storage classes: %zu\n", kernel::storageClasses().size());
    std::printf("User data:     %s\n", platform::toUtf8(kernel.getUserDataFile()).c_str());
    std::printf("Traffic names: %u, polylines %u\n", kernel::CPTrafficData::getInstance().getNameCount(),
                kernel::CPTrafficData::getInstance().getPolylineCount());
    std::printf("Applications:  %zu\n", kernel.getApplicationCount());
}

}  // namespace

constexpr const char* kUsage =
    "usage: kernelinfo [--config FILE.reg] [DATA_FOLDER]\n"
    "  DATA_FOLDER       a folder that mapbuild wrote, as a host path or a program path (C:\\...): starts the PC\n"
    "                    program's kernel on it (default: the device program's kernel on the device folder)\n"
    "  --config FILE.reg stores the kernel settings of a registry export text first (default: the stored\n"
    "                    settings, else the styling of this tree)\n";

int main(int argc, char** argv) {
    const char* config = nullptr;
    const char* dataFolder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
            config = argv[++i];
        } else if (argv[i][0] != '-' && !dataFolder) {
            dataFolder = argv[i];
        } else {
            if (std::strcmp(argv[i], "--config") == 0)
                std::fprintf(stderr, "kernelinfo: --config needs the registry export file after it\n");
            else if (argv[i][0] == '-')
                std::fprintf(stderr, "kernelinfo: unknown option %s\n", argv[i]);
            else
                std::fprintf(stderr, "kernelinfo: one data folder is taken, %s is a second\n", argv[i]);
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (config && !dataFolder) {
        std::fprintf(stderr, "kernelinfo: --config belongs to the PC program's start on a data folder\n");
        return 2;
    }
    const bool onDevice = dataFolder == nullptr;
    kernel::initProgram(onDevice ? kernel::FlavourKind::device : kernel::FlavourKind::pc);
    kernel::setMessageBoxHook(&printMessage);

    std::u16string folder;
    if (onDevice) {
        platform::Device device;
        std::string message;
        if (const platform::Error error = platform::Device::find(device, message)) {
            std::fprintf(stderr,
                         "kernelinfo: %s (error %u); give a data folder that mapbuild wrote, or set WENDAR_DEVICE\n",
                         message.c_str(), error);
            return 1;
        }
        std::printf("Device folder: %s\n", device.folder().c_str());
        platform::useDevice(device);
        // This tool is not the device program; it reads that program's settings where the device keeps them.
        kernel::CPSettingsLoader::useProgramFolder(kDeviceProgramFolder);
    } else {
        // A host path is checked here, so that its absence is told as such; program paths (C:\...) go to the kernel.
        if (std::strchr(dataFolder, '\\') == nullptr && !std::filesystem::is_directory(dataFolder)) {
            std::fprintf(stderr, "kernelinfo: no such data folder: %s\n", dataFolder);
            return 1;
        }
        folder = programPath(dataFolder);
        std::printf("Data folder:   %s\n", platform::toUtf8(folder).c_str());
        if (config && !installSettings(config)) return 1;
    }

    kernel::CPKernel* kernel = kernel::CPKernel::getInstance();
    // The PC program's kernel without stored settings draws with the tree's own styling.
    if (!onDevice && !config && base::failed(kernel->getConfig().load())) {
        const std::string missing = toolsupport::usePcStyling(kernel->getConfig(), folder);
        if (!missing.empty()) {
            std::fprintf(stderr, "kernelinfo: no kernel settings are stored, and %s\n", missing.c_str());
            kernel::CPKernel::deleteInstance();
            return 1;
        }
        std::printf("Settings:      the styling of this tree (none are stored)\n");
    }
    kernel::setKernelTraceHook(
        [](std::string_view step) { std::printf("  step: %.*s\n", static_cast<int>(step.size()), step.data()); });
    std::printf("Start (%s):\n", onDevice ? "device" : "PC");
    const base::HRESULT hr = kernel->initialize(onDevice ? nullptr : folder.c_str());
    std::printf("Result:        0x%08X\n", static_cast<unsigned>(hr));
    if (base::succeeded(hr)) printAttached(*kernel, onDevice);
    std::printf("Stop:\n");
    kernel::CPKernel::deleteInstance();
    kernel::CPSettingsLoader::closeAll();
    return base::succeeded(hr) ? 0 : 1;
}
