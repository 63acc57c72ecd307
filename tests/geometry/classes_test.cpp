// The geometry classes: editing, measuring, containment and their stored forms.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "base/coords/spatial_reference.h"
#include "base/error.h"
#include "base/io/archive.h"
#include "base/io/mem_file.h"
#include "geometry/circle_geometry.h"
#include "geometry/geometry_archive.h"
#include "geometry/geometry_collection.h"
#include "geometry/polygon_geometry.h"
#include "geometry/polyline_geometry.h"
#include "geometry/primitives/simplify.h"
#include "geometry/registration.h"
#include "geometry/route_neighbourhood_geometry.h"

// Allocations that ask not to throw fail on this thread while a test says so: the collection's nodes are made so.
namespace {
// Belongs to the current thread, so allocations on other threads go on as usual while a test
// simulates a shortage. SPNoMemory sets and clears it; the replaced operator new below reads it.
thread_local bool g_refuseQuietAllocations = false;
}  // namespace

// Replaces the nothrow form of operator new for the whole test program, not just this namespace.
// Plain new is untouched, so std containers keep working during a simulated shortage. With the
// flag clear the memory comes from the ordinary operator new, which lets the ordinary delete
// release it.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    if (g_refuseQuietAllocations) return nullptr;
    try {
        return ::operator new(bytes);
    } catch (...) {
        // The function is noexcept, so an exception escaping from the plain operator new would end
        // the program. A real shortage therefore becomes the same null result as a simulated one.
        return nullptr;
    }
}

namespace geometry {
namespace {

/// While it lives, memory for the collection's links runs out.
struct SPNoMemory {
    // The shortage lasts exactly as long as the enclosing scope. The destructor clears the flag
    // instead of restoring an earlier value, so two of these must not be nested: the inner one
    // would end the shortage for the outer one as well.
    SPNoMemory() { g_refuseQuietAllocations = true; }
    ~SPNoMemory() { g_refuseQuietAllocations = false; }
};

using base::S_OK;

// Builds a line by appending the points one at a time to an empty polyline. A refused point is not
// reported here; it shows up later as a wrong count or a wrong coordinate in the test that uses
// the line.
CPPolylineGeometry line(std::initializer_list<CPPOINT> pts) {
    CPPolylineGeometry l;
    for (const auto& p : pts) base::ignoreResult(l.addPoint(&p), "setup: the checks that follow see what it did");
    return l;
}

// Copies the points out, so the result stays valid when the line changes or goes away. Comparing
// two such vectors checks count, order and coordinates at once.
std::vector<CPPOINT> pointsOf(const CPPolylineGeometry& l) {
    return std::vector<CPPOINT>(l.getPoints(), l.getPoints() + l.getPointCount());
}

// A positive angle turns clockwise when y points up: (10, 0) turned by a quarter gives about
// (0.0000000000000006, -10), and dropping the fraction leaves exactly (0, -10). The negative angle
// ends at (0, 10).
TEST(PointGeometry, RotatesClockwiseAndTruncates) {
    const CPPointGeometry origin(0, 0);
    CPPointGeometry p(10, 0);
    const double quarter = 3.141592653589793 / 2;
    base::ignoreResult(p.rotate(&origin, &quarter), "setup: the checks that follow see what it did");
    EXPECT_EQ(p.x(), 0);
    EXPECT_EQ(p.y(), -10);
    const double back = -quarter;
    CPPointGeometry q(10, 0);
    base::ignoreResult(q.rotate(&origin, &back), "setup: the checks that follow see what it did");
    EXPECT_EQ(q.y(), 10);
    // Half of -3 is -1.5. Truncation gives -1, where floor would give -2, so a negative coordinate
    // is needed to tell the two apart.
    CPPointGeometry s(-3, -3);
    const double half = 0.5;
    base::ignoreResult(s.scale(&origin, &half), "setup: the checks that follow see what it did");
    EXPECT_EQ(s.x(), -1);  // toward zero, not floor
    // Near means at most one unit apart on each axis. (6, 4) differs from (5, 5) by one on both
    // axes and passes; (7, 5) differs by two in x and fails.
    CPPointGeometry a(5, 5), b(6, 4), c(7, 5);
    EXPECT_TRUE(a.isNear(&b));
    EXPECT_FALSE(a.isNear(&c));
}

TEST(GeometryCollection, KeepsOrderCursorAndOwnership) {
    CPGeometryCollection c;
    const CPPointGeometry p(1, 1);
    const CPPolylineGeometry empty;
    // A polyline without points is refused and adds nothing, which the count of 2 further down
    // confirms.
    EXPECT_EQ(c.appendGeometry(&empty), kGeomErrInvalidArg);
    EXPECT_EQ(c.appendGeometry(&p), S_OK);
    auto seg = line({{0, 0}, {10, 0}});
    EXPECT_EQ(c.appendGeometry(&seg), S_OK);
    const int two = 2, minusOne = -1, five = 5;
    // Starts as a non-null junk value, so the null check below proves that the call wrote the
    // pointer. An index equal to the count is accepted and yields null with S_OK, while a negative
    // index is an error.
    CPGeometry* g = reinterpret_cast<CPGeometry*>(1);
    EXPECT_EQ(c.getGeometry(&g, &two), S_OK);
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(c.getGeometry(&g, &minusOne), kGeomErrInvalidArg);
    // Insertion accepts an index up to the count. Index 5 in a collection of two fails and leaves
    // the count at 2; index 2 is the place just past the last member.
    EXPECT_EQ(c.insertGeometry(&p, &five), kGeomErrFailed);
    EXPECT_EQ(c.count(), 2);
    EXPECT_EQ(c.insertGeometry(&p, &two), S_OK);  // at the end
    EXPECT_EQ(c.count(), 3);

    // Equally near members: the first one's point wins.
    const CPPointGeometry probe(5, 1);
    CPPointGeometry near;
    // The segment's foot (5, 0) is 1 unit from the probe, while both copies of (1, 1) are 4 units
    // away, so the answer has y = 0.
    ASSERT_EQ(c.getNearestPoint(&probe, &near), S_OK);
    EXPECT_EQ(near.y(), 0);

    CPPointGeometry lo, hi;
    ASSERT_EQ(c.getBounds(&lo, &hi), S_OK);
    EXPECT_EQ(hi.x(), 10);
    // A value that is neither 0 nor 1 shows that contains on a collection reports success without
    // writing the flag. A caller can't read the flag as an answer here.
    int flag = 7;
    EXPECT_EQ(c.contains(&probe, &flag), S_OK);
    EXPECT_EQ(flag, 7);

    CPGeometryCollection target;
    // The members leave the source, which is why a second move, now from an empty collection,
    // fails and the target stays at 3.
    EXPECT_EQ(c.moveTo(&target), S_OK);
    EXPECT_EQ(c.moveTo(&target), kGeomErrFailed);
    EXPECT_EQ(target.count(), 3);
    CPGeometry* last = nullptr;
    // Detaching hands the member to the caller, who must delete it. Members obtained through
    // getGeometry or getFirstGeometry stay with the collection and must not be deleted.
    ASSERT_EQ(target.detachLastGeometry(&last), S_OK);
    delete last;
    CPGeometryCollection one;
    base::ignoreResult(one.appendGeometry(&p), "setup: the checks that follow see what it did");
    // Taking out the sole member has to leave a properly empty collection that can be filled
    // again. The detached pointer then goes back through attachGeometry, which takes ownership of
    // it, so this one is not deleted here.
    ASSERT_EQ(one.detachLastGeometry(&last), S_OK);
    int isEmpty = 0;
    base::ignoreResult(one.isEmpty(&isEmpty), "setup: the checks that follow see what it did");
    EXPECT_EQ(isEmpty, 1);
    EXPECT_EQ(one.attachGeometry(last), S_OK);
    EXPECT_EQ(one.count(), 1);
}

// Source and target are the same object here, so a copy that walked the list until its end would
// keep meeting the members it had just added. The two original members must give exactly four.
TEST(GeometryCollection, CopiesAndMovesIntoItself) {
    CPGeometryCollection c;
    const CPPointGeometry p(3, 4);
    auto seg = line({{0, 0}, {10, 0}});
    ASSERT_EQ(c.appendGeometry(&p), S_OK);
    ASSERT_EQ(c.appendGeometry(&seg), S_OK);

    EXPECT_EQ(c.copyTo(&c), S_OK);  // each member once more, in order
    ASSERT_EQ(c.count(), 4);
    std::vector<bool> isPoint;
    // The callback returns S_OK for every member so that the walk reaches the end. The
    // dynamic_cast records the kind of each member, which makes the order visible: point, line,
    // point, line.
    base::ignoreResult(c.forEach([&](CPGeometry* g) {
        isPoint.push_back(dynamic_cast<CPPointGeometry*>(g) != nullptr);
        return S_OK;
    }),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(isPoint, (std::vector<bool>{true, false, true, false}));

    // Moving into itself succeeds and changes nothing when there are members. An empty collection
    // still fails, just as an empty source does with a separate target, whereas copying an empty
    // one is a success.
    EXPECT_EQ(c.moveTo(&c), S_OK);
    EXPECT_EQ(c.count(), 4);
    CPGeometryCollection empty;
    EXPECT_EQ(empty.copyTo(&empty), S_OK);
    EXPECT_EQ(empty.moveTo(&empty), kGeomErrFailed);
}

// A move is all or nothing: if it can't get memory for its links, neither collection may change. A
// half-finished move would leave members in the target or lose them.
TEST(GeometryCollection, AMoveThatRunsOutOfMemoryLosesNoMember) {
    CPGeometryCollection source;
    const CPPointGeometry p(3, 4);
    auto seg = line({{0, 0}, {10, 0}});
    ASSERT_EQ(source.appendGeometry(&p), S_OK);
    ASSERT_EQ(source.appendGeometry(&seg), S_OK);
    CPGeometryCollection target;
    {
        // The block ends the shortage before the checks and before the second attempt, which has
        // to succeed with the same two collections.
        SPNoMemory out;
        EXPECT_EQ(source.moveTo(&target), kGeomErrNoMemory);
    }
    EXPECT_EQ(target.count(), 0);
    ASSERT_EQ(source.count(), 2) << "both members stay where they were";
    CPGeometry* first = nullptr;
    ASSERT_EQ(source.getFirstGeometry(&first), S_OK);
    EXPECT_NE(dynamic_cast<CPPointGeometry*>(first), nullptr) << "in their order";
    EXPECT_EQ(source.moveTo(&target), S_OK);
    EXPECT_EQ(target.count(), 2);
}

// The third constructor argument selects borrowing: with 1 the line uses the caller's array. That
// array is on the stack here, so releasing it would be an error.
TEST(PolylineGeometry, SharedArraysAreNeverFreedAndBoundsFollowChanges) {
    CPPOINT shared[3] = {{0, 0}, {5, 5}, {10, 0}};
    {
        CPPolylineGeometry l(3, shared, 1);
        const CPPOINT extra{20, 20};
        // Growing a borrowed array is impossible in place, so the line goes over to storage of its
        // own, holds 4 points and no longer counts as shared.
        base::ignoreResult(l.addPoint(&extra), "setup: the checks that follow see what it did");
        EXPECT_FALSE(l.isShared());
        EXPECT_EQ(l.getPointCount(), 4u);
    }
    // The inner block has destroyed the line by now, so this read also covers what its destructor
    // does to the caller's array.
    EXPECT_EQ(shared[1].x, 5);  // still ours

    auto l = line({{0, 0}, {1, 1}, {2, 0}});
    CPPointGeometry lo, hi;
    // The bounds are asked for before the line changes. If the line kept this answer, the upper
    // corner would still be (2, 1) after the move instead of (3, 2).
    base::ignoreResult(l.getBounds(&lo, &hi), "setup: the checks that follow see what it did");
    base::ignoreResult(l.move(1, 1), "setup: the checks that follow see what it did");
    base::ignoreResult(l.getBounds(&lo, &hi), "setup: the checks that follow see what it did");
    EXPECT_EQ(hi.x(), 3);
    EXPECT_EQ(hi.y(), 2);
    const CPPOINT far{-50, 7};
    const int first = 1;
    // Replaces the point at zero-based index 1, which is (2, 2) after the move, by (-50, 7). The
    // lower bound must follow to -50.
    base::ignoreResult(l.setPointAt(&far, &first), "setup: the checks that follow see what it did");
    base::ignoreResult(l.getBounds(&lo, &hi), "setup: the checks that follow see what it did");
    EXPECT_EQ(lo.x(), -50);
}

// Lines join when their ends are close enough, and either end of the added line may be the one
// that meets. The joint keeps a single point, taken from the line that comes first in the result.
TEST(PolylineGeometry, JoinsLinesWithinTwoUnits) {
    auto a = line({{0, 0}, {10, 0}});
    const auto reversed = line({{20, 0}, {11, 1}});
    // The far end (11, 1) is the one near (10, 0), so the added line is turned round. Its (11, 1)
    // is dropped and (10, 0) remains as the joint.
    EXPECT_EQ(a.appendLine(&reversed), S_OK);
    EXPECT_EQ(pointsOf(a), (std::vector<CPPOINT>{{0, 0}, {10, 0}, {20, 0}}));
    // Starts 3 units past the current end (20, 0), which is too far to join.
    const auto tooFar = line({{23, 0}, {30, 0}});
    EXPECT_EQ(a.appendLine(&tooFar), kGeomErrInvalidArg);
    auto b = line({{0, 0}, {5, 0}});
    const auto front = line({{-5, 0}, {1, 1}});
    // Here the added line comes first, so its end (1, 1) survives and the old start (0, 0) is
    // dropped.
    EXPECT_EQ(b.prependLine(&front), S_OK);
    EXPECT_EQ(pointsOf(b), (std::vector<CPPOINT>{{-5, 0}, {1, 1}, {5, 0}}));
}

TEST(PolylineGeometry, ClosednessLengthAndIteration) {
    // The last point is one unit from the first. That is near, but closedness needs the two to be
    // equal, so this line is open.
    auto open = line({{0, 0}, {10, 0}, {10, 10}, {1, 0}});
    int closed = 1;
    base::ignoreResult(open.isClosed(&closed), "setup: the checks that follow see what it did");
    EXPECT_EQ(closed, 0);
    const CPPolylineGeometry single = line({{3, 3}});
    double len = -1;
    base::ignoreResult(single.getLength(&len), "setup: the checks that follow see what it did");
    EXPECT_EQ(len, 0.0);
    EXPECT_EQ(single.getLength(), 0.0f);
    // This index is a cursor and not an array position: 0 means there is nothing left. Reading a
    // point advances the cursor, and it becomes 0 after the last point, which ends the loop.
    int index = 0;
    base::ignoreResult(open.getFirstIndex(&index), "setup: the checks that follow see what it did");
    std::vector<int> xs;
    CPPointGeometry p;
    while (index) {
        base::ignoreResult(open.getNextPoint(&p, &index), "setup: the checks that follow see what it did");
        xs.push_back(p.x());
    }
    EXPECT_EQ(xs, (std::vector<int>{0, 10, 10, 1}));
    // Walking backward starts from the last index, and the first call returns the last point, x =
    // 1, before stepping back.
    base::ignoreResult(open.getLastIndex(&index), "setup: the checks that follow see what it did");
    base::ignoreResult(open.getPreviousPoint(&p, &index), "setup: the checks that follow see what it did");
    EXPECT_EQ(p.x(), 1);
    // A smaller count cuts points off the end and keeps those at the front.
    base::ignoreResult(open.setPointCount(2), "setup: the checks that follow see what it did");
    EXPECT_EQ(pointsOf(open), (std::vector<CPPOINT>{{0, 0}, {10, 0}}));
}

// Distances are measured from the first point. A small overshoot is tolerated: 10.5 on a line of
// length 10 gives the end point, while 12 is refused.
TEST(PolylineGeometry, WalksAlongTheLine) {
    const auto l = line({{0, 0}, {10, 0}});
    CPPointGeometry out;
    const double d105 = 10.5, d12 = 12, d4 = 4, off = 2;
    EXPECT_EQ(l.getPointAtDistance(&d105, &out), S_OK);
    EXPECT_EQ(out.x(), 10);
    EXPECT_EQ(l.getPointAtDistance(&d12, &out), kGeomErrInvalidArg);
    EXPECT_EQ(out.x(), 10);
    // A positive offset moves the point to the left of the walking direction. Going toward larger
    // x, left is toward larger y, so distance 4 with offset 2 gives y = 2.
    EXPECT_EQ(l.getPointAtDistance(&d4, &off, &out), S_OK);
    EXPECT_EQ(out.y(), 2);
    // Measured from the end, distance 4 lands at x = 10 - 4 = 6, and the walking direction is
    // reversed for the offset too.
    EXPECT_EQ(l.getPointAtDistanceFromEnd(&d4, &off, &out), S_OK);
    EXPECT_EQ(out.x(), 6);
    EXPECT_EQ(out.y(), -2);  // left of the backward walk is right of the line
}

// A point on the edge of a closed line counts as inside. The polygon test further down relies on
// the same rule for a point on the edge of a hole.
TEST(PolylineGeometry, ContainmentAreaAndNearestPoint) {
    const auto square = line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    int in = 0;
    const CPPointGeometry edge(10, 5), inside(5, 5), outside(15, 5), throughVertex(-5, 10);
    base::ignoreResult(square.contains(&edge, &in), "setup: the checks that follow see what it did");
    EXPECT_EQ(in, 1);
    base::ignoreResult(square.contains(&inside, &in), "setup: the checks that follow see what it did");
    EXPECT_EQ(in, 1);
    base::ignoreResult(square.contains(&outside, &in), "setup: the checks that follow see what it did");
    EXPECT_EQ(in, 0);
    // The ray from (5, 0) runs along the bottom edge and through the corner.
    const CPPointGeometry onRay(20, 0);
    // The point is level with the bottom edge, a case where counting crossings can go wrong
    // because a ray runs along an edge and through vertices. It must still come out as outside.
    base::ignoreResult(square.contains(&onRay, &in), "setup: the checks that follow see what it did");
    EXPECT_EQ(in, 0);
    double area = 0;
    EXPECT_EQ(square.getArea(&area), S_OK);
    EXPECT_DOUBLE_EQ(area, 100.0);
    // The same corners without the repeated first point. An open line has no area, so the call
    // fails instead of closing the shape silently.
    const auto open = line({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_EQ(open.getArea(&area), kGeomErrFailed);

    const auto l = line({{0, 0}, {100, 0}});
    CPPointGeometry near;
    // The foot of the first point lies within the segment, at (50, 0). The foot of the second
    // would be (120, 0), past the end, so the answer is held at the end point (100, 0).
    const CPPointGeometry beside(50, 7), beyond(120, 3);
    base::ignoreResult(l.getNearestPoint(&beside, &near), "setup: the checks that follow see what it did");
    EXPECT_EQ(near.x(), 50);
    EXPECT_EQ(near.y(), 0);
    base::ignoreResult(l.getNearestPoint(&beyond, &near), "setup: the checks that follow see what it did");
    EXPECT_EQ(near.x(), 100);
}

TEST(PolylineGeometry, SelfIntersectionAndSplits) {
    // The first and third segments cross at (5, 5). Neighbouring segments share an end point, but
    // that contact is not counted, so exactly one intersection is expected.
    const auto bow = line({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    int crosses = 0;
    base::ignoreResult(bow.isSelfIntersecting(&crosses), "setup: the checks that follow see what it did");
    EXPECT_EQ(crosses, 1);
    // The call creates this collection and the caller owns it, hence the delete below.
    CPGeometryCollection* points = nullptr;
    ASSERT_EQ(bow.getSelfIntersections(&points), S_OK);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->count(), 1);
    delete points;

    const auto l = line({{0, 0}, {10, 0}, {20, 0}});
    CPPolylineGeometry before, after;
    int single = 0;
    const CPPointGeometry atEnd(20, 0), atStart(0, 0), mid(15, 3);
    // The two ends give different codes: a split at the last point is E_FAIL, while one at the
    // first point is kGeomErrSplitAtEnd and also sets the flag. A caller testing for one code
    // alone would miss the other.
    EXPECT_EQ(l.splitAtNearest(&atEnd, &before, &after, &single), base::E_FAIL);
    EXPECT_EQ(l.splitAtNearest(&atStart, &before, &after, &single), kGeomErrSplitAtEnd);
    EXPECT_EQ(single, 1);
    // The point (15, 3) is projected onto the line first. The foot (15, 0) becomes the last point
    // of one part and the first point of the other, so the parts still touch.
    EXPECT_EQ(l.splitAtNearest(&mid, &before, &after, &single), S_OK);
    EXPECT_EQ(pointsOf(before), (std::vector<CPPOINT>{{0, 0}, {10, 0}, {15, 0}}));
    EXPECT_EQ(pointsOf(after), (std::vector<CPPOINT>{{15, 0}, {20, 0}}));
}

TEST(PolylineGeometry, SimplifyRepeatsPassesAndKeepsSpikes) {
    // The inner points lie exactly on the line between the ends, so one call must remove all three
    // of them and leave the two end points.
    const auto flat = line({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
    CPPolylineGeometry out;
    ASSERT_EQ(flat.simplify(&out, 1.0), S_OK);
    EXPECT_EQ(pointsOf(out), (std::vector<CPPOINT>{{0, 0}, {40, 0}}));
    // These points are also all on y = 0, but the path runs to 20, back to 10 and on to 30.
    // Distance from the line alone would allow the turning points to go; at least one inner point
    // must survive.
    const auto spike = line({{0, 0}, {10, 0}, {20, 0}, {10, 0}, {30, 0}});
    ASSERT_EQ(spike.simplify(&out, 1.0), S_OK);
    EXPECT_GE(out.getPointCount(), 3u);
}

TEST(PolylineGeometry, ClipsTheFirstVisibleRunAndFindsCrossings) {
    const CPPointGeometry lo(0, 0), hi(10, 10);
    CPPolylineGeometry out;
    // Neither end is inside the rectangle, yet the line passes through it. The result consists of
    // the two computed border points.
    const auto through = line({{-5, 5}, {15, 5}});
    ASSERT_EQ(through.clipToRect(&lo, &hi, &out), S_OK);
    EXPECT_EQ(pointsOf(out), (std::vector<CPPOINT>{{0, 5}, {10, 5}}));
    // The line enters at (0, 5) and leaves at (5, 10). Its last segment comes back in at (7, 10),
    // but that second visible stretch is not part of the result.
    const auto run = line({{-5, 5}, {5, 5}, {5, 20}, {8, 5}});
    ASSERT_EQ(run.clipToRect(&lo, &hi, &out), S_OK);
    EXPECT_EQ(pointsOf(out), (std::vector<CPPOINT>{{0, 5}, {5, 5}, {5, 10}}));
    const auto away = line({{20, 20}, {30, 30}});
    EXPECT_EQ(away.clipToRect(&lo, &hi, &out), kGeomErrNoCommon);

    // The level line y = 5 cuts the zigzag at x = 5, 15 and 25. The first one found must be 5, the
    // closest to the start point a.
    const auto zigzag = line({{0, 0}, {10, 10}, {20, 0}, {30, 10}});
    CPGeometryCollection found;
    int next = 0, start = 1;
    const CPPointGeometry a(0, 5), b(40, 5);
    ASSERT_EQ(zigzag.findCrossing(&a, &b, &start, &found, &next, nullptr), S_OK);
    CPGeometry* g = nullptr;
    base::ignoreResult(found.getFirstGeometry(&g), "setup: the checks that follow see what it did");
    // The static_cast is valid because a crossing is stored as a point, and the asserted S_OK
    // above guards against an empty result.
    EXPECT_EQ(static_cast<CPPointGeometry*>(g)->x(), 5);  // the crossing nearest to a
    EXPECT_EQ(next, 2);
    // At y = 50 the line passes above the zigzag, whose highest point is at 10. Finding nothing
    // has a code of its own, kGeomErrNoCommon, not an empty success.
    const CPPointGeometry c(0, 50), d(40, 50);
    EXPECT_EQ(zigzag.findCrossing(&c, &d, &start, &found, &next, nullptr), kGeomErrNoCommon);
}

// The result replaces the points of the line passed in. (10, 1) is 1 unit from the chord to (20,
// 0), under the tolerance of 2, and goes; (20, 0) is 16 units from the chord between the ends and
// stays.
TEST(PolylineGeometry, GeometrySimplificationReplacesThePoints) {
    auto l = line({{0, 0}, {10, 1}, {20, 0}, {30, 40}});
    ASSERT_EQ(simplifyPolylineGeometry(&l, 2.0), S_OK);
    EXPECT_EQ(pointsOf(l), (std::vector<CPPOINT>{{0, 0}, {20, 0}, {30, 40}}));
    CPPolygonGeometry poly;
    // Six points including the repeated first one. Dropping (50, 1) leaves five, so the closing
    // point is part of the total and the ring stays closed.
    const auto ring = line({{0, 0}, {50, 1}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    base::ignoreResult(poly.appendRings(&ring), "setup: the checks that follow see what it did");
    int total = 0, rings = 0;
    ASSERT_EQ(simplifyPolygonRings(&poly, 2.0, &total, &rings), S_OK);
    EXPECT_EQ(rings, 1);
    EXPECT_EQ(total, 5);
}

TEST(PolygonGeometry, RingsFromOneArrayBorrowOrCopyIt) {
    // The rings lie one after another in a single array, and counts says how many points belong to
    // each. With counts 4, 0, 4 the second non-empty ring starts at position 4.
    CPPOINT pts[] = {{0, 0}, {10, 0}, {10, 10}, {0, 0}, {2, 2}, {3, 2}, {3, 3}, {2, 2}};
    const int counts[] = {4, 0, 4};
    {
        // A last argument of 1 makes the rings borrow the array, so it must outlive the polygon.
        // With 0, as below, the points are copied.
        CPPolygonGeometry shared(pts, counts, 3, 1);
        EXPECT_EQ(shared.rings().count(), 2);  // the empty ring is not kept
        CPPolygonGeometry copied(pts, counts, 3, 0);
        EXPECT_EQ(copied.rings().count(), 2);
        std::unique_ptr<CPPolygonGeometry> owned(createPolygon(pts, counts, 3));
        EXPECT_EQ(owned->rings().count(), 2);
        // Position 5 is the second point of the second ring (4 + 0 + 1). The polygons that copied
        // must still report 3 for it, while the array now holds 7.
        pts[5].x = 7;  // the copies keep what the array held when they were made
        for (CPPolygonGeometry* polygon : {&copied, owned.get()}) {
            CPGeometry* ring = nullptr;
            // Index 1 reaches the ring that was third in counts, because skipping the empty one
            // shifts the later indexes down.
            const int index = 1;
            ASSERT_EQ(polygon->rings().getGeometry(&ring, &index), S_OK);
            auto* second = dynamic_cast<CPPolylineGeometry*>(ring);
            ASSERT_NE(second, nullptr);
            ASSERT_EQ(second->getPointCount(), 4u);
            EXPECT_EQ(second->getPoints()[1].x, 3);
            EXPECT_EQ(second->getPoints()[3].y, 2);
        }
        pts[5].x = 3;
    }
    // Read after the block has destroyed the borrowing polygon, to see that the array survived it.
    EXPECT_EQ(pts[5].x, 3);
}

// A point belongs to the polygon when it lies in an odd number of rings. (20, 20) is in one ring
// and counts; (50, 50) is in two and does not.
TEST(PolygonGeometry, HolesByRingParity) {
    CPPolygonGeometry poly;
    const auto outer = line({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    const auto inner = line({{40, 40}, {40, 60}, {60, 60}, {60, 40}, {40, 40}});
    ASSERT_EQ(poly.appendRings(&outer), S_OK);
    ASSERT_EQ(poly.appendRings(&inner), S_OK);
    int in = -1;
    const CPPointGeometry between(20, 20), inHole(50, 50), onHoleEdge(40, 50);
    base::ignoreResult(poly.contains(&between, &in), "setup: the checks that follow see what it did");
    EXPECT_EQ(in, 1);
    base::ignoreResult(poly.contains(&inHole, &in), "setup: the checks that follow see what it did");
    EXPECT_EQ(in, 0);
    // A point on a ring's edge counts as inside that ring. On the hole's edge the count is
    // therefore 2, and the point is outside the polygon.
    base::ignoreResult(poly.contains(&onHoleEdge, &in), "setup: the checks that follow see what it did");
    EXPECT_EQ(in, 0);
    const int zero = 0, one = 1;
    int hole = -1;
    base::ignoreResult(poly.isHole(&one, &hole), "setup: the checks that follow see what it did");
    EXPECT_EQ(hole, 1);
    base::ignoreResult(poly.isHole(&zero, &hole), "setup: the checks that follow see what it did");
    EXPECT_EQ(hole, 0);
    double area = 0;
    ASSERT_EQ(poly.getArea(&area), S_OK);
    // The hole is 20 by 20, so 400 is taken off the outer 10000.
    EXPECT_DOUBLE_EQ(area, 10000.0 - 400.0);

    base::SPDRect insideRect, holeRect;
    insideRect.set(10, 30, 30, 10);
    // This rectangle lies wholly inside the hole. It touches no part of the polygon even though it
    // is within the outer ring.
    holeRect.set(45, 55, 55, 45);
    EXPECT_EQ(poly.intersectsRect(&insideRect), 1);
    EXPECT_EQ(poly.intersectsRect(&holeRect), 0);

    const auto open = line({{0, 0}, {5, 5}});
    EXPECT_EQ(poly.appendRings(&open), kGeomErrInvalidArg);

    CPPolygonGeometry other;
    const auto s = line({{200, 200}, {210, 200}, {210, 210}, {200, 200}});
    base::ignoreResult(other.appendRings(&s), "setup: the checks that follow see what it did");
    // The two rings of the other polygon go in front, so the triangle that was ring 0 is now ring
    // 2 and starts at x = 200.
    ASSERT_EQ(other.prependRings(&poly), S_OK);
    CPGeometry* third = nullptr;
    const int two = 2;
    base::ignoreResult(other.getRing(&third, &two), "setup: the checks that follow see what it did");
    EXPECT_EQ(static_cast<CPPolylineGeometry*>(third)->at(0).x, 200);

    CPGeometryCollection source;
    base::ignoreResult(source.appendGeometry(&outer), "setup: the checks that follow see what it did");
    base::ignoreResult(source.appendGeometry(&open), "setup: the checks that follow see what it did");
    CPPolygonGeometry taker;
    // Rings are taken one by one, and the first refusal stops the call without undoing what went
    // before. After an error the caller has to expect some rings in the polygon and the rest still
    // in the source.
    EXPECT_EQ(taker.takeRings(&source), kGeomErrInvalidArg);
    EXPECT_EQ(taker.rings().count(), 1);
    EXPECT_EQ(source.count(), 1);  // the refused open line is still there
}

// The outline has a tolerance of one unit, so distance 11 is on a circle of radius 10. Containment
// is strict: a point at exactly 10 is not inside.
TEST(CircleGeometry, OutlineMembershipAndWalking) {
    CPCircleGeometry c(CPPointGeometry(0, 0), 10);
    int on = 0;
    const CPPointGeometry r1(11, 0), r101(0, 0), atR(10, 0);
    base::ignoreResult(c.isPointOnLine(&r1, &on), "setup: the checks that follow see what it did");
    EXPECT_EQ(on, 1);
    base::ignoreResult(c.contains(&atR, &on), "setup: the checks that follow see what it did");
    EXPECT_EQ(on, 0);
    CPPointGeometry near;
    // The probe is the centre itself, where every outline point is equally near and no direction
    // exists. The answer is fixed as the point with the greatest y, (0, 10).
    base::ignoreResult(c.getNearestPoint(&r101, &near), "setup: the checks that follow see what it did");
    EXPECT_EQ(near.x(), 0);
    EXPECT_EQ(near.y(), 10);
    const CPPointGeometry west(-30, 0);
    base::ignoreResult(c.getNearestFoot(&west, &near, 300), "setup: the checks that follow see what it did");
    EXPECT_EQ(near.x(), -10);
    EXPECT_EQ(near.y(), 0);
    // Distance along the circle starts at (r, 0) and runs clockwise. A quarter of the
    // circumference, about 15.7, leads from (10, 0) to (0, -10).
    const double zero = 0, quarter = 10 * 3.141592653589793 / 2;
    base::ignoreResult(c.getPointAtDistance(&zero, &near), "setup: the checks that follow see what it did");
    EXPECT_EQ(near.x(), 10);
    base::ignoreResult(c.getPointAtDistance(&quarter, &near), "setup: the checks that follow see what it did");
    EXPECT_EQ(near.y(), -10);
    // Half of 5 is 2.5, and the radius is truncated to 2 like a coordinate.
    CPCircleGeometry five(CPPointGeometry(0, 0), 5);
    const double half = 0.5;
    base::ignoreResult(five.scale(&r101, &half), "setup: the checks that follow see what it did");
    int radius = 0;
    base::ignoreResult(five.getRadius(&radius), "setup: the checks that follow see what it did");
    EXPECT_EQ(radius, 2);
    // Equality is tolerant: the centres differ by one on each axis and the radii by one, and the
    // circles still compare equal. Two circles that are equal to a third may thus differ from each
    // other.
    EXPECT_EQ(CPCircleGeometry(CPPointGeometry(0, 0), 10).equals(CPCircleGeometry(CPPointGeometry(1, -1), 11)), 1);
    // A circle of radius 0 is valid and has length 0, but it can't be walked along, not even at
    // distance 0.
    CPCircleGeometry zeroRadius;
    int valid = 0;
    base::ignoreResult(zeroRadius.isValid(&valid), "setup: the checks that follow see what it did");
    EXPECT_EQ(valid, 1);
    double len = -1;
    base::ignoreResult(zeroRadius.getLength(&len), "setup: the checks that follow see what it did");
    EXPECT_EQ(len, 0);
    EXPECT_EQ(zeroRadius.getPointAtDistance(&zero, &near), kGeomErrInvalidArg);  // offset 0 is not above -r
}

TEST(RouteNeighbourhood, MembershipIsStrictAndBoundsWiden) {
    CPRouteNeighbourhoodGeometry n;
    CPGeometryCollection lines, points;
    const auto road = line({{0, 0}, {100, 0}});
    base::ignoreResult(lines.appendGeometry(&road), "setup: the checks that follow see what it did");
    const int radius = 10, pointRadius = 0;
    ASSERT_EQ(n.setParts(&lines, &points, &radius, &pointRadius, 1), S_OK);
    int in = -1;
    // The radius is an open limit: a point exactly 10 from the road is outside, and one at 9 is
    // inside.
    const CPPointGeometry atRadius(50, 10), justInside(50, 9), beside(50, 11);
    base::ignoreResult(n.contains(&atRadius, &in), "setup: the checks that follow see what it did");
    EXPECT_EQ(in, 0);
    base::ignoreResult(n.contains(&justInside, &in), "setup: the checks that follow see what it did");
    EXPECT_EQ(in, 1);
    CPPointGeometry near;
    base::ignoreResult(n.getNearestPoint(&beside, &near), "setup: the checks that follow see what it did");
    EXPECT_EQ(near.y(), 11);  // within a unit of the edge: the point itself
    CPPointGeometry lo, hi;
    base::ignoreResult(n.getBounds(&lo, &hi), "setup: the checks that follow see what it did");
    EXPECT_EQ(lo.x(), -10);
    EXPECT_EQ(hi.y(), 10);
    double area = 0;
    base::ignoreResult(n.getArea(&area), "setup: the checks that follow see what it did");
    // The area takes in rounded ends: the band of 100 by 20 gives 2000, and the two half discs
    // together make one full disc of radius 10.
    EXPECT_NEAR(area, 3.141592653589793 * 100 + 2000, 1e-9);
}

TEST(RouteNeighbourhood, TakesTheMembersOfACollectionInOrderAndKeepsThemWhenMemoryRunsOut) {
    CPRouteNeighbourhoodGeometry n;
    // These pointers lead to the collections inside the neighbourhood. The test reads them again
    // after each addition and sees the new members, and it must not delete them.
    CPGeometryCollection* lines = nullptr;
    CPGeometryCollection* points = nullptr;
    ASSERT_EQ(n.getLines(&lines), S_OK);
    ASSERT_EQ(n.getPoints(&points), S_OK);
    EXPECT_EQ(n.addLines(nullptr), kGeomErrInvalidArg);
    EXPECT_EQ(n.addPoints(nullptr), kGeomErrInvalidArg);

    CPGeometryCollection source;
    EXPECT_EQ(n.addLines(&source), S_OK) << "an empty source adds nothing";
    const auto first = line({{0, 0}, {10, 0}});
    const auto second = line({{10, 0}, {20, 5}});
    ASSERT_EQ(source.appendGeometry(&first), S_OK);
    ASSERT_EQ(source.appendGeometry(&second), S_OK);
    {
        SPNoMemory out;
        // The shortage is reported as kGeomErrInvalidArg here, not as the kGeomErrNoMemory that
        // moveTo gives. The code alone doesn't tell a caller whether the argument was bad.
        EXPECT_EQ(n.addLines(&source), kGeomErrInvalidArg);
    }
    EXPECT_EQ(lines->count(), 0);
    EXPECT_EQ(source.count(), 2) << "nothing is lost";
    ASSERT_EQ(n.addLines(&source), S_OK);
    // The members were moved and not copied, so the source is empty and can be reused for the
    // points below.
    EXPECT_EQ(source.count(), 0);
    ASSERT_EQ(lines->count(), 2);
    CPGeometry* taken = nullptr;
    ASSERT_EQ(lines->getFirstGeometry(&taken), S_OK);
    EXPECT_EQ(pointsOf(*static_cast<CPPolylineGeometry*>(taken)), pointsOf(first));

    const CPPointGeometry a(1, 2), b(3, 4);
    ASSERT_EQ(source.appendGeometry(&a), S_OK);
    ASSERT_EQ(source.appendGeometry(&b), S_OK);
    ASSERT_EQ(n.addPoints(&source), S_OK);
    ASSERT_EQ(points->count(), 2);
    ASSERT_EQ(points->getLastGeometry(&taken), S_OK);
    EXPECT_EQ(static_cast<CPPointGeometry*>(taken)->x(), 3);
    EXPECT_EQ(lines->count(), 2) << "points go to the points only";
}

TEST(RouteNeighbourhood, RectanglesRingsAndJoinedLines) {
    CPRouteNeighbourhoodGeometry n;
    base::ignoreResult(n.setLineRadius(2), "setup: the checks that follow see what it did");
    CPPolylineGeometry rect;
    const CPPointGeometry a(0, 0), b(10, 0);
    ASSERT_EQ(n.getSegmentRect(&a, &b, &rect), S_OK);
    // Starts on the left of a, crosses to the right, follows the segment to b and returns to the
    // first point. With radius 2 that gives y = 2 and y = -2 at both ends.
    EXPECT_EQ(pointsOf(rect), (std::vector<CPPOINT>{{0, 2}, {0, -2}, {10, -2}, {10, 2}, {0, 2}}));

    CPGeometryCollection lines;
    // The end (10, 0) and the start (11, 1) are one unit apart on each axis, so these two become
    // one line. The third line spans a single unit on each axis and is not kept, so three lines go
    // in and one is stored.
    auto first = line({{0, 0}, {10, 0}});
    auto second = line({{11, 1}, {20, 0}});
    auto dust = line({{30, 30}, {31, 31}});
    base::ignoreResult(lines.appendGeometry(&first), "setup: the checks that follow see what it did");
    base::ignoreResult(lines.appendGeometry(&second), "setup: the checks that follow see what it did");
    base::ignoreResult(lines.appendGeometry(&dust), "setup: the checks that follow see what it did");
    const int two = 2, zero = 0;
    ASSERT_EQ(n.setParts(&lines, nullptr, &two, &zero, 1), S_OK);
    CPGeometryCollection* stored = nullptr;
    base::ignoreResult(n.getLines(&stored), "setup: the checks that follow see what it did");
    ASSERT_EQ(stored->count(), 1);
    CPGeometryCollection rings;
    CPRouteNeighbourhoodGeometry straight;
    CPGeometryCollection one;
    base::ignoreResult(one.appendGeometry(&first), "setup: the checks that follow see what it did");
    base::ignoreResult(straight.setParts(&one, nullptr, &two, &zero, 1),
                       "setup: the checks that follow see what it did");
    ASSERT_EQ(straight.getSegmentRings(&rings), S_OK);
    CPGeometry* ring = nullptr;
    base::ignoreResult(rings.getFirstGeometry(&ring), "setup: the checks that follow see what it did");
    // The same four corners as getSegmentRect gives, but running the opposite way round. Code that
    // depends on the direction can't swap one for the other.
    EXPECT_EQ(pointsOf(*static_cast<CPPolylineGeometry*>(ring)),
              (std::vector<CPPOINT>{{0, 2}, {10, 2}, {10, -2}, {0, -2}, {0, 2}}));

    base::CPArray<CPGeometry*> arr, none;
    // The array holds a pointer to a local object, so nothing that receives it may delete the
    // line.
    arr.add(&first);
    const int negative = -1;
    // A negative radius is refused, yet the call is not without effect: the line stored earlier is
    // gone afterwards. An error here doesn't mean the old parts are still in place.
    EXPECT_EQ(n.setPartsFromArrays(&arr, &none, &negative, &zero, 1), kGeomErrInvalidArg);
    base::ignoreResult(n.getLines(&stored), "setup: the checks that follow see what it did");
    EXPECT_TRUE(stored->empty());
    CPGeometryCollection* simplified = nullptr;
    CPGeometryCollection* again = nullptr;
    // The simplified lines are kept by the neighbourhood, and a second request returns the same
    // collection. It is not the caller's to delete.
    ASSERT_EQ(straight.getSimplifiedLines(&simplified), S_OK);
    base::ignoreResult(straight.getSimplifiedLines(&again), "setup: the checks that follow see what it did");
    EXPECT_EQ(simplified, again);
}

TEST(GeometryTransform, ConvertsPointsInPlaceAndRefusesRadii) {
    auto l = line({{1, 2}, {3, -4}});
    CPPointGeometry lo, hi;
    // Asked for before the conversion, so that a remembered upper x of 3 would be noticed when 6
    // is expected afterwards.
    base::ignoreResult(l.getBounds(&lo, &hi), "setup: the checks that follow see what it did");
    ASSERT_EQ(l.transform(new base::CPScaleOnlySpatialConverter(2.0)), S_OK);
    EXPECT_EQ(pointsOf(l), (std::vector<CPPOINT>{{2, 4}, {6, -8}}));
    base::ignoreResult(l.getBounds(&lo, &hi), "setup: the checks that follow see what it did");
    EXPECT_EQ(hi.x(), 6);
    CPCircleGeometry c(CPPointGeometry(1, 1), 3);
    // A circle refuses even this uniform scaling: the conversion works on points, and the radius
    // is a length.
    EXPECT_EQ(c.transform(new base::CPScaleOnlySpatialConverter(2.0)), base::E_FAIL);
}

// Degenerate and hostile shapes answer with a result code, never a crash.
TEST(GeometryBadInput, DegenerateShapesGiveCodes) {
    // Three degrees of degeneracy: no point, one point, and two equal points. The last still
    // counts as a line, so walking at distance 0 and finding the nearest point succeed, while the
    // single point can't be walked.
    const CPPolylineGeometry empty;
    const auto one = line({{5, 5}});
    const auto zeroLength = line({{5, 5}, {5, 5}});
    const CPPointGeometry p(1, 1);
    CPPointGeometry out;
    int flag = 0;
    double d = 0;
    EXPECT_EQ(empty.getNearestPoint(&p, &out), kGeomErrFailed);
    EXPECT_EQ(empty.contains(&p, &flag), kGeomErrFailed);
    EXPECT_EQ(empty.isClosed(&flag), kGeomErrFailed);
    EXPECT_EQ(one.getPointAtDistance(&d, &out), kGeomErrFailed);
    EXPECT_EQ(empty.getBounds(&out, &out), kGeomErrFailed);
    CPGeometry* copy = nullptr;
    EXPECT_EQ(empty.clone(&copy), kGeomErrFailed);
    EXPECT_EQ(zeroLength.getPointAtDistance(&d, &out), S_OK);
    EXPECT_EQ(zeroLength.getNearestPoint(&p, &out), S_OK);
    EXPECT_EQ(out.x(), 5);
    EXPECT_EQ(zeroLength.isSelfIntersecting(&flag), S_OK);

    // The coordinate differences reach 4294967295, more than 32 bits signed can hold, so the
    // arithmetic has to be wider. The sides add up to about 14.7 billion, and the area is half of
    // that difference squared, about 9.2e18.
    const auto extreme =
        line({{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MIN}});
    double len = 0;
    base::ignoreResult(extreme.getLength(&len), "setup: the checks that follow see what it did");
    EXPECT_GT(len, 1e10);
    const CPPointGeometry centre(0, 0);
    EXPECT_EQ(extreme.contains(&centre, &flag), S_OK);
    base::ignoreResult(extreme.getNearestPoint(&centre, &out), "setup: the checks that follow see what it did");
    double area = 0;
    EXPECT_EQ(extreme.getArea(&area), S_OK);
    EXPECT_GT(area, 1e18);

    // Having no rings is an error for containment and area, not an answer of 0.
    CPPolygonGeometry noRings;
    EXPECT_EQ(noRings.contains(&p, &flag), kGeomErrFailed);
    EXPECT_EQ(noRings.getArea(&d), kGeomErrFailed);
    CPGeometryCollection none;
    EXPECT_EQ(none.getBounds(&out, &out), kGeomErrFailed);
    EXPECT_EQ(none.getNearestPoint(&p, &out), kGeomErrFailed);
    CPRouteNeighbourhoodGeometry nothing;
    EXPECT_EQ(nothing.getBounds(&out, &out), kGeomErrFailed);
    EXPECT_EQ(nothing.getNearestPoint(&p, &out), kGeomErrFailed);
    CPCircleGeometry dot(CPPointGeometry(3, 3), 0);
    EXPECT_EQ(dot.getNearestPoint(&p, &out), S_OK);
    EXPECT_EQ(out.x(), 3);
}

TEST(RouteNeighbourhood, SidesLeaveOutPointsInsideTheCorridor) {
    CPRouteNeighbourhoodGeometry n;
    CPGeometryCollection lines;
    // A left turn with radius 10. Plain offsets would put (100, 10) and (90, 0) on the left side,
    // but both lie inside the corridor, so the side bends near (90, 10) instead.
    const auto corner = line({{0, 0}, {100, 0}, {100, 100}});
    base::ignoreResult(lines.appendGeometry(&corner), "setup: the checks that follow see what it did");
    const int w = 10, zero = 0;
    ASSERT_EQ(n.setParts(&lines, nullptr, &w, &zero, 1), S_OK);
    CPGeometryCollection sides;
    ASSERT_EQ(n.getSides(&sides), S_OK);
    ASSERT_EQ(sides.count(), 2);
    CPGeometry *left = nullptr, *right = nullptr;
    const int one = 1;
    base::ignoreResult(sides.getFirstGeometry(&left), "setup: the checks that follow see what it did");
    base::ignoreResult(sides.getGeometry(&right, &one), "setup: the checks that follow see what it did");
    // The left side runs in the direction of the route and the right side runs back from its end,
    // so the two in sequence go round the corridor. At the outer corner, (107, -7) is the point at
    // 45 degrees on a circle of radius 10 around (100, 0), truncated.
    EXPECT_EQ(pointsOf(*static_cast<CPPolylineGeometry*>(left)), (std::vector<CPPOINT>{{0, 10}, {90, 9}, {90, 100}}));
    EXPECT_EQ(pointsOf(*static_cast<CPPolylineGeometry*>(right)),
              (std::vector<CPPOINT>{{110, 100}, {110, 0}, {107, -7}, {100, -10}, {0, -10}}));

    double along = 0;
    const CPPointGeometry p(104, 50);
    // The point projects to (100, 50) on the second segment, which is 100 + 50 along the route.
    ASSERT_EQ(n.getDistanceAlongRoute(&p, &along), S_OK);
    EXPECT_NEAR(along, 150.0, 0.5);
}

TEST(RouteNeighbourhood, OutlineHasFlatEndsRoundTheFirstLine) {
    const struct {
        std::initializer_list<CPPOINT> route;
        double area;
    } cases[] = {
        {{{0, 0}, {100, 0}}, 100 * 20},
        {{{0, 0}, {100, 0}, {100, 100}}, 2 * 100 * 20 - 10 * 10 * 2 + 10 * 10},  // two bands, less the inner overlap
    };
    for (const auto& c : cases) {
        CPRouteNeighbourhoodGeometry n;
        CPGeometryCollection lines;
        const auto route = line(c.route);
        base::ignoreResult(lines.appendGeometry(&route), "setup: the checks that follow see what it did");
        const int w = 10, zero = 0;
        ASSERT_EQ(n.setParts(&lines, nullptr, &w, &zero, 1), S_OK);
        CPPolygonGeometry outline;
        CPGeometryCollection sides;
        ASSERT_EQ(n.getOutlinePolygon(&outline, &sides), S_OK);
        EXPECT_EQ(sides.count(), 2);
        ASSERT_EQ(outline.rings().count(), 1);
        double area = 0;
        ASSERT_EQ(outline.getArea(&area), S_OK);
        // The bend is expected at 4000 - 200 + 100 = 3900. The rounded outer corner adds at most a
        // quarter disc, about 79, which is within the 3 percent allowed (117). The straight case
        // is 2000, without the round ends that getArea counts.
        EXPECT_NEAR(area, c.area, 0.03 * c.area);
    }
    CPRouteNeighbourhoodGeometry empty;
    CPPolygonGeometry outline;
    EXPECT_EQ(empty.getOutlinePolygon(&outline), kGeomErrFailed);
}

// Writes a geometry as an object record into memory and reads it back.
template <class T>
std::unique_ptr<T> roundTrip(T& g, std::vector<uint8_t>* bytes = nullptr) {
    base::CPMemFile file;
    {
        base::CPArchive out(&file, base::kArchiveStore);
        // Writing through the base class pointer produces an object record that begins with the
        // class number. The reader needs that number to create the right class.
        out << static_cast<base::CPSerializableObject*>(&g);
    }
    if (bytes)
        bytes->assign(
            file.getData(), file.getData() + [&] {
                uint32_t n = 0;
                (void)file.getLength(n);  // a file that holds nothing stays at 0
                return n;
            }());
    // Writing leaves the position at the end of the file, so it has to go back to 0 before
    // reading. EXPECT is used because an ASSERT returns without a value, which this function can't
    // do.
    EXPECT_EQ(file.seek(0, 0), base::S_OK);
    base::CPArchive in(&file, base::kArchiveLoad);
    base::CPSerializableObject* object = nullptr;
    in >> object;
    return std::unique_ptr<T>(dynamic_cast<T*>(object));
}

TEST(GeometryArchive, EveryClassRoundTrips) {
    // Reading creates objects from class numbers, so the classes must be registered first. The
    // tests that load records call this themselves and so work when run alone.
    registerGeometryClasses();
    CPCircleGeometry circle(CPPointGeometry(100, 200), 7);
    std::vector<uint8_t> bytes;
    auto c = roundTrip(circle, &bytes);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->equals(circle), 1);
    // Class 52, then the centre as an object (class 49, x, y), then the radius.
    const std::vector<uint8_t> expected{52, 0, 49, 0, 100, 0, 0, 0, 200, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_EQ(bytes, expected);

    auto l = line({{1, 2}, {-3, 4}, {INT32_MAX, INT32_MIN}});
    auto l2 = roundTrip(l);
    ASSERT_TRUE(l2);
    EXPECT_EQ(pointsOf(*l2), pointsOf(l));

    CPPolygonGeometry poly;
    const auto ring = line({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    base::ignoreResult(poly.appendRings(&ring), "setup: the checks that follow see what it did");
    base::ignoreResult(poly.appendRings(&ring), "setup: the checks that follow see what it did");
    auto p2 = roundTrip(poly);
    ASSERT_TRUE(p2);
    EXPECT_EQ(p2->rings().count(), 2);

    CPGeometryCollection coll;
    base::ignoreResult(coll.appendGeometry(&circle), "setup: the checks that follow see what it did");
    base::ignoreResult(coll.appendGeometry(&ring), "setup: the checks that follow see what it did");
    auto c2 = roundTrip(coll);
    ASSERT_TRUE(c2);
    EXPECT_EQ(c2->count(), 2);

    CPRouteNeighbourhoodGeometry n;
    CPGeometryCollection lines, points;
    base::ignoreResult(lines.appendGeometry(&ring), "setup: the checks that follow see what it did");
    const CPPointGeometry stop(5, 5);
    base::ignoreResult(points.appendGeometry(&stop), "setup: the checks that follow see what it did");
    // The two radii differ, so a reader that mixed them up would return 4 instead of 3 for the
    // points.
    const int lr = 4, pr = 3;
    base::ignoreResult(n.setParts(&lines, &points, &lr, &pr, 1), "setup: the checks that follow see what it did");
    auto n2 = roundTrip(n);
    ASSERT_TRUE(n2);
    int r = 0;
    base::ignoreResult(n2->getPointRadius(&r), "setup: the checks that follow see what it did");
    EXPECT_EQ(r, 3);
    CPGeometryCollection* pts = nullptr;
    base::ignoreResult(n2->getPoints(&pts), "setup: the checks that follow see what it did");
    EXPECT_EQ(pts->count(), 1);
}

TEST(GeometryArchive, TypedReadingRefusesAnotherClass) {
    registerGeometryClasses();
    base::CPMemFile file;
    {
        base::CPArchive out(&file, base::kArchiveStore);
        CPPointGeometry p(1, 2);
        CPCircleGeometry c(p, 5);
        out << static_cast<base::CPSerializableObject*>(&p) << static_cast<base::CPSerializableObject*>(&c);
    }
    EXPECT_EQ(file.seek(0, 0), base::S_OK);
    base::CPArchive in(&file, base::kArchiveLoad);
    // Starts as a junk value, so the check proves that the read cleared it. The refused record is
    // still consumed in full; otherwise the next read would not begin at the circle.
    CPCircleGeometry* wrong = reinterpret_cast<CPCircleGeometry*>(1);
    in >> wrong;  // a point record
    EXPECT_EQ(wrong, nullptr);
    CPCircleGeometry* circle = nullptr;
    in >> circle;
    ASSERT_NE(circle, nullptr);
    int r = 0;
    base::ignoreResult(circle->getRadius(&r), "setup: the checks that follow see what it did");
    EXPECT_EQ(r, 5);
    delete circle;
}

TEST(GeometryArchive, DeeplyNestedCollectionsAreRefused) {
    registerGeometryClasses();
    // Collections each holding one collection, far deeper than any real data.
    std::vector<uint8_t> bytes;
    // One level is six bytes: class 51 and a count of 1. The point added afterwards makes the data
    // complete and well formed, so the depth is the sole reason to refuse it. Reading it by
    // recursion without a limit could exhaust the stack.
    for (int i = 0; i < 10000; ++i) bytes.insert(bytes.end(), {51, 0, 1, 0, 0, 0});
    bytes.insert(bytes.end(), {49, 0, 1, 0, 0, 0, 2, 0, 0, 0});
    base::CPMemFile file(bytes.data(), static_cast<uint32_t>(bytes.size()));
    base::CPArchive in(&file, base::kArchiveLoad);
    CPGeometryCollection* c = nullptr;
    bool threw = false;
    try {
        in >> c;
    } catch (base::CPException* e) {
        threw = true;
        // Archive errors are thrown as pointers, and whoever catches one has to delete it.
        delete e;
    }
    // The pointer starts as null, so deleting it is fine even when the read threw before assigning
    // anything.
    delete c;
    EXPECT_TRUE(threw);
}

TEST(GeometryArchive, CompactRecordsHaveTheirFixedSizes) {
    // Measures the file while the archive still exists, so the bytes must have reached the file by
    // the time writeCompact returns.
    auto size = [](const CPGeometry& g, int tag) {
        base::CPMemFile file;
        base::CPArchive out(&file, base::kArchiveStore);
        EXPECT_EQ(g.writeCompact(out, tag), S_OK);
        uint32_t n = 0;
        EXPECT_EQ(file.getLength(n), base::S_OK);
        return n;
    };
    const CPPointGeometry p(1, 2);
    EXPECT_EQ(size(p, 0), 8u);
    // A non-zero tag adds two bytes to the 8 bytes of the coordinates. The circle's 14 fit the
    // same pattern: 2 for the tag, 8 for the centre and 4 for the radius.
    EXPECT_EQ(size(p, 1), 10u);
    CPGeometryCollection c;
    base::ignoreResult(c.appendGeometry(&p), "setup: the checks that follow see what it did");
    const auto seg = line({{0, 0}, {1, 1}});
    base::ignoreResult(c.appendGeometry(&seg), "setup: the checks that follow see what it did");
    EXPECT_EQ(size(c, 1), 38u);
    EXPECT_EQ(size(CPCircleGeometry(p, 3), 1), 14u);
    CPRouteNeighbourhoodGeometry n;
    CPGeometryCollection lines;
    const auto road = line({{0, 0}, {100, 100}});
    base::ignoreResult(lines.appendGeometry(&road), "setup: the checks that follow see what it did");
    const int lr = 4, zero = 0;
    base::ignoreResult(n.setParts(&lines, nullptr, &lr, &zero, 1), "setup: the checks that follow see what it did");
    EXPECT_EQ(size(n, 1), 40u);
}

TEST(GeometryArchive, DamagedCountsEndInAnErrorNotAnAllocation) {
    registerGeometryClasses();
    // A polyline record claiming four billion points with nothing after it.
    std::vector<uint8_t> bytes{50, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    base::CPMemFile file(bytes.data(), static_cast<uint32_t>(bytes.size()));
    base::CPArchive in(&file, base::kArchiveLoad);
    base::CPSerializableObject* object = nullptr;
    bool threw = false;
    try {
        in >> object;
    } catch (base::CPException* e) {
        threw = true;
        delete e;
    } catch (...) {
        // Other exception types count as an orderly refusal too. They are not caught by pointer,
        // so there is nothing to delete.
        threw = true;
    }
    delete object;
    EXPECT_TRUE(threw);
}

}  // namespace
}  // namespace geometry
