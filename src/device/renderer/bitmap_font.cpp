/*
 * Turns 8-bit text into textured quads, four vertices per character, which are drawn at once, kept
 * under a handle or returned in an arena. create() has to succeed first, since it fills the glyph
 * tables and the texture, and release() undoes it. UTF-16 text passes through narrow() into one
 * shared buffer, whose bytes pick glyphs by the current code page. Straight text ends in
 * layoutStraight() whichever way it came in. The draw calls expect bind() to have been called.
 */
#include "device/renderer/bitmap_font.h"

#include "base/text/code_page.h"
#include "device/renderer/font_set.h"
#include "device/renderer/sprite_sheet.h"

#include <algorithm>
#include <cstring>

namespace device {

namespace {

/// 0.035 in 16.16: the size factor of texts sized in screen units.
constexpr CPFixed kScreenSizeFactor{2293};
/// 0.7 in 16.16: how far alignment 11 raises a text.
constexpr CPFixed kRaisedOffset{45875};

bool isLuminanceAlpha(const CPGLImage& image) {
    return image.m_nType == kImageLuminanceAlpha || image.m_nType == kImageLuminanceAlpha16;
}

}  // namespace

// The space is entry 0, so ASCII is byte - 32. The upper halves of the code pages follow in blocks
// of 128 entries: 1250 at 96, 1251 at 224, 1252 at 352, up to 1257 at 736. Byte 192 gives 160 in
// 1250 and 288 in 1251. Bytes below 32 give a negative number, which glyphOf() catches.
std::int32_t glyphIndexForByte(std::uint8_t byte, std::int32_t codePage) {
    if (byte < 128) return byte - 32;
    switch (codePage) {
    case 0:
    case 1250:
        return byte - 32;
    case 1251:
        return byte + 96;
    case 1252:
        return byte + 224;
    case 1253:
        return byte + 352;
    case 1254:
        return byte + 480;
    case 1257:
        return byte + 608;
    default:
        // Other code pages have no glyphs of their own: their upper half shows as 1250.
        return byte - 32;
    }
}

CPGLBitmapFont::CPGLBitmapFont(CPGLFontSet* owner) : m_pOwner(owner) {}

CPGLBitmapFont::~CPGLBitmapFont() {
    release();
    // Whoever holds the slot then sees null instead of a pointer to a destroyed font.
    if (m_pOwnerSlot) *m_pOwnerSlot = nullptr;
}

int CPGLBitmapFont::create(const CPGLGlyphSheet* sheet, const CPGLGlyphSheet* shadowSheet) {
    if (!sheet || sheet->getGlyphCount() <= 0) return 0;
    // The checks come before the first assignment, so a sheet refused here leaves the font as it
    // was.
    if (sheet->getHeightFactor() <= FIXED_ZERO || sheet->getHeightFactor() > FIXED_ONE) return 0;
    m_nGlyphs = sheet->getGlyphCount();
    m_fxHeightFactor = sheet->getHeightFactor();
    m_fxBaseScale = FIXED_TWO;
    m_pSizes = sheet->m_pSizes;
    m_pRects = sheet->m_pRects;
    // Texture name 0 counts as failure. The tables are already filled by now, so release() empties
    // them and the font has no glyphs again.
    if (!isLuminanceAlpha(sheet->getImage()) || (m_uTexture = uploadSheetTexture(sheet->getImage())) == 0) {
        release();
        return 0;
    }
    // The shadow texture is optional: without a usable sheet its name stays 0 and the result is
    // still 1.
    if (shadowSheet && isLuminanceAlpha(shadowSheet->getImage()))
        m_uShadowTexture = uploadSheetTexture(shadowSheet->getImage());
    return 1;
}

// Repeated calls do no harm, as the texture names are zeroed after deletion. The code page drops
// to 0, which picks the same glyphs as 1250, so any other page has to be set again afterwards.
void CPGLBitmapFont::release() {
    if (m_uTexture) glDeleteTextures(1, &m_uTexture);
    if (m_uShadowTexture) glDeleteTextures(1, &m_uShadowTexture);
    m_uTexture = m_uShadowTexture = 0;
    m_pSizes.clear();
    m_pRects.clear();
    m_nGlyphs = 0;
    m_fxHeightFactor = m_fxBaseScale = FIXED_ZERO;
    m_nCodePage = 0;
    releaseStrings();
}

// With these flags layoutStraight() skips the label scale and multiplies by size and 0.035, so the
// factor is 2.0 * 0.035, about 0.07. Alignment stays at 7, which adds no offset.
SPTextPlacement screenTextPlacement(GLColour colour) {
    SPTextPlacement placement;
    placement.direction = {FIXED_ONE, FIXED_ZERO, FIXED_ZERO};
    placement.up = {FIXED_ZERO, FIXED_ONE, FIXED_ZERO};
    placement.size = 1;
    placement.colour = colour;
    placement.screenAligned = 1;
    placement.screenSize = 1;
    return placement;
}

void CPGLBitmapFont::bind() {
    CPGLContextImpl* gl = CPGLContextImpl::current();
    if (!gl) return;
    gl->beginTexturedOverlay();
    glBindTexture(GL_TEXTURE_2D, m_uTexture);
}

std::int32_t CPGLBitmapFont::glyphOf(std::uint8_t byte) const {
    const std::int32_t e = glyphIndexForByte(byte, m_nCodePage);
    // Bytes below the space and glyphs the sheet lacks show as the space.
    return e >= 0 && e < m_nGlyphs ? e : 0;
}

// Uses the font's own scale alone, without the placement size, label scale or screen factor. With
// a height factor of 0.5 and the base scale of 2.0, the sheet's size comes out unchanged.
void CPGLBitmapFont::getGlyphSize(std::uint8_t character, CPFixed& outWidth, CPFixed& outHeight) const {
    outWidth = outHeight = FIXED_ZERO;
    if (m_nGlyphs <= 0) return;
    const SPGlyphSize& s = m_pSizes[static_cast<std::size_t>(glyphOf(character))];
    outWidth = s.width * m_fxHeightFactor * m_fxBaseScale;
    outHeight = s.height * m_fxHeightFactor * m_fxBaseScale;
}

// The text must not be null. The result stays in the buffer only until the next call, so a pointer
// from narrowText() must not be kept across calls.
std::int32_t CPGLBitmapFont::narrow(const char16_t* text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    m_pNarrowBuf.assign(n + 1, '\0');
    // The sheet holds the glyphs of the code page itself, so the text is narrowed with that code page alone: the
    // device's general conversion first adjusts Polish letters for its ANSI code page, which would lose them here.
    const int count = static_cast<int>(n + 1);
    int written = base::platformToNarrow(m_nCodePage, m_pNarrowBuf.data(), count, text, count);
    if (written <= 0) written = base::wideToCodePage(m_nCodePage, m_pNarrowBuf.data(), text, count);
    if (written <= 0) {
        base::wideToAnsi(m_pNarrowBuf.data(), text, static_cast<int>(n + 1));
        m_pNarrowBuf[n] = '\0';
    }
    // Cuts off the zero padding, so the size is the character count the layouts need.
    m_pNarrowBuf.resize(std::strlen(m_pNarrowBuf.c_str()));
    return static_cast<std::int32_t>(m_pNarrowBuf.size());
}

// Each character is one quad from the pen, which moves along the direction by the glyph's width:
//
//   T ---- T+d*w        T = P + up*h
//   |       |
//   P ---- P+d*w  -> next pen
void CPGLBitmapFont::layoutStraight(const SPTextPlacement& p, const char* text, std::int32_t n, CPFixedVector3* v,
                                    CPFixedVector2* t) const {
    // Scales each glyph on top of the height factor. With both flags clear, size 3 and a label
    // scale of 1.0 give 2.0 * 3.0 = 6.0. With screenAligned set and screenSize clear, size has no
    // effect.
    CPFixed o = m_fxBaseScale;
    const CPFixed labelScale(m_pOwner && m_pOwner->m_pTransform ? m_pOwner->m_pTransform->labelScale : 0x10000);
    if (!p.screenAligned) o *= fixedFromInt(p.size) * labelScale;
    if (p.screenSize) o *= fixedFromInt(p.size) * kScreenSizeFactor;
    CPFixedVector3 pen = p.origin;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t e = glyphOf(static_cast<std::uint8_t>(text[i]));
        const SPGlyphRect& r = m_pRects[static_cast<std::size_t>(e)];
        const SPGlyphSize& s = m_pSizes[static_cast<std::size_t>(e)];
        const CPFixed w = s.width * m_fxHeightFactor * o, h = s.height * m_fxHeightFactor * o;
        const CPFixedVector3 top = pen + p.up * h, along = p.direction * w;
        // Top left, bottom left, top right, bottom right form two strip triangles. The next quad
        // starts on the line where this one ends, so the triangles joining them have no area and
        // no vertices need repeating.
        v[4 * i] = top;
        v[4 * i + 1] = pen;
        v[4 * i + 2] = top + along;
        v[4 * i + 3] = pen + along;
        t[4 * i] = {r.left, r.top};
        t[4 * i + 1] = {r.left, r.bottom};
        t[4 * i + 2] = {r.right, r.top};
        t[4 * i + 3] = {r.right, r.bottom};
        pen += along;
    }
    const std::int32_t count = 4 * n;
    if (count <= 0) return;
    // These vectors point back through the text: from top to baseline for the first and last
    // glyph, and from the end of the baseline to its start. A text 3.0 long along x and 1.0 high
    // gets (-1.5, -0.5) for alignment 5, which centres it on the origin.
    const CPFixedVector3 height = v[1] - v[0];
    const CPFixedVector3 length = v[1] - v[count - 1];
    const CPFixedVector3 lastHeight = v[count - 1] - v[count - 2];
    CPFixedVector3 offset{};
    switch (p.alignment) {
    case 1:
        offset = height;
        break;
    case 2:
        offset = length / FIXED_TWO + lastHeight;
        break;
    case 3:
        offset = length + lastHeight;
        break;
    case 4:
        offset = height / FIXED_TWO;
        break;
    case 5:
        offset = (length + lastHeight) / FIXED_TWO;
        break;
    case 6:
        offset = length + lastHeight / FIXED_TWO;
        break;
    case 8:
        offset = length / FIXED_TWO;
        break;
    case 9:
        offset = length;
        break;
    case 11:
        offset = {length.x / FIXED_TWO, kRaisedOffset, length.z / FIXED_TWO};
        break;
    // Alignment 7 and unlisted values leave the start of the baseline on the origin.
    default:
        return;
    }
    for (std::int32_t i = 0; i < count; ++i) v[i] += offset;
}

SPTextGeometry* CPGLBitmapFont::buildText(const SPTextPlacement* placement, const char* text, std::int32_t length) {
    if (!m_pOwner) return nullptr;
    // The geometry points into the chosen arena, so it must not be used after that memory is
    // reused or freed.
    return buildTextIn(m_pOwner->m_pObjectArena ? *m_pOwner->m_pObjectArena : m_pOwner->m_ownArena, placement, text,
                       length);
}

SPTextGeometry* CPGLBitmapFont::buildTextIn(CPGLFrameArena& arena, const SPTextPlacement* placement, const char* text,
                                            std::int32_t length) {
    if (!placement || !text || length < 1 || m_nGlyphs <= 0) return nullptr;
    auto* geometry = arena.alloc<SPTextGeometry>();
    auto* vertices = arena.alloc<CPFixedVector3>(static_cast<std::uint32_t>(4 * length));
    auto* texCoords = arena.alloc<CPFixedVector2>(static_cast<std::uint32_t>(4 * length));
    if (!geometry || !vertices || !texCoords) return nullptr;
    *geometry = {vertices, texCoords, 4 * length, placement->colour};
    layoutStraight(*placement, text, length, vertices, texCoords);
    return geometry;
}

SPTextGeometry* CPGLBitmapFont::buildTextIn(CPGLFrameArena& arena, const SPTextPlacement* placement,
                                            const char16_t* text) {
    if (!placement || !text) return nullptr;
    // An empty text narrows to length 0, for which the 8-bit overload returns null.
    const std::int32_t n = narrow(text);
    return buildTextIn(arena, placement, m_pNarrowBuf.c_str(), n);
}

SPTextGeometry* CPGLBitmapFont::buildText(const SPTextPlacement* placement, const char16_t* text) {
    if (!placement || !text) return nullptr;
    const std::int32_t n = narrow(text);
    return buildText(placement, m_pNarrowBuf.c_str(), n);
}

SPTextGeometry* CPGLBitmapFont::buildTextAlongPath(const SPTextPlacement* placement, const CPFixedVector2* path,
                                                   std::int32_t pointCount, const char* text,
                                                   CPFixedVector3* outDirection) {
    if (!placement || !text || !path || pointCount < 2) return nullptr;
    return layoutTextAlongPath(placement, text, static_cast<std::int32_t>(std::strlen(text)), path, pointCount,
                               outDirection);
}

SPTextGeometry* CPGLBitmapFont::buildTextAlongPath(const SPTextPlacement* placement, const CPFixedVector2* path,
                                                   std::int32_t pointCount, const char16_t* text,
                                                   CPFixedVector3* outDirection) {
    if (!placement || !text || !path || pointCount < 2) return nullptr;
    const std::int32_t n = narrow(text);
    return layoutTextAlongPath(placement, m_pNarrowBuf.c_str(), n, path, pointCount, outDirection);
}

// Takes the first free slot or grows the table. A handle is the slot index plus 1, so 0 means
// nothing was kept. With the first 10 slots in use, the next string gets handle 11 and the table
// grows to 15.
SPTextGeometry* CPGLBitmapFont::keepString(const SPTextPlacement* placement, const char* text, std::int32_t length,
                                           std::int32_t& handle) {
    handle = 0;
    if (!placement || !text || length < 1 || m_nGlyphs <= 0) return nullptr;
    if (m_pStrings.empty()) m_pStrings.resize(10);
    auto slot = std::find_if(m_pStrings.begin(), m_pStrings.end(),
                             [](const SPKeptString& s) { return s.geometry.vertices == nullptr; });
    if (slot == m_pStrings.end()) {
        const std::size_t first = m_pStrings.size();
        // Growth may move the entries, but a moved vector keeps its heap block, so the vertex
        // pointers in kept geometries stay valid. A pointer to an entry's geometry does not; the
        // handle does.
        m_pStrings.resize(first + 5);
        slot = m_pStrings.begin() + static_cast<std::ptrdiff_t>(first);
    }
    // Counts slots, free ones included, because it is the upper bound in the handle checks.
    m_nStrings = static_cast<std::int32_t>(m_pStrings.size());
    slot->vertices.assign(static_cast<std::size_t>(4 * length), {});
    slot->texCoords.assign(static_cast<std::size_t>(4 * length), {});
    layoutStraight(*placement, text, length, slot->vertices.data(), slot->texCoords.data());
    // The pointers are taken after assign(), which may have reallocated the arrays.
    slot->geometry = {slot->vertices.data(), slot->texCoords.data(), 4 * length, placement->colour};
    handle = static_cast<std::int32_t>(slot - m_pStrings.begin()) + 1;
    return &slot->geometry;
}

std::int32_t CPGLBitmapFont::addText(const SPTextPlacement* placement, const char* text) {
    std::int32_t handle = 0;
    if (text) keepString(placement, text, static_cast<std::int32_t>(std::strlen(text)), handle);
    return handle;
}

std::int32_t CPGLBitmapFont::addText(const SPTextPlacement* placement, const char16_t* text) {
    if (!text) return 0;
    const std::int32_t n = narrow(text);
    std::int32_t handle = 0;
    keepString(placement, m_pNarrowBuf.c_str(), n, handle);
    return handle;
}

void CPGLBitmapFont::drawText(const SPTextPlacement* placement, const char* text) {
    if (!placement || !text || m_nGlyphs <= 0) return;
    const auto n = static_cast<std::int32_t>(std::strlen(text));
    if (n < 1) return;
    std::vector<CPFixedVector3> vertices(static_cast<std::size_t>(4 * n));
    std::vector<CPFixedVector2> texCoords(static_cast<std::size_t>(4 * n));
    layoutStraight(*placement, text, n, vertices.data(), texCoords.data());
    drawGeometry({vertices.data(), texCoords.data(), 4 * n, placement->colour});
}

void CPGLBitmapFont::drawText(const SPTextPlacement* placement, const char16_t* text) {
    if (!placement || !text) return;
    narrow(text);
    const std::string copy = m_pNarrowBuf;
    drawText(placement, copy.c_str());
}

void CPGLBitmapFont::drawGeometry(const SPTextGeometry& geometry) {
    // A released slot has null vertices, so drawing its handle ends here.
    if (!geometry.vertices || geometry.vertexCount <= 0) return;
    drawTexturedStrip(geometry.vertices, geometry.texCoords, geometry.vertexCount, geometry.colour);
}

void CPGLBitmapFont::drawString(std::int32_t handle) {
    if (handle < 1 || handle > m_nStrings) return;
    drawGeometry(m_pStrings[static_cast<std::size_t>(handle - 1)].geometry);
}

void CPGLBitmapFont::drawStrings(const std::int32_t* handles, std::int32_t count) {
    for (std::int32_t i = 0; handles && i < count; ++i) drawString(handles[i]);
}

void CPGLBitmapFont::releaseString(std::int32_t handle) {
    if (handle < 1 || handle > m_nStrings) return;
    // Frees the arrays and marks the slot free. A later string can receive the same handle, so the
    // caller must forget a released one.
    m_pStrings[static_cast<std::size_t>(handle - 1)] = SPKeptString{};
}

void CPGLBitmapFont::releaseStrings() {
    m_pStrings.clear();
    m_nStrings = 0;
}

int CPGLBitmapFont::getStringColor(std::int32_t handle, GLColour& colour) const {
    if (handle < 1 || handle > m_nStrings) return 0;
    const SPKeptString& s = m_pStrings[static_cast<std::size_t>(handle - 1)];
    // A free slot counts as no string, and the caller's colour stays untouched.
    if (!s.geometry.vertices) return 0;
    colour = s.geometry.colour;
    return 1;
}

void CPGLBitmapFont::setStringColor(std::int32_t handle, GLColour colour) {
    if (handle < 1 || handle > m_nStrings) return;
    SPKeptString& s = m_pStrings[static_cast<std::size_t>(handle - 1)];
    // The colour is stored apart from the vertices and read when drawing, so no new layout is
    // needed.
    if (s.geometry.vertices) s.geometry.colour = colour;
}

}  // namespace device
