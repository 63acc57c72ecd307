// The device's way of drawing the styles: no smoothing, software blending and
// the smaller set of built-in objects.

#include "canvas.h"
#include "kernel/config/flavour.h"
#include "styling/gl_font.h"
#include "styling/gl_line_style.h"
#include "styling/gl_pattern.h"
#include "styling/gl_symbol.h"
#include "styling/gl_xml.h"

#include <gtest/gtest.h>

namespace styling {
namespace {

using platform::Point;
using testing::Canvas;
using testing::freshLibrary;

TEST(DeviceDrawing, TheDeviceCarriesTwentyFourBuiltInObjects) {
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    auto gl = freshLibrary();
    EXPECT_EQ(gl->getDomain(0)->cache().getCount(), 24u);
    CPGLObject* o = nullptr;
    for (std::int32_t id : {kIdDefFlagBegin, kIdDefFlagMid, kIdDefFlagEnd, kIdDefFontPrintLegend})
        EXPECT_EQ(gl->getObject(id, o), kErrGLNotFound) << id;
    EXPECT_EQ(gl->getObject(kIdDefCompass, o), base::S_OK);
}

TEST(DeviceDrawing, TransparentShapesAreBlendedInSoftware) {
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    auto gl = freshLibrary();
    Canvas canvas(64, 64, platform::rgb(0, 0, 0));
    CPGLLSTransparent line(gl.get(), 1, u"t", u"", 139);  // white
    line.setWidth(265);
    line.setAlpha(128);
    line.create(&canvas.dc);
    const Point points[2] = {{5, 16}, {60, 16}};
    ASSERT_EQ(line.drawPolyline(&canvas.dc, points, 2, true, false, 0, false), base::S_OK);
    EXPECT_EQ(canvas.at(30, 16), platform::rgb(127, 127, 127)) << "(128 × 255) >> 8";

    CPGLPatternTransparent glass(gl.get(), 2, u"g", u"", 139);
    glass.setAlpha(128);
    glass.create(&canvas.dc);
    const Point square[4] = {{4, 30}, {30, 30}, {30, 60}, {4, 60}};
    glass.drawPolygon(&canvas.dc, square, 4, true);
    EXPECT_EQ(canvas.at(15, 45), platform::rgb(0, 0, 0))
        << "the device fills transparent areas on palette screens only";
    const platform::Rect oval{34, 30, 62, 60};
    glass.drawEllipse(&canvas.dc, &oval);
    EXPECT_EQ(canvas.at(48, 45), platform::rgb(127, 127, 127)) << "ellipses go through the blender";
}

TEST(DeviceDrawing, StoredPictureNamesBecomeBitmaps) {
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    auto gl = freshLibrary();
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"fuel.wmf", u"fuel.bmp"}, {u"a.b.c", u"a.bmp"}, {u"plain", u"plain.bmp"}};
    for (auto [stored, expected] : cases) {
        std::unique_ptr<base::CPXMLTag> element(glxml::makeTag(u"symbol", {{u"name", u"s"}}));
        glxml::appendTag(element.get(), u"attributes");
        glxml::appendValue(glxml::appendTag(element.get(), u"features"), u"fileName", stored);
        EXPECT_EQ(std::u16string(CPGLSymbol(gl.get(), element.get()).getFileName()), expected);
    }
}

TEST(DeviceDrawing, ArialFacesBecomeTahoma) {
    CPGLFont font;
    font.getLogFont()->lfFaceName = u"Arial Black";
    font.checkLogFont(font.getLogFont());
    EXPECT_EQ(font.getLogFont()->lfFaceName, u"Arial Black") << "the PC keeps the face";
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    font.checkLogFont(font.getLogFont());
    EXPECT_EQ(font.getLogFont()->lfFaceName, u"Tahoma");
}

}  // namespace
}  // namespace styling
