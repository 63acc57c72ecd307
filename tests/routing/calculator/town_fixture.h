#pragma once

// The sample town, built by its own tools and read back through the data
// file and the road graph, with what the calculator's tests ask of it: the
// road pieces by street name, calculators that bind their stops as the
// device does, and a locator that binds by looking at every road, for
// bindings the device would not make.

#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/object_collection.h"
#include "data/region_usage.h"
#include "data/road_graph.h"
#include "features/fc_road.h"
#include "features/kvdf_regular_road.h"
#include "features/road.h"
#include "opened_map.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "routing/calculator/road_locator.h"
#include "routing/calculator/route_calculator.h"
#include "routing/directions/road_piece.h"
#include "support/scoped_registry_file.h"
#include "support/scoped_settings_folder.h"
#include "support/test_data.h"
#include "system/mapbuild/map_build_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace calctest {

namespace fs = std::filesystem;

/// One road record of the town: its first graph link and its line.
struct TownRoad {
    kernel::SPObjectRef element;
    data::IDLinkGlobal_t link = data::kNullLink;
    std::u16string name;
    std::vector<base::CPPOINT> points;
};

inline float bearingOf(double ax, double ay, double bx, double by) {
    double deg = std::atan2(bx - ax, by - ay) * 180.0 / std::numbers::pi;
    return static_cast<float>(deg < 0 ? deg + 360.0 : deg);
}

/// The nearest point of a line and the bearing of its segment there.
inline double nearestOnLine(const std::vector<base::CPPOINT>& p, const base::SPDPoint& at, base::SPDPoint* foot,
                            float* direction) {
    double best = 1e300;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const double ax = p[i - 1].x, ay = p[i - 1].y, dx = p[i].x - ax, dy = p[i].y - ay;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((at.x - ax) * dx + (at.y - ay) * dy) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double fx = ax + t * dx, fy = ay + t * dy;
        const double d = std::hypot(at.x - fx, at.y - fy);
        if (d < best) {
            best = d;
            *foot = base::SPDPoint(fx, fy);
            *direction = bearingOf(ax, ay, p[i].x, p[i].y);
        }
    }
    return best;
}

/// A fix: where the receiver put the vehicle, its heading and speed.
struct Fix {
    base::SPDPoint at;
    float heading;
    float speed;
};

/// Fixes every `step` map units along a line from its start, heading along it.
inline std::vector<Fix> along(const std::vector<base::CPPOINT>& p, double step, float speed, double until = 1e300) {
    std::vector<Fix> fixes;
    double walked = 0, next = 0;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const double dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y, len = std::hypot(dx, dy);
        while (next <= walked + len && next <= until) {
            const double t = len > 0 ? (next - walked) / len : 0;
            fixes.push_back({base::SPDPoint(p[i - 1].x + t * dx, p[i - 1].y + t * dy),
                             calctest::bearingOf(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y), speed});
            next += step;
        }
        walked += len;
    }
    return fixes;
}

/// Binds to whole roads as the device does, by looking at every road of the
/// town; roads closed to cars count only for walking.
class WholeRoadLocator : public routing::IPRoadLocator {
public:
    explicit WholeRoadLocator(const std::vector<TownRoad>& roads, data::CPRoadGraph* graph)
        : m_roads(roads), m_graph(graph) {}
    base::HRESULT findNearestRoad(const base::SPDPoint& at, int routeType, routing::SPNearestRoad* out) override {
        double best = 1e300;
        for (const TownRoad& road : m_roads) {
            if (!anyRoad && routeType != routing::kRouteTypePedestrian && !openForCars(road)) continue;
            base::SPDPoint foot;
            float direction = 0;
            const double d = nearestOnLine(road.points, at, &foot, &direction);
            if (d < best) {
                best = d;
                out->element = road.element;
                out->distance = d;
                out->direction = direction;
                out->point = foot;
            }
        }
        return best < 1e300 ? base::S_OK : base::E_FAIL;
    }
    bool anyRoad = false;

private:
    bool openForCars(const TownRoad& road) const {
        std::uint8_t bytes[3];
        return road.link != data::kNullLink && m_graph->getLinkLengthBytes(road.link, bytes) &&
               ((bytes[2] >> 4) & 0x07) <= 1;
    }
    const std::vector<TownRoad>& m_roads;
    data::CPRoadGraph* m_graph;
};

class SampleTown : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        mapName_ = "bursztynow";
        folder_ = new testsupport::TempFolder();
        const fs::path osm = *folder_ / "bursztynow.osm";
        const auto built = mapbuildtest::buildSampleTown(osm, *folder_ / "maps");
        ASSERT_EQ(built.status, 0) << built.output;
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override {
        if (!folder_) GTEST_SKIP() << "WENDAR_TEST_DATA is not set or lacks the map's source";
        const std::string failure = map.open(folder_->path(), mapName_);
        if (failure == "the map builder wrote no road graph") GTEST_SKIP() << failure;
        ASSERT_EQ(failure, "");
        file = map.file;
        graph = map.graph;
        metresPerUnit = map.metresPerUnit;
        collectRoads();
    }
    void TearDown() override { map.close(); }

    void collectRoads() {
        std::map<std::pair<data::IDObject_t, std::uint32_t>, std::size_t> seen;
        const std::uint32_t links = data::numberOf(graph->getLinkBound(kVolume));
        for (std::uint32_t n = 1; n < links; ++n) {
            const data::IDLinkGlobal_t link = data::makeGraphId(kVolume, n);
            const kernel::SPObjectRef element = directions::getGraphLinkRoadElement(graph, link);
            if (element.isNull() || seen.count({element.id, element.index})) continue;
            TownRoad r;
            r.element = element;
            r.link = link;
            geometry::CPPolylineGeometry line;
            if (base::failed(directions::getRoadElementLine(r.element, &line))) continue;
            r.points.assign(line.getPoints(), line.getPoints() + line.getPointCount());
            char16_t name[256];
            if (base::succeeded(directions::getRoadElementName(r.element, name, 256))) r.name = name;
            seen[{element.id, element.index}] = roads.size();
            roads.push_back(std::move(r));
        }
        // Road elements that the graph does not carry, such as footpaths: no
        // link. The whole road pieces beside them are the same roads again.
        base::SPDRect everything;
        everything.set(-1e9, 1e9, 1e9, -1e9);
        data::CPCollectionArray collections;
        base::ignoreResult(file->getObjectsInRect(everything, collections),
                           "setup: the checks that follow see what it did");
        for (std::uint32_t c = 0; c < collections.getSize(); ++c) {
            data::CPObjectCollection* collection = collections[c].get();
            if (!collection) continue;
            int position = collection->getFirstPosition();
            while (position != 0) {
                base::CPSmartPtr<data::CPObject> object;
                if (base::failed(collection->getNext(&position, &object)) || !object) continue;
                features::CPFCRoad* road = features::asFCRoad(object.get());
                if (!road) continue;
                data::IDObject_t id = 0;
                object->getId(&id);
                for (int e = 0; e < road->getElementCount(); ++e) {
                    const auto index = static_cast<std::uint32_t>(e);
                    if (seen.count({id, index})) continue;
                    TownRoad r;
                    r.element = kernel::SPObjectRef(id, index);
                    geometry::CPPolylineGeometry line;
                    if (base::failed(directions::getRoadElementLine(r.element, &line))) continue;
                    r.points.assign(line.getPoints(), line.getPoints() + line.getPointCount());
                    char16_t name[256];
                    if (base::succeeded(directions::getRoadElementName(r.element, name, 256))) r.name = name;
                    seen[{id, index}] = roads.size();
                    roads.push_back(std::move(r));
                }
            }
        }
    }

    /// The pieces of a street, in the order of their records.
    std::vector<const TownRoad*> street(const std::u16string& name) const {
        std::vector<const TownRoad*> out;
        for (const TownRoad& r : roads)
            if (r.name == name) out.push_back(&r);
        return out;
    }

    /// The piece of a street that reaches farthest north, and that point of it; null for no such street.
    const TownRoad* northernmostPiece(const std::u16string& name, base::SPDPoint* at) const {
        const TownRoad* piece = nullptr;
        for (const TownRoad* r : street(name))
            for (const auto& p : r->points)
                if (!piece || p.y > at->y) {
                    *at = base::SPDPoint(p.x, p.y);
                    piece = r;
                }
        return piece;
    }

    /// Map units of a position in degrees, by the data's grid.
    base::SPDPoint fromDegrees(double lat, double lon) const {
        data::CPObjectCache* cache = nullptr;
        base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
        base::CPCoordConverter* converter = cache ? cache->getCoordConverter() : nullptr;
        double northing = 0, easting = 0;
        if (converter) converter->geoToGrid(lat, lon, northing, easting);
        return base::SPDPoint(std::round(easting / metresPerUnit), std::round(northing / metresPerUnit));
    }

    /// The middle point of the street's pieces taken together.
    base::SPDPoint middleOf(const std::u16string& name) const {
        const auto pieces = street(name);
        double sx = 0, sy = 0;
        std::size_t n = 0;
        for (const TownRoad* r : pieces)
            for (const auto& p : r->points) {
                sx += p.x;
                sy += p.y;
                ++n;
            }
        // The point of the street nearest to the centre of its points.
        const base::SPDPoint centre(sx / n, sy / n);
        double best = 1e300;
        base::SPDPoint at;
        for (const TownRoad* r : pieces) {
            base::SPDPoint foot;
            float direction;
            const double d = nearestOnLine(r->points, centre, &foot, &direction);
            if (d < best) {
                best = d;
                at = foot;
            }
        }
        return at;
    }

    /// A calculator standing on the town's graph with the device's binding.
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calculator() {
        base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
        EXPECT_EQ(routing::getRouteCalculator(&calc), base::S_OK);
        calc->getRoadGraphMgr().setRoadGraph(graph);
        calc->getRouteSettings().m_optimizationPrecision = 1.0f;
        calc->setRoadLocator(std::make_unique<routing::CPWholeRoadLocator>());
        return calc;
    }

    /// The calculator binding with the scan over every road of the town,
    /// which a test can open to roads that the device would not take.
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> scanningCalculator() {
        auto calc = calculator();
        auto locator = std::make_unique<WholeRoadLocator>(roads, graph);
        this->locator = locator.get();
        calc->setRoadLocator(std::move(locator));
        return calc;
    }

    static testsupport::TempFolder* folder_;
    /// The name of the map's files in the folder's "maps".
    static const char* mapName_;
    /// The route settings that the test's calculators read and write, on either program: stores of its own.
    testsupport::TempFolder settingsStore;
    testsupport::ScopedRegistryFile registryFile{settingsStore / "registry"};
    testsupport::ScopedSettingsFolder settingsFolder{settingsStore.path()};
    CPOpenedMap map;
    data::CPKVDFCache* file = nullptr;
    data::CPRoadGraph* graph = nullptr;
    double metresPerUnit = 0;
    std::vector<TownRoad> roads;
    WholeRoadLocator* locator = nullptr;
};

inline testsupport::TempFolder* SampleTown::folder_ = nullptr;
inline const char* SampleTown::mapName_ = "bursztynow";

/// Liechtenstein as the map builder makes it from the real data, read as the
/// sample town is; its tests skip without WENDAR_TEST_DATA.
class Liechtenstein : public SampleTown {
protected:
    static void SetUpTestSuite() {
        mapName_ = "liechtenstein";
        const auto source = testsupport::realDataFile("liechtenstein.osm.pbf");
        if (!source) return;
        folder_ = new testsupport::TempFolder();
        const auto built = mapbuildtest::mapbuild(*source, *folder_ / "maps");
        ASSERT_EQ(built.status, 0) << built.output;
    }
};

}  // namespace calctest
