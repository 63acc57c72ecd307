#pragma once

// Areas: the builder converts a polygon request (one or more closed rings) into an area object with its vertices
// and a 16-bit triangle index list made once by the tessellator; extruded areas get a raised twin of every vertex
// and shaded walls. A polygon that exactly covers the scene rectangle is not drawn: it becomes the scene list's
// background colour.

#include "device/renderer/render_context_impl.h"

namespace device {

class CPGLAreaObject : public CPGLSceneObject {
public:
    std::int32_t getKind() const override { return 2; }
    std::int32_t draw(SPGLDrawContext& context) override;

    SPGLStyle* m_pStyle = nullptr;
    /// x, y, z per vertex; extruded areas alternate ground and raised vertices.
    CPFixed* m_pVertices = nullptr;
    std::int32_t m_nPoints = 0;
    std::int32_t m_nRings = 0;
    std::int32_t* m_pRingSizes = nullptr;
    /// Groups of (mode, count, indices...).
    std::uint16_t* m_pIndices = nullptr;
    std::int32_t m_nGroups = 0;
    std::int32_t m_bExtruded = 0;
};

class CPGLAreaBuilder : public CPGLBuilder {
public:
    CPGLSceneObject* build(SPGLDrawRequest& request, SPGLStyle& style, std::int32_t& more) override;
    base::HRESULT prepareStyle(SPGLStyle&, std::int32_t) override { return kErrNotSupported; }
    base::HRESULT tessellate(CPGLAreaObject& area);

    // Tessellator callbacks; the polygon data is the builder.
    static void onBegin(int type, void* builder);
    static void onVertex(void* vertex, void* builder);
    static void onEnd(void* builder);
    static void onCombine(const CPFixed coords[3], void* data[4], const CPFixed weights[4], void** out, void* builder);
    static void onError(int code, void* builder);

    CPGLAreaObject* m_pArea = nullptr;
    std::uint16_t m_nMode = 0;
    std::uint16_t m_nGroups = 0;
    std::uint16_t m_nCountSlot = 0;
    std::uint16_t m_nWritePos = 0;
    std::int32_t m_nHeight = 0;
    std::uint16_t* m_pIndexStart = nullptr;

private:
    /// Reserves `count` index elements; null (and nothing written) when the arena is full.
    std::uint16_t* reserve(std::uint32_t count);
    bool isBackground(const SPGLDrawRequest& request) const;
};

}  // namespace device
