#pragma once

// The round trips' way from a write model to a data file that the object
// cache reads: the objects prepared and added, the model written to a file
// on the host and that file registered with the cache.

#include "base/io/mem_file.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/object_id.h"
#include "data/region_usage.h"
#include "manager/writers/kvdf_file.h"
#include "manager/writers/kvdf_file_writer.h"
#include "manager/writers/object_w.h"
#include "support/test_data.h"
#include "writers_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <span>

namespace writerstest {

/// A test that writes data files into its own folder and reads them back through the process's object cache, which
/// it leaves as it found it: no file registered and no cache.
class RoundTrip : public ::testing::Test {
protected:
    void TearDown() override {
        data::CPKVDFCache::closeAllDataFiles();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        data::clearRegionUsage();
    }
    testsupport::TempFolder folder;
};

/// The id under which the cache reads the object that the writer numbered `finalId`, in the file registered under
/// `fileIndex`.
inline data::IDObject_t readIdOf(std::uint32_t finalId, int fileIndex) {
    return data::kPcObjectIdLayout.compose(static_cast<int>(finalId >> 17), static_cast<int>((finalId >> 8) & 0x1FF),
                                           fileIndex);
}

/// Prepares every object's geometry and hands it to the model.
inline void addPrepared(manager::CPKVDFFile& model, std::span<std::unique_ptr<manager::CPObjectW>> objects) {
    for (auto& o : objects) {
        ASSERT_EQ(static_cast<manager::CPSpatialObjectW*>(o.get())->prepareGeometry(manager::SPPrepareParams{}),
                  base::S_OK);
        ASSERT_EQ(model.addObject(o), base::S_OK);
    }
}

/// Prepares the model, writes it to `host` and registers that file under `fileIndex`.
inline void writeAndRegister(manager::CPKVDFFile& model, const std::filesystem::path& host, int fileIndex) {
    ASSERT_EQ(model.prepare(), base::S_OK);
    base::CPMemFile out(4096);
    EXPECT_EQ(out.grow(1), base::S_OK);
    ASSERT_EQ(manager::CPKVDFFileWriter().write(out, model), base::S_OK);
    const Bytes bytes = bytesOf(out);
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(data::CPKVDFCache::registerDataFile(programPath(host).c_str(), fileIndex), base::S_OK);
}

}  // namespace writerstest
