// The graphic database's passes over a hand-drawn source: gathering of region collections with their region
// states, priority queues, the drawn-objects map, the overlay group, the pools of work areas and the notifications.
#include <gtest/gtest.h>

#include "canvas.h"
#include "gdb_sketch.h"
#include "mapview/gdb/graphic_database_manager.h"
#include "mapview/gdb/graphic_object_collection.h"
#include "routing/calculator/route_calculator.h"

namespace gdbtest {

// Marker names Square's class as its base, and the two graphic classes below repeat that pair.
// Each graphic class also names the data class whose objects it draws.
DATA_DEFINE_INTERFACE_CLASS(Square, SquareClass, data::CPSpatialObject::CPSpatialObjectClass)
DATA_DEFINE_INTERFACE_CLASS(Marker, MarkerClass, Square::SquareClass)
const data::CPObjectClass* Square::getClass() { return &SquareClass::instance(); }
MAPVIEW_DEFINE_GRAPHIC_CLASS(SquareGraphic, SquareGraphicClass,
                             mapview::CPGraphicSpatialObject::CPGraphicSpatialObjectClass,
                             Square::SquareClass::instance())
MAPVIEW_DEFINE_GRAPHIC_CLASS(MarkerGraphic, MarkerGraphicClass, SquareGraphic::SquareGraphicClass,
                             Marker::MarkerClass::instance())

namespace {

using mapview::CPGraphicObjectCollection;
using mapviewtest::Canvas;

// The fixture's catalogue files these codes under squares, except kPosition, which belongs to
// markers. kRoute and kPosition are also entered in markerCodes().
constexpr std::uint16_t kRoads = 7001;
constexpr std::uint16_t kParks = 7002;
constexpr std::uint16_t kRiver = 7003;
constexpr std::uint16_t kRoute = 7009;
constexpr std::uint16_t kPosition = 7010;

/// A database whose data layer can refuse to be read.
class Database : public mapview::CPGenericGraphicDatabase {
public:
    // While true, beginDataAccess() answers false. drawLabels() then reports E_FAIL, whereas the
    // geometry pass still answers S_OK, so a test has to look at the source's counters or the
    // pools to see that the pass stopped.
    bool refuse = false;

protected:
    bool beginDataAccess() override { return !refuse; }
};

// A test fills styles() and the source, runs a pass through db(), and then compares the drawn
// (level, object id) pairs, the collections or the canvas pixels. The window is 200 by 200 pixels
// over a map of 2000 by 2000 units, so one pixel covers 10 units.
class GraphicDatabase : public ::testing::Test {
protected:
    GraphicDatabase() : gl(mapviewtest::freshLibrary()), canvas(200, 200, mapviewtest::kWhite, 96), view(gl.get()) {
        // styles(), markerCodes() and the catalogue are reached through free functions and not
        // through the fixture, so they are set afresh here. Otherwise the levels and drawn lists
        // of one test would show up in the next.
        styles() = Styles();
        markerCodes() = {kRoute, kPosition};
        catalogue({{kSquareClass, {kRoads, kParks, kRiver, kRoute}}, {kMarkerClass, {kPosition}}});
        base::ignoreResult(data::getObjectCache(&objects), "setup: the checks that follow see what it did");
        // The cache is given the address of a member, so the destructor has to take it out again
        // before the member is destroyed.
        EXPECT_EQ(objects->addCache(&source), S_OK);
        // The order is left, top, right, bottom. Top is greater than bottom because map y grows
        // upwards while pixel rows grow downwards.
        map.set(0, 2000, 2000, 0);
        const mapview::CPGPRect window(0, 0, 200, 200);
        base::ignoreResult(view.resize(&canvas.dc, 200, 200), "setup: the checks that follow see what it did");
        base::ignoreResult(view.setView(window, map, 0, nullptr, &window),
                           "setup: the checks that follow see what it did");
    }
    // The database goes first, while the view, the source and the object cache it worked with
    // still exist. Leaving it to the member destructors would destroy it only after the source had
    // left the cache and the metadata manager had been released.
    ~GraphicDatabase() override {
        database.reset();
        base::ignoreResult(objects->removeCache(&source), "setup: the checks that follow see what it did");
        metadata::releaseObjMetadataManager();
    }
    // The database is made on the first call and kept for the rest of the test, so styles, source
    // and flags can be prepared beforehand. The square class is registered before the marker class
    // that derives from it.
    Database& db() {
        if (!database) {
            database = std::make_unique<Database>();
            base::ignoreResult(database->registerObjectClass(&SquareGraphic::SquareGraphicClass::instance()),
                               "setup: the checks that follow see what it did");
            base::ignoreResult(database->registerObjectClass(&MarkerGraphic::MarkerGraphicClass::instance()),
                               "setup: the checks that follow see what it did");
        }
        return *database;
    }
    HRESULT geometryPass(std::int32_t scale = 10000) { return db().drawObjects(&view, &canvas.dc, map, scale, 0); }
    // Walks the whole list and adds the outcome of the comparison, 0 or 1, for each collection.
    // getNext() also moves pos on, and a null position ends the walk.
    int collectionsOf(std::uint32_t key) {
        int n = 0;
        base::CPPosition pos = db().getMapCollections().getHeadPosition();
        while (pos) n += db().getMapCollections().getNext(pos)->getRegionKey() == key;
        return n;
    }
    static std::uint32_t key(int region) { return mapview::regionKeyOf(kSource, static_cast<std::uint32_t>(region)); }
    // Turns a map point into a canvas pixel: (200, 200) becomes column 20, row 180. Points must
    // lie inside the map; a mapY of 0 would already give row 200, one past the last row.
    platform::Color at(int mapX, int mapY) const { return canvas.at(mapX / 10, (2000 - mapY) / 10); }

    // The declaration order matters: view is constructed from gl.get(), so gl has to be
    // initialised before it and destroyed after it.
    std::unique_ptr<styling::CPGL> gl;
    Canvas canvas;
    mapview::CPGP view;
    base::SPDRect map;
    data::CPObjectCache* objects = nullptr;
    Source source;
    std::unique_ptr<Database> database;
};

TEST_F(GraphicDatabase, ACodeIsDrawnOnceAtEachOfItsLevelsInAscendingOrderAndTheLastLevelShows) {
    // The roads' levels are listed as 7 before 3 on purpose, so the ascending order expected below
    // cannot come from the order of the list.
    styles().levels = {{kRoads, {7, 3}}, {kParks, {5}}};
    source.region(1)->add(kRoads, 100, 100, 200);
    source.region(1)->add(kParks, 1000, 1000, 300);
    ASSERT_EQ(geometryPass(), S_OK);

    EXPECT_EQ(styles().geometry, (std::vector<Drawn>{{3, idIn(1, 0)}, {5, idIn(1, 1)}, {7, idIn(1, 0)}}));
    // The road square is painted at level 3 and again at level 7. The later painting covers the
    // earlier one, so this pixel shows 7. The point (700, 700) further down lies in neither square
    // and stays white.
    EXPECT_EQ(at(200, 200), levelColour(7));
    EXPECT_EQ(at(1150, 1150), levelColour(5));
    EXPECT_EQ(at(700, 700), mapviewtest::kWhite);
    EXPECT_EQ(db().getGeometryScale(), 10000u);
}

// One queue entry per listed level would draw the object twice at level 4, which the single
// expected pair rules out.
TEST_F(GraphicDatabase, ALevelListedTwiceQueuesTheCollectionOnce) {
    styles().levels = {{kRoads, {4, 4}}};
    source.region(1)->add(kRoads, 100, 100, 100);
    base::ignoreResult(geometryPass(), "setup: the checks that follow see what it did");
    EXPECT_EQ(styles().geometry, (std::vector<Drawn>{{4, idIn(1, 0)}}));
}

TEST_F(GraphicDatabase, AnObjectListedByTwoRegionsIsDrawnByTheFirstCollectionOnly) {
    styles().levels = {{kRoads, {2, 6}}};
    source.region(1)->add(kRoads, 100, 100, 100);
    source.region(2)->add(kRoads, 500, 500, 100);
    // Region 2 now lists the very object of region 1, which keeps its id idIn(1, 0). It is drawn
    // with region 1's collection and skipped in region 2's. That check has to work per level,
    // since the object appears at level 2 and again at level 6.
    source.region(2)->share(source.region(1)->objects()[0]);
    base::ignoreResult(geometryPass(), "setup: the checks that follow see what it did");
    EXPECT_EQ(styles().geometry,
              (std::vector<Drawn>{{2, idIn(1, 0)}, {2, idIn(2, 0)}, {6, idIn(1, 0)}, {6, idIn(2, 0)}}));
}

TEST_F(GraphicDatabase, ARegionIsBuiltOnceAndAfterAReleaseOnlyItsMissingCollectionIsMade) {
    styles().levels = {{kRoads, {1}}, {kParks, {2}}, {kRiver, {3}}};
    source.region(1)->add(kRoads, 100, 100, 100);
    source.region(1)->add(kParks, 300, 300, 100);
    source.region(1)->add(kRiver, 600, 600, 100);
    base::ignoreResult(geometryPass(), "setup: the checks that follow see what it did");
    // A region's state packs two values: the number of its collections times 256, plus 1 once the
    // region is built. Three collections in a built region give 3 * 256 + 1 = 769; after one
    // release the state is 2 * 256 = 512.
    EXPECT_EQ(db().getRegionState(key(1)), 3 * 256 + 1);
    EXPECT_EQ(collectionsOf(key(1)), 3);

    base::ignoreResult(geometryPass(), "setup: the checks that follow see what it did");
    EXPECT_EQ(collectionsOf(key(1)), 3) << "a built region makes no collection again";

    base::CPPosition pos = db().getMapCollections().getHeadPosition();
    // getNext() moves pos past the element it returns, so the head position is saved first.
    // releaseCollection() is given both the collection and its own position.
    const base::CPPosition first = pos;
    CPGraphicObjectCollection* released = db().getMapCollections().getNext(pos);
    // The code is read while the collection still exists; after the release the pointer must not
    // be used.
    const std::uint16_t releasedCode = released->getFeatureCode();
    EXPECT_EQ(db().releaseCollection(false, released, first), 1);
    EXPECT_EQ(db().getRegionState(key(1)), 2 * 256) << "one fewer, and the region is no longer built";

    // The region no longer counts as built, so this pass gathers it again. The two collections
    // that stayed must be recognised, or the count would come to five instead of three.
    base::ignoreResult(geometryPass(), "setup: the checks that follow see what it did");
    EXPECT_EQ(collectionsOf(key(1)), 3);
    EXPECT_NE(db().findCollection(key(1), releasedCode), nullptr);
    EXPECT_EQ(db().getRegionState(key(1)), 3 * 256 + 1);
}

// The selected graphic lives in its collection, so releasing that collection would leave the
// selection pointing at nothing. Once escapeAction() has dropped the selection, the same call
// removes the collection.
TEST_F(GraphicDatabase, TheCollectionOfTheSelectionIsNeverReleased) {
    styles().levels = {{kRoads, {1}}};
    source.region(1)->add(kRoads, 100, 100, 100);
    base::ignoreResult(geometryPass(), "setup: the checks that follow see what it did");
    CPGraphicObjectCollection* c = db().findCollection(key(1), kRoads);
    ASSERT_NE(c, nullptr);
    const base::SPDRect pick(base::SPDPoint(90, 90), base::SPDPoint(150, 150));
    ASSERT_EQ(db().selectGraphic(c->getGraphicObjects().front(), &pick), S_OK);
    EXPECT_EQ(db().releaseAllCollections(), 1);
    EXPECT_EQ(db().findCollection(key(1), kRoads), c);
    db().escapeAction();
    db().releaseAllCollections();
    EXPECT_EQ(db().findCollection(key(1), kRoads), nullptr);
}

TEST_F(GraphicDatabase, WorkAreasAreBorrowedFromTheirPoolAndComeBack) {
    styles().levels = {{kRoads, {1}}};
    source.region(1)->add(kRoads, 100, 100, 100);
    // The argument picks the pool: false for the geometry pass, true for the label pass. Both
    // start empty and grow when a pass gives its work area back, so a size of 1 after two geometry
    // passes shows that the area was reused.
    EXPECT_EQ(db().getPoolSize(false), 0u);
    base::ignoreResult(geometryPass(), "setup: the checks that follow see what it did");
    EXPECT_EQ(db().getPoolSize(false), 1u);
    base::ignoreResult(geometryPass(), "setup: the checks that follow see what it did");
    EXPECT_EQ(db().getPoolSize(false), 1u) << "the second pass reuses the first one's work area";
    EXPECT_EQ(db().drawLabels(&view, &canvas.dc, map, 10000, 0), S_OK);
    EXPECT_EQ(db().getPoolSize(true), 1u);
    EXPECT_EQ(styles().labels, (std::vector<Drawn>{{1, idIn(1, 0)}}));
}

TEST_F(GraphicDatabase, ScaleZeroDrawsNothingAndARefusingDataLayerFailsBeforeGathering) {
    styles().levels = {{kRoads, {1}}};
    source.region(1)->add(kRoads, 100, 100, 100);
    EXPECT_EQ(geometryPass(0), S_OK);
    // source.views staying at 0 shows that the source was not asked for its regions, neither at
    // scale 0 nor after the refusal below.
    EXPECT_EQ(source.views, 0);
    EXPECT_TRUE(styles().geometry.empty());

    db().refuse = true;
    EXPECT_EQ(db().drawLabels(&view, &canvas.dc, map, 10000, 0), base::E_FAIL);
    EXPECT_EQ(geometryPass(), S_OK) << "the map pass answers 0 whatever happened";
    EXPECT_EQ(source.views, 0);
    EXPECT_EQ(db().getPoolSize(false) + db().getPoolSize(true), 0u) << "no work area was taken";
}

TEST_F(GraphicDatabase, OverlayCodesJoinTheOverlayGroupByTheirOrderAndOnlyTheOverlayPassDrawsThem) {
    // Squares of the route code are ordinary (key 0 is not an overlay); position markers are overlays of key 1.
    styles().levels = {{kRoads, {1}}};
    // The marker is added first, so the road square is the second object of region 1 and has the
    // id idIn(1, 1). The geometry pass is expected to draw that one alone.
    source.region(1)->add(kPosition, 100, 100, 100);
    source.region(1)->add(kRoads, 900, 900, 100);
    source.region(2)->add(kPosition, 500, 500, 100);
    base::ignoreResult(geometryPass(), "setup: the checks that follow see what it did");
    ASSERT_EQ(db().getOverlayCollections().size(), 2u);
    EXPECT_EQ(db().getOverlayCollections()[0]->getRegionKey(), key(1)) << "equal keys keep their arrival order";
    EXPECT_EQ(db().getOverlayCollections()[1]->getRegionKey(), key(2));
    EXPECT_EQ(styles().geometry, (std::vector<Drawn>{{1, idIn(1, 1)}}));

    // Both passes write to the same list, so it is emptied to leave only what the overlay pass
    // draws. The markers' code has no entry in styles().levels, and their drawings are recorded
    // with level 0.
    styles().geometry.clear();
    base::ignoreResult(db().drawOverlay(&view, &canvas.dc, map, 10000),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(styles().geometry, (std::vector<Drawn>{{0, idIn(1, 0)}, {0, idIn(2, 0)}}));
    EXPECT_EQ(at(150, 150), levelColour(0));
}

TEST_F(GraphicDatabase, ObjectNotificationsKeepCollectionsAndRegionCountsInStep) {
    styles().levels = {{kRoads, {1}}, {kParks, {2}}};
    auto region = source.region(1);
    region->add(kRoads, 100, 100, 100);
    base::ignoreResult(geometryPass(), "setup: the checks that follow see what it did");
    EXPECT_EQ(db().getRegionState(key(1)), 1 * 256 + 1);

    // An object of a new code makes its collection and raises the region's count.
    region->add(kParks, 400, 400, 100);
    // The object is held by a smart pointer of its own, so it stays alive through the removal
    // notification below.
    const CPSmartPtr<data::CPObject> park = region->objects().back();
    const CPSmartPtr<data::CPObjectCollection> asCollection(region.get());
    db().objectAdded(park, asCollection);
    ASSERT_NE(db().findCollection(key(1), kParks), nullptr);
    // Here the count rises and the built bit stays set: 2 * 256 + 1. This differs from
    // releaseCollection(), which clears the bit so that the next pass gathers the region again.
    EXPECT_EQ(db().getRegionState(key(1)), 2 * 256 + 1);
    EXPECT_TRUE(db().isModified());

    // Removing its last object deletes the collection and lowers the count again.
    db().objectRemoved(park, asCollection);
    EXPECT_EQ(db().findCollection(key(1), kParks), nullptr);
    EXPECT_EQ(db().getRegionState(key(1)), 1 * 256 + 1);
}

TEST_F(GraphicDatabase, AnObjectWhoseCodeChangedMovesToTheCollectionOfItsNewCodeOnce) {
    styles().levels = {{kRoads, {1}}, {kParks, {2}}};
    auto region = source.region(1);
    region->add(kParks, 100, 100, 100);
    base::ignoreResult(geometryPass(), "setup: the checks that follow see what it did");
    const CPSmartPtr<data::CPObject> object = region->objects()[0];
    const CPSmartPtr<data::CPObjectCollection> asCollection(region.get());
    // The object is told as modified from an old code it never had: it stays where it is.
    db().objectModified(object, asCollection, kRoads);
    // The third argument of objectModified() is the code the object had before. The object still
    // has the parks code, so the mismatch must neither move it nor create a collection of roads.
    ASSERT_NE(db().findCollection(key(1), kParks), nullptr);
    EXPECT_EQ(db().findCollection(key(1), kParks)->getGraphicObjects().size(), 1u);
    EXPECT_EQ(db().findCollection(key(1), kRoads), nullptr);

    // Its code changes for real: its graphic leaves the parks and joins a new collection of roads.
    static_cast<Square*>(object.get())->setFeatureCode(kRoads);
    db().objectModified(object, asCollection, kParks);
    // The emptied collection of parks stays in the list after a move, whereas objectRemoved()
    // deletes a collection when its last object goes.
    EXPECT_TRUE(db().findCollection(key(1), kParks)->getGraphicObjects().empty());
    ASSERT_NE(db().findCollection(key(1), kRoads), nullptr);
    EXPECT_EQ(db().findCollection(key(1), kRoads)->getGraphicObjects().size(), 1u);
}

TEST_F(GraphicDatabase, AHitTestFindsWhatLiesInsideAndAClickOnTheCalloutKeepsTheSelection) {
    styles().levels = {{kRoads, {1}}};
    source.region(1)->add(kRoads, 100, 100, 100);
    source.region(1)->add(kRoads, 1000, 1000, 100);
    std::vector<mapview::CPGraphicObject*> hit;
    EXPECT_EQ(db().hitTestShown(map, hit), base::E_FAIL) << "nothing gathered yet";
    base::ignoreResult(geometryPass(), "setup: the checks that follow see what it did");
    // The rectangle from 50 to 300 encloses the square at 100 with side 100; the other square
    // starts at 1000 and stays out.
    EXPECT_EQ(db().hitTestShown(base::SPDRect(base::SPDPoint(50, 50), base::SPDPoint(300, 300)), hit), S_OK);
    ASSERT_EQ(hit.size(), 1u);
    EXPECT_EQ(hit[0]->getObjectId(), idIn(1, 0));

    const base::SPDRect pick(base::SPDPoint(50, 50), base::SPDPoint(300, 300));
    base::ignoreResult(db().selectGraphic(hit[0], &pick), "setup: the checks that follow see what it did");
    // The overlay pass of a selection that draws no callout leaves the callout rectangle empty.
    base::ignoreResult(db().drawOverlay(&view, &canvas.dc, map, 10000),
                       "setup: the checks that follow see what it did");
    EXPECT_TRUE(db().getSelectionRect().isDegenerate());
    // The same vector is passed again without being cleared. It ends with one element, the other
    // square, so each successful call replaces the earlier result.
    EXPECT_EQ(db().hitTestShown(base::SPDRect(base::SPDPoint(950, 950), base::SPDPoint(1200, 1200)), hit), S_OK);
    ASSERT_EQ(hit.size(), 1u);
    EXPECT_EQ(hit[0]->getObjectId(), idIn(1, 1));
    EXPECT_FALSE(db().isSelectionHit());

    EXPECT_TRUE(db().escapeAction());
    EXPECT_EQ(db().getSelectedGraphic(), nullptr);
    EXPECT_EQ(db().getSelectedPartCount(), -1);
}

TEST_F(GraphicDatabase, StepByStepDrawingVisitsEveryQueuedCollectionAndEndsWithAnEmptyQueue) {
    styles().levels = {{kRoads, {1, 49}}, {kParks, {20}}};
    source.region(1)->add(kRoads, 100, 100, 100);
    source.region(2)->add(kParks, 500, 500, 100);
    const std::intptr_t job = db().beginGeometrySteps(0, 200, 200, &view, &canvas.dc, map, 10000, 0);
    ASSERT_NE(job, -1);
    ASSERT_NE(db().getStepDC(job), nullptr);
    // The limit of 100 steps keeps the test from hanging if stepGeometry() went on answering true.
    int steps = 0;
    while (db().stepGeometry(job) && steps < 100) ++steps;
    EXPECT_FALSE(db().endGeometrySteps(job)) << "not aborted";
    EXPECT_EQ(styles().geometry, (std::vector<Drawn>{{1, idIn(1, 0)}, {20, idIn(2, 0)}, {49, idIn(1, 0)}}));
    EXPECT_EQ(at(150, 150), levelColour(49)) << "the surface reached the window after the last entry";

    // Without levels nothing is queued, yet the job is valid and its first step answers false. It
    // still has to be ended. Scale 0, by contrast, gives no job at all and answers -1.
    styles().levels.clear();
    const std::intptr_t empty = db().beginGeometrySteps(0, 200, 200, &view, &canvas.dc, map, 10000, 0);
    ASSERT_NE(empty, -1);
    EXPECT_FALSE(db().stepGeometry(empty));
    db().endGeometrySteps(empty);
    EXPECT_EQ(db().beginGeometrySteps(0, 200, 200, &view, &canvas.dc, map, 0, 0), -1);
}

TEST(GraphicCollections, ContainmentAllowsAThousandthOfAUnitOnEverySide) {
    const base::SPDRect view(base::SPDPoint(0, 0), base::SPDPoint(100, 100));
    struct Case {
        base::SPDRect inner;
        bool inside;
    };
    // The tolerance is 0.001 on each side: -0.0009 and 100.0009 pass, while -0.002 and 100.01 fail
    // although the other edges of those rectangles lie inside.
    for (const Case& c :
         {Case{base::SPDRect(base::SPDPoint(-0.0009, -0.0009), base::SPDPoint(100.0009, 100.0009)), true},
          Case{base::SPDRect(base::SPDPoint(-0.002, 0.0), base::SPDPoint(50, 50)), false},
          Case{base::SPDRect(base::SPDPoint(10, 10), base::SPDPoint(100.01, 20.0)), false},
          Case{base::SPDRect(base::SPDPoint(10, 10), base::SPDPoint(20, 20)), true}})
        EXPECT_EQ(mapview::isInside(c.inner, view), c.inside) << c.inner.left << " " << c.inner.right;
}

// Batches nest. After two beginUpdate() calls the first endUpdate() leaves one open, so a refresh
// is still deferred; only the second lets it through.
TEST_F(GraphicDatabase, RefreshesInsideAnUpdateBatchWaitForItsEnd) {
    db().beginUpdate();
    db().beginUpdate();
    EXPECT_EQ(db().refreshWindows(), mapview::kRefreshDeferred);
    db().endUpdate();
    EXPECT_EQ(db().refreshWindows(), mapview::kRefreshDeferred);
    db().endUpdate();
    EXPECT_EQ(db().refreshWindows(), S_OK);
}

}  // namespace
}  // namespace gdbtest

namespace {

TEST(GraphicDatabaseManager, IsTheRoutesMapViewWhileItExists) {
    // Any calculator left by an earlier test goes first, so the subscribers seen below belong to
    // this test.
    routing::releaseRouteCalculator();
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    {
        mapview::CPGraphicDatabaseManager manager;
        mapview::CPGraphicDatabase* database = nullptr;
        ASSERT_EQ(manager.createDatabase(mapview::kClassGenericGraphicDatabase, &database), base::S_OK);
        // The flag is cleared after creation, so finding it set later can only come from the
        // calculator's notification.
        database->setModified(false);
        ASSERT_EQ(routing::getRouteCalculator(&calc), base::S_OK);
        calc->notifyModified();
        EXPECT_TRUE(database->isModified()) << "a calculation ended: the database that draws the route changed";
        EXPECT_EQ(calc->addViewSubscriber(&manager), base::E_FAIL) << "the manager listed itself";
    }
    // The smart pointer outside the block keeps the calculator alive beyond the manager, so its
    // list can be inspected after the manager's destructor has run.
    EXPECT_TRUE(calc->releaseViewSubscribers().empty()) << "the manager took itself out when it went";
    routing::releaseRouteCalculator();
}

}  // namespace
