#pragma once

// Sine and cosine of 16.16 angles (radians) by one lookup in a quarter-wave table, without interpolation: results
// move in steps of 2 pi / 4096. The arc cosine goes through double precision.

#include "device/renderer/fixed.h"

namespace device {

struct CPFixedVector2;

/// Quarter sine wave, 1024 samples from 0 to 65534.
extern const uint16_t FIXED_SIN_TABLE[1024];

/// Between -65534 and 65534 as a word (so sin(pi/2) is 0.99997, not 1.0).
CPFixed fixedSin(const CPFixed& angle);
/// The sine a quarter turn (1024 table steps) later.
CPFixed fixedCos(const CPFixed& angle);
/// 0 to pi; arguments outside -1.0 .. 1.0 are taken as the nearer end.
CPFixed fixedAcos(const CPFixed& x);
/// The unsigned angle between two vectors, 0 to pi; 0 when either is the zero vector. Exact while the product of
/// the two squared lengths stays below 32768.0.
CPFixed fixedAngleBetween(const CPFixedVector2& a, const CPFixedVector2& b);

}  // namespace device
