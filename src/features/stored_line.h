#pragma once

// The point operations of a line feature read in place. The storage bases
// count points in 32-bit unsigned numbers; the line interface hands the
// count out as an int. The regular and compact bases read the line block of
// the record itself; a K3 line base is given the packed block, which is the
// record unless the family keeps it elsewhere.

#include "data/kvdf_compact_implementation.h"
#include "features/stored_feature.h"

#include <cstdint>
#include <type_traits>

namespace features {

template <class Line, class Interface>
class CPStoredLine : public CPStoredFeature<Line, Interface> {
public:
    HRESULT getPointCount(int* count) override {
        std::uint32_t n = 0;
        HRESULT hr;
        if constexpr (kFromBlock) {
            hr = Line::getPointCount(lineBlock(), &n);
        } else {
            hr = Line::getPointCount(&n);
        }
        *count = static_cast<int>(n);
        return hr;
    }
    HRESULT copyPoints(geometry::CPPOINT* buffer, int* count, bool reverse) override {
        std::uint32_t n = 0;
        HRESULT hr;
        if constexpr (kFromBlock) {
            hr = Line::copyPoints(lineBlock(), buffer, &n, reverse);
        } else {
            hr = Line::copyPoints(buffer, &n, reverse);
        }
        *count = static_cast<int>(n);
        return hr;
    }
    HRESULT getPoints(geometry::CPPOINT* buffer, const geometry::CPPOINT** points, int* count) override {
        std::uint32_t n = 0;
        HRESULT hr;
        if constexpr (kFromBlock) {
            hr = Line::getPoints(lineBlock(), buffer, points, &n);
        } else {
            hr = Line::getPoints(buffer, points, &n);
        }
        *count = static_cast<int>(n);
        return hr;
    }

protected:
    /// The packed line block of a K3 record; null when it cannot be had.
    virtual const std::uint8_t* lineBlock() { return this->getRecord(); }

private:
    static constexpr bool kFromBlock = std::is_base_of_v<data::CPK3LineImpl, Line>;
};

}  // namespace features
