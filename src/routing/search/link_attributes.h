#pragma once

// The three attribute bytes of a road-graph link as the route search reads
// them: the compact length, the level and the closures in the second byte,
// the road class, the access code and the restriction flag in the third.

#include "base/codec/compact_length.h"

#include <cstdint>

namespace routing {

/// Road classes 1, 2 and 8 are the motorway group, 7 and 14 the minor paths.
constexpr bool isLinkClassMotorway(int roadClass) { return roadClass == 1 || roadClass == 2 || roadClass == 8; }
constexpr bool isLinkClass7or14(int roadClass) { return roadClass == 7 || roadClass == 14; }

/// Access codes 6 (pedestrians and bicycles) and 7 (bicycles) mark bicycle paths.
inline constexpr int kAccessPedestrianAndBike = 6;
inline constexpr int kAccessBike = 7;
inline constexpr int kAccessPedestrian = 3;

/// Second byte: the link may not be driven from its start node to its end node,
/// or from its end node to its start node.
inline constexpr std::uint8_t kLinkClosedForward = 0x08;
inline constexpr std::uint8_t kLinkClosedBackward = 0x10;

struct SPLinkAttributes {
    std::uint8_t b0 = 0x00;
    std::uint8_t b1 = 0xE0;
    std::uint8_t b2 = 0x00;

    /// What an invalid or missing link answers: level 7, class 0, access 0.
    static constexpr SPLinkAttributes defaults() { return {}; }

    int getScaleClass() const { return b1 & 0x07; }
    int getLevel() const { return b1 >> 5; }
    int getRoadClass() const { return b2 & 0x0F; }
    int getAccessCode() const { return (b2 >> 4) & 0x07; }
    bool hasRestrictionFlag() const { return (b2 & 0x80) != 0; }
    /// The decoded length in metres.
    std::uint32_t getLength() const { return base::decodeCompactLength(b0, static_cast<std::uint8_t>(b1 & 0x07)); }

    bool isMotorwayClass() const { return isLinkClassMotorway(getRoadClass()); }
    bool isOpenForCars() const { return getAccessCode() <= 1; }
    bool isOpenForPedestrians() const { return getAccessCode() != kAccessBike && !isMotorwayClass(); }
    bool isOpenForBicycles() const { return getAccessCode() != kAccessPedestrian && !isMotorwayClass(); }

    friend bool operator==(const SPLinkAttributes&, const SPLinkAttributes&) = default;
};

}  // namespace routing
