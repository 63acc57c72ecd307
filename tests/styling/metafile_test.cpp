// Metafile pictures: loading both forms of Windows metafiles and enhanced metafiles, playing them into boxes
// and bitmaps, and passing them through the clipboard.

#include "styling/metafile.h"
#include "canvas.h"
#include "platform/window/clipboard.h"
#include "support/emf_builder.h"
#include "support/test_data.h"
#include "wmf_builder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace styling {
namespace {

using testing::Canvas;
using testing::kWhite;
using testing::WmfBuilder;
using testsupport::EmfBuilder;

constexpr platform::Color kRed = platform::rgb(255, 0, 0);

// A red square in the top-left quarter of a 100 by 100 frame.
WmfBuilder quarter() {
    // The brush becomes object 0 because it is the first one made, and select(0) picks it by that
    // index. Three quarters of the window are left unpainted, so a test can probe both a drawn
    // pixel and an untouched one. The builder is returned unbuilt: the caller chooses between the
    // placeable and the plain form in build().
    WmfBuilder b;
    b.windowExt(100, 100).solidBrush(255, 0, 0).select(0).rectangle(0, 0, 50, 50);
    return b;
}

// The same records are built with and without the placeable header, and getKind() tells which form
// was recognised.
TEST(Metafiles, PlaceableAndPlainFilesLoadThroughTheirOwnAttempt) {
    CPWMF placeable, plain, junk;
    ASSERT_EQ(placeable.loadBytes(quarter().build(true, 100, 100)), base::S_OK);
    EXPECT_EQ(placeable.getKind(), CPMF::kPlaceable);
    ASSERT_EQ(plain.loadBytes(quarter().build(false)), base::S_OK);
    EXPECT_EQ(plain.getKind(), CPMF::kPlain);
    // Just the tail is removed, so the start still reads as a plain metafile and the refusal has
    // to come from following the records. The three bytes further down are too few even for a
    // header.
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
        // The box starts at 10 and is 40 wide, so it spans 10 to 50, and the 100 window units
        // shrink to 40 pixels. The red quarter therefore covers 10 to 30 on both axes. Pixel 40
        // lies in the box but in an unpainted quarter and stays white, which shows that play()
        // lays no background.
        ASSERT_EQ(wmf.play(&canvas.dc, 10, 10, 40, 40, false), base::S_OK);
        EXPECT_EQ(canvas.at(15, 15), kRed);
        EXPECT_EQ(canvas.at(40, 40), kWhite);
        EXPECT_EQ(canvas.at(5, 5), kWhite) << "outside the box";
    }
    {
        Canvas canvas;
        // The first argument picks the axis and the second switches its mirror on. The two
        // settings add up: the second call must not clear the first. With both on, the red square
        // moves from 10..30 to 30..50 on each axis.
        wmf.setMirror(true, true);
        wmf.setMirror(false, true);
        base::ignoreResult(wmf.play(&canvas.dc, 10, 10, 40, 40, false),
                           "setup: the checks that follow see what it did");
        EXPECT_EQ(canvas.at(45, 45), kRed) << "both mirrors turn it by half a turn within the same box";
        EXPECT_EQ(canvas.at(15, 15), kWhite);
    }
    Canvas canvas;
    // A box of width 0 counts as success with nothing to do, whereas a CPWMF that never loaded a
    // picture reports E_POINTER even for a proper box.
    EXPECT_EQ(wmf.play(&canvas.dc, 0, 0, 0, 40, false), base::S_OK) << "an empty box draws nothing";
    EXPECT_EQ(canvas.at(1, 1), kWhite);
    CPWMF empty;
    EXPECT_EQ(empty.play(&canvas.dc, 0, 0, 10, 10, false), base::E_POINTER);
}

TEST(Metafiles, APictureDrawnIntoABitmapLiesOnTheBackgroundColour) {
    CPWMF wmf;
    EXPECT_EQ(wmf.loadBytes(quarter().build(true, 100, 100)), base::S_OK);
    Canvas canvas;
    // The frame of 100 is scaled to 20 pixels, so red covers 0 to 10 and pixel 15 shows the colour
    // laid under the picture, here the key colour passed in the call.
    auto bitmap = platform::Bitmap::make(20, 20);
    ASSERT_EQ(wmf.drawToBitmap(&canvas.dc, bitmap, false, kKeyColour), base::S_OK);
    EXPECT_EQ(bitmap->pixel(2, 2), kRed);
    EXPECT_EQ(bitmap->pixel(15, 15), platform::kKeyMagenta);
    // The holder answers E_FAIL when it has no picture, unlike an empty CPWMF, which answers
    // E_POINTER. Callers that compare codes have to tell the two apart.
    CPMetafile none;
    EXPECT_EQ(none.play(&canvas.dc, 0, 0, 5, 5), base::E_FAIL);
}

// An enhanced picture of 100 by 100 pixels: a red square over its top-left quarter and a blue triangle
// in the bottom-right one, without outlines.
EmfBuilder enhancedQuarters() {
    // The order of the calls matters: the null pen comes first so that neither figure gets an
    // outline, and each brush is made and selected just before the figure it fills. The triangle
    // has its right angle at (95, 95) and its long side runs from (60, 95) to (95, 60).
    EmfBuilder b(100, 100);
    b.select(EmfBuilder::kNullPen)
        .solidBrush(1, 255, 0, 0)
        .select(1)
        .rectangle(0, 0, 50, 50)
        .solidBrush(2, 0, 0, 255)
        .select(2)
        .polygon16({60, 95, 95, 95, 95, 60});
    return b;
}

constexpr platform::Color kBlue = platform::rgb(0, 0, 255);

TEST(EnhancedMetafiles, APictureIsDrawnWholeIntoABitmapOnTheBackground) {
    CPEMF emf;
    ASSERT_EQ(emf.loadBytes(enhancedQuarters().build()), base::S_OK);
    EXPECT_EQ(emf.getKind(), 0) << "an enhanced metafile leaves the kind at 0";
    Canvas canvas;
    // Playing onto a device context is refused and must leave the canvas untouched; the drawing
    // checks of this group therefore all go through drawToBitmap().
    EXPECT_EQ(emf.play(&canvas.dc, 0, 0, 40, 40, false), base::E_NOTIMPL) << "drawn only into bitmaps";
    EXPECT_EQ(canvas.at(5, 5), kWhite);

    // The frame of 100 pixels is scaled onto a bitmap of 40 by 20.
    auto bitmap = platform::Bitmap::make(40, 20);
    // The two axes scale separately, by 0.4 across and 0.2 down. The red square becomes 20 by 10
    // pixels, so (18, 8) is just inside it and (22, 5) just outside.
    ASSERT_EQ(emf.drawToBitmap(&canvas.dc, bitmap, false, kKeyColour), base::S_OK);
    EXPECT_EQ(bitmap->pixel(5, 5), kRed);
    EXPECT_EQ(bitmap->pixel(18, 8), kRed);
    EXPECT_EQ(bitmap->pixel(22, 5), platform::kKeyMagenta) << "right of the square";
    // Scaled, the triangle has its corners at about (24, 19), (38, 19) and (38, 12). Pixel (37,
    // 18) sits next to the right angle. At x = 26 the long side runs at about y = 18, so y = 15 is
    // above it and keeps the background.
    EXPECT_EQ(bitmap->pixel(37, 18), kBlue) << "the triangle's right-angle corner";
    EXPECT_EQ(bitmap->pixel(26, 15), platform::kKeyMagenta) << "above the triangle's long side";
    EXPECT_EQ(bitmap->pixel(0, 19), platform::kKeyMagenta) << "no frame is drawn round the picture";
    EXPECT_EQ(bitmap->pixel(39, 0), platform::kKeyMagenta);

    // A bitmap of one pixel is the smallest target the scaling can meet. Just the result is
    // checked, since the pixel's colour depends on rounding.
    EXPECT_EQ(emf.drawToBitmap(&canvas.dc, platform::Bitmap::make(1, 1), false, kKeyColour), base::S_OK);
    CPEMF empty;
    EXPECT_EQ(empty.drawToBitmap(&canvas.dc, bitmap, false, kKeyColour), base::E_POINTER);
}

TEST(EnhancedMetafiles, TheMappingOfThePictureScalesItsLogicalUnits) {
    // Logical units of 200 a frame: the square of 100 now covers the top-left quarter.
    EmfBuilder b(100, 100);
    // A window of 200 units over a viewport of 100 halves the logical units, so the disc of 100
    // units is 50 pixels wide in the frame. The bitmap scales that by 0.4 to 20 pixels: centre
    // (10, 10), radius 10. Pixel (1, 1) is nearly 13 away from the centre, and x = 25 is beyond
    // the right edge at 20. Had the mapping been ignored, the disc would fill the bitmap and (25,
    // 10) would be red.
    b.record(EmfBuilder::kSetMapMode, {8})
        .record(EmfBuilder::kSetWindowExt, {200, 200})
        .record(EmfBuilder::kSetViewportExt, {100, 100})
        .select(EmfBuilder::kNullPen)
        .solidBrush(1, 255, 0, 0)
        .select(1)
        .ellipse(0, 0, 100, 100);
    CPEMF emf;
    ASSERT_EQ(emf.loadBytes(b.build()), base::S_OK);
    Canvas canvas;
    auto bitmap = platform::Bitmap::make(40, 40);
    ASSERT_EQ(emf.drawToBitmap(&canvas.dc, bitmap, false, kKeyColour), base::S_OK);
    EXPECT_EQ(bitmap->pixel(10, 10), kRed) << "the disc's centre";
    EXPECT_EQ(bitmap->pixel(1, 1), platform::kKeyMagenta) << "outside the disc, in its box's corner";
    EXPECT_EQ(bitmap->pixel(25, 10), platform::kKeyMagenta) << "right of the disc";
}

TEST(EnhancedMetafiles, DamagedPicturesAreRefusedWhole) {
    // Each damaged copy starts from this good picture and changes as little as possible, so that a
    // refusal points at one check of the loader.
    const std::vector<std::uint8_t> good = enhancedQuarters().build();
    auto cut = good;
    // This copy and noEnd lose the same 24 bytes. Here the header still claims the old length; in
    // noEnd the count is corrected, so that the length check passes and the missing end record has
    // to be noticed by itself.
    cut.resize(good.size() - 24);
    auto oddSize = good;
    // The header takes 88 bytes. The first record follows with a type of four bytes and then its
    // size, so 88 + 4 is the lowest byte of that size.
    oddSize[88 + 4] = 13;  // the first record's size, no longer a multiple of four
    auto noEnd = good;
    noEnd.resize(good.size() - 24);
    noEnd[48] = static_cast<std::uint8_t>(noEnd.size());  // the header's byte count agrees with the cut file
    // The count is stored with its low byte first. Rewriting two bytes is enough as long as the
    // picture stays below 64 KB; the upper two keep the values they were built with.
    noEnd[49] = static_cast<std::uint8_t>(noEnd.size() >> 8);
    auto signature = good;
    signature[40] = 'X';
    auto longer = good;
    // This is the second byte of the count, so the header now claims at least 0x7F00, or 32512,
    // bytes.
    longer[49] = 0x7F;  // the header claims more bytes than the file holds
    EmfBuilder pastTheRecord;
    // Three points are given, but the record states a count of 500. A reader that trusted the
    // count would read beyond the record.
    pastTheRecord.solidBrush(1, 255, 0, 0).select(1).polygon16({0, 0, 50, 0, 50, 50}, 500);
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"a file cut short", cut},
        {"a record size that is not a multiple of four", oddSize},
        {"records that end without the end record", noEnd},
        {"a header without the signature", signature},
        {"a header longer than the file", longer},
        {"points that run past their record", pastTheRecord.build()},
        {"a few bytes", {1, 0, 0, 0, 8, 0, 0, 0}},
    };
    // A new object for each case keeps one result from leaking into the next. The bitmap starts
    // white and the call asks for the key colour, so a white pixel afterwards proves that the
    // refusal comes before even the background is laid.
    for (const auto& c : cases) {
        CPEMF emf;
        EXPECT_EQ(emf.loadBytes(c.bytes), base::E_FAIL) << c.what;
        Canvas canvas;
        auto bitmap = platform::Bitmap::make(10, 10);
        bitmap->fill(kWhite);
        EXPECT_EQ(emf.drawToBitmap(&canvas.dc, bitmap, false, kKeyColour), base::E_POINTER) << c.what;
        EXPECT_EQ(bitmap->pixel(2, 2), kWhite) << c.what << ": nothing is drawn";
    }
}

TEST(EnhancedMetafiles, RecordsOfUnknownTypesArePassedOver) {
    EmfBuilder b(100, 100);
    // The unknown record stands before the drawing ones. A reader that stopped there, or stepped
    // over it by the wrong size, would never reach the red rectangle.
    b.record(0x7777, {1, 2, 3})
        .select(EmfBuilder::kNullPen)
        .solidBrush(1, 255, 0, 0)
        .select(1)
        .rectangle(0, 0, 100, 100);
    CPEMF emf;
    ASSERT_EQ(emf.loadBytes(b.build()), base::S_OK);
    Canvas canvas;
    auto bitmap = platform::Bitmap::make(10, 10);
    ASSERT_EQ(emf.drawToBitmap(&canvas.dc, bitmap, false, kKeyColour), base::S_OK);
    EXPECT_EQ(bitmap->pixel(5, 5), kRed);
}

TEST(EnhancedMetafiles, TheEndRecordsPaletteIsKeptWithThePicture) {
    CPEMF emf;
    // Palette entries hold red in the lowest byte and blue in the third, so 0x00FF0000 has to come
    // back as pure blue, not red.
    ASSERT_EQ(emf.loadBytes(enhancedQuarters().palette({0x00FF0000u, 0x0000FF00u, 0x000000FFu}).build()), base::S_OK);
    EXPECT_EQ(emf.getPaletteEntryCount(), 3);
    ASSERT_TRUE(emf.getPalette());
    EXPECT_EQ(emf.getPalette()->entries().front(), platform::rgb(0, 0, 255));
    Canvas canvas;
    auto bitmap = platform::Bitmap::make(20, 20);
    ASSERT_EQ(emf.drawToBitmap(&canvas.dc, bitmap, false, kKeyColour), base::S_OK);
    EXPECT_EQ(bitmap->pixel(2, 2), kRed) << "a true-colour bitmap keeps the picture's colours";
    // Unloading drops the palette together with the picture, so neither the count nor the handle
    // may outlive it.
    ASSERT_EQ(emf.unload(), base::S_OK);
    EXPECT_EQ(emf.getPaletteEntryCount(), 0);
    EXPECT_FALSE(emf.getPalette());
}

TEST(EnhancedMetafiles, AFileLoadsAsEnhancedFirstAndAsWindowsMetafileOtherwise) {
    testsupport::TempFolder folder;
    const auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        // The stream is a temporary and closes at the end of this statement. The bytes are thus in
        // the file before the path is returned and load() opens it.
        std::ofstream(folder.path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return testing::programPath(folder.path() / name);
    };
    CPMetafile picture;
    // One holder is used for all three loads. The dynamic casts tell which class took the file.
    ASSERT_EQ(picture.load(write("a.emf", enhancedQuarters().build()).c_str()), base::S_OK);
    EXPECT_NE(dynamic_cast<CPEMF*>(picture.get()), nullptr);
    ASSERT_EQ(picture.load(write("b.wmf", quarter().build(false)).c_str()), base::S_OK);
    EXPECT_NE(dynamic_cast<CPWMF*>(picture.get()), nullptr) << "the enhanced picture was unloaded first";
    // Half a picture fits neither form. The failed load also leaves the holder empty: the metafile
    // loaded before it is gone, in contrast to a failed paste, which keeps the old picture.
    auto cut = enhancedQuarters().build();
    cut.resize(cut.size() / 2);
    EXPECT_EQ(picture.load(write("c.emf", cut).c_str()), base::E_FAIL);
    EXPECT_FALSE(picture.isLoaded());
}

TEST(MetafileClipboard, AWindowsMetafileGoesThroughTheClipboardAndComesBackOfItsOwnKind) {
    CPWMF original;
    // The original is placeable, yet the pasted copy reports kClipboard: the kind tells how a
    // picture arrived, not how its source was stored.
    ASSERT_EQ(original.loadBytes(quarter().build(true, 100, 100)), base::S_OK);
    ASSERT_EQ(original.copyToClipboard(nullptr), base::S_OK);
    CPWMF pasted;
    ASSERT_EQ(pasted.pasteFromClipboard(nullptr), base::S_OK);
    EXPECT_EQ(pasted.getKind(), CPMF::kClipboard);
    Canvas canvas;
    ASSERT_EQ(pasted.play(&canvas.dc, 0, 0, 40, 40, false), base::S_OK);
    EXPECT_EQ(canvas.at(5, 5), kRed);
    EXPECT_EQ(canvas.at(30, 30), kWhite);

    CPMetafile holder;
    EXPECT_EQ(holder.copyToClipboard(nullptr), base::E_FAIL) << "nothing loaded";
    CPEMF enhanced;
    ASSERT_EQ(enhanced.loadBytes(enhancedQuarters().build()), base::S_OK);
    // S_OK from an enhanced picture does not mean that anything was transferred. The paste into a
    // fresh CPWMF checks that the metafile copied earlier is still on the clipboard.
    EXPECT_EQ(enhanced.copyToClipboard(nullptr), base::S_OK);
    EXPECT_EQ(enhanced.pasteFromClipboard(nullptr), base::S_OK);
    CPWMF again;
    EXPECT_EQ(again.pasteFromClipboard(nullptr), base::S_OK) << "the enhanced picture left the clipboard as it was";
}

TEST(MetafileClipboard, AClipboardWithoutAMetafileLeavesThePictureAsItWas) {
    auto picture = platform::Bitmap::make(4, 4);
    // The clipboard holds a bitmap, so it is not empty but offers no metafile. Pasting must find
    // that out before it lets go of the loaded picture.
    ASSERT_TRUE(platform::setClipboardBitmap(*picture));
    CPWMF wmf;
    ASSERT_EQ(wmf.loadBytes(quarter().build(false)), base::S_OK);
    EXPECT_EQ(wmf.pasteFromClipboard(nullptr), kErrClipboardNoMetafile);
    EXPECT_EQ(wmf.getKind(), CPMF::kPlain) << "the loaded picture stays";

    const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Now the metafile type is present but its bytes cannot be read. The result is the same code
    // as for an absent metafile, and the final play() proves that the old picture is still usable,
    // not just still labelled.
    ASSERT_TRUE(platform::setClipboardData("image/x-wmf", junk));
    EXPECT_EQ(wmf.pasteFromClipboard(nullptr), kErrClipboardNoMetafile) << "a damaged picture is no metafile";
    Canvas canvas;
    EXPECT_EQ(wmf.play(&canvas.dc, 0, 0, 40, 40, false), base::S_OK);
    EXPECT_EQ(canvas.at(5, 5), kRed);
}

}  // namespace
}  // namespace styling
