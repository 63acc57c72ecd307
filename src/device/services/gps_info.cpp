/*
 * Clears the GPS state, moves it on with each fix and grades it. updateMapPosition gets grid
 * metres from geoToMap, adds the step to the trip and derives the map position.
 */
#include "device/services/gps_info.h"

#include <cmath>

namespace device {

CPGPSInfo::CPGPSInfo() {
    for (auto& s : receiving) s.clear(-1);
    for (auto& s : inView) s.clear(-1);
    reset();
    resetTrip();
}

void CPGPSInfo::reset() {
    dataReceived = dataError = portError = 0;
    fixQuality = satellitesUsed = fixMode = 0;
    pdop = vdop = hdop = 0;
    fixStatus = 0;
    mapX = mapY = prevX = prevY = 0;
    for (auto& s : receiving) s.clear(0);
    for (auto& s : inView) s.clear(0);
    fixPrns.fill(0);
}

void CPGPSInfo::geoToMap(float& x, float& y) const {
    x = y = 0;
    if (!frame_.converter) return;
    // The converter caches nothing between calls; a copy keeps this thread's
    // conversion apart from the owner's.
    base::CPCoordConverter converter = *frame_.converter;
    double northing = 0, easting = 0;
    converter.geoToGrid(latitude, longitude, northing, easting);
    x = static_cast<float>(easting);
    y = static_cast<float>(northing);
}

void CPGPSInfo::updateMapPosition() {
    float x = 0, y = 0;
    geoToMap(x, y);
    const float dx = x - prevX, dy = y - prevY;
    const float step = std::sqrt(dx * dx + dy * dy);
    // After a reset the previous position is (0, 0), so the jump to real grid coordinates is
    // normally far over the limit and adds nothing. The fix is still counted below.
    if (step < kMaxTripStep) tripDistance += step;
    prevX = x;
    prevY = y;
    fixCount += 1.0f;
    // A scale of zero or less is taken as 1, which avoids dividing by zero.
    const double unit = frame_.metresPerMapUnit > 0 ? frame_.metresPerMapUnit : 1.0;
    mapX = static_cast<float>(x / unit);
    mapY = static_cast<float>(y / unit);
}

int getGPSSignalLevel(const CPGPSInfo& info) {
    if (!info.isFixValid()) return info.dataReceived && !info.dataError ? 1 : 0;
    if (info.fixMode != 3) return 1;
    // With a three-dimensional fix, 4 satellites give 2, 6 give 3 and 7 give 4.
    if (info.satellitesUsed < 5) return 2;
    if (info.satellitesUsed < 7) return 3;
    return 4;
}

}  // namespace device
