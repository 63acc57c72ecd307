#include "device/renderer/fixed_trig.h"

#include <cmath>

#include "device/renderer/fixed_vector.h"

namespace device {
namespace {

// The angle as one of 4096 steps of a turn. Negative angles are first brought into one turn; larger ones keep
// cycling through the 32-bit wrap of the product, with a period slightly longer than a turn.
uint32_t turnStep(CPFixed angle) {
    int64_t a = angle.word;
    if (a < 0) a += ((-(a + 1)) / FIXED_TWO_PI.word + 1) * static_cast<int64_t>(FIXED_TWO_PI.word);
    return (static_cast<uint32_t>(a) * 10430u) >> 20;
}

CPFixed sineOfStep(uint32_t step) {
    const uint32_t quadrant = step >> 10;
    const uint32_t position = step & 1023;
    const int32_t v = (quadrant & 1) == 0 ? FIXED_SIN_TABLE[position] : FIXED_SIN_TABLE[1023 - position];
    return CPFixed(quadrant < 2 ? v : -v);
}

}  // namespace

CPFixed fixedSin(const CPFixed& angle) { return sineOfStep(turnStep(angle)); }

CPFixed fixedCos(const CPFixed& angle) { return sineOfStep((turnStep(angle) + 1024) & 4095); }

CPFixed fixedAcos(const CPFixed& x) {
    float f = fixedToFloat(x);
    if (f > 1.0f) f = 1.0f;
    if (f < -1.0f) f = -1.0f;
    const float angle = static_cast<float>(std::acos(static_cast<double>(f)));
    return CPFixed(static_cast<int32_t>(angle * 65536.0f));
}

CPFixed fixedAngleBetween(const CPFixedVector2& a, const CPFixedVector2& b) {
    const CPFixed la = a.lengthSquared();
    const CPFixed lb = b.lengthSquared();
    if (la == FIXED_ZERO || lb == FIXED_ZERO) return FIXED_ZERO;
    const CPFixed m = la * lb;
    const float root = std::sqrt(fixedToFloat(m));
    const CPFixed n(static_cast<int32_t>(root * 65536.0f));
    if (n == FIXED_ZERO) return FIXED_ZERO;
    return fixedAcos(a.dot(b) / n);
}

}  // namespace device
