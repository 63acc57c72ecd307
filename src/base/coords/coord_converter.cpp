/*
 * Projects latitude and longitude onto the transverse Mercator grid and back with truncated power
 * series. Each conversion first makes sure initConstants has run, since the series read ellipsoid
 * factors that start at zero. Both forward conversions reduce the longitude and end in project,
 * whose template argument picks how the tangent and the multiple-angle sines are obtained;
 * gridToGeo works backwards through a first estimate of the latitude. Offsets are subtracted last
 * on the way out and added back first on the way in.
 */
#include "base/coords/coord_converter.h"

#include <cmath>

namespace base {

CPCoordConverter::CPCoordConverter(double centralMeridian, double scale, double eastingOffset, double northingOffset)
    : centralMeridian_(centralMeridian), scale_(scale), eastingOffset_(eastingOffset), northingOffset_(northingOffset) {
    // Replaces the meridian and scale just stored with the grid's own, so only the two offsets
    // passed in survive construction.
    initConstants();
}

// Leaves initialised_ as it is. On a default-constructed converter the first conversion therefore
// still runs initConstants, which overwrites the meridian and scale set here and keeps the
// offsets.
void CPCoordConverter::setParameters(double centralMeridian, double scale, double eastingOffset,
                                     double northingOffset) {
    centralMeridian_ = centralMeridian;
    scale_ = scale;
    eastingOffset_ = eastingOffset;
    northingOffset_ = northingOffset;
}

void CPCoordConverter::initConstants() {
    // The grid's meridian and scale are not negotiable: stored maps and imported points all use them.
    centralMeridian_ = kCentralMeridian;
    scale_ = kScaleFactor;
    // Uses the same degree factor as project, so a longitude of 19 gives a difference of exactly
    // zero from the meridian.
    meridianRadians_ = kCentralMeridian * kDegreeFactor;
    a_ = kSemiMajorAxis;
    e2_ = kEccentricitySquared;
    e4_ = e2_ * e2_;
    e6_ = e4_ * e2_;
    ep2_ = e2_ / (1.0 - e2_);
    const double root = std::sqrt(1.0 - e2_);
    // e1_ and its powers serve only the inverse series in gridToGeo; the forward series is written
    // in e2_ and ep2_.
    e1_ = (1.0 - root) / (1.0 + root);
    e1p2_ = e1_ * e1_;
    e1p3_ = e1p2_ * e1_;
    e1p4_ = e1p3_ * e1_;
    // The series' factors that depend on the ellipsoid alone, as the series writes them.
    meridianPhi_ = 1.0 - e2_ / 4.0 - 3.0 * e4_ / 64.0 - 5.0 * e6_ / 256.0;
    meridianSin2_ = 3.0 * e2_ / 8.0 + 3.0 * e4_ / 32.0 + 45.0 * e6_ / 1024.0;
    meridianSin4_ = 15.0 * e4_ / 256.0 + 45.0 * e6_ / 1024.0;
    meridianSin6_ = 35.0 * e6_ / 3072.0;
    ep2Times58_ = 58.0 * ep2_;
    ep2Times330_ = 330.0 * ep2_;
    initialised_ = true;
}

namespace {

// One turn is taken off at a time from [-180, 180). Rounding the turns toward minus infinity rather than toward zero
// keeps longitudes west of -180 in range too; within [-180, 180) both give the same value.
double reducedLongitude(double longitude) {
    // Shifting by 180 makes the wanted range start at zero: -190 becomes -10, the floor of -10/360
    // is -1, and -10 + 360 - 180 gives 170. An input of 180 comes out as -180.
    const double shifted = longitude + 180.0;
    return shifted - 360.0 * std::floor(shifted / 360.0) - 180.0;
}

}  // namespace

void CPCoordConverter::geoToGrid(double latitude, double longitude, double& northing, double& easting) {
    if (!initialised_) initConstants();
    project<false>(latitude, reducedLongitude(longitude), northing, easting);
}

void CPCoordConverter::geoToGridQuick(double latitude, double longitude, double& northing, double& easting) {
    if (!initialised_) initConstants();
    // Reduced before the range test, so 379 counts as 19 and still qualifies for the quick path.
    const double reduced = reducedLongitude(longitude);
    // A NaN coordinate fails these comparisons and goes to the full projection.
    if (std::fabs(latitude) <= kQuickLatitude && std::fabs(reduced - kCentralMeridian) <= kQuickLongitude)
        project<true>(latitude, reduced, northing, easting);
    else
        project<false>(latitude, reduced, northing, easting);
}

// Const and without a check of its own: callers must have run initConstants and reduced the
// longitude. Both instantiations share everything after the trigonometric block.
template <bool quick>
void CPCoordConverter::project(double latitude, double reduced, double& northing, double& easting) const {
    const double phi = latitude * kDegreeFactor;
    const double lambda = reduced * kDegreeFactor;
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    double tanPhi = 0, sin2Phi = 0, sin4Phi = 0, sin6Phi = 0;
    if constexpr (quick) {
        // Away from the poles the double-angle formulas lose no more than a few units in the last place.
        tanPhi = sinPhi / cosPhi;
        sin2Phi = 2.0 * sinPhi * cosPhi;
        // The square difference is written as a product because it loses less to cancellation near
        // 45 degrees, where sine and cosine are almost equal.
        const double cos2Phi = (cosPhi - sinPhi) * (cosPhi + sinPhi);
        sin4Phi = 2.0 * sin2Phi * cos2Phi;
        const double cos4Phi = (cos2Phi - sin2Phi) * (cos2Phi + sin2Phi);
        // Sine of a sum, with 6 phi taken as 4 phi + 2 phi.
        sin6Phi = sin4Phi * cos2Phi + cos4Phi * sin2Phi;
    } else {
        tanPhi = std::tan(phi);
        sin2Phi = std::sin(2.0 * phi);
        sin4Phi = std::sin(4.0 * phi);
        sin6Phi = std::sin(6.0 * phi);
    }
    const double n = a_ / std::sqrt(1.0 - e2_ * sinPhi * sinPhi);
    const double t = tanPhi * tanPhi;
    const double c = ep2_ * cosPhi * cosPhi;
    // The series variable. Easting uses its odd powers and northing its even ones, so points
    // mirrored about the meridian share a northing. On the meridian it is zero, and easting is
    // just minus the offset: 500000 for the national grid.
    const double A = cosPhi * (lambda - meridianRadians_);

    // Length of the meridian arc from the equator to this latitude, before scaling; it is zero at
    // latitude 0.
    const double m =
        a_ * (meridianPhi_ * phi - meridianSin2_ * sin2Phi + meridianSin4_ * sin4Phi - meridianSin6_ * sin6Phi);

    const double A2 = A * A;
    const double A3 = A2 * A;
    const double A4 = A3 * A;
    const double A5 = A4 * A;
    const double A6 = A5 * A;
    easting =
        scale_ * n * (A + (1.0 - t + c) * A3 / 6.0 + (5.0 - 18.0 * t + t * t + 72.0 * c - ep2Times58_) * A5 / 120.0) -
        eastingOffset_;
    northing = scale_ * (m + n * tanPhi *
                                 (A2 / 2.0 + (5.0 - t + 9.0 * c + 4.0 * c * c) * A4 / 24.0 +
                                  (61.0 - 58.0 * t + t * t + 600.0 * c - ep2Times330_) * A6 / 720.0)) -
               northingOffset_;
}

void CPCoordConverter::gridToGeo(double northing, double easting, double& latitude, double& longitude) {
    if (!initialised_) initConstants();
    const double m = (northing + northingOffset_) / scale_;
    // The divisor is the factor of phi in the arc length of project, so mu is the latitude the arc
    // would have without its sine terms.
    const double mu = m / (a_ * (1.0 - e2_ / 4.0 - 3.0 * e4_ / 64.0 - 5.0 * e6_ / 256.0));
    // Puts the sine terms back, giving the latitude on the central meridian whose arc length is m.
    // The remaining series start from this point.
    const double phi1 = mu + (3.0 * e1_ / 2.0 - 27.0 * e1p3_ / 32.0) * std::sin(2.0 * mu) +
                        (21.0 * e1p2_ / 16.0 - 55.0 * e1p4_ / 32.0) * std::sin(4.0 * mu) +
                        (151.0 * e1p3_ / 96.0) * std::sin(6.0 * mu);

    const double sinPhi1 = std::sin(phi1);
    const double cosPhi1 = std::cos(phi1);
    const double tanPhi1 = std::tan(phi1);
    const double sin2 = 1.0 - e2_ * sinPhi1 * sinPhi1;
    const double n1 = a_ / std::sqrt(sin2);
    const double t1 = tanPhi1 * tanPhi1;
    const double c1 = ep2_ * cosPhi1 * cosPhi1;
    const double r1 = a_ * (1.0 - e2_) / std::pow(sin2, 1.5);
    const double d = (easting + eastingOffset_) / (n1 * scale_);

    const double d2 = d * d;
    const double d3 = d2 * d;
    const double d4 = d3 * d;
    const double d5 = d4 * d;
    const double d6 = d5 * d;
    // Corrects for the distance from the meridian. With d zero the bracket vanishes and phi1 is
    // already the answer.
    const double phi =
        phi1 - (n1 * tanPhi1 / r1) *
                   (d2 / 2.0 - (5.0 + 3.0 * t1 + 10.0 * c1 - 4.0 * c1 * c1 - 9.0 * ep2_) * d4 / 24.0 +
                    (61.0 + 90.0 * t1 + 298.0 * c1 + 45.0 * t1 * t1 - 252.0 * ep2_ - 3.0 * c1 * c1) * d6 / 720.0);
    latitude = phi * kRadianFactor;
    // The series yields radians from the meridian, so the conversion to degrees must come before
    // the meridian, held in degrees, is added. The sum is not reduced to [-180, 180).
    longitude = (d - (1.0 + 2.0 * t1 + c1) * d3 / 6.0 +
                 (5.0 - 2.0 * c1 + 28.0 * t1 - 3.0 * c1 * c1 + 8.0 * ep2_ + 24.0 * t1 * t1) * d5 / 120.0) /
                    cosPhi1 * kRadianFactor +
                centralMeridian_;
}

}  // namespace base
