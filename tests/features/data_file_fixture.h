#pragma once

// A feature test over one map data file that the test assembles byte by byte
// from its layout, writes into a temporary folder and registers under an index
// of its own, with the object cache that reads the file's records.

#include "data/kvdf_cache.h"
#include "data/kvdf_test_file.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>

namespace featuretest {

/// The object's short display text.
inline std::u16string shortText(data::CPObject& object) {
    char16_t text[128] = {};
    base::ignoreResult(object.getDisplayName(text, 128), "setup: the checks that follow see what it did");
    return text;
}

/// Checks that the object answers each of the class ids with `expected`.
inline void expectAnswers(data::CPObject& object, std::initializer_list<std::uint16_t> classIds,
                          base::HRESULT expected) {
    for (const std::uint16_t id : classIds) {
        void* out = nullptr;
        EXPECT_EQ(object.queryInterface(id, &out), expected) << id;
    }
}

class DataFileTest : public ::testing::Test {
protected:
    /// The object cache, and no data file of an earlier test.
    void SetUp() override {
        base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
        data::CPKVDFCache::resetDataIni();
    }
    /// Closes what reading the file left open: its cache, the object cache and the use of its regions.
    void TearDown() override {
        data::CPKVDFCache::closeAllDataFiles();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        data::clearRegionUsage();
    }

    /// The file assembled from the layout, written into the folder under the name and registered under the index.
    [[nodiscard]] base::HRESULT install(const char* name, int fileIndex) const {
        const auto host = folder / name;
        const kvdftest::Bytes bytes = kvdftest::build(spec);
        std::ofstream(host, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return data::CPKVDFCache::registerDataFile(platform::paths().fromHost(host).c_str(), fileIndex);
    }
    /// The object of the id, which the file holds.
    base::CPSmartPtr<data::CPObject> object(data::IDObject_t id) {
        base::CPSmartPtr<data::CPObject> found;
        EXPECT_EQ(manager->getObject(&id, &found), base::S_OK) << std::hex << id;
        return found;
    }

    testsupport::TempFolder folder;
    kvdftest::FileSpec spec;
    data::CPObjectCache* manager = nullptr;
};

}  // namespace featuretest
