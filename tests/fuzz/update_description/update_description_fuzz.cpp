// Update descriptions of any bytes: the components and the data-set list are
// read or refused, never with a crash, and nothing read names a path that
// leaves its folder.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "manager/app/device_storage.h"
#include "manager/app/update_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    manager::CPUpdateManifest manifest;
    // Sources name a folder that does not exist, so no file is listed.
    manifest.loadText(text, base::CPString(u"C:\\nonexistent-wendar-fuzz\\update.xml"));
    for (const auto& component : manifest.components())
        if (!manager::isContainedPath(component->destination)) std::abort();
    std::vector<manager::SPDataSetEntry> sets;
    manager::readDataSets(text, sets);
    for (const auto& set : sets)
        if (set.description.isEmpty() || !manager::isContainedPath(set.path)) std::abort();
    return 0;
}
