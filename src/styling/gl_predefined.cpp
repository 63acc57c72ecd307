#include "styling/gl_predefined.h"

#include "styling/gl.h"
#include "styling/gl_builtin_symbols.h"

#include <cmath>

namespace styling {

namespace {
constexpr std::uint8_t kKeep = 0xFF;
constexpr std::int32_t kKeepWeight = -1;
constexpr std::uint8_t kProof = 2;
constexpr std::uint8_t kCentralEurope = 238;
}  // namespace

CPGLLineStyleDefault::CPGLLineStyleDefault(CPGL* library)
    : CPGLLSStroke(library, kIdDefLineStyle, u"def_linestyle", u"default linestyle if none provided", kColorBlack) {
    setPosition(GL_POS_CENTER);
    setPenStyle(0);
}

CPGLLineStyleRouteArrowDefault::CPGLLineStyleRouteArrowDefault(CPGL* library)
    : CPGLLSStroke(library, kIdDefLineRouteArrow, u"def_linestyle_route_arrow", u"default linestyle for route arrow",
                   kColorKhaki) {
    setPosition(GL_POS_CENTER);
    setPenStyle(0);
}

CPGLLineStyleRouteDefault::CPGLLineStyleRouteDefault(CPGL* library, bool alternate)
    : CPGLLSTransparent(library, alternate ? kIdDefRouteLineAlt : kIdDefRouteLine, u"def_linestyle_route",
                        u"default linestyle for route", alternate ? 23 : 82) {
    setPosition(GL_POS_CENTER);
    setWidth(500);
    setAlpha(128);
}

CPGLSymbolDefault::CPGLSymbolDefault(CPGL* library)
    : CPGLSymbol(library, kIdDefSymbol, u"def_symbol", u"default symbol if none provided", kColorBlack) {
    setPosition(GL_POS_CENTER);
}

HRESULT CPGLSymbolDefault::create(CPDC* dc) {
    const HRESULT hr = CPGLObject::create(dc);
    if (base::failed(hr)) return hr;
    if (getHandle()) return kGLAlreadyCreated;
    const std::int32_t s = dc->himetricToPixels(150);
    auto bitmap = platform::DeviceContext::createCompatibleBitmap(dc->getOutputDC(), s, s);
    CPDC memory;
    if (!bitmap || !memory.createCompatible(dc)) return base::E_OUTOFMEMORY;
    memory.selectObject(bitmap);
    memory.fillRect({0, 0, s, s}, library_->getKeyBrush());
    memory.selectObject(platform::stockBrush(platform::WHITE_BRUSH));
    memory.selectObject(platform::stockPen(platform::BLACK_PEN));
    memory.ellipse({0, 0, s, s});
    setBitmap(bitmap, dc, true, kKeyColour);
    return base::S_OK;
}

CPGLFavouriteSymbolDefault::CPGLFavouriteSymbolDefault(CPGL* library)
    : CPGLSymbol(library, kIdDefSymbolFavourite, u"def_symbol_favourite", u"default symbol for marking favourite",
                 kColorBlack) {
    setPosition(GL_POS_BR);
}

HRESULT CPGLFavouriteSymbolDefault::create(CPDC* dc) {
    const HRESULT hr = CPGLObject::create(dc);
    if (base::failed(hr)) return hr;
    if (getHandle()) return kGLAlreadyCreated;
    // The picture is ours: a gold five-pointed star outlined in brown, 4 mm across.
    const std::int32_t s = dc->himetricToPixels(400);
    auto bitmap = platform::DeviceContext::createCompatibleBitmap(dc->getOutputDC(), s, s);
    CPDC memory;
    if (!bitmap || !memory.createCompatible(dc)) return base::S_OK;
    memory.selectObject(bitmap);
    memory.fillRect({0, 0, s, s}, library_->getKeyBrush());
    std::vector<Point> star;
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 ? 0.2 : 0.48) * s, a = -1.5707963 + i * 0.6283185;
        star.push_back({static_cast<std::int32_t>(s / 2.0 + r * std::cos(a)),
                        static_cast<std::int32_t>(s / 2.0 + r * std::sin(a))});
    }
    memory.selectObject(platform::createSolidBrush(platform::rgb(255, 215, 0)));
    memory.selectObject(platform::createPen(platform::PS_SOLID, 1, platform::rgb(139, 69, 19)));
    memory.polygon(star);
    setBitmap(bitmap, dc, true, kKeyColour);
    return base::S_OK;
}

CPGLSymbolDefaultSelectedRoad::CPGLSymbolDefaultSelectedRoad(CPGL* library, const char16_t* fileName)
    : CPGLSymbolVector(library, kIdDefSymbolSelectedRoad, u"def_symbol_selected_road",
                       u"default symbol for marking selecting road", kColorBlack) {
    setPosition(GL_POS_CENTER);
    setFileName(fileName);
    setSize({1200, 1200});
    setUseTransparent(true);
}

CPGLFontPredefined::CPGLFontPredefined(CPGL* library, std::int32_t id, const char16_t* name,
                                       const char16_t* description, std::int32_t heightA, Face face)
    : CPGLFont(library, id, name, description, kColorBlack), face_(face) {
    setPosition(GL_POS_TL);
    setHeightA(heightA);
}

HRESULT CPGLFontPredefined::create(CPDC* dc) {
    SPLogFont* lf = getLogFont();
    lf->lfFaceName = face_.face;
    if (face_.weight != kKeepWeight) lf->lfWeight = face_.weight;
    if (face_.quality != kKeep) lf->lfQuality = face_.quality;
    if (face_.charSet != kKeep) lf->lfCharSet = face_.charSet;
    if (face_.setsOrientation) lf->lfOrientation = 0;
    return CPGLFont::create(dc);
}

CPGLFontDefaultTextMarker::CPGLFontDefaultTextMarker(CPGL* library)
    : CPGLFontPredefined(library, kIdDefFontMarker, u"def_font_marker", u"default font for text marker", 220,
                         {u"Arial", 700, kProof, kKeep, true}) {
    CPGLFont::setColorIndex(3);
    CPGLFont::setColorIndex(kColorBlack);
}

CPGLFontTransparentDefault::CPGLFontTransparentDefault(CPGL* library)
    : CPGLFontTransparent(library, kIdDefFontTransparent, u"def_font_transp", u"default transparent font", 83) {
    setPosition(GL_POS_TL);
    setHeightA(400);
    setAlpha(64);
}

HRESULT CPGLFontTransparentDefault::create(CPDC* dc) {
    if (getHandle()) return kGLAlreadyCreated;
    getLogFont()->lfFaceName = u"Arial Black";
    getLogFont()->lfWeight = 400;
    return CPGLFontTransparent::create(dc);
}

CPGLPatternDefault::CPGLPatternDefault(CPGL* library)
    : CPGLPattern(library, kIdDefPattern, u"def_pattern", u"default pattern if none provided", 69) {
    setBrushStyle(BS_SOLID);
}

CPGLPatternTransparentDefault::CPGLPatternTransparentDefault(CPGL* library, std::int32_t id, const char16_t* name,
                                                             const char16_t* description, std::uint16_t colourIndex,
                                                             std::uint8_t alpha)
    : CPGLPatternTransparent(library, id, name, description, colourIndex) {
    setPosition(GL_POS_CENTER);
    setAlpha(alpha);
}

CPGLLabelDefault::CPGLLabelDefault(CPGL* library)
    : CPGLSymbolLabel(library, kIdDefLabel, u"def_label", u"default label if none provided", kColorBlack) {}

CPGLLabelCityDefault::CPGLLabelCityDefault(CPGL* library)
    : CPGLSymbolLabel(library, kIdDefLabelCity, u"def_label_city", u"default label for city on route list",
                      kColorBlack) {
    setColors(0x02FFFFFFu, kPaletteFlag, kPaletteFlag);
    setScalableFont(false);
    setRadius(50);
    setFontId(kIdDefFontLabelCity);
}

CPGLDomainPredefined::CPGLDomainPredefined(CPGL* owner) : CPGLDomain(owner, kDomainPredefined, u"default") {
    auto add = [&](CPGLObject* object) { cache_->addObject(object); };
    auto label = [&](std::int32_t id, COLORREF background) {
        auto* l = new CPGLSymbolLabel(owner, id, u"def_label", u"default label if none provided", kColorBlack);
        l->setColors(background, 0x02FFFFFFu, 0x02FFFFFFu);
        return l;
    };
    using Face = CPGLFontPredefined::Face;
    add(label(kIdDefLabelRed, 0x020000FFu));
    add(label(kIdDefLabelGreen, 0x02008000u));
    add(new CPGLLineStyleDefault(owner));
    add(new CPGLSymbolDefault(owner));
    auto* font = new CPGLFontPredefined(owner, kIdDefFont, u"def_font", u"default font if none provided", 220,
                                        Face{u"Arial", kKeepWeight, kKeep, kKeep, false});
    font->setBorderWidth(1);
    add(font);
    auto* street = new CPGLFontPredefined(owner, kIdDefFontStreet, u"def_font_street", u"default font for street names",
                                          250, Face{u"Courier New", 100, kProof, kKeep, true});
    street->setBorderWidth(100);
    add(street);
    add(new CPGLPatternDefault(owner));
    add(new CPGLLabelDefault(owner));
    add(new CPGLSymbolDefaultGPS(owner));
    add(new CPGLPatternTransparentDefault(owner, kIdDefPatternTransparent, u"def_pattern_t",
                                          u"default transparent pattern if none provided", 17, 192));
    add(new CPGLPatternTransparentDefault(owner, kIdDefPatternNeighbourhood, u"def_pattern_neighbourhood",
                                          u"default neighbourhood pattern if none provided", 32, 64));
    add(new CPGLFontTransparentDefault(owner));
    auto* legend =
        new CPGLFontPredefined(owner, kIdDefFontPrintLegend, u"def_font_print_legend", u"default font for legend print",
                               180, Face{u"Arial", 700, kProof, kKeep, true});
    legend->setScalable(false);
    add(legend);
    add(new CPGLSymbolFlag(owner, kIdDefFlagBegin, u"flag_begin.wmf"));
    add(new CPGLSymbolFlag(owner, kIdDefFlagMid, u"flag_mid.wmf"));
    add(new CPGLSymbolFlag(owner, kIdDefFlagEnd, u"flag_end.wmf"));
    add(new CPGLSymbolDefaultRouteMarker(owner));
    add(new CPGLSymbolDefaultRouteArrow(owner));
    add(new CPGLLineStyleRouteDefault(owner, true));
    add(new CPGLLineStyleRouteDefault(owner, false));
    auto* flagFont = new CPGLFontPredefined(owner, kIdDefFontFlag, u"def_font_flag", u"default font for flags", 200,
                                            Face{u"Arial", 700, kProof, kKeep, true});
    flagFont->setScalable(false);
    add(flagFont);
    add(new CPGLFavouriteSymbolDefault(owner));
    add(new CPGLFontDefaultTextMarker(owner));
    add(new CPGLLabelCityDefault(owner));
    add(new CPGLFontPredefined(owner, kIdDefFontLabelCity, u"def_font_label_city", u"default font for city label", 200,
                               Face{u"Arial", 400, kProof, kCentralEurope, true}));
    add(new CPGLSymbolDefaultSelectedRoad(owner, u"selected_road.wmf"));
    add(new CPGLSymbolDefaultCompass(owner));
    add(new CPGLLineStyleRouteArrowDefault(owner));
}

}  // namespace styling
