#pragma once

// The PC programs' registry in a file of the test's own. The store is one per process, so a test that gives it
// another file hands the file it found back at its end: the tests after it, in any order, read the settings they
// expect and never the ones this test wrote.

#include <filesystem>

#include "platform/os/registry_store.h"

namespace testsupport {

class ScopedRegistryFile {
public:
    explicit ScopedRegistryFile(const std::filesystem::path& file)
        : previous_(platform::RegistryStore::instance().file()) {
        platform::RegistryStore::instance().useFile(file);
    }
    ~ScopedRegistryFile() { platform::RegistryStore::instance().useFile(previous_); }
    ScopedRegistryFile(const ScopedRegistryFile&) = delete;
    ScopedRegistryFile& operator=(const ScopedRegistryFile&) = delete;

private:
    /// Empty when the store had not been read yet: it then reads its usual file again.
    std::filesystem::path previous_;
};

}  // namespace testsupport
