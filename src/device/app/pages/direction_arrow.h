#pragma once
// The manoeuvre picture of the map page's dashboard. It shows the frame of the next manoeuvre; without road
// routing it draws over it a compass whose arrow points towards the destination, turned by the difference
// between the heading and the bearing to the target.

#include <array>

#include "device/ui/image_controls.h"

namespace device {

class CPDirectionArrow : public CPImage {
public:
    /// Colours of the compass (0x00BBGGRR): the outer ring's highlight and the ring, the arrow's outline.
    static constexpr platform::Color kRingHighlight = 0xF1EBE6;
    static constexpr platform::Color kRing = 0x96673F;
    /// The arrow's four corners before turning, relative to the compass centre, for a control whose shorter side
    /// is `side` pixels: the tip, the left wing, the notch and the right wing.
    static std::array<platform::Point, 4> arrowPoints(std::int32_t side);
    /// A point turned by an angle in degrees (clockwise on screen for negative angles), in 256ths of a turn.
    static platform::Point turn(platform::Point point, float degrees);

    /// Shows the compass turned by `degrees`; repaints when the angle changed.
    void setAngle(float degrees);
    float getAngle() const { return angle_; }
    bool hasAngle() const { return angleSet_; }
    /// A roundabout's exit picture is drawn as the plain image.
    void setRoundaboutExit(bool on) { roundaboutExit_ = on; }
    bool isRoundaboutExit() const { return roundaboutExit_; }

    void draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) override;

private:
    void drawCompass(platform::DeviceContext& dc, std::int32_t width, std::int32_t height) const;

    float angle_ = 0.0f;
    bool angleSet_ = false;
    bool roundaboutExit_ = false;
};

}  // namespace device
