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
