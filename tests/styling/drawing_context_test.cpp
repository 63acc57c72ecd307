// The drawing context: attaching, unit conversion and colour-keyed copies.

#include "canvas.h"
#include "platform/gfx/image_file.h"
#include "styling/pdc.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>

namespace styling {
namespace {

using testing::Canvas;
using testing::kWhite;

// The refused attach leaves the context detached, so the calls after it give their detached
// answers. getSafeHdc also accepts a null context pointer.
TEST(DrawingContext, AttachingANullHandleChangesNothing) {
    CPDC dc;
    EXPECT_EQ(dc.attach(nullptr), 0);
    EXPECT_EQ(CPDC::getSafeHdc(&dc), nullptr);
    EXPECT_EQ(CPDC::getSafeHdc(nullptr), nullptr);
    EXPECT_EQ(dc.setBkColor(0x02FFFFFFu), platform::kInvalidColor) << "a detached context answers -1";
    EXPECT_EQ(dc.pixelsToHimetric(0), 0) << "no device is asked for zero";
}

TEST(DrawingContext, SizesFollowThePhysicalVerticalResolution) {
    CPDC dc;
    platform::DeviceContext device;
    SPDeviceMetrics m;
    m.horzRes = 1024;
    m.vertRes = 768;
    m.horzSize = 270;
    m.vertSize = 203;
    m.logPixelsX = m.logPixelsY = 120;  // not used: the physical size decides
    dc.attachWithMetrics(&device, m);
    // 768 pixels over 203 mm make 768 × 25.4 / 203 = 96.09 dots per inch, taken as 96. Had the
    // logical value been used, the answer would be 120.
    EXPECT_EQ(dc.getDpiY(), 96);
    // 500 × 96 / 2540 = 18.9, which is rounded to 19 rather than cut to 18.
    EXPECT_EQ(dc.himetricToPixels(500), 19);
    EXPECT_EQ(dc.himetricToPixels(2540), 96);
    EXPECT_EQ(dc.pixelsToHimetric(96), 2540);
    // The device is declared after dc and so destroyed before it. Detaching here keeps dc from
    // still pointing at it.
    dc.detach();
}

// The canvas uses one platform context for both output and attributes. Saving it twice per call
// would make the levels jump, whereas they must run 1, 2. Restoring to the first level also
// discards the second.
TEST(DrawingContext, SavingOneContextSavesOnce) {
    Canvas canvas;
    const int first = canvas.dc.saveDC();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(canvas.dc.saveDC(), 2);
    EXPECT_TRUE(canvas.dc.restoreDC(first));
}

TEST(DrawingContext, KeyedBitmapsLeaveTheBackgroundWhereTheKeyIs) {
    Canvas canvas(40, 20);
    auto picture = platform::Bitmap::make(8, 8);
    picture->fill(platform::kKeyMagenta);
    // The blue square covers pixels 2 to 5 of the picture. Drawn at (10, 4), picture pixel (3, 3)
    // lands at (13, 7), while the corners (0, 0) and (7, 7) carry the key colour.
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x) picture->setPixel(x, y, platform::rgb(0, 0, 200));
    ASSERT_EQ(transparentDrawBitmap(&canvas.dc, picture, 10, 4, kKeyColour), 1);
    EXPECT_EQ(canvas.at(10, 4), kWhite) << "a key pixel keeps the background";
    EXPECT_EQ(canvas.at(13, 7), platform::rgb(0, 0, 200));
    EXPECT_EQ(canvas.at(17, 11), kWhite);
    // Positions are 16-bit: 70000 lands at 4464, outside this canvas, and 65546 at 10.
    Canvas wide(40, 20);
    // Only the low 16 bits of 65536 + 20 count, which leaves 20, so picture pixel (3, 3) appears
    // at (23, 7).
    base::ignoreResult(transparentDrawBitmap(&wide.dc, picture, 65536 + 20, 4, kKeyColour),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(wide.at(23, 7), platform::rgb(0, 0, 200));
    EXPECT_EQ(transparentDrawBitmap(&canvas.dc, nullptr, 0, 0, kKeyColour), base::E_FAIL);
}

TEST(DrawingContext, BitmapFilesOfEightBitsAreRefused) {
    testsupport::TempFolder folder;
    auto picture = platform::Bitmap::make(4, 4);
    picture->fill(platform::rgb(10, 20, 30));
    std::vector<std::uint8_t> bytes8, bytes24;
    ASSERT_TRUE(platform::encodeBmp(*picture, 8, bytes8));
    ASSERT_TRUE(platform::encodeBmp(*picture, 24, bytes24));
    const auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        const auto path = folder / name;
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // on disk before it is loaded.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return testing::programPath(path);
    };
    EXPECT_EQ(loadBitmapFile(write("eight.bmp", bytes8).c_str()), nullptr);
    const auto loaded = loadBitmapFile(write("full.bmp", bytes24).c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->pixel(1, 1), platform::rgb(10, 20, 30));
    // Four bytes hold the signature but end within the file header, and the loader answers null.
    EXPECT_EQ(loadBitmapFile(write("short.bmp", std::vector<std::uint8_t>{'B', 'M', 0, 0}).c_str()), nullptr);
}

TEST(DrawingContext, PackedBitmapsWriteAsBitmapFilesOfSixteenColours) {
    testsupport::TempFolder folder;
    auto picture = platform::Bitmap::make(5, 3);
    picture->fill(platform::rgb(255, 0, 0));
    // A second colour in the far corner shows up swapped pixels or flipped rows, which a single
    // colour would hide. The odd width leaves half a byte unused in each 4-bit row.
    picture->setPixel(4, 2, platform::rgb(0, 0, 255));
    const auto dib = bitmapToPackedDib(*picture, 0);
    // The 40 bytes are the bitmap info header and the 64 are 16 colour entries of 4 bytes. Byte 14
    // of the header is the low byte of the bit count.
    ASSERT_GE(dib.size(), 40u + 64u);
    EXPECT_EQ(dib[14], 4) << "4 bits a pixel";
    EXPECT_TRUE(bitmapToPackedDib(*picture, 3).empty()) << "bit fields are refused";
    const std::u16string path = testing::programPath(folder / "small.bmp");
    ASSERT_EQ(writePackedDibFile(path.c_str(), dib), 1);
    // Four-bit files load although eight-bit ones are refused, so the written file can be checked
    // by reading it back.
    const auto back = loadBitmapFile(path.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pixel(0, 0), platform::rgb(255, 0, 0));
    EXPECT_EQ(back->pixel(4, 2), platform::rgb(0, 0, 255));
    // An empty bitmap, as returned for a refused format, is reported with 0.
    EXPECT_EQ(writePackedDibFile(path.c_str(), {}), 0);
}

}  // namespace
}  // namespace styling
