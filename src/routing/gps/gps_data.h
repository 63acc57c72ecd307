#pragma once

// The GPS fix as a map object: a point that holds what a receiver's NMEA
// sentences tell (time, date, position, altitude, speed, course, fix quality,
// dilution of precision, satellites), keeps a last-valid copy of each value,
// converts the position to map units and hands it to its map matcher. One
// shared fix object serves the process (`getGPSData`); whoever reads the
// receiver feeds it with `parseSentence`, everyone else only reads.
//
// Units: headings in tenths of a degree, speeds in km/h, distances in metres,
// positions in map units. Texts are the sentence's own, at most 31
// characters; the text getters copy into a caller's buffer of at least
// `kGpsTextSize` bytes. One re-entrant lock, shared by all fix objects,
// guards every value a receiver thread writes.

#include "base/coords/d_point.h"
#include "data/memory_object_implementation.h"
#include "data/shapes.h"
#include "geometry/point_geometry.h"
#include "routing/gps/gps_map_match.h"
#include "routing/gps/nmea_message.h"

#include <cstdint>
#include <memory>

namespace data {
class CPObjectCache;
}

namespace routing {

inline constexpr std::uint16_t kClassGPSData = 465;
inline constexpr std::uint16_t kClassMemoryGPSDataImplementation = 466;
/// The feature code the shared fix object is created with.
inline constexpr std::uint16_t kFeatureCodeGPSData = 8000;
inline constexpr int kGpsTextSize = 32;
inline constexpr int kGpsSatelliteCount = 32;
inline constexpr int kGpsUsedSatelliteCount = 12;

/// One satellite of a GSV group.
class CPGPSSatelliteInfo {
public:
    virtual ~CPGPSSatelliteInfo() = default;
    void clear() { *this = CPGPSSatelliteInfo(); }

    int id = -1;  // -1: empty record
    int elevation = 0;
    int azimuth = 0;
    int snr = 0;
    int present = 0;
    int inUse = 0;
    std::uint32_t tick = 0;
};

class CPGPSData : public data::CPPoint {
public:
    DATA_INTERFACE_CLASS(CPGPSDataClass, kClassGPSData);
    const data::CPObjectClass* getClass() override;

    // The point and its geometry.
    virtual geometry::CPGeometry* getSpatialGeometry() = 0;
    virtual HRESULT forwardGeometryQuery(const geometry::CPPointGeometry* a, geometry::CPPointGeometry* b) = 0;
    virtual HRESULT getPoint(geometry::CPPOINT* out) = 0;

    // Values of the last sentence or, with valid, of the last valid fix.
    virtual int getSatellitesUsed() = 0;
    virtual int getFixQuality() = 0;
    virtual void getCourseText(char* out) = 0;
    virtual void getMagneticCourseText(char* out) = 0;
    /// Degrees in [0, 360); the magnetic course when the true one is empty.
    virtual double getCourse() = 0;
    virtual double getSpeedKmh() = 0;
    virtual void getSpeedKmhText(char* out) = 0;
    virtual double getSpeedKnots() = 0;
    virtual void getSpeedKnotsText(char* out) = 0;
    virtual double getLatitude(bool valid) = 0;
    virtual void getLatitudeDMS(int* degrees, int* minutes, double* seconds, bool valid) = 0;
    virtual void getLatitudeDM(int* degrees, double* minutes, bool valid) = 0;
    virtual void getLatitudeText(char* out, bool valid) = 0;
    virtual char getLatitudeHemisphere(bool valid) = 0;
    virtual double getLongitude(bool valid) = 0;
    virtual void getLongitudeDMS(int* degrees, int* minutes, double* seconds, bool valid) = 0;
    virtual void getLongitudeDM(int* degrees, double* minutes, bool valid) = 0;
    virtual void getLongitudeText(char* out, bool valid) = 0;
    virtual char getLongitudeHemisphere(bool valid) = 0;
    virtual double getAltitude(bool valid) = 0;
    virtual void getAltitudeText(char* out, bool valid) = 0;
    virtual void getDateText(char* out) = 0;
    virtual void getTimeText(char* out) = 0;
    virtual void getValidTimeText(char* out) = 0;
    virtual double getReservedValue() = 0;
    virtual int getFixType() = 0;
    virtual int getModeIndicator() = 0;
    virtual int getSelectionMode() = 0;
    /// 0..6: the receiver's state and the fix's kind, as the status page shows it.
    virtual int getStatusCode() = 0;
    virtual int getStatus() = 0;
    virtual void parseSentence(CPNMEAMessage& message) = 0;

    // Coordinates: 1 on success, 0 for a latitude or longitude at 0 degrees.
    virtual int geoToMap(base::SPDPoint* out, double latitude, double longitude, bool mapUnits) = 0;
    virtual int getMapPosition(base::SPDPoint* out, bool valid, bool mapUnits) = 0;
    /// x = longitude, y = latitude, degrees.
    virtual int getGeoPosition(base::SPDPoint* out, bool valid) = 0;

    // Trip statistics.
    virtual double getAverageSpeed() = 0;
    virtual double getRecordedValue() = 0;
    virtual void setRecordedValue(double value) = 0;
    virtual int isRecordedValueSet() = 0;
    virtual double getTripDistance() = 0;
    virtual void setTripDistance(double metres) = 0;
    virtual double getExtraValue() = 0;
    virtual void setExtraValue(double value) = 0;
    virtual void setSpeedSum(double sum) = 0;
    virtual double getSpeedSum() = 0;
    virtual void setSampleCount(int count) = 0;
    virtual int getSampleCount() = 0;
    virtual void addSpeedSample(double kmh) = 0;
    /// Speed samples and the recorded value; the trip distance stays.
    virtual void resetStatistics() = 0;
    virtual void addTripDistance(double metres) = 0;
    virtual void getExtraPoint(double out[2]) = 0;
    virtual void setExtraPoint(const double point[2]) = 0;
    virtual void getValidMapPosition(base::SPDPoint* out) = 0;

    // Satellites and precision.
    virtual void getSatellites(CPGPSSatelliteInfo out[kGpsSatelliteCount]) = 0;
    virtual void getUsedSatelliteIds(int out[kGpsUsedSatelliteCount]) = 0;
    virtual int getUsedSatelliteCount() = 0;
    virtual double getVDOP() = 0;
    virtual void getVDOPText(char* out) = 0;
    virtual double getHDOP() = 0;
    virtual void getHDOPText(char* out) = 0;
    virtual double getPDOP() = 0;
    virtual void getPDOPText(char* out) = 0;
    virtual void reset(bool partial) = 0;

    // The tracked (matched) position and heading.
    virtual void getMapPositionChecked(base::SPDPoint* out, bool raw, int* known) = 0;
    virtual void getTrackedPosition(base::SPDPoint* out, bool raw) = 0;
    virtual double getHeadingChecked(bool valid, int* known) = 0;
    virtual double getHeading(bool valid) = 0;
    virtual int isUpdated() = 0;
    virtual void clearUpdated() = 0;
    virtual int getReceiverState() = 0;
    virtual void setReceiverState(int state) = 0;
    virtual int isActive() = 0;
    virtual void setActive(int active) = 0;
    virtual int getAuxState() = 0;
    virtual void setAuxState(int state) = 0;
    virtual bool isFixValid(int* is3D) = 0;

    // Values kept for the position markers and their host (no lock).
    virtual int getUserWord() = 0;
    virtual void setUserWord(int word) = 0;
    virtual int getShowTexts() = 0;
    virtual int getShowSpeed() = 0;
    virtual int getShowAltitude() = 0;
    virtual int getShowLatitude() = 0;
    virtual int getShowLongitude() = 0;
    virtual int getShowCourse() = 0;
    virtual int getShowTripDistance() = 0;
    virtual int getShowAverageSpeed() = 0;
    virtual int getShowDistanceToDestination() = 0;
    virtual double getDistanceToDestination() = 0;
    virtual int getShowOutline() = 0;
    virtual void setShowTexts(int on) = 0;
    virtual void setShowSpeed(int on) = 0;
    virtual void setShowAltitude(int on) = 0;
    virtual void setShowLatitude(int on) = 0;
    virtual void setShowLongitude(int on) = 0;
    virtual void setShowCourse(int on) = 0;
    virtual void setShowTripDistance(int on) = 0;
    virtual void setShowAverageSpeed(int on) = 0;
    virtual void setShowDistanceToDestination(int on) = 0;
    virtual void setDistanceToDestination(double metres) = 0;
    virtual void setShowOutline(int on) = 0;
    /// Runs the matcher; with newFix the last sentence brought a new fix.
    virtual void update(bool newFix) = 0;

    // The fix object's own values.
    std::uint32_t getLastSentenceTick() const { return m_lastSentenceTick; }
    int getPositionTime() const { return m_positionTime; }
    int getVelocityTime() const { return m_velocityTime; }
    double getConfiguredMatchRadius() const { return m_configuredMatchRadius; }
    double getMatchRadius() const { return m_matchRadius; }
    void setConfiguredMatchRadius(double metres) { m_configuredMatchRadius = m_matchRadius = metres; }
    void setMatchRadius(double metres) { m_matchRadius = metres; }

    /// A class-wide value, only stored and returned.
    static int getClassValue();
    static void setClassValue(int value);

protected:
    std::uint32_t m_lastSentenceTick = 0;
    int m_positionTime = 0;
    int m_velocityTime = 0;
    double m_configuredMatchRadius = 0.0;
    double m_matchRadius = 0.0;
};

class CPMemoryGPSDataImplementation : public data::CPMemoryFeature<CPGPSData> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPMemoryGPSDataImplementationClass, kClassMemoryGPSDataImplementation,
                                       CPMemoryGPSDataImplementation);
    CPMemoryGPSDataImplementation();
    ~CPMemoryGPSDataImplementation() override;

    // Object model.
    const data::CPObjectImplementationClass* getImplementationClass() override;
    std::uint16_t getClassId() const override { return kClassMemoryGPSDataImplementation; }
    /// A fix is never written: nothing is stored or loaded.
    HRESULT serialize(base::CPArchive&) override { return base::S_OK; }
    bool isStored() override { return false; }
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    geometry::CPGeometry* getGeometry() override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getPosition(geometry::CPPOINT* out) override { return getPoint(out); }
    geometry::CPPointGeometry* getPointGeometry() override;
    /// The fix stands for no stored memory object: serial 0, source 0.
    data::IDObject_t getMemoryId() const { return data::kNullObjectId; }

    geometry::CPGeometry* getSpatialGeometry() override { return getGeometry(); }
    HRESULT forwardGeometryQuery(const geometry::CPPointGeometry* a, geometry::CPPointGeometry* b) override;
    HRESULT getPoint(geometry::CPPOINT* out) override;
    int getSatellitesUsed() override;
    int getFixQuality() override;
    void getCourseText(char* out) override;
    void getMagneticCourseText(char* out) override;
    double getCourse() override;
    double getSpeedKmh() override;
    void getSpeedKmhText(char* out) override;
    double getSpeedKnots() override;
    void getSpeedKnotsText(char* out) override;
    double getLatitude(bool valid) override;
    void getLatitudeDMS(int* degrees, int* minutes, double* seconds, bool valid) override;
    void getLatitudeDM(int* degrees, double* minutes, bool valid) override;
    void getLatitudeText(char* out, bool valid) override;
    char getLatitudeHemisphere(bool valid) override;
    double getLongitude(bool valid) override;
    void getLongitudeDMS(int* degrees, int* minutes, double* seconds, bool valid) override;
    void getLongitudeDM(int* degrees, double* minutes, bool valid) override;
    void getLongitudeText(char* out, bool valid) override;
    char getLongitudeHemisphere(bool valid) override;
    double getAltitude(bool valid) override;
    void getAltitudeText(char* out, bool valid) override;
    void getDateText(char* out) override;
    void getTimeText(char* out) override;
    void getValidTimeText(char* out) override;
    double getReservedValue() override { return 0.0; }
    int getFixType() override;
    int getModeIndicator() override;
    int getSelectionMode() override;
    int getStatusCode() override;
    int getStatus() override;
    void parseSentence(CPNMEAMessage& message) override;
    int geoToMap(base::SPDPoint* out, double latitude, double longitude, bool mapUnits) override;
    int getMapPosition(base::SPDPoint* out, bool valid, bool mapUnits) override;
    int getGeoPosition(base::SPDPoint* out, bool valid) override;
    double getAverageSpeed() override;
    double getRecordedValue() override;
    void setRecordedValue(double value) override;
    int isRecordedValueSet() override;
    double getTripDistance() override;
    void setTripDistance(double metres) override;
    double getExtraValue() override;
    void setExtraValue(double value) override;
    void setSpeedSum(double sum) override;
    double getSpeedSum() override;
    void setSampleCount(int count) override;
    int getSampleCount() override;
    void addSpeedSample(double kmh) override;
    void resetStatistics() override;
    void addTripDistance(double metres) override;
    void getExtraPoint(double out[2]) override;
    void setExtraPoint(const double point[2]) override;
    void getValidMapPosition(base::SPDPoint* out) override;
    void getSatellites(CPGPSSatelliteInfo out[kGpsSatelliteCount]) override;
    void getUsedSatelliteIds(int out[kGpsUsedSatelliteCount]) override;
    int getUsedSatelliteCount() override;
    double getVDOP() override;
    void getVDOPText(char* out) override;
    double getHDOP() override;
    void getHDOPText(char* out) override;
    double getPDOP() override;
    void getPDOPText(char* out) override;
    void reset(bool partial) override;
    void getMapPositionChecked(base::SPDPoint* out, bool raw, int* known) override;
    void getTrackedPosition(base::SPDPoint* out, bool raw) override;
    double getHeadingChecked(bool valid, int* known) override;
    double getHeading(bool valid) override;
    int isUpdated() override;
    void clearUpdated() override;
    int getReceiverState() override;
    void setReceiverState(int state) override;
    int isActive() override;
    void setActive(int active) override;
    int getAuxState() override;
    void setAuxState(int state) override;
    bool isFixValid(int* is3D) override;
    int getUserWord() override { return m_userWord; }
    void setUserWord(int word) override { m_userWord = word; }
    int getShowTexts() override { return m_show[0]; }
    int getShowSpeed() override { return m_show[1]; }
    int getShowAltitude() override { return m_show[2]; }
    int getShowLatitude() override { return m_show[3]; }
    int getShowLongitude() override { return m_show[4]; }
    int getShowCourse() override { return m_show[5]; }
    int getShowTripDistance() override { return m_show[6]; }
    int getShowAverageSpeed() override { return m_show[7]; }
    int getShowDistanceToDestination() override { return m_show[8]; }
    double getDistanceToDestination() override { return m_distanceToDestination; }
    int getShowOutline() override { return m_showOutline; }
    void setShowTexts(int on) override { m_show[0] = on; }
    void setShowSpeed(int on) override { m_show[1] = on; }
    void setShowAltitude(int on) override { m_show[2] = on; }
    void setShowLatitude(int on) override { m_show[3] = on; }
    void setShowLongitude(int on) override { m_show[4] = on; }
    void setShowCourse(int on) override { m_show[5] = on; }
    void setShowTripDistance(int on) override { m_show[6] = on; }
    void setShowAverageSpeed(int on) override { m_show[7] = on; }
    void setShowDistanceToDestination(int on) override { m_show[8] = on; }
    void setDistanceToDestination(double metres) override { m_distanceToDestination = metres; }
    void setShowOutline(int on) override { m_showOutline = on; }
    void update(bool newFix) override;

    /// The matcher the fix feeds (owned).
    CPGPSMapMatch* getMatcher() { return m_matcher.get(); }

private:
    using Text = char[kGpsTextSize];

    void parseGGA(CPNMEAMessage& m);
    void parseVTG(CPNMEAMessage& m);
    void parseGLL(CPNMEAMessage& m);
    void parseRMC(CPNMEAMessage& m);
    void parseGSA(CPNMEAMessage& m);
    void parseGSV(CPNMEAMessage& m);
    double readCourse() const;
    double readSpeedKmh() const;
    bool fixValid(int* is3D);

    int m_userWord = 0;
    Text m_utcTime = {}, m_validUtcTime = {}, m_date = {};
    Text m_latitude = {}, m_validLatitude = {}, m_longitude = {}, m_validLongitude = {};
    Text m_altitude = {}, m_validAltitude = {};
    Text m_speedKmh = {}, m_validSpeedKmh = {}, m_speedKnots = {}, m_validSpeedKnots = {};
    Text m_trueCourse = {}, m_validTrueCourse = {}, m_magneticCourse = {}, m_validMagneticCourse = {};
    int m_fixQuality = 0;
    int m_satellitesUsed = 0;
    char m_eastWest = 0, m_validEastWest = 0, m_northSouth = 0, m_validNorthSouth = 0;
    Text m_hdop = {}, m_vdop = {}, m_pdop = {};
    int m_fixType = 1;
    int m_modeIndicator = 'N';
    int m_selectionMode = 'A';
    int m_status = 'V';
    std::uint8_t m_lastSentenceId = 0;
    geometry::CPPointGeometry m_point;
    CPGPSSatelliteInfo m_current[kGpsSatelliteCount];
    CPGPSSatelliteInfo m_published[kGpsSatelliteCount];
    int m_usedIds[kGpsUsedSatelliteCount] = {};
    double m_heading = 0.0;
    double m_validHeading = 0.0;
    base::SPDPoint m_tracked;
    base::SPDPoint m_validPosition;
    base::SPDPoint m_raw;
    int m_receiverState = 0;
    int m_active = 0;
    int m_auxState = 0;
    int m_updated = 0;
    int m_positionValid = 0;
    int m_vtgVelocityValid = 0;
    int m_rmcVelocityValid = 0;
    double m_speedSum = 0.0;
    int m_sampleCount = 0;
    double m_recordedValue = 0.0;
    int m_recordedValueSet = 0;
    double m_tripDistance = 0.0;
    double m_extraValue = 0.0;
    double m_extraPoint[2] = {0.0, 0.0};
    int m_show[9] = {};
    double m_distanceToDestination = -1.0;
    int m_showOutline = 0;
    std::unique_ptr<CPGPSMapMatch> m_matcher;
    data::CPObjectCache* m_pObjects = nullptr;
};

/// The shared fix object, created and added to the data-set manager on first
/// use; E_FAIL (nothing kept) when the manager cannot create or add it.
HRESULT getGPSData(base::CPSmartPtr<data::CPObject>* out);
/// Lets go of the shared fix object (kernel shut-down).
void releaseGPSData();

}  // namespace routing
