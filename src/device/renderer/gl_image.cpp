/*
 * Stores images as heap buffers with an optional palette, maps pixel types to byte sizes and GL
 * enums, and converts images to and from BMP files. New pixel storage comes from `create`, which
 * the copy, the test pattern and the BMP reader all go through, so old buffers are released and
 * sizes checked in one place; palette expansion instead swaps in its own buffer. The BMP reader
 * loads a whole file into memory, checks it and decodes into the buffer `create` returned. The
 * writer builds the complete file in memory before it opens the target.
 */
#include "device/renderer/gl_image.h"

#include "platform/os/path.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace device {

// Entry 0 only fills the slot, as types start at 1. `create` relies on the 0 answer to refuse an
// unknown type.
std::int32_t imageBytesPerPixel(std::int32_t type) {
    static constexpr std::int32_t kBytes[14] = {0, 2, 1, 2, 1, 3, 3, 4, 4, 2, 4, 2, 6, 8};
    return type >= 1 && type <= 13 ? kBytes[type] : 0;
}

// Palette types answer 0 here, so such an image has no upload format until `expandPalette` has
// changed its type.
GLenum glFormatForImageType(std::int32_t type) {
    switch (type) {
    case 2:
    case 9:
        return GL_LUMINANCE;
    case 3:
    case 10:
        return GL_LUMINANCE_ALPHA;
    case 5:
    case 12:
        return GL_RGB;
    case 7:
    case 13:
        return GL_RGBA;
    default:
        return 0;
    }
}

GLenum glComponentTypeForImageType(std::int32_t type) {
    // This test must come first: type 11 is also above 9, but it holds palette indices and has no
    // component type.
    if (!glFormatForImageType(type)) return 0;
    return type >= 9 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
}

CPGLImage::CPGLImage(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t type,
                     std::int32_t count) {
    create(width, height, depth, type, count);
}

// A constructor cannot report failure, so if the copy's allocation fails the new image is simply
// empty, with null pixels.
CPGLImage::CPGLImage(const CPGLImage& other) { copyFrom(&other); }

CPGLImage::~CPGLImage() { release(); }

std::size_t CPGLImage::imageBytes() const {
    return static_cast<std::size_t>(m_nWidth) * m_nHeight * m_nDepth * imageBytesPerPixel(m_nType);
}

// The fields are set only after every allocation has succeeded, so a failure leaves an empty image
// and never sizes without a buffer. The image keeps ownership of the returned pointer, which is
// valid until the next `create`, `release` or palette expansion. A new palette is as uninitialised
// as the pixels.
std::uint8_t* CPGLImage::create(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t type,
                                std::int32_t count) {
    release();
    if (width < 1 || height < 1 || depth < 1 || count < 1 || imageBytesPerPixel(type) == 0) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(width) * height * depth * count * imageBytesPerPixel(type);
    m_pPixels = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (!m_pPixels) return nullptr;
    if (type == kImagePalette8 || type == kImagePalette16) {
        // Palette entries take four bytes: 256 of them make 1024 bytes, 65536 make 0x40000.
        m_pPalette = static_cast<std::uint8_t*>(std::malloc(type == kImagePalette8 ? 1024 : 0x40000));
        if (!m_pPalette) {
            release();
            return nullptr;
        }
    }
    m_nWidth = width;
    m_nHeight = height;
    m_nDepth = depth;
    m_nType = type;
    m_nCount = count;
    return m_pPixels;
}

// An empty source counts as success and empties this image. A null source leaves it untouched, but
// a failed allocation leaves it empty, since the old buffers are released first.
int CPGLImage::copyFrom(const CPGLImage* other) {
    if (!other) return 0;
    // Without this test, `release` would free the very pixels that are about to be copied.
    if (other == this) return 1;
    release();
    if (!other->m_pPixels) return 1;
    if (!create(other->m_nWidth, other->m_nHeight, other->m_nDepth, other->m_nType, other->m_nCount)) return 0;
    std::memcpy(m_pPixels, other->m_pPixels, imageBytes() * m_nCount);
    if (m_pPalette && other->m_pPalette)
        std::memcpy(m_pPalette, other->m_pPalette, m_nType == kImagePalette8 ? 1024 : 0x40000);
    return 1;
}

void CPGLImage::release() {
    std::free(m_pPixels);
    std::free(m_pPalette);
    m_pPixels = m_pPalette = nullptr;
    m_nWidth = m_nHeight = m_nDepth = m_nCount = m_nType = 0;
}

std::uint8_t* CPGLImage::imageAt(std::int32_t n) const {
    if (!m_pPixels || n < 1 || n > m_nCount) return nullptr;
    // Images lie back to back and n counts from 1: for 64 x 64 RGBA, image 3 starts at 16384 * 2 =
    // 32768.
    return m_pPixels + imageBytes() * static_cast<std::size_t>(n - 1);
}

// Converts every layer of every image in the buffer at once. If the allocation fails, the image
// keeps its palette type and data, so callers can tell from `m_nType` whether it worked.
void CPGLImage::expandPalette(bool withAlpha) {
    if (m_nType != kImagePalette8 && m_nType != kImagePalette16) return;
    const bool wide = m_nType == kImagePalette16;
    const std::int32_t channels = withAlpha ? 4 : 3;
    const std::size_t pixels = static_cast<std::size_t>(m_nWidth) * m_nHeight * m_nDepth * m_nCount;
    const std::size_t outBytes = pixels * channels * (wide ? 2 : 1);
    auto* out = static_cast<std::uint8_t*>(std::malloc(outBytes));
    if (!out) return;
    for (std::size_t i = 0; i < pixels; ++i) {
        // Wide indices are stored low byte first: bytes 0x34 0x12 give index 0x1234, whose entry
        // starts at byte 0x48D0 of the palette.
        const std::uint32_t index = wide ? (m_pPixels[2 * i] | m_pPixels[2 * i + 1] << 8) : m_pPixels[i];
        const std::uint8_t* entry = m_pPalette + static_cast<std::size_t>(index) * 4;
        for (std::int32_t c = 0; c < channels; ++c) {
            if (wide) {
                // A byte widened to 16 bits keeps its full scale: 0xFF becomes 0xFFFF.
                const std::uint16_t v = static_cast<std::uint16_t>(entry[c] * 257);
                std::memcpy(out + (i * channels + c) * 2, &v, 2);
            } else {
                out[i * channels + c] = entry[c];
            }
        }
    }
    // The old buffers can go only now, because the loop reads both of them while filling the new
    // one.
    std::free(m_pPixels);
    std::free(m_pPalette);
    m_pPalette = nullptr;
    m_pPixels = out;
    m_nType = wide ? (withAlpha ? kImageRgba16 : kImageRgb16) : (withAlpha ? kImageRgba : kImageRgb);
}

void CPGLImage::makeCheckerboard() {
    if (!create(128, 128, 1, kImageLuminance, 1)) return;
    // Bit 4 of x ^ y flips every 16 pixels along either axis: (20, 5) gives 17, bit set, so black;
    // (20, 16) gives 4, so white.
    for (std::int32_t y = 0; y < 128; ++y)
        for (std::int32_t x = 0; x < 128; ++x) m_pPixels[y * 128 + x] = ((x ^ y) & 16) ? 0 : 255;
}

namespace {

constexpr std::uint32_t kHeaderSize = 54;

// Like the other byte helpers, this does no bounds check; the caller makes sure the buffer reaches
// at + 3. The top byte is widened to unsigned before the shift so that it does not land in the
// sign bit of an int.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// `toHost` answers a false value on success, hence the negation.
bool hostPath(const char16_t* path, std::filesystem::path& out) { return !platform::paths().toHost(path, out); }

bool readFile(const char16_t* path, std::vector<std::uint8_t>& bytes) {
    std::filesystem::path host;
    if (!hostPath(path, host)) return false;
    std::ifstream in(host, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Only exact magenta is keyed; (254, 0, 255) stays opaque. A keyed pixel turns white as well as
// transparent, so filtering across its edge mixes in white instead of magenta.
void keyOrOpaque(std::uint8_t* out, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const bool key = r == 255 && g == 0 && b == 255;
    out[0] = key ? 255 : r;
    out[1] = key ? 255 : g;
    out[2] = key ? 255 : b;
    out[3] = key ? 0 : 255;
}

}  // namespace

// The image is not touched until the header and data size have been checked, so a refused file
// leaves its old content in place.
int CPGLBmpCodec::read(const char16_t* path, CPGLImage* image) {
    if (!path || !image) return 0;
    std::vector<std::uint8_t> f;
    if (!readFile(path, f) || f.size() < kHeaderSize || le16(f, 0) != 0x4D42) return 0;
    const auto width = static_cast<std::int32_t>(le32(f, 18));
    const auto height = static_cast<std::int32_t>(le32(f, 22));
    const std::uint16_t bits = le16(f, 28);
    const std::uint32_t offset = le32(f, 10);
    // Rows run bottom-up and must be whole 32-bit words; top-down and empty pictures are refused.
    if (width <= 0 || height <= 0 || width % 4 != 0 || width > 16384 || height > 16384) return 0;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    const std::size_t need = bits == 4 ? (pixels + 1) / 2 : pixels * (bits / 8);
    if (bits != 4 && bits != 8 && bits != 24 && bits != 32) return 0;
    // The offset is compared first because the unsigned subtraction would wrap if it lay beyond
    // the end of the file.
    if (offset > f.size() || f.size() - offset < need) return 0;
    // Sixteen entries of four bytes follow the header, so after this test no 4-bit index can read
    // past the buffer.
    if (bits == 4 && f.size() < kHeaderSize + 64) return 0;
    const std::uint8_t* src = f.data() + offset;
    // 8-bit files become white pixels with the file's byte as alpha, and their colour table is not
    // consulted.
    const std::int32_t type = bits == 8 ? kImageLuminanceAlpha : kImageRgba;
    std::uint8_t* out = image->create(width, height, 1, type, 1);
    if (!out) return 0;
    // Rows keep the file's order, so the first row in memory is the bottom of the picture.
    for (std::size_t i = 0; i < pixels; ++i) {
        switch (bits) {
        case 4: {
            // The high half of a byte is the earlier pixel: 0x3A yields index 3, then index 10.
            const std::uint8_t index = (i & 1) ? (src[i / 2] & 0x0F) : (src[i / 2] >> 4);
            const std::uint8_t* entry = f.data() + kHeaderSize + index * 4;
            keyOrOpaque(out + i * 4, entry[2], entry[1], entry[0]);
            break;
        }
        case 8:
            out[i * 2] = 255;
            out[i * 2 + 1] = src[i];
            break;
        case 24:
            keyOrOpaque(out + i * 4, src[i * 3 + 2], src[i * 3 + 1], src[i * 3]);
            break;
        case 32:
            // BMP stores blue first, so red and blue swap places. Here alpha comes from the file
            // and the magenta key is not applied.
            out[i * 4] = src[i * 4 + 2];
            out[i * 4 + 1] = src[i * 4 + 1];
            out[i * 4 + 2] = src[i * 4];
            out[i * 4 + 3] = src[i * 4 + 3];
            break;
        }
    }
    return 1;
}

// The caller owns the returned image and deletes it.
CPGLImage* CPGLBmpCodec::load(const char16_t* path) {
    auto* image = new CPGLImage;
    if (read(path, image)) return image;
    delete image;
    return nullptr;
}

// Writes the first layer of the first image only. A width divisible by 4 makes rows of whole
// 32-bit words without padding: 4 pixels take 4 bytes in grey and 12 in colour.
int CPGLBmpCodec::write(const char16_t* path, const CPGLImage* image) {
    if (!path || !image || !image->m_pPixels || image->m_nWidth % 4 != 0) return 0;
    if (image->m_nType != kImageLuminanceAlpha && image->m_nType != kImageRgba) return 0;
    const bool grey = image->m_nType == kImageLuminanceAlpha;
    const std::size_t pixels = static_cast<std::size_t>(image->m_nWidth) * image->m_nHeight;
    // Grey files carry a 1024-byte colour table after the 54-byte header, which gives 1078.
    const std::uint32_t offset = grey ? 1078 : kHeaderSize;
    const std::size_t dataSize = pixels * (grey ? 1 : 3);
    std::vector<std::uint8_t> f(offset + dataSize, 0);
    put16(f, 0, 0x4D42);
    put32(f, 2, static_cast<std::uint32_t>(f.size()));
    put32(f, 10, offset);
    put32(f, 14, 40);
    put32(f, 18, static_cast<std::uint32_t>(image->m_nWidth));
    put32(f, 22, static_cast<std::uint32_t>(image->m_nHeight));
    put16(f, 26, 1);
    put16(f, 28, grey ? 8 : 24);
    put32(f, 34, static_cast<std::uint32_t>(dataSize));
    put32(f, 38, 2834);
    put32(f, 42, 2834);
    std::uint8_t* out = f.data() + offset;
    const std::uint8_t* in = image->m_pPixels;
    if (grey) {
        for (std::uint32_t i = 0; i < 256; ++i)
            for (int c = 0; c < 4; ++c) f[kHeaderSize + i * 4 + c] = static_cast<std::uint8_t>(i);
        for (std::size_t i = 0; i < pixels; ++i) out[i] = in[i * 2];
    } else {
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::uint8_t* p = in + i * 4;
            // Alpha is reduced to the colour key: a fully transparent pixel is stored as magenta,
            // and a partly transparent one keeps its colour but reads back opaque.
            const bool clear = p[3] == 0;
            out[i * 3] = clear ? 255 : p[2];
            out[i * 3 + 1] = clear ? 0 : p[1];
            out[i * 3 + 2] = clear ? 255 : p[0];
        }
    }
    std::filesystem::path host;
    if (!hostPath(path, host)) return 0;
    std::ofstream file(host, std::ios::binary | std::ios::trunc);
    if (!file) return 0;
    file.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    return file.good() ? 1 : 0;
}

}  // namespace device
