#pragma once

// The perspective camera of the 3D map. It holds the ground point the map is centred on (in a mirrored kilometre
// form: x = 500 - metres east / 1000, y = 500 - metres north / 1000), the heading, the tilt, the scale and the
// viewport, and turns them into the matrices that OpenGL ES draws with. Scene coordinates are 16.16 units of one
// reference eye distance, relative to the target at the last full update; the ground is z = 0.
//
//              eye
//               .   tilt: 0 straight down, 65 at most
//                .
//   far point ....o.......... the top of a tilted screen is cut at the far point, so that the horizon never
//                  .          enters the loaded area
//   ---------------[target]-------- ground, z = 0

#include "device/renderer/fixed_matrix.h"
#include "device/renderer/float_vector.h"
#include "device/renderer/scene.h"
#include "device/renderer/view3d.h"

#include <cstdint>

namespace device {

class CPView3DImpl : public CPView3D {
public:
    /// The tilt never goes past this: the view ray through the top of the screen must still reach the ground.
    static constexpr std::int32_t kMaxTilt = 65 << 16;
    static constexpr std::uint32_t kScaleSteps[15] = {1000,    2000,    5000,     10000,    20000,
                                                      50000,   100000,  200000,   500000,   1000000,
                                                      2000000, 5000000, 10000000, 20000000, 50000000};

    CPView3DImpl();

    /// Back to the built-in start: no heading or tilt, the built-in target, 1 : 10000.
    void reset();

    // The view as the frame cycle and the camera controller use it.
    std::unique_ptr<CPView3D> clone() const override { return std::make_unique<CPView3DImpl>(*this); }
    void update(int full) override;
    SPGLMapRect visibleMapRect() const override;
    CPFixed spriteScale(const CPFixedVector3& anchor, std::int32_t size, CPFixed& aspect) const override;
    std::int32_t scaleStepAtLeast() const override;
    void setWorldMatrices() override;
    /// The point in thousands of map units.
    void setTargetMapPoint(float x, float y, std::int32_t scale) override;
    void targetMapPoint(float* x, float* y) const override;
    std::int32_t scaleForExtent(double extent) const override;
    CPFixedVector2 projectWorld(const CPFixedVector3& scenePoint) const override;
    CPFixedVector3 groundPoint(const CPFixedVector2& normalised) const override;
    void drag(const CPFixedVector2& from, const CPFixedVector2& to) override;
    void setViewport(const CPFixedVector2& size) override;
    int zoomIn() override;
    int zoomOut() override;
    std::int32_t nearestScaleStep() const override;
    CPFixed linePixelsPerMm() const override { return m_afxPixelsPerMm[1]; }
    CPFixedVector3 viewAxis() const override { return {m_vViewAxis.x, m_vViewAxis.y, m_vViewAxis.z}; }
    CPFixedVector3 screenRight() const override { return m_vRight; }

    /// Normalised screen coordinates of a scene point, with depth.
    CPFixedVector3 project(const CPFixedVector3& scenePoint) const;
    /// A point of the object last placed by `setSpriteMatrices`, normalised screen coordinates.
    CPFixedVector2 projectSprite(const CPFixedVector3& p) const override;
    /// Places a flat object (kind 3 text, 4 icon) of nominal size `worldAnchored` facing the screen at its
    /// position, turned along its direction; 0 when it is culled.
    int setSpriteMatrices(const SPGLLabelInfo& sprite) override;
    void setNdcMatrices();
    void setPixelMatrices();
    /// The map point of one scene coordinate, map units.
    std::int32_t sceneToMapX(CPFixed c) const;
    std::int32_t sceneToMapY(CPFixed c) const;
    /// The angle moved into 0 <= angle < 360.0 by whole turns.
    static CPFixed wrapDegrees(CPFixed angle);

    CPFixed tilt() const { return CPFixed(m_fxTilt); }
    CPFixed heading() const { return CPFixed(m_fxHeading); }

    std::int32_t m_nMatrixMode = 0;
    /// Kilometre form: the target, the target at the last full update, and the part below a metre then.
    CPFloatVector3 m_vTarget{0, 0, 0};
    CPFloatVector3 m_vReference{0, 0, 0};
    CPFloatVector3 m_vRemainder{0, 0, 0};
    /// The target's offset from the reference, scene units.
    CPFixedVector3 m_vOffset{FIXED_ZERO, FIXED_ZERO, FIXED_ZERO};
    /// Eye distance (km) now and at the last full update; one scene unit is the second.
    float m_fEyeDistance = 1.0f;
    float m_fReferenceDistance = 1.0f;
    CPFixed m_fxDistanceRatio = FIXED_ONE;
    std::uint32_t m_nLastUpdateTick = 0;
    /// -1.0 after a reset, so that the first update measures the horizon.
    CPFixed m_fxPreviousTilt = fixedFromInt(-1);
    /// The screen's footprint on the ground; entries 6 and 7 repeat 0 and 1.
    CPFixedVector2 m_aGround[8] = {};
    CPFixed m_fxFovY = fixedFromInt(45);
    CPFixed m_fxAspect = FIXED_ONE;
    CPFixed m_fxNear = CPFixed(655);
    CPFixed m_fxFar = fixedFromInt(1000);
    CPFixed m_fxWidth = FIXED_ONE;
    CPFixed m_fxHeight = FIXED_ONE;
    CPFixed m_fxWidthMm = FIXED_ONE;
    CPFixed m_fxGroundWidth = FIXED_ONE;
    /// Rightward on the ground (scene units per millimetre of screen) and upward (unit length).
    CPFixedVector3 m_vRight{FIXED_ONE, FIXED_ZERO, FIXED_ZERO};
    CPFixedVector3 m_vUp{FIXED_ZERO, FIXED_ONE, FIXED_ZERO};
    CPFixedVector4 m_vViewAxis{FIXED_ZERO, FIXED_ZERO, FIXED_ONE, FIXED_ZERO};
    CPFixedVector2 m_vLeftThird{FIXED_ZERO, FIXED_ZERO}, m_vRightThird{FIXED_ZERO, FIXED_ZERO};
    CPFixedVector2 m_vFarRight{FIXED_ZERO, FIXED_ZERO}, m_vFarLeft{FIXED_ZERO, FIXED_ZERO};
    CPFixedVector2 m_vThirdSpan{FIXED_ZERO, FIXED_ZERO}, m_vFarSpan{FIXED_ZERO, FIXED_ZERO};
    CPFixed m_fxThirdSpanPerMm = FIXED_ZERO, m_fxGroundPerMm = FIXED_ZERO, m_fxFarSpanPerMm = FIXED_ZERO;
    /// Pixels per millimetre of the viewport; the second is the line builder's line scale.
    CPFixed m_afxPixelsPerMm[3] = {CPFixed(0x40000), CPFixed(0x40000), CPFixed(0x40000)};
    CPFixedMatrix4 m_mNdc;
    CPFixedMatrix4 m_mPixels;
    CPFixedMatrix4 m_mPerspective;
    CPFixedMatrix4 m_mView;
    CPFixedMatrix4 m_mSprite;
    CPFixedMatrix4 m_mEyeTranslation, m_mHeadingRotation, m_mTiltRotation, m_mOffsetTranslation;
    CPFixedMatrix4 m_mViewProjection;
    CPFixedMatrix4 m_mSpriteProjection;
    CPFixedMatrix4 m_mInverseView;

private:
    void rebase();
    void animateHeading();
    void buildViewMatrix();
    void measureFootprint(CPFixed perMm);
    void loadProjection() const;
};

}  // namespace device
