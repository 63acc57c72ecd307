#pragma once

// The styling that this tree ships (assets/styling, and the archives and glyph sheets that the build makes of it),
// for tools that start the map kernel on a data folder that lies in no device folder and has no settings stored
// for it.

#include "config/kernel_config.h"

#include <filesystem>
#include <string>

namespace toolsupport {

/// The PC kernel's settings for the data folder (a program path) with the styling files of the tree, taken as
/// loaded. Empty when they are set, else what is missing and how to give it.
std::string usePcStyling(kernel::CPKernelConfig& config, const std::u16string& dataFolder);

/// Whether the folder holds a map data file (*.kvdf) such as the map builder writes, or map sets in slot folders
/// (D1, D2, ...) that do.
bool holdsMapData(const std::filesystem::path& folder);

/// Reads the feature catalogue of the tree's styling (metadata.xml) into the process's metadata manager, for tools
/// that name the categories of what they print without starting the whole kernel; false when it cannot be read.
bool loadShippedMetadata();

/// A device folder made for one run: an 800 x 480 screen, and the device program's settings naming the data
/// folder, the build's styling archives and glyph sheets. Removed at the end of the run.
class CPScratchDevice {
public:
    CPScratchDevice() = default;
    ~CPScratchDevice();
    CPScratchDevice(const CPScratchDevice&) = delete;
    CPScratchDevice& operator=(const CPScratchDevice&) = delete;

    /// Lays the device out for the data folder (a host path); false with what is missing and how to give it.
    bool layOut(const std::filesystem::path& dataFolder, std::string& message);
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

}  // namespace toolsupport
