/*
 * Turns style ids of the graphics library into renderer styles and drawing calls into renderer
 * requests. A drawing method first registers its style, which does nothing more if the renderer
 * already knows the id, then resets one of the shared request members, fills it and submits it;
 * the objects built go into the renderer's scene list. The requests, the upper-case buffer and the
 * ring buffer are members reused from call to call, so calls must not overlap. A symbol with a
 * label also passes the last symbol built from one call to the next through members.
 */
#include "device/engine3d/style_set.h"

#include "base/text/text_routines.h"
#include "device/engine3d/scene_context.h"
#include "device/renderer/render_context_impl.h"
#include "styling/gl.h"
#include "styling/gl_font.h"
#include "styling/gl_label.h"
#include "styling/gl_line_style.h"
#include "styling/gl_symbol.h"

#include <cstring>
#include <memory>

namespace device {

using base::CPPOINT;
using styling::CPGLObject;

namespace {

constexpr std::int32_t kKindLine = 1;
constexpr std::int32_t kKindArea = 2;
constexpr std::int32_t kKindText = 3;
constexpr std::int32_t kKindSymbol = 4;
constexpr std::int32_t kTopPass = 49;
constexpr std::uint32_t kOpaque = 0xff000000u;
/// Code page of the texts the style set writes itself (flag numbers, labelled symbols, measuring).
constexpr std::int32_t kCodePageCentralEurope = 1250;
/// The bit that marks the kernel's predefined graphics-library objects.
constexpr std::uint16_t kPredefinedBit = 0x8000;
/// Arrow heads of the overlay line: at its end only.
constexpr std::int32_t kArrowAtEnd = 2;
constexpr std::int32_t kOverlayElevation = 2;
constexpr char16_t kFaceName[] = u"Arial";

// Null when the context has no render context or one of another type. Callers must test for it;
// most then skip the drawing.
CPGLRenderContextImpl* rendererOf(const CPSceneContext3D& context) {
    return dynamic_cast<CPGLRenderContextImpl*>(context.m_pRenderContext);
}

// Id 0 means no style, so optional casings and centres can be looked up without a special case.
CPGLObject* lookUp(styling::CPGL* gl, std::int32_t id) {
    if (!gl || id == 0) return nullptr;
    CPGLObject* object = nullptr;
    if (base::failed(gl->getObject(id, object))) return nullptr;
    return object;
}

/// The line styles drawn with the road texture.
bool isTexturedLine(std::uint16_t id) {
    // Both ends of each range count: 1312 is textured, 1313 is not. The last two ranges are the
    // first two plus 10000.
    const auto in = [id](int low, int high) { return id >= low && id <= high; };
    return in(1310, 1312) || in(1321, 1323) || in(11310, 11312) || in(11321, 11323);
}

// Gives 0 for null and for objects that are not line styles, whereas patternOf needs a non-null
// object.
std::int32_t lineWidthOf(const CPGLObject* object) {
    const auto* line = dynamic_cast<const styling::CPGLLineStyle*>(object);
    return line ? line->getWidth() : 0;
}

/// The dash word of a stroked line style (type 5): its pen style, 0 for solid.
std::int32_t patternOf(const CPGLObject* object) {
    if (object->getGLClass() != styling::GL_CLASS_LSTROKE) return 0;
    const auto* stroke = dynamic_cast<const styling::CPGLLSStroke*>(object);
    return stroke ? stroke->getPenStyle() : 0;
}

/// The wall height of the extruded building and block areas, when extrusion is on.
std::int32_t extrusionOf(std::uint16_t fill) {
    switch (fill) {
    case 2107:
    case 12107:
    case 22107:
    case 42107:
        return 15;
    case 2308:
    case 12308:
    case 22308:
    case 42308:
        return 25;
    case 2402:
    case 12402:
    case 22402:
    case 42402:
        return 35;
    default:
        return 0;
    }
}

/// The tint of an icon-less symbol by its symbol type; the graphics library keeps no such type, so symbols
/// read as the untyped case.
std::uint32_t symbolTypeColour(int type) {
    switch (type) {
    case 0:
        return 0xff0000ffu;
    case 1:
        return 0xff00ff00u;
    case 2:
        return 0xffff0000u;
    case 3:
        return 0xffb469ffu;
    default:
        return 0;
    }
}
// Matches no case of symbolTypeColour, so symbols are registered with tint 0.
constexpr int kUntypedSymbol = -1;

/// The direction (1.0, 0) and up vector (0, 0, 0) every text and symbol request carries.
void setScreenAxes(SPGLDrawRequest& request) {
    // 0x10000 is 1.0 in 16.16 fixed point. Only the direction is written and the up vector keeps
    // its initial value, so this must follow fillRequest, which resets the whole request.
    request.m_vDirection[0] = CPFixed(0x10000);
    request.m_vDirection[1] = CPFixed(0);
}

std::int32_t truncate(float v) {
    // Written as a negated comparison so that NaN lands here too and gives 0. The limits are
    // tested before the cast because casting a float out of range is undefined: 12.9 gives 12,
    // -12.9 gives -12 and 3e9 gives INT32_MAX.
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

/// The decimal number at the start of a text (leading blanks and a sign allowed), 0 without digits.
std::int32_t decimalValue(const char16_t* text) {
    if (!text) return 0;
    while (*text == u' ' || *text == u'\t') ++text;
    bool negative = false;
    if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
    std::int64_t value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) {
        value = value * 10 + (*text - u'0');
        // Capping after every digit keeps the next multiplication by ten within 64 bits, however
        // long the text is. " -12a" gives -12, as reading stops at the first non-digit.
        if (value > INT32_MAX) value = INT32_MAX;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

/// The font id the render context derives from a face name: the sum of position × code.
std::int32_t faceKey(const char16_t* face) {
    // For "Arial" this is 0·65 + 1·114 + 2·105 + 3·97 + 4·108 = 1047; the first letter adds
    // nothing.
    std::int32_t key = 0;
    for (std::int32_t i = 0; face[i]; ++i) key += i * face[i];
    return key;
}

}  // namespace

// Without a library of its own, the style set works with the process-wide one.
CPStyleSet3D::CPStyleSet3D(styling::CPGL* gl) : m_pGL(gl ? gl : styling::getGL()) {}

void CPStyleSet3D::fillRequest(SPGLDrawRequest& request, std::int32_t styleId, std::int32_t kind,
                               const CPSceneContext3D& context) {
    // Clears what the previous drawing left in the shared request, such as a box, an anchor or a
    // path. It must therefore run before any other field is set.
    request = SPGLDrawRequest();
    request.m_fScale = 0.0f;
    request.m_nStyleId = styleId;
    request.m_nKind = kind;
    const std::uint32_t id = context.m_idObject;
    // Stores the object id lowest byte first: 0x01020304 becomes 04 03 02 01, whatever the byte
    // order of the machine.
    for (int i = 0; i < 4; ++i) request.m_abData[i] = static_cast<std::uint8_t>(id >> (8 * i));
    request.m_nLevel = context.m_nPass;
}

// Every object built on the way is added to the scene list, but only the last is returned. That is
// null when the last build failed, even if earlier ones succeeded.
CPGLSceneObject* CPStyleSet3D::submit(CPGLRenderContextImpl& renderer, SPGLDrawRequest& request) {
    CPGLSceneObject* last = nullptr;
    // A builder that asks again (`more`) gets the same request once more with the flag it set.
    std::int32_t more = 0;
    do {
        last = renderer.buildObject(request, more);
        if (last && renderer.m_pSceneList) renderer.m_pSceneList->add(last);
    } while (more != 0 && last);
    return last;
}

// Builds one renderer style out of up to three library line styles. Casing and centre may be 0 for
// none, `arrows` 0 draws no heads, and `width` 0 takes the width from the library styles.
int CPStyleSet3D::registerLineStyle(std::uint16_t main, std::uint16_t casing, std::uint16_t centre,
                                    CPSceneContext3D& context, SPStyleInfo& info, std::int32_t arrows,
                                    std::int32_t width) {
    CPGLRenderContextImpl* renderer = rendererOf(context);
    // The casing goes into the upper 16 bits: main 1310 (0x051E) with casing 1320 (0x0528) gives
    // 0x0528051E. Without a casing the id is simply the main one.
    const auto combined = static_cast<std::int32_t>((std::uint32_t{casing} << 16) | main);
    info.id = combined;
    // For a known style only the id is filled in; colour and width in `info` keep their defaults,
    // so callers must not rely on them.
    if (renderer && renderer->findStyle(combined)) return 1;
    CPGLObject* mainObject = lookUp(m_pGL, main);
    CPGLObject* casingObject = casing ? lookUp(m_pGL, casing) : nullptr;
    CPGLObject* centreObject = centre ? lookUp(m_pGL, centre) : nullptr;
    // The device's graphics archive holds no composite line styles. A road whose main style is one gives its
    // border and its fill as the casing and centre entries, and is drawn as that border round that fill.
    if (!mainObject) {
        // Only the objects move up one place. The id stays the combination of the numbers passed
        // in, so the next call with them finds this style.
        mainObject = casingObject;
        casingObject = centreObject;
        centreObject = nullptr;
    }
    if (!mainObject) return 0;
    // A transparent line style would be prepared for a drawing surface here; the 3D map has none, and its colour
    // is valid without it.
    if (mainObject->getGLClass() == styling::GL_CLASS_LSTRANSP) info.prepared = 1;

    info.color = mainObject->getColor();
    const std::int32_t mainWidth = lineWidthOf(mainObject);
    const std::int32_t casingWidth = casingObject ? lineWidthOf(casingObject) : 0;
    // A casing takes over the width when the main line is narrower than twice the casing's: main 5
    // and casing 3 give 3, main 8 and casing 3 give 8.
    info.width = (casingObject && mainWidth < 2 * casingWidth) ? casingWidth : mainWidth;
    if (!renderer) return 1;

    auto style = std::make_unique<SPGLStyle>();
    style->m_nKind = kKindLine;
    style->m_nId = combined;
    style->m_bTextured = isTexturedLine(main) ? 1 : 0;
    style->m_crColor = info.color | kOpaque;
    style->m_crCentreColor = style->m_crCasingColor = 0;
    style->m_nCentreWidth = style->m_nCasing1 = style->m_nCasing2 = 0;
    style->m_nPattern = patternOf(mainObject);
    style->m_nArrows = arrows;
    // Lines with arrows get fixed colours and a black casing instead of the library's colour. This
    // runs before the casing block, which would replace these values if a casing were given as
    // well.
    if (arrows != 0) {
        style->m_crCasingColor = kOpaque;
        style->m_nCasing1 = style->m_nCasing2 = 4;
        style->m_crColor = 0xff00ffffu;
    }
    // The colours swap roles here: the main style's colour becomes the border, and the casing
    // style's colour fills the line inside it.
    if (casingObject) {
        style->m_crCasingColor = info.color | kOpaque;
        style->m_crColor = casingObject->getColor() | kOpaque;
        style->m_nCasing1 = style->m_nCasing2 = 3;
        style->m_nCasingPattern = patternOf(casingObject);
    }
    if (centreObject) {
        style->m_crCentreColor = centreObject->getColor() | kOpaque;
        style->m_nCentreWidth = lineWidthOf(centreObject);
    }
    style->m_nWidth = width != 0 ? width : info.width;
    // A style without a width, for example one whose main object is not a line style, is still
    // drawn one unit wide.
    if (style->m_nWidth == 0) style->m_nWidth = 1;
    // The renderer's table takes over the style, hence release().
    renderer->registerStyle(combined, style.release());
    return 1;
}

// Leaves the outline id unused, since drawArea draws the outline as separate lines. The colour is
// filled in before the renderer is asked, so `info` is complete even for a known style.
int CPStyleSet3D::registerAreaStyle(std::uint16_t fill, std::uint16_t, CPSceneContext3D& context, SPStyleInfo& info) {
    CPGLObject* fillObject = lookUp(m_pGL, fill);
    if (!fillObject) return 0;
    info.id = fill;
    info.color = fillObject->getColor();
    CPGLRenderContextImpl* renderer = rendererOf(context);
    if (!renderer || renderer->findStyle(fill)) return 1;
    auto style = std::make_unique<SPGLStyle>();
    style->m_nKind = kKindArea;
    style->m_nId = fill;
    style->m_crColor = info.color | kOpaque;
    style->m_crOutlineColor = 0;
    style->m_nOutlineWidth = 0;
    // The extrusion setting is read when the style is first registered and becomes part of the
    // style.
    style->m_nExtrusion = context.m_bExtrudeAreas ? extrusionOf(fill) : 0;
    renderer->registerStyle(fill, style.release());
    return 1;
}

// Fails for an id that is not a font. `info` is filled on every success, also for a known style,
// because the label methods need its upper-case flag each time.
int CPStyleSet3D::registerFontStyle(std::int32_t id, CPSceneContext3D& context, SPStyleInfo& info) {
    const auto* font = dynamic_cast<const styling::CPGLFont*>(lookUp(m_pGL, id));
    if (!font) return 0;
    info.id = id;
    info.color = font->getColor();
    info.size = font->getHeight();
    info.fontValue = font->getBorderWidth();
    info.upperCase = font->isUppercase() ? 1 : 0;
    CPGLRenderContextImpl* renderer = rendererOf(context);
    if (!renderer || renderer->findStyle(id)) return 1;
    auto style = std::make_unique<SPGLStyle>();
    style->m_nKind = kKindText;
    style->m_nId = id;
    style->m_nAlignment = font->getPosition();
    style->m_crColor = info.color | kOpaque;
    style->m_nTextSize = info.size;
    style->m_nFontValue = info.fontValue;
    style->m_nFontId = 0;
    // The size of the array includes the closing zero, so the copied name is terminated.
    std::memcpy(style->m_szFaceName, kFaceName, sizeof(kFaceName));
    style->m_nPriority = 1;
    renderer->registerStyle(id, style.release());
    return 1;
}

// Handles two sorts of object. A plain symbol gets a style under its own id, while a symbol label
// registers only its font and hands its colours back in `info`, for drawSymbol to draw as boxed
// text.
int CPStyleSet3D::registerSymbolStyle(std::uint16_t id, CPSceneContext3D& context, SPStyleInfo& info) {
    CPGLObject* object = lookUp(m_pGL, id);
    if (!object) return 0;
    if (object->getGLClass() == styling::GL_CLASS_LABEL) {
        const auto* label = dynamic_cast<const styling::CPGLSymbolLabel*>(object);
        if (!label) return 0;
        info.isLabel = 1;
        info.labelFont = label->getFontObjectId();
        SPStyleInfo fontInfo;
        if (!registerFontStyle(info.labelFont, context, fontInfo)) return 0;
        info.boxColor = label->getColorBk();
        info.borderColor = label->getColorFrame();
        info.color = label->getColor();
        info.id = id;
        return 1;
    }
    const auto* symbol = dynamic_cast<const styling::CPGLSymbol*>(object);
    // An object that is not a CPGLSymbol is still registered, with image index 0 and size 0. The
    // size is the symbol's width alone.
    const std::int32_t value = symbol ? symbol->getImageIndex() : 0;
    const std::int32_t size = symbol ? symbol->getSize().cx : 0;
    CPGLRenderContextImpl* renderer = rendererOf(context);
    if (renderer && !renderer->findStyle(id)) {
        auto style = std::make_unique<SPGLStyle>();
        style->m_nKind = kKindSymbol;
        style->m_nId = id;
        style->m_nSymbol = value;
        style->m_crColor = symbolTypeColour(kUntypedSymbol);
        style->m_nSize = size;
        renderer->registerStyle(id, style.release());
    }
    info.id = id;
    info.color = object->getColor();
    info.size = size;
    return 1;
}

// The result points into a member buffer and holds until the next call. Texts are cut after 255
// units, which leaves room for the closing zero; `text` must not be null.
const char16_t* CPStyleSet3D::makeUpperCase(const char16_t* text) {
    std::size_t n = 0;
    while (n < 255 && text[n]) m_szUpper[n] = text[n], ++n;
    m_szUpper[n] = 0;
    for (std::size_t i = 0; i < n; ++i) m_szUpper[i] = base::toUpperUnit(m_szUpper[i]);
    return m_szUpper;
}

// Level and elevation are parameters because the overlay line does not use the context's values.
// The result is 1 even without a renderer.
int CPStyleSet3D::submitLine(CPSceneContext3D& context, std::int32_t styleId, const CPPOINT* points, std::int32_t count,
                             std::int32_t level, std::int32_t elevation) {
    fillRequest(m_lineRequest, styleId, kKindLine, context);
    m_lineRequest.m_nLevel = level;
    m_lineRequest.m_nPoints = count;
    m_lineRequest.m_pPoints = points;
    m_lineRequest.m_nElevation = elevation;
    if (CPGLRenderContextImpl* renderer = rendererOf(context)) submit(*renderer, m_lineRequest);
    return 1;
}

int CPStyleSet3D::drawLine(std::int32_t, CPSceneContext3D& context, std::uint16_t style, const CPPOINT* points,
                           std::int32_t count) {
    SPStyleInfo info;
    registerLineStyle(style, 0, 0, context, info, 0, 0);
    return submitLine(context, info.id, points, count, context.m_nPass, context.m_nElevation);
}

int CPStyleSet3D::drawLineStyled(std::int32_t, CPSceneContext3D& context, std::uint16_t main, std::uint16_t casing,
                                 std::uint16_t centre, const CPPOINT* points, std::int32_t count) {
    SPStyleInfo info;
    registerLineStyle(main, casing, centre, context, info, 0, 0);
    return submitLine(context, info.id, points, count, context.m_nPass, context.m_nElevation);
}

// Submits the fill as one request covering all rings, then the outline, if any, as one line per
// ring. The rings lie one after another in `points`: sizes 4 and 5 mean nine points, the second
// ring starting at index 4.
int CPStyleSet3D::drawArea(std::int32_t, CPSceneContext3D& context, std::uint16_t outline, std::uint16_t fill,
                           const CPPOINT* points, const std::int32_t* ringSizes, std::int32_t rings) {
    std::int32_t total = 0;
    for (std::int32_t r = 0; r < rings; ++r) total += ringSizes[r];
    SPStyleInfo info;
    registerAreaStyle(fill, outline, context, info);
    fillRequest(m_areaRequest, fill, kKindArea, context);
    m_areaRequest.m_nRings = rings;
    m_areaRequest.m_pRingSizes = ringSizes;
    m_areaRequest.m_nPoints = total;
    m_areaRequest.m_pPoints = points;
    m_areaRequest.m_nHeight = 0;
    if (CPGLRenderContextImpl* renderer = rendererOf(context)) submit(*renderer, m_areaRequest);
    if (outline == 0) return 1;
    SPStyleInfo lineInfo;
    registerLineStyle(outline, 0, 0, context, lineInfo, 0, 0);
    const CPPOINT* ring = points;
    for (std::int32_t r = 0; r < rings; ++r) {
        const std::int32_t size = ringSizes[r];
        // The size test comes first, so an empty ring is never indexed. An open ring of 4 points
        // is submitted as 5, while a closed or shorter one goes out straight from the caller's
        // array.
        if (size >= 3 && !(ring[size - 1] == ring[0])) {
            // An open ring's outline goes round to its first point again.
            m_closedRing.assign(ring, ring + size);
            m_closedRing.push_back(ring[0]);
            submitLine(context, lineInfo.id, m_closedRing.data(), size + 1, context.m_nPass, 0);
        } else {
            submitLine(context, lineInfo.id, ring, size, context.m_nPass, 0);
        }
        // Steps by the stored size, without the point added for closing, to reach the next ring.
        ring += size;
    }
    return 1;
}

int CPStyleSet3D::drawLineLabel(std::int32_t, CPSceneContext3D& context, std::uint16_t font, std::int32_t codePage,
                                const CPPOINT* points, std::int32_t count, const char16_t* text) {
    // Font 0 means no label is wanted and counts as success, unlike a font that cannot be found.
    if (font == 0) return 1;
    SPStyleInfo info;
    if (!registerFontStyle(font, context, info)) return 0;
    fillRequest(m_textRequest, font, kKindText, context);
    m_textRequest.m_nCodePage = codePage;
    m_textRequest.m_pText = (info.upperCase && text) ? makeUpperCase(text) : text;
    m_textRequest.m_pPath = points;
    m_textRequest.m_nPathPoints = count;
    setScreenAxes(m_textRequest);
    if (CPGLRenderContextImpl* renderer = rendererOf(context)) submit(*renderer, m_textRequest);
    return 1;
}

int CPStyleSet3D::drawPointLabel(std::int32_t, CPSceneContext3D& context, std::uint16_t font, std::int32_t codePage,
                                 float x, float y, const char16_t* text) {
    SPStyleInfo info;
    if (!registerFontStyle(font, context, info)) return 0;
    fillRequest(m_textRequest, font, kKindText, context);
    m_textRequest.m_nCodePage = codePage;
    m_textRequest.m_ptMap = {truncate(x), truncate(y)};
    // Coordinates that truncate to (0, 0) set this flag, so x = 0.4 counts as zero. Inside a
    // symbol label they are zero on purpose and the flag stays off.
    m_textRequest.m_bNoPriority =
        (m_textRequest.m_ptMap.x == 0 && m_textRequest.m_ptMap.y == 0 && !m_bInSymbolLabel) ? 1 : 0;
    m_textRequest.m_pText = (info.upperCase && text) ? makeUpperCase(text) : text;
    setScreenAxes(m_textRequest);
    // Ties the text to the symbol just drawn by drawSymbolWithLabel; every other label has no
    // anchor.
    m_textRequest.m_pAnchor = m_bInSymbolLabel ? m_pLastSymbol : nullptr;
    if (CPGLRenderContextImpl* renderer = rendererOf(context)) submit(*renderer, m_textRequest);
    return 1;
}

// Goes straight to the font set instead of through submit, since the renderer could not find this
// style by its id. The builder is asked once and its wish for a repeat is not followed.
int CPStyleSet3D::drawFlagNumber(CPGLRenderContextImpl& renderer, CPSceneContext3D& context, float x, float y,
                                 const char16_t* text) {
    if (!renderer.m_pFontSet) return 0;
    fillRequest(m_textRequest, 0, kKindText, context);
    m_textRequest.m_nCodePage = kCodePageCentralEurope;
    m_textRequest.m_ptMap = {truncate(x), truncate(y)};
    m_textRequest.m_pText = text;
    setScreenAxes(m_textRequest);
    m_textRequest.m_bFlagNumber = 1;
    // The number is drawn in a style of its own that never enters the style table.
    SPGLStyle style;
    style.m_nKind = kKindText;
    style.m_nId = 0;
    style.m_nAlignment = 11;
    style.m_crColor = renderer.m_bNightColours ? 0xffffffffu : 0xff000000u;
    style.m_nTextSize = 200;
    std::memcpy(style.m_szFaceName, kFaceName, sizeof(kFaceName));
    // Set by hand because this style bypasses registration.
    style.m_nFontId = faceKey(kFaceName);
    style.m_nPriority = 0;
    style.m_bScreenAligned = 1;
    std::int32_t more = 0;
    if (CPGLSceneObject* number = renderer.m_pFontSet->build(m_textRequest, style, more))
        if (renderer.m_pSceneList) renderer.m_pSceneList->add(number);
    return 1;
}

int CPStyleSet3D::drawSymbol(std::int32_t, CPSceneContext3D& context, std::uint16_t symbol, float x, float y,
                             const char16_t* text) {
    const bool flag = symbol >= kFlagStart && symbol <= kFlagEnd;
    // Predefined objects other than the flags have nothing to draw here, which counts as success.
    if ((symbol & kPredefinedBit) && !flag) return 1;
    SPStyleInfo info;
    if (!registerSymbolStyle(symbol, context, info)) return 0;
    CPGLRenderContextImpl* renderer = rendererOf(context);
    const base::CPPOINT at{truncate(x), truncate(y)};
    // A symbol label is drawn as text in its box, so the object remembered in m_pLastSymbol is
    // then a text and not a symbol.
    if (info.isLabel) {
        fillRequest(m_textRequest, info.labelFont, kKindText, context);
        m_textRequest.m_nCodePage = kCodePageCentralEurope;
        m_textRequest.m_ptMap = at;
        m_textRequest.m_pText = text;
        setScreenAxes(m_textRequest);
        m_textRequest.m_bBoxed = 1;
        m_textRequest.m_crBox = info.boxColor | kOpaque;
        if (info.borderColor != kNoBorder) {
            m_textRequest.m_bBorder = 1;
            m_textRequest.m_crBorder = info.borderColor | kOpaque;
            m_textRequest.m_fBorderWidth = 0.5f;
        }
        m_pLastSymbol = renderer ? submit(*renderer, m_textRequest) : nullptr;
        return 1;
    }
    fillRequest(m_symbolRequest, symbol, kKindSymbol, context);
    // Replaces the pass that fillRequest entered: symbols always go out at level 0.
    m_symbolRequest.m_nLevel = 0;
    setScreenAxes(m_symbolRequest);
    m_symbolRequest.m_crFill = 0xff00ffffu;
    m_symbolRequest.m_crBorder = 0xff000080u;
    m_symbolRequest.m_fScale = 1.0f;
    m_symbolRequest.m_ptMap = at;
    // The number is built before the flag itself. Without a renderer or a font set the call fails
    // here and no flag is submitted.
    if (flag) {
        m_symbolRequest.m_bNumbered = 1;
        m_symbolRequest.m_nNumber = decimalValue(text);
        if (!renderer || !drawFlagNumber(*renderer, context, x, y, text)) return 0;
    }
    m_pLastSymbol = renderer ? submit(*renderer, m_symbolRequest) : nullptr;
    return 1;
}

int CPStyleSet3D::drawSymbolWithLabel(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t symbol,
                                      float x, float y, std::uint16_t font, std::int32_t codePage,
                                      const char16_t* text) {
    m_bInSymbolLabel = 1;
    // Forgets the symbol of an earlier call, which would otherwise become this label's anchor if
    // nothing is drawn now.
    m_pLastSymbol = nullptr;
    const int result = drawSymbol(passThrough, context, symbol, x, y, nullptr);
    // Only a real symbol may serve as anchor; the boxed text of a symbol label does not.
    if (m_pLastSymbol && m_pLastSymbol->getKind() != kKindSymbol) m_pLastSymbol = nullptr;
    // Zeros stand in for the position because the symbol is passed along as the anchor. The result
    // of the label is ignored; the caller learns only how the symbol went.
    drawPointLabel(passThrough, context, font, codePage, 0.0f, 0.0f, text);
    // The symbol goes after its text, so that it is drawn first and its box is reserved first.
    if (CPGLRenderContextImpl* renderer = rendererOf(context); renderer && renderer->m_pSceneList) {
        auto& labels = renderer->m_pSceneList->m_labels;
        const std::uint32_t n = labels.getSize();
        // The size is unsigned, so n - 2 would wrap round for fewer than two labels. A list ending
        // in symbol, text ends in text, symbol afterwards.
        if (n >= 2) std::swap(labels[n - 1], labels[n - 2]);
    }
    m_bInSymbolLabel = 0;
    return result;
}

int CPStyleSet3D::measureText(std::int32_t, CPSceneContext3D& context, std::uint16_t font, const char16_t* text,
                              float& width, float& height) {
    if (font != 0) {
        SPStyleInfo info;
        if (!registerFontStyle(font, context, info)) return 0;
        fillRequest(m_textRequest, font, kKindText, context);
        m_textRequest.m_nCodePage = kCodePageCentralEurope;
        m_textRequest.m_pText = text;
        setScreenAxes(m_textRequest);
        std::int32_t w = 0;
        std::int32_t h = 0;
        CPGLRenderContextImpl* renderer = rendererOf(context);
        if (renderer && renderer->measureText(m_textRequest, w, h)) {
            width = static_cast<float>(w);
            height = static_cast<float>(h);
            return 0;
        }
    }
    // Reached for font 0, without a renderer, or when the renderer cannot measure. The sizes are
    // then zero and the result is 1, while a measured text returns 0.
    width = 0.0f;
    height = 0.0f;
    return 1;
}

// Draws with an arrow head at the end, at a fixed level and elevation in place of the context's. A
// `width` other than 0 overrides the library's width when the style is registered.
int CPStyleSet3D::drawOverlayLine(std::int32_t, CPSceneContext3D& context, std::uint16_t style, const CPPOINT* points,
                                  std::int32_t count, std::int32_t width) {
    SPStyleInfo info;
    registerLineStyle(style, 0, 0, context, info, kArrowAtEnd, width);
    return submitLine(context, info.id, points, count, kTopPass, kOverlayElevation);
}

}  // namespace device
