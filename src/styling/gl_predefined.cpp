/*
 * Builds the styles a map falls back on when it supplies none: lines, symbols, fonts, patterns,
 * labels and flags. The constructor of CPGLDomainPredefined makes them all under fixed ids and
 * files them in the domain's cache. Bitmaps and final font settings come later, in the create
 * methods, because they depend on a device context. The drawing traits steer two things: which
 * built-ins are filed, decided when the domain is constructed, and which of its two recipes a
 * predefined font follows, decided at create.
 */
#include "styling/gl_predefined.h"

#include "styling/drawing_traits.h"
#include "styling/gl.h"
#include "styling/gl_builtin_symbols.h"

#include <cmath>

namespace styling {

namespace {
// Marks a recipe field that leaves the logical font's value alone. Zero could not serve, being a
// valid quality and character set. The price is that character set 255 cannot be requested through
// a recipe.
constexpr std::uint8_t kKeep = 0xFF;
constexpr std::int32_t kKeepWeight = -1;
constexpr std::uint8_t kProof = 2;
constexpr std::uint8_t kCentralEurope = 238;
// Replaces the height given to the constructor when the system recipe is in use: the street font
// goes from 250 to 150.
constexpr std::int32_t kSystemTextHeight = 150;

using Face = CPGLFontPredefined::Face;
using FaceSource = CPGLFontPredefined::FaceSource;

// The recipes of the fonts that follow the system: the system font itself, or
// a cleared logical font with the face selected in the context.
constexpr Face kSystemFont{u"", kKeepWeight, kKeep, kKeep, false, FaceSource::systemFont};
// The struct is cleared before the face is filled in, so a weight or character set that matters
// has to be passed here again. A heightA of 0 leaves the constructor's height in force, since
// create applies only positive heights.
constexpr Face contextFace(std::int32_t weight = kKeepWeight, std::uint8_t charSet = kKeep, std::int32_t heightA = 0) {
    return Face{u"", weight, kKeep, charSet, false, FaceSource::contextFace, true, heightA};
}

SPLogFont fromPlatform(const platform::LogFont& p) {
    SPLogFont f;
    f.lfHeight = p.height;
    f.lfWidth = p.width;
    f.lfEscapement = p.escapement;
    f.lfOrientation = p.orientation;
    f.lfWeight = p.weight;
    f.lfItalic = p.italic;
    f.lfUnderline = p.underline;
    f.lfStrikeOut = p.strikeOut;
    f.lfCharSet = p.charSet;
    f.lfQuality = p.quality;
    // A Win32 face name holds 32 characters including the terminator, so at most 31 are kept; a
    // name of 40 loses its last nine.
    f.lfFaceName = p.faceName.substr(0, 31);
    return f;
}

// The face of the font selected in the context's output, the system font's when there is none.
std::u16string selectedFace(CPDC* dc) {
    // A null context, or one without an output, falls through to the system font. If that is
    // missing too, the result is an empty name, which the caller has to accept.
    if (dc && dc->getOutputDC()) return dc->getOutputDC()->getTextFace();
    const platform::FontRef system = platform::stockFont(platform::SYSTEM_FONT);
    return system ? system->actualFace() : std::u16string();
}
}  // namespace

// Only position and pen style are set here; the width stays what CPGLLSStroke gives it.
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

// The flag picks both the id and the colour index: true gives kIdDefRouteLineAlt with 23, false
// gives kIdDefRouteLine with 82. Name and description are the same for both, so only the id tells
// them apart. Alpha 128 of 255 lets about half of the map show through.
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

// Draws the symbol in memory instead of loading a picture: a white disc with a black outline. The
// base create goes first and its failure is passed on; an existing handle then ends the call, so a
// second create does not draw again. The context must not be null, as it is used directly after
// that.
HRESULT CPGLSymbolDefault::create(CPDC* dc) {
    const HRESULT hr = CPGLObject::create(dc);
    if (base::failed(hr)) return hr;
    if (getHandle()) return kGLAlreadyCreated;
    // Himetric units are hundredths of a millimetre, so the disc is 1.5 mm across, about 5.7
    // pixels at 96 dpi before rounding.
    const std::int32_t s = dc->himetricToPixels(150);
    auto bitmap = platform::DeviceContext::createCompatibleBitmap(dc->getOutputDC(), s, s);
    CPDC memory;
    // Nothing has been handed to setBitmap yet, so after this failure the symbol still has no
    // picture and create can be tried again.
    if (!bitmap || !memory.createCompatible(dc)) return base::E_OUTOFMEMORY;
    memory.selectObject(bitmap);
    // The key colour has to cover the whole square before the disc is drawn. The corners outside
    // the disc keep it, and setBitmap is given kKeyColour to recognise them, so brush and constant
    // must stay the same colour.
    memory.fillRect({0, 0, s, s}, library_->getKeyBrush());
    memory.selectObject(platform::stockBrush(platform::WHITE_BRUSH));
    memory.selectObject(platform::stockPen(platform::BLACK_PEN));
    memory.ellipse({0, 0, s, s});
    base::ignoreResult(setBitmap(bitmap, dc, true, kKeyColour),
                       "the bitmap was checked above, and setBitmap fails only without one");
    return base::S_OK;
}

CPGLFavouriteSymbolDefault::CPGLFavouriteSymbolDefault(CPGL* library)
    : CPGLSymbol(library, kIdDefSymbolFavourite, u"def_symbol_favourite", u"default symbol for marking favourite",
                 kColorBlack) {
    setPosition(GL_POS_BR);
}

// Follows the same steps as CPGLSymbolDefault::create, with a larger square and a star in place of
// the disc.
HRESULT CPGLFavouriteSymbolDefault::create(CPDC* dc) {
    const HRESULT hr = CPGLObject::create(dc);
    if (base::failed(hr)) return hr;
    if (getHandle()) return kGLAlreadyCreated;
    // The picture is ours: a gold five-pointed star outlined in brown, 4 mm across.
    const std::int32_t s = dc->himetricToPixels(400);
    auto bitmap = platform::DeviceContext::createCompatibleBitmap(dc->getOutputDC(), s, s);
    CPDC memory;
    if (!bitmap || !memory.createCompatible(dc)) return base::E_OUTOFMEMORY;
    memory.selectObject(bitmap);
    memory.fillRect({0, 0, s, s}, library_->getKeyBrush());
    std::vector<Point> star;
    // Ten corners alternate between an outer radius of 0.48 s and an inner one of 0.2 s, 36
    // degrees apart. The start at -90 degrees puts the first tip at the top, since y grows
    // downwards. With s = 100, corner 0 is (50, 2) and corner 1 is (61, 33), fractions cut off.
    // Using 0.48 instead of 0.5 keeps the tips slightly inside the square, which leaves room for
    // the outline.
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 ? 0.2 : 0.48) * s, a = -1.5707963 + i * 0.6283185;
        star.push_back({static_cast<std::int32_t>(s / 2.0 + r * std::cos(a)),
                        static_cast<std::int32_t>(s / 2.0 + r * std::sin(a))});
    }
    memory.selectObject(platform::createSolidBrush(platform::rgb(255, 215, 0)));
    memory.selectObject(platform::createPen(platform::PS_SOLID, 1, platform::rgb(139, 69, 19)));
    memory.polygon(star);
    base::ignoreResult(setBitmap(bitmap, dc, true, kKeyColour),
                       "the bitmap was checked above, and setBitmap fails only without one");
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

// Keeps both recipes and chooses neither; create reads the traits and decides. The height given
// here holds unless the chosen recipe brings its own.
CPGLFontPredefined::CPGLFontPredefined(CPGL* library, std::int32_t id, const char16_t* name,
                                       const char16_t* description, std::int32_t heightA, Face fixedFace,
                                       Face systemFace)
    : CPGLFont(library, id, name, description, kColorBlack), fixedFace_(fixedFace), systemFace_(systemFace) {
    setPosition(GL_POS_TL);
    setHeightA(heightA);
}

// Turns the chosen recipe into a logical font in a fixed order: clear, take the face from its
// source, then apply the single overrides. Clearing later would wipe the face. For the street font
// with systemFontFaces set, the height becomes 150, the struct is emptied, the face comes from the
// context, and weight and quality are left as cleared.
HRESULT CPGLFontPredefined::create(CPDC* dc) {
    const Face& face = drawingTraits().systemFontFaces ? systemFace_ : fixedFace_;
    if (face.heightA > 0) setHeightA(face.heightA);
    // Points at the font's own description, so the edits below take effect in place and have to be
    // finished before CPGLFont::create is called.
    SPLogFont* lf = getLogFont();
    if (face.clears) *lf = SPLogFont{};
    switch (face.source) {
    case FaceSource::fixed:
        lf->lfFaceName = face.face;
        break;
    case FaceSource::systemFont:
        // Replaces the whole struct, not just the face. Without a system font the description
        // stays as it was.
        if (const platform::FontRef system = platform::stockFont(platform::SYSTEM_FONT))
            *lf = fromPlatform(system->description());
        break;
    case FaceSource::contextFace:
        lf->lfFaceName = selectedFace(dc);
        break;
    }
    // These must follow the switch, because the systemFont case would overwrite them.
    if (face.weight != kKeepWeight) lf->lfWeight = face.weight;
    if (face.quality != kKeep) lf->lfQuality = face.quality;
    if (face.charSet != kKeep) lf->lfCharSet = face.charSet;
    // The recipe holds a yes or no here, not an angle: true forces the orientation to 0, false
    // leaves it alone.
    if (face.setsOrientation) lf->lfOrientation = 0;
    return CPGLFont::create(dc);
}

CPGLFontDefaultTextMarker::CPGLFontDefaultTextMarker(CPGL* library)
    : CPGLFontPredefined(library, kIdDefFontMarker, u"def_font_marker", u"default font for text marker", 220,
                         {u"Arial", 700, kProof, kKeep, true}, contextFace()) {
    CPGLFont::setColorIndex(3);
    CPGLFont::setColorIndex(kColorBlack);
}

CPGLFontTransparentDefault::CPGLFontTransparentDefault(CPGL* library)
    : CPGLFontTransparent(library, kIdDefFontTransparent, u"def_font_transp", u"default transparent font", 83) {
    setPosition(GL_POS_TL);
    setHeightA(400);
    setAlpha(64);
}

// The handle is checked before the description is touched, so a font that already exists keeps its
// logical font unchanged.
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

// Serves two built-in fills that differ in id, name, colour index and opacity: alpha 192 covers
// about three quarters, alpha 64 about one quarter.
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
    // In a Win32 colour value the high byte 2 asks for a palette match, and the lower bytes are
    // blue, green and red, so this background is white.
    setColors(0x02FFFFFFu, kPaletteFlag, kPaletteFlag);
    setScalableFont(false);
    setRadius(50);
    // The font is named by id, not by pointer, and the domain files it only after this label.
    setFontId(kIdDefFontLabelCity);
}

CPGLDomainPredefined::CPGLDomainPredefined(CPGL* owner) : CPGLDomain(owner, kDomainPredefined, u"default") {
    // The device carries neither the route flags nor the print-legend font.
    const bool full = drawingTraits().flagsAndLegendBuiltIn;
    // Takes over the object it is given: a skipped one is deleted here, any other goes to the
    // cache. Callers must therefore finish setting an object up before passing it in and not touch
    // it afterwards.
    auto add = [&](CPGLObject* object) {
        const std::int32_t id = object->getId();
        // The range test relies on the middle flag's id lying between the first and the last. A
        // new built-in with an id in that range would be dropped along with the flags.
        if (!full && (id == kIdDefFontPrintLegend || (id >= kIdDefFlagBegin && id <= kIdDefFlagEnd))) {
            delete object;
            return;
        }
        // Every built-in needs an id of its own, since a repeated one would push out the earlier
        // object without an error.
        base::ignoreResult(cache_->addObject(object),
                           "the cache files every object, replacing one of the same id, and answers S_OK");
    };
    // Makes labels that share name, description and text colour index, leaving id and background
    // to tell them apart. The colour bytes run blue, green, red: 0x020000FF is full red,
    // 0x02008000 is green at 128.
    auto label = [&](std::int32_t id, COLORREF background) {
        auto* l = new CPGLSymbolLabel(owner, id, u"def_label", u"default label if none provided", kColorBlack);
        l->setColors(background, 0x02FFFFFFu, 0x02FFFFFFu);
        return l;
    };
    add(label(kIdDefLabelRed, 0x020000FFu));
    add(label(kIdDefLabelGreen, 0x02008000u));
    add(new CPGLLineStyleDefault(owner));
    add(new CPGLSymbolDefault(owner));
    // With the fixed recipe only the face is prescribed; weight, quality and character set keep
    // their values. The system recipe copies the whole system font.
    auto* font = new CPGLFontPredefined(owner, kIdDefFont, u"def_font", u"default font if none provided", 220,
                                        Face{u"Arial", kKeepWeight, kKeep, kKeep, false}, kSystemFont);
    font->setBorderWidth(1);
    add(font);
    auto* street = new CPGLFontPredefined(owner, kIdDefFontStreet, u"def_font_street", u"default font for street names",
                                          250, Face{u"Courier New", 100, kProof, kKeep, true},
                                          contextFace(kKeepWeight, kKeep, kSystemTextHeight));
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
    // Both recipes are the same, so this font looks alike whichever one the traits select.
    auto* legend =
        new CPGLFontPredefined(owner, kIdDefFontPrintLegend, u"def_font_print_legend", u"default font for legend print",
                               180, Face{u"Arial", 700, kProof, kKeep, true}, Face{u"Arial", 700, kProof, kKeep, true});
    legend->setScalable(false);
    add(legend);
    // These three are made in every case; add deletes them again when the traits leave the flags
    // out.
    add(new CPGLSymbolFlag(owner, kIdDefFlagBegin, u"flag_begin.wmf"));
    add(new CPGLSymbolFlag(owner, kIdDefFlagMid, u"flag_mid.wmf"));
    add(new CPGLSymbolFlag(owner, kIdDefFlagEnd, u"flag_end.wmf"));
    add(new CPGLSymbolDefaultRouteMarker(owner));
    add(new CPGLSymbolDefaultRouteArrow(owner));
    add(new CPGLLineStyleRouteDefault(owner, true));
    add(new CPGLLineStyleRouteDefault(owner, false));
    // Weight 700 appears in both recipes because contextFace starts from a cleared struct, where
    // the bold of the fixed recipe would be missing.
    auto* flagFont = new CPGLFontPredefined(owner, kIdDefFontFlag, u"def_font_flag", u"default font for flags", 200,
                                            Face{u"Arial", 700, kProof, kKeep, true}, contextFace(700));
    flagFont->setScalable(false);
    add(flagFont);
    add(new CPGLFavouriteSymbolDefault(owner));
    add(new CPGLFontDefaultTextMarker(owner));
    add(new CPGLLabelCityDefault(owner));
    // Both recipes ask for the Central European character set, so city names keep their accented
    // letters whichever one is used. The height drops from 200 to 150 with the system recipe.
    add(new CPGLFontPredefined(owner, kIdDefFontLabelCity, u"def_font_label_city", u"default font for city label", 200,
                               Face{u"Arial", 400, kProof, kCentralEurope, true},
                               contextFace(kKeepWeight, kCentralEurope, kSystemTextHeight)));
    add(new CPGLSymbolDefaultSelectedRoad(owner, u"selected_road.wmf"));
    add(new CPGLSymbolDefaultCompass(owner));
    add(new CPGLLineStyleRouteArrowDefault(owner));
}

}  // namespace styling
