// The nearest road search and the reverse geocoder over every road of the
// sample town, against a scan of every road element. The town is built
// with the map builder; its roads are read back through the road readers
// and stored again as routing-level road records, written from their
// layout, in a data file of their own.

#include "config/flavour.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_test_file.h"
#include "data/object_cache.h"
#include "data/object_collection.h"
#include "data/region_usage.h"
#include "features/anty_geocoder.h"
#include "features/k5_fc_road.h"
#include "features/k5_record.h"
#include "features/kvdf_pda_road.h"
#include "features/kvdf_regular_road.h"
#include "features/road_search.h"
#include "platform/os/path.h"
#include "support/test_data.h"
#include "system/mapbuild/map_build_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using base::CPSmartPtr;
using base::S_OK;
using data::CPObject;
using geometry::CPPOINT;

namespace {

// Each index is the one its file is registered under. kRoadFileIndex is also composed into the
// object ids kept in the scan, so an id returned by a search matches a scanned one only while both
// uses stay equal.
constexpr int kTownFileIndex = 51;
constexpr int kRoadFileIndex = 52;
/// Points of one routing-level element at most; longer roads get several.
constexpr int kElementSegments = 3;
/// Region rectangles are stored in 16 bits: the town is scaled down to fit.
constexpr int kGridSpan = 60000;
/// Query points lie in the town's box and this far around it.
constexpr int kMargin = 200;

// Points are in the town's own coordinates; the writeRoadFile methods scale them and leave this
// copy as it was read.
struct TownRoad {
    std::vector<CPPOINT> points;
    std::u16string name;
};

/// One element as the scan sees it.
struct ScannedElement {
    // The id and the element number together are the key that find() compares. Whole roads are
    // stored with element 0.
    data::IDObject_t road;
    int element;
    std::vector<CPPOINT> points;
    std::u16string name;
};

// Projects the point onto the segment's line and clamps the foot to the segment. For (0,0)-(10,0),
// the point (5,3) gives t = 0.5 and distance 3, while (13,4) gives t = 1.3, clamped to 1, and
// distance 5 to the end point.
double segmentDistance(double x, double y, const CPPOINT& a, const CPPOINT& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = dx * dx + dy * dy;
    // A segment whose ends coincide has length 0 and takes t = 0, which avoids the division and
    // measures to that single point.
    double t = length > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / length : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

// Smallest distance over the segments. An empty line keeps the largest double, so it can't win the
// strict comparison in nearest().
double lineDistance(double x, double y, const std::vector<CPPOINT>& points) {
    double best = std::numeric_limits<double>::max();
    // Written as i + 1 < size() because size() - 1 would wrap around for an empty vector.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        best = std::min(best, segmentDistance(x, y, points[i], points[i + 1]));
    if (points.size() == 1) best = std::hypot(x - points[0].x, y - points[0].y);
    return best;
}

/// Every road of a data file, through the road interface of its family.
std::vector<TownRoad> readRoads(data::CPObjectCache& manager) {
    std::vector<TownRoad> roads;
    data::CPCollectionArray collections;
    const double far = 1e9;
    for (std::uint32_t i = 0; i < manager.getCaches().getSize(); ++i) {
        // A failed query isn't reported here. It shows up as missing roads, which SetUp checks by
        // requiring more than 20 of them.
        base::ignoreResult(
            manager.getCaches()[i]->getObjectsInRect(base::SPDRect({-far, -far}, {far, far}), collections),
            "setup: the checks that follow see what it did");
    }
    for (std::uint32_t c = 0; c < collections.getSize(); ++c) {
        data::CPObjectCollection* collection = collections[c].get();
        // Position 0 marks the end of a collection, so a null collection is skipped by the same
        // test. The loop has no step of its own: getNext moves the position through the pointer.
        int position = collection != nullptr ? collection->getFirstPosition() : 0;
        while (position != 0) {
            CPSmartPtr<CPObject> object;
            if (base::failed(collection->getNext(&position, &object)) || !object) continue;
            features::CPRoad* road = features::asRoad(object.get());
            if (road == nullptr) continue;
            int count = 0;
            // A road with fewer than two points has no segment and would produce no element in the
            // road file, so each road kept here yields at least one.
            if (base::failed(road->getPointCount(&count)) || count < 2) continue;
            TownRoad town;
            town.points.resize(static_cast<std::size_t>(count));
            base::ignoreResult(road->copyPoints(town.points.data(), &count, false),
                               "setup: the checks that follow see what it did");
            char16_t name[128] = {};
            // If the name can't be read it stays empty, and SetUp gives the road a numbered one.
            if (base::succeeded(road->getName(name, 128))) {
                // The road file below stores plain ASCII texts.
                for (const char16_t* c = name; *c != 0; ++c) town.name.push_back(*c < 0x80 ? *c : u'?');
            }
            roads.push_back(std::move(town));
        }
    }
    return roads;
}

// Reads the town's roads, closes the town and opens a new file holding the same roads on a smaller
// grid. The scan keeps the very coordinates written to that file, so searched and scanned
// distances are in the same units.
class TownSearch : public testsupport::SampleTownMaps {
protected:
    void SetUp() override {
        base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
        data::CPKVDFCache::resetDataIni();
        ASSERT_EQ(features::registerRoadClasses(), S_OK);
        const fs::path town = *folder_ / "maps" / "bursztynow.kvdf";
        ASSERT_EQ(data::CPKVDFCache::registerDataFile(platform::paths().fromHost(town).c_str(), kTownFileIndex), S_OK);
        roads = readRoads(*manager);
        // Has to be read while the town file is open and before the cache is destroyed below;
        // writeRoadFile needs it to give the new file its scale.
        townMetresPerUnit = manager->updateMetresPerUnit();
        // The town is closed before the road file is opened. If it stayed registered, searches
        // could return its unscaled roads, whose ids are not in the scan.
        data::CPKVDFCache::closeAllDataFiles();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        data::clearRegionUsage();
        // Stops the setup before an empty list reaches townFrame, which would compute with its
        // starting limits, or nearest(), which needs at least one element.
        ASSERT_GT(roads.size(), 20u) << "the town has its streets";
        // The builder stores no street names on roads: each road gets one of
        // its own, so that the geocoder's answer tells the roads apart.
        for (std::size_t i = 0; i < roads.size(); ++i) {
            // Road 7 without a name becomes "Ulica 7". Names that were read from the file are
            // kept, so several roads may share one.
            if (roads[i].name.empty()) {
                for (const char c : "Ulica " + std::to_string(i)) roads[i].name.push_back(static_cast<char16_t>(c));
            }
        }
        // A virtual call: the derived fixture writes its own kind of file here, from the same list
        // of roads.
        writeRoadFile();
    }
    void TearDown() override {
        data::CPKVDFCache::closeAllDataFiles();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        data::clearRegionUsage();
    }

    virtual ~TownSearch() = default;

    /// The roads as routing-level roads, one record each, scaled into one region.
    virtual void writeRoadFile() {
        // townFrame also sets extent, from which the tests draw their query points.
        const auto [low, scale] = townFrame();
        kvdftest::FileSpec spec;
        // Distances in metres stay those of the town.
        spec.unitDenominator = 1000000;
        // One grid unit spans scale town units, so the metres per unit grow by that factor. With
        // 0.01 metres per town unit and scale 3, the numerator is 30000 over 1000000, or 0.03
        // metres.
        spec.unitNumerator = static_cast<std::uint32_t>(std::lround(townMetresPerUnit * scale * 1e6));
        spec.featureCodes = {{10000, features::kClassK5FCRoad, static_cast<std::uint32_t>(roads.size())}};
        spec.strings = {""};
        // Maps each distinct name to its index in spec.strings. Index 0 is the empty string, so
        // real names start at 1, and roads with equal names share one entry.
        std::map<std::u16string, std::size_t> names;
        for (const TownRoad& r : roads) {
            if (r.name.empty() || names.count(r.name)) continue;
            names[r.name] = spec.strings.size();
            std::string bytes;
            // Narrowing to char loses nothing: readRoads replaces everything from 0x80 up with
            // '?', and the names made in SetUp are ASCII.
            for (const char16_t c : r.name) bytes.push_back(static_cast<char>(c));
            spec.strings.push_back(bytes);
        }
        // The bytes of this first build are dropped. It runs for spec.stringOffsets, which the
        // records below need before they can be encoded, so the strings must not change between
        // here and the final build.
        kvdftest::build(spec);
        kvdftest::RegionSpec region;
        // Scaled coordinates run from 0 to at most kGridSpan, so this rectangle holds them with a
        // little room and still fits in 16 bits.
        region.rect = {0, 0, kGridSpan + 10, kGridSpan + 10};
        region.runs = {{0, static_cast<int>(roads.size())}};
        for (std::size_t i = 0; i < roads.size(); ++i) {
            std::vector<std::pair<int, int>> points;
            // The maxima can start at 0 because the town's lowest corner is subtracted from each
            // point, which leaves no negative coordinate.
            kvdftest::Rect rect{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 0, 0};
            for (const CPPOINT& p : roads[i].points) {
                // The integer division drops the fraction: with low.x 1000 and scale 3, x = 1100
                // becomes 33. The scan takes these rounded values too, so the rounding doesn't
                // count as a search error.
                const int x = (p.x - low.x) / scale, y = (p.y - low.y) / scale;
                points.emplace_back(x, y);
                rect = {std::min(rect.minX, x), std::min(rect.minY, y), std::max(rect.maxX, x), std::max(rect.maxY, y)};
            }
            // The element stores the offset of the text in the built file, not its index in
            // spec.strings.
            const std::uint32_t name = roads[i].name.empty() ? 0 : spec.stringOffsets[names[roads[i].name]];
            std::vector<k5test::Element> elements;
            const int segments = static_cast<int>(points.size()) - 1;
            // The object number is the road's place in the list counted from one, so exactly one
            // record per road must be pushed, in list order, for the ids to match.
            ScannedElement scanned{
                data::kPcObjectIdLayout.compose(1, static_cast<int>(i) + 1, kRoadFileIndex), 0, {}, {}};
            // Neighbouring elements share their border point. A road of 8 points has 7 segments
            // and becomes three elements, with points 0-3, 3-6 and 6-7 and point counts 4, 4 and
            // 2.
            for (int first = 0; first < segments; first += kElementSegments) {
                const int last = std::min(segments, first + kElementSegments);
                k5test::Element e;
                e.pointCount = last - first + 1;
                e.name = name;
                // False for the first element only, so this has to be evaluated before the element
                // is pushed.
                e.inheritName = !elements.empty();
                elements.push_back(e);
                scanned.element = static_cast<int>(elements.size()) - 1;
                scanned.points.clear();
                for (int k = first; k <= last; ++k) scanned.points.push_back({points[k].first, points[k].second});
                scanned.name = roads[i].name;
                scan.push_back(scanned);
            }
            // The line is packed once for the whole road; the elements divide it up through their
            // point counts.
            region.records.push_back(k5test::encode(elements, false, 0, k5test::packedLine(points, rect)));
            region.objectRects.push_back(rect);
        }
        spec.regions = {region};
        kvdftest::LayerSpec layer;
        layer.mask = features::kRoadLayerMask;
        layer.codes = {10000};
        layer.nodes = {{1, {0, 0, kGridSpan + 10, kGridSpan + 10}}};
        spec.layers = {layer};
        // The second build, now with regions and layers, gives the bytes that are written and
        // searched.
        registerFile(kvdftest::build(spec), "roads.kvdf");
    }

    /// The corner of the town's box and the scale that brings it into one region.
    std::pair<CPPOINT, int> townFrame() {
        CPPOINT low{std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
        CPPOINT high{std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
        for (const TownRoad& r : roads) {
            for (const CPPOINT& p : r.points) {
                low = {std::min(low.x, p.x), std::min(low.y, p.y)};
                high = {std::max(high.x, p.x), std::max(high.y, p.y)};
            }
        }
        // Rounds up, so that the longer side fits the grid. A side of 150000 gives (150000 +
        // 59999) / 60000 = 3 and a scaled length of 50000. A town that already fits keeps scale 1.
        const int scale = std::max(1, (std::max(high.x - low.x, high.y - low.y) + kGridSpan - 1) / kGridSpan);
        extent = {(high.x - low.x) / scale, (high.y - low.y) / scale};
        return {low, scale};
    }

    void registerFile(const kvdftest::Bytes& bytes, const char* name) {
        const fs::path host = *folder_ / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is registered below.
        std::ofstream(host, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
        data::CPKVDFCache::resetDataIni();
        ASSERT_EQ(features::registerRoadClasses(), S_OK);
        ASSERT_EQ(data::CPKVDFCache::registerDataFile(platform::paths().fromHost(host).c_str(), kRoadFileIndex), S_OK);
        // Takes the scale from the file just registered. The tests' metersToUnits calls depend on
        // it.
        manager->updateMetresPerUnit();
    }

    /// The nearest element by looking at every one.
    const ScannedElement& nearest(int x, int y, double* distance) const {
        // On a tie the earlier element stays, because the comparison is strict. Elements that
        // share a border point often tie, so the tests compare distances and not ids.
        std::size_t best = 0;
        double bestDistance = std::numeric_limits<double>::max();
        for (std::size_t i = 0; i < scan.size(); ++i) {
            const double d = lineDistance(x, y, scan[i].points);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        *distance = bestDistance;
        return scan[best];
    }
    // Null means that the search returned an element which was not written to the file; the tests
    // treat that as a failure.
    const ScannedElement* find(const kernel::SPObjectRef& ref) const {
        for (const ScannedElement& e : scan) {
            if (e.road == ref.id.value && e.element == static_cast<int>(ref.index)) return &e;
        }
        return nullptr;
    }

    // Valid only until destroyObjectCache; registerFile fetches it again after SetUp has destroyed
    // the first cache.
    data::CPObjectCache* manager = nullptr;
    std::vector<TownRoad> roads;
    std::vector<ScannedElement> scan;
    // Size of the town on the scaled grid, not in town units.
    CPPOINT extent{};
    double townMetresPerUnit = 0.0;
};

/// The same roads as the device program reads them: whole roads of the
/// compact family in the road layer of a file of the earlier revision.
class DeviceTownSearch : public TownSearch {
protected:
    // Stores one record and one scan entry per road, without splitting. Names are left empty, so
    // tests on this fixture identify roads by id.
    void writeRoadFile() override {
        // Switched on only now, after SetUp has read the town without it, and kept on while the
        // road file is built, opened and searched.
        device.emplace(kernel::FlavourKind::device);
        const auto [low, scale] = townFrame();
        kvdftest::FileSpec spec = kvdftest::earlySpec();
        spec.unitDenominator = 1000000;
        spec.unitNumerator = static_cast<std::uint32_t>(std::lround(townMetresPerUnit * scale * 1e6));
        spec.featureCodes = {{10000, features::kClassKVDFPDARoad, static_cast<std::uint32_t>(roads.size())}};
        spec.strings = {""};
        kvdftest::RegionSpec region;
        region.rect = {0, 0, kGridSpan + 10, kGridSpan + 10};
        region.runs = {{10000, static_cast<int>(roads.size())}};
        for (std::size_t i = 0; i < roads.size(); ++i) {
            std::vector<std::pair<int, int>> points;
            kvdftest::Rect rect{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 0, 0};
            // Ids follow the device layout here; composed with the other layout they would not be
            // sure to equal those the search returns.
            ScannedElement scanned{
                data::kDeviceObjectIdLayout.compose(1, static_cast<int>(i) + 1, kRoadFileIndex), 0, {}, {}};
            for (const CPPOINT& p : roads[i].points) {
                const int x = (p.x - low.x) / scale, y = (p.y - low.y) / scale;
                points.emplace_back(x, y);
                scanned.points.push_back({x, y});
                rect = {std::min(rect.minX, x), std::min(rect.minY, y), std::max(rect.maxX, x), std::max(rect.maxY, y)};
            }
            scan.push_back(scanned);
            // The earlier revision: the feature-code table index, then the
            // compact road's fields from byte 1 on: the line's offset, the
            // routable attribute byte, no names and no texts, then the line.
            kvdftest::Bytes record = {0, 0, 0, 0, 0x10, 0, 0, 0};
            // The line is appended straight after the eight header bytes, so a change in the
            // header's length means changing this offset as well.
            kvdftest::put16(record, 2, 6);
            kvdftest::append(record, k5test::packedLine(points, rect));
            region.records.push_back(record);
            region.objectRects.push_back(rect);
        }
        spec.regions = {region};
        kvdftest::LayerSpec layer;
        layer.mask = features::kWholeRoadLayerMask;
        layer.codes = {10000};
        layer.nodes = {{1, {0, 0, kGridSpan + 10, kGridSpan + 10}}};
        spec.layers = {layer};
        registerFile(kvdftest::build(spec), "device-roads.kvdf");
    }
    // The files and the cache are closed while the device flavour is still in force, and only then
    // is it lifted.
    void TearDown() override {
        TownSearch::TearDown();
        device.reset();
    }

    // Optional, because the flavour has to start in the middle of SetUp and not when the fixture
    // is constructed.
    std::optional<kernel::ScopedFlavour> device;
};

}  // namespace

TEST_F(TownSearch, NearestRoadAgreesWithTheScanOfEveryElement) {
    // The fixed seed repeats the same points on each run, so a failing pair of coordinates can be
    // reproduced.
    std::mt19937 random(17);
    std::uniform_int_distribution<int> x(-kMargin, extent.x + kMargin), y(-kMargin, extent.y + kMargin);
    int compared = 0;
    for (int i = 0; i < 2000; ++i) {
        const int px = x(random), py = y(random);
        double expected = 0;
        nearest(px, py, &expected);
        kernel::SPObjectRef found;
        CPPOINT onRoad{};
        ASSERT_EQ(features::findNearestRoadElement(px, py, &found, &onRoad, features::kAccessAny), S_OK)
            << px << "," << py;
        // Distances are compared, not elements, since two elements may be equally near. The
        // tolerance grows with distance: at 500 units it is 0.501.
        const ScannedElement* element = find(found);
        ASSERT_NE(element, nullptr) << px << "," << py;
        // Single precision may decide between elements whose distances differ by less than its step.
        EXPECT_NEAR(lineDistance(px, py, element->points), expected, 1e-3 * (1 + expected)) << px << "," << py;
        // The point on the road has whole coordinates. Dropping both fractions moves it by less
        // than the square root of 2, about 1.42, which 1.5 covers.
        EXPECT_NEAR(std::hypot(onRoad.x - px, onRoad.y - py), expected, 1.5) << px << "," << py;
        ++compared;
    }
    EXPECT_EQ(compared, 2000);
}

TEST_F(TownSearch, ReverseGeocoderNamesTheNearestStreet) {
    features::CPAntyGeocoder geocoder;
    std::mt19937 random(23);
    std::uniform_int_distribution<int> x(-kMargin, extent.x + kMargin), y(-kMargin, extent.y + kMargin);
    const double reach = manager->metersToUnits(400.0);
    int compared = 0;
    for (int i = 0; i < 2000; ++i) {
        const int px = x(random), py = y(random);
        double expected = 0;
        const ScannedElement& best = nearest(px, py, &expected);
        // Points with no road within 400 metres are left out, because a road answer is required
        // for the rest.
        if (expected > reach) continue;
        ++compared;
        ASSERT_EQ(geocoder.geocode(px, py, 0, 0, 0), features::kGeocodeRoad) << px << "," << py;
        const base::CPString& street = geocoder.getFoundStreet();
        const std::u16string found = street.getTextPtr() ? street.getTextPtr() : u"";
        if (found == best.name) continue;
        // Another street may win only by a near tie.
        double other = std::numeric_limits<double>::max();
        // Several elements can carry the found name, so the nearest of them counts. If none does,
        // the value stays at the largest double and the check below fails.
        for (const ScannedElement& e : scan) {
            if (e.name == found) other = std::min(other, lineDistance(px, py, e.points));
        }
        EXPECT_NEAR(other, expected, 1e-3 * (1 + expected)) << px << "," << py;
    }
    // Guards against a run in which nearly all points were skipped and little was checked.
    EXPECT_GT(compared, 800) << "most points lie near a street";
}

TEST_F(DeviceTownSearch, NearestWholeRoadAgreesWithTheScanOfEveryRoad) {
    std::mt19937 random(29);
    std::uniform_int_distribution<int> x(-kMargin, extent.x + kMargin), y(-kMargin, extent.y + kMargin);
    for (int i = 0; i < 2000; ++i) {
        const int px = x(random), py = y(random);
        double expected = 0;
        nearest(px, py, &expected);
        // This overload returns the road object itself and no element number, so the lookup below
        // uses element 0.
        CPSmartPtr<features::CPRoad> found;
        CPPOINT onRoad{};
        ASSERT_EQ(features::findNearestRoadElement(px, py, &found, &onRoad, features::kRoadModeAny), S_OK)
            << px << "," << py;
        data::IDObject_t id = 0;
        found->getId(&id);
        const ScannedElement* road = find(kernel::SPObjectRef(id, 0));
        ASSERT_NE(road, nullptr) << px << "," << py;
        EXPECT_NEAR(lineDistance(px, py, road->points), expected, 1e-6 * (1 + expected)) << px << "," << py;
        EXPECT_NEAR(std::hypot(onRoad.x - px, onRoad.y - py), expected, 1.5) << px << "," << py;
    }
}

TEST_F(DeviceTownSearch, ReverseGeocoderAnswersWithTheNearestRoad) {
    features::CPDeviceAntyGeocoder geocoder;
    std::mt19937 random(31);
    std::uniform_int_distribution<int> x(-kMargin, extent.x + kMargin), y(-kMargin, extent.y + kMargin);
    // Both distances are converted to grid units. The search covers a square, so a reach of 30
    // metres along the axes becomes about 42.4 at the corners.
    const double reach = manager->metersToUnits(30.0), onPoint = manager->metersToUnits(5.0);
    int compared = 0;
    for (int i = 0; i < 4000; ++i) {
        const int px = x(random), py = y(random);
        double expected = 0;
        nearest(px, py, &expected);
        const int answer = geocoder.geocode(px, py, 0, 0, 0);
        // Beyond the reach of the search nothing is found, and the position is kept.
        if (expected > reach * std::sqrt(2.0)) {
            EXPECT_NE(answer, features::kGeocodeRoad) << px << "," << py;
            continue;
        }
        // Between 30 and about 42.4 metres the answer depends on the direction of the road, so
        // neither outcome is checked.
        if (expected > reach) continue;  // within the square's corners
        ++compared;
        ASSERT_EQ(answer, features::kGeocodeRoad) << px << "," << py;
        data::IDObject_t id = 0;
        // Refers to the geocode call just made, so it has to be read before the next point.
        geocoder.getResultId(&id);
        const ScannedElement* road = find(kernel::SPObjectRef(id, 0));
        ASSERT_NE(road, nullptr) << px << "," << py;
        const double distance = lineDistance(px, py, road->points);
        // Roads through the small square around the point count as on it.
        if (expected <= onPoint) {
            // With a road within 5 metres, any road crossing the small square may be the answer,
            // even if it isn't the nearest. Its corner lies 5 times the square root of 2, about
            // 7.07 metres, away.
            EXPECT_LE(distance, onPoint * std::sqrt(2.0) + 1e-9) << px << "," << py;
        } else {
            // Outside the small square the answer has to be as near as the nearest road, apart
            // from rounding.
            EXPECT_NEAR(distance, expected, 1e-6 * (1 + expected)) << px << "," << py;
        }
    }
    EXPECT_GT(compared, 200) << "many points lie near a street";
}
