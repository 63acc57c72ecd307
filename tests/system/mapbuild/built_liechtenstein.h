#pragma once

// Liechtenstein built by the map builder from the real data, once for a
// suite; its tests skip, saying why, without the data or osmium-tool, which
// they read the same source with.

#include "map_build_run.h"

#include "support/built_country.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

namespace mapbuildtest {

class BuiltLiechtenstein : public testsupport::BuiltCountry {
protected:
    static void SetUpTestSuite() {
        if (!testsupport::realDataFile("liechtenstein.osm.pbf") || run("osmium --version").status != 0) return;
        buildCountry("maps");
        pbf_ = source_;
    }
    void SetUp() override {
        if (!testsupport::realDataFile("liechtenstein.osm.pbf"))
            GTEST_SKIP() << "WENDAR_TEST_DATA is not set or lacks liechtenstein.osm.pbf";
        if (!built_) GTEST_SKIP() << "osmium-tool is not installed";
        BuiltCountry::SetUp();
    }

    static inline fs::path pbf_;
};

}  // namespace mapbuildtest
