#pragma once

// Images of the renderer's textures: pixels of one of thirteen types with their GL upload formats, palette
// expansion, a test pattern, and the BMP codec through which texture files are read and written.

#include "device/renderer/gles_api.h"

#include <cstdint>
#include <filesystem>

namespace device {

/// Pixel types.
enum : std::int32_t {
    kImagePacked16 = 1,
    kImageLuminance = 2,
    kImageLuminanceAlpha = 3,
    kImagePalette8 = 4,
    kImageRgb = 5,
    kImageThreeBytes = 6,
    kImageRgba = 7,
    kImageFourBytes = 8,
    kImageLuminance16 = 9,
    kImageLuminanceAlpha16 = 10,
    kImagePalette16 = 11,
    kImageRgb16 = 12,
    kImageRgba16 = 13,
};

/// Bytes per pixel of a type; 0 outside 1 to 13.
std::int32_t imageBytesPerPixel(std::int32_t type);
/// The GL format of a type, or 0 for types that cannot be uploaded.
GLenum glFormatForImageType(std::int32_t type);
/// GL_UNSIGNED_BYTE or GL_UNSIGNED_SHORT for uploadable types, else 0.
GLenum glComponentTypeForImageType(std::int32_t type);

class CPGLImage {
public:
    CPGLImage() = default;
    CPGLImage(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t type, std::int32_t count);
    CPGLImage(const CPGLImage& other);
    CPGLImage& operator=(const CPGLImage&) = delete;
    virtual ~CPGLImage();

    /// Releases the old buffers; null for a size below 1 or type 0. Pixels are left uninitialised.
    std::uint8_t* create(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t type,
                         std::int32_t count);
    int copyFrom(const CPGLImage* other);
    void release();
    /// Palette types become direct colour (with or without alpha); others are left alone.
    void expandPalette(bool withAlpha);
    /// 128 x 128 luminance squares of 16 pixels.
    void makeCheckerboard();

    std::uint8_t* pixels() const { return m_pPixels; }
    std::uint8_t* palette() const { return m_pPalette; }
    /// Image n (1 <= n <= count), or null.
    std::uint8_t* imageAt(std::int32_t n) const;
    std::size_t imageBytes() const;
    bool isOneDimensional() const { return m_nHeight == 1 && m_nDepth == 1; }
    bool isTwoDimensional() const { return m_nHeight > 1 && m_nDepth == 1; }
    bool isThreeDimensional() const { return m_nWidth > 1 && m_nHeight > 1 && m_nDepth > 1; }

    std::int32_t m_nWidth = 0;
    std::int32_t m_nHeight = 0;
    std::int32_t m_nDepth = 0;
    std::int32_t m_nCount = 0;
    std::int32_t m_nType = 0;
    std::uint8_t* m_pPixels = nullptr;
    std::uint8_t* m_pPalette = nullptr;
};

class CPGLImageCodec {
public:
    virtual ~CPGLImageCodec() = default;
    virtual int read(const char16_t* path, CPGLImage* image) = 0;
    virtual CPGLImage* load(const char16_t* path) = 0;
    virtual int write(const char16_t* path, const CPGLImage* image) = 0;
};

/// BMP files of 4, 8, 24 and 32 bits per pixel. Magenta is the colour key of transparency.
class CPGLBmpCodec : public CPGLImageCodec {
public:
    int read(const char16_t* path, CPGLImage* image) override;
    CPGLImage* load(const char16_t* path) override;
    /// Luminance-alpha images as 8-bit grey, RGBA as 24 bits; other types answer 0.
    int write(const char16_t* path, const CPGLImage* image) override;
};

}  // namespace device
