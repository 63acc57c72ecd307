// A recorded picture plays back the pixels that drawing it directly gives.

#include "platform/gfx/metafile.h"

#include <gtest/gtest.h>

#include <array>

namespace platform {
namespace {

// Both the direct and the recorded drawing run through here, so any difference in pixels comes
// from recording or playback. It leaves the context with changed pens, brushes, colours and
// background mode.
void drawScene(DeviceContext& dc) {
    dc.selectObject(createPen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND, 3, rgb(200, 0, 0)));
    dc.selectObject(createHatchBrush(HS_DIAGCROSS, rgb(0, 0, 160)));
    dc.setBkColor(rgb(255, 255, 0));
    dc.rectangle(4, 4, 40, 30);
    const std::array<Point, 4> zig = {{{50, 10}, {60, 40}, {70, 10}, {78, 40}}};
    dc.polyline(zig);
    dc.setROP2(R2_XORPEN);
    dc.selectObject(createSolidBrush(rgb(255, 255, 255)));
    // Overlaps both the rectangle and the zigzag under XOR, so the outcome depends on what was
    // drawn before and playback has to keep the order.
    dc.ellipse(20, 20, 60, 46);
    dc.setROP2(R2_COPYPEN);
    dc.setBkMode(TRANSPARENT);
    dc.setTextColor(rgb(0, 90, 0));
    LogFont d;
    d.height = -12;
    // Without smoothing, each text pixel is either the text colour or untouched.
    d.quality = NONANTIALIASED_QUALITY;
    d.faceName = u"Liberation Sans";
    dc.selectObject(createFontIndirect(d));
    dc.textOut(5, 34, u"Żółw");
}

// Gives both drawings the same starting colour, which matters because the XOR ellipse mixes with
// whatever lies beneath it.
BitmapRef blank(int w, int h) {
    BitmapRef b = Bitmap::make(w, h);
    b->fill(rgb(240, 240, 240));
    return b;
}

TEST(Metafile, PlaysBackTheSamePixelsAsDirectDrawing) {
    BitmapRef direct = blank(80, 48);
    DeviceContext directDc;
    directDc.selectObject(direct);
    drawScene(directDc);

    MetafileRecorder recorder({80, 48});
    drawScene(recorder.dc());
    const MetafileRef picture = recorder.close();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), (Size{80, 48}));
    EXPECT_GT(picture->commandCount(), 10u);

    BitmapRef played = blank(80, 48);
    DeviceContext playedDc;
    playedDc.selectObject(played);
    // The target is as large as the recording, so nothing is scaled and the pixels can be compared
    // one to one.
    ASSERT_TRUE(picture->play(playedDc, {0, 0, 80, 48}));
    int differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 80; ++x) differing += direct->pixel(x, y) != played->pixel(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(playedDc.getROP2(), R2_COPYPEN) << "the player's state is given back";
    // The scene ends in TRANSPARENT mode, so finding OPAQUE shows that playing put the context's
    // own setting back.
    EXPECT_EQ(playedDc.getBkMode(), OPAQUE);
}

TEST(Metafile, ScalesAndMirrorsIntoItsTarget) {
    MetafileRecorder recorder({10, 10});
    recorder.dc().fillRect({0, 0, 5, 10}, createSolidBrush(rgb(255, 0, 0)));
    recorder.dc().fillRect({5, 0, 10, 10}, createSolidBrush(rgb(0, 0, 255)));
    const MetafileRef picture = recorder.close();
    ASSERT_TRUE(picture);
    BitmapRef out = blank(60, 30);
    DeviceContext dc;
    dc.selectObject(out);
    // The target is 40 x 20, four times as wide and twice as high as the recording. The seam at x
    // = 5 lands at 10 + 5 * 4 = 30, so column 29 is the last red one and column 30 the first blue.
    picture->play(dc, {10, 5, 50, 25});
    EXPECT_EQ(out->pixel(12, 10), rgb(255, 0, 0));
    EXPECT_EQ(out->pixel(29, 24), rgb(255, 0, 0));
    EXPECT_EQ(out->pixel(30, 10), rgb(0, 0, 255));
    EXPECT_EQ(out->pixel(49, 24), rgb(0, 0, 255));
    EXPECT_EQ(out->pixel(50, 10), rgb(240, 240, 240));
    EXPECT_EQ(out->pixel(12, 25), rgb(240, 240, 240));
    // The second flag swaps left and right, and it applies to a picture that is already recorded.
    // The second playing covers the first completely.
    picture->setMirror(false, true);
    picture->play(dc, {10, 5, 50, 25});
    EXPECT_EQ(out->pixel(12, 10), rgb(0, 0, 255));
    EXPECT_EQ(out->pixel(49, 24), rgb(255, 0, 0));
}

TEST(Metafile, BlitsKeepTheSourceAsItWasWhenRecorded) {
    BitmapRef source = blank(4, 4);
    source->fill(rgb(1, 2, 3));
    DeviceContext sourceDc;
    sourceDc.selectObject(source);
    MetafileRecorder recorder({4, 4});
    recorder.dc().bitBlt(0, 0, 4, 4, &sourceDc, 0, 0, SRCCOPY);
    const MetafileRef picture = recorder.close();
    // Changed between recording and playback, so the old colour can only appear if the recording
    // holds its own copy of the pixels.
    source->fill(rgb(9, 9, 9));
    BitmapRef out = blank(4, 4);
    DeviceContext dc;
    dc.selectObject(out);
    picture->play(dc, {0, 0, 4, 4});
    EXPECT_EQ(out->pixel(2, 2), rgb(1, 2, 3));
    EXPECT_EQ(recorder.close(), nullptr) << "closed once";
}

}  // namespace
}  // namespace platform
