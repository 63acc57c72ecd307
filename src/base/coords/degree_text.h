#pragma once

#include <cstdint>

#include "base/text/cp_string.h"

namespace base {

/// Degrees, minutes, seconds and tenths of a second of the absolute value, each truncated.
void splitDegrees(double value, std::uint8_t& degrees, std::uint8_t& minutes, std::uint8_t& seconds,
                  std::uint8_t& tenths);

/// Appends the absolute value as degrees, ".", two digits of minutes, two of seconds and the tenths: 19.5 gives
/// "19.30000". The sign is not written.
void formatDms(double value, CPString& text);

/// Reads the form of `formatDms`, with an optional leading "-". A null text or one too short to hold minutes,
/// seconds and tenths gives 0.
double parseDms(const char16_t* text);

/// Writes the value with its hemisphere, as "N: 52°13'30,5\"" (W or E for a longitude, S or N for a latitude).
void formatDmsHemisphere(double value, CPString& text, bool longitude);

/// Reads the form of `formatDmsHemisphere`; texts of 13 characters or fewer give 0.
double parseDmsHemisphere(const char16_t* text);

}  // namespace base
