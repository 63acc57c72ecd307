#pragma once

// root.ini and user.ini, the device's settings, in a folder of the test's own. The settings loader keeps one folder
// for the whole process, and without one it takes the test program's own, which every process of the program
// shares: a test that reads or writes device settings names its folder here, and the folder found at entry comes
// back at its end. One that was never set comes back as no folder at all, so that a later test that names none is
// refused its settings instead of writing them beside the test program.

#include <filesystem>
#include <string>

#include "config/settings_loader.h"
#include "platform/os/path.h"

namespace testsupport {

class ScopedSettingsFolder {
public:
    /// A program path, such as "\Wendar" on a device.
    explicit ScopedSettingsFolder(const std::u16string& folder) : previous_(current()), folder_(folder) {
        kernel::CPSettingsLoader::useProgramFolder(folder_.c_str());
    }
    explicit ScopedSettingsFolder(const char16_t* folder) : ScopedSettingsFolder(std::u16string(folder)) {}
    /// A host folder, named for the programs through the current path map.
    explicit ScopedSettingsFolder(const std::filesystem::path& host)
        : ScopedSettingsFolder(platform::paths().fromHost(host)) {}
    /// Changes not saved by then belong to this test and are dropped with its folder.
    ~ScopedSettingsFolder() { kernel::CPSettingsLoader::useProgramFolder(previous_.c_str()); }
    ScopedSettingsFolder(const ScopedSettingsFolder&) = delete;
    ScopedSettingsFolder& operator=(const ScopedSettingsFolder&) = delete;

    /// The folder as the programs name it.
    const std::u16string& program() const { return folder_; }

private:
    static std::u16string current() {
        const char16_t* user = kernel::CPSettingsLoader::getUserIniPath();
        return user ? platform::parentFolder(user) : std::u16string();
    }

    std::u16string previous_;
    std::u16string folder_;
};

}  // namespace testsupport
