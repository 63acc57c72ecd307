#pragma once

// What the searches need of the program around them: a data set that the
// map builder made, attached as the kernel attaches it; the project's object
// metadata, loaded as the kernel loads it; and a category list that chooses
// every point-of-interest code it holds.

#include "base/io/disk_file.h"
#include "data/kvdf_cache.h"
#include "data/memory_cache.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "device/search/search_page.h"
#include "features/drawing_storage.h"
#include "features/kvdf_regular_road.h"
#include "features/poi_storage.h"
#include "features/road_network_classes.h"
#include "metadata/obj_metadata_manager.h"
#include "metadata/object_metadata.h"
#include "platform/os/path.h"
#include "search/qsi_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace searchtest {

/// The data file of a folder that the map builder wrote, registered with its
/// classes and its folder enabled for the search; the search parameters are
/// cleared and narrowed to the country.
class AttachedDataSet {
public:
    void attach(const std::filesystem::path& maps, const char* dataFile, const char16_t* country) {
        base::ignoreResult(data::getObjectCache(&manager_), "setup: the checks that follow see what it did");
        data::CPKVDFCache::resetDataIni();
        constexpr int kVolume = 1;  // the map builder's data files are volume 1
        ASSERT_EQ(data::CPKVDFCache::registerDataFile(platform::paths().fromHost(maps / dataFile).c_str(), kVolume),
                  base::S_OK);
        ASSERT_EQ(features::registerRoadClasses(), base::S_OK);
        ASSERT_EQ(features::registerDrawingObjectClasses(), base::S_OK);
        ASSERT_EQ(features::registerPOIClasses(), base::S_OK);
        base::ignoreResult(data::initMemoryCache(), "setup: the checks that follow see what it did");
        ASSERT_EQ(features::registerRoadNetworkClasses(), base::S_OK);
        manager_->getDataSetFolders(&slots_);
        slots_[0].folder = platform::paths().fromHost(maps);
        slots_[0].enabled = 1;
        device::CPQSIFiles::forget();
        device::clearSearchParams();
        device::getSearchParams().country = base::CPString(country);
    }
    void detach() {
        if (!manager_) return;
        device::releaseResultSet();
        device::CPQSIFiles::forget();
        if (slots_) slots_[0].enabled = 0;
        data::CPKVDFCache::closeAllDataFiles();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        data::clearRegionUsage();
        manager_ = nullptr;
        slots_ = nullptr;
    }

private:
    data::CPObjectCache* manager_ = nullptr;
    data::SPDataSetFolder* slots_ = nullptr;
};

/// The project's metadata as the kernel loads it.
inline void loadMetadata() {
    metadata::registerMetadataClasses();
    metadata::releaseObjMetadataManager();
    base::CPDiskFile metadata;
    ASSERT_EQ(metadata.open(platform::paths().fromHost(METADATA_FILE).c_str(), base::kFileRead | base::kFileShareRead,
                            base::kTextAnsi),
              base::S_OK);
    ASSERT_EQ(metadata::getObjMetadataManager()->loadXML(&metadata), base::S_OK);
}

/// The category list with every point-of-interest code of the metadata selected.
class AllPointsOfInterest : public device::IPSearchCategories {
public:
    bool isTypeSelected(int objectType) override { return objectType == kPointOfInterestType; }
    std::vector<std::uint16_t> getSelectedFeatureCodes(int objectType) override {
        std::vector<std::uint16_t> codes;
        metadata::CPObjectTypeMetadata* type = nullptr;
        if (base::failed(metadata::getObjMetadataManager()->getObjectTypeMetadata(
                static_cast<metadata::WORD>(objectType), &type)) ||
            !type)
            return codes;
        metadata::UINT count = 0;
        base::ignoreResult(type->getFeatureCodeCount(&count), "setup: the checks that follow see what it did");
        for (metadata::UINT i = 0; i < count; ++i) {
            metadata::CPFeatureCodeMetadata* code = nullptr;
            if (base::succeeded(type->getFeatureCode(i, &code)) && code) codes.push_back(code->getFeatureCode());
        }
        return codes;
    }
    std::vector<std::uint16_t> getFavouriteFeatureCodes() override { return {}; }

private:
    static constexpr int kPointOfInterestType = 369;
};

}  // namespace searchtest
