#include "device/app/map_window_guidance.h"

#include "device/engine3d/map_window.h"

namespace device {

void CPMapWindowGuidance::setGPSFixValid(bool valid) { window_.setPositionFix(valid ? 1 : 0); }

void CPMapWindowGuidance::setGPSPosition(double heading, float x, float y) {
    base::ignoreResult(window_.setHeading(heading, 0), "a setter of a plain value, which cannot fail");
    // Scale 0 moves only the car symbol.
    window_.followPosition(0, {x, y});
}

// Without a scale the window keeps its zoom, and in the free view it leaves the map where the user put it.
void CPMapWindowGuidance::followPosition(float x, float y) { window_.followPosition(0, {x, y}); }

void CPMapWindowGuidance::setFollowMode(int mode) { window_.setCameraMode(mode, 0); }

void CPMapWindowGuidance::redrawOverlays() {
    base::ignoreResult(window_.invalidate(nullptr, true), "a repaint request; a missed one is caught by the next");
}

void CPMapWindowGuidance::setScale(std::int32_t scale) { window_.setScale(scale); }

float CPMapWindowGuidance::getTilt() const { return window_.camera() ? window_.camera()->getTilt() : 0.0f; }

}  // namespace device
