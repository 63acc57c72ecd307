#pragma once

// The scratch data file a fuzz target rewrites for every input, and the
// opening of the record that such a file holds in its first slot.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/result.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "features/kvdf_regular_road.h"
#include "platform/os/path.h"

namespace kvdffuzz {

/// One file a run, named for the target and the process, in memory where the
/// machine has a place for it; removed when the run ends.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& stem)
        : m_path((std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                            : std::filesystem::temp_directory_path()) /
                 ("wendar_fuzz_" + stem + "_" + std::to_string(getpid()) + ".kvdf")) {}
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    /// Replaces the file's contents with `bytes`.
    void write(const std::vector<std::uint8_t>& bytes) const {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    /// The file's path as the data layer names it.
    std::u16string dataPath() const { return platform::paths().fromHost(m_path); }

private:
    std::filesystem::path m_path;
};

/// Registers a feature data file under `fileIndex` with the road classes and
/// fetches the object of slot 1 in region 1. Whatever it opened is closed
/// again when it goes: declare it before the object pointers it fills, so
/// that they are released first.
class OpenedRecord {
public:
    OpenedRecord() = default;
    ~OpenedRecord() {
        data::CPKVDFCache::closeAllDataFiles();
        data::destroyObjectCache();
        data::clearRegionUsage();
    }
    OpenedRecord(const OpenedRecord&) = delete;
    OpenedRecord& operator=(const OpenedRecord&) = delete;

    /// False where the file does not open or has no such object.
    bool open(const ScratchFile& file, int fileIndex, base::CPSmartPtr<data::CPObject>* object) {
        data::CPObjectCache* manager = nullptr;
        data::getObjectCache(&manager);
        if (!manager || base::failed(data::CPKVDFCache::registerDataFile(file.dataPath().c_str(), fileIndex)) ||
            base::failed(features::registerRoadClasses())) {
            return false;
        }
        const data::IDObject_t id = data::kPcObjectIdLayout.compose(1, 1, fileIndex);
        return base::succeeded(manager->getObject(&id, object)) && *object;
    }
};

}  // namespace kvdffuzz
