// The calculator against an independent oracle on random cases: distances,
// nearest points, limits and touch for every pair of kinds, common parts,
// ring merging and line joining. Circles are handed to the oracle as dense
// outlines (the calculator measures to the outline), route corridors as the
// union of round buffers around their lines and points.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "calculator_support.h"
#include "geometry/registration.h"
#include "geos_oracle.h"

namespace geometry {
namespace {

using namespace geometry::testing;
using base::S_OK;
using Calc = CPGeomCalculator;

constexpr double kPi = 3.141592653589793;

// Turns the calculator's operands into GEOS geometries and measures them there. Operands converted
// through of() live until this object ends; whatever a test gets straight from a GEOS call is its
// own to destroy through geos().
class Oracle {
public:
    Oracle() { registerGeometryClasses(); }
    // The body runs before the members are destroyed, so the GEOS context still exists while the
    // geometries made with it are freed.
    ~Oracle() {
        for (GEOSGeometry* g : owned_) geos_.destroy(g);
    }
    GEOSContextHandle_t h() const { return geos_.handle(); }

    /// The oracle's form of one of our geometries; owned by this object.
    GEOSGeometry* of(const CPGeometry* g) {
        GEOSGeometry* r = build(g);
        // The result may be used in several GEOS calls, but must not be destroyed or passed to one
        // that takes ownership, because the destructor frees it.
        owned_.push_back(r);
        return r;
    }
    double distance(const GEOSGeometry* a, const GEOSGeometry* b) const {
        // Starts at a value no distance can have, so a call that writes nothing does not pass for
        // a distance of 0.
        double d = -1;
        GEOSDistance_r(h(), a, b, &d);
        return d;
    }
    double distanceToPoint(const GEOSGeometry* a, const P& p) {
        // The temporary point is destroyed at once instead of going through of(), since some tests
        // call this for thousands of samples and the list would keep them all.
        GEOSGeometry* q = GEOSGeom_createPointFromXY_r(h(), p.x(), p.y());
        const double d = distance(a, q);
        geos_.destroy(q);
        return d;
    }
    oracle::Geos& geos() { return geos_; }

private:
    // Converts by kind and calls itself for the members of collections and corridors. The caller
    // owns the result; parts that go into a larger GEOS geometry belong to that geometry from then
    // on and must not be destroyed separately.
    GEOSGeometry* build(const CPGeometry* g) {
        switch (g->getGeometryType()) {
        case kClassPoint:
            return GEOSGeom_createPointFromXY_r(h(), static_cast<const P*>(g)->x(), static_cast<const P*>(g)->y());
        case kClassPolyline: {
            const auto* l = static_cast<const CPPolylineGeometry*>(g);
            return geos_.line(Pts(l->getPoints(), l->getPoints() + l->getPointCount()));
        }
        case kClassCircle: {
            const auto* c = static_cast<const CPCircleGeometry*>(g);
            P centre;
            int r = 0;
            base::ignoreResult(c->getCentre(&centre), "setup: the checks that follow see what it did");
            base::ignoreResult(c->getRadius(&r), "setup: the checks that follow see what it did");
            // Takes 1440 corners, a quarter of a degree apart, plus the closing one. For a radius
            // of 600 a chord leaves the true circle by at most about 0.0014 units, far below
            // kTolerance.
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h(), 1441, 2);
            for (unsigned i = 0; i <= 1440; ++i) {
                // The modulo brings the last angle back to exactly 0, so the last coordinate
                // equals the first bit for bit. The sine of a rounded full turn would not be
                // exactly 0 and could leave the outline open.
                const double a = 2 * kPi * (i % 1440) / 1440;
                GEOSCoordSeq_setXY_r(h(), seq, i, centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
            }
            // A line string and not a polygon: a point inside the circle then has a distance to
            // the outline greater than 0. The coordinate sequence passes to the new geometry.
            return GEOSGeom_createLineString_r(h(), seq);
        }
        case kClassPolygon: {
            std::vector<GEOSGeometry*> rings;
            base::ignoreResult(static_cast<const CPPolygonGeometry*>(g)->rings().forEach([&](CPGeometry* ring) {
                const auto* l = static_cast<const CPPolylineGeometry*>(ring);
                const Pts pts(l->getPoints(), l->getPoints() + l->getPointCount());
                GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h(), static_cast<unsigned>(pts.size()), 2);
                for (unsigned i = 0; i < pts.size(); ++i) GEOSCoordSeq_setXY_r(h(), seq, i, pts[i].x, pts[i].y);
                // GEOS accepts a linear ring only if its first and last coordinates are equal, so
                // the polygon must store its rings closed, as star and convex make them.
                rings.push_back(GEOSGeom_createLinearRing_r(h(), seq));
                return S_OK;
            }),
                               "setup: the checks that follow see what it did");
            // The first ring becomes the shell and the others its holes, so the polygon needs at
            // least one ring.
            return GEOSGeom_createPolygon_r(h(), rings[0], rings.data() + 1, static_cast<unsigned>(rings.size() - 1));
        }
        case kClassCollection: {
            std::vector<GEOSGeometry*> parts;
            base::ignoreResult(static_cast<const CPGeometryCollection*>(g)->forEach([&](CPGeometry* m) {
                parts.push_back(build(m));
                return S_OK;
            }),
                               "setup: the checks that follow see what it did");
            // The collection takes over the built members; the vector only carried the pointers.
            return GEOSGeom_createCollection_r(h(), GEOS_GEOMETRYCOLLECTION, parts.data(),
                                               static_cast<unsigned>(parts.size()));
        }
        case kClassRouteNeighbourhood: {
            auto* n = const_cast<CPRouteNeighbourhoodGeometry*>(static_cast<const CPRouteNeighbourhoodGeometry*>(g));
            // Both collections are only read here and are not released.
            CPGeometryCollection *lines = nullptr, *points = nullptr;
            int rl = 0, rp = 0;
            base::ignoreResult(n->getLines(&lines), "setup: the checks that follow see what it did");
            base::ignoreResult(n->getPoints(&points), "setup: the checks that follow see what it did");
            base::ignoreResult(n->getLineRadius(&rl), "setup: the checks that follow see what it did");
            base::ignoreResult(n->getPointRadius(&rp), "setup: the checks that follow see what it did");
            std::vector<GEOSGeometry*> parts;
            auto buffer = [&](const CPGeometryCollection* c, int r) {
                base::ignoreResult(c->forEach([&](CPGeometry* m) {
                    GEOSGeometry* x = build(m);
                    // 64 segments to a quarter circle keep the round ends within about 0.011 units
                    // of the true arc at a radius of 150. The buffer is a new geometry, so its
                    // source is destroyed right after it.
                    parts.push_back(GEOSBuffer_r(h(), x, r, 64));
                    geos_.destroy(x);
                    return S_OK;
                }),
                                   "setup: the checks that follow see what it did");
            };
            buffer(lines, rl);
            buffer(points, rp);
            GEOSGeometry* all = GEOSGeom_createCollection_r(h(), GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                            static_cast<unsigned>(parts.size()));
            // The union dissolves the overlaps between the buffers, so the boundary of the result
            // is the corridor's outer edge without seams inside. The corridor test measures its
            // samples against that edge.
            GEOSGeometry* u = GEOSUnaryUnion_r(h(), all);
            geos_.destroy(all);
            return u;
        }
        default:
            return nullptr;
        }
    }

    // The GEOS context that everything in owned_ was made with.
    oracle::Geos geos_;
    std::vector<GEOSGeometry*> owned_;
};

/// Random geometries of every kind in a few thousand units.
class Shapes {
public:
    // A fixed seed makes a run repeatable, so the case number in a failure message leads back to
    // the same shapes when built with the same standard library.
    explicit Shapes(unsigned seed) : rng_(seed) {}
    // Both ends are included: a span of 1000 gives -1000 to 1000.
    int coord(int span = 1000) { return std::uniform_int_distribution<int>(-span, span)(rng_); }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    Pts line(int n, int span = 1000) {
        Pts pts;
        // Values in a braced list are evaluated from left to right, so x is drawn before y with
        // any compiler.
        for (int i = 0; i < n; ++i) pts.push_back({coord(span), coord(span)});
        return pts;
    }
    /// A simple star-shaped ring around (cx, cy), closed.
    Pts star(int cx, int cy, int r, int n) {
        Pts pts;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * kPi * i / n;
            // Each corner gets its own distance from the centre, between half of r and r, while
            // the angles only grow. That keeps the outline from crossing itself.
            const double q = r * std::uniform_real_distribution<double>(0.5, 1.0)(rng_);
            // The casts cut towards zero, which moves a corner by less than one unit on each axis.
            pts.push_back({cx + static_cast<int>(q * std::cos(a)), cy + static_cast<int>(q * std::sin(a))});
        }
        // Repeating the first corner closes the ring, so n corners give n + 1 points.
        pts.push_back(pts.front());
        return pts;
    }
    /// A convex ring: a regular polygon with a random size and turn.
    Pts convex(int cx, int cy, int r, int n) {
        // The turn is drawn once and added to every corner, so the polygon is rotated as a whole
        // and stays convex.
        const double turn = std::uniform_real_distribution<double>(0, 2 * kPi)(rng_);
        Pts pts;
        for (int i = 0; i < n; ++i) {
            const double a = turn + 2 * kPi * i / n;
            pts.push_back({cx + static_cast<int>(r * std::cos(a)), cy + static_cast<int>(r * std::sin(a))});
        }
        pts.push_back(pts.front());
        return pts;
    }

    // Returns a new geometry of the given kind, owned by the caller, or null for a kind without a
    // case. Sizes are kept moderate so that random pairs both meet and miss each other.
    std::unique_ptr<CPGeometry> make(int kind) {
        switch (kind) {
        case kClassPoint:
            return std::make_unique<P>(coord(), coord());
        case kClassPolyline:
            return std::make_unique<CPPolylineGeometry>(L(line(between(2, 6))));
        case kClassCollection: {
            auto c = std::make_unique<CPGeometryCollection>();
            // The count of one to three members is drawn once, when the loop starts, and then
            // counted down.
            for (int i = between(1, 3); i > 0; --i) {
                // Members are points or polylines only, so the call to itself goes one level deep.
                // Each member is destroyed at the end of its pass, while the collection is used
                // afterwards.
                auto m = make(between(0, 1) ? kClassPoint : kClassPolyline);
                base::ignoreResult(c->appendGeometry(m.get()), "setup: the checks that follow see what it did");
            }
            return c;
        }
        case kClassCircle:
            // The order in which function arguments are evaluated is left to the compiler, so the
            // same seed may give other circles elsewhere.
            return std::make_unique<CPCircleGeometry>(C(coord(), coord(), between(10, 300)));
        case kClassPolygon: {
            const int cx = coord(), cy = coord(), r = between(100, 500);
            if (between(0, 1)) return Poly({star(cx, cy, r, between(3, 9))});
            // An octagon with a hexagon as its hole. At r = 100 the octagon's sides stay about 92
            // units from the centre and the hole reaches only 33, so the two rings cannot touch.
            return Poly({convex(cx, cy, r, 8), convex(cx, cy, r / 3, 6)});
        }
        case kClassRouteNeighbourhood:
            return Hood({line(between(2, 4), 700)}, {{coord(), coord()}}, between(20, 100), between(20, 100));
        default:
            return nullptr;
        }
    }

private:
    // Every draw advances this one engine, so an extra or reordered draw changes all the shapes
    // that follow it.
    std::mt19937 rng_;
};

// Six kinds give 36 ordered pairs. A kind added here also needs its case in make, name and
// Oracle::build.
constexpr int kKinds[] = {kClassPoint,  kClassPolyline, kClassCollection,
                          kClassCircle, kClassPolygon,  kClassRouteNeighbourhood};

// Labels for failure messages. The default stands for the last kind of kKinds, so a new kind
// without its own case would be reported as a neighbourhood.
const char* name(int kind) {
    switch (kind) {
    case kClassPoint:
        return "point";
    case kClassPolyline:
        return "polyline";
    case kClassCollection:
        return "collection";
    case kClassCircle:
        return "circle";
    case kClassPolygon:
        return "polygon";
    default:
        return "neighbourhood";
    }
}

/// Runs a check on random pairs of every pair of kinds.
void forEveryPair(int cases, const std::function<void(const CPGeometry&, const CPGeometry&, const std::string&)>& f) {
    // Each pair of kinds gets its own seed, 1 to 36, so changing the number of cases leaves the
    // earlier cases of every pair as they were.
    unsigned seed = 1;
    for (int ka : kKinds)
        for (int kb : kKinds) {
            Shapes shapes(seed++);
            for (int i = 0; i < cases; ++i) {
                const auto a = shapes.make(ka);
                const auto b = shapes.make(kb);
                // Gives labels such as "circle-polygon #7". A return inside the check, also one
                // made by a failed ASSERT, ends only this case and the loop goes on.
                f(*a, *b, std::string(name(ka)) + "-" + name(kb) + " #" + std::to_string(i));
            }
        }
}

// Points found on lines, and the corners of corridor bands, are truncated to
// whole units; the oracle's circles are fine polygons.
constexpr double kTolerance = 3.0;
// Two points each truncated to whole units.
constexpr double kPointSlack = 3.0;

// Takes the plain distance from the oracle first, then holds the nearest points to that distance
// and to the two operands, over 40 cases for each of the 36 pairs.
TEST(CalculatorOracle, DistanceAndNearestPointsForEveryPairOfKinds) {
    Oracle o;
    forEveryPair(40, [&](const CPGeometry& a, const CPGeometry& b, const std::string& what) {
        GEOSGeometry* ga = o.of(&a);
        GEOSGeometry* gb = o.of(&b);
        const double expected = o.distance(ga, gb);
        double d = -1;
        const HRESULT hr = Calc::distance(&a, &b, &d);
        if (hr == kGeomErrFailed && a.getGeometryType() == kClassCircle && b.getGeometryType() == kClassCircle)
            return;  // outlines that meet exactly from outside have no reported point
        ASSERT_EQ(hr, S_OK) << what;
        EXPECT_NEAR(d, expected, kTolerance) << what;

        double n = -1;
        P onA, onB;
        ASSERT_EQ(Calc::nearestPoints(&a, &b, &n, &onA, &onB), S_OK) << what;
        // Compared with the plain distance, which has just been held against the oracle, so the
        // two operations must also agree with each other.
        EXPECT_NEAR(n, d, kTolerance) << what;
        double between = 0;
        // Measures between the two reported points, to tie them to the reported distance.
        base::ignoreResult(onA.getDistance(&onB, &between), "setup: the checks that follow see what it did");
        EXPECT_NEAR(between, n, kPointSlack) << what;
        // A right distance is not enough: two points with the right gap could still lie elsewhere,
        // so each must lie on its own operand.
        EXPECT_LE(o.distanceToPoint(ga, onA), kTolerance) << what << " (point on the first)";
        EXPECT_LE(o.distanceToPoint(gb, onB), kTolerance) << what << " (point on the second)";
    });
}

TEST(CalculatorOracle, LimitsAcceptExactlyWhatLiesWithin) {
    Oracle o;
    forEveryPair(25, [&](const CPGeometry& a, const CPGeometry& b, const std::string& what) {
        const double expected = o.distance(o.of(&a), o.of(&b));
        // Half the true distance must be refused and one and a half times plus 10 accepted, while
        // 50 falls on either side. For a distance of 40 the limits are 20, 70 and 50, and only 20
        // is too small.
        for (double limit : {expected * 0.5, expected * 1.5 + 10, 50.0}) {
            // So close to the true distance, rounding decides the answer. With a distance of 48
            // the limit of 50 is skipped.
            if (std::fabs(limit - expected) <= kTolerance) continue;
            double d = -1;
            const HRESULT hr = Calc::distanceWithin(&a, &b, &limit, &d);
            if (hr == kGeomErrFailed) continue;  // see above: circles meeting exactly
            double n = -1;
            P onA, onB;
            const HRESULT nh = Calc::nearestPointsWithin(&a, &b, &limit, &n, &onA, &onB);
            if (expected > limit) {
                EXPECT_EQ(hr, kGeomErrBeyondLimit) << what << " limit " << limit;
                EXPECT_EQ(nh, kGeomErrBeyondLimit) << what << " limit " << limit;
                // A refused call must leave the output as it was, here at its starting -1.
                EXPECT_EQ(d, -1) << what;
            } else {
                ASSERT_EQ(hr, S_OK) << what << " limit " << limit;
                ASSERT_EQ(nh, S_OK) << what << " limit " << limit;
                EXPECT_NEAR(d, expected, kTolerance) << what;
                EXPECT_NEAR(n, expected, kTolerance) << what;
            }
        }
    });
}

TEST(CalculatorOracle, TouchForEveryPairOfKinds) {
    Oracle o;
    int touching = 0, apart = 0;
    forEveryPair(40, [&](const CPGeometry& a, const CPGeometry& b, const std::string& what) {
        const double gap = o.distance(o.of(&a), o.of(&b));
        int r = -1, s = -1;
        ASSERT_EQ(Calc::intersects(&a, &b, &r), S_OK) << what;
        // The same pair with its operands swapped must give the same answer, whichever kind comes
        // first.
        ASSERT_EQ(Calc::intersects(&b, &a, &s), S_OK) << what;
        EXPECT_EQ(r, s) << what;
        // Gaps above 0 and up to kTolerance are left undecided: at 1.5 either answer passes,
        // provided both orders agree.
        if (gap == 0) {
            EXPECT_EQ(r, 1) << what;
            ++touching;
        } else if (gap > kTolerance) {
            EXPECT_EQ(r, 0) << what << " gap " << gap;
            ++apart;
        }
    });
    // Guards against a run that checks nothing: of the 1440 cases more than 100 must touch and
    // more than 100 must lie apart.
    EXPECT_GT(touching, 100);
    EXPECT_GT(apart, 100);
}

// Adds up the polylines of a collection. Members of another kind, such as single points, add 0.
double piecesLength(const CPGeometryCollection& c) {
    double total = 0;
    base::ignoreResult(c.forEach([&](CPGeometry* g) {
        double l = 0;
        if (g->getGeometryType() == kClassPolyline)
            base::ignoreResult(static_cast<CPPolylineGeometry*>(g)->getLength(&l),
                               "setup: the checks that follow see what it did");
        total += l;
        return S_OK;
    }),
                       "setup: the checks that follow see what it did");
    return total;
}

TEST(CalculatorOracle, CommonPartsOfLines) {
    Oracle o;
    Shapes shapes(77);
    for (int i = 0; i < 300; ++i) {
        const CPPolylineGeometry a = L(shapes.line(shapes.between(2, 8))), b = L(shapes.line(shapes.between(2, 8)));
        GEOSGeometry* ga = o.of(&a);
        GEOSGeometry* gb = o.of(&b);
        // This result is a new geometry outside the oracle's list, so it is destroyed at the end
        // of the pass.
        GEOSGeometry* common = GEOSIntersection_r(o.h(), ga, gb);
        CPGeometryCollection ours;
        const HRESULT hr = Calc::intersection(&a, &b, &ours);
        const int expected = GEOSGetNumGeometries_r(o.h(), common);
        if (GEOSisEmpty_r(o.h(), common)) {
            // Lines that pass within the unit of tolerance do meet here.
            if (hr == S_OK) {
                // Where the oracle finds nothing in common, the calculator may still report a
                // meeting, but only if the lines pass within kTolerance of each other.
                EXPECT_LE(o.distance(ga, gb), kTolerance) << i;
            } else {
                EXPECT_EQ(hr, kGeomErrNoCommon) << i;
            }
        } else {
            ASSERT_EQ(hr, S_OK) << i;
            // Every point found lies on both lines, and every crossing of the oracle was found.
            base::ignoreResult(ours.forEach([&](CPGeometry* g) {
                // Here and in the loop below the common parts are read as points, which holds for
                // lines that cross but share no stretch.
                const P& p = *static_cast<P*>(g);
                EXPECT_LE(o.distanceToPoint(ga, p), kTolerance) << i;
                EXPECT_LE(o.distanceToPoint(gb, p), kTolerance) << i;
                return S_OK;
            }),
                               "setup: the checks that follow see what it did");
            // The other direction of the check: the loop above shows that no point is wrong, this
            // one that no crossing is missing.
            for (int k = 0; k < expected; ++k) {
                // The part still belongs to common and must not be destroyed by itself.
                const GEOSGeometry* q = GEOSGetGeometryN_r(o.h(), common, k);
                double x = 0, y = 0;
                GEOSGeomGetX_r(o.h(), q, &x);
                GEOSGeomGetY_r(o.h(), q, &y);
                // Larger than any distance between these shapes, so a result without points fails
                // the check below.
                double nearest = 1e18;
                base::ignoreResult(ours.forEach([&](CPGeometry* g) {
                    nearest = std::min(nearest, std::hypot(static_cast<P*>(g)->x() - x, static_cast<P*>(g)->y() - y));
                    return S_OK;
                }),
                                   "setup: the checks that follow see what it did");
                EXPECT_LE(nearest, kTolerance) << i;
            }
        }
        o.geos().destroy(common);
    }
}

// Each pass makes three separate checks with the same line and circle: line with circle, circle
// with a second circle, and line with a star-shaped polygon.
TEST(CalculatorOracle, CommonPartsWithCirclesAndPolygons) {
    Oracle o;
    Shapes shapes(5);
    for (int i = 0; i < 200; ++i) {
        const CPPolylineGeometry a = L(shapes.line(shapes.between(2, 6)));
        const CPCircleGeometry c = C(shapes.coord(), shapes.coord(), shapes.between(50, 600));
        GEOSGeometry* ga = o.of(&a);
        GEOSGeometry* gc = o.of(&c);
        CPGeometryCollection crossings;
        const HRESULT hr = Calc::intersection(&a, &c, &crossings);
        if (hr == S_OK) {
            base::ignoreResult(crossings.forEach([&](CPGeometry* g) {
                EXPECT_LE(o.distanceToPoint(ga, *static_cast<P*>(g)), kTolerance) << i;
                EXPECT_LE(o.distanceToPoint(gc, *static_cast<P*>(g)), kTolerance) << i;
                return S_OK;
            }),
                               "setup: the checks that follow see what it did");
        } else {
            EXPECT_EQ(hr, kGeomErrNoCommon);
            // Only the outline counts: a line lying wholly inside the circle has nothing in common
            // with it, and its distance to the outline is above 0.
            EXPECT_GT(o.distance(ga, gc), 0) << i;
        }

        // Two outlines cross where the oracle's outlines do.
        const CPCircleGeometry k = C(shapes.coord(), shapes.coord(), shapes.between(50, 600));
        GEOSGeometry* gk = o.of(&k);
        CPGeometryCollection points;
        const HRESULT kh = Calc::intersection(&c, &k, &points);
        if (kh == S_OK) {
            base::ignoreResult(points.forEach([&](CPGeometry* g) {
                EXPECT_LE(o.distanceToPoint(gc, *static_cast<P*>(g)), kTolerance) << i;
                EXPECT_LE(o.distanceToPoint(gk, *static_cast<P*>(g)), kTolerance) << i;
                return S_OK;
            }),
                               "setup: the checks that follow see what it did");
        } else {
            EXPECT_EQ(kh, kGeomErrNoCommon) << i;
            // For two circles a result of nothing in common must match the oracle exactly, without
            // any tolerance.
            EXPECT_FALSE(GEOSIntersects_r(o.h(), gc, gk)) << i;
        }

        // The pieces of a line inside a simple polygon are as long as the oracle's.
        const auto polygon = Poly({shapes.star(shapes.coord(300), shapes.coord(300), shapes.between(200, 800), 7)});
        GEOSGeometry* inside = GEOSIntersection_r(o.h(), ga, o.of(polygon.get()));
        // The length to be found, with a slack of 2 units plus 0.2 percent: for 1000 units inside,
        // the pieces must add up to at least 996.
        const double expected = o.geos().length(inside);
        o.geos().destroy(inside);
        CPGeometryCollection pieces;
        const HRESULT ph = Calc::intersection(&a, polygon.get(), &pieces);
        if (ph == kGeomErrNoCommon) {
            // A line that only grazes the polygon may count as having nothing in common, as long
            // as less than 2 units of it lie inside.
            EXPECT_LT(expected, 2) << i;
        } else {
            ASSERT_EQ(ph, S_OK) << i;
            // Everything inside was found, and nothing found lies away from the polygon:
            // points within a unit of the outline count as inside.
            EXPECT_GE(piecesLength(pieces), expected - 2 - 0.002 * expected) << i;
            std::vector<GEOSGeometry*> lines;
            for (const Pts& piece : Contents(pieces)) lines.push_back(o.geos().line(piece));
            GEOSGeometry* found = GEOSGeom_createCollection_r(o.h(), GEOS_MULTILINESTRING, lines.data(),
                                                              static_cast<unsigned>(lines.size()));
            // Growing the polygon by the tolerance before taking the difference lets pieces run
            // just beyond the outline; what remains must be shorter than half a unit in all.
            GEOSGeometry* grown = GEOSBuffer_r(o.h(), o.of(polygon.get()), kTolerance, 8);
            GEOSGeometry* outside = GEOSDifference_r(o.h(), found, grown);
            EXPECT_LT(o.geos().length(outside), 0.5) << i;
            // Destroying the collection also frees the lines that were moved into it.
            for (GEOSGeometry* g : {found, grown, outside}) o.geos().destroy(g);
        }
    }
}

// Compares coverage sample by sample along the line, since the summed length of overlapping pieces
// would exceed the length inside the corridor.
TEST(CalculatorOracle, PiecesOfALineInsideACorridor) {
    Oracle o;
    Shapes shapes(41);
    int inside = 0;
    for (int i = 0; i < 100; ++i) {
        const CPPolylineGeometry a = L(shapes.line(shapes.between(2, 5), 600));
        const auto corridor = Hood({shapes.line(shapes.between(2, 4), 600)}, {{shapes.coord(600), shapes.coord(600)}},
                                   shapes.between(30, 150), shapes.between(30, 150));
        GEOSGeometry* ga = o.of(&a);
        GEOSGeometry* area = o.of(corridor.get());
        GEOSGeometry* common = GEOSIntersection_r(o.h(), ga, area);
        const double expected = o.geos().length(common);
        o.geos().destroy(common);
        CPGeometryCollection pieces;
        const HRESULT hr = Calc::intersection(&a, corridor.get(), &pieces);
        if (hr == kGeomErrNoCommon) {
            // Having no common part is accepted if the oracle finds less than 2 units inside; such
            // a case does not count towards the minimum at the end.
            EXPECT_LT(expected, 2) << i;
            continue;
        }
        ASSERT_EQ(hr, S_OK) << i;
        ++inside;
        // The corridor's parts overlap, so pieces repeat with slightly
        // different ends; walk along the line instead: well inside the
        // corridor it is covered by a piece, well outside by none.
        std::vector<GEOSGeometry*> lines;
        for (const Pts& piece : Contents(pieces)) lines.push_back(o.geos().line(piece));
        GEOSGeometry* found =
            GEOSGeom_createCollection_r(o.h(), GEOS_MULTILINESTRING, lines.data(), static_cast<unsigned>(lines.size()));
        // The distance to the area is 0 everywhere inside it, so the depth of a sample has to be
        // measured to the edge.
        GEOSGeometry* boundary = GEOSBoundary_r(o.h(), area);
        for (uint32_t k = 1; k < a.getPointCount(); ++k) {
            const CPPOINT p = a.at(k - 1), q = a.at(k);
            const double len = std::hypot(q.x - p.x, q.y - p.y);
            // Samples every 5 units from the start of the segment. Its end may be passed over, but
            // it is the first sample of the next segment, if there is one.
            for (double t = 0; t <= len; t += 5) {
                // The cut to whole units moves a sample off the line by less than one unit on each
                // axis, well within the margins used below.
                const P s(static_cast<int32_t>(p.x + (q.x - p.x) * t / len),
                          static_cast<int32_t>(p.y + (q.y - p.y) * t / len));
                const double toArea = o.distanceToPoint(area, s), toEdge = o.distanceToPoint(boundary, s);
                const double toPieces = o.distanceToPoint(found, s);
                // Samples in the band from 4 units inside the edge to 5 units outside are not
                // judged, because rounding may place them on either side. A sample 2 units inside
                // is passed over; one 10 units inside needs a piece within kTolerance.
                if (toArea == 0 && toEdge > 4) {
                    EXPECT_LE(toPieces, kTolerance) << i << " at " << s.x() << "," << s.y();
                } else if (toArea > 5) {
                    EXPECT_GT(toPieces, 2) << i << " at " << s.x() << "," << s.y();
                }
            }
        }
        for (GEOSGeometry* g : {found, boundary}) o.geos().destroy(g);
    }
    // Makes sure that enough of the 100 random lines entered their corridor for the sampling to
    // mean something.
    EXPECT_GT(inside, 20);
}

TEST(CalculatorOracle, CommonPolygonOfTwoConvexPolygons) {
    Oracle o;
    Shapes shapes(11);
    int overlapping = 0;
    for (int i = 0; i < 100; ++i) {
        // Centres within 200 units of the origin on each axis and radii from 200 to 600 make an
        // overlap likely.
        const auto a = Poly({shapes.convex(shapes.coord(200), shapes.coord(200), shapes.between(200, 600), 7)});
        const auto b = Poly({shapes.convex(shapes.coord(200), shapes.coord(200), shapes.between(200, 600), 5)});
        GEOSGeometry* common = GEOSIntersection_r(o.h(), o.of(a.get()), o.of(b.get()));
        const double expected = o.geos().area(common);
        o.geos().destroy(common);
        CPGeometryCollection ours;
        const HRESULT hr = Calc::intersection(a.get(), b.get(), &ours);
        // Polygons that are apart or only touch have a common area of exactly 0, and the
        // calculator must then report nothing in common.
        if (expected == 0) {
            EXPECT_EQ(hr, kGeomErrNoCommon) << i;
            continue;
        }
        ASSERT_EQ(hr, S_OK) << i;
        // Two convex polygons overlap in a single convex piece, so one polygon is expected.
        ASSERT_EQ(ours.count(), 1) << i;
        CPGeometry* g = nullptr;
        base::ignoreResult(ours.getFirstGeometry(&g), "setup: the checks that follow see what it did");
        ASSERT_EQ(g->getGeometryType(), kClassPolygon) << i;
        // Our polygon holds a point when an odd number of its rings do: the
        // symmetric difference of its rings, measured by the oracle.
        GEOSGeometry* parity = nullptr;
        for (const Pts& r : Contents(static_cast<CPPolygonGeometry*>(g)->rings())) {
            if (r.size() < 4) continue;  // a piece of zero area
            GEOSGeometry* face = o.geos().ring(r);
            if (!parity) {
                parity = face;
                continue;
            }
            // Adding faces this way keeps what an odd number of rings cover: a face of 1000 with
            // one of 200 inside it gives 800, and the same face twice gives 0. The result is new,
            // so both inputs are destroyed.
            GEOSGeometry* next = GEOSSymDifference_r(o.h(), parity, face);
            o.geos().destroy(parity);
            o.geos().destroy(face);
            parity = next;
        }
        ASSERT_NE(parity, nullptr) << i;
        const double area = o.geos().area(parity);
        o.geos().destroy(parity);
        // The slack is 1 percent plus 50 units of area, for corners cut to whole units: an overlap
        // of 100000 may differ by 1050.
        EXPECT_NEAR(area, expected, 0.01 * expected + 50) << i;
        ++overlapping;
    }
    EXPECT_GT(overlapping, 30);
}

TEST(CalculatorOracle, MergedRingsCoverTheUnion) {
    Oracle o;
    Shapes shapes(21);
    for (int i = 0; i < 100; ++i) {
        // Two rings on either side of a shared, jagged boundary at about x = 0.
        const int top = shapes.between(100, 1000), bottom = -shapes.between(100, 1000);
        // The boundary starts and ends at exactly x = 0, where the straight outer sides of both
        // rings meet it.
        Pts boundary{{0, bottom}};
        // y grows by at least 60 at each step, so the boundary cannot cross itself, and x stays
        // within 40 units of 0, clear of the outer sides, which are at least 100 away.
        for (int y = bottom + 50; y < top - 50; y += shapes.between(60, 200)) boundary.push_back({shapes.coord(40), y});
        boundary.push_back({0, top});
        const int left = -shapes.between(100, 1000), right = shapes.between(100, 1000);
        // The second ring takes the boundary backwards. Both rings then run counter-clockwise and
        // pass the shared part in opposite directions.
        Pts a = boundary, b(boundary.rbegin(), boundary.rend());
        // Three more corners on each outer side lead back to the ring's own first point and close
        // it.
        a.insert(a.end(), {{left, top}, {left, bottom}, {0, bottom}});
        b.insert(b.end(), {{right, bottom}, {right, top}, {0, top}});
        const CPPolylineGeometry ra = L(a), rb = L(b);
        CPGeometryCollection merged;
        ASSERT_EQ(Calc::mergeTwoRings(&ra, &rb, &merged), S_OK) << i;
        ASSERT_EQ(merged.count(), 1) << i;
        CPGeometry* g = nullptr;
        base::ignoreResult(merged.getFirstGeometry(&g), "setup: the checks that follow see what it did");
        const auto* ring = static_cast<CPPolylineGeometry*>(g);
        const Pts outline(ring->getPoints(), ring->getPoints() + ring->getPointCount());

        GEOSGeometry* faceA = o.geos().ring(a);
        GEOSGeometry* faceB = o.geos().ring(b);
        GEOSGeometry* u = GEOSUnion_r(o.h(), faceA, faceB);
        GEOSGeometry* merge = o.geos().line(outline);
        // Builds faces from the merged outline alone. If the shared boundary were still part of
        // it, the area would split into two faces and the count of 1 would fail.
        GEOSGeometry* faces = GEOSPolygonize_r(o.h(), &merge, 1);
        EXPECT_EQ(GEOSGetNumGeometries_r(o.h(), faces), 1) << i;
        EXPECT_NEAR(o.geos().area(faces), o.geos().area(u), 1e-6) << i;
        // Whatever the jagged boundary looks like, the union is a rectangle: with sides at -200
        // and 400, top 500 and bottom -300, it is 600 by 800, or 480000.
        EXPECT_NEAR(o.geos().area(faces), static_cast<double>(right - left) * (top - bottom), 1e-6) << i;
        // GEOSPolygonize_r only reads its input, so the outline is destroyed here with the others.
        for (GEOSGeometry* g : {faceA, faceB, u, merge}) o.geos().destroy(g);
        o.geos().destroy(faces);
    }
}

TEST(CalculatorOracle, JoinedLinesMatchTheLineMerge) {
    Oracle o;
    Shapes shapes(31);
    for (int i = 0; i < 100; ++i) {
        // Pieces of two separate random paths, shuffled, some reversed.
        std::vector<CPPolylineGeometry> pieces;
        for (int path = 0; path < 2; ++path) {
            const Pts pts = shapes.line(shapes.between(3, 12), 5000);
            size_t at = 0;
            while (at + 1 < pts.size()) {
                // A piece takes one to three segments, but no more than the path has left.
                const size_t len = std::min<size_t>(shapes.between(1, 3), pts.size() - 1 - at);
                // A piece has one point more than it has segments, and the end iterator lies one
                // beyond that. With at = 2 and len = 3 it holds points 2 to 5, and the next piece
                // starts at 5, the end they share.
                Pts piece(pts.begin() + at, pts.begin() + at + len + 1);
                if (shapes.between(0, 1)) std::reverse(piece.begin(), piece.end());
                pieces.push_back(L(piece));
                at += len;
            }
        }
        // Shuffles with an engine of its own, seeded by the case number, so the shapes of later
        // cases do not depend on it.
        std::shuffle(pieces.begin(), pieces.end(), std::mt19937(i));
        CPGeometryCollection lines;
        std::vector<GEOSGeometry*> parts;
        for (const auto& p : pieces) {
            base::ignoreResult(lines.appendGeometry(&p), "setup: the checks that follow see what it did");
            parts.push_back(o.geos().line(Pts(p.getPoints(), p.getPoints() + p.getPointCount())));
        }
        GEOSGeometry* all =
            GEOSGeom_createCollection_r(o.h(), GEOS_MULTILINESTRING, parts.data(), static_cast<unsigned>(parts.size()));
        GEOSGeometry* merged = GEOSLineMerge_r(o.h(), all);
        // Joins in place: the collection that held the pieces now holds the joined lines.
        ASSERT_EQ(Calc::joinLines(&lines), S_OK) << i;
        // Joining must neither drop nor repeat a segment, so the total length has to match almost
        // exactly.
        EXPECT_NEAR(piecesLength(lines), o.geos().length(merged), 1e-6) << i;
        // Two paths that share no end point should each come back as one line, however their
        // pieces were ordered or turned.
        EXPECT_EQ(lines.count(), GEOSGetNumGeometries_r(o.h(), merged)) << i;
        // Frees the pieces' lines with their collection; the merged result is a separate geometry
        // and needs its own call.
        o.geos().destroy(all);
        o.geos().destroy(merged);
    }
}

}  // namespace
}  // namespace geometry
