#pragma once

// A glyph sheet made drawable: its picture as a GL texture and copies of its tables, from which textured quads of
// single entries (point-of-interest icons) are cut, anchored at a point in one of nine positions.

#include "device/renderer/fixed.h"
#include "device/renderer/fixed_vector.h"
#include "device/renderer/gl_context_impl.h"
#include "device/renderer/glyph_sheet.h"

#include <cstdint>
#include <vector>

namespace device {

class CPGLIconSet;

/// One textured quad, its corners in strip order: top-left, bottom-left, top-right, bottom-right.
#pragma pack(push, 1)
struct SPGLQuad {
    CPFixedVector3 corners[4];
    CPFixedVector2 texCoords[4];
    GLColour colour;
    std::uint8_t inUse;
};
#pragma pack(pop)

/// Where and how large a quad is cut. Alignment names the quad's point that lies on the anchor:
///   1 2 3     top left, top centre, top right
///   4 5 6     middle left, centre, middle right
///   7 8 9     bottom left, bottom centre, bottom right
struct SPSpritePlacement {
    CPFixedVector3 anchor{};
    CPFixedVector3 right{};
    CPFixedVector3 up{};
    /// Pixels, used as a signed 16-bit value.
    std::int32_t size = 0;
    GLColour colour = 0xFFFFFFFF;
    std::int32_t alignment = 7;
    /// Non-zero: the quad is not scaled by the view's label scale.
    std::int32_t fixedSize = 0;
};

class CPGLSpriteSheet {
public:
    explicit CPGLSpriteSheet(CPGLIconSet* owner);
    virtual ~CPGLSpriteSheet();
    CPGLSpriteSheet(const CPGLSpriteSheet&) = delete;
    CPGLSpriteSheet& operator=(const CPGLSpriteSheet&) = delete;

    /// Copies the sheet's tables and uploads its picture: 1, or 0 (nothing kept).
    int create(const CPGLGlyphSheet* sheet);
    void release();
    /// A quad of entry `entry` in the owner's frame arena, or null.
    SPGLQuad* buildQuad(const SPSpritePlacement* placement, std::int32_t entry);
    /// The 1-based handle of a kept quad, or 0.
    std::int32_t addQuad(const SPSpritePlacement* placement, std::int32_t entry);
    int releaseQuad(std::int32_t handle);
    void releaseQuads();
    void bind();
    void drawQuadNow(const SPSpritePlacement* placement, std::int32_t entry);
    void drawQuad(std::int32_t handle);
    void drawQuads(const std::int32_t* handles, std::int32_t count);

    /// Fills a quad of an entry that exists.
    void makeQuad(const SPSpritePlacement& placement, std::int32_t entry, SPGLQuad& quad) const;

    GLuint m_uTexture = 0;
    CPGLIconSet* m_pOwner = nullptr;
    CPFixed m_fxHeightFactor{0};
    std::vector<SPGlyphSize> m_pSizes;
    std::vector<SPGlyphRect> m_pRects;
    std::int32_t m_nEntries = 0;
    std::vector<std::uint16_t> m_pCharMap;
    CPFixed m_fxScale{0};
    std::vector<SPGLQuad> m_pQuads;
    std::int32_t m_nQuads = 0;
    /// Never set here; deleted with the sheet.
    struct Child {
        virtual ~Child() = default;
    };
    Child* m_pChild = nullptr;
};

/// Uploads a sheet picture of an uploadable type: the GL name, or 0.
GLuint uploadSheetTexture(const CPGLImage& image);
/// Draws four strip corners with their texture coordinates in one colour (texture already bound).
void drawTexturedStrip(const CPFixedVector3* corners, const CPFixedVector2* texCoords, std::int32_t count,
                       GLColour colour);

}  // namespace device
