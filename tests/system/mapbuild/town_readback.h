#pragma once

// The sample town built once by the map builder and read back through the
// feature readers and the road graph of the programs, beside the town's own
// source file, for the tests that compare the two.

#include "built_data_file.h"
#include "installed_graph.h"
#include "map_build_run.h"
#include "source_town.h"

#include "base/coords/coord_converter.h"
#include "config/flavour.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/proxy_region.h"
#include "data/region_usage.h"
#include "data/road_graph.h"
#include "data/shapes.h"
#include "features/address_point.h"
#include "features/admin_unit.h"
#include "features/drawing_storage.h"
#include "features/fc_road.h"
#include "features/k5_fc_road.h"
#include "features/kvdf_regular_road.h"
#include "features/poi_storage.h"
#include "features/road.h"
#include "features/road_brunnel.h"
#include "features/road_search.h"
#include "features/settlement.h"
#include "geometry/calculator/geom_calculator.h"
#include "geometry/calculator_hooks.h"
#include "manager/writers/address_point_w.h"
#include "manager/writers/admin_unit_w.h"
#include "manager/writers/fc_road_w.h"
#include "manager/writers/objects_w.h"
#include "manager/writers/road_name_w.h"
#include "manager/writers/road_w.h"
#include "manager/writers/route_number_w.h"
#include "manager/writers/shape_w.h"
#include "mapbuild/tag_table.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace mapbuildtest {

// A stored position is the grid unit (2.5 m) nearest to the source: at most
// 1.25 m off on each axis, 1.77 m on the diagonal; the grid conversion adds
// well under a centimetre.
inline constexpr double kStoredPointTolerance = 2.0;

class TownReadBack : public testsupport::SampleTownSuite<SourceTown, readTown> {
protected:
    void SetUp() override {
        file_ = openBuiltDataFile(maps() / "bursztynow.kvdf", kVolume, &objects_);
        ASSERT_NE(file_, nullptr);
        ASSERT_EQ(features::registerRoadClasses(), base::S_OK);
        ASSERT_EQ(features::registerDrawingObjectClasses(), base::S_OK);
        ASSERT_EQ(features::registerPOIClasses(), base::S_OK);
        ASSERT_EQ(file_->getMetresPerUnit(&metresPerUnit_), base::S_OK);
        converter_ = file_->getCoordConverter();
        ASSERT_NE(converter_, nullptr);
    }
    void TearDown() override { closeBuiltDataFiles(); }

    Geo geo(std::int32_t x, std::int32_t y) const {
        Geo g;
        converter_->gridToGeo(y * metresPerUnit_, x * metresPerUnit_, g.lat, g.lon);
        return g;
    }

    /// The record classes of road pieces: plain roads, bridges and tunnels.
    static std::vector<std::uint16_t> roadClasses() {
        return {manager::kClassRoadRegular, manager::kClassRoadBrunnelRegular};
    }

    /// Every object of the data file stored under one of the record classes.
    std::vector<data::IDObject_t> objectsOf(const std::vector<std::uint16_t>& classIds) const {
        std::vector<data::IDObject_t> out;
        for (std::uint16_t classId : classIds) {
            const std::vector<data::IDObject_t> some = objectsOf(classId);
            out.insert(out.end(), some.begin(), some.end());
        }
        return out;
    }

    /// Every object of the data file stored under a record class.
    std::vector<data::IDObject_t> objectsOf(std::uint16_t classId) const {
        std::vector<data::IDObject_t> out;
        for (int r = 1; r <= file_->getHighestRegionNumber(); ++r) {
            base::CPSmartPtr<data::CPProxyRegion> region = file_->getRegionPtr(r);
            if (!region.get()) continue;
            for (int slot = 1; slot <= region->getSlotCount(); ++slot) {
                const data::IDObject_t id = manager::makeObjectId(r, slot, kVolume);
                if (file_->classIdOf(id) == classId) out.push_back(id);
            }
        }
        return out;
    }

    /// The object's interface of a class, kept alive by `hold`.
    template <class T>
    T* as(data::IDObject_t id, std::uint16_t classId, base::CPSmartPtr<data::CPObject>& hold) const {
        void* out = nullptr;
        if (base::failed(objects_->getObject(&id, &hold)) || !hold) return nullptr;
        if (base::failed(hold->queryInterface(classId, &out))) return nullptr;
        return static_cast<T*>(out);
    }

    static std::u16string text(const std::function<base::HRESULT(char16_t*, int)>& get) {
        char16_t buffer[256] = {};
        return base::succeeded(get(buffer, 256)) ? std::u16string(buffer) : std::u16string();
    }

    std::vector<Geo> roadPoints(features::CPRoad& road) const {
        int count = 0;
        base::ignoreResult(road.getPointCount(&count), "setup: the checks that follow see what it did");
        std::vector<geometry::CPPOINT> points(static_cast<std::size_t>(count));
        base::ignoreResult(road.copyPoints(points.data(), &count, false),
                           "setup: the checks that follow see what it did");
        std::vector<Geo> out;
        for (const auto& p : points) out.push_back(geo(p.x, p.y));
        return out;
    }

    static constexpr int kVolume = 1;  // the map builder's data files are volume 1
    data::CPObjectCache* objects_ = nullptr;
    data::CPKVDFCache* file_ = nullptr;
    double metresPerUnit_ = 0;
    base::CPCoordConverter* converter_ = nullptr;
};

/// Whether a point lies on a way: near one of its nodes.
inline bool onWay(const SourceTown& town, const SourceWay& way, const Geo& p) {
    for (long n : way.nodes)
        if (metresApart(town.nodes.at(n), p) < kStoredPointTolerance) return true;
    return false;
}

}  // namespace mapbuildtest
