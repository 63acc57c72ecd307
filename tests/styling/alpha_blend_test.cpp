// Software blending: byte mixing, single shapes and batches.

#include "styling/alpha_blend.h"
#include "canvas.h"

#include <gtest/gtest.h>

namespace styling {
namespace {

using platform::Bitmap;
using testing::Canvas;

// Checks blending at two levels: blendDibs on bitmaps of two pixels filled with one byte value,
// then CPGLAlphaBlend drawing shapes on a canvas. The blender needs its extent grown before it can
// draw, because it works on a copy of that size. A shape is either blended at once or collected
// between beginBatch and endBatch, in which case the canvas changes only at the end.
platform::BitmapRef filled(std::uint8_t value) {
    auto b = Bitmap::make(2, 1, Bitmap::Format::Bgr24);
    std::fill(b->bits(), b->bits() + b->byteCount(), value);
    return b;
}

TEST(AlphaBlend, BytesMixWithATruncatingShiftAndEqualBytesStayExact) {
    struct Case {
        std::uint8_t source, background;
        std::uint32_t alpha;
        std::uint8_t expect;
    };
    // Opaque alpha does not quite reach the source: 255 × 255 >> 8 = 254. By the same sum 200 over
    // 200 at 77 would give 51000 >> 8 = 199, so equal bytes need to skip it to stay 200.
    const Case cases[] = {
        {200, 200, 0, 200}, {200, 200, 77, 200}, {200, 200, 255, 200},
        {255, 0, 128, 127}, {0, 255, 128, 126},  {255, 0, 255, 254},
    };
    for (const Case& c : cases) {
        // The result starts at 1, a value no case expects, so a blend that wrote nothing would
        // show.
        auto s = filled(c.source), b = filled(c.background), r = filled(1);
        ASSERT_EQ(blendDibs(s.get(), b.get(), r.get(), c.alpha), 1);
        EXPECT_EQ(r->row(0)[0], c.expect) << int(c.source) << " over " << int(c.background) << " at " << c.alpha;
        // Byte 5 is the last channel of the second pixel, which shows that the whole row was
        // mixed.
        EXPECT_EQ(r->row(0)[5], c.expect);
    }
}

TEST(AlphaBlend, RefusesAlphaAbove255AndMismatchedBitmaps) {
    auto s = filled(255), b = filled(0), r = filled(9);
    EXPECT_EQ(blendDibs(s.get(), b.get(), r.get(), 256), 0);
    EXPECT_EQ(r->row(0)[0], 9) << "the result is untouched";
    auto other = Bitmap::make(3, 1, Bitmap::Format::Bgr24);
    EXPECT_EQ(blendDibs(s.get(), other.get(), r.get(), 10), 0);
    // All three bitmaps have the same size here, so a size mismatch cannot be the cause of the
    // refusal.
    auto rgb32 = Bitmap::make(2, 1, Bitmap::Format::Rgb32);
    EXPECT_EQ(blendDibs(rgb32.get(), rgb32.get(), rgb32.get(), 10), 0);
}

TEST(AlphaBlend, AFilledPolygonCarriesItsAlphaOverTheBackground) {
    Canvas canvas(40, 40, platform::rgb(0, 0, 0));
    CPGLAlphaBlend blender;
    blender.growExtent(40, 40);
    const platform::Point square[4] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    EXPECT_EQ(blender.fillPolygon(&canvas.dc, square, paletteRgb(255, 255, 255), 128), base::S_OK);
    // (128 × 255 + 127 × 0) >> 8 = 127 inside; outside every byte is unchanged.
    EXPECT_EQ(canvas.at(20, 20), platform::rgb(127, 127, 127));
    EXPECT_EQ(canvas.at(5, 5), platform::rgb(0, 0, 0));
    // The span passes only the first two corners, too few to enclose an area.
    EXPECT_EQ(blender.fillPolygon(&canvas.dc, std::span(square, 2), 0, 128), 1) << "two points draw nothing";
}

TEST(AlphaBlend, ABatchKeepsItsFirstColourAndBlendsOnce) {
    Canvas canvas(40, 40, platform::rgb(0, 0, 0));
    CPGLAlphaBlend blender;
    EXPECT_EQ(blender.endBatch(), base::S_OK) << "no batch is open";
    EXPECT_EQ(blender.beginBatch(&canvas.dc, 0, 0), base::E_FAIL) << "no copy can be made at 0 by 0";
    EXPECT_EQ(blender.end(128), base::E_FAIL);
    blender.growExtent(40, 40);
    blender.growExtent(10, 10);
    EXPECT_EQ(blender.width(), 40) << "the extent never shrinks";
    ASSERT_EQ(blender.beginBatch(&canvas.dc, paletteRgb(255, 0, 0), 128), base::S_OK);
    // Beginning again inside an open batch succeeds but changes nothing: the green and the alpha
    // of 10 are dropped.
    EXPECT_EQ(blender.beginBatch(&canvas.dc, paletteRgb(0, 255, 0), 10), base::S_OK);
    // The blue and the alpha of 255 are ignored as well. Inside a batch a shape gives only its
    // area, and the batch gives colour and alpha, hence red at 128 × 255 >> 8 = 127.
    base::ignoreResult(blender.fillEllipse(&canvas.dc, {0, 0, 20, 20}, paletteRgb(0, 0, 255), 255),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(blender.fillEllipse(&canvas.dc, {20, 20, 40, 40}, paletteRgb(0, 0, 255), 255),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(canvas.at(10, 10), platform::rgb(0, 0, 0)) << "nothing shows before the batch ends";
    EXPECT_EQ(blender.endBatch(), base::S_OK);
    EXPECT_EQ(canvas.at(10, 10), platform::rgb(127, 0, 0)) << "the first batch's colour and alpha";
    EXPECT_EQ(canvas.at(30, 30), platform::rgb(127, 0, 0));
    // This point lies outside both ellipses and must keep the background, even though the batch is
    // blended as a whole.
    EXPECT_EQ(canvas.at(2, 38), platform::rgb(0, 0, 0));
}

}  // namespace
}  // namespace styling
