#pragma once

// The builder of point-of-interest icons: the icon pages "<folder>poi<n>.bmp" with their ".dat" tables as sprite
// sheets, an index from icon id to page and entry, and the sprites that symbol requests become, with a box or a
// round halo behind them.

#include "device/renderer/gl_shape.h"
#include "device/renderer/render_context_impl.h"
#include "device/renderer/sprite_sheet.h"

#include <cstdint>
#include <vector>

namespace device {

class CPGLIconSprite : public CPGLSceneObject {
public:
    std::int32_t getKind() const override { return 4; }
    std::int32_t getLabelInfo(const CPFixedVector3& direction, SPGLLabelInfo& info) override;
    /// 0 when drawn; 0x10000000 without texture or quad.
    std::int32_t draw(SPGLDrawContext& context) override;
    void reset() { m_uTexture = 0; }
    SPGLQuad* getQuad() const { return m_pQuad; }
    void setTexture(GLuint texture) { m_uTexture = texture; }
    void setQuad(SPGLQuad* quad) { m_pQuad = quad; }

    CPFixedVector3 m_vPosition{};
    /// The style's size for icons of a fixed screen size, else 0.
    std::int32_t m_nSize = 0;
    std::int32_t m_bNumbered = 0;
    CPGLShape* m_pShape = nullptr;
    GLuint m_uTexture = 0;
    SPGLQuad* m_pQuad = nullptr;
};

/// Answers whether an object is among the points of interest found by the last search (their icons get halos).
using HaloQuery = bool (*)(std::uint32_t objectId);
/// Registered by the search at start; none: no halos.
void setIconHaloQuery(HaloQuery query);
HaloQuery getIconHaloQuery();

class CPGLIconSet : public CPGLBuilder {
public:
    struct SPIconIndexEntry {
        std::uint32_t id = 0;
        std::int32_t page = 0;
        std::int32_t entry = 0;
    };

    explicit CPGLIconSet(CPGLRenderContextImpl* owner);
    ~CPGLIconSet() override;
    CPGLIconSet(const CPGLIconSet&) = delete;
    CPGLIconSet& operator=(const CPGLIconSet&) = delete;

    CPGLSceneObject* build(SPGLDrawRequest& request, SPGLStyle& style, std::int32_t&) override {
        return createIconObject(request, style);
    }
    /// The icon sprite of a point of interest, with its box or halo; null without an icon for it (nor icon 1)
    /// or room in the arena. The style's size is kept within 500 to 5000.
    CPGLSceneObject* createIconObject(const SPGLDrawRequest& object, SPGLStyle& parameters);
    base::HRESULT prepareStyle(SPGLStyle&, std::int32_t) override { return kErrNotSupported; }

    void clear();
    /// Loads the pages numbered from 0 until the first that is missing or cannot be added; answers the count.
    std::int32_t loadSheets();
    int addSheet(const CPGLGlyphSheet* sheet);
    int indexSheet(const CPGLGlyphSheet* sheet, std::int32_t page);
    void sortIndex(std::int32_t count);
    /// The index entry of an icon id, or null.
    const SPIconIndexEntry* findIcon(std::uint32_t id) const;
    CPGLShape* buildHalo(const SPGLQuad& quad, std::int32_t segments, GLColour centreColour, GLColour rimColour);

    std::int32_t pageCount() const;

    std::vector<CPGLSpriteSheet*> m_pages;
    std::vector<SPIconIndexEntry> m_index;
};

}  // namespace device
