/*
 * Converts angles to and from two text forms: a compact one with a dot after the degrees and one
 * led by a hemisphere letter. Both writers take their fields from splitDegrees, which drops the
 * sign; the hemisphere form carries it in its letter. Both readers pick digits by position and
 * leave the separators unchecked.
 */
#include "base/coords/degree_text.h"

#include <cmath>

namespace base {

namespace {

constexpr char16_t kDegreeSign = 176;

std::uint8_t truncatedByte(double v) {
    // Written as a negated comparison so that NaN gives 0 too. Larger values saturate, so 300
    // degrees becomes 255.
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<std::uint8_t>(v);
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

/// The decimal number of the units [from, to); units that are not digits end it.
int readNumber(const char16_t* text, int from, int to) {
    int value = 0;
    for (int i = from; i < to && isDigit(text[i]); ++i) value = value * 10 + (text[i] - u'0');
    return value;
}

int textLength(const char16_t* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

}  // namespace

void splitDegrees(double value, std::uint8_t& degrees, std::uint8_t& minutes, std::uint8_t& seconds,
                  std::uint8_t& tenths) {
    const double v = std::fabs(value);
    degrees = truncatedByte(std::trunc(v));
    // Each fraction is scaled up to the next unit: 52.128125 leaves 7.6875 minutes, then 41.25
    // seconds, then 2 tenths. Nothing is rounded, so no field carries into the one before it.
    const double m = (v - std::trunc(v)) * 60.0;
    minutes = truncatedByte(std::trunc(m));
    const double s = (m - std::trunc(m)) * 60.0;
    seconds = truncatedByte(std::trunc(s));
    tenths = truncatedByte(std::trunc((s - std::trunc(s)) * 10.0));
}

void formatDms(double value, CPString& text) {
    std::uint8_t d, m, s, t;
    splitDegrees(value, d, m, s, t);
    CPString piece;
    piece.format(u"%d.%02d%02d%d", d, m, s, t);
    text += piece;
}

double parseDms(const char16_t* text) {
    if (!text) return 0.0;
    const int length = textLength(text);
    const bool negative = length > 0 && text[0] == u'-';
    const int start = negative ? 1 : 0;
    // The degrees are as many digits as stand before the separator. Two is the usual count; points west of 10
    // degrees and east of 100 are written with one and three, and read back the same way.
    int digits = 0;
    while (start + digits < length && digits < 3 && isDigit(text[start + digits])) ++digits;
    // Without a leading digit the usual two-digit layout is assumed.
    if (digits == 0) digits = 2;
    // For "19.30000" the length is 8 and the limit 7, so it is read; one character less gives 0.
    if (length <= digits + 5) return 0.0;
    // Skips the separator. In "9.30000" the minutes start at index 2, and the result is 9.5.
    const int minutesAt = start + digits + 1;
    const int degrees = readNumber(text, start, start + digits);
    const int minutes = readNumber(text, minutesAt, minutesAt + 2);
    const int seconds = readNumber(text, minutesAt + 2, minutesAt + 4);
    const int tenths = readNumber(text, minutesAt + 4, length);
    const double value = degrees + (minutes + (seconds + tenths / 10.0) / 60.0) / 60.0;
    return negative ? -value : value;
}

void formatDmsHemisphere(double value, CPString& text, bool longitude) {
    std::uint8_t d, m, s, t;
    splitDegrees(value, d, m, s, t);
    // Zero is written as E or N.
    const char16_t hemisphere = longitude ? (value < 0 ? u'W' : u'E') : (value < 0 ? u'S' : u'N');
    text.format(u"%c: %02d%c%02d%c%02d,%d%c", hemisphere, d, kDegreeSign, m, u'\'', s, t, u'"');
}

double parseDmsHemisphere(const char16_t* text) {
    if (!text) return 0.0;
    const int length = textLength(text);
    if (length <= 13) return 0.0;
    // Fixed positions, counted for two-digit degrees: in N: 52°13'30,5" the degrees start at 3,
    // the minutes at 6, the seconds at 9 and the tenths at 12, before the closing quote.
    const int degrees = readNumber(text, 3, 5) % 256;
    const int minutes = readNumber(text, 6, 8) % 256;
    const int seconds = readNumber(text, 9, 11) % 256;
    const int tenths = readNumber(text, 12, length - 1) % 256;
    const double value = degrees + minutes / 60.0 + (seconds + tenths / 10.0) / 3600.0;
    return (text[0] == u'W' || text[0] == u'S') ? -value : value;
}

}  // namespace base
