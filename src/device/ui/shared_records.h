#pragma once
// Small records and number helpers that the device pages, the warning search
// and the map screens share.

#include "base/text/cp_string.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace device {

/// A coordinate in degrees, minutes and seconds with its hemisphere letter.
struct CPDMSCoord {
    CPDMSCoord() = default;
    /// E or W for a longitude, N or S for a latitude; the first from 0 upward.
    CPDMSCoord(double degreesValue, bool longitude);

    std::int32_t degrees = 0;
    std::int32_t minutes = 0;
    float seconds = 0.0f;
    char16_t hemisphere = u'N';
};

/// floor(x / 10^n + 0.5) * 10^n, in double precision.
float roundToPowerOfTen(double x, int n);

/// A single-precision rectangle: the two vertical edges (top, bottom) first,
/// then the two horizontal edges (left, right).
struct CPGPRect {
    float top = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;
    float right = 0.0f;

    void inflate(float dx, float dy);
    /// Keeps the centre; both extents are multiplied by the factor.
    void scale(float factor);
    float width() const;
    float height() const;
};

/// One kind of point of interest that the warning search looks for; distances in metres.
class CPPOISearcherCategory {
public:
    enum : std::uint16_t { kCodeSpeedCamera = 14400, kCodeDangerA = 14442, kCodeDangerB = 14444 };

    CPPOISearcherCategory() = default;
    CPPOISearcherCategory(const CPPOISearcherCategory& other) = default;
    /// Copies codes, name, type and origin (not the distances) and applies the type's defaults.
    CPPOISearcherCategory& operator=(const CPPOISearcherCategory& other);

    /// Same number of codes, the same name (case counts) and every code of other among ours.
    bool isSameAs(const CPPOISearcherCategory& other) const;
    /// Copies everything, without type defaults.
    void copyFrom(const CPPOISearcherCategory& other);

    std::vector<std::uint16_t> featureCodes;
    base::CPString name;
    std::uint32_t categoryType = 1;    // 3 bits
    std::uint32_t categoryOrigin = 0;  // 2 bits
    float maxDistance = 500.0f;
    float left = 150.0f;
    float right = 150.0f;
    float radius = 500.0f;
    float angle = 60.0f;  // degrees
    float minDistanceDifference = 200.0f;
    float minSpeed = 0.0f;
    std::uint32_t repeat = 0;  // 2 bits

private:
    void applyTypeDefaults();
    bool hasCode(std::uint16_t code) const;
};

/// Two single-precision values closer than the comparison tolerance (1e-10).
bool nearlyEqual(float a, float b);

/// The common part of two rectangles (left..right, top..bottom); false when its
/// width or height is nearly zero. Rectangles that do not meet give a negative
/// extent and true.
bool intersectRects(const CPGPRect& a, const CPGPRect& b, CPGPRect& out);

/// A GUID's 16 bytes.
struct SPGuid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};
};
/// Sets all 16 bytes to zero.
void initGuid(SPGuid& guid);

/// The map view-state block that the document and the map window start from.
using SPViewStateBlock = std::array<std::uint8_t, 152>;
/// Sets all 152 bytes to zero.
void clearViewState(SPViewStateBlock& state);

/// The longer text first; equal lengths by code units, ascending (-1, 0, 1).
int compareByLengthThenText(std::u16string_view a, std::u16string_view b);

/// Seconds to cover `metres` at the current speed (km/h), or at the minimum speed when not faster.
double announcementSeconds(double metres, double speedKmh, double minSpeedKmh);

/// The two label lines of a point-of-interest button: before and after the first ';'.
struct SPTwoLines {
    std::u16string first;
    std::u16string second;
};
SPTwoLines splitButtonText(std::u16string_view text);

/// Length of a 3-D 16.16 fixed-point vector.
std::int32_t fixedVector3Length(std::int32_t x, std::int32_t y, std::int32_t z);

}  // namespace device
