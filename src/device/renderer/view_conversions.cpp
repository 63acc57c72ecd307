/*
 * Moves a plan view between its fixed distance steps and converts map points, extents and window
 * points into the forms the camera uses. Stepping and rounding share one nearest-step search that
 * starts from the current camera distance, and a change of scale keeps the old one in
 * m_nPreviousScale. The two window conversions are inverses and flip the vertical axis.
 */
#include "device/renderer/scene.h"

#include <algorithm>

namespace device {

namespace {

/// The first step (up to the last but one) whose midpoint with the next is not below the distance, else the last.
std::size_t nearestIndex(std::uint32_t distance) {
    constexpr std::size_t last = std::size(CPGLPlanView::kScaleSteps) - 1;
    for (std::size_t i = 0; i < last; ++i) {
        const std::uint32_t mid = (CPGLPlanView::kScaleSteps[i] + CPGLPlanView::kScaleSteps[i + 1]) >> 1;
        // Steps of 1000 and 2000 meet at 1500, and the tie goes to the lower one: 1500 picks 1000.
        if (distance <= mid) return i;
    }
    return last;
}

}  // namespace

std::uint32_t CPGLPlanView::nearestDistanceStep() const { return kScaleSteps[nearestIndex(getCameraDistance())]; }

int CPGLPlanView::zoomInStep() {
    const std::size_t i = nearestIndex(getCameraDistance());
    if (i == 0) return 0;
    m_nPreviousScale = m_nScale;
    m_nScale = static_cast<std::int32_t>(kScaleSteps[i - 1]);
    return 1;
}

int CPGLPlanView::zoomOutStep() {
    const std::size_t i = nearestIndex(getCameraDistance());
    if (i + 1 >= std::size(kScaleSteps)) return 0;
    m_nPreviousScale = m_nScale;
    m_nScale = static_cast<std::int32_t>(kScaleSteps[i + 1]);
    return 1;
}

std::uint32_t CPGLPlanView::distanceStepNotBelow() const {
    for (std::uint32_t step : kScaleSteps)
        if (step >= getCameraDistance()) return step;
    return kScaleSteps[std::size(kScaleSteps) - 1];
}

std::int32_t CPGLPlanView::scaleForExtent(std::int32_t n) const {
    std::int32_t m = m_fxExtent.word >> 16;
    if (m_fxAspect.word != 0) m = std::min(m, (m_fxExtent / m_fxAspect).word >> 16);
    m = std::max(m, 1);
    // The quotient is cut to whole metres before the factor 1200: with one metre per unit, n =
    // 6000 over m = 300 gives 20 and returns 24000.
    auto d = static_cast<std::int64_t>(static_cast<double>(m_transform.metresPerUnit) * n / m);
    d = std::max<std::int64_t>(d, 1);
    return static_cast<std::int32_t>(std::min<std::int64_t>(d * 1200, INT32_MAX));
}

void CPGLPlanView::setCentreAndDistance(float cx, float cy, std::uint32_t distance) {
    const float scale = m_transform.metresPerUnit;
    m_vTarget[0] = 500.0f - cx * scale * 0.001f;
    m_vTarget[1] = 500.0f - cy * scale * 0.001f;
    m_vTarget[2] = 0.0f;
    // A distance of zero moves the centre and keeps both scales.
    if (distance == 0) return;
    m_nPreviousScale = m_nScale;
    m_nScale = static_cast<std::int32_t>(std::min<std::uint32_t>(distance, kScaleSteps[std::size(kScaleSteps) - 1]));
}

CPFixedVector2 CPGLPlanView::ndcToWindow(const CPFixedVector2& p) const {
    const CPFixed halfW = m_fxWidth / FIXED_TWO, halfH = m_fxHeight / FIXED_TWO;
    return {halfW * (p.x + FIXED_ONE), m_fxHeight - halfH * (p.y + FIXED_ONE)};
}

CPFixedVector2 CPGLPlanView::windowToNdc(CPFixed x, CPFixed y) const {
    const CPFixed halfW = m_fxWidth / FIXED_TWO, halfH = m_fxHeight / FIXED_TWO;
    // A viewport without size would divide by zero, so it maps to the centre. With width 400, x =
    // 300 becomes 300 / 200 - 1 = 0.5.
    if (halfW.word == 0 || halfH.word == 0) return {FIXED_ZERO, FIXED_ZERO};
    return {x / halfW - FIXED_ONE, (m_fxHeight - y) / halfH - FIXED_ONE};
}

}  // namespace device
