// The sample town built and read back through the feature readers and the
// road graph of the programs, checked against the town's own source file:
// its streets by name, its house numbers where they stand, its one-ways and
// its turn restriction as the graph lets them be driven, and the road each
// program binds a point to.

#include "town_readback.h"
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

using namespace mapbuildtest;

// The check runs in both directions. Names and numbers read from the data file are gathered into
// sets and compared with those of the source, so a missing name fails as surely as an invented
// one. Each name is also followed to its roads and back to itself, and the last part starts from
// the roads instead and tests their geometry against the source ways.
TEST_F(TownReadBack, EveryNamedStreetIsFoundByNameOnItsRoads) {
    std::set<std::u16string> sourceNames, sourceNumbers;
    for (const auto& [id, way] : town_->ways) {
        // Only ways tagged as highways count. A named way of another sort would otherwise put a
        // name into the expected set that no road name object has to carry.
        if (!way.tags.count("highway")) continue;
        if (way.tags.count("name")) sourceNames.insert(platform::fromUtf8(way.tags.at("name")));
        if (way.tags.count("ref")) sourceNumbers.insert(platform::fromUtf8(way.tags.at("ref")));
    }
    // Guards the comparison at the end: two empty sets would be equal, and a source that failed to
    // yield names would pass unnoticed.
    ASSERT_GE(sourceNames.size(), 10u);

    std::set<std::u16string> names, numbers;
    // Street names and route numbers are stored under two record classes but read through the same
    // interface. The loop sorts them by what the object says of itself, and checks that this
    // agrees with the class it was stored under.
    for (std::uint16_t classId : {manager::kClassRoadNameRegular, manager::kClassRouteNumberK3}) {
        for (data::IDObject_t id : objectsOf(classId)) {
            base::CPSmartPtr<data::CPObject> hold;
            auto* name = as<features::CPRoadName>(id, features::kClassRoadName, hold);
            ASSERT_NE(name, nullptr);
            const std::u16string t =
                text([&](char16_t* b, int n) { return name->getName(b, static_cast<unsigned>(n)); });
            EXPECT_EQ(name->isRouteNumber(), classId == manager::kClassRouteNumberK3 ? 1 : 0) << platform::toUtf8(t);
            (name->isRouteNumber() ? numbers : names).insert(t);
            // The name gathers its roads through its components, and each of
            // them refers back to it.
            features::CPObjectArray roads;
            ASSERT_EQ(name->getRoads(roads), base::S_OK);
            EXPECT_GT(roads.getSize(), 0u) << platform::toUtf8(t);
            // The way back differs by kind: a road gives one street name object but a list of
            // route numbers. Both answers go into `refs`, so a single search covers the two cases.
            for (std::uint32_t i = 0; i < roads.getSize(); ++i) {
                void* answer = nullptr;
                ASSERT_EQ(roads[i]->queryInterface(features::kClassRoad, &answer), base::S_OK);
                auto* road = static_cast<features::CPRoad*>(answer);
                features::CPObjectArray refs;
                if (name->isRouteNumber()) {
                    base::ignoreResult(road->getRouteNumbers(refs), "setup: the checks that follow see what it did");
                } else {
                    base::CPSmartPtr<data::CPObject> own;
                    ASSERT_EQ(road->getRoadName(&own), base::S_OK);
                    refs.add(own);
                }
                // The back reference is recognised by object id, not by pointer, so it does not
                // matter whether the road hands out the same object in memory.
                bool found = false;
                for (std::uint32_t k = 0; k < refs.getSize(); ++k) {
                    data::IDObject_t refId = 0;
                    refs[k]->getId(&refId);
                    found = found || refId == id;
                }
                EXPECT_TRUE(found) << platform::toUtf8(t);
            }
        }
    }
    EXPECT_EQ(names, sourceNames);
    EXPECT_EQ(numbers, sourceNumbers);

    // Every road element that has a name lies on a source way of that name.
    int named = 0;
    for (data::IDObject_t id : objectsOf(roadClasses())) {
        base::CPSmartPtr<data::CPObject> hold;
        auto* road = as<features::CPRoad>(id, features::kClassRoad, hold);
        ASSERT_NE(road, nullptr);
        base::CPSmartPtr<data::CPObject> nameObject;
        // A failing getRoadName is taken to mean that the road has no street name and is not an
        // error here. The count in `named` keeps this from hiding a file in which the call fails
        // for all roads.
        if (base::failed(road->getRoadName(&nameObject))) continue;  // a road without a name, or with numbers only
        void* nameInterface = nullptr;
        ASSERT_EQ(nameObject->queryInterface(features::kClassRoadName, &nameInterface), base::S_OK);
        auto* name = static_cast<features::CPRoadName*>(nameInterface);
        const std::string utf8 =
            platform::toUtf8(text([&](char16_t* b, int n) { return name->getName(b, static_cast<unsigned>(n)); }));
        const std::vector<Geo> points = roadPoints(*road);
        ASSERT_GE(points.size(), 2u);
        // Several ways can share a name, so one fitting way is enough, but both ends must lie on
        // that same way. A piece whose first point is on one way of the name and whose last point
        // is only on another does not pass.
        bool found = false;
        for (const auto& [wid, way] : town_->ways) {
            if (!way.tags.count("name") || way.tags.at("name") != utf8) continue;
            found = found || (onWay(*town_, way, points.front()) && onWay(*town_, way, points.back()));
        }
        EXPECT_TRUE(found) << utf8;
        ++named;
    }
    EXPECT_GT(named, 20);
}

TEST_F(TownReadBack, NumberedRoadsListTheirNumbersAndNameThemselvesByThem) {
    // Each numbered road piece lists the numbers of its source way, the
    // first among them too; one without a street name is called by them.
    std::map<std::u16string, std::set<std::string>> namesByNumber;  // ref -> texts of the roads carrying it
    for (data::IDObject_t id : objectsOf(roadClasses())) {
        base::CPSmartPtr<data::CPObject> hold;
        auto* road = as<features::CPRoad>(id, features::kClassRoad, hold);
        ASSERT_NE(road, nullptr);
        features::CPObjectArray list;
        // Unlike getRoadName, which may fail for a road without a name, this call must succeed for
        // a road without numbers too and leave the list empty.
        ASSERT_EQ(road->getRouteNumbers(list), base::S_OK);
        if (list.getSize() == 0) continue;
        ASSERT_EQ(list.getSize(), 1) << "every numbered road of the town has one number";
        const std::u16string number =
            text([&](char16_t* b, int n) { return list.getAt(0)->getName(b, static_cast<unsigned>(n)); });
        // The pieces of one road collapse into a single entry because the texts form a set. If one
        // piece out of ten gave another text, the set for its number would hold two entries and
        // the comparison with the source would fail.
        namesByNumber[number].insert(
            platform::toUtf8(text([&](char16_t* b, int n) { return road->getName(b, static_cast<unsigned>(n)); })));
    }
    std::map<std::u16string, std::set<std::string>> expected;
    for (const auto& [id, way] : town_->ways) {
        if (!way.tags.count("highway") || !way.tags.count("ref")) continue;
        const std::string& ref = way.tags.at("ref");
        // A street name takes precedence over the number. A way with ref S8 and no name is
        // expected as "Droga Nr S8", while a way with both tags is expected under its street name.
        // A number carried by named and unnamed ways therefore expects several texts.
        expected[platform::fromUtf8(ref)].insert(way.tags.count("name") ? way.tags.at("name") : "Droga Nr " + ref);
    }
    EXPECT_EQ(namesByNumber, expected);
    // Makes sure that the source really holds a numbered road without a name, so the fallback text
    // is exercised. The indexing adds an empty set if S8 is absent, which fails this line; it has
    // to come after the comparison of the maps, which that extra entry would upset.
    EXPECT_EQ(expected[u"S8"], std::set<std::string>{"Droga Nr S8"});
}

// Starts from the source ways tagged as bridges, finds the stored pieces that lie on each, and
// checks them from three sides: as a road with name and code, as a bridge with its part, and as a
// link of the road graph.
TEST_F(TownReadBack, TheBridgeReadsBackAsABridgeOfItsRoadAndIsDriven) {
    const std::u16string root = platform::paths().fromHost(maps());
    data::CPRoadGraph graph;
    graph.setLogFolder(platform::paths().fromHost(folder_->path()));
    ASSERT_EQ(graph.load(root.c_str(), nullptr), base::S_OK);
    int bridges = 0;
    for (const auto& [wid, way] : town_->ways) {
        if (!way.tags.count("highway") || !way.tags.count("bridge")) continue;
        // This is the code a plain road of the same highway value has. The stored bridge must
        // carry it raised by kBrunnelCodeOffset and give back the plain value through its bridge
        // interface, so both forms are checked against this one number.
        const std::uint16_t code =
            mapbuild::featureCodeOf(mapbuild::FeatureKind::road, "highway", way.tags.at("highway"));
        int pieces = 0;
        for (data::IDObject_t id : objectsOf(manager::kClassRoadBrunnelRegular)) {
            base::CPSmartPtr<data::CPObject> hold;
            auto* road = as<features::CPRoad>(id, features::kClassRoad, hold);
            ASSERT_NE(road, nullptr);
            const std::vector<Geo> points = roadPoints(*road);
            // The record class is shared with tunnels and with other bridges, so a piece is
            // matched to the way by its two ends. Pieces lying elsewhere are passed over, and
            // `pieces` shows afterwards that at least one did match.
            if (!onWay(*town_, way, points.front()) || !onWay(*town_, way, points.back())) continue;
            ++pieces;
            EXPECT_EQ(hold->getFeatureCode(), code + manager::kBrunnelCodeOffset);
            EXPECT_EQ(
                platform::toUtf8(text([&](char16_t* b, int n) { return road->getName(b, static_cast<unsigned>(n)); })),
                way.tags.at("name"));
            features::CPRoadBrunnel* bridge = features::asRoadBrunnel(hold.get());
            ASSERT_NE(bridge, nullptr);
            EXPECT_EQ(bridge->getFeatureCodeMinus10300(), code) << "drawn as its road";
            const features::CPBrunnelParts* parts = nullptr;
            ASSERT_EQ(bridge->getParts(&parts), base::S_OK);
            ASSERT_EQ(parts->size(), 1u);
            EXPECT_EQ(parts->front().kind, manager::kBrunnelBridge);
            // The single part spans the whole piece, so it has as many points as the road itself.
            EXPECT_EQ(parts->front().polyline->getPointCount(), points.size());
            EXPECT_NE(graph.getFirstLink(id), data::kNullLink) << "the bridge is driven";
        }
        EXPECT_GT(pieces, 0) << "way " << wid;
        ++bridges;
    }
    EXPECT_EQ(bridges, 1);
}

// The routing-level road of the bridge carries each of its elements as one bridge part over the element's own
// points, which the PC map draws above the roads below; no other road has parts.
TEST_F(TownReadBack, TheBridgeIsAPartOfItsRoutingLevelRoad) {
    // Keeps the last bridge way visited, which is enough while the town has one bridge. With a
    // second one, the elements of the other would be expected below to have no part, and the test
    // would have to hold a set of ways instead.
    const SourceWay* bridgeWay = nullptr;
    for (const auto& [wid, way] : town_->ways)
        if (way.tags.count("highway") && way.tags.count("bridge")) bridgeWay = &way;
    ASSERT_NE(bridgeWay, nullptr);
    int bridgeElements = 0, roads = 0;
    for (data::IDObject_t id : objectsOf(features::kClassK5FCRoad)) {
        base::CPSmartPtr<data::CPObject> hold;
        ASSERT_EQ(objects_->getObject(&id, &hold), base::S_OK);
        features::CPK5FCRoadImpl* road = features::asK5FCRoad(hold.get());
        ASSERT_NE(road, nullptr);
        ++roads;
        geometry::CPPolylineGeometry* line = road->getPolyline();
        ASSERT_NE(line, nullptr);
        for (int e = 0; e < road->getElementCount(); ++e) {
            // Both indexes are inclusive and refer to the point array of the whole road. With
            // first 3 and last 5 the element has the points 3, 4 and 5, which is why the
            // comparison of the part copies up to `points + last + 1`.
            int first = 0, last = 0;
            ASSERT_EQ(road->getElementPointRange(e, &first, &last), base::S_OK);
            const geometry::CPPOINT* points = line->getPoints();
            const bool onBridge = onWay(*town_, *bridgeWay, geo(points[first].x, points[first].y)) &&
                                  onWay(*town_, *bridgeWay, geo(points[last].x, points[last].y));
            // Checks the absence of parts as well as their presence. It stops the test on a
            // mismatch because the code below uses the element's first part index, which needs a
            // part to refer to.
            ASSERT_EQ(road->getElementPartCount(e), onBridge ? 1 : 0) << "element " << e;
            if (!onBridge) continue;
            ++bridgeElements;
            const std::vector<features::SPFCRoadPart>* parts = nullptr;
            road->getPartGeometries(&parts);
            ASSERT_NE(parts, nullptr);
            // The parts of all elements sit in one list held by the road, and the element's record
            // tells where its own begin. Indexing with the element number would pick the wrong
            // part as soon as an earlier element has none.
            const features::SPFCRoadPart& part =
                (*parts)[static_cast<std::size_t>(road->getElementRecord(e)->firstPartIndex)];
            EXPECT_EQ(part.kind, manager::kBrunnelBridge);
            EXPECT_EQ(part.points, std::vector<geometry::CPPOINT>(points + first, points + last + 1));
        }
    }
    EXPECT_GT(roads, 1);
    EXPECT_GT(bridgeElements, 0);
}

// Reads all stored address points first, then looks up each address of the source among them by
// street and number. Position and road binding are checked only on the match, so a failure names
// the address concerned.
TEST_F(TownReadBack, EveryHouseNumberStandsAtItsPositionBoundToItsStreet) {
    struct Address {
        // `street` is the text kept in the point itself, while `roadName` below is reached through
        // the road the point is bound to. They are held apart so that a correct text cannot hide a
        // wrong binding.
        std::u16string street, number;
        Geo at;
        std::u16string roadName;
    };
    std::vector<Address> stored;
    for (data::IDObject_t id : objectsOf(manager::kClassAddressPointRegular)) {
        base::CPSmartPtr<data::CPObject> hold;
        auto* point = as<features::CPAddressPoint>(id, features::kClassAddressPoint, hold);
        ASSERT_NE(point, nullptr);
        Address a;
        a.number = text([&](char16_t* b, int n) { return point->getHouseNumber(b, n); });
        a.street = text([&](char16_t* b, int n) { return point->getStoredStreetName(b, n); });
        geometry::CPPOINT p;
        ASSERT_EQ(point->getPosition(&p), base::S_OK);
        a.at = geo(p.x, p.y);
        base::CPSmartPtr<data::CPObject> roadHold;
        // Nothing is asserted on this path. If the road, its name object or the name interface
        // cannot be had, `roadName` stays empty and the comparison with the source street reports
        // it later, together with the address.
        if (auto* road = as<features::CPRoad>(point->getRoadId(), features::kClassRoad, roadHold)) {
            base::CPSmartPtr<data::CPObject> name;
            void* nameInterface = nullptr;
            if (base::succeeded(road->getRoadName(&name)) && name &&
                base::succeeded(name->queryInterface(features::kClassRoadName, &nameInterface))) {
                auto* n = static_cast<features::CPRoadName*>(nameInterface);
                a.roadName = text([&](char16_t* b, int size) { return n->getName(b, static_cast<unsigned>(size)); });
            }
        }
        stored.push_back(a);
    }

    int checked = 0;
    for (const auto& [id, tags] : town_->nodeTags) {
        // Nodes without a house number are no addresses. Those that have one must also have a
        // street tag, since the next lines read it with at().
        if (!tags.count("addr:housenumber")) continue;
        const std::u16string street = platform::fromUtf8(tags.at("addr:street"));
        const std::u16string number = platform::fromUtf8(tags.at("addr:housenumber"));
        const Address* match = nullptr;
        for (const Address& a : stored)
            if (a.street == street && a.number == number) match = &a;
        ASSERT_NE(match, nullptr) << tags.at("addr:street") << " " << tags.at("addr:housenumber");
        EXPECT_LT(metresApart(town_->nodes.at(id), match->at), kStoredPointTolerance)
            << tags.at("addr:street") << " " << tags.at("addr:housenumber");
        EXPECT_EQ(match->roadName, street) << "the point is bound to a road of its street";
        ++checked;
    }
    // The loop shows that the source addresses are stored, and the equal sizes then leave no room
    // for extra points, provided that no pair of street and number occurs twice. A change to the
    // addresses of the town has to change both numbers.
    EXPECT_EQ(checked, 366);
    EXPECT_EQ(stored.size(), 366u);
}

namespace {

/// One road element with its link, read through the graph.
struct RoutedRoad {
    data::IDObject_t id;
    // The feature code as stored. For a bridge piece it includes kBrunnelCodeOffset, so it does
    // not equal the plain code worked out from the highway tag of its way.
    std::uint16_t code;
    std::vector<Geo> points;
    // The first link of the piece; pieces without a link are not collected, so this is not
    // kNullLink.
    data::IDLinkGlobal_t link;
};

}  // namespace

// Works in three steps: it collects the pieces that have a link in the graph, tests the one-way
// ways on those links in both directions, and then follows each turn restriction through its node.
// Source ways are tied to pieces, and graph nodes to source nodes, by position alone.
TEST_F(TownReadBack, OneWaysAndTheTurnRestrictionAreDrivenAsTheTownSays) {
    const std::u16string root = platform::paths().fromHost(maps());
    data::CPRoadGraph graph;
    graph.setLogFolder(platform::paths().fromHost(folder_->path()));
    ASSERT_EQ(graph.load(root.c_str(), nullptr), base::S_OK);

    std::vector<RoutedRoad> roads;
    for (data::IDObject_t id : objectsOf(roadClasses())) {
        base::CPSmartPtr<data::CPObject> hold;
        auto* road = as<features::CPRoad>(id, features::kClassRoad, hold);
        ASSERT_NE(road, nullptr);
        const data::IDLinkGlobal_t link = graph.getFirstLink(id);
        if (link == data::kNullLink) continue;
        // The link belongs to the routing-level road over the piece.
        EXPECT_EQ(file_->classIdOf(graph.getRoad(link)), manager::kClassFCRoadK5);
        roads.push_back({id, hold->getFeatureCode(), roadPoints(*road), link});
    }
    ASSERT_GT(roads.size(), 30u);
    // Node positions come in the same grid units as road points, so they go through the same
    // conversion and can be compared with road ends and source nodes in metres.
    const auto nodeAt = [&](data::IDNodeGlobal_t node) {
        std::int32_t x = 0, y = 0;
        base::ignoreResult(graph.getNodePosition(node, &x, &y), "setup: the checks that follow see what it did");
        return geo(x, y);
    };

    // Each one-way way: every element on it is open along the way and closed
    // against it. The way's direction at the element's first point decides.
    int oneWays = 0;
    for (const auto& [wid, way] : town_->ways) {
        // A roundabout is one-way by its junction tag alone and needs no oneway tag. For other
        // ways only the value "yes" counts.
        const bool roundabout = way.tags.count("junction") && way.tags.at("junction") == "roundabout";
        if (!way.tags.count("highway") || !(roundabout || (way.tags.count("oneway") && way.tags.at("oneway") == "yes")))
            continue;
        ++oneWays;
        const std::uint16_t code =
            mapbuild::featureCodeOf(mapbuild::FeatureKind::road, "highway", way.tags.at("highway"));
        const std::vector<Geo> line = town_->line(way);
        int elements = 0;
        for (const RoutedRoad& r : roads) {
            // The ends alone are not enough, because another road may leave the way and join it
            // again; the code and a point from the middle rule out most such pieces. With five
            // points the middle is index 2, but with two points it is index 1, the last point
            // again, so there it adds nothing.
            if (r.code != code || !onWay(*town_, way, r.points.front()) || !onWay(*town_, way, r.points.back()) ||
                !onWay(*town_, way, r.points[r.points.size() / 2]))
                continue;
            // The way's direction at the road's first point against the road's.
            std::size_t i = 0;
            while (i + 1 < line.size() && metresApart(line[i], r.points[0]) >= kStoredPointTolerance) ++i;
            // The direction is taken from the way's segment after the matched node, so that node
            // must not be the last one. On a way that closes on itself the shared node is matched
            // at index 0, which does have a segment after it.
            ASSERT_LT(i + 1, line.size());
            const double wayX = line[i + 1].lon - line[i].lon, wayY = line[i + 1].lat - line[i].lat;
            const double roadX = r.points[1].lon - r.points[0].lon, roadY = r.points[1].lat - r.points[0].lat;
            // The sign of the dot product tells whether the two run the same way. A way step of
            // (2, 1) gives 5 with a road step of (2, 1) and -5 with (-2, -1). The values are
            // degrees, not metres, but only the sign is used.
            const bool alongRoad = wayX * roadX + wayY * roadY > 0;
            const data::IDNodeGlobal_t start = graph.getStartNode(r.link), end = graph.getEndNode(r.link);
            const bool startsAtFirst = metresApart(nodeAt(start), r.points.front()) < kStoredPointTolerance;
            // Two reversals cancel out. If the way follows the road's points and the link starts
            // at the first point, traffic enters at the link's start; if both are the other way
            // round, it is again the start. When only one of them is reversed, traffic enters at
            // the link's end.
            const data::IDNodeGlobal_t entry = alongRoad == startsAtFirst ? start : end;
            const data::IDNodeGlobal_t exit = entry == start ? end : start;
            EXPECT_EQ(graph.getNextNode(r.link, entry), exit) << way.tags.at("highway");
            // getNextNode gives the far node when the link can be driven from the given one, and
            // kNullNode when it is closed from there. The line above tests the open direction,
            // this one the closed.
            EXPECT_EQ(graph.getNextNode(r.link, exit), data::kNullNode) << way.tags.at("highway");
            ++elements;
        }
        EXPECT_GT(elements, 0) << "way " << wid;
    }
    EXPECT_GE(oneWays, 8);

    // The road piece of a way that ends at a node.
    const auto roadOf = [&](long wayId, const Geo& at) {
        // Both ends must lie on the way and one of them at the given node. If the way runs on
        // through the node, two pieces fit and the first in the order of `roads` is returned.
        const SourceWay& way = town_->ways.at(wayId);
        for (const RoutedRoad& r : roads)
            if (onWay(*town_, way, r.points.front()) && onWay(*town_, way, r.points.back()) &&
                (metresApart(r.points.front(), at) < kStoredPointTolerance ||
                 metresApart(r.points.back(), at) < kStoredPointTolerance))
                return r.id;
        return data::kNullObjectId;
    };
    // The road piece that a link, or a copy of it, stands for: of the pieces
    // on the link's routing-level road, the one between the link's ends.
    const auto pieceOf = [&](data::IDLinkGlobal_t link) {
        // The ends are compared in both orders because a link may run against the points of its
        // piece. The test for the same routing-level road keeps apart different roads that join
        // the same two crossings.
        const Geo a = nodeAt(graph.getStartNode(link)), b = nodeAt(graph.getEndNode(link));
        const auto near = [](const Geo& p, const Geo& q) { return metresApart(p, q) < kStoredPointTolerance; };
        for (const RoutedRoad& r : roads)
            if (graph.getRoad(r.link) == graph.getRoad(link) &&
                ((near(r.points.front(), a) && near(r.points.back(), b)) ||
                 (near(r.points.front(), b) && near(r.points.back(), a))))
                return r.id;
        return data::kNullObjectId;
    };
    // The roads that can be taken after arriving at a node along a road, by
    // its link or by any copy of it that the restrictions made.
    const auto exitsAfter = [&](data::IDObject_t arrivalRoad, const Geo& at, int& arrivals) {
        // Tries each link of the arrival road in both directions, keeps the drives that end at the
        // given place, and collects the pieces that can be driven on from there. Links are turned
        // back into pieces, so a copy and its original count as one exit.
        std::set<data::IDObject_t> exits;
        std::vector<data::IDLinkGlobal_t> links;
        for (const RoutedRoad& r : roads)
            if (r.id == arrivalRoad) links.push_back(r.link);
        for (int k = 0; k < graph.countObjectLinks(arrivalRoad); ++k)
            links.push_back(graph.getObjectLink(arrivalRoad, k));
        for (data::IDLinkGlobal_t link : links) {
            for (data::IDNodeGlobal_t a : {graph.getStartNode(link), graph.getEndNode(link)}) {
                const data::IDNodeGlobal_t b = graph.getNextNode(link, a);
                // The arrival node is recognised by its position, not its id, so separate graph
                // nodes at the same place all count. A direction closed to traffic gives kNullNode
                // and is left out.
                if (b == data::kNullNode || metresApart(nodeAt(b), at) >= kStoredPointTolerance) continue;
                // Counted for the caller, who could not otherwise tell a road with no way on from
                // one that does not reach the node at all.
                ++arrivals;
                for (int j = 0; j < graph.getLinkCount(b); ++j) {
                    const data::IDLinkGlobal_t next = graph.getNodeLink(b, j, data::kAllLevels, nullptr);
                    // Turning back on the very link of arrival is not an exit.
                    if (next == data::kNullLink || next == link) continue;
                    if (graph.getNextNode(next, b) != data::kNullNode) exits.insert(pieceOf(next));
                }
            }
        }
        return exits;
    };

    // Each turn restriction as the graph drives it: arriving at its node along
    // the "from" way, a banned turn leads nowhere while the other turns stay
    // open (and the banned road is open from elsewhere); an only-allowed turn
    // is the one way on.
    int restrictions = 0;
    for (const SourceRelation& restriction : town_->relations) {
        if (!restriction.tags.count("type") || restriction.tags.at("type") != "restriction") continue;
        ++restrictions;
        const std::string kind = restriction.tags.at("restriction");
        long from = 0, to = 0, via = 0;
        // The conditional picks the variable to assign to. Any role other than "from" and "to"
        // lands in `via`, which is then looked up as a node, so a restriction that goes via a way
        // does not fit here.
        for (const auto& m : restriction.members) (m.role == "from" ? from : m.role == "to" ? to : via) = m.ref;
        const Geo viaAt = town_->nodes.at(via);
        const data::IDObject_t fromRoad = roadOf(from, viaAt), toRoad = roadOf(to, viaAt);
        ASSERT_NE(fromRoad, data::kNullObjectId) << kind;
        ASSERT_NE(toRoad, data::kNullObjectId) << kind;
        EXPECT_GT(graph.countObjectLinks(fromRoad), 0) << kind << ": made of copies of its first road's link";
        int arrivals = 0;
        const std::set<data::IDObject_t> afterFrom = exitsAfter(fromRoad, viaAt, arrivals);
        EXPECT_GT(arrivals, 0) << kind;
        // Finding the prefix at position 0 separates the two families: "only_straight_on" gives 0,
        // while "no_left_turn" gives npos and goes on to the checks for a ban.
        if (kind.rfind("only_", 0) == 0) {
            // The whole set is compared, so a second exit fails the test just as a missing one
            // does.
            EXPECT_EQ(afterFrom, std::set<data::IDObject_t>{toRoad}) << kind;
            continue;
        }
        EXPECT_EQ(afterFrom.count(toRoad), 0u) << kind << ": the banned turn is driven";
        EXPECT_FALSE(afterFrom.empty()) << kind << ": the other turns are closed too";
        bool toReachable = false;
        // Shows that the ban belongs to the turn and not to the road: some third road must still
        // lead into the banned one. Without this, a graph that had lost the road altogether would
        // pass the check above.
        for (const RoutedRoad& r : roads) {
            if (r.id == fromRoad || r.id == toRoad) continue;
            int others = 0;
            toReachable = toReachable || exitsAfter(r.id, viaAt, others).count(toRoad) != 0;
        }
        EXPECT_TRUE(toReachable) << kind << ": the road after the ban is open from the other roads";
    }
    EXPECT_EQ(restrictions, 2);
}

// Random points of the town, bound as each program binds them: the PC to an
// element of a routing-level road, the device to a whole road piece. Both
// must find the nearest road that a scan over every piece finds, and reach
// the road graph from it.
TEST_F(TownReadBack, BothProgramsBindEveryPointToTheNearestRoadAndItsLink) {
    geometry::registerGeometryCalculator();
    data::CPRoadGraph graph;
    graph.setLogFolder(platform::paths().fromHost(folder_->path()));
    ASSERT_EQ(graph.load(platform::paths().fromHost(maps()).c_str(), nullptr), base::S_OK);
    // Declared after `graph` and so destroyed before it; the order of the two must stay. The later
    // calls of getRoadElementLinks are not handed a graph themselves.
    const InstalledGraph installed(graph);

    std::vector<geometry::CPPolylineGeometry> lines;
    // Starts inside out, with the largest value as minimum and the smallest as maximum, so that
    // the bounds of the first road replace all four sides.
    geometry::SPMinMaxRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (data::IDObject_t id : objectsOf(roadClasses())) {
        base::CPSmartPtr<data::CPObject> hold;
        auto* road = as<features::CPRoad>(id, features::kClassRoad, hold);
        ASSERT_NE(road, nullptr);
        ASSERT_NE(road->getPolyline(), nullptr);
        // The line is copied into the vector because `hold` lets go of the road at the end of each
        // pass.
        lines.push_back(*road->getPolyline());
        const geometry::SPMinMaxRect b = features::lineBounds(lines.back());
        box = {std::min(box.minX, b.minX), std::min(box.minY, b.minY), std::max(box.maxX, b.maxX),
               std::max(box.maxY, b.maxY)};
    }
    ASSERT_GT(lines.size(), 30u);
    const auto distanceTo = [](int x, int y, const geometry::CPPolylineGeometry& line) {
        double d = -1;
        EXPECT_EQ(geometry::pointDistance(geometry::CPPointGeometry(x, y), line, &d), base::S_OK);
        return d;
    };
    // The fixed seed repeats the same points on each run with a given standard library, and the
    // trace in the loop prints the point of a failure.
    std::mt19937 random(17);
    std::uniform_int_distribution<int> xs(box.minX, box.maxX), ys(box.minY, box.maxY);
    int linked = 0;
    for (int i = 0; i < 300; ++i) {
        const int x = xs(random), y = ys(random);
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        // The reference answer is a plain scan over all pieces, driven or not. Only the searches
        // that accept any road may therefore be compared with it.
        double best = 1e300;
        for (const auto& line : lines) best = std::min(best, distanceTo(x, y, line));
        {
            const kernel::ScopedFlavour pc(kernel::FlavourKind::pc);
            kernel::SPObjectRef element;
            geometry::CPPOINT point{};
            ASSERT_EQ(features::findNearestRoadElement(x, y, &element, &point, features::kAccessAny), base::S_OK);
            base::CPSmartPtr<data::CPObject> hold;
            data::IDObject_t id = element.id;
            ASSERT_EQ(objects_->getObject(&id, &hold), base::S_OK);
            features::CPFCRoad* road = features::asFCRoad(hold.get());
            ASSERT_NE(road, nullptr);
            geometry::CPPolylineGeometry piece;
            ASSERT_EQ(road->getElementPolyline(static_cast<int>(element.index), &piece), base::S_OK);
            // Measured to the single element, not to the whole road, so a right road with a wrong
            // element index fails. The tolerance grows with the distance but has a floor: 0.000001
            // for a distance of 0.2, and 0.005 for one of 5000.
            EXPECT_NEAR(distanceTo(x, y, piece), best, 1e-6 * std::max(1.0, best));
            EXPECT_NEAR(std::hypot(point.x - x, point.y - y), best, 1.5) << "the point on the road";
            data::IDLinkGlobal_t links[4] = {};
            // The nearest road of any sort may be one that is not driven, so a missing link is no
            // failure here. The hits are counted and judged together after the loop.
            if (features::getRoadElementLinks(element, links, 4) > 0) ++linked;
        }
        {
            const kernel::ScopedFlavour device(kernel::FlavourKind::device);
            base::CPSmartPtr<features::CPRoad> road;
            geometry::CPPOINT point{};
            ASSERT_EQ(features::findNearestRoadElement(x, y, &road, &point, features::kRoadModeAny), base::S_OK);
            ASSERT_TRUE(road);
            EXPECT_NEAR(distanceTo(x, y, *road->getPolyline()), best, 1e-6 * std::max(1.0, best));
            // A road the car may drive is one the graph carries.
            ASSERT_EQ(features::findNearestRoadElement(x, y, &road, &point, features::kRoadModeOpen), base::S_OK);
            // `road` now holds the result of the second search, for open roads only. That road may
            // lie farther away than the nearest one, so its distance is not compared with `best`;
            // what counts is that the graph has a link for it.
            data::IDObject_t id = data::kNullObjectId;
            road->getId(&id);
            EXPECT_NE(graph.getFirstLink(id), data::kNullLink);
        }
        // The PC's car search finds a driven element too.
        const kernel::ScopedFlavour pc(kernel::FlavourKind::pc);
        kernel::SPObjectRef element;
        ASSERT_EQ(features::findNearestRoadElement(x, y, &element, nullptr, features::kAccessCars), base::S_OK);
        data::IDLinkGlobal_t links[4] = {};
        // Here a link is required, not just counted, because the search was limited to roads for
        // cars.
        EXPECT_GT(features::getRoadElementLinks(element, links, 4), 0);
    }
    EXPECT_GT(linked, 200) << "most nearest roads are driven";
}

// Each element of a routing-level road carries the way kind of the way it
// comes from: a piece of the roundabout's ring, a slip road, a plain road.
TEST_F(TownReadBack, RoutingLevelElementsCarryTheKindOfTheirWay) {
    // Counts the elements by expected kind. The check on each element would also pass in a file
    // without any ring or slip road, so the minimum counts at the end make sure that each kind did
    // occur.
    std::map<int, int> kinds;
    for (data::IDObject_t id : objectsOf(manager::kClassFCRoadK5)) {
        base::CPSmartPtr<data::CPObject> hold;
        // getObject takes the address of the id, so it is given a copy and `id` stays as it was
        // for the failure message below.
        data::IDObject_t fetched = id;
        ASSERT_EQ(objects_->getObject(&fetched, &hold), base::S_OK);
        features::CPFCRoad* road = features::asFCRoad(hold.get());
        ASSERT_NE(road, nullptr);
        for (int e = 0; e < road->getElementCount(); ++e) {
            geometry::CPPolylineGeometry line;
            ASSERT_EQ(road->getElementPolyline(e, &line), base::S_OK);
            const geometry::CPPOINT* p = line.getPoints();
            const std::size_t n = line.getPointCount();
            // The source way is found by the first, last and middle points of the element. If
            // several ways fit, the last one visited is kept.
            const SourceWay* from = nullptr;
            for (const auto& [wid, way] : town_->ways)
                if (way.tags.count("highway") && onWay(*town_, way, geo(p[0].x, p[0].y)) &&
                    onWay(*town_, way, geo(p[n - 1].x, p[n - 1].y)) && onWay(*town_, way, geo(p[n / 2].x, p[n / 2].y)))
                    from = &way;
            ASSERT_NE(from, nullptr) << "element " << e << " of " << id;
            const std::string highway = from->tags.at("highway");
            const bool ring = from->tags.count("junction") && from->tags.at("junction") == "roundabout";
            // The ring is tested first, so a roundabout whose highway value ends in "_link" still
            // counts as a roundabout. Otherwise a value such as "motorway_link" makes a slip road,
            // and the remaining values are plain.
            const int expected = ring                         ? manager::kWayKindRoundabout
                                 : highway.ends_with("_link") ? manager::kWayKindSlipRoad
                                                              : manager::kWayKindPlain;
            EXPECT_EQ(road->getElementKind(e), expected) << highway;
            ++kinds[expected];
        }
    }
    EXPECT_GE(kinds[manager::kWayKindRoundabout], 3) << "the ring of the roundabout";
    EXPECT_GE(kinds[manager::kWayKindSlipRoad], 1);
    EXPECT_GE(kinds[manager::kWayKindPlain], 30);
}
