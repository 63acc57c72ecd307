#pragma once

#include <cstdint>
#include <memory>

#include "base/containers/ids.h"
#include "base/containers/ref_count.h"
#include "base/coords/coord_converter.h"
#include "base/result.h"

namespace base {

/// The coordinate system of a data set: the size of its unit and, optionally, the converter of its grid.
class CPSpatialReferenceSystem : public CPRefCount {
public:
    /// With `ownsConverter` the system deletes the converter when it goes.
    CPSpatialReferenceSystem(double unitSize, CPCoordConverter* converter, bool ownsConverter);
    ~CPSpatialReferenceSystem() override;
    CPSpatialReferenceSystem(const CPSpatialReferenceSystem&) = delete;
    CPSpatialReferenceSystem& operator=(const CPSpatialReferenceSystem&) = delete;

    double getUnitSize() const { return unitSize_; }
    CPCoordConverter* getConverter() const { return converter_; }
    bool ownsConverter() const { return ownsConverter_; }

private:
    CPCoordConverter* converter_;
    bool ownsConverter_;
    double unitSize_;
};

/// Converts coordinates from one reference system to another.
class CPSpatialConverter : public CPRefCount {
public:
    ~CPSpatialConverter() override = default;
    [[nodiscard]] virtual HRESULT convert(double x, double y, double& outX, double& outY) const = 0;
    [[nodiscard]] virtual HRESULT convertPoints(const SPIntPoint* points, SPIntPoint* out,
                                                std::uint32_t count) const = 0;
    [[nodiscard]] virtual HRESULT convertInt(std::int32_t x, std::int32_t y, std::int32_t& outX,
                                             std::int32_t& outY) const = 0;
};

/// Converts between two systems that differ only in their unit: each coordinate is multiplied by the ratio of the
/// unit sizes and truncated toward zero to a 32-bit integer (saturating).
class CPScaleOnlySpatialConverter : public CPSpatialConverter {
public:
    explicit CPScaleOnlySpatialConverter(double factor) : factor_(factor) {}
    double getFactor() const { return factor_; }

    [[nodiscard]] HRESULT convert(double x, double y, double& outX, double& outY) const override;
    [[nodiscard]] HRESULT convertPoints(const SPIntPoint* points, SPIntPoint* out, std::uint32_t count) const override;
    [[nodiscard]] HRESULT convertInt(std::int32_t x, std::int32_t y, std::int32_t& outX,
                                     std::int32_t& outY) const override;

private:
    std::int32_t scale(double v) const;
    double factor_;
};

/// A converter whose factor is the source's unit size divided by the target's.
CPSmartPtr<CPSpatialConverter> createScaleOnlyConverter(const CPSmartPtr<CPSpatialReferenceSystem>& source,
                                                        const CPSmartPtr<CPSpatialReferenceSystem>& target);

}  // namespace base
