/*
 * Turns a glyph sheet into a GL texture with copied tables, and cuts textured quads from it. After
 * create() has succeeded, makeQuad() does the geometry for three uses: buildQuad() puts the quad
 * in the owner's arena, addQuad() keeps it in a pool behind a handle, and drawQuadNow() draws it
 * at once from the stack. The drawing methods set only arrays and colour, so bind() has to come
 * first.
 */
#include "device/renderer/sprite_sheet.h"

#include "device/renderer/icon_set.h"

#include <algorithm>

namespace device {

// The caller owns the returned name, and the texture is left bound. The context is made current
// first because a texture name belongs to the context in which it is generated.
GLuint uploadSheetTexture(const CPGLImage& image) {
    const GLenum format = glFormatForImageType(image.m_nType);
    const GLenum type = glComponentTypeForImageType(image.m_nType);
    if (!image.m_pPixels || format == 0 || type == 0) return 0;
    if (CPGLContextImpl* gl = CPGLContextImpl::current()) gl->makeCurrent();
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, name);
    // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps, without which
    // the texture would be incomplete.
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // OpenGL ES wants the internal format to equal the pixel format, hence the one value for both.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), image.m_nWidth, image.m_nHeight, 0, format, type,
                 image.m_pPixels);
    return name;
}

// GL reads both arrays from the caller's memory during the draw call, so they need to live only
// until this returns.
void drawTexturedStrip(const CPFixedVector3* corners, const CPFixedVector2* texCoords, std::int32_t count,
                       GLColour colour) {
    CPGLContextImpl* gl = CPGLContextImpl::current();
    if (!gl) return;
    glVertexPointer(3, GL_FIXED, 0, corners);
    glTexCoordPointer(2, GL_FIXED, 0, texCoords);
    gl->setColor(colour);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
}

CPGLSpriteSheet::CPGLSpriteSheet(CPGLIconSet* owner) : m_pOwner(owner) {}

CPGLSpriteSheet::~CPGLSpriteSheet() {
    release();
    delete m_pChild;
}

// The sheet's values are checked before any member changes; a failed upload comes later and is
// undone by release().
int CPGLSpriteSheet::create(const CPGLGlyphSheet* sheet) {
    if (!sheet || sheet->getGlyphCount() <= 0) return 0;
    if (sheet->getHeightFactor() < FIXED_ZERO || sheet->getHeightFactor() > FIXED_ONE) return 0;
    if (sheet->getScale() < FIXED_ZERO) return 0;
    m_nEntries = sheet->getGlyphCount();
    m_fxHeightFactor = sheet->getHeightFactor();
    m_fxScale = sheet->getScale();
    m_pSizes = sheet->m_pSizes;
    m_pRects = sheet->m_pRects;
    if (sheet->getCodePage() == 0) m_pCharMap = sheet->m_pCharMap;
    m_uTexture = uploadSheetTexture(sheet->getImage());
    if (m_uTexture == 0) {
        release();
        return 0;
    }
    return 1;
}

// The owning GL context must be current when there is a texture to delete. With the entry count at
// 0, no new quad can be cut until create() succeeds again, and all handles given out before become
// invalid.
void CPGLSpriteSheet::release() {
    if (m_uTexture) glDeleteTextures(1, &m_uTexture);
    m_uTexture = 0;
    m_pSizes.clear();
    m_pRects.clear();
    m_pCharMap.clear();
    releaseQuads();
    m_nEntries = 0;
    m_fxHeightFactor = FIXED_ZERO;
}

// The corners of a quad before its alignment, anchor O, right R, up U, size s:
//
//   O+U*s ------- O+U*s+R*s        top-left      top-right
//     |               |
//     O ---------- O+R*s           bottom-left   bottom-right
void CPGLSpriteSheet::makeQuad(const SPSpritePlacement& p, std::int32_t entry, SPGLQuad& quad) const {
    // The entry is not checked here, and inUse is left to the caller.
    const SPGlyphRect& r = m_pRects[static_cast<std::size_t>(entry)];
    quad.colour = p.colour;
    quad.texCoords[0] = {r.left, r.top};
    quad.texCoords[1] = {r.left, r.bottom};
    quad.texCoords[2] = {r.right, r.top};
    quad.texCoords[3] = {r.right, r.bottom};
    // A fixed-size quad ignores p.size as well as the label scale. Otherwise size 24, label scale
    // 1.5 and sheet scale 0.5 give 24 * 1.5 * 0.5 = 18 times the placement's vectors.
    CPFixed s = m_fxScale;
    if (!p.fixedSize) {
        const CPFixed labelScale(m_pOwner && m_pOwner->m_pTransform ? m_pOwner->m_pTransform->labelScale : 0x10000);
        s = fixedFromInt(static_cast<std::int16_t>(p.size)) * labelScale * m_fxScale;
    }
    const CPFixedVector3 up = p.up * s, right = p.right * s;
    quad.corners[0] = p.anchor + up;
    quad.corners[1] = p.anchor;
    quad.corners[2] = p.anchor + up + right;
    quad.corners[3] = p.anchor + right;
    // The shifts are built from the quad's own edges, so alignment also holds for turned or tilted
    // quads. With w = (18, 0) and h = (0, 18), alignment 5 shifts by (-9, -9) and centres the quad
    // on the anchor. Alignment 7 and unknown values need no shift.
    const CPFixedVector3 h = quad.corners[0] - quad.corners[1], w = quad.corners[3] - quad.corners[1];
    CPFixedVector3 offset{};
    switch (p.alignment) {
    case 1:
        offset = -h;
        break;
    case 2:
        offset = -(w / FIXED_TWO + h);
        break;
    case 3:
        offset = -(w + h);
        break;
    case 4:
        offset = -(h / FIXED_TWO);
        break;
    case 5:
        offset = -((w + h) / FIXED_TWO);
        break;
    case 6:
        offset = -(w + h / FIXED_TWO);
        break;
    case 8:
        offset = -(w / FIXED_TWO);
        break;
    case 9:
        offset = -w;
        break;
    default:
        break;
    }
    for (auto& c : quad.corners) c += offset;
}

// The quad belongs to the arena and must not be deleted by the caller.
SPGLQuad* CPGLSpriteSheet::buildQuad(const SPSpritePlacement* placement, std::int32_t entry) {
    if (!placement || entry < 0 || entry >= m_nEntries || !m_pOwner || !m_pOwner->m_pObjectArena) return nullptr;
    auto* quad = m_pOwner->m_pObjectArena->alloc<SPGLQuad>();
    if (!quad) return nullptr;
    makeQuad(*placement, entry, *quad);
    quad->inUse = 1;
    return quad;
}

// The pool starts with 10 slots and grows by 5 when none is free, so an eleventh quad gets handle
// 11 of 15. Growing may move the storage, which is why callers hold handles and not pointers.
// m_nQuads counts slots, free ones included, and is thus the highest valid handle.
std::int32_t CPGLSpriteSheet::addQuad(const SPSpritePlacement* placement, std::int32_t entry) {
    if (!placement || entry < 0 || entry >= m_nEntries) return 0;
    if (m_pQuads.empty()) m_pQuads.assign(10, SPGLQuad{});
    auto slot = std::find_if(m_pQuads.begin(), m_pQuads.end(), [](const SPGLQuad& q) { return !q.inUse; });
    if (slot == m_pQuads.end()) {
        const std::size_t first = m_pQuads.size();
        m_pQuads.resize(first + 5, SPGLQuad{});
        slot = m_pQuads.begin() + static_cast<std::ptrdiff_t>(first);
    }
    makeQuad(*placement, entry, *slot);
    slot->inUse = 1;
    m_nQuads = static_cast<std::int32_t>(m_pQuads.size());
    return static_cast<std::int32_t>(slot - m_pQuads.begin()) + 1;
}

// Only marks the slot free, so other handles keep their meaning; a later addQuad() may give this
// number out again.
int CPGLSpriteSheet::releaseQuad(std::int32_t handle) {
    if (handle < 1 || handle > m_nQuads) return 0;
    m_pQuads[static_cast<std::size_t>(handle - 1)].inUse = 0;
    return 1;
}

void CPGLSpriteSheet::releaseQuads() {
    m_pQuads.clear();
    m_nQuads = 0;
}

void CPGLSpriteSheet::bind() {
    CPGLContextImpl* gl = CPGLContextImpl::current();
    if (!gl) return;
    gl->beginTexturedOverlay();
    glBindTexture(GL_TEXTURE_2D, m_uTexture);
}

void CPGLSpriteSheet::drawQuadNow(const SPSpritePlacement* placement, std::int32_t entry) {
    if (!placement || entry < 0 || entry >= m_nEntries) return;
    SPGLQuad quad{};
    makeQuad(*placement, entry, quad);
    drawTexturedStrip(quad.corners, quad.texCoords, 4, quad.colour);
}

// The quad is drawn as addQuad() computed it; a label scale changed since then has no effect.
void CPGLSpriteSheet::drawQuad(std::int32_t handle) {
    if (handle < 1 || handle > m_nQuads) return;
    const SPGLQuad& q = m_pQuads[static_cast<std::size_t>(handle - 1)];
    drawTexturedStrip(q.corners, q.texCoords, 4, q.colour);
}

void CPGLSpriteSheet::drawQuads(const std::int32_t* handles, std::int32_t count) {
    for (std::int32_t i = 0; handles && i < count; ++i) {
        // The first handle out of range ends the whole list: {2, 0, 3} draws only quad 2.
        if (handles[i] < 1 || handles[i] > m_nQuads) return;
        drawQuad(handles[i]);
    }
}

}  // namespace device
