// The boxes that the view's texts take in the label reduction are those of the texts as drawn.
#include "scene.h"
#include "styling/gl_font.h"

#include <gtest/gtest.h>

namespace {

using namespace mapviewtest;

TEST(LabelBox, AnUpperCaseFontTakesTheWidthOfItsCapitals) {
    Scene scene;
    styling::CPGLObject* object = nullptr;
    ASSERT_TRUE(base::succeeded(scene.gl->getObject(kFont, object)));
    auto* font = dynamic_cast<styling::CPGLFont*>(object);
    ASSERT_NE(font, nullptr);
    font->setUppercase(true);
    font->setPosition(styling::GL_POS_TL);
    mapview::CPGP& view = *scene.view;
    view.selectFont(&scene.canvas.dc, kFont, 0, false);
    platform::Size lower, upper;
    ASSERT_EQ(font->measureText(&scene.canvas.dc, u"gmina bursztynów", &lower, nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(font->measureText(&scene.canvas.dc, u"GMINA BURSZTYNÓW", &upper, nullptr, nullptr, nullptr), S_OK);
    ASSERT_GT(upper.cx, lower.cx + 4);

    // A second text right of where the lower-case box would end but inside the capitals.
    const auto anchor = [](int pixelX) { return base::SPDPoint(pixelX * 10.0, 1000.0); };
    EXPECT_EQ(view.drawText(&scene.canvas.dc, kFont, 0, anchor(10), 0, styling::CPGLColor::getTransparent(), true,
                            false, nullptr, u"%s", u"gmina bursztynów"),
              S_OK);
    EXPECT_EQ(view.drawText(&scene.canvas.dc, kFont, 0, anchor(10 + lower.cx + 2), 0,
                            styling::CPGLColor::getTransparent(), true, false, nullptr, u"%s", u"Ratusz"),
              mapview::kLabelRefused);
    EXPECT_EQ(view.drawText(&scene.canvas.dc, kFont, 0, anchor(10 + upper.cx + 2), 0,
                            styling::CPGLColor::getTransparent(), true, false, nullptr, u"%s", u"Ratusz"),
              S_OK);
}

}  // namespace

namespace {

// Lines of a description stand one under the other with the gap that one line of the font leaves to the next: the
// ink of each line is as tall as a line's alone, and the next line starts a line's height lower.
TEST(LabelBox, TheLinesOfADescriptionStandALineApart) {
    Scene scene;
    styling::CPGLObject* object = nullptr;
    ASSERT_TRUE(base::succeeded(scene.gl->getObject(kFont, object)));
    auto* font = dynamic_cast<styling::CPGLFont*>(object);
    ASSERT_NE(font, nullptr);
    font->setPosition(styling::GL_POS_TL);
    mapview::CPGP& view = *scene.view;
    // The rows of the canvas that carry ink, in runs.
    const auto inkRuns = [&] {
        std::vector<std::pair<int, int>> runs;
        for (int y = 0; y < 200; ++y) {
            if (scene.inked(0, y, 200, y + 1) == 0) continue;
            if (!runs.empty() && runs.back().second == y - 1)
                runs.back().second = y;
            else
                runs.emplace_back(y, y);
        }
        return runs;
    };
    const base::SPDPoint anchor(100.0, 1900.0);
    ASSERT_EQ(view.drawText(&scene.canvas.dc, kFont, 0, anchor, 0, styling::CPGLColor::getTransparent(), false, false,
                            nullptr, u"%s", u"HHH"),
              S_OK);
    const auto one = inkRuns();
    ASSERT_EQ(one.size(), 1u);
    scene.canvas.bitmap->fill(kWhite);
    ASSERT_EQ(view.drawText(&scene.canvas.dc, kFont, 0, anchor, 0, styling::CPGLColor::getTransparent(), false, false,
                            nullptr, u"%s", u"HHH\nHHH"),
              S_OK);
    const auto two = inkRuns();
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], one[0]) << "the first line stands where the text of one line does";
    platform::Size extent;
    ASSERT_EQ(font->measureText(&scene.canvas.dc, u"HHH", nullptr, &extent, nullptr, nullptr), S_OK);
    EXPECT_EQ(two[1].first - two[0].first, extent.cy) << "the next line starts one line of the font lower";
    EXPECT_EQ(two[1].second - two[1].first, one[0].second - one[0].first);
}

}  // namespace
