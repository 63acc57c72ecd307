/*
 * Keeps recent fixes newest first and extrapolates from them. predictPosition takes the
 * displacements between neighbouring fixes, gets a distance from their lengths and a heading from
 * the turn between them, and projects both from the newest fix. predictedHeading lasts between
 * calls, so a receiver that hardly moves keeps its earlier direction.
 */
#include "device/services/position_history.h"

#include <cmath>
#include <numbers>

namespace device {
namespace {

struct Vec {
    float x, y;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
float length(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }

/// Compass direction in radians, [0, 2 pi), from +y towards +x.
float compass(Vec v) {
    // With x as the first argument the angle counts from +y: (1, 0) gives pi/2, and (-1, 0) gives
    // -pi/2, which becomes 3 pi/2.
    float a = std::atan2(v.x, v.y);
    if (a < 0) a += 2.0f * std::numbers::pi_v<float>;
    return a;
}

/// Signed angle from `from` to `to`; positive when `to` points clockwise of `from`.
float turn(Vec from, Vec to) {
    if (length(from) == 0 || length(to) == 0) return 0;
    const float cross = from.x * to.y - from.y * to.x;
    const float dot = from.x * to.x + from.y * to.y;
    // The cross product is positive counterclockwise, hence the minus: from (0, 1) to (1, 0) it is
    // -1 and the result is +pi/2.
    return -std::atan2(cross, dot);
}

float degrees(float radians) { return radians * 180.0f / std::numbers::pi_v<float>; }

}  // namespace

void SPPositionHistory::addFix(float x, float y, std::uint32_t tick) {
    const Entry fix{x, y, tick};
    if (count == 0) {
        entries[0] = entries[1] = entries[2] = fix;
        count = 3;
        return;
    }
    for (int i = kEntries - 1; i > 0; --i) entries[i] = entries[i - 1];
    entries[0] = fix;
    if (count < kEntries) ++count;
}

bool SPPositionHistory::predictPosition(std::int32_t msAhead, std::uint32_t now, bool limitAge) {
    if (count == 0) return false;
    auto at = [this](int i) { return Vec{entries[i].x, entries[i].y}; };
    const Vec e0 = at(0);
    const Vec d1 = e0 - at(1), d2 = at(1) - at(2), d3 = at(2) - at(3);
    float t = static_cast<float>(static_cast<std::uint32_t>(now - entries[0].tick));
    if (limitAge && t > 1000.0f) t = 1000.0f;
    const float s1 = length(d1) * 0.001f, s0 = length(d2) * 0.001f;
    const float a = static_cast<float>(msAhead);
    // Mean speed over the whole time plus a term for the change of speed. With steps of 12 m and
    // 10 m, t = 500 and msAhead = 500 this gives 11 + 0.25 = 11.25 m.
    const float d = (a + t) * (s1 + s0) * 0.5f + (s1 - s0) * t * t * 0.0005f;

    if (std::fabs(static_cast<double>(d)) > 1.0 && static_cast<double>(length(d2)) > 1.0) {
        const float h1 = compass(d1);
        if (length(d1) > 5.0f) {
            // The turn is measured from the older to the newer displacement.
            const float r1 = turn(d2, d1) * 0.001f, r0 = turn(d3, d2) * 0.001f;
            const float b = ((r1 - r0) * t * 0.0005f + (r0 + r1) * 0.5f) * t;
            predictedHeading = degrees(h1 + b * (s0 / s1) * 0.2f);
        } else {
            const Vec w = e0 - at(9);
            if (length(w) > 8.333334f) predictedHeading = degrees(compass(w));
        }
    }
    const float h = predictedHeading * std::numbers::pi_v<float> / 180.0f;
    predictedX = e0.x + std::sin(h) * d;
    predictedY = e0.y + std::cos(h) * d;
    return true;
}

}  // namespace device
