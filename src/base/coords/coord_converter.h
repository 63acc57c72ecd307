#pragma once

namespace base {

/// Degree and radian factors of the converter. Both are built from the single-precision value of pi, so grid
/// coordinates match those of maps made by earlier versions to the millimetre.
inline constexpr double kConverterPi = 3.1415927410125732;
inline constexpr double kDegreeFactor = kConverterPi / 180.0;
inline constexpr double kRadianFactor = 180.0 / kConverterPi;

/// Converts geographic latitude and longitude (degrees) to the national transverse Mercator grid (metres) and back,
/// by the classic series formulas of the projection.
///
/// The grid is fixed: central meridian 19 degrees, scale 0.9993, semi-major axis 6378137.155. Whatever meridian and
/// scale a converter is built with or read back with, the constants are computed with those two values; only the
/// easting and northing offsets are the object's own. The offsets are subtracted from the projected values, so the
/// national grid is the converter with offsets -500000 (easting) and 5300000 (northing).
class CPCoordConverter {
public:
    static constexpr double kCentralMeridian = 19.0;
    static constexpr double kScaleFactor = 0.9993;
    static constexpr double kSemiMajorAxis = 6378137.155;
    static constexpr double kEccentricitySquared = 0.0066943799901413165;
    static constexpr double kNationalEastingOffset = -500000.0;
    static constexpr double kNationalNorthingOffset = 5300000.0;

    /// Leaves the constants uncomputed; they are computed on the first conversion, so a reader may fill in the
    /// parameters in between.
    CPCoordConverter() = default;
    /// Stores the parameters and computes the constants at once.
    CPCoordConverter(double centralMeridian, double scale, double eastingOffset, double northingOffset);
    virtual ~CPCoordConverter() = default;

    virtual void geoToGrid(double latitude, double longitude, double& northing, double& easting);
    /// The same projection from one sine and cosine of the latitude, the
    /// tangent and the sines of its multiples derived from them, for callers
    /// that convert millions of points. Within `kQuickLatitude` of the
    /// equator and `kQuickLongitude` of the meridian it lies within
    /// `kQuickTolerance` metres of `geoToGrid` (a few nanometres in fact);
    /// elsewhere it is `geoToGrid`.
    void geoToGridQuick(double latitude, double longitude, double& northing, double& easting);
    static constexpr double kQuickTolerance = 1e-6;
    static constexpr double kQuickLatitude = 85.0;
    static constexpr double kQuickLongitude = 90.0;
    virtual void gridToGeo(double northing, double easting, double& latitude, double& longitude);

    double centralMeridian() const { return centralMeridian_; }
    double scaleFactor() const { return scale_; }
    double eastingOffset() const { return eastingOffset_; }
    double northingOffset() const { return northingOffset_; }
    /// Used by the archive reader on a default-constructed converter.
    void setParameters(double centralMeridian, double scale, double eastingOffset, double northingOffset);

    void initConstants();

private:
    /// The series at a latitude and at a longitude already reduced to [-180, 180).
    template <bool quick>
    void project(double latitude, double reducedLongitude, double& northing, double& easting) const;

    double centralMeridian_ = 0.0;
    double scale_ = 0.0;
    double eastingOffset_ = 0.0;
    double northingOffset_ = 0.0;
    bool initialised_ = false;
    double meridianRadians_ = 0.0;
    double a_ = 0.0;
    double e2_ = 0.0;
    double e4_ = 0.0;
    double e6_ = 0.0;
    double e1_ = 0.0;
    double e1p2_ = 0.0;
    double e1p3_ = 0.0;
    double e1p4_ = 0.0;
    double ep2_ = 0.0;
    double meridianPhi_ = 0.0;
    double meridianSin2_ = 0.0;
    double meridianSin4_ = 0.0;
    double meridianSin6_ = 0.0;
    double ep2Times58_ = 0.0;
    double ep2Times330_ = 0.0;
};

}  // namespace base
