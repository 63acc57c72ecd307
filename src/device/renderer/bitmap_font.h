#pragma once

// A bitmap font: a glyph sheet of the fixed code-page order as a GL texture (and its "_s" outline sheet as a second
// texture), with the sheet's tables, laying 8-bit text out as one textured quad per character, straight or along a
// path, anchored in one of nine positions.

#include "device/renderer/fixed.h"
#include "device/renderer/fixed_vector.h"
#include "device/renderer/gl_context_impl.h"
#include "device/renderer/glyph_sheet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace device {

class CPGLFontSet;
struct CPGLFrameArena;
struct letterListElem;

/// Laid-out text: four corners and four texture-coordinate pairs per character, drawn as one strip.
struct SPTextGeometry {
    CPFixedVector3* vertices = nullptr;
    CPFixedVector2* texCoords = nullptr;
    std::int32_t vertexCount = 0;
    GLColour colour = 0;
};

/// How a text is laid out. Alignment as for sprites (1 to 9); 11 centres on x and z and raises the text.
struct SPTextPlacement {
    CPFixedVector3 origin{};
    CPFixedVector3 direction{};
    CPFixedVector3 up{};
    std::int32_t size = 0;
    std::int32_t letterSpacing = 0;
    GLColour colour = 0;
    std::int32_t alignment = 7;
    std::int32_t screenAligned = 0;
    std::int32_t screenSize = 0;
};

/// A text along the screen's x axis, of the font's own size in screen units, left on the origin.
SPTextPlacement screenTextPlacement(GLColour colour);

/// The sheet entry of a byte of a code page (see glyph_generator.h for the order).
std::int32_t glyphIndexForByte(std::uint8_t byte, std::int32_t codePage);

class CPGLBitmapFont {
public:
    explicit CPGLBitmapFont(CPGLFontSet* owner);
    virtual ~CPGLBitmapFont();
    CPGLBitmapFont(const CPGLBitmapFont&) = delete;
    CPGLBitmapFont& operator=(const CPGLBitmapFont&) = delete;

    /// 1 when the main sheet (glyphs) became a texture; the outline sheet may be missing.
    int create(const CPGLGlyphSheet* sheet, const CPGLGlyphSheet* shadowSheet);
    void release();
    void bind();

    SPTextGeometry* buildText(const SPTextPlacement* placement, const char* text, std::int32_t length);
    SPTextGeometry* buildText(const SPTextPlacement* placement, const char16_t* text);
    SPTextGeometry* buildTextAlongPath(const SPTextPlacement* placement, const CPFixedVector2* path,
                                       std::int32_t pointCount, const char* text, CPFixedVector3* outDirection);
    SPTextGeometry* buildTextAlongPath(const SPTextPlacement* placement, const CPFixedVector2* path,
                                       std::int32_t pointCount, const char16_t* text, CPFixedVector3* outDirection);
    /// Path layout of 8-bit text of the font's code page.
    SPTextGeometry* layoutTextAlongPath(const SPTextPlacement* placement, const char* text, std::int32_t length,
                                        const CPFixedVector2* points, std::int32_t pointCount,
                                        CPFixedVector3* outDirection);
    struct SPPathStart {
        std::int32_t segment = 0;
        CPFixedVector2 offset{};
    };
    SPPathStart findPathTextStart(const char* text, std::int32_t length, const CPFixedVector2* points,
                                  std::int32_t pointCount, CPFixed scale, CPFixed spacing) const;
    void getGlyphSize(std::uint8_t character, CPFixed& outWidth, CPFixed& outHeight) const;

    std::int32_t addText(const SPTextPlacement* placement, const char* text);
    std::int32_t addText(const SPTextPlacement* placement, const char16_t* text);
    void drawText(const SPTextPlacement* placement, const char* text);
    void drawText(const SPTextPlacement* placement, const char16_t* text);
    /// The same layout as `buildText`, in another arena than the font set's; null without glyphs or room.
    SPTextGeometry* buildTextIn(CPGLFrameArena& arena, const SPTextPlacement* placement, const char* text,
                                std::int32_t length);
    SPTextGeometry* buildTextIn(CPGLFrameArena& arena, const SPTextPlacement* placement, const char16_t* text);
    void drawString(std::int32_t handle);
    void drawStrings(const std::int32_t* handles, std::int32_t count);
    void releaseString(std::int32_t handle);
    void releaseStrings();
    int getStringColor(std::int32_t handle, GLColour& colour) const;
    void setStringColor(std::int32_t handle, GLColour colour);

    /// Draws a geometry as one strip in its colour (the font bound).
    static void drawGeometry(const SPTextGeometry& geometry);
    /// Converts UTF-16 text to the font's code page into the narrow buffer: its length in bytes.
    std::int32_t narrow(const char16_t* text);
    const char* narrowText() const { return m_pNarrowBuf.c_str(); }

    GLuint m_uTexture = 0;
    GLuint m_uShadowTexture = 0;
    std::int32_t m_nCodePage = 1250;
    CPGLFontSet* m_pOwner = nullptr;
    CPGLBitmapFont** m_pOwnerSlot = nullptr;
    CPFixed m_fxHeightFactor{0};
    std::vector<SPGlyphSize> m_pSizes;
    std::vector<SPGlyphRect> m_pRects;
    std::int32_t m_nGlyphs = 0;
    CPFixed m_fxBaseScale{0x20000};
    /// Kept strings; the geometry of a free entry has no vertices. Their arrays are owned here.
    struct SPKeptString {
        SPTextGeometry geometry;
        std::vector<CPFixedVector3> vertices;
        std::vector<CPFixedVector2> texCoords;
    };
    std::vector<SPKeptString> m_pStrings;
    std::int32_t m_nStrings = 0;

private:
    /// Glyph quads in a caller's arrays, the pen starting at the origin; then the alignment offset.
    void layoutStraight(const SPTextPlacement& placement, const char* text, std::int32_t length,
                        CPFixedVector3* vertices, CPFixedVector2* texCoords) const;
    SPTextGeometry* keepString(const SPTextPlacement* placement, const char* text, std::int32_t length,
                               std::int32_t& handle);
    std::int32_t glyphOf(std::uint8_t byte) const;
    /// The text geometry of a path layout's glyph quads, in list order, from the frame arena; the list is emptied
    /// either way. Null for an empty list or a full arena.
    SPTextGeometry* packLetters(std::vector<letterListElem>& letters, GLColour colour);

    std::string m_pNarrowBuf;
};

}  // namespace device
