#pragma once

// The last ten fixes of the receiver in grid metres, and the position a given
// time ahead of the newest fix, extrapolated from the recent speed, change of
// speed and rate of turn. Headings are compass degrees: 0 north (+y),
// clockwise, 90 east.

#include <array>
#include <cstdint>

namespace device {

struct SPPositionHistory {
    struct Entry {
        float x = 0, y = 0;  ///< easting, northing in metres
        std::uint32_t tick = 0;
    };
    static constexpr int kEntries = 10;

    /// Newest first. A first fix fills three entries, so that the speeds of
    /// an early prediction come out as 0.
    void addFix(float x, float y, std::uint32_t tick);
    /// Computes predictedX/Y and predictedHeading for `msAhead` after now
    /// (may be negative). `limitAge` caps the time since the newest fix at
    /// one second, for replayed traces. False while the history is empty.
    bool predictPosition(std::int32_t msAhead, std::uint32_t now, bool limitAge);
    void clear() { count = 0; }

    std::array<Entry, kEntries> entries{};
    std::int32_t count = 0;
    float predictedX = 0, predictedY = 0;
    float predictedHeading = 0;
};

}  // namespace device
