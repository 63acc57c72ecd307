#pragma once
// The sky plot of the GPS status page: one icon per received satellite,
// placed by elevation and azimuth on a sky picture, with a signal bar beside
// the satellites used in the fix.

#include "base/text/cp_string.h"
#include "device/ui/control.h"

#include <array>
#include <cstdint>

namespace device {

/// One satellite as the view receives it; angles in degrees, SNR in dB.
struct SPSkySatellite {
    std::int32_t elevation = 0;  // 90 = zenith
    std::int32_t azimuth = 0;    // 0 = north, clockwise
    std::int32_t received = 0;   // non-zero: reported in the current cycle; only these are drawn
    std::int32_t snr = 0;        // 0..100
    std::int32_t used = 0;       // non-zero: used in the fix
};

class CPGPSViewer : public CPControl {
public:
    static constexpr int kMaxSatellites = 32;

    CPGPSViewer();
    ~CPGPSViewer() override;

    void setSatellites(const SPSkySatellite* records, int count);
    void setDetailed(bool detailed) { detailed_ = detailed; }
    /// Where a satellite is drawn, from the circle of the last drawing.
    platform::Point skyPoint(const SPSkySatellite& satellite) const;
    platform::Point getCentre() const { return {centreX_, centreY_}; }
    std::int32_t getRadius() const { return radius_; }

    void applySkin(const SPSkinControl* entry) override;
    void draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) override;
    void onHide() override;
    void onShow(platform::DeviceContext* dc) override;

private:
    void drawSatellite(platform::DeviceContext* memory, platform::Point at, int frame, std::int32_t snr);

    platform::BitmapRef sky_;
    platform::BitmapRef icons_;
    base::CPString skyName_;
    base::CPString iconName_;
    bool detailed_ = false;
    std::array<SPSkySatellite, kMaxSatellites> satellites_{};
    std::int32_t centreX_ = 0, centreY_ = 0, radius_ = 0;
    std::int32_t iconWidth_ = 10, iconHalfWidth_ = 5, iconHeight_ = 10, iconHalfHeight_ = 5;
};

}  // namespace device
