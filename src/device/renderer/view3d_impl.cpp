/*
 * Turns a target, scale, heading and tilt into fixed-point view matrices and a footprint on the
 * ground, and loads these matrices into GL. Target, drag and zoom calls change plain fields;
 * `update` then derives the eye distance, the matrices and the footprint from them, and the
 * projection and map-rectangle queries read that result. `setViewport` has to come first, because
 * `update` divides by the physical width and aspect it stores. Scene coordinates are relative to a
 * reference target and distance, which a full update renews. `m_nMatrixMode` records which matrix
 * set GL holds, so that repeated requests load nothing.
 */
#include "device/renderer/view3d_impl.h"

#include "base/coords/d_point.h"
#include "device/renderer/fixed_trig.h"
#include "device/renderer/gl_context.h"
#include "device/renderer/gles_api.h"
#include "device/renderer/scene.h"
#include "device/renderer/screen.h"
#include "platform/os/clock.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace device {

namespace {

constexpr std::size_t kStepCount = std::size(CPView3DImpl::kScaleSteps);
// Serves as the upper limit of the scale, so the table has to stay in ascending order.
constexpr std::uint32_t kLastStep = CPView3DImpl::kScaleSteps[kStepCount - 1];
/// The far-distance factor of the footprint.
constexpr CPFixed kFarFactor{0x28000};
/// Where a view that was never placed, or was just reset, looks (kilometre form).
constexpr CPFloatVector3 kResetTarget{-9.558014f, 110.41599f, 0.0f};
// Kilometre form is 500 minus the map coordinate in kilometres, so x = -135.83197 means about
// 635.832 km on the map.
constexpr CPFloatVector3 kUnplacedTarget{-135.83197f, 13.828003f, 0.0f};

// The comparison is unsigned, so a negative scale counts as huge and also becomes the last step; 0
// passes unchanged.
std::int32_t limitToLastStep(std::int32_t scale) {
    return static_cast<std::uint32_t>(scale) > kLastStep ? static_cast<std::int32_t>(kLastStep) : scale;
}

/// The first step (up to the last but one) whose midpoint with the next is not below the scale, else the last.
std::size_t nearestIndex(std::uint32_t scale) {
    // A scale exactly on the midpoint goes to the smaller step: between steps of 1000 and 2000,
    // 1500 would give 1000 and 1501 would give 2000.
    for (std::size_t i = 0; i + 1 < kStepCount; ++i)
        if (scale <= (CPView3DImpl::kScaleSteps[i] + CPView3DImpl::kScaleSteps[i + 1]) / 2) return i;
    return kStepCount - 1;
}

CPFixedVector3 xyz(const CPFixedVector4& v) { return {v.x, v.y, v.z}; }
CPFixedVector2 xy(const CPFixedVector3& v) { return {v.x, v.y}; }

}  // namespace

CPView3DImpl::CPView3DImpl() {
    m_transform = SPGLTileTransform{1, 0, 0, 1, FIXED_ONE.word, FIXED_ONE.word, 0};
    m_mNdc.ortho(-FIXED_ONE, FIXED_ONE, -FIXED_ONE, FIXED_ONE, fixedFromInt(-11), fixedFromInt(11));
    // Has to precede `reset`, which copies the current scale into the previous one before it sets
    // its own.
    m_nScale = m_nPreviousScale = 1;
    reset();
}

// Moves the target but leaves the reference distance and the tile origins alone; a full `update`
// renews those through `rebase`.
void CPView3DImpl::reset() {
    m_mView.setIdentity();
    m_mInverseView.setIdentity();
    m_fxHeading = m_fxHeadingTarget = 0;
    m_fxFovY = fixedFromInt(45);
    m_fxTilt = 0;
    // `update` clamps the tilt to 0 or more, so -1 differs from it and makes the first footprint
    // set the horizon.
    m_fxPreviousTilt = fixedFromInt(-1);
    m_vTarget = kResetTarget;
    m_fEyeDistance = 1.0f;
    m_nPreviousScale = m_nScale;
    m_nScale = limitToLastStep(10000);
    m_vReference = m_vTarget;
    m_nLastUpdateTick = platform::tickCount();
}

// The remainder keeps the sign of the angle, so a negative one gets a full turn added: -90 gives
// 270, and 360 gives 0. The result is at least 0 and below 360.
CPFixed CPView3DImpl::wrapDegrees(CPFixed angle) {
    constexpr std::int64_t turn = std::int64_t{360} << 16;
    std::int64_t a = angle.word % turn;
    if (a < 0) a += turn;
    return CPFixed(static_cast<std::int32_t>(a));
}

// Makes the current target the scene's origin and the current eye distance its unit. `update`
// calls it after computing the eye distance and before dividing by the reference distance.
void CPView3DImpl::rebase() {
    m_vReference = m_vTarget;
    m_fReferenceDistance = m_fEyeDistance;
    auto origins = [this] {
        // Far past the map the origin saturates rather than wrapping round.
        m_transform.originX = base::truncToInt(500000.0 - static_cast<double>(m_vTarget.x * 1000.0f));
        // A target of 100 km gives 500000 - 100000 = 400000 metres.
        m_transform.originY = base::truncToInt(500000.0 - static_cast<double>(m_vTarget.y * 1000.0f));
        // An eye distance below one metre would truncate to 0, so the unit is held at 1 metre or
        // more.
        m_transform.unitMetres = std::max(1, base::truncToInt(m_fEyeDistance * 1000.0f));
    };
    origins();
    // Both origins within 499901 to 500099 mean a target at about zero in kilometre form, which is
    // taken as a view without a position. The fallback target then needs the origins computed a
    // second time.
    const auto unplaced = [](std::int32_t o) { return o > 499900 && o < 500100; };
    if (unplaced(m_transform.originX) && unplaced(m_transform.originY)) {
        m_mView.setIdentity();
        m_mInverseView.setIdentity();
        m_fEyeDistance = m_fReferenceDistance = 1.0f;
        m_vTarget = m_vReference = kUnplacedTarget;
        m_nPreviousScale = m_nScale;
        m_nScale = limitToLastStep(1000000);
        origins();
    }
    // Keeps the target's fraction of a metre, which whole-metre origins cannot hold, in
    // kilometres: 12345.6 m leaves about 0.0006. `update` adds it to the view offset.
    const float x = m_vTarget.x * 1000.0f, y = m_vTarget.y * 1000.0f;
    m_vRemainder = {(x - std::trunc(x)) * 0.001f, (y - std::trunc(y)) * 0.001f, 0.0f};
}

// The heading turns the shorter way in whole degrees, 45 degrees a second, and arrives within 4 seconds.
void CPView3DImpl::animateHeading() {
    const std::uint32_t now = platform::tickCount();
    // Unsigned subtraction stays right when the tick counter wraps round.
    const std::uint32_t elapsed = now - m_nLastUpdateTick;
    m_nLastUpdateTick = now;
    const std::uint32_t step = elapsed * 180u / 4000u;
    // The difference runs from 0 up to 360, and above 180 the shorter way is upwards. Heading 350,
    // target 10 and a step of 4 give 340, so the heading becomes 354. Once the rest is no more
    // than one step in either direction, the heading snaps to the target instead of overshooting.
    const CPFixed diff = wrapDegrees(CPFixed(m_fxHeading) - CPFixed(m_fxHeadingTarget));
    const std::int64_t low = std::int64_t{step} << 16, high = (std::int64_t{360} - step) << 16;
    if (step < 180 && low < diff.word && diff.word < high) {
        const CPFixed turn = fixedFromInt(static_cast<std::int32_t>(step));
        const bool up = diff > fixedFromInt(180);
        m_fxHeading = wrapDegrees(up ? CPFixed(m_fxHeading) + turn : CPFixed(m_fxHeading) - turn).word;
    } else {
        m_fxHeading = m_fxHeadingTarget;
    }
}

void CPView3DImpl::buildViewMatrix() {
    const CPFixed j = m_fxDistanceRatio;
    // Lowering the scene by a quarter of the distance puts the target at (0, -0.25, -1) before the
    // eye for a ratio of 1. With a 45-degree field of view that is about -0.6 in normalised y.
    if (m_bNavigationView || m_bLookAhead)
        m_mEyeTranslation.translation(FIXED_ZERO, -(j / fixedFromInt(4)), -j);
    else
        m_mEyeTranslation.translation(FIXED_ZERO, FIXED_ZERO, -j);
    m_mTiltRotation.rotation({FIXED_ONE, FIXED_ZERO, FIXED_ZERO}, fixedDegToRad(-tilt()));
    m_mHeadingRotation.rotation({FIXED_ZERO, FIXED_ZERO, FIXED_ONE}, fixedDegToRad(heading()));
    m_mOffsetTranslation.translation(m_vOffset);
    // The factors apply to a point from last to first: offset, heading, tilt, then the push away
    // from the eye. Another order would turn the scene about a point other than the target.
    m_mView.setIdentity();
    m_mView *= m_mEyeTranslation;
    m_mView *= m_mTiltRotation;
    m_mView *= m_mHeadingRotation;
    m_mView *= m_mOffsetTranslation;
    // The transpose of a rotation is its inverse, so this brings the eye's z axis back into scene
    // coordinates.
    m_vViewAxis = m_mView.transformTransposed({FIXED_ZERO, FIXED_ZERO, FIXED_ONE, FIXED_ZERO});
    m_mViewProjection = m_mPerspective;
    m_mViewProjection *= m_mView;
    // `groundPoint` reads this inverse, so it has to be ready before `update` measures the ground.
    m_mInverseView = m_mView;
    m_mInverseView.invert();
}

// Finds the ground outline from the screen's middle row, its bottom row and a far point along the
// heading. It needs the new matrices and the ground width.
void CPView3DImpl::measureFootprint(CPFixed perMm) {
    const float s = static_cast<float>(m_nScale);
    // A ground width of 4 and an aspect of 2 give 4 x 2.5 / 2 / 2 = 2.5. The next factor doubles
    // that at scale 3000 and adds only 0.3 percent at 1000000.
    CPFixed far = m_fxGroundWidth * kFarFactor / m_fxAspect / FIXED_TWO;
    far = far * fixedFromFloat(3000.0f / s + 1.0f);
    CPFixedVector3 u = xyz(m_mHeadingRotation.transformTransposed({FIXED_ZERO, far, FIXED_ZERO, FIXED_ONE}));
    CPFixedVector3 n = project(u);
    // The horizon moves only when the tilt or scale changed. This relies on `update` storing the
    // previous tilt after this call.
    if (tilt() != m_fxPreviousTilt || m_nScale != m_nPreviousScale) m_fxHorizonY = n.y.word;
    m_nPreviousScale = m_nScale;
    // A far point above the screen is cut at its top edge.
    n.y = std::min(n.y, FIXED_ONE);
    u = groundPoint({n.x, n.y});

    const CPFixedVector3 right = groundPoint({FIXED_ONE, FIXED_ZERO});
    const CPFixedVector3 left = groundPoint({-FIXED_ONE, FIXED_ZERO});
    // Points 0 and 1 are the far edge, 2 and 3 the middle row, 4 and 5 the bottom row. Shifting
    // both ends of the middle row by the same vector keeps the far edge as wide as that row.
    m_aGround[0] = xy(right + u);
    m_aGround[1] = xy(left + u);
    m_aGround[2] = xy(left);
    m_aGround[3] = xy(right);
    m_aGround[4] = xy(groundPoint({-FIXED_ONE, -FIXED_ONE}));
    m_aGround[5] = xy(groundPoint({FIXED_ONE, -FIXED_ONE}));
    m_aGround[6] = m_aGround[0];
    m_aGround[7] = m_aGround[1];

    // Two parts middle row and one part bottom row give the point a third of the way down: y of 0
    // and -3 give -1.
    m_vLeftThird = (m_aGround[2] * FIXED_TWO + m_aGround[4]) / FIXED_THREE;
    m_vRightThird = (m_aGround[3] * FIXED_TWO + m_aGround[5]) / FIXED_THREE;
    m_vFarRight = m_aGround[0];
    m_vFarLeft = m_aGround[1];
    m_vThirdSpan = m_vRightThird - m_vLeftThird;
    m_vFarSpan = m_vFarLeft - m_vFarRight;
    m_fxThirdSpanPerMm = fixedVectorLength(m_vThirdSpan) / m_fxWidthMm;
    m_fxGroundPerMm = perMm;
    m_fxFarSpanPerMm = fixedVectorLength(m_vFarSpan) / m_fxWidthMm;
    const CPFixed pixelsPerMm = m_fxWidth / m_fxWidthMm;
    for (CPFixed& p : m_afxPixelsPerMm) p = pixelsPerMm;
}

// The order matters: eye distance, optional rebase, heading, matrices, then the ground
// measurements that use them. Without `full` the scene keeps its reference, and moves and zooms
// show up in the offset and distance ratio.
void CPView3DImpl::update(int full) {
    m_fxTilt = std::clamp(m_fxTilt, 0, kMaxTilt);
    // The eye distance in kilometres that shows the scale on a screen of this physical height.
    const CPFixed heightMm = m_fxWidthMm / m_fxAspect;
    // About 22.5 degrees in radians, half the 45-degree field of view that `reset` sets.
    const float t = static_cast<float>(std::tan(0.39268749952316284));
    // A height of 100 mm at scale 10000 gives about 0.96 km. The constant is close to 1 / 2524,
    // the figure `scaleForExtent` uses the other way round, so the two have to change together.
    const float d =
        fixedToFloat(heightMm) * static_cast<float>(m_nScale) * std::bit_cast<float>(0x39CFB899u) / (t * 1000.0f);
    // Tilting shortens the eye distance: at 30 degrees k is d / 8 and the distance about 0.992 d,
    // while at 0 it stays d.
    const CPFixed k = fixedFromFloat(d) / fixedFromInt(4) * fixedSin(fixedDegToRad(tilt()));
    const float kf = fixedToFloat(k);
    m_fEyeDistance = static_cast<float>(std::sqrt(std::max(0.0, static_cast<double>(d * d - kf * kf))));
    // The negated test also catches a NaN; later steps divide by this distance.
    if (!(m_fEyeDistance > 0.0f)) m_fEyeDistance = 1.0f;
    m_transform.previousScale = m_nScale;
    if (full) rebase();

    m_fxHeading = wrapDegrees(heading()).word;
    m_fxHeadingTarget = wrapDegrees(CPFixed(m_fxHeadingTarget)).word;
    animateHeading();

    // The ratio is 1 right after a rebase and 2 when the distance has doubled since. Offsets are
    // in reference distances: a move of 1 km with a reference of 2 km gives 0.5.
    m_fxDistanceRatio = fixedFromFloat(m_fEyeDistance / m_fReferenceDistance);
    m_vOffset = {
        fixedFromFloat((m_vTarget.x - m_vReference.x) / m_fReferenceDistance + m_vRemainder.x / m_fEyeDistance),
        fixedFromFloat((m_vTarget.y - m_vReference.y) / m_fReferenceDistance + m_vRemainder.y / m_fEyeDistance),
        fixedFromFloat((m_vTarget.z - m_vReference.z) / m_fReferenceDistance + m_vRemainder.z / m_fEyeDistance)};
    buildViewMatrix();

    m_fxGroundWidth = fixedVector3Length(groundPoint({-FIXED_ONE, FIXED_ZERO}) - groundPoint({FIXED_ONE, FIXED_ZERO}));
    const CPFixed perMm = m_fxGroundWidth / m_fxWidthMm;
    // One screen millimetre to the right, measured as ground on the middle row; `spriteScale`
    // steps along it.
    m_vRight = xyz(m_mHeadingRotation.transformTransposed({perMm, FIXED_ZERO, FIXED_ZERO, FIXED_ONE}));
    m_vUp = xyz(m_mHeadingRotation.transformTransposed({FIXED_ZERO, FIXED_ONE, FIXED_ZERO, FIXED_ONE}));
    m_vUp.normalize();
    const float s = static_cast<float>(m_nScale);
    // The last factor enlarges labels at small scale values: 2 at scale 1000, 1.01 at 10000.
    m_transform.labelScale = (perMm / fixedFromInt(100) * fixedFromFloat(1000000.0f / s / s + 1.0f)).word;
    measureFootprint(perMm);
    m_fxPreviousTilt = tilt();
    // The matrices changed, so the next request has to load them again whatever mode was set.
    m_nMatrixMode = 0;
}

// Intersects the line through the eye and the screen point with the plane z = 0. The direction
// points backwards, so lambda is negative for ground ahead: from height 1 looking straight down,
// (0, 1) gives r = (0, -0.414, 1), lambda -1 and the point (0, 0.414, 0).
CPFixedVector3 CPView3DImpl::groundPoint(const CPFixedVector2& ndc) const {
    // The half field of view is taken from the first view that asks and kept for the process.
    static const CPFixed q = [this] {
        const CPFixed h = fixedDegToRad(m_fxFovY) / FIXED_TWO;
        return -(fixedSin(h) / fixedCos(h));
    }();
    const CPFixedVector3 e = xyz(m_mInverseView.transform({FIXED_ZERO, FIXED_ZERO, FIXED_ZERO, FIXED_ONE}));
    // With w at 0 the translation does not touch the direction, while the eye above takes w = 1 to
    // receive it.
    const CPFixedVector3 r = xyz(m_mInverseView.transform({q * m_fxAspect * ndc.x, q * ndc.y, FIXED_ONE, FIXED_ZERO}));
    // A ray along the ground (the tilt keeps it from happening) would meet it nowhere: it is cut at the far plane.
    if (r.z.word == 0) return e + r * m_fxFar;
    const CPFixed lambda = -e.z / r.z;
    return e + r * lambda;
}

CPFixedVector3 CPView3DImpl::project(const CPFixedVector3& p) const {
    return m_mViewProjection.transform({p.x, p.y, p.z, FIXED_ONE}).project();
}

CPFixedVector2 CPView3DImpl::projectWorld(const CPFixedVector3& p) const { return xy(project(p)); }

// Uses the matrix left by the last successful `setSpriteMatrices`; a culled object leaves it as it
// was.
CPFixedVector2 CPView3DImpl::projectSprite(const CPFixedVector3& p) const {
    return xy(m_mSpriteProjection.transform({p.x, p.y, p.z, FIXED_ONE}).project());
}

// The ground difference is in scene units, and the reference distance turns it into kilometres:
// 0.1 at 2 km moves the target 0.2 km. The picture follows at the next `update`.
void CPView3DImpl::drag(const CPFixedVector2& from, const CPFixedVector2& to) {
    const CPFixedVector3 delta = (groundPoint(to) - groundPoint(from)) * fixedFromFloat(m_fReferenceDistance);
    m_vTarget.x += fixedToFloat(delta.x);
    m_vTarget.y += fixedToFloat(delta.y);
    m_vTarget.z += fixedToFloat(delta.z);
}

std::int32_t CPView3DImpl::sceneToMapX(CPFixed c) const { return device::sceneToMapX(m_transform, c); }
std::int32_t CPView3DImpl::sceneToMapY(CPFixed c) const { return device::sceneToMapY(m_transform, c); }

// Reads the footprint of the last `update`. Points 6 and 7 repeat 0 and 1, so six are enough. The
// box follows the scene axes, so a turned heading makes it larger than the outline.
SPGLMapRect CPView3DImpl::visibleMapRect() const {
    CPFixed minX = m_aGround[0].x, maxX = minX, minY = m_aGround[0].y, maxY = minY;
    for (int i = 1; i < 6; ++i) {
        minX = std::min(minX, m_aGround[i].x);
        maxX = std::max(maxX, m_aGround[i].x);
        minY = std::min(minY, m_aGround[i].y);
        maxY = std::max(maxY, m_aGround[i].y);
    }
    return {sceneToMapX(minX), sceneToMapY(minY), sceneToMapX(maxX), sceneToMapY(maxY)};
}

void CPView3DImpl::setTargetMapPoint(float x, float y, std::int32_t scale) {
    // Thousands of map units times metres per unit are kilometres.
    const float metres = m_transform.metresPerUnit;
    // With 1 metre per unit, x = 400 gives 100 km, which `targetMapPoint` turns back into 400000.
    m_vTarget = {500.0f - x * metres, 500.0f - y * metres, 0.0f};
    if (scale == 0) return;
    // Keeping the old scale lets the next footprint notice the change and renew the horizon.
    m_nPreviousScale = m_nScale;
    m_nScale = limitToLastStep(scale);
}

void CPView3DImpl::targetMapPoint(float* x, float* y) const {
    const float metres = m_transform.metresPerUnit > 0.0f ? m_transform.metresPerUnit : 1.0f;
    if (x) *x = static_cast<float>(base::truncToInt((500.0f - m_vTarget.x) * 1000.0f / metres));
    if (y) *y = static_cast<float>(base::truncToInt((500.0f - m_vTarget.y) * 1000.0f / metres));
}

std::int32_t CPView3DImpl::scaleForExtent(double extent) const {
    // Flat, the screen shows 2 x millimetres x scale / 2524 metres of ground across each side (update's eye
    // distance); the extent is to fill the shorter side.
    const double widthMm = fixedToDouble(m_fxWidthMm);
    const double heightMm = widthMm / std::max(fixedToDouble(m_fxAspect), 1e-3);
    const double sideMm = std::min(widthMm, heightMm);
    if (!(sideMm > 0.0)) return static_cast<std::int32_t>(kLastStep);
    // With a shorter side of 100 mm and 1 metre per unit, an extent of 1000 gives 1000 x 2524 /
    // 200 = 12620.
    const double scale = extent * m_transform.metresPerUnit * 2524.0 / (2.0 * sideMm);
    return std::clamp(base::truncToInt(scale), 1, static_cast<std::int32_t>(kLastStep));
}

std::int32_t CPView3DImpl::scaleStepAtLeast() const {
    for (std::uint32_t step : kScaleSteps)
        if (step >= static_cast<std::uint32_t>(m_nScale)) return static_cast<std::int32_t>(step);
    return static_cast<std::int32_t>(kLastStep);
}

std::int32_t CPView3DImpl::nearestScaleStep() const {
    return static_cast<std::int32_t>(kScaleSteps[nearestIndex(static_cast<std::uint32_t>(m_nScale))]);
}

// Steps from the nearest table entry, not from the scale itself: with steps of 1000, 2000 and
// 5000, a scale of 2400 would go to 1000.
int CPView3DImpl::zoomIn() {
    const std::size_t i = nearestIndex(static_cast<std::uint32_t>(m_nScale));
    if (i == 0) return 0;
    m_nPreviousScale = m_nScale;
    m_nScale = static_cast<std::int32_t>(kScaleSteps[i - 1]);
    return 1;
}

int CPView3DImpl::zoomOut() {
    const std::size_t i = nearestIndex(static_cast<std::uint32_t>(m_nScale));
    // A scale that rounds to the last step already counts as being there, even when it is slightly
    // smaller.
    if (i + 1 >= kStepCount) return 0;
    m_nScale = static_cast<std::int32_t>(kScaleSteps[i + 1]);
    return 1;
}

void CPView3DImpl::setViewport(const CPFixedVector2& size) {
    CPGLContext* gl = CPGLContext::current();
    // An empty or negative size becomes one pixel, because the aspect and the millimetre width are
    // found by division.
    m_fxWidth = size.x.word > 0 ? size.x : FIXED_ONE;
    m_fxHeight = size.y.word > 0 ? size.y : FIXED_ONE;
    m_fxAspect = m_fxWidth / m_fxHeight;
    m_mPerspective.perspective(m_fxFovY, m_fxAspect, m_fxNear, m_fxFar);
    CPFixedMatrix4 flip, down;
    flip.scaling(FIXED_ONE, -FIXED_ONE, FIXED_ONE, FIXED_ONE);
    down.translation(FIXED_ZERO, -m_fxHeight, FIXED_ZERO);
    m_mPixels.ortho(FIXED_ZERO, m_fxWidth, FIXED_ZERO, m_fxHeight, fixedFromInt(-10), fixedFromInt(10));
    // A point is first shifted up by the height and then mirrored, so pixel y = 0 lands on the top
    // edge and y = height on the bottom one.
    m_mPixels *= flip;
    m_mPixels *= down;
    CPFixed density = getScreenDensity();
    // Without a usable density 4 pixels per millimetre are assumed, so 800 pixels count as 200 mm.
    if (density.word <= 0) density = fixedFromInt(4);
    m_transform.pixelsPerMm = density.word;
    m_fxWidthMm = m_fxWidth / density;
    // Without a GL context the sizes are kept for the conversions and the next context.
    if (!gl || !gl->makeCurrent()) return;
    glViewport(0, 0, m_fxWidth.word >> 16, m_fxHeight.word >> 16);
    glMatrixMode(GL_PROJECTION);
    // The perspective and pixel matrices have just changed, so the projection of the mode in force
    // is loaded again.
    loadProjection();
    gl->releaseCurrent();
}

void CPView3DImpl::loadProjection() const {
    // Modes 0 and 3 load nothing: 0 loads at the next request, and the normalised projection does
    // not depend on the viewport.
    switch (m_nMatrixMode) {
    case 1:
        glLoadMatrixx(&m_mPerspective.word(0).word);
        break;
    case 2:
        glLoadMatrixx(&m_mNdc.word(0).word);
        break;
    case 4:
        glLoadMatrixx(&m_mPixels.word(0).word);
        break;
    default:
        break;
    }
}

namespace {

/// Without a GL context (a view that only converts points) nothing is loaded. Matrices go to GL only while a context
/// that was set up is current; a window whose set-up failed draws nothing.
bool glReady() {
    const CPGLContextImpl* gl = CPGLContextImpl::current();
    return gl && gl->isReady();
}

// Leaves GL in model-view mode; a null model view means identity.
void loadMatrices(const CPFixedMatrix4& projection, const CPFixedMatrix4* modelView) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glLoadMatrixx(&projection.word(0).word);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (modelView) glLoadMatrixx(&modelView->word(0).word);
}

}  // namespace

void CPView3DImpl::setWorldMatrices() {
    // Without a ready context the mode stays unchanged, so a later call still loads the matrices.
    if (m_nMatrixMode == 1 || !glReady()) return;
    loadMatrices(m_mPerspective, &m_mView);
    m_nMatrixMode = 1;
}

void CPView3DImpl::setNdcMatrices() {
    if (m_nMatrixMode == 3 || !glReady()) return;
    loadMatrices(m_mNdc, nullptr);
    m_nMatrixMode = 3;
}

void CPView3DImpl::setPixelMatrices() {
    if (m_nMatrixMode == 4 || !glReady()) return;
    loadMatrices(m_mPixels, nullptr);
    m_nMatrixMode = 4;
}

// An object never grows beyond its nominal size but shrinks with distance.
CPFixed CPView3DImpl::spriteScale(const CPFixedVector3& anchor, std::int32_t size, CPFixed& aspect) const {
    aspect = m_fxAspect;
    const CPFixed g = fixedFromFloat(static_cast<float>(size) / fixedToFloat(m_fxWidthMm) * 0.016f);
    // Size 300 on a 200 mm screen has a nominal scale of 0.024. The same 3 mm of ground projects
    // to 0.03 on the middle row, so 0.024 wins; at twice the distance it projects to 0.015, which
    // is used.
    const CPFixedVector3 side = anchor + m_vRight * fixedFromInt(size) / fixedFromInt(100);
    return std::min(g, (project(side) - project(anchor)).x);
}

int CPView3DImpl::setSpriteMatrices(const SPGLLabelInfo& d) {
    const CPFixedVector3& anchor = d.position;
    const CPFixedVector3& direction = d.direction;
    // The nominal size is read from `worldAnchored`, in hundredths of a millimetre as
    // `spriteScale` uses it.
    const std::int32_t size = d.worldAnchored;
    const bool pinnedText = d.kind == 3 && d.pinned;
    CPFixedVector3 n = project(anchor);
    if (pinnedText) {
        // Pinned text ignores its anchor and sits at the horizontal centre, at y of about -0.9.
        n = {FIXED_ZERO, CPFixed(-58982), FIXED_ZERO};
    } else if (m_bNavigationView && n.y.word <= -49153) {
        return 0;
    }
    // Labels keep about 0.1 below the horizon: with the horizon at 1, y = 0.95 is culled and 0.85
    // stays.
    if (m_fxHorizonY < (n.y + CPFixed(6553)).word || n.y < -FIXED_ONE || n.x < -FIXED_ONE || n.x > FIXED_ONE) return 0;
    CPFixed aspect;
    const CPFixed g = pinnedText ? fixedFromFloat(static_cast<float>(size) / fixedToFloat(m_fxWidthMm) * 0.016f)
                                 : spriteScale(anchor, size, aspect);
    m_mSprite.setIdentity();
    m_mSprite.at(0, 0) = g;
    // A normalised unit covers fewer pixels in y than in x on a wide screen; the aspect evens this
    // out so that objects keep their proportions.
    m_mSprite.at(1, 1) = g * m_fxAspect;
    m_mSprite.at(0, 3) = n.x;
    m_mSprite.at(1, 3) = n.y;
    if (!direction.isZero()) {
        // The direction folded into -90 to 90 degrees, so that text never reads upside down.
        const CPFixedVector3 m = project(anchor + direction);
        CPFixedVector2 w{(m.x - n.x) * m_fxAspect, m.y - n.y};
        w.normalize();
        const CPFixed a = fixedAngleBetween(w, {FIXED_ZERO, FIXED_ONE});
        // A direction and its opposite give the same turn: up-right and down-left both give 45
        // degrees, left and right both 0.
        const CPFixed r = w.x > FIXED_ZERO ? FIXED_HALF_PI - a : a - FIXED_HALF_PI;
        const CPFixed limit = FIXED_PI / fixedFromInt(6);
        if (m_bNavigationView && (r > limit || r < -limit)) return 0;
        CPFixedMatrix4 turn;
        turn.axisRotation('z', r);
        // Multiplied last, the turn acts before the scaling, in square units, so the object is not
        // skewed.
        m_mSprite *= turn;
    }
    // Built before the GL check, so `projectSprite` also works without a context.
    m_mSpriteProjection = m_mNdc;
    m_mSpriteProjection *= m_mSprite;
    if (!glReady()) return 1;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixx(&m_mSprite.word(0).word);
    // The projection is the same for all sprites, so it is loaded only on entering mode 2, while
    // the model view is loaded for each one.
    if (m_nMatrixMode != 2) {
        m_nMatrixMode = 2;
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixx(&m_mNdc.word(0).word);
        glMatrixMode(GL_MODELVIEW);
    }
    return 1;
}

}  // namespace device
