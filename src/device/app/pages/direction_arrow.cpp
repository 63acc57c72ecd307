#include "device/app/pages/direction_arrow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gfx/drawing_objects.h"

namespace device {

namespace {

constexpr int kSteps = 256;
/// Degrees to 256ths of a turn, turning the other way: screen y grows downwards.
constexpr double kStepsPerRadian = 40.7436637878;

/// sin(2 pi i / 256), one entry a step.
const std::array<double, kSteps>& sines() {
    static const std::array<double, kSteps> table = [] {
        std::array<double, kSteps> t{};
        for (int i = 0; i < kSteps; ++i) t[i] = std::sin(2.0 * std::numbers::pi * i / kSteps);
        return t;
    }();
    return table;
}

}  // namespace

std::array<platform::Point, 4> CPDirectionArrow::arrowPoints(std::int32_t side) {
    const std::int32_t l = side;
    return {{{0, -(l / 2 - static_cast<std::int32_t>(l * 0.0537634))},
             {-l / 8, l / 2 - l / 6},
             {0, l / 2 - l / 8},
             {l / 8, l / 2 - l / 6}}};
}

platform::Point CPDirectionArrow::turn(platform::Point point, float degrees) {
    const double radians = static_cast<double>(degrees) * (-std::numbers::pi / 180.0);
    const int steps = static_cast<int>(std::lround(radians * kStepsPerRadian));
    const int a = ((steps % kSteps) + kSteps) % kSteps;
    const double cosine = sines()[(a + 64) % kSteps], sine = sines()[a];
    return {static_cast<std::int32_t>(point.x * cosine - point.y * sine),
            static_cast<std::int32_t>(point.x * sine + point.y * cosine)};
}

void CPDirectionArrow::setAngle(float degrees) {
    angleSet_ = true;
    if (degrees == angle_) return;
    angle_ = degrees;
    invalidate();
}

void CPDirectionArrow::draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) {
    if (roundaboutExit_) {
        CPImage::draw(dc, backgroundBrush);
        return;
    }
    if (!visible_ || !dc || cx_ <= 0 || cy_ <= 0) return;
    // The picture is loaded while the control is shown, as for any image control.
    CPTemporaryShow show(*this, dc);
    // The frame and the compass are composed off screen and copied in one go, so the arrow never flickers.
    auto canvas = platform::DeviceContext::createCompatibleBitmap(dc, cx_, cy_);
    auto work = platform::DeviceContext::createCompatible(dc);
    work->selectObject(canvas);
    if (backgroundBrush) work->fillRect({0, 0, cx_, cy_}, backgroundBrush);
    const platform::Size frame = frameSize();
    if (bitmap_ && frame.cx > 0 && frame.cy > 0) {
        auto source = platform::DeviceContext::createCompatible(dc);
        source->selectObject(bitmap_);
        work->bitBlt(0, 0, frame.cx, frame.cy, source.get(), frame_ * frame.cx, 0, platform::SRCCOPY);
    }
    if (angleSet_) drawCompass(*work, cx_, cy_);
    dc->bitBlt(x_, y_, cx_, cy_, work.get(), 0, 0, platform::SRCCOPY);
}

void CPDirectionArrow::drawCompass(platform::DeviceContext& dc, std::int32_t width, std::int32_t height) const {
    /* The arrow is a kite pointing up before it is turned; its tail lies a little behind its wings:

              tip
              /\
             /  \
       wing /_  _\ wing      The ring stands 4 pixels below the middle and the arrow turns about its
              \/             centre; the ring's highlight lies one pixel outside it and one lower.
              tail
    */
    const std::int32_t l = std::min(width, height);
    const std::int32_t cx = width / 2, cy = height / 2 + 4;
    const std::int32_t r = static_cast<std::int32_t>(l * 0.3);
    const platform::BrushRef oldBrush = dc.selectObject(platform::stockBrush(platform::NULL_BRUSH));
    const platform::PenRef oldPen = dc.selectObject(platform::createPen(platform::PS_SOLID, 1, kRingHighlight));
    dc.ellipse(cx - r - 1, cy - r + 3, cx + r + 1, cy + r + 5);
    dc.selectObject(platform::createPen(platform::PS_SOLID, 1, kRing));
    dc.ellipse(cx - r, cy - r + 4, cx + r, cy + r + 4);
    std::array<platform::Point, 4> arrow = arrowPoints(l);
    for (platform::Point& point : arrow) {
        const platform::Point turned = turn(point, angle_);
        point = {cx + turned.x, cy + 4 + turned.y};
    }
    dc.selectObject(platform::stockBrush(platform::WHITE_BRUSH));
    dc.polygon(arrow);
    dc.selectObject(oldPen);
    dc.selectObject(oldBrush);
}

}  // namespace device
