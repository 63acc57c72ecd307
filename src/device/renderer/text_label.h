#pragma once

// A laid-out text as a scene object: its glyph quads, the font's glyph and outline textures, the outline colour,
// an optional box behind it, and what the label pass needs to place it and keep it clear of others.

#include "device/renderer/bitmap_font.h"
#include "device/renderer/gl_shape.h"
#include "device/renderer/scene.h"

#include <cstdint>

namespace device {

class CPGLTextLabel : public CPGLSceneObject {
public:
    CPGLTextLabel() = default;
    ~CPGLTextLabel() override { reset(); }

    std::int32_t getKind() const override { return 3; }
    std::int32_t getLabelInfo(const CPFixedVector3& direction, SPGLLabelInfo& info) override;
    /// 0 when drawn; 0x10000000 without texture or geometry (the box is still drawn).
    std::int32_t draw(SPGLDrawContext& context) override;
    /// Layer 0: the box and the halo; layer 2: the letters.
    std::int32_t drawLayer(SPGLDrawContext& context, int layer) override;
    void reset() {
        m_pBox = nullptr;
        m_pAnchor = nullptr;
        m_vDirection = {};
    }
    CPGLSceneObject* getAnchor() const { return m_pAnchor; }
    void setAnchor(CPGLSceneObject* anchor) { m_pAnchor = anchor; }
    void setBox(CPGLShape* shape) {
        if (!shape) return;
        reset();
        m_pBox = shape;
    }
    CPGLShape* getBox() const { return m_pBox; }
    void setTexture(GLuint texture) { m_uTexture = texture; }
    void setOutlineTexture(GLuint texture) { m_uOutlineTexture = texture; }
    void setGeometry(SPTextGeometry* geometry) { m_pGeometry = geometry; }
    SPTextGeometry* getGeometry() const { return m_pGeometry; }
    void setDirection(const CPFixedVector3& direction) { m_vDirection = direction; }

    std::int32_t m_nPriority = 0;
    std::int32_t m_bNoPriority = 0;
    /// Opaque black or white; alpha 0 switches the outline pass off.
    GLColour m_crOutline = 0;
    /// CRC-32 of the UTF-16 text: labels of one name share it.
    std::uint32_t m_nTextHash = 0;
    CPGLSceneObject* m_pAnchor = nullptr;
    CPFixedVector3 m_vPosition{};
    /// The style's size for labels facing the viewer; 0 for labels laid in the scene plane.
    std::int32_t m_nSize = 0;
    CPFixedVector3 m_vDirection{};
    CPGLShape* m_pBox = nullptr;
    GLuint m_uTexture = 0;
    SPTextGeometry* m_pGeometry = nullptr;
    GLuint m_uOutlineTexture = 0;
};

}  // namespace device
