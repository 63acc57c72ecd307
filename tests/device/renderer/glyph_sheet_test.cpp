// Glyph sheets from hand-assembled picture and table bytes, their files written and read back, and damage refused.

#include "device/renderer/glyph_sheet.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <vector>

namespace device {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the value lowest byte first, the byte order of BMP header fields.
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putFloat(Bytes& b, float f) { put32(b, std::bit_cast<std::uint32_t>(f)); }

/// A bottom-up BMP of the given depth; pixel bytes follow the header (and a grey palette for 8 bits) directly.
Bytes bmp(std::int32_t width, std::int32_t height, std::uint16_t bits, const Bytes& pixels, bool palette = true) {
    Bytes b{'B', 'M'};
    // The file header takes 14 bytes and the info header 40; a palette of 256 entries of 4 bytes
    // puts 8-bit pixels at 1078.
    const std::uint32_t offset = 54 + (bits == 8 && palette ? 1024 : 0);
    put32(b, offset + static_cast<std::uint32_t>(pixels.size()));
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(width));
    put32(b, static_cast<std::uint32_t>(height));
    // Two 16-bit fields, the plane count of 1 and the bit depth. The depths used here fit the low
    // byte.
    b.push_back(1), b.push_back(0), b.push_back(static_cast<std::uint8_t>(bits)), b.push_back(0);
    // Six zero fields fill the info header to its 40 bytes; the first of them marks the pixels as
    // uncompressed.
    for (int i = 0; i < 6; ++i) put32(b, 0);
    if (bits == 8 && palette)
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 4; ++c) b.push_back(static_cast<std::uint8_t>(i));
    // Rows are not padded here, so callers must pass rows that already fill whole groups of 4
    // bytes.
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

/// A table of n entries: entry i spans (i/8, 1, (i+1)/8, 0.5) and is (10 + i) x 20 pixels.
Bytes table(std::uint32_t n, std::int32_t codePage, bool withMap = true) {
    Bytes b;
    // The header is 16 bytes, followed by 16 bytes of rectangle and then 8 bytes of size per
    // entry. A map adds 2 bytes per entry, so two entries take 64 bytes without a map and 68 with
    // one.
    put32(b, n);
    putFloat(b, 1.25f);
    putFloat(b, 0.05f);
    put32(b, static_cast<std::uint32_t>(codePage));
    // Eighths are exact in binary, so the tests can expect exact words for these edges.
    for (std::uint32_t i = 0; i < n; ++i)
        for (float v : {i / 8.0f, 1.0f, (i + 1) / 8.0f, 0.5f}) putFloat(b, v);
    for (std::uint32_t i = 0; i < n; ++i) putFloat(b, 10.0f + i), putFloat(b, 20.0f);
    // Character codes are stored low byte first: entry i becomes 0x0764 + i. Passing withMap as
    // false leaves a code page 0 table incomplete on purpose.
    if (codePage == 0 && withMap)
        for (std::uint32_t i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(100 + i)), b.push_back(0x07);
    return b;
}

TEST(GlyphSheet, ReadsAGreyPictureAsAlphaAndAFontTableWithoutCharacterMap) {
    const Bytes picture = bmp(4, 1, 8, {0, 64, 128, 255});
    // read() returns a raw pointer that the caller owns, so the tests hand it straight to a
    // unique_ptr.
    std::unique_ptr<CPGLGlyphSheet> sheet(CPGLGlyphSheet::read(picture, table(3, 1250)));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getImage().m_nType, kImageLuminanceAlpha);
    const std::uint8_t* p = sheet->getImage().pixels();
    // Each pixel becomes two bytes, a luminance of 255 and the grey value as alpha, so 64 turns
    // into 255, 64.
    EXPECT_EQ((Bytes{p[0], p[1], p[2], p[3], p[6], p[7]}), (Bytes{255, 0, 255, 64, 255, 255}));
    EXPECT_EQ(sheet->getGlyphCount(), 3);
    EXPECT_EQ(sheet->getCodePage(), 1250);
    EXPECT_EQ(sheet->getCharMap(), nullptr);
    EXPECT_EQ(sheet->getScale().word, 0x14000);
    // 0.05 x 65536 is 3276.8, and the conversion drops the fraction to give 3276.
    EXPECT_EQ(sheet->getHeightFactor().word, static_cast<std::int32_t>(0.05f * 65536.0));
    // Entry 2 spans 2/8 to 3/8, which is 0x4000 to 0x6000 in words.
    EXPECT_EQ(sheet->getRects()[2].left.word, 0x4000);
    EXPECT_EQ(sheet->getRects()[2].right.word, 0x6000);
    EXPECT_EQ(sheet->getRects()[2].bottom.word, 0x8000);
    EXPECT_EQ(sheet->getSizes()[2].width.word, 12 << 16);
}

TEST(GlyphSheet, ReadsAnIconPageWithItsCharacterMapAndColourKey) {
    // 24-bit: magenta becomes transparent white; 32-bit keeps its alpha.
    const Bytes keyed = bmp(4, 1, 24, {255, 0, 255, 10, 20, 30, 0, 0, 0, 0, 0, 0});
    std::unique_ptr<CPGLGlyphSheet> sheet(CPGLGlyphSheet::read(keyed, table(2, 0)));
    ASSERT_NE(sheet, nullptr);
    const std::uint8_t* p = sheet->getImage().pixels();
    EXPECT_EQ((Bytes{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]}), (Bytes{255, 255, 255, 0, 30, 20, 10, 255}));
    ASSERT_NE(sheet->getCharMap(), nullptr);
    // Bytes 0x65 and 0x07 of the second entry, low byte first.
    EXPECT_EQ(sheet->getCharMap()[1], 0x0765);

    const Bytes rgba = bmp(4, 1, 32, Bytes(16, 0x80));
    std::unique_ptr<CPGLGlyphSheet> page(CPGLGlyphSheet::read(rgba, table(2, 0)));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getImage().m_nType, kImageRgba);
    EXPECT_EQ(page->getImage().pixels()[3], 0x80);
}

TEST(GlyphSheet, RefusesDamagedPairs) {
    const Bytes grey = bmp(4, 1, 8, {1, 2, 3, 4});
    const Bytes good = table(2, 1250);
    // Each case pairs one damaged half with an intact one, or with a table at odds with its own
    // code page, so a refusal can be traced to a single cause.
    struct Case {
        const char* what;
        Bytes picture, table;
    } cases[] = {
        {"a table shorter than its header", grey, Bytes(good.begin(), good.begin() + 12)},
        {"a table cut in its sizes", grey, Bytes(good.begin(), good.end() - 4)},
        {"a code page 0 table without its character map", grey, table(2, 0, false)},
        {"a count far beyond the file", grey,
         [] {
             Bytes t = table(2, 1250);
             // The top byte of the count makes it 0x7F000002 entries, over two billion, in a table
             // of 64 bytes.
             t[3] = 0x7F;
             return t;
         }()},
        {"no entries", grey, table(0, 1250)},
        {"a 16-bit picture", bmp(4, 1, 16, Bytes(8, 0)), good},
        {"a width that is no multiple of 4", bmp(3, 1, 32, Bytes(12, 0)), good},
        {"pixels cut short", Bytes(grey.begin(), grey.end() - 1), good},
        {"a data offset past the end",
         [] {
             Bytes b = bmp(4, 1, 8, {1, 2, 3, 4});
             // Changes the data offset from 0x0436 to 0x4036, or 16438, while the picture has only
             // 1082 bytes.
             b[11] = 0x40;
             return b;
         }(),
         good},
        {"no picture at all", Bytes{}, good},
    };
    for (const Case& c : cases) EXPECT_EQ(CPGLGlyphSheet::read(c.picture, c.table), nullptr) << c.what;
}

TEST(GlyphSheet, AGreyPictureWithoutPaletteStillLoadsWhenLongEnough) {
    // Header, then 1024 + 4 pixel bytes with the offset pointing at the last four.
    Bytes b = bmp(4, 1, 8, Bytes(1024, 9), false);
    b.insert(b.end(), {7, 7, 7, 7});
    b[10] = static_cast<std::uint8_t>((54 + 1024) & 0xFF), b[11] = static_cast<std::uint8_t>((54 + 1024) >> 8);
    std::unique_ptr<CPGLGlyphSheet> sheet(CPGLGlyphSheet::read(b, table(1, 1250)));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getImage().pixels()[1], 7);
}

TEST(GlyphSheet, SavedFilesReadBackWithinOneWord) {
    testsupport::TempFolder folder;
    for (const std::int32_t type : {kImageLuminanceAlpha, kImageRgba}) {
        CPGLGlyphSheet sheet;
        sheet.getImage().create(8, 2, 1, type, 1);
        // 8 x 2 pixels; the width is a multiple of 4, as save() and read() require.
        const std::size_t bytes = 16 * static_cast<std::size_t>(imageBytesPerPixel(type));
        for (std::size_t i = 0; i < bytes; ++i) sheet.getImage().pixels()[i] = static_cast<std::uint8_t>(i * 13);
        // Makes luminance and alpha equal in every pixel, so that one grey value describes both.
        if (type == kImageLuminanceAlpha)
            for (std::size_t i = 0; i < 16; ++i)
                sheet.getImage().pixels()[2 * i + 1] = sheet.getImage().pixels()[2 * i];
        sheet.allocateTables(2, true);
        // The code page comes before the map, because only code page 0 carries one. With 1250 the
        // check on the next line allows for a missing map.
        sheet.setCodePage(type == kImageRgba ? 0 : 1250);
        sheet.allocateCharMap();
        if (sheet.getCharMap()) sheet.getCharMap()[1] = 2006;
        sheet.setScale(CPFixed(70001));
        sheet.setHeightFactor(CPFixed(3641));
        // The table stores floats, so each word is converted on saving and again on loading.
        // Uneven and negative words are used here, and the comparison below allows a difference of
        // one word.
        sheet.getRects()[0] = {CPFixed(1), CPFixed(65535), CPFixed(12345), CPFixed(-3)};
        sheet.getRects()[1] = {CPFixed(40000), CPFixed(50000), CPFixed(60000), CPFixed(7)};
        sheet.getSizes()[0] = {CPFixed(10 << 16), CPFixed(0x123456)};
        sheet.getSizes()[1] = {CPFixed(3), CPFixed(4)};
        const std::u16string path = platform::paths().fromHost(folder / "sheet.bmp");
        ASSERT_EQ(sheet.save(path.c_str()), 1);
        EXPECT_TRUE(std::filesystem::exists(folder / "sheet.dat"));
        // The temporary path lives until the whole expression ends, so its c_str() stays valid
        // during load().
        std::unique_ptr<CPGLGlyphSheet> back(
            CPGLGlyphSheet::load(path.c_str(), CPGLGlyphSheet::tablePathOf(path.c_str()).c_str()));
        ASSERT_NE(back, nullptr) << type;
        EXPECT_EQ(back->getImage().m_nType, type);
        for (std::size_t i = 0; i < 16; ++i) {
            // Grey pictures come back with a luminance of 255, so their alpha is compared; for
            // RGBA the first byte of each pixel is.
            const std::size_t at = type == kImageRgba ? 4 * i : 2 * i + 1;
            EXPECT_EQ(back->getImage().pixels()[at], sheet.getImage().pixels()[at]) << "pixel " << i;
        }
        auto close = [](CPFixed a, CPFixed b) { return std::abs(a.word - b.word) <= 1; };
        for (int i = 0; i < 2; ++i) {
            const SPGlyphRect &a = sheet.getRects()[i], &b = back->getRects()[i];
            EXPECT_TRUE(close(a.left, b.left) && close(a.top, b.top) && close(a.right, b.right) &&
                        close(a.bottom, b.bottom));
            EXPECT_TRUE(close(sheet.getSizes()[i].height, back->getSizes()[i].height));
        }
        EXPECT_TRUE(close(back->getScale(), sheet.getScale()));
        if (type == kImageRgba) {
            EXPECT_EQ(back->getCharMap()[1], 2006);
        }
    }
}

TEST(GlyphSheet, SavesOnlyGlyphAndIconPicturesOfWholeWords) {
    testsupport::TempFolder folder;
    const std::u16string path = platform::paths().fromHost(folder / "x.bmp");
    CPGLGlyphSheet rgb;
    rgb.getImage().create(4, 1, 1, kImageRgb, 1);
    EXPECT_EQ(rgb.save(path.c_str()), 0);
    CPGLGlyphSheet narrow;
    // The rows are 24 bytes and need no padding, yet save() returns 0 because the width of 6 is
    // not a multiple of 4.
    narrow.getImage().create(6, 1, 1, kImageRgba, 1);
    EXPECT_EQ(narrow.save(path.c_str()), 0);
    EXPECT_EQ(CPGLGlyphSheet::tablePathOf(u"\\Res\\Font_Arial_700.bmp"), u"\\Res\\Font_Arial_700.dat");
    // A null path gives a null result, the same answer as a table that cannot be found.
    EXPECT_EQ(CPGLGlyphSheet::load(nullptr, u"x.dat"), nullptr);
    EXPECT_EQ(CPGLGlyphSheet::load(path.c_str(), u"C:\\no\\such.dat"), nullptr);
}

}  // namespace
}  // namespace device
