#pragma once

// Class ids of the objects that the map shows beside its data but that no
// data file holds: the route calculator, whose objects stand for the
// calculated route, and the recorded GPS trace. Every layer that names one of
// them takes it from here.

#include <cstdint>

namespace features {

/// The route calculator's interface class: every calculator presents itself under it.
inline constexpr std::uint16_t kClassRouteCalculator = 416;
/// The calculator of every route, and its trip form; the object cache creates them by these ids.
inline constexpr std::uint16_t kClassMemoryRouteCalculator = 417;
inline constexpr std::uint16_t kClassMemoryTripCalculator = 444;
/// The driven or replayed track of the device.
inline constexpr std::uint16_t kClassGPSTrace = 419;

/// The feature codes of the route: its line (and the calculator as a map object), and the line of its second style.
inline constexpr std::uint16_t kFeatureCodeRoute = 15000;
inline constexpr std::uint16_t kFeatureCodeRouteSecondStyle = 15013;

}  // namespace features
