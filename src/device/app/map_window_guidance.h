#pragma once
// Guidance's hold on the map page's 3D map window: the car symbol at the
// tracked position, the camera that follows it, the automatic zoom.

#include "device/app/navigation_controller.h"

namespace device {

class CPGPWnd_3DImpl;

class CPMapWindowGuidance : public IPGuidanceMapView {
public:
    explicit CPMapWindowGuidance(CPGPWnd_3DImpl& window) : window_(window) {}
    CPGPWnd_3DImpl& window() const { return window_; }

    void setGPSFixValid(bool valid) override;
    void setGPSPosition(double heading, float x, float y) override;
    void followPosition(float x, float y) override;
    void setFollowMode(int mode) override;
    void redrawOverlays() override;
    void setScale(std::int32_t scale) override;
    float getTilt() const override;

private:
    CPGPWnd_3DImpl& window_;
};

}  // namespace device
