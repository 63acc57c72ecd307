/*
 * Convolves the bytes of an image with a kernel, channel by channel, for the channels chosen by
 * the caller's mask. A kernel has to be set first; each filter then checks the image pair, derives
 * the row layout from the image type and walks the rows byte by byte. The one-pass integer filter
 * writes to the destination, while the two-pass and float variants work inside the source and use
 * the destination only for the check. makeGaussianKernel produces weights in the form the float
 * variant takes.
 */
#include "device/renderer/image_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace device {

namespace {

/// A sample position beyond the edge, mirrored by the absolute remainder: -1 reads 1.
std::int64_t wrapIndex(std::int64_t i, std::int64_t length) { return length > 0 ? std::llabs(i % length) : 0; }

// Bit n of the mask stands for channel n, the remainder of the byte position: with step 3, byte 7
// is channel 1 and needs mask bit 1. Step 0 selects nothing and avoids a division by zero.
bool selected(std::uint32_t mask, std::int32_t byteInRow, std::int32_t step) {
    return step > 0 && (mask >> (byteInRow % step) & 1u) != 0;
}

// Layout without padding: the filters find row y at y * rowBytes, so the pixel rows have to be
// packed tightly.
struct Plane {
    std::int32_t rowBytes, height, step;
};

Plane planeOf(const CPGLImage& image) {
    return {filterBytesPerPixel(image.m_nType) * image.m_nWidth, image.m_nHeight, filterChannelStep(image.m_nType)};
}

}  // namespace

std::int32_t filterBytesPerPixel(std::int32_t type) {
    switch (type) {
    case 2:
    case 4:
        return 1;
    case 5:
    case 6:
        return 3;
    case 7:
    case 8:
    case 10:
        return 4;
    case 12:
        return 6;
    case 13:
        return 8;
    default:
        return type >= 1 && type <= 13 ? 2 : 0;
    }
}

// For types 2, 3 and 5 to 8 the step equals the bytes per pixel, so x + step is the same channel
// of the next pixel. Elsewhere it can differ: type 12 has 6 bytes but step 3.
std::int32_t filterChannelStep(std::int32_t type) {
    switch (type) {
    case 2:
    case 9:
        return 1;
    case 3:
    case 10:
        return 2;
    case 4:
    case 11:
        return 0;
    case 5:
    case 6:
    case 12:
        return 3;
    default:
        return type >= 1 && type <= 13 ? 4 : 0;
    }
}

// Takes size * size values row by row. The size must be odd to have a middle cell; a refused call
// keeps the former kernel.
void CPGLImageFilter::setKernel(const std::int32_t* values, std::int32_t size) {
    if (!values || size <= 2 || size % 2 == 0) return;
    m_kernel.assign(values, values + static_cast<std::ptrdiff_t>(size) * size);
    m_nSize = size;
}

bool CPGLImageFilter::acceptsPair(const CPGLImage* source, const CPGLImage* destination) const {
    return source && destination && source->m_pPixels && destination->m_pPixels &&
           source->m_nType == destination->m_nType && source->m_nWidth == destination->m_nWidth &&
           source->m_nHeight == destination->m_nHeight && supportsType(source->m_nType);
}

// Filters into a copy and stores it at the end, so source and destination can share pixels without
// reading values already filtered. Type 4 passes the pair check but has step 0: the call returns 1
// and writes nothing.
int CPGLImageFilter::apply(CPGLImage* source, CPGLImage* destination, std::uint32_t channelMask) {
    if (!acceptsPair(source, destination) || m_nSize == 0) return 0;
    const Plane p = planeOf(*source);
    if (p.step == 0) return 1;
    const std::int32_t half = (m_nSize - 1) / 2;
    const std::uint8_t* in = source->m_pPixels;
    std::vector<std::uint8_t> out(in, in + static_cast<std::size_t>(p.rowBytes) * p.height);
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.rowBytes; ++x) {
            if (!selected(channelMask, x, p.step)) continue;
            std::int64_t h = 0;
            for (std::int32_t k = 0; k < m_nSize; ++k) {
                const std::int64_t row = wrapIndex(y + k - half, p.height);
                for (std::int32_t m = 0; m < m_nSize; ++m) {
                    const std::int32_t weight = m_kernel[static_cast<std::size_t>(k * m_nSize + m)];
                    if (weight == 0) continue;
                    const std::int64_t col = wrapIndex(x + static_cast<std::int64_t>(p.step) * (m - half), p.rowBytes);
                    h += std::int64_t{weight} * in[row * p.rowBytes + col];
                }
            }
            // Divisor 0 leaves the sum as it is. With nine weights of 1 and divisor 9, a flat area
            // of 90 sums to 810 and stays 90.
            if (m_nDivisor) h /= m_nDivisor;
            out[static_cast<std::size_t>(y) * p.rowBytes + x] = static_cast<std::uint8_t>(h < 0 ? 0 : h & 0xFF);
        }
    std::memcpy(destination->m_pPixels, out.data(), out.size());
    return 1;
}

// Suits kernels that are the product of one column and one row. Both passes divide by the divisor,
// so it has to fit a single row or column: 1 2 1 in both with divisor 4 keeps a flat 100 at 100.
int CPGLImageFilter::applyTwoPass(CPGLImage* source, CPGLImage* destination, std::uint32_t channelMask) {
    if (!acceptsPair(source, destination) || m_nSize == 0) return 0;
    const Plane p = planeOf(*source);
    if (p.step == 0) return 1;
    const std::int32_t half = (m_nSize - 1) / 2;
    const std::int32_t* row = &m_kernel[static_cast<std::size_t>(half * m_nSize)];
    std::uint8_t* image = source->m_pPixels;
    const std::size_t total = static_cast<std::size_t>(p.rowBytes) * p.height;
    // Row sums stay signed and unclamped in 64 bits, so negative or large values still count in
    // the column pass.
    std::vector<std::int64_t> pass(total);
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.rowBytes; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * p.rowBytes + x;
            if (!selected(channelMask, x, p.step)) {
                pass[at] = image[at];
                continue;
            }
            std::int64_t h = 0;
            for (std::int32_t m = 0; m < m_nSize; ++m)
                h += std::int64_t{row[m]} *
                     image[static_cast<std::size_t>(y) * p.rowBytes +
                           wrapIndex(x + static_cast<std::int64_t>(p.step) * (m - half), p.rowBytes)];
            pass[at] = m_nDivisor ? h / m_nDivisor : h;
        }
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.rowBytes; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * p.rowBytes + x;
            if (!selected(channelMask, x, p.step)) {
                image[at] = static_cast<std::uint8_t>(pass[at]);
                continue;
            }
            std::int64_t h = 0;
            for (std::int32_t k = 0; k < m_nSize; ++k)
                h += std::int64_t{m_kernel[static_cast<std::size_t>(k * m_nSize + half)]} *
                     pass[static_cast<std::size_t>(wrapIndex(y + k - half, p.height)) * p.rowBytes + x];
            if (m_nDivisor) h /= m_nDivisor;
            image[at] = static_cast<std::uint8_t>(h < 0 ? 0 : h & 0xFF);
        }
    return 1;
}

void CPGLSeparableFilter::setKernel(const float* values, std::int32_t length) {
    if (!values || length <= 2 || length % 2 == 0) return;
    m_kernel1d.assign(values, values + length);
}

// No divisor is applied here, so the weights should add up to about 1 to keep the brightness.
int CPGLSeparableFilter::apply(CPGLImage* source, CPGLImage* destination, std::uint32_t channelMask) {
    if (!acceptsPair(source, destination) || m_kernel1d.empty()) return 0;
    const Plane p = planeOf(*source);
    if (p.step == 0) return 1;
    const auto length = static_cast<std::int32_t>(m_kernel1d.size());
    const std::int32_t half = (length - 1) / 2;
    std::uint8_t* image = source->m_pPixels;
    const std::size_t total = static_cast<std::size_t>(p.rowBytes) * p.height;
    std::vector<float> pass(total);
    constexpr float kByte = 1.0f / 255.0f;
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.rowBytes; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * p.rowBytes + x;
            if (!selected(channelMask, x, p.step)) {
                pass[at] = image[at] * kByte;
                continue;
            }
            float h = 0.0f;
            for (std::int32_t m = 0; m < length; ++m)
                h += m_kernel1d[static_cast<std::size_t>(m)] *
                     (image[static_cast<std::size_t>(y) * p.rowBytes +
                            wrapIndex(x + static_cast<std::int64_t>(p.step) * (m - half), p.rowBytes)] *
                      kByte);
            // Clamped between the passes too, unlike the integer version, so a negative row sum is
            // lost before the columns are summed.
            pass[at] = std::clamp(h, 0.0f, 1.0f);
        }
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.rowBytes; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * p.rowBytes + x;
            float h = pass[at];
            if (selected(channelMask, x, p.step)) {
                h = 0.0f;
                for (std::int32_t k = 0; k < length; ++k)
                    h += m_kernel1d[static_cast<std::size_t>(k)] *
                         pass[static_cast<std::size_t>(wrapIndex(y + k - half, p.height)) * p.rowBytes + x];
                h = std::clamp(h, 0.0f, 1.0f);
            }
            image[at] = static_cast<std::uint8_t>(h * 255.0f);
        }
    return 1;
}

// Samples the bell curve outwards from the centre and mirrors one side. For sigma 1 the sum runs
// 0.399, 0.883, 0.991, 0.9997, which gives three side weights, seven in all. They are not rescaled
// to 1. Sigma 0.4 gives a single weight, which the float setKernel ignores.
SPGaussianKernel makeGaussianKernel(float sigma) {
    if (sigma < 0.0f) sigma = 1.0f;
    const float w0 = 1.0f / (std::sqrt(2.0f * 3.14159265f) * sigma);
    std::vector<float> sides;
    float sum = w0;
    // Each side weight counts twice in the sum. The limit of 54 keeps wide curves to 109 weights.
    while (sum < 0.997f && sides.size() < 54) {
        const auto i = static_cast<float>(sides.size() + 1);
        const float w = w0 * std::exp(-(i * i) / (2.0f * sigma * sigma));
        sides.push_back(w);
        sum += 2.0f * w;
    }
    SPGaussianKernel kernel;
    kernel.weights.assign(sides.rbegin(), sides.rend());
    kernel.weights.push_back(w0);
    kernel.weights.insert(kernel.weights.end(), sides.begin(), sides.end());
    return kernel;
}

}  // namespace device
