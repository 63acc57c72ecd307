// The areas of the input, checked against the general multipolygon manager of the library that reads the input:
// on small cases of closed ways and relations that decide by their tags, and on a whole country, both make the same
// areas, byte for byte, in the same order, and count the same, whether each is made as it completes or the
// builder makes those of a buffer side by side once the buffer is through.

#include "mapbuild/area_assembly.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <osmium/area/assembler.hpp>
#include <osmium/area/multipolygon_manager.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/relations/manager_util.hpp>
#include <osmium/tags/tags_filter.hpp>
#include <osmium/visitor.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SPMade {
    std::vector<std::string> areas;  // the bytes of each area, in the order made
    osmium::area::area_stats stats;
};

// Reads the input twice, its relations and then everything, as the map builder does, through `manager`.
template <typename TManager>
SPMade assemble(const fs::path& input, TManager& manager) {
    SPMade made;
    osmium::relations::read_relations(osmium::io::File(input.string()), manager);
    using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
    Index index;
    osmium::handler::NodeLocationsForWays<Index> locations(index);
    locations.ignore_errors();
    osmium::io::Reader reader(input.string());
    osmium::apply(reader, locations, manager.handler([&](osmium::memory::Buffer&& buffer) {
        for (const osmium::memory::Item& item : buffer)
            made.areas.emplace_back(reinterpret_cast<const char*>(item.data()), item.padded_size());
    }));
    reader.close();
    made.stats = manager.stats();
    return made;
}

SPMade byTheLibrary(const fs::path& input) {
    osmium::TagsFilter types{false};
    types.add_rule(true, osmium::TagMatcher("type", "multipolygon"));
    types.add_rule(true, osmium::TagMatcher("type", "boundary"));
    osmium::area::MultipolygonManager<osmium::area::Assembler> manager{osmium::area::Assembler::config_type{}, types};
    return assemble(input, manager);
}

SPMade byTheBuilder(const fs::path& input) {
    mapbuild::CPAreaAssembly manager{osmium::area::Assembler::config_type{}};
    return assemble(input, manager);
}

// The builder as the map builder reads with it: what each buffer of the input
// completes is assembled once the buffer has been through, or once
// `buffersTogether` buffers have, all of theirs side by side, and added
// buffer by buffer. The places come in the order of the objects, each within
// its buffer.
SPMade byTheBuilderLater(const fs::path& input, std::size_t buffersTogether = 1) {
    SPMade made;
    mapbuild::CPAreaAssembly manager{osmium::area::Assembler::config_type{}};
    manager.assembleLater(true);
    osmium::relations::read_relations(osmium::io::File(input.string()), manager);
    using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
    Index index;
    osmium::handler::NodeLocationsForWays<Index> locations(index);
    locations.ignore_errors();
    auto& handler = manager.handler([&](osmium::memory::Buffer&& buffer) {
        for (const osmium::memory::Item& item : buffer)
            made.areas.emplace_back(reinterpret_cast<const char*>(item.data()), item.padded_size());
    });
    osmium::io::Reader reader(input.string());
    std::size_t lastPlace = 0;
    const auto placeWithin = [&lastPlace](std::size_t objects) {
        lastPlace = 0;
        return [&lastPlace, objects](std::size_t place) {
            EXPECT_GE(place, lastPlace);
            EXPECT_LE(place, objects);
            lastPlace = place;
        };
    };
    // The buffers of a group waiting to be assembled: their batches and object counts.
    std::vector<std::pair<mapbuild::CPAreaAssembly::CPBatch, std::size_t>> group;
    const auto assembleGroup = [&] {
        std::vector<mapbuild::CPAreaAssembly::CPBatch*> batches;
        for (auto& [batch, objects] : group) batches.push_back(&batch);
        manager.assembleBatches(batches);
        for (auto& [batch, objects] : group) manager.addAssembled(batch, placeWithin(objects));
        group.clear();
    };
    while (osmium::memory::Buffer buffer = reader.read()) {
        std::size_t objects = 0;
        for (osmium::OSMEntity& object : buffer) {
            manager.setPlace(++objects);
            osmium::apply_item(object, locations, handler);
        }
        if (buffersTogether == 1) {
            manager.assembleWaiting(placeWithin(objects));
            continue;
        }
        group.emplace_back(manager.takeWaiting(), objects);
        if (group.size() == buffersTogether) assembleGroup();
    }
    assembleGroup();
    handler.flush();
    reader.close();
    made.stats = manager.stats();
    return made;
}

void expectSame(const SPMade& builder, const SPMade& library) {
    EXPECT_EQ(builder.areas.size(), library.areas.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < std::min(builder.areas.size(), library.areas.size()); ++i)
        if (builder.areas[i] != library.areas[i]) ++differing;
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(builder.stats.from_ways, library.stats.from_ways);
    EXPECT_EQ(builder.stats.from_relations, library.stats.from_relations);
    EXPECT_EQ(builder.stats.open_rings, library.stats.open_rings);
    EXPECT_EQ(builder.stats.intersections, library.stats.intersections);
}

// A square of four corners, closed by its first node, from node `first`.
std::string square(int way, int first, const std::string& tags) {
    std::string osm = " <way id='" + std::to_string(way) + "'>";
    for (int n : {first, first + 1, first + 2, first + 3, first}) osm += "<nd ref='" + std::to_string(n) + "'/>";
    return osm + tags + "</way>\n";
}

std::string tag(const std::string& key, const std::string& value) { return "<tag k='" + key + "' v='" + value + "'/>"; }

}  // namespace

TEST(AreaAssembly, ClosedWaysAndRelationsAreTakenAsTheLibraryTakesThem) {
    testsupport::TempFolder folder;
    std::string osm = "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n";
    for (int n = 1; n <= 64; ++n) {
        const int square = (n - 1) / 4, corner = (n - 1) % 4;
        const double lat = 47.0 + 0.01 * square + (corner == 1 || corner == 2 ? 0.005 : 0);
        const double lon = 9.5 + (corner >= 2 ? 0.005 : 0);
        osm += " <node id='" + std::to_string(n) + "' lat='" + std::to_string(lat) + "' lon='" + std::to_string(lon) +
               "'/>\n";
    }
    osm += square(101, 1, tag("type", "multipolygon") + tag("landuse", "forest"));  // an area of its own
    osm += square(102, 5, tag("type", "boundary") + tag("area", "no"));             // refused by area=no
    osm += square(103, 9, tag("area", "yes") + tag("type", "boundary"));            // taken
    osm += square(104, 13, tag("type", "route") + tag("landuse", "meadow"));        // a type of no area
    osm += square(105, 17, tag("landuse", "meadow"));                               // untyped: not here
    osm += " <way id='106'><nd ref='21'/><nd ref='22'/><nd ref='21'/>" + tag("type", "multipolygon") +
           "</way>\n";  // three nodes, too few
    osm += " <way id='107'><nd ref='25'/><nd ref='26'/><nd ref='27'/><nd ref='28'/>" + tag("type", "multipolygon") +
           "</way>\n";  // not closed
    osm += " <way id='108'><nd ref='29'/><nd ref='30'/><nd ref='99'/><nd ref='31'/><nd ref='29'/>" +
           tag("type", "multipolygon") + "</way>\n";  // a node missing
    osm += square(109, 33, "");
    osm += square(110, 37, "");
    osm += square(111, 41, "");
    osm += square(112, 45, "");
    osm += square(113, 49, "");
    const auto relation = [](int id, const std::string& members, const std::string& tags) {
        return " <relation id='" + std::to_string(id) + "'>" + members + tags + "</relation>\n";
    };
    const auto way = [](int id, const char* role) {
        return "<member type='way' ref='" + std::to_string(id) + "' role='" + role + "'/>";
    };
    osm += relation(201, way(109, "outer"), tag("type", "multipolygon") + tag("landuse", "forest"));
    osm += relation(202, way(110, "outer"), tag("type", "boundary") + tag("boundary", "administrative"));
    osm += relation(203, way(111, "outer"), tag("type", "route"));
    osm += relation(204, "<member type='node' ref='1' role=''/>", tag("type", "multipolygon"));
    osm += relation(205, way(112, "outer") + way(999, "outer"), tag("type", "multipolygon"));  // a way missing
    osm += relation(206, way(113, "outer") + "<member type='node' ref='50' role='label'/>",
                    tag("name", "x") + tag("type", "multipolygon"));
    osm += "</osm>\n";
    std::ofstream(folder / "cases.osm") << osm;

    const SPMade library = byTheLibrary(folder / "cases.osm");
    ASSERT_EQ(library.areas.size(), 5u) << "the cases no longer make the areas they were written for";
    expectSame(byTheBuilder(folder / "cases.osm"), library);
    expectSame(byTheBuilderLater(folder / "cases.osm"), library);
    expectSame(byTheBuilderLater(folder / "cases.osm", 3), library);
}

TEST(AreaAssembly, AWholeCountryGivesTheLibrarysAreas) {
    WENDAR_REQUIRE_REAL_DATA(pbf, "liechtenstein.osm.pbf");
    const SPMade library = byTheLibrary(pbf);
    ASSERT_GT(library.areas.size(), 100u);
    expectSame(byTheBuilder(pbf), library);
    expectSame(byTheBuilderLater(pbf), library);
    expectSame(byTheBuilderLater(pbf, 16), library);
}
