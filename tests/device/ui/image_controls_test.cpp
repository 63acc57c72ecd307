// Pictures are drawn frame by frame, see-through where magenta, under labels,
// and cut in two by a progress bar.

#include "device/ui/image_controls.h"
#include "pictures.h"

#include "platform/gfx/device_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace device {
namespace {

using platform::rgb;

// A 200 x 100 drawing surface, filled with black so that a black pixel later means nothing was
// painted there.
std::unique_ptr<platform::DeviceContext> canvas() {
    auto dc = platform::DeviceContext::createCompatible(nullptr);
    dc->selectObject(platform::DeviceContext::createCompatibleBitmap(nullptr, 200, 100));
    dc->fillSolidRect({0, 0, 200, 100}, rgb(0, 0, 0));
    return dc;
}

/// A brush of 2 x 2 pixel checks: the colour at (x, y) tells where the pattern stands.
platform::BrushRef checks() {
    auto dc = platform::DeviceContext::createCompatible(nullptr);
    auto bitmap = platform::DeviceContext::createCompatibleBitmap(nullptr, 4, 4);
    dc->selectObject(bitmap);
    // Blue covers the whole 4 x 4 tile first, then two white squares go on its diagonal. Repeating
    // the tile gives an even checkerboard.
    dc->fillSolidRect({0, 0, 4, 4}, rgb(0, 0, 255));
    dc->fillSolidRect({0, 0, 2, 2}, rgb(255, 255, 255));
    dc->fillSolidRect({2, 2, 4, 4}, rgb(255, 255, 255));
    // The bitmap is taken out of the context first, so the brush is made from one that is no
    // longer a drawing target.
    dc->selectObject(platform::BitmapRef());
    return platform::createPatternBrush(bitmap);
}

// Expects the pattern to start at the canvas origin and not at a control's corner. At (13, 7) the
// sum is 6 + 3 = 9, which is odd and so blue; at (11, 7) it is 5 + 3 = 8, so white.
platform::Color checkAt(int x, int y) { return ((x / 2) + (y / 2)) % 2 == 0 ? rgb(255, 255, 255) : rgb(0, 0, 255); }

TEST(ImageControls, FramesAreCutFromTheStripAndCycle) {
    Pictures pictures;
    pictures.bitmaps[u"anim"] = strip(40, 20, {rgb(10, 0, 0), rgb(20, 0, 0), rgb(30, 0, 0), rgb(40, 0, 0)});
    CPImage image;
    image.setImageName(u"anim");
    image.setRect({10, 10, 50, 30});
    image.setFrameCount(4);
    // A frame past the end is held at the last one, here 3 of 0 to 3, whereas nextFrame wraps
    // round to 0.
    image.setFrame(9);
    EXPECT_EQ(image.getFrame(), 3);
    image.nextFrame();
    EXPECT_EQ(image.getFrame(), 0);
    image.setFrame(2);
    auto dc = canvas();
    image.invalidate();
    image.draw(dc.get(), nullptr);
    // Frame 2 is the third 40-pixel cell of the strip. The two corners show that it fills the
    // rectangle, whose right and bottom edges are exclusive, so x 50 stays black.
    EXPECT_EQ(dc->getPixel(10, 10), rgb(30, 0, 0));
    EXPECT_EQ(dc->getPixel(49, 29), rgb(30, 0, 0));
    EXPECT_EQ(dc->getPixel(50, 10), rgb(0, 0, 0));
    EXPECT_EQ(pictures.held, 0);
}

TEST(ImageControls, OnlyTheDirtyPartIsCopied) {
    Pictures pictures;
    pictures.bitmaps[u"p"] = strip(40, 20, {rgb(0, 200, 0)});
    CPImage image;
    image.setImageName(u"p");
    image.setRect({10, 10, 50, 30});
    // The dirty rectangle is in canvas coordinates, not relative to the image. It takes in x 20 to
    // 29, so x 15 lies inside the image and still stays unpainted.
    image.invalidateRect({20, 10, 30, 30});
    auto dc = canvas();
    image.draw(dc.get(), nullptr);
    EXPECT_EQ(dc->getPixel(25, 20), rgb(0, 200, 0));
    EXPECT_EQ(dc->getPixel(15, 20), rgb(0, 0, 0));
}

TEST(ImageControls, AMirroredImageIsFlippedLeftToRight) {
    Pictures pictures;
    // The two cells serve here as one 40 x 10 picture, red on the left and green on the right,
    // because no frame count is set.
    pictures.bitmaps[u"halves"] = strip(20, 10, {rgb(255, 0, 0), rgb(0, 255, 0)});
    CPImage image;
    image.setImageName(u"halves");
    image.setRect({10, 10, 50, 20});
    image.invalidate();
    auto dc = canvas();
    image.draw(dc.get(), nullptr);
    EXPECT_EQ(dc->getPixel(12, 15), rgb(255, 0, 0));
    image.setMirrored(true);
    image.draw(dc.get(), nullptr);
    // Two pixels from the left edge now shows picture column 39 - 2 = 37, in the green half. At x
    // 47 the column is 39 - 37 = 2, which is red.
    EXPECT_EQ(dc->getPixel(12, 15), rgb(0, 255, 0));
    EXPECT_EQ(dc->getPixel(47, 15), rgb(255, 0, 0));
}

// Supplies place, size, picture name and transparency through the skin, so the test needs no
// setter calls on the image.
struct SeeThroughSkin : SPSkinControl {
    platform::Point getPosition() const override { return {11, 7}; }
    platform::Size getSize() const override { return {10, 10}; }
    const char16_t* getImageFile() const override { return u"icon"; }
    bool hasTransparentColour() const override { return true; }
};

TEST(ImageControls, MagentaShowsThePagePatternInLine) {
    Pictures pictures;
    auto icon = strip(10, 10, {platform::kKeyMagenta});
    {
        auto dc = platform::DeviceContext::createCompatible(nullptr);
        dc->selectObject(icon);
        dc->fillSolidRect({3, 3, 7, 7}, rgb(255, 0, 0));
        // A bitmap can be selected into only one context at a time, so it is let go here before
        // the image draws from it.
        dc->selectObject(platform::BitmapRef());
    }
    pictures.bitmaps[u"icon"] = icon;
    SeeThroughSkin skin;
    CPImage image;
    image.applySkin(&skin);
    auto dc = canvas();
    image.draw(dc.get(), nullptr);  // no background brush: nothing at all
    // This point falls on the red square, at (4, 4) in the icon, so without a brush the solid
    // pixels are left out as well as the magenta ones.
    EXPECT_EQ(dc->getPixel(15, 11), rgb(0, 0, 0));
    image.draw(dc.get(), checks());
    EXPECT_EQ(dc->getPixel(16, 12), rgb(255, 0, 0));
    for (const auto& [x, y] : {std::pair{11, 7}, std::pair{12, 8}, std::pair{13, 7}, std::pair{20, 16}})
        EXPECT_EQ(dc->getPixel(x, y), checkAt(x, y)) << x << "," << y;
}

TEST(ImageControls, ALabelWithoutPictureStandsOnThePageOrItsFrame) {
    CPImageLabel label;
    label.setRect({10, 10, 60, 40});
    label.invalidate();
    auto dc = canvas();
    label.draw(dc.get(), checks());
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{11, 10}, std::pair{33, 27}})
        EXPECT_EQ(dc->getPixel(x, y), checkAt(x, y));
    label.draw(dc.get(), nullptr);
    // The same pixel was blue in the pattern, since 16 + 13 = 29 is odd. White therefore proves
    // that the label fills its own ground when it gets no brush.
    EXPECT_EQ(dc->getPixel(33, 27), rgb(255, 255, 255));
}

TEST(ImageControls, ALabelsRepaintIsCutToItsPicture) {
    Pictures pictures;
    pictures.bitmaps[u"small"] = strip(20, 10, {rgb(0, 0, 90)});
    CPImageLabel label;
    label.setImageName(u"small");
    label.setRect({10, 10, 60, 40});
    label.invalidateRect({10, 10, 60, 40});
    platform::Rect dirty;
    ASSERT_TRUE(label.getDirtyRect(dirty));
    // The label is 50 x 30 and its picture 20 x 10 at the top left corner, so only the picture's
    // area is left to repaint.
    EXPECT_EQ(dirty, (platform::Rect{10, 10, 30, 20}));
    auto dc = canvas();
    label.draw(dc.get(), nullptr);
    EXPECT_EQ(dc->getPixel(20, 15), rgb(0, 0, 90));
    EXPECT_EQ(pictures.held, 0);
}

TEST(ImageControls, AProgressBarSplitsAtItsShareOfTheWidth) {
    Pictures pictures;
    pictures.bitmaps[u"bar"] = strip(8, 10, {rgb(0, 255, 0), rgb(90, 90, 90)});
    // The split is the number of filled pixels: width 101 times position, divided by range,
    // rounded down. Position 50 of 100 gives 50.5, so 50. A range of 0 must give an empty bar and
    // not a division by zero.
    struct Case {
        int range, position, split;
    };
    for (const Case& c : {Case{100, 50, 50}, Case{100, 0, 0}, Case{100, 100, 101}, Case{0, 5, 0}}) {
        CPProgressBar bar;
        bar.setImageName(u"bar");
        bar.setRect({10, 10, 111, 20});
        bar.setRange(c.range);
        bar.setPos(c.position);
        auto dc = canvas();
        bar.draw(dc.get(), nullptr);
        // An empty bar has no last filled pixel to look at, and a full one has no first unfilled
        // pixel, as 10 + 101 is already outside the bar.
        if (c.split > 0) {
            EXPECT_EQ(dc->getPixel(10 + c.split - 1, 15), rgb(0, 255, 0)) << c.position;
        }
        if (c.split < 101) {
            EXPECT_EQ(dc->getPixel(10 + c.split, 15), rgb(90, 90, 90)) << c.position;
        }
        EXPECT_EQ(dc->getPixel(111, 15), rgb(0, 0, 0));
    }
    EXPECT_EQ(pictures.held, 0);
}

}  // namespace
}  // namespace device
