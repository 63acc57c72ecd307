/*
 * Implements reference systems and the converter between two that differ only in unit. The convert
 * methods all pass through scale, so they truncate and saturate alike, and they always return
 * S_OK.
 */
#include "base/coords/spatial_reference.h"

#include <cmath>

namespace base {

CPSpatialReferenceSystem::CPSpatialReferenceSystem(double unitSize, CPCoordConverter* converter, bool ownsConverter)
    : converter_(converter), ownsConverter_(ownsConverter), unitSize_(unitSize) {}

CPSpatialReferenceSystem::~CPSpatialReferenceSystem() {
    // A converter that is not owned must be kept alive by its owner for as long as this system
    // uses it.
    if (ownsConverter_) delete converter_;
}

std::int32_t CPScaleOnlySpatialConverter::scale(double v) const {
    const double t = std::trunc(v * factor_);
    if (!(t == t)) return 0;
    if (t >= 2147483647.0) return 2147483647;
    if (t <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(t);
}

HRESULT CPScaleOnlySpatialConverter::convert(double x, double y, double& outX, double& outY) const {
    // The outputs are doubles but hold whole numbers within the 32-bit range.
    outX = scale(x);
    outY = scale(y);
    return S_OK;
}

HRESULT CPScaleOnlySpatialConverter::convertPoints(const SPIntPoint* points, SPIntPoint* out,
                                                   std::uint32_t count) const {
    for (std::uint32_t i = 0; i < count; ++i) out[i] = SPIntPoint(scale(points[i].x), scale(points[i].y));
    return S_OK;
}

HRESULT CPScaleOnlySpatialConverter::convertInt(std::int32_t x, std::int32_t y, std::int32_t& outX,
                                                std::int32_t& outY) const {
    outX = scale(x);
    outY = scale(y);
    return S_OK;
}

// Reads both unit sizes once and keeps neither system. Units of 1 and 4 give a factor of 0.25, so
// a coordinate of 7 becomes 1.
CPSmartPtr<CPSpatialConverter> createScaleOnlyConverter(const CPSmartPtr<CPSpatialReferenceSystem>& source,
                                                        const CPSmartPtr<CPSpatialReferenceSystem>& target) {
    return CPSmartPtr<CPSpatialConverter>(
        new CPScaleOnlySpatialConverter(source->getUnitSize() / target->getUnitSize()));
}

}  // namespace base
