/*
 * Holds the arithmetic and comparisons behind the shared records: splitting angles, rounding,
 * rectangle maths, fixed-point length, text ordering and the distances of a search category. The
 * functions share no state and work on their arguments or on their own object. A category can be
 * copied in two ways: assignment takes its identity and then lets type and codes set some of the
 * distances, while `copyFrom` takes the distances as they stand.
 */
#include "device/ui/shared_records.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace device {

CPDMSCoord::CPDMSCoord(double value, bool longitude) {
    hemisphere = value >= 0 ? (longitude ? u'E' : u'N') : (longitude ? u'W' : u'S');
    // The sign survives only in the hemisphere letter, so the parts are cut from the magnitude:
    // -12.5125 as a longitude gives W, 12 degrees, 30 minutes (from 30.75) and 45 seconds.
    const double magnitude = std::fabs(value);
    degrees = static_cast<std::int32_t>(magnitude);
    const double minutesValue = (magnitude - degrees) * 60.0;
    minutes = static_cast<std::int32_t>(minutesValue);
    seconds = static_cast<float>((minutesValue - minutes) * 60.0);
}

float roundToPowerOfTen(double x, int n) {
    const double unit = std::pow(10.0, n);
    // Halves go towards positive infinity: with n = 2, 1250 becomes floor(13.0) * 100 = 1300, but
    // -1250 becomes floor(-12.0) * 100 = -1200.
    return static_cast<float>(std::floor(x / unit + 0.5) * unit);
}

void CPGPRect::inflate(float dx, float dy) {
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
}

void CPGPRect::scale(float factor) {
    // Both halves are taken before an edge moves. With left 10, right 30 and factor 1.5 the half
    // is 10, each side moves by 5, and 5 to 35 is 1.5 times as wide.
    const float halfWidth = (right - left) / 2.0f;
    const float halfHeight = (bottom - top) / 2.0f;
    left -= (factor - 1.0f) * halfWidth;
    right += (factor - 1.0f) * halfWidth;
    top -= (factor - 1.0f) * halfHeight;
    bottom += (factor - 1.0f) * halfHeight;
}

float CPGPRect::width() const { return std::fabs(right - left); }

float CPGPRect::height() const { return std::fabs(bottom - top); }

CPPOISearcherCategory& CPPOISearcherCategory::operator=(const CPPOISearcherCategory& other) {
    if (this != &other) {
        featureCodes = other.featureCodes;
        name = other.name;
        categoryType = other.categoryType;
        categoryOrigin = other.categoryOrigin;
    }
    // Runs after self-assignment too. Distances that the type and codes don't set keep the value
    // this object had before.
    applyTypeDefaults();
    return *this;
}

bool CPPOISearcherCategory::hasCode(std::uint16_t code) const {
    return std::find(featureCodes.begin(), featureCodes.end(), code) != featureCodes.end();
}

void CPPOISearcherCategory::applyTypeDefaults() {
    // Type 0 is decided before the codes are looked at, so a speed camera code has no effect on
    // it.
    if (categoryType == 0) {
        repeat = 1;
        maxDistance = 1000.0f;
        left = 20.0f;
        right = 100.0f;
        return;
    }
    // A list holding both a speed camera and a danger code follows this branch, which leaves
    // `repeat` and `minDistanceDifference` alone.
    if (hasCode(kCodeSpeedCamera)) {
        maxDistance = 300.0f;
        left = right = 50.0f;
        radius = 300.0f;
    } else if (hasCode(kCodeDangerB) || hasCode(kCodeDangerA)) {
        minDistanceDifference = 0.0f;
        repeat = 0;
        maxDistance = 300.0f;
        left = right = 50.0f;
        radius = 300.0f;
    }
}

bool CPPOISearcherCategory::isSameAs(const CPPOISearcherCategory& other) const {
    // The order of the codes doesn't matter: 14442, 14444 matches 14444, 14442. Type, origin and
    // distances are not compared.
    if (featureCodes.size() != other.featureCodes.size()) return false;
    if (std::u16string_view(static_cast<const char16_t*>(name)) !=
        std::u16string_view(static_cast<const char16_t*>(other.name)))
        return false;
    return std::all_of(other.featureCodes.begin(), other.featureCodes.end(),
                       [this](std::uint16_t code) { return hasCode(code); });
}

void CPPOISearcherCategory::copyFrom(const CPPOISearcherCategory& other) {
    featureCodes = other.featureCodes;
    name = other.name;
    categoryType = other.categoryType;
    categoryOrigin = other.categoryOrigin;
    maxDistance = other.maxDistance;
    left = other.left;
    right = other.right;
    radius = other.radius;
    angle = other.angle;
    minDistanceDifference = other.minDistanceDifference;
    minSpeed = other.minSpeed;
    repeat = other.repeat;
}

int compareByLengthThenText(std::u16string_view a, std::u16string_view b) {
    // "abc" against "ab" gives 2 - 3 = -1, so the longer text sorts first; here the result is the
    // length difference and can go beyond 1.
    if (a.size() != b.size()) return static_cast<int>(b.size()) - static_cast<int>(a.size());
    const int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

double announcementSeconds(double metres, double speedKmh, double minSpeedKmh) {
    const double speed = speedKmh > minSpeedKmh ? speedKmh : minSpeedKmh;
    // The factor 3.6 turns km/h into m/s: 500 m at 90 km/h is 1800 / 90 = 20 s. At a standstill a
    // positive minimum keeps the divisor above zero.
    return metres * 3.6 / speed;
}

SPTwoLines splitButtonText(std::u16string_view text) {
    const std::size_t split = text.find(u';');
    // Without a ';' the whole text becomes the second line and the first stays empty. Later
    // semicolons stay in the text: "a;b;c" gives "a" and "b;c".
    if (split == std::u16string_view::npos) return {u"", std::u16string(text)};
    return {std::u16string(text.substr(0, split)), std::u16string(text.substr(split + 1))};
}

std::int32_t fixedVector3Length(std::int32_t x, std::int32_t y, std::int32_t z) {
    // 65536 stands for 1.0: the inputs 196608, 262144 and 0 are 3, 4 and 0, their length is 5, and
    // 327680 is returned.
    const float fx = static_cast<float>(x) * (1.0f / 65536.0f);
    const float fy = static_cast<float>(y) * (1.0f / 65536.0f);
    const float fz = static_cast<float>(z) * (1.0f / 65536.0f);
    const double squares = static_cast<double>(fx) * fx + static_cast<double>(fy) * fy + static_cast<double>(fz) * fz;
    const float length = static_cast<float>(std::sqrt(squares)) * 65536.0f;
    // Saturate: the length of a vector near the fixed-point limits does not fit.
    if (length >= 2147483647.0f) return 2147483647;
    return static_cast<std::int32_t>(length);
}

// The tolerance is absolute. From about 0.001 upward neighbouring floats lie further apart than
// this, so there the test amounts to exact equality.
bool nearlyEqual(float a, float b) { return std::fabs(a - b) < 1e-10f; }

bool intersectRects(const CPGPRect& a, const CPGPRect& b, CPGPRect& out) {
    // Each edge is computed from the same edge of the inputs, so `out` may be the same object as
    // `a` or `b`.
    out.left = std::max(a.left, b.left);
    out.right = std::min(a.right, b.right);
    out.top = std::max(a.top, b.top);
    out.bottom = std::min(a.bottom, b.bottom);
    return !nearlyEqual(out.right, out.left) && !nearlyEqual(out.bottom, out.top);
}

void initGuid(SPGuid& guid) { guid = SPGuid{}; }

void clearViewState(SPViewStateBlock& state) { state.fill(0); }

}  // namespace device
