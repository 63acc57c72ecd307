// The version record of a module is read from a file that the manager finds on
// a device: whatever the file holds, reading ends in a result, and a record
// that was read holds no more text than it has room for.

#include <cstddef>
#include <cstdint>

#include "../support/scratch_file.h"
#include "platform/os/library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::ScratchFile scratch("module_version", ".so");
    scratch.write({data, size});
    platform::ModuleVersion version;
    if (platform::readModuleVersion(scratch.hostPath(), version) == platform::ERROR_SUCCESS &&
        version.productVersion.size() > 31)
        __builtin_trap();
    return 0;
}
