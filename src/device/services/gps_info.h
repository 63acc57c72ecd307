#pragma once

// The shared GPS state of the device program: filled by the receiver's reader
// thread from NMEA sentences and read, without a lock, by the main thread.
// Every field is written whole by one writer; a reader may see the values of
// two sentences mixed, never a torn number.

#include <array>
#include <cstdint>

#include "base/coords/coord_converter.h"
#include "platform/os/clock.h"

namespace device {

/// One satellite of a GSV cycle. PRN -1 marks an empty record.
struct SPGPSSatellite {
    std::int32_t prn = -1;
    std::int32_t elevation = 0;  ///< degrees
    std::int32_t azimuth = 0;    ///< degrees
    std::int32_t snr = 0;        ///< dB
    std::int32_t received = 0;   ///< reported in the current cycle
    std::int32_t used = 0;       ///< listed among the PRNs of the fix
    void clear(std::int32_t emptyPrn) { *this = SPGPSSatellite{emptyPrn, 0, 0, 0, 0, 0}; }
};

/// How geographic positions become grid metres and map units: the map data's
/// converter and its metres per map unit. Without a converter every position
/// converts to (0, 0).
struct SPGPSMapFrame {
    const base::CPCoordConverter* converter = nullptr;
    double metresPerMapUnit = 1.0;
};

class CPGPSInfo {
public:
    static constexpr int kSatellites = 32;
    static constexpr int kFixPrns = 12;
    /// A step between two fixes this long or longer is not driven distance.
    static constexpr float kMaxTripStep = 200.0f;

    CPGPSInfo();

    /// Clears the flags, the fix description, the map position and the
    /// satellite tables; position, time and the trip values stay.
    void reset();

    bool isFixValid() const { return fixStatus == 'A'; }
    bool is3DFix() const { return isFixValid() && fixMode == 3; }
    double getLongitude() const { return longitude; }
    double getLatitude() const { return latitude; }
    double getAltitude() const { return altitude; }
    void getSpeed(float& out) const { out = speed; }
    void getUTCTime(platform::SystemTime& out) const { out = utcTime; }
    std::int32_t getSatellitesUsed() const { return satellitesUsed; }
    std::int32_t getFixQuality() const { return fixQuality; }
    /// The estimated position errors in metres: five times the dilution, at most 999.
    std::int32_t getHorizontalError() const { return errorOf(hdop); }
    std::int32_t getVerticalError() const { return errorOf(vdop); }
    void getMapPosition(float& x, float& y) const {
        x = mapX;
        y = mapY;
    }
    void setMapPosition(float x, float y) {
        mapX = x;
        mapY = y;
    }
    void getSatellites(std::array<SPGPSSatellite, kSatellites>& out) const { out = inView; }
    void getTripDistance(float& out) const { out = tripDistance; }
    /// Trip distance per fix in grid metres (metres per second at one fix a second).
    void getAverageSpeed(float& out) const { out = tripDistance / (fixCount + 1.0f); }
    void resetTrip() {
        tripDistance = 0;
        fixCount = 0;
    }

    /// The current latitude and longitude in grid metres (x easting, y northing).
    void geoToMap(float& x, float& y) const;
    /// For every valid RMC: the map position and the trip distance follow the fix.
    void updateMapPosition();

    void setMapFrame(const SPGPSMapFrame& frame) { frame_ = frame; }
    const SPGPSMapFrame& mapFrame() const { return frame_; }

    std::uint32_t lastSentenceTick = 0;
    std::int32_t dataReceived = 0;
    std::int32_t dataError = 0;
    std::int32_t portError = 0;
    std::int32_t fixQuality = 0;
    std::int32_t satellitesUsed = 0;
    std::int32_t fixMode = 0;  ///< 1 none, 2 two-dimensional, 3 three-dimensional
    float pdop = 0, vdop = 0, hdop = 0;
    std::int32_t fixStatus = 0;  ///< 'A' valid, 'V' void, 0 before the first RMC
    platform::SystemTime utcTime;
    double longitude = 0;  ///< degrees, east positive
    double latitude = 0;   ///< degrees, north positive
    double altitude = 0;   ///< metres
    float speed = 0;       ///< km/h
    float course = 0;      ///< degrees
    float displayHeading = 0;
    float mapX = 0, mapY = 0;    ///< map units
    float prevX = 0, prevY = 0;  ///< grid metres of the previous fix
    std::array<SPGPSSatellite, kSatellites> receiving;
    std::array<SPGPSSatellite, kSatellites> inView;
    std::array<std::int32_t, kFixPrns> fixPrns{};
    float tripDistance = 0;  ///< grid metres
    float fixCount = 0;

private:
    static std::int32_t errorOf(float dilution) {
        constexpr float kMetresPerDilution = 5.0f;
        constexpr std::int32_t kLargest = 999;
        const float metres = dilution * kMetresPerDilution;
        return metres >= kLargest ? kLargest : static_cast<std::int32_t>(metres);
    }
    SPGPSMapFrame frame_;
};

/// 0 to 4: no usable data, data without a fix or a two-dimensional fix, then
/// a three-dimensional fix with few, some and many satellites.
int getGPSSignalLevel(const CPGPSInfo& info);

}  // namespace device
