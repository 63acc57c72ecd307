/*
 * Checks fixed-point vectors, matrices, rectangles and segments, and the float vector helpers,
 * mostly against hand-computed results. F, D and V2 convert between doubles and words, so a test
 * can state plain coordinates and still compare exact words. Random inputs come from generators
 * with fixed seeds and are compared with double precision, or, for the matrix transform, with the
 * same sum written out in scalar arithmetic. Small errors from the scalar root, reciprocal and
 * sine table carry into these results, which is why many tolerances are wider than one word. Each
 * test builds its own values and can run alone.
 */
#include "device/renderer/fixed_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "device/renderer/fixed_geometry.h"
#include "device/renderer/fixed_matrix.h"
#include "device/renderer/fixed_trig.h"
#include "device/renderer/float_vector.h"

namespace {

using device::CPFixed;
using device::CPFixedMatrix4;
using device::CPFixedVector2;
using device::CPFixedVector3;
using device::CPFixedVector4;

CPFixed F(double v) { return CPFixed(static_cast<int32_t>(std::llround(v * 65536.0))); }
double D(CPFixed v) { return v.word / 65536.0; }
CPFixedVector2 V2(double x, double y) { return {F(x), F(y)}; }

TEST(FixedVector, NormalizeMultipliesByTheReciprocalAfterPrescaling) {
    CPFixedVector2 v = V2(3, 4);
    v.normalize();
    // The reciprocal of length 5 is 65536 / 5 = 13107 words after truncation. Then 3 x 13107 =
    // 39321 and 4 x 13107 = 52428, each just under the exact 0.6 and 0.8.
    EXPECT_EQ(v.x.word, 39321);
    EXPECT_EQ(v.y.word, 52428);
    CPFixedVector2 big = V2(300, 0);
    EXPECT_EQ(big.normalize(), V2(1, 0));
    // A zero vector stays zero and needs no check by the caller.
    CPFixedVector2 zero = V2(0, 0);
    EXPECT_EQ(zero.normalize(), V2(0, 0));
    CPFixedVector2 tiny{CPFixed(1), CPFixed(0)};
    tiny.normalize();
    // Dividing 1.0 by 128 words gives 512.0, so the single word grows to 512 words and the vector
    // stays far shorter than 1.0.
    EXPECT_EQ(tiny.x.word, 512);  // the root of 0 is 128 words

    // The limit for prescaling lies between these two cases: 128.99 is left untouched, while 129
    // is brought down to about 128.
    CPFixedVector2 edge = V2(128.99, 5);
    EXPECT_EQ(edge.prescale(), V2(128.99, 5));
    CPFixedVector2 scaled = V2(129, 5);
    scaled.prescale();
    EXPECT_NEAR(D(scaled.x), 128.0, 0.01);

    CPFixedVector2 negative = V2(3, 4);
    // A negative length gives the zero vector, not a vector turned around.
    EXPECT_EQ(negative.setLength(F(-2)), V2(0, 0));
    CPFixedVector2 longer = V2(3, 4);
    longer.setLength(F(10));
    EXPECT_NEAR(D(longer.x), 6.0, 1e-3);
    EXPECT_NEAR(D(longer.y), 8.0, 1e-3);
}

TEST(FixedVector, LengthsStayWithinTheirErrorOfDoublePrecision) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(-20000, 20000), small(-100, 100);
    for (int i = 0; i < 2000; ++i) {
        const CPFixedVector2 v = V2(coordinate(random), coordinate(random));
        const double exact = std::hypot(D(v.x), D(v.y));
        if (exact < 32767) {
            // From length 16 the square passes 256, where fixedSqrt64 gets coarser, so the
            // tolerance grows from 2 words to 256.
            EXPECT_NEAR(D(device::fixedVectorLength(v)), exact, exact >= 16 ? 256.0 / 65536 : 2.0 / 65536);
        }
        CPFixedVector2 u = v;
        u.normalize();
        // At length 181 the reciprocal is 65536 / 181, or 362 words. Losing up to one word of it
        // costs at most about 1 in 362, or 0.0028, which the tolerance of 4e-3 covers.
        if (exact > 1) {
            // The reciprocal of a pre-scaled length (128 to 181) keeps about nine bits.
            EXPECT_NEAR(std::hypot(D(u.x), D(u.y)), 1.0, 4e-3);
        }
        // With coordinates up to 100, the sum of three squares is at most 30000 and fits a
        // CPFixed.
        const CPFixedVector3 w{F(small(random)), F(small(random)), F(small(random))};
        const double length3 = std::sqrt(D(w.x) * D(w.x) + D(w.y) * D(w.y) + D(w.z) * D(w.z));
        EXPECT_NEAR(D(device::fixedVector3Length(w)), length3, 1e-4 * length3 + 2.0 / 65536);
    }
    EXPECT_LT((V2(200, 0).lengthSquared()).word, 0);  // 40000.0 does not fit
}

TEST(FixedVector, ArithmeticAndTheProjection) {
    // The perpendicular of (x, y) is (y, -x), a quarter turn clockwise.
    EXPECT_EQ(V2(1, 2).perpendicular(), V2(2, -1));
    CPFixedVector2 p = V2(1, 2);
    p.makePerpendicular();
    EXPECT_EQ(p, V2(2, -1));
    EXPECT_EQ(V2(6, 8).divideComponents(V2(2, 4)), V2(3, 2));
    EXPECT_EQ(V2(1.5, 2).dot(V2(2, 3)), F(9));
    const CPFixedVector3 a{F(1), F(2), F(3)};
    EXPECT_EQ(a.dot(a), F(14));
    EXPECT_TRUE((a - a).isZero());
    EXPECT_EQ(-a, (CPFixedVector3{F(-1), F(-2), F(-3)}));

    CPFixedVector4 h{F(2), F(4), F(6), F(2)};
    EXPECT_EQ(h.project(), (CPFixedVector3{F(1), F(2), F(3)}));
    CPFixedVector4 behind{F(2), F(4), F(6), F(-2)};
    // Dividing by w = -2 gives the same signs as dividing by 2, so the magnitude of w is what
    // counts.
    EXPECT_EQ(behind.project(), (CPFixedVector3{F(1), F(2), F(3)}));
    CPFixedVector4 flat{F(2), F(4), F(6), F(0)};
    EXPECT_TRUE(flat.project().isZero());
    // project() also writes to w when it is too close to zero to divide by: 0 becomes -6 words and
    // 3 becomes 6, and the returned point is zero. A caller that needs the old w must keep a copy.
    EXPECT_EQ(flat.w.word, -6);
    CPFixedVector4 near{F(2), F(4), F(6), CPFixed(3)};
    EXPECT_TRUE(near.project().isZero());
    EXPECT_EQ(near.w.word, 6);
}

TEST(FixedVector, AngleBetweenVectors) {
    EXPECT_EQ(device::fixedAngleBetween(V2(0, 0), V2(1, 0)), device::FIXED_ZERO);
    // The cosine is 0 here, so this is the same word that fixedAcos gives for 0.
    EXPECT_EQ(device::fixedAngleBetween(V2(1, 0), V2(0, 1)).word, 102943);
    EXPECT_NEAR(D(device::fixedAngleBetween(V2(1, 1), V2(-1, 0))), 3 * M_PI / 4, 1e-3);
}

TEST(FixedMatrix, InverseByCofactors) {
    CPFixedMatrix4 identity;
    CPFixedMatrix4 m = identity;
    m.invert();
    for (int k = 0; k < 16; ++k) EXPECT_EQ(m.word(k), identity.word(k));

    CPFixedMatrix4 d;
    d.scaling(F(2), F(2), F(2), F(1));
    d.invert();
    CPFixedMatrix4 half;
    half.scaling(F(0.5), F(0.5), F(0.5), F(1));
    for (int k = 0; k < 16; ++k) EXPECT_EQ(d.word(k), half.word(k));

    CPFixedMatrix4 zero;
    for (int k = 0; k < 16; ++k) zero.word(k) = device::FIXED_ZERO;
    // A matrix of zeros has no inverse; invert() then leaves the same words as a
    // default-constructed matrix, so a caller cannot tell from the result alone that it failed.
    zero.invert();
    for (int k = 0; k < 16; ++k) EXPECT_EQ(zero.word(k), identity.word(k));

    // A general matrix against double precision: M times its inverse is near the identity.
    CPFixedMatrix4 r;
    r.rotation({F(1), F(2), F(3)}, F(0.9));
    CPFixedMatrix4 t;
    t.translation(F(3), F(-1), F(2));
    // The product applies r first and the move second, so the inverse has to undo both a rotation
    // and a translation.
    t *= r;
    CPFixedMatrix4 inverse = t;
    inverse.invert();
    CPFixedMatrix4 product = t;
    product *= inverse;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) EXPECT_NEAR(D(product.at(row, col)), row == col ? 1.0 : 0.0, 2e-3);
}

TEST(FixedMatrix, TransformRoundsEveryProductOnItsOwnAndWraps) {
    // Against the rows written out term by term, on words of every size and sign, the ends of the range included.
    std::mt19937 random(11);
    const int32_t ends[] = {INT32_MIN, INT32_MIN + 1, -65536, -1, 0, 1, 0x8000, 65536, INT32_MAX};
    // One word in four is an end of the range or a special value; the 9 must match the number of
    // entries in ends. The others are shifted right by 0 to 16 bits to vary their size. A shift of
    // one or more clears the top bit, so the callers negate some words to get both signs.
    auto word = [&](int i) {
        return CPFixed(random() % 4 == 0 ? ends[random() % 9] : static_cast<int32_t>(random() >> (i % 17)));
    };
    for (int i = 0; i < 20000; ++i) {
        CPFixedMatrix4 m;
        for (int k = 0; k < 16; ++k) m.word(k) = random() % 2 ? word(i) : -word(i);
        const CPFixedVector4 v{word(i), word(i + 3), -word(i), word(i + 5)};
        const CPFixedVector4 r = m.transform(v);
        // Rounding each product before adding differs from adding wide products and rounding once.
        // Two products of 0x8000 and 1 word give 0 + 0 here, but their wide sum is 65536, which
        // would round to 1.
        const CPFixed expected[4] = {m.at(0, 0) * v.x + m.at(0, 1) * v.y + m.at(0, 2) * v.z + m.at(0, 3) * v.w,
                                     m.at(1, 0) * v.x + m.at(1, 1) * v.y + m.at(1, 2) * v.z + m.at(1, 3) * v.w,
                                     m.at(2, 0) * v.x + m.at(2, 1) * v.y + m.at(2, 2) * v.z + m.at(2, 3) * v.w,
                                     m.at(3, 0) * v.x + m.at(3, 1) * v.y + m.at(3, 2) * v.z + m.at(3, 3) * v.w};
        // ASSERT stops at the first mismatch and prints its round, where EXPECT could report
        // thousands.
        ASSERT_EQ(r.x, expected[0]) << i;
        ASSERT_EQ(r.y, expected[1]) << i;
        ASSERT_EQ(r.z, expected[2]) << i;
        ASSERT_EQ(r.w, expected[3]) << i;
    }
    // (-1/65536) x (1/65536) rounds toward minus infinity, in every row.
    CPFixedMatrix4 tiny;
    // Indices 0, 5, 10 and 15 are the diagonal, so each row has one product that is not zero.
    for (int k = 0; k < 16; ++k) tiny.word(k) = CPFixed(k % 5 == 0 ? -1 : 0);
    const CPFixedVector4 r = tiny.transform({CPFixed(1), CPFixed(1), CPFixed(1), CPFixed(1)});
    EXPECT_EQ(r.x.word, -1);
    EXPECT_EQ(r.y.word, -1);
    EXPECT_EQ(r.w.word, -1);
}

TEST(FixedMatrix, TransformsAndBuilders) {
    CPFixedMatrix4 t;
    t.translation(F(10), F(20), F(30));
    CPFixedMatrix4 rz;
    rz.axisRotation('z', device::FIXED_HALF_PI);
    EXPECT_EQ(rz.at(0, 0).word, 0);
    EXPECT_EQ(rz.at(1, 0).word, 65534);
    EXPECT_EQ(rz.at(0, 1).word, -65534);
    // Words are stored column by column: word 12 is row 0 of column 3, where the x translation
    // stands.
    EXPECT_EQ(t.word(12), F(10));
    t *= rz;  // rotate first, then move
    // (1, 0, 0) turns to (0, 1, 0) and then moves to (10, 21, 30). In the other order it would end
    // near (-20, 11, 30).
    const CPFixedVector4 p = t.transform({F(1), F(0), F(0), F(1)});
    EXPECT_NEAR(D(p.x), 10.0, 1e-3);
    EXPECT_NEAR(D(p.y), 21.0, 1e-3);
    EXPECT_NEAR(D(p.z), 30.0, 1e-3);
    // A direction is rotated but not moved, so the 10, 20, 30 of the translation must not show up.
    const CPFixedVector3 d = t.transformDirection({F(1), F(0), F(0)});
    EXPECT_NEAR(D(d.x), 0.0, 1e-3);
    EXPECT_NEAR(D(d.y), 1.0, 1e-3);
    // The transposed product with (0, 0, 0, 1) picks out the bottom row. Without the transposition
    // x would be the translation, 10.
    const CPFixedVector4 row = t.transformTransposed({F(0), F(0), F(0), F(1)});
    EXPECT_EQ(row.w, F(1));
    EXPECT_EQ(row.x, F(0));

    CPFixedMatrix4 persp;
    persp.perspective(F(60), F(1), F(1), F(100));
    const double exactF = 1.0 / std::tan(M_PI / 6);
    EXPECT_LT(D(persp.at(1, 1)), exactF);
    EXPECT_NEAR(D(persp.at(1, 1)), exactF, 2e-3);
    // This -1 makes the transformed w equal to -z, so points in front of the viewer have negative
    // z.
    EXPECT_EQ(persp.at(3, 2), -device::FIXED_ONE);
    EXPECT_EQ(persp.at(3, 3), device::FIXED_ZERO);

    CPFixedMatrix4 ortho;
    ortho.ortho(F(-1), F(1), F(-1), F(1), F(-11), F(11));
    EXPECT_EQ(ortho.at(0, 0), F(1));
    EXPECT_EQ(ortho.at(1, 1), F(1));
    // The depth range is 22, so the entry is -2/22, or -5957.8 words, with the fraction dropped
    // toward zero.
    EXPECT_EQ(ortho.at(2, 2).word, -5957);
    EXPECT_EQ(ortho.at(0, 3), device::FIXED_ZERO);
    EXPECT_EQ(ortho.at(3, 3), F(1));

    CPFixedMatrix4 unknown;
    // An axis letter that is not known leaves the same words as a default-constructed matrix.
    unknown.axisRotation('q', F(1));
    for (int k = 0; k < 16; ++k) EXPECT_EQ(unknown.word(k), CPFixedMatrix4().word(k));
}

TEST(FixedMatrix, RotationAboutAnAxisMatchesDoublePrecision) {
    std::mt19937 random(9);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 0; i < 200; ++i) {
        const double ax = u(random), ay = u(random), az = u(random), angle = 3 * u(random);
        const double n = std::sqrt(ax * ax + ay * ay + az * az);
        // A very short axis keeps too few significant bits in fixed point to give a direction for
        // comparison, and a zero one would divide by zero below.
        if (n < 0.1) continue;
        CPFixedMatrix4 m;
        m.rotation({F(ax), F(ay), F(az)}, F(angle));
        // Rodrigues' formula applied to the x axis.
        const double x = ax / n, y = ay / n, z = az / n, c = std::cos(angle), s = std::sin(angle), t = 1 - c;
        // These three entries are the first column, the image of the x axis.
        EXPECT_NEAR(D(m.at(0, 0)), t * x * x + c, 4e-3);
        EXPECT_NEAR(D(m.at(1, 0)), t * x * y + s * z, 4e-3);
        EXPECT_NEAR(D(m.at(2, 0)), t * x * z - s * y, 4e-3);
    }
}

TEST(FixedGeometry, RectanglesAndSegments) {
    using device::CPFixedRect;
    using device::CPFixedSegment;
    // The corners are given in reverse; the constructor sorts them. The far corner counts as
    // inside.
    const CPFixedRect r(V2(2, 2), V2(0, 0));
    EXPECT_EQ(r.first, V2(0, 0));
    EXPECT_TRUE(r.contains(V2(2, 2)));
    EXPECT_TRUE(r.intersects(CPFixedRect(F(2), F(0), F(3), F(2))));  // sharing an edge
    CPFixedRect grown(V2(1, 1));
    grown.extend(V2(3, -1), false);
    // The points (1, 1) and (3, -1) span x from 1 to 3 and y from -1 to 1; normalized() returns
    // the lowest corner first.
    EXPECT_EQ(grown.normalized().first, V2(1, -1));
    EXPECT_EQ(grown.normalized().second, V2(3, 1));

    EXPECT_TRUE(CPFixedSegment(F(0), F(0), F(2), F(2)).intersects(CPFixedSegment(F(0), F(2), F(2), F(0))));
    // Sharing an end point counts as intersecting, but lying on the same line with a gap between
    // does not.
    EXPECT_TRUE(CPFixedSegment(F(0), F(0), F(1), F(0)).intersects(CPFixedSegment(F(1), F(0), F(2), F(0))));
    EXPECT_FALSE(CPFixedSegment(F(0), F(0), F(1), F(0)).intersects(CPFixedSegment(F(2), F(0), F(3), F(0))));

    const CPFixedSegment base(F(0), F(0), F(10), F(0));
    // The limit is inclusive: a parallel segment exactly 1 away is within 1.
    EXPECT_TRUE(base.isWithinDistance(CPFixedSegment(F(0), F(1), F(10), F(1)), F(1)));
    EXPECT_FALSE(base.isWithinDistance(CPFixedSegment(F(0), F(1), F(10), F(1)), F(0.99)));
    // These two lie on one line with a gap of 0.5, and the answer is still no for distance 1. The
    // method therefore must not be used as a general nearest-point distance.
    EXPECT_FALSE(
        CPFixedSegment(F(0), F(0), F(1), F(0)).isWithinDistance(CPFixedSegment(F(1.5), F(0), F(3), F(0)), F(1)));

    // The line x - y = 2 meets the square only at its corner (2, 0), and that counts.
    EXPECT_TRUE(CPFixedSegment(F(-1), F(-3), F(3), F(1)).intersectsRect(CPFixedRect(F(0), F(0), F(2), F(2))));
    // The line x + y = 2 passes exactly through the corner (1, 1); the others lie on one side.
    EXPECT_TRUE(CPFixedSegment(F(-1), F(3), F(3), F(-1)).intersectsRect(CPFixedRect(F(1), F(1), F(3), F(3))));
    // Here the bounding boxes touch, so comparing boxes is not enough. On the segment y - x is 2,
    // while in the rectangle it reaches only 1, at the corner (-1, 0).
    EXPECT_FALSE(CPFixedSegment(F(-2), F(0), F(0), F(2)).intersectsRect(CPFixedRect(F(-1), F(-5), F(2), F(0))));
    EXPECT_FALSE(CPFixedSegment(F(-3), F(0), F(0), F(3)).intersectsRect(CPFixedRect(F(0), F(0), F(2), F(2))));

    // A point beyond an end is answered with that end, and a segment of zero length with its
    // single point.
    EXPECT_EQ(base.closestPoint(V2(-5, 3)), V2(0, 0));
    EXPECT_EQ(base.closestPoint(V2(15, 3)), V2(10, 0));
    EXPECT_NEAR(D(base.closestPoint(V2(4, 3)).x), 4.0, 1e-3);
    EXPECT_EQ(CPFixedSegment(F(1), F(1), F(1), F(1)).closestPoint(V2(5, 5)), V2(1, 1));
    const CPFixedVector2 foot = CPFixedSegment(F(0), F(0), F(4), F(4)).perpendicularFoot(V2(0, 4));
    EXPECT_NEAR(D(foot.x), 2.0, 1e-3);
    EXPECT_NEAR(D(foot.y), 2.0, 1e-3);
    EXPECT_EQ(base.midpoint(), V2(5, 0));

    // The result is the cross product of the two sides from the first point, positive for a
    // counterclockwise turn.
    EXPECT_EQ(device::fixedOrientation(V2(0, 0), V2(1, 0), V2(0, 1)), F(1));
    EXPECT_EQ(device::fixedOrientation(V2(0, 0), V2(1, 0), V2(0, -1)), F(-1));
    CPFixedVector2 out;
    // Each line is a point followed by a direction: x = 1 and y = 2 meet at (1, 2). The result is
    // 1 for one crossing, 0 for parallel lines and 2 for the same line given twice.
    EXPECT_EQ(device::fixedLineIntersection(V2(1, 0), V2(0, 1), V2(0, 2), V2(1, 0), out), 1);
    EXPECT_EQ(out, V2(1, 2));
    EXPECT_EQ(device::fixedLineIntersection(V2(0, 0), V2(1, 1), V2(0, 1), V2(2, 2), out), 0);
    EXPECT_EQ(device::fixedLineIntersection(V2(0, 0), V2(1, 1), V2(1, 1), V2(2, 2), out), 2);
    EXPECT_EQ(device::fixedLineIntersection(V2(1, 0), V2(0, 1), V2(1, 5), V2(0, 2), out), 2);
}

TEST(FloatVector, AnglesAndRotation) {
    using device::CPFloatVector2;
    using device::CPFloatVector3;
    // Headings start at the positive y axis and grow clockwise up to a full turn, whereas
    // floatSignedAngle below is positive counterclockwise.
    EXPECT_FLOAT_EQ(device::floatHeading({0, 1, 0}), 0.0f);
    EXPECT_FLOAT_EQ(device::floatHeading({1, 0, 0}), static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(device::floatHeading({0, -1, 0}), static_cast<float>(M_PI));
    EXPECT_FLOAT_EQ(device::floatHeading({-1, 0, 0}), static_cast<float>(3 * M_PI / 2));
    EXPECT_FLOAT_EQ(device::floatSignedAngle({1, 0}, {0, 1}), static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(device::floatSignedAngle({0, 1}, {1, 0}), -static_cast<float>(M_PI / 2));
    const float same = device::floatSignedAngle({1, 1}, {2, 2});
    EXPECT_EQ(same, 0.0f);
    // Equal directions give negative zero. It compares equal to 0.0f, so only the sign bit shows
    // it.
    EXPECT_TRUE(std::signbit(same));
    EXPECT_EQ(device::floatAngleBetween({0, 0, 0}, {1, 0, 0}), 0.0f);
    EXPECT_EQ(device::floatSignedAngle({0, 0}, {1, 0}), 0.0f);
    const CPFloatVector3 turned = device::CPFloatMatrix3::rotationZ(static_cast<float>(M_PI / 2)).transform({1, 0, 0});
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    // A positive angle turns x toward negative y here, the opposite sense to axisRotation('z') of
    // the fixed-point matrix.
    EXPECT_NEAR(turned.y, -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(CPFloatVector2(3, 4).length(), 5.0f);
    const CPFloatVector3 c = CPFloatVector3(1, 0, 0).cross({0, 1, 0});
    EXPECT_EQ(c.z, 1.0f);
}

}  // namespace
