// The sample town's areas read back against its source file: the forest
// with its clearing, the river with its surface, the administrative units
// with every part and the villages with their own areas.

#include "town_readback.h"

using namespace mapbuildtest;

// The source outlines are gathered first, then the stored drawing areas are grouped by feature
// code, and the two are matched by bounding box. A box does not change with the point a ring
// starts from, the way it runs or whether the closing point is stored, so none of these can upset
// the comparison.
TEST_F(TownReadBack, TheForestKeepsItsClearingAndTheRiverItsSurface) {
    // The source outlines: the forest's outer and inner ways, the river's surface.
    const auto boxOf = [](const std::vector<Geo>& points) {
        // The box starts inside out, so the first point replaces both corners whatever its sign.
        // An empty list would come back inside out, with lo at 1e9 and hi at -1e9.
        Geo lo{1e9, 1e9}, hi{-1e9, -1e9};
        for (const Geo& p : points) {
            lo = {std::min(lo.lat, p.lat), std::min(lo.lon, p.lon)};
            hi = {std::max(hi.lat, p.lat), std::max(hi.lon, p.lon)};
        }
        return std::make_pair(lo, hi);
    };
    std::vector<std::vector<Geo>> forest, river;
    for (const SourceRelation& r : town_->relations) {
        if (!r.tags.count("landuse") || r.tags.at("landuse") != "forest") continue;
        // The roles form the outer loop so that the outline comes before the clearing whatever the
        // order of the relation's members: forest[0] and forest[1] are matched with the stored
        // rings 0 and 1 below.
        for (const auto& role : {"outer", "inner"})
            for (const auto& m : r.members)
                if (m.role == role) forest.push_back(town_->line(town_->ways.at(m.ref)));
    }
    for (const auto& [id, way] : town_->ways)
        if (way.tags.count("water") && way.tags.at("water") == "river") river.push_back(town_->line(way));
    ASSERT_EQ(forest.size(), 2u);
    ASSERT_EQ(river.size(), 1u);

    std::map<std::uint16_t, std::vector<std::vector<std::vector<Geo>>>> stored;  // code -> areas -> rings
    for (data::IDObject_t id : objectsOf(manager::kClassDrawingAreaRegular)) {
        // The holder is declared before the plain pointer taken from the same call, so it outlives
        // the uses of that pointer in this pass of the loop.
        base::CPSmartPtr<data::CPObject> hold;
        auto* area = as<data::CPArea>(id, data::kClassArea, hold);
        ASSERT_NE(area, nullptr);
        int pointCount = 0, ringCount = 0;
        ASSERT_EQ(area->getCounts(&pointCount, &ringCount), base::S_OK);
        // The counts have to be read first because they size both buffers. The geometry is then
        // read through `points` and `rings`, which the call sets, and not through the buffers by
        // name; the buffers stay in scope until that reading is done.
        std::vector<geometry::CPPOINT> buffer(static_cast<std::size_t>(pointCount));
        std::vector<int> ringBuffer(static_cast<std::size_t>(ringCount));
        const geometry::CPPOINT* points = nullptr;
        const int* rings = nullptr;
        ASSERT_EQ(area->getRawGeometry(buffer.data(), ringBuffer.data(), &points, &rings, &pointCount, &ringCount),
                  base::S_OK);
        auto& out = stored[hold->getFeatureCode()].emplace_back();
        // `rings` holds sizes, not offsets, and the points of the rings lie end to end. The step
        // adds the size of the ring just read and then moves on to the next: with sizes 5 and 4,
        // ring 0 takes points 0 to 4 and ring 1 takes points 5 to 8.
        for (int r = 0, at = 0; r < ringCount; at += rings[r++]) {
            auto& ring = out.emplace_back();
            for (int i = 0; i < rings[r]; ++i) ring.push_back(geo(points[at + i].x, points[at + i].y));
        }
    }
    const auto sameBox = [&](const std::vector<Geo>& a, const std::vector<Geo>& b) {
        const auto [alo, ahi] = boxOf(a);
        const auto [blo, bhi] = boxOf(b);
        return metresApart(alo, blo) < kStoredPointTolerance && metresApart(ahi, bhi) < kStoredPointTolerance;
    };
    // Looking up a code that no area has makes an empty entry, so a missing forest fails here on
    // its size. These size checks must stay fatal, since the lines after them index into the
    // lists.
    ASSERT_EQ(stored[1211].size(), 1u);
    ASSERT_EQ(stored[1211][0].size(), 2u) << "the forest and its clearing";
    EXPECT_TRUE(sameBox(stored[1211][0][0], forest[0]));
    EXPECT_TRUE(sameBox(stored[1211][0][1], forest[1]));
    ASSERT_EQ(stored[1202].size(), 1u);
    ASSERT_EQ(stored[1202][0].size(), 1u) << "the river's surface has no hole";
    EXPECT_TRUE(sameBox(stored[1202][0][0], river[0]));
}

// The units are copied out of the data set first, keyed by name, because both later steps need
// them: the boundary relations check their rings and corners, and the settlement of the town's
// name must repeat its unit's counts.
TEST_F(TownReadBack, TheUnitsKeepEveryPartAndTheTownTakesItsUnitsOutline) {
    // Plain copies of what a unit answers, usable after its object's holder has gone out of scope;
    // that is why the parent is kept by name. `outline` runs the rings together without their
    // borders, which is enough for the search by nearest point.
    struct Unit {
        std::u16string name, parent;
        int level = 0, rings = 0, points = 0;
        std::vector<Geo> outline;
    };
    std::map<std::u16string, Unit> units;
    for (data::IDObject_t id : objectsOf(manager::kClassAdminUnitRegular)) {
        base::CPSmartPtr<data::CPObject> hold;
        auto* unit = as<features::CPAdminUnit>(id, features::kClassAdminUnit, hold);
        ASSERT_NE(unit, nullptr);
        Unit u;
        u.name = text([&](char16_t* b, int n) { return unit->getName(b, static_cast<unsigned>(n)); });
        u.level = unit->getLevel();
        base::CPSmartPtr<data::CPObject> parent;
        // A unit at the top must still answer S_OK, with no object given. Its parent name then
        // stays empty, and the commune is checked for just that.
        ASSERT_EQ(unit->getParent(&parent), base::S_OK);
        if (parent) u.parent = text([&](char16_t* b, int n) { return parent->getName(b, static_cast<unsigned>(n)); });
        ASSERT_EQ(unit->getOutlineCounts(&u.points, &u.rings), base::S_OK);
        std::vector<geometry::CPPOINT> buffer(static_cast<std::size_t>(u.points));
        std::vector<int> ringBuffer(static_cast<std::size_t>(u.rings));
        const geometry::CPPOINT* points = nullptr;
        const int* rings = nullptr;
        int pointCount = 0, ringCount = 0;
        ASSERT_EQ(unit->getOutline(buffer.data(), ringBuffer.data(), &points, &rings, &pointCount, &ringCount),
                  base::S_OK);
        for (int i = 0; i < pointCount; ++i) u.outline.push_back(geo(points[i].x, points[i].y));
        // Every ring ends on the point it starts from.
        for (int r = 0, first = 0; r < ringCount; first += rings[r++]) {
            // The smallest closed ring is a triangle with its first point repeated, 3 + 1 = 4
            // points. The check is fatal because a ring of size 0 would make the next line read
            // the point before the ring's start.
            ASSERT_GE(rings[r], 4) << platform::toUtf8(u.name) << " ring " << r;
            EXPECT_TRUE(points[first].x == points[first + rings[r] - 1].x &&
                        points[first].y == points[first + rings[r] - 1].y)
                << platform::toUtf8(u.name) << " ring " << r;
        }
        // A second unit of the same name would replace the first, so the size checked next counts
        // names, not objects.
        units[u.name] = u;
    }
    ASSERT_EQ(units.size(), 2u);
    // References into a std::map stay valid when entries are added, so these two hold even if the
    // lookup by relation name below inserts one.
    const Unit& commune = units[u"Gmina Bursztyn\u00F3w"];
    const Unit& town = units[u"Bursztyn\u00F3w"];
    EXPECT_EQ(commune.level, manager::kUnitCommune);
    EXPECT_EQ(town.parent, commune.name) << "the town's unit lies in the commune";
    EXPECT_TRUE(commune.parent.empty());

    // Each unit has a ring for every outer way of its boundary, with that
    // way's corners.
    for (const SourceRelation& r : town_->relations) {
        if (!r.tags.count("boundary")) continue;
        const Unit& unit = units[platform::fromUtf8(r.tags.at("name"))];
        // Members are counted without a look at their roles, so the sample's boundaries must
        // consist of outer ways alone; an inner way would count as a part too.
        EXPECT_EQ(unit.rings, static_cast<int>(r.members.size())) << r.tags.at("name");
        for (const auto& member : r.members) {
            for (long n : town_->ways.at(member.ref).nodes) {
                // The search covers the unit's whole outline, so neither the order of the rings
                // nor their starting points matter. With no points at all the distance stays at
                // 1e9 and the check fails.
                double nearest = 1e9;
                for (const Geo& p : unit.outline) nearest = std::min(nearest, metresApart(p, town_->nodes.at(n)));
                EXPECT_LT(nearest, kStoredPointTolerance) << r.tags.at("name") << " way " << member.ref;
            }
        }
    }
    EXPECT_EQ(commune.rings, 2) << "the commune with its exclave";

    // The town's settlement has the outline of the unit of its name; the
    // villages, which no unit names, have their own areas.
    int settlements = 0;
    for (data::IDObject_t id : objectsOf(manager::kClassSettlementV3)) {
        base::CPSmartPtr<data::CPObject> hold;
        auto* settlement = as<features::CPSettlement>(id, features::kClassSettlement, hold);
        ASSERT_NE(settlement, nullptr);
        const std::u16string name =
            text([&](char16_t* b, int n) { return settlement->getUnitName(b, static_cast<unsigned>(n)); });
        // Both counts start at 0, so a call that fails shows up as a mismatch with the town's
        // counts, which come from a unit that has rings.
        int points = 0, rings = 0;
        base::ignoreResult(settlement->getOutlineSize(&points, &rings),
                           "setup: the checks that follow see what it did");
        if (name == town.name) {
            EXPECT_EQ(rings, town.rings);
            EXPECT_EQ(points, town.points);
            base::CPSmartPtr<data::CPObject> parent;
            ASSERT_EQ(settlement->getParent(&parent), base::S_OK);
            EXPECT_EQ(text([&](char16_t* b, int n) { return parent->getName(b, static_cast<unsigned>(n)); }),
                      town.name);
            EXPECT_TRUE(settlement->getFlags() & features::kSettlementParentOutline);
            // The borrowed outline is an area of closed rings: the area
            // search finds the town at its own position, inside it.
            geometry::registerGeometryCalculator();
            geometry::CPPOINT position{};
            ASSERT_EQ(settlement->getPosition(&position), base::S_OK);
            for (const kernel::FlavourKind kind : {kernel::FlavourKind::pc, kernel::FlavourKind::device}) {
                // The flavour lasts as long as this named object, to the end of the loop's body,
                // so the search and the reading of the name both run under it.
                const kernel::ScopedFlavour flavour(kind);
                base::CPSmartPtr<data::CPObject> found;
                // Neither answer that the tests expect, 0 or 1, is -1, so a search that leaves the
                // value untouched cannot pass.
                int inside = -1;
                ASSERT_EQ(features::findAreaAtPoint(position.x, position.y, &found, nullptr, &inside), base::S_OK);
                void* face = nullptr;
                ASSERT_TRUE(found && base::succeeded(found->queryInterface(features::kClassSettlement, &face)));
                EXPECT_EQ(text([&](char16_t* b, int n) {
                              return static_cast<features::CPSettlement*>(face)->getUnitName(b,
                                                                                             static_cast<unsigned>(n));
                          }),
                          town.name);
                EXPECT_EQ(inside, 1);
            }
        } else {
            // The flag marks an outline taken from the parent unit. No unit bears a village's
            // name, so a village with the flag set would have lost its own area.
            EXPECT_FALSE(settlement->getFlags() & features::kSettlementParentOutline) << platform::toUtf8(name);
        }
        EXPECT_FALSE(settlement->isHidden()) << "the map's towns are drawn";
        ++settlements;
    }
    // The town and its two villages. The count also keeps the loop from passing with nothing
    // checked.
    EXPECT_EQ(settlements, 3);
}

// The source rings are collected by village name, and each stored settlement of such a name is
// compared with them ring by ring. The area search is then tried at three points: the settlement's
// own position, the middle of its hole and a place beyond its box.
TEST_F(TownReadBack, TheVillagesKeepTheirOwnAreasAndAreFoundInsideThem) {
    geometry::registerGeometryCalculator();
    // The villages' areas in the source, each outline before its holes.
    std::map<std::u16string, std::vector<std::vector<Geo>>> source;
    for (const auto& [id, way] : town_->ways)
        if (way.tags.count("place")) source[platform::fromUtf8(way.tags.at("name"))].push_back(town_->line(way));
    for (const SourceRelation& r : town_->relations) {
        if (!r.tags.count("place")) continue;
        // Outer ways go in before inner ones, since stored ring r is compared with entry r of this
        // list and ring 1 is later taken for the hole.
        for (const char* role : {"outer", "inner"})
            for (const auto& m : r.members)
                if (m.role == role)
                    source[platform::fromUtf8(r.tags.at("name"))].push_back(town_->line(town_->ways.at(m.ref)));
    }
    ASSERT_EQ(source.size(), 2u);
    ASSERT_EQ(source[u"Zalesie"].size(), 2u) << "a multipolygon with a hole";

    // No object, or one that is not a settlement, gives an empty name instead of a crash, so the
    // result of a search can be passed in unchecked. The empty string is spelled out as a
    // std::u16string because both returns of the lambda must have one type.
    const auto nameOf = [&](data::CPObject* object) {
        void* settlement = nullptr;
        if (!object || base::failed(object->queryInterface(features::kClassSettlement, &settlement)))
            return std::u16string();
        return text([&](char16_t* b, int n) {
            return static_cast<features::CPSettlement*>(settlement)->getUnitName(b, static_cast<unsigned>(n));
        });
    };
    int own = 0;
    for (data::IDObject_t id : objectsOf(manager::kClassSettlementV3)) {
        base::CPSmartPtr<data::CPObject> hold;
        auto* settlement = as<features::CPSettlement>(id, features::kClassSettlement, hold);
        ASSERT_NE(settlement, nullptr);
        const std::u16string name = nameOf(hold.get());
        // A lookup with `find` adds nothing to the source, so the town, which has no area there,
        // is passed over. `own` counts the villages that were really compared.
        const auto area = source.find(name);
        if (area == source.end()) continue;
        SCOPED_TRACE(platform::toUtf8(name));
        ++own;
        int pointCount = 0, ringCount = 0;
        ASSERT_EQ(settlement->getOutlineSize(&pointCount, &ringCount), base::S_OK);
        ASSERT_EQ(ringCount, static_cast<int>(area->second.size()));
        std::vector<geometry::CPPOINT> buffer(static_cast<std::size_t>(pointCount));
        std::vector<int> ringBuffer(static_cast<std::size_t>(ringCount));
        const geometry::CPPOINT* points = nullptr;
        const int* ringSizes = nullptr;
        ASSERT_EQ(
            settlement->getOutlineData(buffer.data(), ringBuffer.data(), &points, &ringSizes, &pointCount, &ringCount),
            base::S_OK);

        // Every ring has its way's corners (the closing one too), wherever
        // the ring starts and whichever way it runs.
        geometry::CPPointGeometry lo, hi;
        ASSERT_EQ(settlement->getBounds(&lo, &hi), base::S_OK);
        const geometry::CPPOINT* at = points;
        std::vector<geometry::CPPOINT> holeCorners;
        for (int r = 0; r < ringCount; ++r) {
            const std::vector<Geo>& corners = area->second[static_cast<std::size_t>(r)];
            // The sizes must agree exactly, closing point included, because the nearest-corner
            // check below would not notice a point that is stored twice or left out.
            ASSERT_EQ(ringSizes[r], static_cast<int>(corners.size())) << "ring " << r;
            for (int i = 0; i < ringSizes[r]; ++i) {
                const geometry::CPPOINT p = at[i];
                double nearest = 1e9;
                for (const Geo& c : corners) nearest = std::min(nearest, metresApart(c, geo(p.x, p.y)));
                EXPECT_LT(nearest, kStoredPointTolerance) << "ring " << r << " point " << i;
                // The stored box holds the whole outline.
                EXPECT_TRUE(p.x >= lo.getPoint()->x && p.x <= hi.getPoint()->x && p.y >= lo.getPoint()->y &&
                            p.y <= hi.getPoint()->y);
                // Ring 1 is the hole. A village with a single ring leaves this list empty, and the
                // check at the middle of the hole is passed over.
                if (r == 1) holeCorners.push_back(p);
            }
            at += ringSizes[r];
        }

        // The settlement under a point: found at its own position, which its
        // outline holds; at the middle of a hole its area is near but does
        // not hold the point; far outside nothing is found.
        geometry::CPPOINT position{};
        ASSERT_EQ(settlement->getPosition(&position), base::S_OK);
        base::CPSmartPtr<data::CPObject> found;
        int inside = -1;
        // Both programs look for areas in the layers of their own class masks.
        for (const kernel::FlavourKind kind : {kernel::FlavourKind::pc, kernel::FlavourKind::device}) {
            const kernel::ScopedFlavour flavour(kind);
            // Reset for each flavour, so that the second search cannot pass on the answer of the
            // first.
            inside = -1;
            ASSERT_EQ(features::findAreaAtPoint(position.x, position.y, &found, nullptr, &inside), base::S_OK);
            EXPECT_EQ(nameOf(found.get()), name);
            EXPECT_EQ(inside, 1);
        }
        if (!holeCorners.empty()) {
            // The middle is the mean of the corners without the closing point, which would pull it
            // towards the start: a square from 0 to 40 closed at 0 sums to 80 along x, and 80 / 4
            // gives 20 where 80 / 5 would give 16. The sums are 64-bit because several map
            // coordinates added together may not fit an int; their mean lies between the corners
            // and fits again.
            std::int64_t x = 0, y = 0;
            for (std::size_t i = 0; i + 1 < holeCorners.size(); ++i) x += holeCorners[i].x, y += holeCorners[i].y;
            const auto corners = static_cast<std::int64_t>(holeCorners.size() - 1);
            double distance = 0;
            ASSERT_EQ(features::findAreaAtPoint(static_cast<int>(x / corners), static_cast<int>(y / corners), &found,
                                                &distance, &inside),
                      base::S_OK);
            EXPECT_EQ(nameOf(found.get()), name);
            EXPECT_EQ(inside, 0) << "the pit is no part of the village";
            // The search gives the distance in map units, so it is scaled to metres before the
            // comparison; 37 to 43 metres pass.
            EXPECT_NEAR(distance * metresPerUnit_, 40.0, 3.0) << "to the pit's edge";
        }
        // Beyond the outline the search may still name the nearest area it
        // met, but none that holds the point.
        const int beyond = hi.getPoint()->x + static_cast<int>(300 / metresPerUnit_);
        inside = -1;
        // A search that fails is accepted as finding nothing. One that succeeds has to set
        // `inside` to 0, as the -1 put in before it would fail the check.
        if (base::succeeded(features::findAreaAtPoint(beyond, hi.getPoint()->y, &found, nullptr, &inside))) {
            EXPECT_EQ(inside, 0) << platform::toUtf8(nameOf(found.get()));
        }
    }
    // Without this count, villages stored under other names would be skipped in the loop and the
    // test would still pass.
    EXPECT_EQ(own, 2);
}
