#pragma once

// Liechtenstein built by the map builder from the real data, once for a
// suite; its tests skip, saying why, without the data or osmium-tool, which
// they read the same source with.

#include "map_build_run.h"

#include "support/test_data.h"

#include <gtest/gtest.h>

namespace mapbuildtest {

class BuiltLiechtenstein : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto pbf = testsupport::realDataFile("liechtenstein.osm.pbf");
        if (!pbf || run("osmium --version").status != 0) return;
        pbf_ = *pbf;
        folder_ = new testsupport::TempFolder();
        built_ = new Outcome(mapbuild(pbf_, maps()));
    }
    static void TearDownTestSuite() {
        delete built_;
        delete folder_;
        built_ = nullptr;
        folder_ = nullptr;
    }
    void SetUp() override {
        if (!testsupport::realDataFile("liechtenstein.osm.pbf"))
            GTEST_SKIP() << "WENDAR_TEST_DATA is not set or lacks liechtenstein.osm.pbf";
        if (!built_) GTEST_SKIP() << "osmium-tool is not installed";
        ASSERT_EQ(built_->status, 0) << built_->output;
    }
    /// The folder of the built data set.
    static fs::path maps() { return *folder_ / "maps"; }

    static inline fs::path pbf_;
    static inline testsupport::TempFolder* folder_ = nullptr;
    static inline Outcome* built_ = nullptr;
};

}  // namespace mapbuildtest
