// Pictures read from hand-assembled files, written and read back, and refused when damaged.

#include "platform/gfx/image_file.h"

#include "platform/os/text.h"
#include "support/failing_flush.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits, low byte first, and drops anything above them.
void le16(Bytes& b, std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
// The low half goes first, which with le16 puts all four bytes in little-endian order.
void le32(Bytes& b, std::uint32_t v) {
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}

/// A BMP file byte by byte: headers, palette (BGRA entries) and the rows as given (file order).
Bytes bmpFile(int bits, std::int32_t w, std::int32_t h, const std::vector<std::uint32_t>& palette, const Bytes& rows,
              std::uint32_t compression = 0, const std::vector<std::uint32_t>& masks = {}) {
    // Nothing is checked or padded here: the caller supplies rows already filled up to multiples
    // of four bytes. That freedom is what lets the damage tests build files whose header and
    // contents disagree.
    Bytes b;
    // The pixels follow the 14-byte file header, the 40-byte info header and four bytes for each
    // mask and palette entry. With six palette entries that is 14 + 40 + 24 = 78.
    const std::uint32_t offBits = 14 + 40 + 4 * static_cast<std::uint32_t>(masks.size() + palette.size());
    // Written low byte first, this gives 0x42 0x4D, the letters BM.
    le16(b, 0x4D42);
    le32(b, offBits + static_cast<std::uint32_t>(rows.size()));
    le32(b, 0);
    le32(b, offBits);
    le32(b, 40);
    le32(b, static_cast<std::uint32_t>(w));
    // The cast keeps the bit pattern, so a height of -1 is stored as 0xFFFFFFFF and reads back as
    // negative, meaning rows from the top down.
    le32(b, static_cast<std::uint32_t>(h));
    le16(b, 1);
    le16(b, static_cast<std::uint32_t>(bits));
    le32(b, compression);
    le32(b, static_cast<std::uint32_t>(rows.size()));
    le32(b, 0);
    le32(b, 0);
    le32(b, static_cast<std::uint32_t>(palette.size()));
    le32(b, 0);
    // The masks directly follow the info header, ahead of any palette.
    for (const std::uint32_t m : masks) le32(b, m);
    // An entry such as 0x00FF0000 comes out as the bytes 00 00 FF 00, which is blue, green, red
    // and a spare byte: pure red.
    for (const std::uint32_t c : palette) le32(b, c);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

TEST(Bmp, ReadsEveryBitDepth) {
    // Each picture is 3 x 2: bottom row (first in the file) red, green, blue; top row white, black, grey.
    const Color red = rgb(255, 0, 0), green = rgb(0, 255, 0), blue = rgb(0, 0, 255);
    const Color white = rgb(255, 255, 255), black = rgb(0, 0, 0);
    // The order matches the picture, so the indices 0, 1, 2 make the bottom row and 3, 4, 5 the
    // top one.
    const std::vector<std::uint32_t> pal = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF, 0x00000000, 0x00808080};
    struct Case {
        const char* name;
        Bytes file;
        bool mono = false;
    };
    // Trailing zeros pad each row to four bytes: one byte at 8 bits, two at 4 bits and 16 bits,
    // three at 24 bits, none at 32. In the 4-bit rows the high half of a byte is the left pixel,
    // so 0x01 0x20 reads as 0, 1, 2. Compression 3 announces the three bit-field masks.
    const std::vector<Case> cases = {
        {"8-bit", bmpFile(8, 3, 2, pal, {0, 1, 2, 0, 3, 4, 5, 0})},
        {"4-bit", bmpFile(4, 3, 2, pal, {0x01, 0x20, 0, 0, 0x34, 0x50, 0, 0})},
        {"24-bit", bmpFile(24, 3, 2, {},
                           {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 0})},
        {"32-bit", bmpFile(32, 3, 2, {},
                           {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 128, 128, 128, 0})},
        {"16-bit 5-6-5 bit fields",
         bmpFile(16, 3, 2, {}, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0x10, 0x84, 0, 0}, 3,
                 {0xF800, 0x07E0, 0x001F})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapRef b;
        ASSERT_TRUE(decodeBmp(c.file, b)) << decodeBmp(c.file, b).message;
        ASSERT_EQ(b->size(), (Size{3, 2}));
        // With a positive height the file's first row is the bottom one, hence y = 1.
        EXPECT_EQ(b->pixel(0, 1), red);
        EXPECT_EQ(b->pixel(1, 1), green);
        EXPECT_EQ(b->pixel(2, 1), blue);
        EXPECT_EQ(b->pixel(0, 0), white);
        EXPECT_EQ(b->pixel(1, 0), black);
        const Color g = b->pixel(2, 0);
        // The tolerance is for 5-6-5, which can't hold 128 exactly: 0x8410 has 16 of 31 in red,
        // about 132, and 32 of 63 in green, about 130.
        EXPECT_NEAR(redOf(g), 128, 4);
        EXPECT_NEAR(greenOf(g), 128, 4);
    }
    // One bit a pixel, top-down (negative height): 10 pixels of 1010011100.
    BitmapRef mono;
    // 0xA7 is 10100111 and the next byte gives two more zeros, with the highest bit leftmost. Ten
    // pixels need two bytes, so two more pad the row.
    ASSERT_TRUE(decodeBmp(bmpFile(1, 10, -1, {0x00000000, 0x00FFFFFF}, {0xA7, 0x00, 0, 0}), mono));
    const char* bitsOn = "1010011100";
    for (int x = 0; x < 10; ++x) EXPECT_EQ(mono->pixel(x, 0), bitsOn[x] == '1' ? white : black) << x;
}

TEST(Bmp, ThirtyTwoBitsWithAlphaKeepIt) {
    BitmapRef b;
    // Two red pixels in blue, green, red, alpha order, with alphas 255 and 64.
    ASSERT_TRUE(decodeBmp(bmpFile(32, 2, 1, {}, {0, 0, 255, 255, 0, 0, 255, 64}), b));
    EXPECT_EQ(b->format(), Bitmap::Format::Argb32);
    EXPECT_EQ(b->alpha(0, 0), 255);
    EXPECT_EQ(b->alpha(1, 0), 64);
    EXPECT_NEAR(redOf(b->pixel(1, 0)), 255, 2);
}

TEST(Bmp, WritesWhatItReadsAtEveryDepth) {
    BitmapRef picture = Bitmap::make(13, 7);
    // Black and white only, so even one bit a pixel loses nothing. A width of 13 leaves every
    // depth but 32 with rows that need padding; at 24 bits, 39 bytes become 40.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) picture->setPixel(x, y, (x + y) % 3 == 0 ? rgb(255, 255, 255) : rgb(0, 0, 0));
    // (4 + 4) % 3 is 2, so the pattern alone would make this pixel black; the exception breaks its
    // regularity.
    picture->setPixel(4, 4, rgb(255, 255, 255));
    for (const int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        Bytes file;
        ASSERT_TRUE(encodeBmp(*picture, bits, file));
        // Offset 28 is the 14-byte file header plus 14 bytes of size, width, height and planes.
        EXPECT_EQ(file[28], bits) << "bit count in the info header";
        BitmapRef back;
        ASSERT_TRUE(decodeBmp(file, back));
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) ASSERT_EQ(back->pixel(x, y), picture->pixel(x, y)) << x << "," << y;
    }
    // More colours than a palette holds: the nearest of a fixed palette.
    BitmapRef colours = Bitmap::make(20, 1);
    // Twenty different colours, more than the 16 that four bits can index.
    for (int x = 0; x < 20; ++x) colours->setPixel(x, 0, rgb(x * 13, 250 - x * 12, 7));
    colours->setPixel(0, 0, rgb(250, 2, 3));
    Bytes file;
    ASSERT_TRUE(encodeBmp(*colours, 4, file));
    BitmapRef back;
    ASSERT_TRUE(decodeBmp(file, back));
    EXPECT_EQ(back->pixel(0, 0), rgb(255, 0, 0));
    EXPECT_EQ(encodeBmp(*colours, 7, file).error, ERROR_INVALID_PARAMETER);
    // A given palette: every pixel takes its nearest entry; the packed form is the file less its header.
    const std::vector<Color> two = {rgb(0, 0, 0), rgb(0, 255, 0)};
    ASSERT_TRUE(encodeBmp(*colours, 4, file, &two));
    ASSERT_TRUE(decodeBmp(file, back));
    // Pixel 0 is (250, 2, 3). Its red is equally far from both entries, but its green is near 0,
    // so black wins. Pixel 1, (13, 238, 7), goes to green.
    EXPECT_EQ(back->pixel(0, 0), rgb(0, 0, 0));
    EXPECT_EQ(back->pixel(1, 0), rgb(0, 255, 0));
    Bytes packed;
    ASSERT_TRUE(encodePackedDib(*colours, 4, packed, &two));
    EXPECT_EQ(packed, Bytes(file.begin() + 14, file.end()));
    // Without the file header there is no stored offset to the pixels; their start has to follow
    // from the info header and the palette.
    ASSERT_TRUE(decodePackedDib(packed, back));
    EXPECT_EQ(back->pixel(1, 0), rgb(0, 255, 0));
    // One entry more than four bits can index.
    const std::vector<Color> tooMany(17, 0);
    EXPECT_EQ(encodeBmp(*colours, 4, file, &tooMany).error, ERROR_INVALID_PARAMETER);
}

TEST(Bmp, DamagedFilesAreRefused) {
    // Four pixels of three bytes fill a 12-byte row without padding, so four rows are exactly 48
    // bytes and cutting off a single one is damage.
    const Bytes good = bmpFile(24, 4, 4, {}, Bytes(48, 0x80));
    BitmapRef b;
    // Leaves a picture in b, so the first refusal below also shows that a failed decode clears the
    // result.
    ASSERT_TRUE(decodeBmp(good, b));
    struct Case {
        const char* name;
        Bytes file;
        std::uint32_t error;
    };
    Bytes liesAboutWidth = good;
    liesAboutWidth[18] = 0xFF;  // width 255: far more rows than the file holds
    // Holds just 48 bytes of pixels as well, yet the size is what has to be reported, not the
    // missing data.
    Bytes huge = bmpFile(24, 100000, 100000, {}, Bytes(48, 0));
    Bytes zeroHeight = bmpFile(24, 4, 0, {}, {});
    Bytes badDepth = bmpFile(7, 4, 4, {}, Bytes(48, 0));
    // Compression 1 is run-length coding: a valid kind of file that isn't handled, so it gets an
    // error of its own.
    Bytes rle = bmpFile(8, 4, 4, std::vector<std::uint32_t>(4, 0), Bytes(16, 0), 1);
    // One bit can index two entries; this palette has three.
    Bytes bigPalette = bmpFile(1, 4, 4, std::vector<std::uint32_t>(3, 0), Bytes(16, 0));
    const std::vector<Case> cases = {
        {"empty", {}, ERROR_INVALID_DATA},
        {"not BM", Bytes{'X', 'Y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ERROR_INVALID_DATA},
        {"cut in the header", Bytes(good.begin(), good.begin() + 30), ERROR_INVALID_DATA},
        {"cut in the pixels", Bytes(good.begin(), good.end() - 1), ERROR_INVALID_DATA},
        {"lies about its width", liesAboutWidth, ERROR_INVALID_DATA},
        {"too large to hold", huge, ERROR_NOT_ENOUGH_MEMORY},
        {"no height", zeroHeight, ERROR_INVALID_DATA},
        {"7 bits a pixel", badDepth, ERROR_INVALID_DATA},
        {"run-length compressed", rle, ERROR_NOT_SUPPORTED},
        {"palette too large for 1 bit", bigPalette, ERROR_INVALID_DATA},
    };
    for (const Case& c : cases) {
        const Status s = decodeBmp(c.file, b);
        EXPECT_EQ(s.error, c.error) << c.name << ": " << s.message;
        EXPECT_EQ(b, nullptr) << c.name;
    }
}

TEST(Jpeg, RoundTripsCloselyAndRefusesDamage) {
    BitmapRef picture = Bitmap::make(32, 16);
    // The colours meet at x = 16, a multiple of JPEG's 8-pixel blocks, and the probes at 4 and 28
    // stay well away from that edge. This keeps the loss small enough for a tolerance of 8.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) picture->setPixel(x, y, x < 16 ? rgb(220, 40, 40) : rgb(30, 60, 200));
    Bytes file;
    ASSERT_TRUE(encodeJpeg(*picture, 95, file));
    BitmapRef back;
    ASSERT_TRUE(decodeJpeg(file, back));
    ASSERT_EQ(back->size(), (Size{32, 16}));
    for (const auto& [x, expect] : {std::pair{4, rgb(220, 40, 40)}, std::pair{28, rgb(30, 60, 200)}}) {
        EXPECT_NEAR(redOf(back->pixel(x, 8)), redOf(expect), 8);
        EXPECT_NEAR(blueOf(back->pixel(x, 8)), blueOf(expect), 8);
    }
    for (const std::size_t keep : {std::size_t{3}, std::size_t{40}, file.size() / 2}) {
        const Bytes cut(file.begin(), file.begin() + keep);
        const Status s = decodeJpeg(cut, back);
        // A stream cut in its scan data still decodes (the rest is grey); one cut in its headers does not.
        if (!s) {
            EXPECT_EQ(back, nullptr);
        }
        // Only the two short cuts are certain to fall within the headers. For the half file either
        // outcome is accepted, provided that a failure leaves no picture.
        if (keep < 100) {
            EXPECT_EQ(s.error, ERROR_INVALID_DATA) << keep;
        }
    }
    // The frame header claims 30000 x 30000 pixels: too large to hold, refused before decoding.
    Bytes huge = file;
    // Looks for the baseline frame header, FF C0. After the marker come two bytes of length and
    // one of precision, so height starts at i + 5 and width at i + 7, high byte first. The loop
    // bound keeps i + 8 within the file.
    for (std::size_t i = 0; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = 0x75;  // height 0x7530
            huge[i + 6] = 0x30;
            huge[i + 7] = 0x75;  // width 0x7530
            huge[i + 8] = 0x30;
            break;
        }
    }
    // 30000 x 30000 pixels at four bytes each would take 3.6 billion bytes.
    EXPECT_EQ(decodeJpeg(huge, back).error, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(back, nullptr);
    // Zero lies below the lowest JPEG quality, 1.
    EXPECT_EQ(encodeJpeg(*picture, 0, file).error, ERROR_INVALID_PARAMETER);
}

TEST(ImageFiles, APictureLargerThanTheCallersBudgetIsRefusedBeforeDecoding) {
    BitmapRef picture = Bitmap::make(32, 16);
    Bytes jpeg, bmp;
    ASSERT_TRUE(encodeJpeg(*picture, 80, jpeg));
    ASSERT_TRUE(encodeBmp(*picture, 24, bmp));
    // The budget is for the decoded picture at four bytes a pixel, 2048 here, even though the BMP
    // file stores three. Exactly that much is accepted and one byte less is refused.
    const std::size_t pixels = 32 * 16 * 4;
    BitmapRef back;
    EXPECT_TRUE(decodeJpeg(jpeg, back, pixels));
    EXPECT_TRUE(decodeBmp(bmp, back, pixels));
    EXPECT_EQ(decodeJpeg(jpeg, back, pixels - 1).error, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(decodeBmp(bmp, back, pixels - 1).error, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(back, nullptr);
    // Drops the 14-byte file header to get the packed form, which has to obey the same budget.
    const Bytes dib(bmp.begin() + 14, bmp.end());
    EXPECT_EQ(decodePackedDib(dib, back, pixels - 1).error, ERROR_NOT_ENOUGH_MEMORY);
}

TEST(ImageFiles, LoadAndSaveByPath) {
    testsupport::TempFolder folder;
    BitmapRef picture = Bitmap::make(5, 5);
    picture->fill(rgb(0, 128, 255));
    const std::u16string bmp = fromUtf8((folder / "pic.bmp").string());
    const std::u16string jpg = fromUtf8((folder / "pic.jpg").string());
    ASSERT_TRUE(saveBmpFile(*picture, 24, bmp));
    ASSERT_TRUE(saveJpegFile(*picture, 90, jpg));
    BitmapRef back;
    ASSERT_TRUE(loadImageFile(bmp, back));
    EXPECT_EQ(back->pixel(2, 2), rgb(0, 128, 255));
    ASSERT_TRUE(loadImageFile(jpg, back));
    EXPECT_NEAR(blueOf(back->pixel(2, 2)), 255, 6);
    EXPECT_EQ(loadImageFile(fromUtf8((folder / "missing.bmp").string()), back).error, ERROR_FILE_NOT_FOUND);
    // Saving goes by way of a neighbouring file with .new added, which must be gone once the save
    // has succeeded.
    EXPECT_FALSE(std::filesystem::exists(folder / "pic.bmp.new"));
}

TEST(ImageFiles, APictureTheDiskCannotFlushLeavesTheOldOne) {
    testsupport::TempFolder folder;
    BitmapRef picture = Bitmap::make(5, 5);
    picture->fill(rgb(0, 128, 255));
    const std::u16string bmp = fromUtf8((folder / "pic.bmp").string());
    ASSERT_TRUE(saveBmpFile(*picture, 24, bmp));
    // A new colour, so that the load at the end can tell the old file from the new.
    picture->fill(rgb(255, 0, 0));
    {
        // Aimed at the .new file, where the fresh picture is written first, and confined to this
        // block so that it is gone before the file is loaded again.
        const testsupport::FailingFlush failing(folder / "pic.bmp.new");
        const Status saved = saveBmpFile(*picture, 24, bmp);
        EXPECT_FALSE(saved);
        EXPECT_NE(saved.message.find("pic.bmp"), std::string::npos) << saved.message;
        // Exactly one flush was refused: the save did reach that step, and it gave up without a
        // second try.
        EXPECT_EQ(failing.refused(), 1);
    }
    BitmapRef back;
    ASSERT_TRUE(loadImageFile(bmp, back));
    // Still the blue of the first save. The old file may only be replaced after the new one has
    // been flushed.
    EXPECT_EQ(back->pixel(2, 2), rgb(0, 128, 255));
    EXPECT_FALSE(std::filesystem::exists(folder / "pic.bmp.new"));
}

}  // namespace
}  // namespace platform
