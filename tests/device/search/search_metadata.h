#pragma once

// What the searches of points of interest need of the program around them:
// the project's object metadata, loaded as the kernel loads it, and a
// category list that chooses every point-of-interest code it holds.

#include "base/io/disk_file.h"
#include "device/search/search_page.h"
#include "platform/os/path.h"
#include "styling/metadata/obj_metadata_manager.h"
#include "styling/metadata/object_metadata.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace searchtest {

/// The project's metadata as the kernel loads it.
inline void loadMetadata() {
    styling::registerMetadataClasses();
    styling::releaseObjMetadataManager();
    base::CPDiskFile metadata;
    ASSERT_EQ(metadata.open(platform::paths().fromHost(METADATA_FILE).c_str(), base::kFileRead | base::kFileShareRead,
                            base::kTextAnsi),
              base::S_OK);
    ASSERT_EQ(styling::getObjMetadataManager()->loadXML(&metadata), base::S_OK);
}

/// The category list with every point-of-interest code of the metadata selected.
class AllPointsOfInterest : public device::IPSearchCategories {
public:
    bool isTypeSelected(int objectType) override { return objectType == kPointOfInterestType; }
    std::vector<std::uint16_t> getSelectedFeatureCodes(int objectType) override {
        std::vector<std::uint16_t> codes;
        styling::CPObjectTypeMetadata* type = nullptr;
        if (base::failed(styling::getObjMetadataManager()->getObjectTypeMetadata(static_cast<styling::WORD>(objectType),
                                                                                 &type)) ||
            !type)
            return codes;
        styling::UINT count = 0;
        type->getFeatureCodeCount(&count);
        for (styling::UINT i = 0; i < count; ++i) {
            styling::CPFeatureCodeMetadata* code = nullptr;
            if (base::succeeded(type->getFeatureCode(i, &code)) && code) codes.push_back(code->getFeatureCode());
        }
        return codes;
    }
    std::vector<std::uint16_t> getFavouriteFeatureCodes() override { return {}; }

private:
    static constexpr int kPointOfInterestType = 369;
};

}  // namespace searchtest
