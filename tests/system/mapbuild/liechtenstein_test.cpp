// The real country, built as users build it, against an independent reading
// of the same file by osmium-tool, and its road graph walked between towns.

#include "built_data_file.h"
#include "built_liechtenstein.h"
#include "installed_graph.h"
#include "map_build_run.h"

#include "base/coords/coord_converter.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/proxy_region.h"
#include "data/region_usage.h"
#include "data/road_graph.h"
#include "features/kvdf_regular_road.h"
#include "features/road.h"
#include "features/road_network_classes.h"
#include "features/road_search.h"
#include "features/settlement.h"
#include "geometry/calculator/geom_calculator.h"
#include "manager/writers/objects_w.h"
#include "manager/writers/road_name_w.h"
#include "manager/writers/road_w.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <string>
#include <vector>

using namespace mapbuildtest;

namespace {

/// The sum of the counts that `osmium tags-count` prints for the arguments.
long osmiumCount(const std::string& arguments) {
    const Outcome r = run("osmium tags-count " + arguments);
    if (r.status != 0) return -1;
    long total = 0;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) total += std::stol(line);
    return total;
}

long orZero(long value) { return value < 0 ? 0 : value; }

constexpr int kVolume = 1;  // the map builder's data files are volume 1

/// The built country's data file, opened as the programs open it, with its regions made known by a query over
/// everything.
class Liechtenstein : public BuiltLiechtenstein {
protected:
    void openDataFile() {
        file = openBuiltDataFile(maps() / "liechtenstein.kvdf", kVolume, &objects);
        ASSERT_NE(file, nullptr);
    }
    static void closeDataFile() { closeBuiltDataFiles(); }

    data::CPObjectCache* objects = nullptr;
    data::CPKVDFCache* file = nullptr;
};

/// Visits the id, region and slot of every record that the file holds itself (no ghost) under a class that
/// `wanted` takes; a fatal failure in a visit ends the walk.
template <class Wanted, class Visit>
void forEachRecord(data::CPKVDFCache& file, int volume, Wanted wanted, Visit visit) {
    for (int r = 1; r <= file.getHighestRegionNumber(); ++r) {
        base::CPSmartPtr<data::CPProxyRegion> region = file.getRegionPtr(r);
        if (!region.get()) continue;
        for (int slot = 1; slot <= region->getSlotCount(); ++slot) {
            const data::IDObject_t id = manager::makeObjectId(r, slot, volume);
            if (!wanted(file.classIdOf(id))) continue;
            bool ghost = false;
            if (!region->recordOfSlot(slot, &ghost) || ghost) continue;
            visit(id, r, slot);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

}  // namespace

TEST_F(Liechtenstein, AgreesWithOsmiumTool) {
    const std::string& r = built_->output;
    const std::string file = shellQuoted(pbf_);
    const testsupport::TempFolder& folder = *folder_;

    EXPECT_EQ(reportedOnLine(r, "roads", "roundabout ways"),
              osmiumCount(file + " -t way junction=roundabout junction=circular"));
    // House numbers: every one is written or has a reason.
    EXPECT_EQ(reported(r, "house numbers") + orZero(reported(r, "house number without a street")) +
                  orZero(reported(r, "house number that is no house number")) +
                  orZero(reported(r, "house number on a relation (not placed)")),
              osmiumCount(file + " addr:housenumber"))
        << r;
    // Named streets: distinct names of the ways of every road class.
    const fs::path roads = folder / "roads.osm.pbf";
    ASSERT_EQ(run("osmium tags-filter -O -R " + file +
                  " w/highway=motorway,motorway_link,trunk,trunk_link,primary,primary_link,secondary,"
                  "secondary_link,tertiary,tertiary_link,unclassified,residential,living_street,service,"
                  "pedestrian,track,road,footway,cycleway,path,bridleway,steps w/route=ferry -o " +
                  shellQuoted(roads))
                  .status,
              0);
    const Outcome names = run("osmium tags-count " + shellQuoted(roads) + " -t way 'name=*'");
    EXPECT_EQ(reportedOnLine(r, "roads", "named streets"),
              static_cast<long>(std::count(names.output.begin(), names.output.end(), '\n')));
    // Points of interest of categories that one tag makes, nodes and outlines.
    struct Category {
        const char* tag;
        const char* code;
    };
    for (const Category& c : {Category{"amenity=fuel", "poi 2001"}, Category{"amenity=restaurant", "poi 2101"},
                              Category{"tourism=hotel", "poi 2201"}, Category{"amenity=pharmacy", "poi 2306"},
                              Category{"amenity=school", "poi 2701"}}) {
        EXPECT_EQ(reported(r, c.code), osmiumCount(file + " -t node " + c.tag) + osmiumCount(file + " -t way " + c.tag))
            << c.tag;
    }

    // Every point of interest found is in the data file or skipped with a reason.
    long found = 0;
    for (int code = 2001; code < 3200; ++code) found += orZero(reported(r, "poi " + std::to_string(code)));
    data::CPKVDFCache cache(0);
    const std::u16string path = platform::paths().fromHost(folder / "maps" / "liechtenstein.kvdf");
    ASSERT_EQ(cache.setPath(path.c_str()), base::S_OK);
    ASSERT_EQ(cache.open(), base::S_OK);
    ASSERT_EQ(cache.openAndIndex(), base::S_OK);
    long stored = 0;
    for (int code = 2001; code < 3200; ++code) stored += cache.getFeatureCodeCount(static_cast<std::uint16_t>(code));
    EXPECT_EQ(stored + orZero(reported(r, "position outside the map grid")), found);
    EXPECT_EQ(stored, reported(r, "  poi"));

    // Every house number with a street is an address point of the file, but for those whose address another
    // object close by carries too (a shop and its building): 187 in the source, as measured with osmium-tool (two
    // of them for Schaanerstrasse 27, which a building and two multipolygons carry).
    const long merged = reported(r, "address carried by several objects (merged)");
    EXPECT_EQ(merged, 187) << r;
    EXPECT_EQ(cache.getFeatureCodeCount(4301), reported(r, "house numbers") - merged);
    // Every named street has at least one road name (one per place it runs through).
    EXPECT_GE(cache.getFeatureCodeCount(4201), reportedOnLine(r, "roads", "named streets"));
    // Road pieces by class, bridges and tunnels under codes of their own.
    long roadElements = 0, brunnels = 0;
    for (int code = 1001; code <= 1022; ++code) {
        roadElements += cache.getFeatureCodeCount(static_cast<std::uint16_t>(code));
        brunnels += cache.getFeatureCodeCount(static_cast<std::uint16_t>(code + manager::kBrunnelCodeOffset));
    }
    EXPECT_EQ(roadElements + brunnels, reported(r, "  road"));
    EXPECT_EQ(brunnels, orZero(reported(r, "  bridge piece")) + orZero(reported(r, "  tunnel piece")));
    EXPECT_GT(brunnels, 0);
    base::ignoreResult(cache.close(0), "setup: the checks that follow see what it did");

    // Turn restrictions: each is in the graph or skipped with its reason.
    EXPECT_EQ(osmiumCount(file + " -t relation type=restriction"),
              reported(r, "turn restrictions") + orZero(reported(r, "turn restriction through a way")) +
                  orZero(reported(r, "turn restriction whose roads are missing")) +
                  orZero(reported(r, "turn restriction whose roads do not meet at its node")) +
                  orZero(reported(r, "turn restriction of an unknown kind")))
        << r;
    EXPECT_EQ(
        reported(r, "turn restrictions"),
        reported(r, "  turn restriction") +
            orZero(reported(r, "turn restriction whose roads are not routed ends at its node")) +
            orZero(reported(r, "turn restriction back onto the road piece it comes from (the graph takes none)")) +
            orZero(reported(r, "turn restriction that the road graph refused")))
        << r;
}

namespace {

struct Town {
    std::u16string name;
    std::int32_t x = 0, y = 0;
    bool ownOutline = false;
};

/// The settlements of a registered data file as the settlement reader gives them.
std::vector<Town> settlementsOf(data::CPKVDFCache& file, int volume) {
    std::vector<Town> out;
    data::CPObjectCache* objects = nullptr;
    base::ignoreResult(data::getObjectCache(&objects), "setup: the checks that follow see what it did");
    EXPECT_EQ(features::registerRoadNetworkClasses(), base::S_OK);
    const auto isSettlement = [](std::uint16_t kind) { return kind == manager::kClassSettlementV3; };
    forEachRecord(file, volume, isSettlement, [&](data::IDObject_t id, int r, int slot) {
        base::CPSmartPtr<data::CPObject> object;
        void* answer = nullptr;
        if (base::failed(objects->getObject(&id, &object)) || !object ||
            base::failed(object->queryInterface(features::kClassSettlement, &answer))) {
            ADD_FAILURE() << "settlement in region " << r << " slot " << slot << " does not read";
            return;
        }
        auto* settlement = static_cast<features::CPSettlement*>(answer);
        Town town;
        char16_t name[64] = {};
        if (base::succeeded(settlement->getUnitName(name, 64))) town.name = name;
        geometry::CPPOINT at{};
        EXPECT_EQ(settlement->getPosition(&at), base::S_OK);
        town.x = at.x;
        town.y = at.y;
        int points = 0, rings = 0;
        town.ownOutline = (settlement->getFlags() & features::kSettlementParentOutline) == 0 &&
                          base::succeeded(settlement->getOutlineSize(&points, &rings)) && rings > 0;
        out.push_back(town);
    });
    return out;
}

}  // namespace

// From the junction nearest each town's centre the graph leads, along the
// directions that its links allow, to the other towns.
TEST_F(Liechtenstein, TheRoadGraphLeadsFromVaduzToBalzersAndRuggell) {
    ASSERT_NO_FATAL_FAILURE(openDataFile());
    const std::vector<Town> towns = settlementsOf(*file, kVolume);

    data::CPRoadGraph graph;
    graph.setLogFolder(platform::paths().fromHost(folder_->path()));
    const std::u16string root = platform::paths().fromHost(maps());
    ASSERT_EQ(graph.load(root.c_str(), nullptr), base::S_OK);
    // As the programs start it: with the border nodes and islands the builder found.
    ASSERT_EQ(graph.loadExternalNodes(false, root.c_str()), base::S_OK);
    ASSERT_EQ(graph.loadDisconnectedRoads(false, root.c_str()), base::S_OK);
    const data::IDNodeGlobal_t bound = graph.getNodeBound(kVolume);
    ASSERT_GT(bound, 1000u);

    // The junction nearest a town's centre: a node where three roads meet.
    const auto junctionNear = [&](const std::u16string& name) {
        const auto town = std::find_if(towns.begin(), towns.end(), [&](const Town& t) { return t.name == name; });
        EXPECT_NE(town, towns.end()) << platform::toUtf8(name);
        if (town == towns.end()) return data::kNullNode;
        data::IDNodeGlobal_t best = data::kNullNode;
        double bestDistance = 1e300;
        for (data::IDNodeGlobal_t node = data::makeGraphId(kVolume, 1); node < bound; ++node) {
            std::int32_t x = 0, y = 0;
            if (graph.getLinkCount(node) < 3 || graph.getNodePosition(node, &x, &y) != 0) continue;
            const double d = std::hypot(double(x) - town->x, double(y) - town->y);
            if (d < bestDistance) {
                bestDistance = d;
                best = node;
            }
        }
        return best;
    };
    const data::IDNodeGlobal_t vaduz = junctionNear(u"Vaduz");
    ASSERT_NE(vaduz, data::kNullNode);

    // A breadth-first walk along the links as they may be driven.
    std::vector<bool> seen(bound - data::makeGraphId(kVolume, 0), false);
    std::deque<data::IDNodeGlobal_t> queue{vaduz};
    seen[vaduz - data::makeGraphId(kVolume, 0)] = true;
    while (!queue.empty()) {
        const data::IDNodeGlobal_t node = queue.front();
        queue.pop_front();
        for (int j = 0; j < graph.getLinkCount(node); ++j) {
            const data::IDLinkGlobal_t link = graph.getNodeLink(node, j, data::kAllLevels, nullptr);
            if (link == data::kNullLink) continue;
            const data::IDNodeGlobal_t next = graph.getNextNode(link, node);
            if (next == data::kNullNode || next >= bound || seen[next - data::makeGraphId(kVolume, 0)]) continue;
            seen[next - data::makeGraphId(kVolume, 0)] = true;
            queue.push_back(next);
        }
    }
    EXPECT_GT(std::count(seen.begin(), seen.end(), true), static_cast<long>(bound - data::makeGraphId(kVolume, 0)) / 2)
        << "most of the country is one network";
    for (const char16_t* name : {u"Balzers", u"Ruggell"}) {
        const data::IDNodeGlobal_t node = junctionNear(name);
        ASSERT_NE(node, data::kNullNode);
        EXPECT_TRUE(seen[node - data::makeGraphId(kVolume, 0)]) << platform::toUtf8(name);
    }

    // The islands: the graph lists as disconnected exactly the links that no
    // walk reaches, whichever way their roads may be driven, from Vaduz or
    // from where a road leaves the data (a node whose list names a border
    // node in place of a link).
    std::vector<bool> joined(bound - data::makeGraphId(kVolume, 0), false);
    queue = {vaduz};
    joined[vaduz - data::makeGraphId(kVolume, 0)] = true;
    int borders = 0;
    for (data::IDNodeGlobal_t node = data::makeGraphId(kVolume, 1); node < bound; ++node) {
        for (int j = 0; j < graph.getLinkCount(node); ++j) {
            if (graph.getNodeLink(node, j, data::kAllLevels, nullptr) != data::kNullLink) continue;
            ++borders;
            if (!joined[node - data::makeGraphId(kVolume, 0)]) queue.push_back(node);
            joined[node - data::makeGraphId(kVolume, 0)] = true;
        }
    }
    EXPECT_GT(borders, 10) << "roads leave the country on every side";
    while (!queue.empty()) {
        const data::IDNodeGlobal_t node = queue.front();
        queue.pop_front();
        for (int j = 0; j < graph.getLinkCount(node); ++j) {
            const data::IDLinkGlobal_t link = graph.getNodeLink(node, j, data::kAllLevels, nullptr);
            const data::IDNodeGlobal_t next =
                link == data::kNullLink ? data::kNullNode : graph.getOtherNode(link, node);
            if (next == data::kNullNode || next >= bound || joined[next - data::makeGraphId(kVolume, 0)]) continue;
            joined[next - data::makeGraphId(kVolume, 0)] = true;
            queue.push_back(next);
        }
    }
    int islandLinks = 0, wrong = 0;
    for (data::IDLinkGlobal_t link = data::makeGraphId(kVolume, 1); link < graph.getLinkBound(kVolume); ++link) {
        const data::IDNodeGlobal_t start = graph.getStartNode(link);
        if (start == data::kNullNode || start >= bound) continue;
        const bool island = !joined[start - data::makeGraphId(kVolume, 0)];
        islandLinks += island ? 1 : 0;
        wrong += island != graph.isLinkDisconnected(link) ? 1 : 0;
    }
    EXPECT_GT(islandLinks, 0) << "the country has roads that join no other";
    EXPECT_EQ(wrong, 0) << "of " << islandLinks << " links on islands";

    // No point binds to an island: from the middle of every island road the
    // PC's car search finds a road of the network.
    base::ignoreResult(features::registerRoadClasses(), "setup: the checks that follow see what it did");
    geometry::registerGeometryCalculator();
    const mapbuildtest::InstalledGraph installed(graph);
    int islands = 0;
    for (data::IDLinkGlobal_t link = data::makeGraphId(kVolume, 1); link < graph.getLinkBound(kVolume); ++link) {
        if (!graph.isLinkDisconnected(link) || ++islands % 5 != 0) continue;
        const data::IDNodeGlobal_t a = graph.getStartNode(link), b = graph.getEndNode(link);
        std::int32_t ax = 0, ay = 0, bx = 0, by = 0;
        if (graph.getNodePosition(a, &ax, &ay) != 0 || graph.getNodePosition(b, &bx, &by) != 0) continue;
        kernel::SPObjectRef element;
        ASSERT_EQ(
            features::findNearestRoadElement((ax + bx) / 2, (ay + by) / 2, &element, nullptr, features::kAccessCars),
            base::S_OK);
        data::IDLinkGlobal_t links[4] = {};
        ASSERT_GT(features::getRoadElementLinks(element, links, 4), 0);
        EXPECT_FALSE(graph.isLinkDisconnected(links[0]));
    }
    EXPECT_GT(islands, 0);
    closeDataFile();
}

// Every named area of a settlement kind is a settlement's own outline or is
// skipped with its reason.
TEST_F(Liechtenstein, SettlementAreasAreTheirSettlementsOutlines) {
    const std::string& r = built_->output;
    const std::string source = shellQuoted(pbf_);
    const std::string kinds = " place=city,town,village,hamlet,isolated_dwelling,suburb,quarter,neighbourhood";
    const fs::path areas = *folder_ / "place_areas.osm.pbf";
    ASSERT_EQ(run("osmium tags-filter -O -R " + source + " w/place r/place -o " + shellQuoted(areas)).status, 0);
    const long named = orZero(osmiumCount(shellQuoted(areas) + " -t way" + kinds)) +
                       orZero(osmiumCount(shellQuoted(areas) + " -t relation" + kinds));

    ASSERT_NO_FATAL_FAILURE(openDataFile());
    const std::vector<Town> towns = settlementsOf(*file, kVolume);
    const long own = std::count_if(towns.begin(), towns.end(), [](const Town& t) { return t.ownOutline; });
    closeDataFile();

    // The country draws its places as nodes only: no settlement has an area
    // of its own, and its towns take their communes' outlines.
    EXPECT_EQ(own, 0);
    EXPECT_EQ(own, orZero(reported(r, "settlement own outline"))) << r;
    EXPECT_EQ(named, own + orZero(reported(r, "settlement area without a name or its nodes")) +
                         orZero(reported(r, "settlement outline that crosses itself (not stored)")) +
                         orZero(reported(r, "settlement outline that cannot be stored")) +
                         orZero(reported(r, "settlement area that another of its name stands for")))
        << r;
}

// The passes that share their work among threads write what one thread
// writes: the set built on the machine's threads and the one built on the
// calling thread alone are the same but for what every build makes anew.
TEST_F(Liechtenstein, TheDataSetDoesNotDependOnTheThreads) {
    const testsupport::TempFolder alone;
    const Outcome built = run("WENDAR_THREADS=1 " + std::string(MAPBUILD_PROGRAM) + " " + shellQuoted(pbf_) + " " +
                              shellQuoted(alone.path() / "maps"));
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_EQ(built.output, built_->output) << "the report";
    const Outcome same = run("python3 " + shellQuoted(fs::path(SAME_DATA_SET_SCRIPT)) + " " + shellQuoted(maps()) +
                             " " + shellQuoted(alone.path() / "maps"));
    EXPECT_EQ(same.status, 0) << same.output;
}

// The roads whose names OpenStreetMap marks as not signed read back from the data file with the flag that keeps
// their names off the maps, and no other road has it.
TEST_F(Liechtenstein, RoadsWhoseNamesAreNotSignedAreStoredSo) {
    const fs::path roads = *folder_ / "unsigned_roads.osm.pbf";
    ASSERT_EQ(
        run("osmium tags-filter -O " + shellQuoted(pbf_) + " w/highway w/route=ferry -o " + shellQuoted(roads)).status,
        0);
    const long marked = osmiumCount(shellQuoted(roads) + " -t way noname=yes name:signed=no");
    ASSERT_GT(marked, 0) << "the country has no road whose name is not signed";
    EXPECT_EQ(reported(built_->output, "road whose name is not signed"), marked) << built_->output;

    ASSERT_NO_FATAL_FAILURE(openDataFile());
    ASSERT_EQ(features::registerRoadClasses(), base::S_OK);
    long flagged = 0, read = 0;
    const auto isRoad = [](std::uint16_t kind) {
        return kind == manager::kClassRoadRegular || kind == manager::kClassRoadBrunnelRegular;
    };
    forEachRecord(*file, kVolume, isRoad, [&](data::IDObject_t id, int, int) {
        base::CPSmartPtr<data::CPObject> object;
        if (base::failed(objects->getObject(&id, &object)) || !object) return;
        features::CPRoad* road = features::asRoad(object.get());
        if (!road) return;
        ++read;
        flagged += road->isLabelSuppressed();
    });
    EXPECT_GT(read, 1000);
    // A road cut where its nodes are missing may be stored as several roads, each with the flag.
    EXPECT_GE(flagged, marked);
    EXPECT_LT(flagged, 2 * marked);
    closeDataFile();
}

// A street's line is its name aggregate's roads joined end to end: as long as its roads together, from the first
// road's end to the last one's, built once and handed to every caller alike.
TEST_F(Liechtenstein, AStreetsLinesJoinItsRoadsAndAreBuiltOnce) {
    ASSERT_NO_FATAL_FAILURE(openDataFile());
    ASSERT_EQ(features::registerRoadClasses(), base::S_OK);
    const auto lengthOf = [](const geometry::CPPOINT* p, std::uint32_t n) {
        double length = 0;
        for (std::uint32_t i = 1; i < n; ++i)
            length += std::hypot(double(p[i].x) - p[i - 1].x, double(p[i].y) - p[i - 1].y);
        return length;
    };
    long streets = 0, joined = 0, aulestrasse = 0;
    const auto isRoadName = [](std::uint16_t kind) { return kind == manager::kClassRoadNameRegular; };
    forEachRecord(*file, kVolume, isRoadName, [&](data::IDObject_t id, int, int) {
        base::CPSmartPtr<data::CPObject> object;
        if (base::failed(objects->getObject(&id, &object)) || !object) return;
        auto* name = dynamic_cast<features::CPRoadName*>(object.get());
        if (!name || name->isRouteNumber()) return;
        ++streets;
        const std::vector<geometry::CPPolylineGeometry>* lines = nullptr;
        const std::vector<base::CPArray<std::int32_t>>* namePoints = nullptr;
        ASSERT_EQ(name->getAggregateGeometries(&lines, &namePoints), base::S_OK);
        ASSERT_EQ(lines->size(), static_cast<std::size_t>(name->getComponentCount()));
        ASSERT_EQ(namePoints->size(), lines->size());
        const std::vector<geometry::CPPolylineGeometry>* again = nullptr;
        const std::vector<base::CPArray<std::int32_t>>* againPoints = nullptr;
        ASSERT_EQ(name->getAggregateGeometries(&again, &againPoints), base::S_OK);
        EXPECT_EQ(again, lines);
        EXPECT_EQ(againPoints, namePoints);
        for (int c = 0; c < name->getComponentCount(); ++c) {
            auto* aggregate = dynamic_cast<data::CPAggregate*>(name->getComponent(c).get());
            ASSERT_NE(aggregate, nullptr);
            const geometry::CPPolylineGeometry& line = (*lines)[static_cast<std::size_t>(c)];
            ASSERT_EQ(line.getPointCount(), static_cast<std::uint32_t>(aggregate->getPointCount()));
            double members = 0;
            std::vector<geometry::CPPOINT> ends;
            for (int m = 0; m < aggregate->getMemberCount(); ++m) {
                base::CPSmartPtr<data::CPObject> member = aggregate->getMember(m);
                auto* road = member ? features::asRoad(member.get()) : nullptr;
                ASSERT_NE(road, nullptr);
                auto* shape = dynamic_cast<geometry::CPPolylineGeometry*>(road->getGeometry());
                ASSERT_NE(shape, nullptr);
                members += lengthOf(shape->getPoints(), shape->getPointCount());
                ends.push_back(shape->getPoints()[0]);
                ends.push_back(shape->getPoints()[shape->getPointCount() - 1]);
            }
            EXPECT_NEAR(lengthOf(line.getPoints(), line.getPointCount()), members, 1e-6 * members + 1e-9);
            // The line begins at an end of its first road and ends at an end of its last one.
            const geometry::CPPOINT first = line.getPoints()[0], last = line.getPoints()[line.getPointCount() - 1];
            EXPECT_TRUE(first == ends[0] || first == ends[1]);
            EXPECT_TRUE(last == ends[ends.size() - 2] || last == ends.back());
            joined += aggregate->getMemberCount() > 1;
        }
        char16_t text[256] = {};
        if (name->getName(text, 256) == base::S_OK && std::u16string(text) == u"Äulestrasse")
            aulestrasse += static_cast<long>(lines->size());
    });
    EXPECT_GT(streets, 500);
    EXPECT_GT(joined, 100) << "streets of several roads";
    EXPECT_GT(aulestrasse, 0);
    closeDataFile();
}
