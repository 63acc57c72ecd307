#pragma once

// The perspective view of the 3D map as the frame cycle reads it: its scale, the area it shows, the scale step it
// is built for, its map-to-scene transform and its matrices.

#include "device/renderer/render_types.h"

#include <cstdint>
#include <memory>

namespace device {

class CPView3D {
public:
    virtual ~CPView3D() = default;

    /// A copy with all fields, to try an update on.
    virtual std::unique_ptr<CPView3D> clone() const = 0;
    /// Brings the view up to date; `full` rebases the scene on the current target.
    virtual void update(int full) = 0;
    /// The map rectangle the screen shows: minimum x, minimum y, maximum x, maximum y in that field order
    /// (top the smaller y).
    virtual SPGLMapRect visibleMapRect() const = 0;
    /// The first scale step not below the scale (the last step when none is).
    virtual std::int32_t scaleStepAtLeast() const = 0;
    /// Loads the matrices of the world pass.
    virtual void setWorldMatrices() = 0;

    std::int32_t m_nScale = 0;
    SPGLTileTransform m_transform;
};

}  // namespace device
