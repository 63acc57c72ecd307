#pragma once

// The perspective view of the 3D map as the frame cycle reads it: its scale, the area it shows, the scale step it
// is built for, its map-to-scene transform and its matrices.

#include "device/renderer/fixed_vector.h"
#include "device/renderer/render_types.h"

#include <cstdint>
#include <memory>

namespace device {

struct SPGLLabelInfo;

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
    /// Aims the view at a map point given in thousands of map units; a scale of 0 keeps the scale, another one
    /// becomes the scale (limited to the last step) and the old one the previous scale.
    virtual void setTargetMapPoint(float x, float y, std::int32_t scale) = 0;
    /// The map point the view aims at, in map units.
    virtual void targetMapPoint(float* x, float* y) const = 0;
    /// The scale at which an extent of that many map units fills the viewport.
    virtual std::int32_t scaleForExtent(double extent) const = 0;
    /// A scene point projected to normalised screen coordinates (-1 to 1, y up).
    virtual CPFixedVector2 projectWorld(const CPFixedVector3& scenePoint) const = 0;
    /// The point of the ground under a normalised screen point, in scene units.
    virtual CPFixedVector3 groundPoint(const CPFixedVector2& normalised) const = 0;
    /// Loads the matrices that place a flat object (text or icon) facing the screen at its anchor: 1, or 0 when
    /// the object is culled. Units of the object are sized so that its nominal size stays readable.
    /// A view that cannot place sprites culls them all.
    virtual int setSpriteMatrices(const SPGLLabelInfo&) { return 0; }
    /// Normalised screen units (along x) per unit of a flat object of nominal size `size` anchored at a scene
    /// point, as setSpriteMatrices sizes it, with the screen's width over its height in `aspect`; 0 when the view
    /// places no sprites.
    virtual CPFixed spriteScale(const CPFixedVector3& /*anchor*/, std::int32_t /*size*/, CPFixed& /*aspect*/) const {
        return CPFixed{0};
    }
    /// A point of the object last placed, in normalised screen coordinates.
    virtual CPFixedVector2 projectSprite(const CPFixedVector3&) const { return {}; }

    /// Moves the target so that the ground under the normalised point `from` comes under `to`.
    virtual void drag(const CPFixedVector2& /*from*/, const CPFixedVector2& /*to*/) {}
    /// The viewport in pixels (16.16).
    virtual void setViewport(const CPFixedVector2& /*size*/) {}
    /// One scale step nearer (1), or 0 at the first step.
    virtual int zoomIn() { return 0; }
    /// One scale step farther (1), or 0 at the last step.
    virtual int zoomOut() { return 0; }
    /// The scale step nearest to the scale.
    virtual std::int32_t nearestScaleStep() const { return m_nScale; }
    /// GL line widths are style width x this / 100.
    virtual CPFixed linePixelsPerMm() const { return CPFixed(0x40000); }
    /// The eye's axis in scene coordinates, which walls are shaded with.
    virtual CPFixedVector3 viewAxis() const { return {FIXED_ZERO, FIXED_ZERO, FIXED_ONE}; }
    /// The screen's rightward direction on the ground.
    virtual CPFixedVector3 screenRight() const { return {FIXED_ONE, FIXED_ZERO, FIXED_ZERO}; }

    /// The largest scale step.
    static constexpr std::int32_t kLargestScale = 50000000;

    std::int32_t m_nScale = 0;
    std::int32_t m_nPreviousScale = 0;
    /// Heading (16.16 degrees) and the heading the view turns towards.
    std::int32_t m_fxHeading = 0;
    std::int32_t m_fxHeadingTarget = 0;
    /// Normalised screen y of the horizon: no ground lies at or above it.
    std::int32_t m_fxHorizonY = 0x10000;
    /// Tilt away from looking straight down, 16.16 degrees: 0 from above; labels lie flat in the scene plane only
    /// below 0.
    std::int32_t m_fxTilt = 0;
    /// Navigation view: the target sits below the centre and low or steep labels are culled.
    std::int32_t m_bNavigationView = 0;
    /// The target sits below the centre (look-ahead) without the culling.
    std::int32_t m_bLookAhead = 0;
    SPGLTileTransform m_transform;
};

}  // namespace device
