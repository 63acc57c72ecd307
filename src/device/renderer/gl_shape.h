#pragma once

// Untextured coloured geometry of the renderer: a strip in one colour or with a colour per vertex, an optional
// outline over the strip's edges, an optional single triangle and an optional fan. Boxes behind texts, halos behind
// icons and the panels of on-screen widgets are shapes.

#include "device/renderer/fixed_vector.h"
#include "device/renderer/gl_context_impl.h"
#include "device/renderer/scene.h"

#include <cstdint>

namespace device {

class CPGLShape {
public:
    CPGLShape() = default;
    virtual ~CPGLShape();
    CPGLShape(const CPGLShape&) = delete;
    CPGLShape& operator=(const CPGLShape&) = delete;

    /// Uses the caller's vertices; fewer than 3 are refused (0) and change nothing.
    int setStrip(CPFixedVector3* vertices, std::int32_t count);
    /// The same with a copy the shape owns.
    int setStripCopy(const CPFixedVector3* vertices, std::int32_t count);
    /// Forgets strip colours, border and fan.
    void clearDecorations();
    void setFillColour(GLColour colour) { m_crFill = colour; }
    GLColour getFillColour() const { return m_crFill; }
    void setBorderColour(GLColour colour) { m_crBorder = colour; }
    GLColour getBorderColour() const { return m_crBorder; }
    /// 16.16 pixels; negative widths become 0.
    void setBorderWidth(CPFixed width) { m_fxBorderWidth = width.word < 0 ? FIXED_ZERO : width; }
    CPFixed getBorderWidth() const { return m_fxBorderWidth; }
    /// Only a shape with a strip can show a border.
    void setBorderVisible(bool on);
    bool isBorderVisible() const { return m_bBorder != 0; }
    /// Odd vertices colourA, even ones colourB: the vertex count (0 without a strip).
    std::int32_t setStripColours(GLColour colourA, GLColour colourB);
    /// 0 without strip colours; else the colours of vertex 1 and vertex 0.
    int getStripColours(GLColour& outA, GLColour& outB) const;
    void setTriangle(CPFixedVector3* vertices, GLColour colour);
    /// Accepted for at least 5 vertices.
    void setFan(CPFixedVector3* vertices, GLColour* colours, std::int32_t count);
    void draw() const;

    CPFixedVector3* stripVertices() const { return m_pStrip; }
    std::int32_t stripCount() const { return m_nStrip; }
    CPFixedVector3* fanVertices() const { return m_pFan; }
    GLColour* fanColours() const { return m_pFanColours; }
    std::int32_t fanCount() const { return m_nFan; }

private:
    void dropStrip();

    CPFixedVector3* m_pStrip = nullptr;
    std::int32_t m_nStrip = 0;
    CPFixedVector3* m_pTriangle = nullptr;
    GLColour m_crTriangle = 0;
    GLColour m_crFill = 0;
    GLColour* m_pStripColours = nullptr;
    GLColour m_crBorder = 0;
    CPFixed m_fxBorderWidth{0};
    std::uint8_t m_bBorder = 0;
    std::uint8_t m_bOwnsStrip = 0;
    CPFixedVector3* m_pFan = nullptr;
    GLColour* m_pFanColours = nullptr;
    std::int32_t m_nFan = 0;
};

/// A shape as a scene object of its own.
class CPGLShapeObject : public CPGLSceneObject {
public:
    std::int32_t getKind() const override { return 4; }
    std::int32_t draw(SPGLDrawContext& context) override;
    void setShape(CPGLShape* shape) {
        if (!shape) return;
        reset();
        m_pShape = shape;
    }
    CPGLShape* getShape() const { return m_pShape; }
    void reset() { m_pShape = nullptr; }

private:
    CPGLShape* m_pShape = nullptr;
};

}  // namespace device
