#pragma once

#include <cstdint>

namespace device {

/// A map rectangle of integer map units held as left, top, right, bottom, with top the larger y (north).
struct SPQuadRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const SPQuadRect&, const SPQuadRect&) = default;
};

}  // namespace device
