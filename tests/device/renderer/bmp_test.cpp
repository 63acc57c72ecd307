// BMP files of every depth the renderer reads, assembled byte by byte here, and the images written back.

#include "device/renderer/gl_image.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace device {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the value lowest byte first, the byte order of BMP files: 54 becomes 54, 0, 0, 0.
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

/// A BMP file: header, palette (already as bytes) and pixel data.
Bytes bmp(std::int32_t width, std::int32_t height, std::uint16_t bits, const Bytes& palette, const Bytes& data) {
    // The 54 bytes are a 14-byte file header and a 40-byte info header; the palette starts right
    // after them and the pixels after the palette. No row padding is added, so the caller passes
    // the rows exactly as the file should hold them.
    Bytes b;
    // Written low byte first, this gives 0x42, 0x4D, the letters "BM".
    put16(b, 0x4D42);
    put32(b, static_cast<std::uint32_t>(54 + palette.size() + data.size()));
    put32(b, 0);
    put32(b, static_cast<std::uint32_t>(54 + palette.size()));
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(width));
    // A negative height keeps its bit pattern through the cast, which is how the refusal test
    // stores -2.
    put32(b, static_cast<std::uint32_t>(height));
    put16(b, 1);
    put16(b, bits);
    put32(b, 0);
    put32(b, static_cast<std::uint32_t>(data.size()));
    put32(b, 2834);
    put32(b, 2834);
    put32(b, 0);
    put32(b, 0);
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

class Bmp : public ::testing::Test {
protected:
    std::u16string file(const std::string& name, const Bytes& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before a codec opens it.
        std::ofstream(folder_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }
    std::u16string path(const std::string& name) { return platform::paths().fromHost(folder_ / name); }
    Bytes bytesOf(const std::string& name) {
        std::ifstream in(folder_ / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::uint8_t* px(const CPGLImage& image, int x, int y) {
        // Rows lie back to back without padding. In an RGBA image 4 wide, pixel (2, 1) is number 1
        // * 4 + 2 = 6 and starts at byte 24.
        return image.m_pPixels + (static_cast<std::size_t>(y) * image.m_nWidth + x) * imageBytesPerPixel(image.m_nType);
    }

    testsupport::TempFolder folder_;
    CPGLBmpCodec codec_;
};

TEST_F(Bmp, TwentyFourBitsReadAsRgbaWithMagentaTransparentAndRowsInFileOrder) {
    Bytes data;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            if (x == 1 && y == 0) {
                data.insert(data.end(), {255, 0, 255});  // magenta, blue first
            } else {
                // Blue carries the column and red the row, so a swapped channel or row order shows
                // up: pixel (2, 1) is stored as 12, 20, 31 and must read as 31, 20, 12.
                data.insert(data.end(), {static_cast<std::uint8_t>(10 + x), 20, static_cast<std::uint8_t>(30 + y)});
            }
        }
    CPGLImage image;
    ASSERT_EQ(codec_.read(file("a.bmp", bmp(4, 2, 24, {}, data)).c_str(), &image), 1);
    EXPECT_EQ(image.m_nType, kImageRgba);
    const std::uint8_t* p = px(image, 2, 1);  // the file's second row, the picture's top
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{31, 20, 12, 255}));
    p = px(image, 1, 0);
    // Magenta turns into white with alpha 0, so its colour is gone from memory and the writer can
    // only restore it from the alpha.
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{255, 255, 255, 0}));

    ASSERT_EQ(codec_.write(path("b.bmp").c_str(), &image), 1);
    const Bytes back = bytesOf("b.bmp");
    ASSERT_EQ(back.size(), 54u + 24u);
    EXPECT_EQ((Bytes(back.begin() + 54 + 3, back.begin() + 54 + 6)), (Bytes{255, 0, 255})) << "magenta again";
    // Rows take 4 * 3 = 12 bytes, so this is pixel 2 of row 1, blue first again.
    EXPECT_EQ((Bytes(back.begin() + 54 + 12 + 6, back.begin() + 54 + 12 + 9)), (Bytes{12, 20, 31}));
}

TEST_F(Bmp, EightBitsAreWhiteWithThePixelAsAlphaWhateverThePalette) {
    // A reader that looked the pixels up in this palette would give 0x33 instead of 255.
    Bytes palette(1024, 0x33);
    const Bytes data = {0, 7, 128, 255};
    CPGLImage image;
    ASSERT_EQ(codec_.read(file("m.bmp", bmp(4, 1, 8, palette, data)).c_str(), &image), 1);
    EXPECT_EQ(image.m_nType, kImageLuminanceAlpha);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(px(image, x, 0)[0], 255);
        EXPECT_EQ(px(image, x, 0)[1], data[x]);
    }
    ASSERT_EQ(codec_.write(path("g.bmp").c_str(), &image), 1);
    const Bytes back = bytesOf("g.bmp");
    // The file is 54 header bytes, 256 palette entries of 4 bytes and 4 pixels: 54 + 1024 + 4.
    ASSERT_EQ(back.size(), 1078u + 4u);
    EXPECT_EQ(back[28], 8);
    // The written palette is a grey ramp: entry n holds n in all four bytes, checked here for 200.
    EXPECT_EQ((Bytes(back.begin() + 54 + 4 * 200, back.begin() + 54 + 4 * 201)), (Bytes{200, 200, 200, 200}));
    EXPECT_EQ((Bytes(back.begin() + 1078, back.end())), (Bytes{255, 255, 255, 255})) << "the luminance";
}

TEST_F(Bmp, FourBitsTakeThePaletteHighNibbleFirstAndThirtyTwoSwapRedAndBlue) {
    Bytes palette(64, 0);
    const Bytes entry1 = {50, 60, 70, 0}, magenta = {255, 0, 255, 0};
    std::copy(entry1.begin(), entry1.end(), palette.begin() + 4);
    std::copy(magenta.begin(), magenta.end(), palette.begin() + 8);
    CPGLImage four;
    // The bytes 0x12 and 0x01 split into the indices 1, 2, 0, 1. Entry 1 is stored blue first as
    // 50, 60, 70 and comes out as 70, 60, 50; entry 2 is magenta and comes out transparent.
    ASSERT_EQ(codec_.read(file("4.bmp", bmp(4, 1, 4, palette, {0x12, 0x01})).c_str(), &four), 1);
    EXPECT_EQ((std::vector<int>{px(four, 0, 0)[0], px(four, 0, 0)[1], px(four, 0, 0)[2], px(four, 0, 0)[3]}),
              (std::vector<int>{70, 60, 50, 255}));
    EXPECT_EQ(px(four, 1, 0)[3], 0) << "magenta entry";
    EXPECT_EQ(px(four, 2, 0)[0], 0);

    CPGLImage thirtyTwo;
    // The image is read into twice, first with zeros, so the second read has to replace pixels
    // that are already there.
    ASSERT_EQ(codec_.read(file("32.bmp", bmp(4, 1, 32, {}, Bytes(16, 0))).c_str(), &thirtyTwo), 1);
    ASSERT_EQ(
        codec_.read(file("32.bmp", bmp(4, 1, 32, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})).c_str(),
                    &thirtyTwo),
        1);
    // Pixel 1 is stored as 5, 6, 7, 8: red and blue change places and the fourth byte stays as the
    // alpha.
    EXPECT_EQ((std::vector<int>{px(thirtyTwo, 1, 0)[0], px(thirtyTwo, 1, 0)[1], px(thirtyTwo, 1, 0)[2],
                                px(thirtyTwo, 1, 0)[3]}),
              (std::vector<int>{7, 6, 5, 8}));
}

TEST_F(Bmp, DamagedAndUnsupportedFilesAreRefused) {
    const Bytes rgb(32 * 2 * 3, 9);
    CPGLImage image;
    // Shows that the base case is accepted, a row of 32 * 3 = 96 bytes being a multiple of four,
    // so that the refusals below come from what each one changes.
    EXPECT_EQ(codec_.read(file("w32.bmp", bmp(32, 2, 24, {}, rgb)).c_str(), &image), 1);
    // A row of 30 * 3 = 90 bytes is not a multiple of four, and the data holds no padding.
    EXPECT_EQ(codec_.read(file("w30.bmp", bmp(30, 2, 24, {}, Bytes(30 * 2 * 3, 9))).c_str(), &image), 0);
    EXPECT_EQ(codec_.read(file("w16.bmp", bmp(4, 2, 16, {}, Bytes(16, 0))).c_str(), &image), 0);
    Bytes cut = bmp(32, 2, 24, {}, rgb);
    // The header still announces all 192 pixel bytes, but the file now ends after 191.
    cut.resize(cut.size() - 1);
    EXPECT_EQ(codec_.read(file("cut.bmp", cut).c_str(), &image), 0) << "one byte short";
    // These 40 bytes end inside the 54-byte header.
    EXPECT_EQ(codec_.read(file("hdr.bmp", Bytes(cut.begin(), cut.begin() + 40)).c_str(), &image), 0);
    EXPECT_EQ(codec_.read(file("neg.bmp", bmp(4, -2, 24, {}, Bytes(24, 0))).c_str(), &image), 0);
    EXPECT_EQ(codec_.read(path("missing.bmp").c_str(), &image), 0);
    EXPECT_EQ(codec_.load(path("missing.bmp").c_str()), nullptr);
    CPGLImage lum(4, 4, 1, kImageLuminance, 1);
    EXPECT_EQ(codec_.write(path("l.bmp").c_str(), &lum), 0) << "only luminance-alpha and RGBA are written";
}

TEST(GlImage, PalettesExpandAndTheCheckerboardAlternates) {
    // Each pixel is a two-byte index, low byte first, so the image can reach palette entries above
    // 255.
    CPGLImage wide(2, 1, 1, kImagePalette16, 1);
    ASSERT_NE(wide.m_pPalette, nullptr);
    wide.m_pPixels[0] = 1;
    wide.m_pPixels[1] = 0;
    wide.m_pPixels[2] = 0;
    wide.m_pPixels[3] = 1;  // index 256
    const std::uint8_t e1[4] = {1, 2, 3, 4}, e256[4] = {255, 0, 128, 9};
    std::copy(e1, e1 + 4, wide.m_pPalette + 4);
    std::copy(e256, e256 + 4, wide.m_pPalette + 256 * 4);
    wide.expandPalette(true);
    EXPECT_EQ(wide.m_nType, kImageRgba16);
    EXPECT_EQ(wide.m_pPalette, nullptr);
    const auto* w = reinterpret_cast<const std::uint16_t*>(wide.m_pPixels);
    // Each 8-bit channel v widens to v * 257, which maps 0 to 0 and 255 to 65535; 1 gives 257, 4
    // gives 1028 and 128 gives 32896. Channels 0 to 3 belong to the first pixel, 4 to 7 to the
    // second.
    EXPECT_EQ((std::vector<int>{w[0], w[3], w[4], w[5], w[6]}), (std::vector<int>{257, 1028, 65535, 0, 32896}));
    EXPECT_EQ(imageBytesPerPixel(wide.m_nType), 8);

    CPGLImage board;
    board.makeCheckerboard();
    EXPECT_EQ(board.m_nWidth, 128);
    // The offsets count one byte a pixel: the colour flips after 16 columns and again after 16
    // rows, so (16, 16) is back to 255 while (16, 15) is still 0.
    EXPECT_EQ(board.m_pPixels[0], 255);
    EXPECT_EQ(board.m_pPixels[16], 0);
    EXPECT_EQ(board.m_pPixels[16 * 128 + 16], 255);
    EXPECT_EQ(board.m_pPixels[15 * 128 + 16], 0);

    // The last four types have no GL format and must give 0.
    const std::vector<std::pair<int, GLenum>> formats = {
        {2, GL_LUMINANCE}, {10, GL_LUMINANCE_ALPHA}, {5, GL_RGB}, {13, GL_RGBA}, {4, 0}, {11, 0}, {0, 0}, {14, 0}};
    for (auto [type, format] : formats) EXPECT_EQ(glFormatForImageType(type), format) << type;
    EXPECT_EQ(CPGLImage().create(0, 4, 1, kImageRgb, 1), nullptr);
}

}  // namespace
}  // namespace device
