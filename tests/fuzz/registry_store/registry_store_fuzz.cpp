// The settings store's file lies under the user's configuration folder and can
// be damaged: whatever it holds, reading it either refuses the whole store or
// gives a tree whose every key and value can be walked and read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../support/scratch_file.h"
#include "platform/os/registry_store.h"

namespace {

void walk(platform::RegistryStore& store, platform::RegistryHandle key, int depth) {
    if (depth > 64) return;
    std::u16string name;
    for (std::uint32_t i = 0; store.enumValue(key, i, name) == platform::ERROR_SUCCESS; ++i) {
        std::uint32_t type = 0;
        std::vector<std::uint8_t> value;
        store.queryValue(key, name, type, value);
    }
    for (std::uint32_t i = 0; store.enumKey(key, i, name) == platform::ERROR_SUCCESS; ++i) {
        platform::RegistryHandle child = 0;
        if (store.openKey(key, name, child) != platform::ERROR_SUCCESS) continue;
        walk(store, child, depth + 1);
        store.closeKey(child);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::ScratchFile scratch("registry_store", ".registry");
    scratch.write({data, size});
    auto& store = platform::RegistryStore::instance();
    store.useFile(scratch.hostPath());
    walk(store, platform::kRegistryCurrentUser, 0);
    walk(store, platform::kRegistryLocalMachine, 0);
    return 0;
}
