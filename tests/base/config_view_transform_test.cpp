/*
 * Checks the mapping between map coordinates, where y grows upwards, and screen pixels, where y
 * grows downwards. Without rotation the screen x is scale * (x + origin x) and the screen y is
 * -scale * (y + origin y), so the origin is an offset in map units. On top of that the tests cover
 * rounding to whole pixels, rotation about a centre, panning, centring and fitting a rectangle,
 * mostly by sending known points forward and comparing where they land.
 */
#include "base/coords/view_transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using base::CPViewTransform;
using base::SPDPoint;
using base::SPDRect;
using base::SPIntPoint;

SPDRect screenRect(double left, double top, double right, double bottom) {
    SPDRect r;
    r.set(left, top, right, bottom);
    return r;
}

TEST(ViewTransform, UnrotatedScaleAndOriginFlipY) {
    CPViewTransform view(0.0, SPDPoint(0.0, 0.0), 2.0, SPDPoint(10.0, 20.0));
    // x gives (5 + 10) * 2 = 30 and y gives -(5 + 20) * 2 = -50.
    const SPDPoint screen = view.transformForward(SPDPoint(5.0, 5.0));
    EXPECT_DOUBLE_EQ(screen.x, 30.0);
    EXPECT_DOUBLE_EQ(screen.y, -50.0);
    // Negative pixels step one further down, even when they are whole.
    EXPECT_EQ(view.mapToScreen(SPDPoint(5.0, 5.0)), SPIntPoint(30, -51));
}

TEST(ViewTransform, PixelRoundingOfNegativeValues) {
    CPViewTransform view(0.0, SPDPoint(0.0, 0.0), 1.0, SPDPoint(0.0, 0.0));
    struct Case {
        double x;
        int pixel;
    };
    // Values from zero up lose their fraction; negative ones lose it and then go down by one. So
    // -0.5 gives 0 - 1 = -1, and -2.0 gives -2 - 1 = -3, where a plain floor would give -2.
    const Case cases[] = {{0.0, 0}, {0.7, 0}, {2.0, 2}, {-0.5, -1}, {-2.0, -3}, {-2.5, -3}};
    for (const auto& c : cases) EXPECT_EQ(view.mapToScreen(SPDPoint(c.x, 0.0)).x, c.pixel) << c.x;
    // Far off the screen the pixel saturates instead of wrapping round onto it.
    EXPECT_EQ(view.mapToScreen(SPDPoint(1e12, 0.0)).x, 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the lowest int has no
    // literal of its own.
    EXPECT_EQ(view.mapToScreen(SPDPoint(-1e12, 0.0)).x, -2147483647 - 1);
}

TEST(ViewTransform, ScreenToMapUndoesMapToScreenWithinAPixel) {
    const double angles[] = {0.0, 0.3, -2.0, 1e-11};
    for (double angle : angles) {
        CPViewTransform view(angle, SPDPoint(500.0, 700.0), 0.25, SPDPoint(-400.0, -900.0));
        for (double x = 100; x < 1000; x += 137) {
            for (double y = 200; y < 1200; y += 151) {
                const SPDPoint back = view.screenToMap(view.mapToScreen(SPDPoint(x, y)));
                // Rounding can shift a point by up to one pixel along either axis, so by sqrt(2)
                // pixels across the diagonal. At a scale of 0.25 that is about 5.66 map units.
                EXPECT_LE(std::hypot(back.x - x, back.y - y), std::sqrt(2.0) / view.getScale()) << angle;
            }
        }
        // The inverse matrix is the inverse: forward then inverse is the identity.
        const SPDPoint p = view.transformInverse(view.transformForward(SPDPoint(123.5, -77.25)));
        EXPECT_NEAR(p.x, 123.5, 1e-9);
        EXPECT_NEAR(p.y, -77.25, 1e-9);
    }
}

TEST(ViewTransform, RotationAboutTheCentreKeepsTheCentreInPlace) {
    CPViewTransform plain(0.0, SPDPoint(0.0, 0.0), 2.0, SPDPoint(-100.0, -100.0));
    CPViewTransform turned(M_PI / 2, SPDPoint(150.0, 150.0), 2.0, SPDPoint(-100.0, -100.0));
    const SPDPoint centre = turned.transformForward(SPDPoint(150.0, 150.0));
    // The same view without the turn gives the pixel to expect: (150 - 100) * 2 = 100 across and
    // -100 down.
    const SPDPoint expected = plain.transformForward(SPDPoint(150.0, 150.0));
    EXPECT_NEAR(centre.x, expected.x, 1e-9);
    EXPECT_NEAR(centre.y, expected.y, 1e-9);
    // A point east of the centre turns a quarter about the centre's pixel.
    const SPDPoint east = turned.transformForward(SPDPoint(160.0, 150.0));
    // Ten map units at scale 2 are 20 pixels, and a turn must not change that distance. The
    // unchanged x below shows that the offset now points straight up or down.
    EXPECT_NEAR(std::hypot(east.x - centre.x, east.y - centre.y), 20.0, 1e-9);
    EXPECT_NEAR(east.x, centre.x, 1e-9);
}

TEST(ViewTransform, ATinyAngleCountsAsNone) {
    CPViewTransform view(1e-11, SPDPoint(50.0, 50.0), 3.0, SPDPoint(1.0, 2.0));
    const auto& m = view.forwardMatrix();
    // Compared exactly on purpose: an angle that was merely small would leave a tiny value here
    // instead of zero.
    EXPECT_EQ(m[1], 0.0);
    EXPECT_EQ(m[3], 0.0);
    EXPECT_EQ(m[0], 3.0);
    EXPECT_EQ(m[4], -3.0);
}

TEST(ViewTransform, PanByMovesTheOriginInScreenDirectionsWhenRotated) {
    CPViewTransform view(0.0, SPDPoint(0.0, 0.0), 1.0, SPDPoint(0.0, 0.0));
    view.panBy(5.0, -3.0);
    double x, y;
    view.getOrigin(x, y);
    EXPECT_DOUBLE_EQ(x, 5.0);
    EXPECT_DOUBLE_EQ(y, -3.0);

    view.set(M_PI / 2, SPDPoint(0.0, 0.0), 1.0, SPDPoint(0.0, 0.0));
    view.panBy(1.0, 0.0);
    view.getOrigin(x, y);
    EXPECT_NEAR(x, 0.0, 1e-12);
    // With the view turned a quarter, a pan along x moves the origin along y. The comparison needs
    // a tolerance because the cosine of M_PI / 2 is not exactly zero in floating point.
    EXPECT_NEAR(y, -1.0, 1e-12);
}

TEST(ViewTransform, CentreOnPutsThePointInTheMiddle) {
    CPViewTransform view(0.0, SPDPoint(0.0, 0.0), 0.5, SPDPoint(0.0, 0.0));
    const SPDRect screen = screenRect(0, 0, 800, 480);
    // The middle of the screen is (400, 240). With the scale at 0.5 the origin has to become
    // (-200, -2480): 0.5 * (1000 - 200) = 400 and -0.5 * (2000 - 2480) = 240.
    view.centreOn(screen, SPDPoint(1000.0, 2000.0));
    const SPDPoint middle = view.transformForward(SPDPoint(1000.0, 2000.0));
    EXPECT_NEAR(middle.x, 400.0, 1e-9);
    EXPECT_NEAR(middle.y, 240.0, 1e-9);
}

TEST(ViewTransform, FitRectUsesTheTighterRatioAndAlignsTheTopLeft) {
    CPViewTransform view;
    const SPDRect screen = screenRect(0, 0, 400, 400);
    SPDRect map;
    map.set(1000, 1500, 3000, 500);  // twice as wide as high
    view.fitRect(screen, map, 0.0, nullptr);
    // The width allows 400 / 2000 = 0.2 and the height 400 / 1000 = 0.4; the smaller one is taken
    // so that both sides fit. The height then fills only 200 of the 400 pixels, below the aligned
    // top edge.
    EXPECT_DOUBLE_EQ(view.getScale(), 0.2);
    const SPDPoint topLeft = view.transformForward(SPDPoint(1000.0, 1500.0));
    EXPECT_NEAR(topLeft.x, 0.0, 1e-9);
    EXPECT_NEAR(topLeft.y, 0.0, 1e-9);
    const SPDPoint bottomRight = view.transformForward(SPDPoint(3000.0, 500.0));
    EXPECT_NEAR(bottomRight.x, 400.0, 1e-9);
    EXPECT_NEAR(bottomRight.y, 200.0, 1e-9);
}

TEST(ViewTransform, FitRectRotatedTakesTheTurnedRectangle) {
    CPViewTransform view;
    const SPDRect screen = screenRect(0, 0, 400, 400);
    SPDRect map;
    map.set(0, 100, 200, 0);
    const SPDPoint centre(100.0, 50.0);
    view.fitRect(screen, map, M_PI / 2, &centre);
    // Turned a quarter, the two corners that move span 100 by 200 in the other direction.
    EXPECT_NEAR(view.getScale(), 2.0, 1e-9);
    EXPECT_NEAR(view.getRotation(), M_PI / 2, 1e-15);
}

TEST(ViewTransform, ScreenRectToMapIsTheBoundingBoxOfTheCorners) {
    CPViewTransform view(0.0, SPDPoint(0.0, 0.0), 2.0, SPDPoint(10.0, 20.0));
    // The corners become 0 / 2 - 10 = -10 and 200 / 2 - 10 = 90 across, and -0 / 2 - 20 = -20 and
    // -100 / 2 - 20 = -70 in height. On the map the top is therefore the larger number.
    const SPDRect map = view.screenRectToMap(screenRect(0, 0, 200, 100));
    EXPECT_DOUBLE_EQ(map.left, -10.0);
    EXPECT_DOUBLE_EQ(map.right, 90.0);
    EXPECT_DOUBLE_EQ(map.top, -20.0);
    EXPECT_DOUBLE_EQ(map.bottom, -70.0);
}

TEST(ViewTransform, CopiesAreIndependent) {
    CPViewTransform a(0.2, SPDPoint(1.0, 1.0), 2.0, SPDPoint(3.0, 4.0));
    CPViewTransform b = a;
    b.setScale(5.0);
    EXPECT_EQ(a.getScale(), 2.0);
    EXPECT_EQ(b.getScale(), 5.0);
    // Assigning an object to itself must leave its matrix whole; the last element, at index 8, has
    // to stay 1.
    a = a;
    EXPECT_EQ(a.forwardMatrix()[9 - 1], 1.0);
}

}  // namespace
