// Files of the map data writer read back through the data-file cache: the
// two must agree on every byte that the reader uses.

#include "any_object.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_object_implementation.h"
#include "data/object_cache.h"
#include "manager/writers/kvdf_file.h"
#include "manager/writers/kvdf_file_writer.h"
#include "manager/writers/objects_w.h"
#include "manager/writers/qsi_exporter.h"
#include "small_map.h"
#include "support/test_data.h"
#include "writers_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

#include <map>
#include <memory>

using namespace manager;
using namespace writerstest;

namespace {

TEST(DataFileRoundTrip, TheCacheReadsWhatTheWriterWrote) {
    testsupport::TempFolder folder;
    SmallMap map;
    const Bytes bytes = map.write();
    {
        std::ofstream out(folder / "map.kvdf", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_EQ(data::CPKVDFCache::registerDataFile(programPath(folder / "map.kvdf").c_str(), 1), base::S_OK);
    data::CPKVDFCache* cache = data::CPKVDFCache::fromFileIndex(1);
    ASSERT_NE(cache, nullptr);
    std::map<int, std::unique_ptr<AnyClass>> classes;
    for (int i = 0; i < cache->getFeatureCodeTableCount(); ++i) {
        std::uint16_t code = 0, classId = 0;
        cache->getFeatureCodeEntry(i, &code, &classId);
        if (!classes.count(classId)) classes[classId] = std::make_unique<AnyClass>(classId);
        EXPECT_EQ(cache->registerImplementationClass(classes[classId].get()), base::S_OK);
    }
    EXPECT_EQ(cache->hasFeatureCode(7311), 1);
    EXPECT_EQ(cache->getFeatureCodeCount(7311), 2);
    EXPECT_EQ(cache->getFeatureCodeCount(7320), 1);
    // The identifier is read as the header masks it (bytes 46.. under 30..).
    std::uint8_t guid[16];
    cache->getFileIdentifier(guid);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(guid[i], bytes[46 + i] ^ bytes[30 + i]) << i;
    double metres = 0;
    base::ignoreResult(cache->getMetresPerUnit(&metres), "setup: the checks that follow see what it did");
    EXPECT_DOUBLE_EQ(metres, 2.5);
    ASSERT_EQ(cache->ensureMapped(), base::S_OK);
    EXPECT_EQ(std::u16string(cache->getProperty("version")), u"5.0.6.99");

    // Every region of the rectangle query hands out its objects by slot, and
    // each answers the feature code of its run.
    base::SPDRect everything;
    everything.set(-1e9, 1e9, 1e9, -1e9);
    data::CPCollectionArray regions;
    ASSERT_EQ(cache->getObjectsInRect(everything, regions), base::S_OK);
    std::map<std::uint16_t, int> codes;
    for (std::uint32_t i = 0; i < regions.getSize(); ++i) {
        int position = regions[i]->getFirstPosition();
        while (position) {
            base::CPSmartPtr<data::CPObject> object;
            if (base::failed(regions[i]->getNext(&position, &object)) || !object) break;
            ++codes[object->getFeatureCode()];
        }
    }
    EXPECT_EQ(codes[16036], 2);
    EXPECT_EQ(codes[7311], 2);
    EXPECT_EQ(codes[7320], 1);
    data::CPKVDFCache::closeAllDataFiles();
    base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
}

TEST(DataFileRoundTrip, TheFileIdentifierIsTheOneItsSearchIndexCarries) {
    // The header keeps the model's GUID as it is; the identifier that the
    // device and the search index know the file by is that GUID under the
    // file's random bytes, so two files written from one GUID still differ.
    testsupport::TempFolder folder;
    SmallMap map;
    const Bytes bytes = map.write();
    EXPECT_EQ(Bytes(bytes.begin() + 46, bytes.begin() + 62), Bytes(map.model.fileGuid, map.model.fileGuid + 16));
    {
        std::ofstream out(folder / "map.kvdf", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_EQ(data::CPKVDFCache::registerDataFile(programPath(folder / "map.kvdf").c_str(), 1), base::S_OK);
    std::uint8_t identifier[16];
    data::CPKVDFCache::fromFileIndex(1)->getFileIdentifier(identifier);
    CPQSIExporter index;
    index.readDataFileHeader(bytes.data());
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(identifier[i], map.model.fileGuid[i] ^ bytes[30 + i]) << i;
        EXPECT_EQ(index.fileIdentifier[i], identifier[i]) << i;
    }
    data::CPKVDFCache::closeAllDataFiles();
    base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
}

}  // namespace
