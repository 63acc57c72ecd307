// Metafile pictures: loading both forms of Windows metafiles and playing them into boxes.

#include "styling/metafile.h"
#include "canvas.h"
#include "wmf_builder.h"

#include <gtest/gtest.h>

namespace styling {
namespace {

using testing::Canvas;
using testing::kWhite;
using testing::WmfBuilder;

constexpr platform::Color kRed = platform::rgb(255, 0, 0);

// A red square in the top-left quarter of a 100 by 100 frame.
WmfBuilder quarter() {
    WmfBuilder b;
    b.windowExt(100, 100).solidBrush(255, 0, 0).select(0).rectangle(0, 0, 50, 50);
    return b;
}

TEST(Metafiles, PlaceableAndPlainFilesLoadThroughTheirOwnAttempt) {
    CPWMF placeable, plain, junk;
    ASSERT_EQ(placeable.loadBytes(quarter().build(true, 100, 100)), base::S_OK);
    EXPECT_EQ(placeable.getKind(), CPMF::kPlaceable);
    ASSERT_EQ(plain.loadBytes(quarter().build(false)), base::S_OK);
    EXPECT_EQ(plain.getKind(), CPMF::kPlain);
    std::vector<std::uint8_t> cut = quarter().build(false);
    cut.resize(cut.size() - 8);
    EXPECT_EQ(junk.loadBytes(cut), base::E_FAIL) << "a record chain cut short is refused";
    EXPECT_EQ(junk.loadBytes({1, 2, 3}), base::E_FAIL);
}

TEST(Metafiles, PlayingFillsTheBoxAndMirroringTurnsThePictureAbout) {
    CPWMF wmf;
    ASSERT_EQ(wmf.loadBytes(quarter().build(false)), base::S_OK);
    {
        Canvas canvas;
        ASSERT_EQ(wmf.play(&canvas.dc, 10, 10, 40, 40, false), base::S_OK);
        EXPECT_EQ(canvas.at(15, 15), kRed);
        EXPECT_EQ(canvas.at(40, 40), kWhite);
        EXPECT_EQ(canvas.at(5, 5), kWhite) << "outside the box";
    }
    {
        Canvas canvas;
        wmf.setMirror(true, true);
        wmf.setMirror(false, true);
        base::ignoreResult(wmf.play(&canvas.dc, 10, 10, 40, 40, false),
                           "setup: the checks that follow see what it did");
        EXPECT_EQ(canvas.at(45, 45), kRed) << "both mirrors turn it by half a turn within the same box";
        EXPECT_EQ(canvas.at(15, 15), kWhite);
    }
    Canvas canvas;
    EXPECT_EQ(wmf.play(&canvas.dc, 0, 0, 0, 40, false), base::S_OK) << "an empty box draws nothing";
    EXPECT_EQ(canvas.at(1, 1), kWhite);
    CPWMF empty;
    EXPECT_EQ(empty.play(&canvas.dc, 0, 0, 10, 10, false), base::E_POINTER);
}

TEST(Metafiles, APictureDrawnIntoABitmapLiesOnTheBackgroundColour) {
    CPWMF wmf;
    EXPECT_EQ(wmf.loadBytes(quarter().build(true, 100, 100)), base::S_OK);
    Canvas canvas;
    auto bitmap = platform::Bitmap::make(20, 20);
    ASSERT_EQ(wmf.drawToBitmap(&canvas.dc, bitmap, false, kKeyColour), base::S_OK);
    EXPECT_EQ(bitmap->pixel(2, 2), kRed);
    EXPECT_EQ(bitmap->pixel(15, 15), platform::kKeyMagenta);
    CPMetafile none;
    EXPECT_EQ(none.play(&canvas.dc, 0, 0, 5, 5), base::E_FAIL);
}

}  // namespace
}  // namespace styling
