#pragma once

// Convolution filters over the bytes of an image, channel by channel: a square integer kernel in one pass or in two
// (its middle row, then its middle column), and a one-dimensional float kernel run horizontally and then
// vertically. Samples beyond an edge are mirrored by the absolute remainder of the row or column length.

#include "device/renderer/gl_image.h"

#include <cstdint>
#include <vector>

namespace device {

/// Bytes per pixel and the number of bytes that form one pixel's channels, by image type; 0 outside 1 to 13.
std::int32_t filterBytesPerPixel(std::int32_t type);
std::int32_t filterChannelStep(std::int32_t type);

class CPGLImageFilter {
public:
    CPGLImageFilter() = default;
    virtual ~CPGLImageFilter() = default;
    /// 1 when filtered into `destination` (the source may be the destination).
    virtual int apply(CPGLImage* source, CPGLImage* destination, std::uint32_t channelMask);
    /// Middle row, then middle column; the result goes back into the source.
    virtual int applyTwoPass(CPGLImage* source, CPGLImage* destination, std::uint32_t channelMask);
    /// Odd sizes above 2 only; others are ignored.
    virtual void setKernel(const std::int32_t* values, std::int32_t size);
    virtual void setDivisor(std::int32_t divisor) { m_nDivisor = divisor < 0 ? 0 : divisor; }
    virtual bool supportsType(std::int32_t type) const { return type >= 2 && type <= 8; }

    const std::vector<std::int32_t>& kernel() const { return m_kernel; }
    std::int32_t kernelSize() const { return m_nSize; }
    std::int32_t divisor() const { return m_nDivisor; }

protected:
    bool acceptsPair(const CPGLImage* source, const CPGLImage* destination) const;

    std::vector<std::int32_t> m_kernel;
    std::int32_t m_nSize = 0;
    std::int32_t m_nDivisor = 0;
};

class CPGLSeparableFilter : public CPGLImageFilter {
public:
    /// The float kernel, horizontally and then vertically, back into the source: 1 when filtered.
    int apply(CPGLImage* source, CPGLImage* destination, std::uint32_t channelMask) override;
    void setKernel(const std::int32_t* values, std::int32_t size) override { CPGLImageFilter::setKernel(values, size); }
    void setKernel(const float* values, std::int32_t length);
    const std::vector<float>& kernel1d() const { return m_kernel1d; }

private:
    std::vector<float> m_kernel1d;
};

struct SPGaussianKernel {
    std::vector<float> weights;
    std::int32_t count() const { return static_cast<std::int32_t>(weights.size()); }
};
SPGaussianKernel makeGaussianKernel(float sigma);

}  // namespace device
