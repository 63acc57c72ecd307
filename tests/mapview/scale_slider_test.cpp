/*
 * Checks the scale slider in three ways: its geometry after creation and placement, the scroll
 * messages it sends while the mouse works it, and what its custom drawing paints. The first two
 * tests create it under a parent window, and the second sends it mouse messages and reads what the
 * parent recorded. The third leaves the slider without a window and hands customDraw a canvas and
 * a client rectangle. The slider is 24 by 400 pixels throughout, so the pixel numbers carry over
 * from test to test.
 */
#include "mapview/window/scale_slider.h"

#include "canvas.h"
#include "platform/window/message_loop.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using mapview::CPGPRect;
using mapview::CPScaleSliderCtrl;
using mapviewtest::Canvas;

/// A parent that writes down the slider's scroll messages: code and position.
class Parent : public platform::Window {
public:
    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override {
        // The low word of wParam is the scroll code and the high word the position, so 0x00050004
        // is kept as the pair (4, 5). A position is read as 0 to 65535.
        if (message == platform::WM_VSCROLL) scrolls.emplace_back(int(wParam & 0xFFFF), int((wParam >> 16) & 0xFFFF));
        return defWindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<int, int>> scrolls;
};

TEST(ScaleSlider, ANewSliderSitsAlongTheRightEdgeWithItsThumbAtTheEnd) {
    Parent parent;
    ASSERT_TRUE(parent.create(nullptr, {0, 0, 300, 400}));
    CPScaleSliderCtrl slider;
    ASSERT_EQ(slider.create(CPGPRect(0, 0, 24, 400), &parent, 0, 0), 1);
    EXPECT_EQ(slider.getPos(), CPScaleSliderCtrl::kRangeMax);
    // The slider was created at the left. Its new place, 272 to 296, keeps the width of 24 and
    // leaves 4 pixels to the edge at 300.
    slider.place(0, 300, 400);
    EXPECT_EQ(slider.window()->windowRect(), (platform::Rect{272, 0, 296, 400}));
    CPGPRect channel;
    slider.getChannelRect(CPGPRect(slider.window()->clientRect()), channel);
    EXPECT_EQ(channel.left, 10);
    EXPECT_EQ(channel.right, 14);
    CPGPRect thumb;
    slider.getThumbRect(CPGPRect(slider.window()->clientRect()), thumb, slider.getPos());
    EXPECT_EQ(thumb.bottom, 400) << "at the end of the range the thumb reaches the bottom";
    EXPECT_EQ(thumb.height(), 80);
    EXPECT_EQ(thumb.right, 22);
    parent.destroy();
}

TEST(ScaleSlider, DraggingTheThumbTracksAndEndsWithItsPosition) {
    Parent parent;
    ASSERT_TRUE(parent.create(nullptr, {0, 0, 300, 400}));
    CPScaleSliderCtrl slider;
    slider.create(CPGPRect(272, 0, 296, 400), &parent, 0, 0);
    const auto h = slider.window()->handle();
    // The thumb covers 320 to 400 here, so 360 is its middle. Dragging it 360 pixels up would put
    // its top at -40, yet the position expected is 0.
    platform::sendMessage(h, platform::WM_LBUTTONDOWN, 0, platform::makeLParam(12, 360));  // on the thumb
    EXPECT_TRUE(slider.isThumbPressed());
    platform::sendMessage(h, platform::WM_MOUSEMOVE, 0, platform::makeLParam(12, 0));
    platform::sendMessage(h, platform::WM_LBUTTONUP, 0, platform::makeLParam(12, 0));
    ASSERT_EQ(parent.scrolls.size(), 3u);
    EXPECT_EQ(parent.scrolls[0], std::make_pair(int(mapview::kSliderThumbTrack), 0));
    EXPECT_EQ(parent.scrolls[1], std::make_pair(int(mapview::kSliderThumbPosition), 0));
    EXPECT_EQ(parent.scrolls[2].first, int(mapview::kSliderEndTrack));
    EXPECT_EQ(slider.getTrackPos(), 0) << "only the thumb track stored a position";
    slider.onScroll(mapview::kSliderPageUp, 500);
    EXPECT_EQ(slider.getTrackPos(), 0);

    // A press on the channel above the thumb moves it up a page.
    slider.setPos(CPScaleSliderCtrl::kRangeMax);
    // Without this, index 0 below would still be the first message of the drag.
    parent.scrolls.clear();
    platform::sendMessage(h, platform::WM_LBUTTONDOWN, 0, platform::makeLParam(12, 50));
    EXPECT_EQ(slider.getPos(), CPScaleSliderCtrl::kRangeMax - CPScaleSliderCtrl::kPageSize);
    ASSERT_FALSE(parent.scrolls.empty());
    EXPECT_EQ(parent.scrolls[0].first, int(mapview::kSliderPageUp));
    parent.destroy();
}

TEST(ScaleSlider, DrawsAPressedThumbDarkAnIdleOneLightAndNoTicks) {
    CPScaleSliderCtrl slider;
    const CPGPRect client(0, 0, 24, 400);
    struct Case {
        std::uint32_t stage, part;
        bool selected;
        std::uint32_t answer;
        platform::Color middle;
    };
    const platform::Color light = platform::rgb(192, 192, 192), dark = platform::rgb(128, 128, 128);
    const Case cases[] = {
        {mapview::kDrawPrePaint, 0, false, mapview::kDrawNotifyItemDraw, mapviewtest::kWhite},
        {mapview::kDrawItemPrePaint, mapview::kPartThumb, false, mapview::kDrawSkipDefault, light},
        {mapview::kDrawItemPrePaint, mapview::kPartThumb, true, mapview::kDrawSkipDefault, dark},
        {mapview::kDrawItemPrePaint, mapview::kPartTics, false, mapview::kDrawDoDefault, mapviewtest::kWhite},
    };
    for (const auto& c : cases) {
        // A new canvas for each case, so that a thumb painted by one case cannot answer for the
        // next.
        Canvas canvas(24, 400);
        EXPECT_EQ(slider.customDraw(c.stage, c.part, c.selected, &canvas.dc, client), c.answer);
        // With the thumb at 320 to 400 and the channel at 10 to 14, white here means that the call
        // painted no thumb.
        EXPECT_EQ(canvas.at(6, 360), c.middle) << c.part << c.selected;  // inside the thumb, beside the channel
    }
    Canvas channel(24, 400);
    EXPECT_EQ(slider.customDraw(mapview::kDrawItemPrePaint, mapview::kPartChannel, false, &channel.dc, client),
              mapview::kDrawSkipDefault);
    EXPECT_EQ(channel.at(12, 200), light);
    EXPECT_EQ(channel.at(6, 200), mapviewtest::kWhite);
}

}  // namespace
