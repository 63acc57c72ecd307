// Drawing lines and areas of the write model: the area block against bytes
// laid out by hand, placement by their shape, and a written file read back
// through the drawing readers.

#include "base/io/mem_file.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/object_id.h"
#include "data/region_usage.h"
#include "features/drawing_file_shapes.h"
#include "manager/writers/kvdf_file.h"
#include "manager/writers/kvdf_file_writer.h"
#include "manager/writers/shape_w.h"
#include "support/test_data.h"
#include "writers_test_support.h"
#include "written_data_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

using namespace manager;
using namespace writerstest;

namespace {

// A square of 100 with a square hole of 20 in its middle.
std::vector<std::vector<base::SPIntPoint>> squareWithHole() {
    // The outline comes first, then the hole, both without a closing point. They wind the same
    // way, so a hole is not told by its direction.
    return {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{40, 40}, {60, 40}, {60, 60}, {40, 60}}};
}

// The distance from p to the nearest edge of the closed ring, in doubles.
double distanceToRing(const base::SPIntPoint& p, const std::vector<base::SPIntPoint>& ring) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const base::SPIntPoint& a = ring[i];
        const base::SPIntPoint& b = ring[(i + 1) % ring.size()];
        const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
        // length is the squared length, and t is where p falls along the edge, held to 0..1 so
        // that the nearest point stays on it. For p (50, 10) and the edge (0, 0) to (100, 0), t is
        // 5000 / 10000 = 0.5. Equal end points would divide by zero, so t is then 0.
        const double t = length == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
    }
    return best;
}

}  // namespace

TEST(DrawingRecord, PreparationThinsAreaOutlinesWithinTheTolerance) {
    // A wavy field edge of 400 points a unit or two apart, closed along the bottom.
    std::vector<base::SPIntPoint> field;
    // x runs from 0 to 798 in steps of 2 and y swings between 70 and 130, so the two points added
    // below close the shape without crossing the wave.
    for (int i = 0; i < 400; ++i)
        field.push_back({i * 2, 100 + static_cast<std::int32_t>(std::lround(30 * std::sin(i / 25.0)))});
    field.push_back({798, 0});
    field.push_back({0, 0});
    for (const std::int32_t tolerance : {1, 3}) {
        CPDrawingAreaW area(CPId(kIdSource, 1, 1, 0), 500);
        area.rings = {field};
        // The third number is the tolerance, the only one that changes between the tests here.
        ASSERT_EQ(area.prepareGeometry({1, 1, tolerance, 0, 0, 0}), base::S_OK);
        const std::vector<base::SPIntPoint>& kept = area.rings.get().front();
        EXPECT_LT(kept.size(), field.size() / 4) << tolerance;
        EXPECT_EQ(kept.front(), field.front());
        // Measured from each given point to the thinned ring, dropped points included, so a bend
        // cut off by more than the tolerance fails.
        for (const base::SPIntPoint& p : field) ASSERT_LE(distanceToRing(p, kept), tolerance) << p.x << "," << p.y;
    }
}

TEST(DrawingRecord, PreparationThinsRingsButKeepsThoseTooSmallToThin) {
    CPDrawingAreaW area(CPId(kIdSource, 1, 1, 0), 500);
    // An outline with points along its edges, closed on its first point; a hole with a corner within the
    // tolerance; a sliver narrower than it, closed, which would be left a line.
    area.rings = {{{0, 0}, {50, 0}, {100, 0}, {100, 40}, {100, 100}, {30, 100}, {0, 100}, {0, 0}},
                  {{40, 40}, {50, 41}, {60, 40}, {60, 60}, {40, 60}},
                  {{70, 70}, {90, 70}, {80, 71}, {70, 70}}};
    ASSERT_EQ(area.prepareGeometry({1, 1, 2, 0, 0, 0}), base::S_OK);
    // (50, 0), (100, 40) and (30, 100) lie on straight edges and go, as does (50, 41), one unit
    // off its edge with a tolerance of 2. The sliver's (80, 71) is just as close, but without it
    // two points would be left, so the ring keeps its three. Closing points are dropped from the
    // rings that had them.
    const std::vector<std::vector<base::SPIntPoint>> expected = {{{0, 0}, {100, 0}, {100, 100}, {0, 100}},
                                                                 {{40, 40}, {60, 40}, {60, 60}, {40, 60}},
                                                                 {{70, 70}, {90, 70}, {80, 71}}};
    EXPECT_EQ(area.rings, expected);
}

TEST(DrawingRecord, AToleranceOfZeroKeepsEveryPointAndANegativeOneIsRefused) {
    const std::vector<std::vector<base::SPIntPoint>> straight = {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 3}}};
    CPDrawingAreaW area(CPId(kIdSource, 1, 1, 0), 500);
    area.rings = straight;
    // (1, 0) and (2, 0) lie exactly on the edge, so a tolerance of zero means no thinning at all,
    // not the removal of points at distance zero. prepareGeometry below has to agree.
    ASSERT_EQ(area.simplify(0), base::S_OK);
    EXPECT_EQ(area.rings, straight);
    ASSERT_EQ(area.prepareGeometry({1, 1, 0, 0, 0, 0}), base::S_OK);
    EXPECT_EQ(area.rings, straight);
    EXPECT_EQ(area.simplify(-1), base::E_INVALIDARG);
    EXPECT_EQ(area.rings, straight);
}

// Lines, roads among them, are stored with every point: the writers thin only outlines.
TEST(DrawingRecord, LinesAreNotThinned) {
    // (5, 1) and (10, 0) lie well within the tolerance of 5 used below, so they would go if lines
    // were thinned.
    const std::vector<base::SPIntPoint> straight = {{0, 0}, {5, 1}, {10, 0}, {20, 0}};
    CPDrawingLineW line(CPId(kIdSource, 1, 1, 0), 500);
    line.points = straight;
    ASSERT_EQ(line.prepareGeometry({1, 1, 5, 0, 0, 0}), base::S_OK);
    EXPECT_EQ(line.points, straight);
}

TEST(DrawingRecord, AreaBlockMatchesTheLayoutByHand) {
    CPDrawingAreaW area(CPId(kIdSource, 1, 1, 0), 500);
    area.rings = {{{5, 1}, {9, 3}, {2, 8}}};
    base::CPMemFile out(128);
    // One byte is put before the record, so the record starts at 1, and its own first two bytes
    // give the way to the block: 1 + 2 = 3.
    EXPECT_EQ(out.grow(1), base::S_OK);
    ASSERT_EQ(area.serialize(out), base::S_OK);
    // The four extremes are 16-bit point indices, not coordinates. Of the points (5, 1), (9, 3)
    // and (2, 8) the smallest x is at index 2, the smallest y at 0, the largest x at 1 and the
    // largest y at 2. Numbers are stored low byte first, and the first point is repeated at the
    // end.
    const Bytes expected = {0x00, 0x02, 0x00,                                // block at 1 + 2
                            0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00,  // min x, min y, max x, max y
                            0x01, 0x00,                                      // one ring
                            0x04, 0x00, 0x00, 0x00,                          // of three points and the closing one
                            0x04, 0x00,                                      // four points in all
                            5,    0,    0,    0,    1,    0,    0,    0,    9, 0, 0, 0, 3, 0, 0, 0,
                            2,    0,    0,    0,    8,    0,    0,    0,    5, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(bytesOf(out), expected);

    CPDrawingAreaW flat(CPId(kIdSource, 2, 1, 0), 500);
    // The repeated (1, 1) and the closing one go, which leaves no ring of three points and so
    // nothing to store as an area.
    flat.rings = {{{1, 1}, {1, 1}, {2, 2}, {1, 1}}};  // folds to two points
    EXPECT_EQ(flat.finishGeometry(), base::E_FAIL);
}

TEST(DrawingRecord, AreasMeetBoxesByTheirEdgesAndInside) {
    CPDrawingAreaW area(CPId(kIdSource, 1, 1, 0), 500);
    area.rings = squareWithHole();
    // The second and third boxes share a middle, and neither crosses an edge. The smaller touches
    // nothing, while the larger takes the hole's edges inside it and covers filled ground around
    // them.
    struct Case {
        SPBoxW box;
        bool meets;
    } cases[] = {
        {SPBoxW(10, 10, 20, 20), true},    // wholly inside the outline
        {SPBoxW(45, 45, 55, 55), false},   // in the hole
        {SPBoxW(30, 30, 70, 70), true},    // holds the hole
        {SPBoxW(90, 90, 200, 200), true},  // over the corner
        {SPBoxW(101, 0, 200, 50), false},
    };
    for (const Case& c : cases) EXPECT_EQ(area.intersects(c.box), c.meets) << c.box.minX << "," << c.box.minY;

    // Repeated points and a closing point are dropped, rings too small go.
    area.rings = {{{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 0}}, {{3, 3}, {4, 4}}};
    // The first ring loses the second (10, 0) and its closing point and keeps three. The second
    // has only two points and is removed without failing the area, since one ring is left.
    ASSERT_EQ(area.finishGeometry(), base::S_OK);
    ASSERT_EQ(area.rings.size(), 1u);
    EXPECT_EQ(area.rings[0].size(), 3u);
}

TEST(DrawingRecord, PackedShapesGiveBackTheirPointsAndBox) {
    // The span from lo to hi is 4294967295, which a signed 32-bit number cannot hold, so the
    // packing must bear differences wider than its coordinates.
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    const std::vector<std::vector<std::vector<base::SPIntPoint>>> shapes = {
        {{{0, 0}, {1, -1}, {-64, 63}, {64, -65}}},                      // the edges of one and two bytes
        squareWithHole(),                                               // two rings
        {{{lo, lo}, {hi, hi}, {lo, hi}}, {{hi, lo}, {0, 0}, {lo, 0}}},  // jumps across the whole grid
        {{{-5000000, 7000000}, {-5000001, 7000002}}},                   // far from the origin
    };
    CPByteArena store;
    for (const auto& rings : shapes) {
        CPPackedShapeW packed;
        EXPECT_TRUE(packed.isEmpty());
        packed.pack(rings, store);
        SPBoxW box;
        for (const auto& ring : rings)
            for (const base::SPIntPoint& p : ring) box.widen(p.x, p.y);
        EXPECT_EQ(packed.getBoundingBox(), box);
        EXPECT_EQ(packed.getRings(), rings);
    }
}

TEST(DrawingRecord, ShapesTakenByTheModelAreStoredAndMeetBoxesAsBefore) {
    CPKVDFFile model(23, 0);
    auto area = std::make_unique<CPDrawingAreaW>(CPId(kIdSource, 1, 1, 0), 500);
    area->rings = squareWithHole();
    auto line = std::make_unique<CPDrawingLineW>(CPId(kIdSource, 2, 1, 0), 600);
    line->points = {{-50, 10}, {150, 30}, {160, 90}};
    // These two are not given to the model and keep their plain points, as the measure for the
    // packed ones.
    CPDrawingAreaW loose(CPId(kIdSource, 3, 1, 0), 500);
    loose.rings = squareWithHole();
    CPDrawingLineW looseLine(CPId(kIdSource, 4, 1, 0), 600);
    // Copied now, as the model empties the line's points when it takes it.
    looseLine.points = line->points;
    CPDrawingAreaW* taken = area.get();
    CPDrawingLineW* takenLine = line.get();
    std::unique_ptr<CPObjectW> objects[] = {std::move(area), std::move(line)};
    for (auto& object : objects) ASSERT_EQ(model.addObject(object), base::S_OK);

    // Once taken, the shape lives in packed form and the rings and points fields are empty, so it
    // has to be read through getRings and getPoints.
    EXPECT_TRUE(taken->rings.empty());
    EXPECT_TRUE(takenLine->points.empty());
    EXPECT_EQ(taken->getRings(), squareWithHole());
    EXPECT_EQ(takenLine->getPoints(), looseLine.points);
    EXPECT_EQ(taken->getBoundingBox(), loose.getBoundingBox());
    EXPECT_EQ(takenLine->getBoundingBox(), looseLine.getBoundingBox());
    EXPECT_EQ(taken->getCenter(), loose.getCenter());
    // The last two are for the line: one holds its start at (-50, 10), the other lies clear of it,
    // as the line is at y 15 to 16 between x 0 and 10.
    for (const SPBoxW& box : {SPBoxW(10, 10, 20, 20), SPBoxW(45, 45, 55, 55), SPBoxW(30, 30, 70, 70),
                              SPBoxW(101, 0, 200, 50), SPBoxW(-60, 0, -40, 20), SPBoxW(0, 40, 10, 50)}) {
        EXPECT_EQ(taken->intersects(box), loose.intersects(box)) << box.minX << "," << box.minY;
        EXPECT_EQ(takenLine->intersects(box), looseLine.intersects(box)) << box.minX << "," << box.minY;
    }
    // The records are those of the shapes as they were given.
    const auto recordOf = [](CPSpatialObjectW& object) {
        base::CPMemFile out(256);
        EXPECT_EQ(out.grow(1), base::S_OK);
        EXPECT_EQ(object.serialize(out), base::S_OK);
        return bytesOf(out);
    };
    // The ids of each pair differ, so equal bytes also show that the record does not hold the id.
    EXPECT_EQ(recordOf(*taken), recordOf(loose));
    EXPECT_EQ(recordOf(*takenLine), recordOf(looseLine));
    // Their geometry is final.
    EXPECT_EQ(taken->scale(2, 5), base::E_FAIL);
    EXPECT_EQ(takenLine->scale(2, 5), base::E_FAIL);
    EXPECT_EQ(taken->getRings(), squareWithHole());
}

namespace {

constexpr int kFileIndex = 42;

class DrawingRoundTrip : public writerstest::RoundTrip {};

}  // namespace

TEST_F(DrawingRoundTrip, LinesAndAreasWithHolesReadBack) {
    CPKVDFFile model(23, 0);
    model.volumeIds = {1};
    model.coordinateSystem = Bytes(25, 0);
    model.setMetadata(base::CPString(u"5.0.6.99"), base::CPString(u"version"));
    model.addLayer(5, 1)->featureCodes = {500, 600};

    auto area = std::make_unique<CPDrawingAreaW>(CPId(kIdSource, 1, 1, 0), 500);
    area->rings = squareWithHole();
    area->rings[0].push_back({0, 0});  // closed as sources give it
    auto line = std::make_unique<CPDrawingLineW>(CPId(kIdSource, 2, 1, 0), 600);
    line->points = {{-50, 10}, {150, 30}, {150, 30}, {160, 90}};
    CPDrawingAreaW* writtenArea = area.get();
    CPDrawingLineW* writtenLine = line.get();
    std::unique_ptr<CPObjectW> objects[] = {std::move(area), std::move(line)};
    ASSERT_NO_FATAL_FAILURE(addPrepared(model, objects));
    ASSERT_NO_FATAL_FAILURE(writeAndRegister(model, folder / "drawing.kvdf", kFileIndex));
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
    // Registered before the first fetch, so that the cache can make objects of these two classes
    // from the records.
    base::ignoreResult(
        cache->registerImplementationClass(
            &features::CPKVDFRegularDrawingLineImplementation::CPKVDFRegularDrawingLineImplementationClass::instance()),
        "setup: the checks that follow see what it did");
    base::ignoreResult(
        cache->registerImplementationClass(
            &features::CPKVDFRegularDrawingAreaImplementation::CPKVDFRegularDrawingAreaImplementationClass::instance()),
        "setup: the checks that follow see what it did");
    // Turns the id the model gave the object into one for the registered file. ASSERT cannot be
    // used in a function that returns a value, so callers have to test the pointer themselves.
    const auto fetch = [&](std::uint32_t id) {
        const data::IDObject_t readId = writerstest::readIdOf(id, kFileIndex);
        base::CPSmartPtr<data::CPObject> object;
        EXPECT_EQ(cache->getObject(&readId, &object), base::S_OK);
        return object;
    };

    base::CPSmartPtr<data::CPObject> areaObject = fetch(writtenArea->getFinalId());
    ASSERT_TRUE(areaObject);
    EXPECT_EQ(areaObject->getFeatureCode(), 500);
    void* found = nullptr;
    ASSERT_EQ(areaObject->queryInterface(features::kClassDrawingArea, &found), base::S_OK);
    auto* drawingArea = static_cast<features::CPDrawingArea*>(found);
    int pointCount = 0, ringCount = 0;
    ASSERT_EQ(drawingArea->getCounts(&pointCount, &ringCount), base::S_OK);
    // Two rings of four points, each with its closing point, make 10. Both counts are asserted
    // because the buffers below have exactly that room.
    ASSERT_EQ(ringCount, 2);
    ASSERT_EQ(pointCount, 10);
    geometry::CPPOINT pointBuffer[10];
    int ringBuffer[2];
    // The result is read through these pointers, not through the buffers, as getRawGeometry sets
    // where they point.
    const geometry::CPPOINT* points = nullptr;
    const int* rings = nullptr;
    ASSERT_EQ(drawingArea->getRawGeometry(pointBuffer, ringBuffer, &points, &rings, &pointCount, &ringCount),
              base::S_OK);
    // Each ring reads back closed on its first point.
    EXPECT_EQ(rings[0], 5);
    EXPECT_EQ(rings[1], 5);
    const auto expected = squareWithHole();
    for (int i = 0; i < 10; ++i) {
        // i / 5 picks the ring and i % 5 the place in it; the last % 4 sends the closing place 4
        // back to point 0, so i = 9 means (40, 40).
        const base::SPIntPoint& p = expected[i / 5][i % 5 % 4];
        EXPECT_EQ(points[i].x, p.x) << i;
        EXPECT_EQ(points[i].y, p.y) << i;
    }
    // So the area's polygon answers which points it holds.
    geometry::CPGeometry* shape = drawingArea->getGeometry();
    ASSERT_NE(shape, nullptr);
    const struct {
        geometry::CPPointGeometry at;
        int inside;
    } probes[] = {{{10, 50}, 1}, {{50, 50}, 0}, {{150, 50}, 0}};
    for (const auto& probe : probes) {
        int inside = -1;
        ASSERT_EQ(shape->contains(&probe.at, &inside), base::S_OK) << probe.at.x();
        EXPECT_EQ(inside, probe.inside) << probe.at.x();
    }

    base::CPSmartPtr<data::CPObject> lineObject = fetch(writtenLine->getFinalId());
    ASSERT_TRUE(lineObject);
    ASSERT_EQ(lineObject->queryInterface(features::kClassDrawingLine, &found), base::S_OK);
    auto* drawingLine = static_cast<features::CPDrawingLine*>(found);
    int count = 0;
    ASSERT_EQ(drawingLine->getPointCount(&count), base::S_OK);
    // Four points were given; the repeated (150, 30) is dropped before the line is stored.
    ASSERT_EQ(count, 3);
    geometry::CPPointGeometry min, max;
    ASSERT_EQ(drawingLine->getBounds(&min, &max), base::S_OK);
    EXPECT_EQ(min.x(), -50);
    EXPECT_EQ(min.y(), 10);
    EXPECT_EQ(max.x(), 160);
    EXPECT_EQ(max.y(), 90);
}
