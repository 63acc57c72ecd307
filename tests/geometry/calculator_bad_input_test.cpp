// Degenerate operands through every pairwise operation: empty and one-point
// lines, zero-length segments, rings that are not closed or cross themselves,
// coordinates at the ends of the range, circles of radius 0, empty
// collections, polygons and corridors. Each call ends with a result code.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "calculator_support.h"
#include "geometry/registration.h"

namespace geometry {
namespace {

using namespace geometry::testing;
using base::S_OK;
using Calc = CPGeomCalculator;

// The lowest int32_t is reached by a subtraction because the literal 2147483648 does not fit in an
// int, so negating it would give a wider type.
constexpr int32_t kMax = 2147483647, kMin = -2147483647 - 1;

// Keeps an operand together with the label that failure messages print, and owns the geometry,
// which makes the struct movable but not copyable.
struct Named {
    std::string name;
    std::unique_ptr<CPGeometry> g;
};

// Builds the 17 operands that the pair test combines. The vector owns them, so the raw pointers
// handed to the calculator stay good as long as the vector lives.
std::vector<Named> degenerateShapes() {
    std::vector<Named> all;
    auto add = [&](std::string name, std::unique_ptr<CPGeometry> g) { all.push_back({std::move(name), std::move(g)}); };
    add("point", std::make_unique<P>(3, 4));
    add("far point", std::make_unique<P>(kMax, kMin));
    add("empty line", std::make_unique<CPPolylineGeometry>());
    add("one-point line", std::make_unique<CPPolylineGeometry>(L({{5, 5}})));
    add("zero-length line", std::make_unique<CPPolylineGeometry>(L({{5, 5}, {5, 5}})));
    // The first segment spans 4294967295 units on each axis, a difference that no longer fits in
    // int32_t.
    add("line across the range", std::make_unique<CPPolylineGeometry>(L({{kMin, kMin}, {kMax, kMax}, {kMin, kMax}})));
    // The last point (1, 1) differs from the first (0, 0), so this ring does not close.
    add("open ring as a line", std::make_unique<CPPolylineGeometry>(L({{0, 0}, {10, 0}, {10, 10}, {1, 1}})));
    add("circle of radius 0", std::make_unique<CPCircleGeometry>(C(5, 5, 0)));
    // With its centre at the range end and a radius of 1000, the outline would reach 2147484647,
    // beyond what int32_t can hold.
    add("circle at the range end", std::make_unique<CPCircleGeometry>(C(kMax, kMax, 1000)));
    add("empty collection", std::make_unique<CPGeometryCollection>());
    {
        const CPPolylineGeometry one = L({{1, 1}});
        const CPCircleGeometry zero = C(0, 0, 0);
        // Both members end with this block while the collection is used long after it, so the
        // collection must not depend on these two objects.
        add("collection of degenerate members", Coll({&one, &zero}));
    }
    add("polygon without rings", std::make_unique<CPPolygonGeometry>());
    // The ring is closed, but its edges (0, 0)-(10, 10) and (10, 0)-(0, 10) cross at (5, 5).
    add("bow-tie polygon", Poly({{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}}));
    add("polygon across the range", Poly({Square(kMin, kMin, kMax, kMax)}));
    add("empty corridor", std::make_unique<CPRouteNeighbourhoodGeometry>());
    add("corridor of a point", Hood({}, {{0, 0}}, 0, 0));
    add("corridor of a one-point line", Hood({{{5, 5}}}, {}, 10, 10));
    return all;
}

// The codes an operation may end with. count() gives 0 for a code that is not listed, which fails
// the expectation.
const std::set<HRESULT> kCodes = {
    S_OK,           base::E_FAIL,       kGeomErrFailed,      kGeomErrInvalidArg, kGeomErrNullOutput, kGeomErrNoMemory,
    kGeomErrNoFoot, kGeomErrNotForKind, kGeomErrBeyondLimit, kGeomErrNoCommon,   kGeomErrNotForPair};

// Runs ordered pairs, each shape also with itself: 17 by 17 gives 289. Only the codes are judged,
// not the values written to the outputs.
TEST(CalculatorBadInput, EveryOperationEndsWithACode) {
    registerGeometryClasses();
    const auto shapes = degenerateShapes();
    for (const Named& a : shapes)
        for (const Named& b : shapes) {
            const std::string what = a.name + " / " + b.name;
            int touch = 0;
            double d = 0;
            float f = 0;
            P onA, onB;
            // The first limit is an ordinary bound of 5; the second is negative, below the
            // smallest possible distance of 0.
            const double limit = 5, none = -1;
            CPGeometryCollection common;
            EXPECT_TRUE(kCodes.count(Calc::intersects(a.g.get(), b.g.get(), &touch))) << what;
            EXPECT_TRUE(kCodes.count(Calc::intersection(a.g.get(), b.g.get(), &common))) << what;
            // The type of the output pointer picks the overload, so this call and the next cover
            // the double and the float form.
            EXPECT_TRUE(kCodes.count(Calc::distance(a.g.get(), b.g.get(), &d))) << what;
            EXPECT_TRUE(kCodes.count(Calc::distance(a.g.get(), b.g.get(), &f))) << what;
            if (!a.g->valid() || !b.g->valid()) continue;  // the next three rely on valid operands
            EXPECT_TRUE(kCodes.count(Calc::distanceWithin(a.g.get(), b.g.get(), &limit, &d))) << what;
            EXPECT_TRUE(kCodes.count(Calc::nearestPoints(a.g.get(), b.g.get(), &d, &onA, &onB))) << what;
            EXPECT_TRUE(kCodes.count(Calc::nearestPointsWithin(a.g.get(), b.g.get(), &none, &d, &onA, &onB))) << what;
        }
}

TEST(CalculatorBadInput, InvalidOperandsAreRefusedBeforeAnyWorker) {
    registerGeometryClasses();
    const CPPolylineGeometry empty;
    const CPCircleGeometry negative = C(0, 0, -5);
    const P p(0, 0);
    // The outputs start at 7, so the checks after the loop can tell that refused calls wrote
    // nothing; a touch result would be 0 or 1.
    int touch = 7;
    double d = 7;
    CPGeometryCollection common;
    // The casts give both pointers one type, which the braced list needs to deduce its element
    // type.
    for (const CPGeometry* bad : {static_cast<const CPGeometry*>(&empty), static_cast<const CPGeometry*>(&negative)}) {
        EXPECT_EQ(Calc::intersects(&p, bad, &touch), kGeomErrInvalidArg);
        EXPECT_EQ(Calc::intersection(bad, &p, &common), kGeomErrInvalidArg);
        EXPECT_EQ(Calc::distance(bad, &p, &d), kGeomErrInvalidArg);
    }
    EXPECT_EQ(touch, 7);
    EXPECT_EQ(d, 7);
    EXPECT_TRUE(common.empty());
    EXPECT_EQ(Calc::intersects(&p, nullptr, &touch), kGeomErrInvalidArg);
    // The cast is needed because a bare nullptr would fit the double and the float overload
    // equally well.
    EXPECT_EQ(Calc::distance(&p, &p, static_cast<double*>(nullptr)), kGeomErrNullOutput);
    EXPECT_EQ(Calc::intersection(&p, &p, nullptr), kGeomErrNullOutput);
}

TEST(CalculatorBadInput, RingAndLineStepsRefuseWhatTheyCannotUse) {
    CPGeometryCollection empty, pieces;
    EXPECT_EQ(Calc::joinLines(nullptr), kGeomErrInvalidArg);
    EXPECT_EQ(Calc::joinLines(&empty), kGeomErrInvalidArg);
    EXPECT_EQ(Calc::chainLinesInOrder(&empty), kGeomErrInvalidArg);
    EXPECT_EQ(Calc::chainSegments(&empty, &pieces, 0), kGeomErrInvalidArg);
    const CPPolylineGeometry open = L({{0, 0}, {10, 0}, {10, 10}}), single = L({{0, 0}});
    CPGeometryCollection r;
    // Neither operand fits: the line has a single point, and the ring ends at (10, 10) instead of
    // its start (0, 0).
    EXPECT_EQ(Calc::lineInsideRing(&single, &open, &r), kGeomErrInvalidArg);
    const P p(0, 0);
    auto mixed = Coll({&open, &p});
    // The point is what joinLines refuses here. The collection is emptied on this failure, so a
    // caller cannot count on its input after an error.
    EXPECT_EQ(Calc::joinLines(mixed.get()), kGeomErrInvalidArg);
    // The two lines the failing step had taken off are deleted with it.
    EXPECT_EQ(mixed->count(), 0);
    CPPolylineGeometry ring;
    const CPCircleGeometry zero = C(3, 4, 0);
    EXPECT_EQ(Calc::circleToRing(&zero, 0.99, &ring), S_OK);
    EXPECT_EQ(ring.getPointCount(), 2u);
    // A ratio of 1 or more gives no angle step: the ring is its start twice, not an endless walk.
    const CPCircleGeometry circle = C(0, 0, 100);
    for (double ratio : {1.0, 1.5}) {
        CPPolylineGeometry r2;
        // Each ratio writes to a fresh ring, so the count of 2 comes from this call alone.
        EXPECT_EQ(Calc::circleToRing(&circle, ratio, &r2), S_OK);
        EXPECT_EQ(r2.getPointCount(), 2u) << ratio;
    }
}

}  // namespace
}  // namespace geometry
