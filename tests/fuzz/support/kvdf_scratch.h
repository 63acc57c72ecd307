#pragma once

// The scratch data file a fuzz target rewrites for every input, and the
// opening of the record that such a file holds in its first slot.

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_test_file.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "features/kvdf_regular_road.h"
#include "platform/os/path.h"
#include "scratch_file.h"

namespace kvdffuzz {

/// The scratch data file, named as the data layer expects.
class ScratchFile : public fuzzsupport::ScratchFile {
public:
    explicit ScratchFile(const std::string& stem) : fuzzsupport::ScratchFile(stem, ".kvdf") {}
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
        base::ignoreResult(data::destroyObjectCache(), "a fuzzer looks only for crashes, leaks and hangs");
        data::clearRegionUsage();
    }
    OpenedRecord(const OpenedRecord&) = delete;
    OpenedRecord& operator=(const OpenedRecord&) = delete;

    /// False where the file does not open or has no such object.
    bool open(const ScratchFile& file, int fileIndex, base::CPSmartPtr<data::CPObject>* object) {
        data::CPObjectCache* manager = nullptr;
        base::ignoreResult(data::getObjectCache(&manager), "a fuzzer looks only for crashes, leaks and hangs");
        if (!manager || base::failed(data::CPKVDFCache::registerDataFile(file.dataPath().c_str(), fileIndex)) ||
            base::failed(features::registerRoadClasses())) {
            return false;
        }
        const data::IDObject_t id = data::kPcObjectIdLayout.compose(1, 1, fileIndex);
        return base::succeeded(manager->getObject(&id, object)) && *object;
    }
    /// Writes the file of `spec` over the scratch file, with one layer of feature code 100 over the map, and
    /// opens it as above.
    bool open(const ScratchFile& file, kvdftest::FileSpec spec, int fileIndex,
              base::CPSmartPtr<data::CPObject>* object) {
        kvdftest::LayerSpec layer;
        layer.codes = {100};
        layer.nodes = {{1, {0, 0, 5000, 5000}}};
        spec.layers = {layer};
        file.write(kvdftest::build(spec));
        return open(file, fileIndex, object);
    }
};

}  // namespace kvdffuzz
