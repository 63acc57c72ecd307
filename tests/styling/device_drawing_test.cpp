// The device's way of drawing the styles: no smoothing, software blending and
// the smaller set of built-in objects.

#include "canvas.h"
#include "config/flavour.h"
#include "styling/gl_font.h"
#include "styling/gl_line_style.h"
#include "styling/gl_pattern.h"
#include "styling/gl_predefined.h"
#include "styling/gl_symbol.h"
#include "styling/gl_xml.h"

#include <gtest/gtest.h>

namespace styling {
namespace {

using platform::Point;
using testing::Canvas;
using testing::freshLibrary;

// The flavour is set before the library is made, because the built-in objects are created during
// its initialisation and their number is expected to depend on the flavour in force. The guard is
// declared first, so it outlives the library.
TEST(DeviceDrawing, TheDeviceCarriesTwentyFourBuiltInObjects) {
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    auto gl = freshLibrary();
    EXPECT_EQ(gl->getDomain(0)->cache().getCount(), 24u);
    CPGLObject* o = nullptr;
    // These four ids are among the objects the device leaves out. Asking for one gives a not-found
    // error, while the compass shows that other ids still resolve.
    for (std::int32_t id : {kIdDefFlagBegin, kIdDefFlagMid, kIdDefFlagEnd, kIdDefFontPrintLegend})
        EXPECT_EQ(gl->getObject(id, o), kErrGLNotFound) << id;
    EXPECT_EQ(gl->getObject(kIdDefCompass, o), base::S_OK);
}

TEST(DeviceDrawing, TransparentShapesAreBlendedInSoftware) {
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    auto gl = freshLibrary();
    Canvas canvas(64, 64, platform::rgb(0, 0, 0));
    CPGLLSTransparent line(gl.get(), 1, u"t", u"", 139);  // white
    // At 96 dots per inch a width of 265 gives 265 × 96 / 2540 = 10 pixels. The probe at y = 16
    // lies on the centre line, well away from the edges.
    line.setWidth(265);
    line.setAlpha(128);
    base::ignoreResult(line.create(&canvas.dc), "setup: the checks that follow see what it did");
    const Point points[2] = {{5, 16}, {60, 16}};
    ASSERT_EQ(line.drawPolyline(&canvas.dc, points, 2, true, false, 0, false), base::S_OK);
    // The black background adds nothing to the blend, so the result is the white share alone: 128
    // × 255 = 32640, and 32640 >> 8 = 127.
    EXPECT_EQ(canvas.at(30, 16), platform::rgb(127, 127, 127)) << "(128 × 255) >> 8";

    CPGLPatternTransparent glass(gl.get(), 2, u"g", u"", 139);
    glass.setAlpha(128);
    base::ignoreResult(glass.create(&canvas.dc), "setup: the checks that follow see what it did");
    const Point square[4] = {{4, 30}, {30, 30}, {30, 60}, {4, 60}};
    base::ignoreResult(glass.drawPolygon(&canvas.dc, square, 4, true), "setup: the checks that follow see what it did");
    // The canvas is a true-colour bitmap, so the polygon's interior stays black. The ellipse below
    // uses the same pattern object and does change its centre pixel, which shows that the pattern
    // itself works.
    EXPECT_EQ(canvas.at(15, 45), platform::rgb(0, 0, 0))
        << "the device fills transparent areas on palette screens only";
    const platform::Rect oval{34, 30, 62, 60};
    base::ignoreResult(glass.drawEllipse(&canvas.dc, &oval), "setup: the checks that follow see what it did");
    EXPECT_EQ(canvas.at(48, 45), platform::rgb(127, 127, 127)) << "ellipses go through the blender";
}

// The extension is replaced from the first dot, not the last: "a.b.c" becomes "a.bmp". A name
// without a dot simply gains ".bmp".
TEST(DeviceDrawing, StoredPictureNamesBecomeBitmaps) {
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    auto gl = freshLibrary();
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"fuel.wmf", u"fuel.bmp"}, {u"a.b.c", u"a.bmp"}, {u"plain", u"plain.bmp"}};
    for (auto [stored, expected] : cases) {
        // Builds the smallest stored symbol used here: a name, an empty attributes tag, and a
        // features tag that carries the file name. The symbol is then constructed from that
        // element, so the renaming is checked on the loading path.
        std::unique_ptr<base::CPXMLTag> element(glxml::makeTag(u"symbol", {{u"name", u"s"}}));
        glxml::appendTag(element.get(), u"attributes");
        glxml::appendValue(glxml::appendTag(element.get(), u"features"), u"fileName", stored);
        EXPECT_EQ(std::u16string(CPGLSymbol(gl.get(), element.get()).getFileName()), expected);
    }
}

// The first check relies on the tests starting in the PC flavour. The device guard is declared
// halfway through, so it affects only the second call, which works on the same logical font.
TEST(DeviceDrawing, ArialFacesBecomeTahoma) {
    CPGLFont font;
    font.getLogFont()->lfFaceName = u"Arial Black";
    base::ignoreResult(font.checkLogFont(font.getLogFont()), "setup: the checks that follow see what it did");
    EXPECT_EQ(font.getLogFont()->lfFaceName, u"Arial Black") << "the PC keeps the face";
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    base::ignoreResult(font.checkLogFont(font.getLogFont()), "setup: the checks that follow see what it did");
    EXPECT_EQ(font.getLogFont()->lfFaceName, u"Tahoma");
}

TEST(DeviceDrawing, BuiltInFontsTakeTheSystemFacesOnTheDeviceOnly) {
    struct Expected {
        std::int32_t id;
        std::u16string pcFace;
        std::int32_t pcWeight;
        std::int32_t deviceWeight;
        std::uint8_t charSet;
        std::int32_t pcHeight;
        std::int32_t deviceHeight;
    };
    // On the device the default font is the stock system font; the others are a
    // cleared logical font (weight 0 = any) with the face selected in the context.
    const std::int32_t kDontCare = 0;
    // The columns follow Expected: PC face, PC weight, device weight, character set, PC height,
    // device height. A PC weight of 0 means the weight is not checked there. The default font's
    // device weight is not read, because that font is compared with the stock system font instead.
    const Expected cases[] = {
        {kIdDefFont, u"Arial", 0, 0, 0, 220, 220},
        {kIdDefFontStreet, u"Courier New", 100, kDontCare, 0, 250, 150},
        {kIdDefFontMarker, u"Arial", 700, kDontCare, 0, 220, 220},
        {kIdDefFontFlag, u"Arial", 700, 700, 0, 200, 200},
        {kIdDefFontLabelCity, u"Arial", 400, kDontCare, 238, 200, 150},
    };
    const platform::FontRef system = platform::stockFont(platform::SYSTEM_FONT);
    ASSERT_NE(system, nullptr);
    // A serif face is selected into the context so that it differs from the system font. Otherwise
    // the checks could not tell a face taken from the context from one taken from the stock font.
    platform::LogFont other;
    other.faceName = u"DejaVu Serif";
    const platform::FontRef selected = platform::createFontIndirect(other);
    ASSERT_NE(selected, nullptr);

    for (const bool device : {false, true}) {
        kernel::ScopedFlavour flavour(device ? kernel::FlavourKind::device : kernel::FlavourKind::pc);
        // The library is made anew inside the loop, under the flavour just set, so neither pass
        // sees fonts already created by the other.
        auto gl = freshLibrary();
        Canvas canvas;
        canvas.context->selectObject(selected);
        const std::u16string contextFace = canvas.context->getTextFace();
        ASSERT_NE(contextFace, system->description().faceName) << "the two device sources must be told apart";
        for (const Expected& e : cases) {
            SCOPED_TRACE(::testing::Message() << (device ? "device " : "pc ") << e.id);
            CPGLObject* object = nullptr;
            ASSERT_EQ(gl->getObject(e.id, object), base::S_OK);
            auto* font = dynamic_cast<CPGLFont*>(object);
            ASSERT_NE(font, nullptr);
            // Spoils the face and the italic flag before creation. What they hold afterwards shows
            // which fields create() overwrites: the PC replaces the face but leaves italic at 1,
            // while the device replaces both.
            font->getLogFont()->lfFaceName = u"Something Else";
            font->getLogFont()->lfItalic = 1;
            ASSERT_EQ(font->create(&canvas.dc), base::S_OK);
            const SPLogFont& lf = *font->getLogFont();
            EXPECT_EQ(lf.lfCharSet, e.charSet);
            if (!device) {
                EXPECT_EQ(lf.lfFaceName, e.pcFace) << "the fixed face wins";
                if (e.pcWeight) {
                    EXPECT_EQ(lf.lfWeight, e.pcWeight);
                }
                EXPECT_EQ(lf.lfItalic, 1) << "the PC leaves the rest of the logical font";
                EXPECT_EQ(font->getHeightA(), e.pcHeight);
                continue;
            }
            EXPECT_EQ(font->getHeightA(), e.deviceHeight);
            // The default font takes face, weight and italic from the stock system font, even
            // though another font is selected in the context.
            if (e.id == kIdDefFont) {
                EXPECT_EQ(lf.lfFaceName, system->description().faceName);
                EXPECT_EQ(lf.lfWeight, system->description().weight);
                EXPECT_EQ(lf.lfItalic, system->description().italic ? 1 : 0) << "the whole system font is taken";
            } else {
                // The remaining fonts take the face of the font selected in the context. Clearing
                // does not remove everything: the flag font still ends with weight 700, and the
                // city label with character set 238.
                EXPECT_EQ(lf.lfFaceName, contextFace);
                EXPECT_EQ(lf.lfWeight, e.deviceWeight);
                EXPECT_EQ(lf.lfItalic, 0) << "the logical font is cleared";
                EXPECT_EQ(lf.lfQuality, 0);
            }
        }
    }
}

}  // namespace
}  // namespace styling
