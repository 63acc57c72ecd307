#pragma once

// Lines: the builder turns a polyline request into a line object whose vertices lie in the frame arena, in one of
// four forms chosen from the style (thin GL line, thick triangle strip with optional casing, arrows and route
// texture, dashes, the railway pattern). Each pass of a line draws at a depth of its own, so levels, bridges and
// casings stack without sorting.

#include "device/renderer/render_context_impl.h"

namespace device {

/// The route texture's id in the texture manager; 0 while not loaded.
extern std::int32_t g_nRouteTexture;

/// Lines of this level and above are the route (46), its manoeuvre arrow and the GPS trace (49): they are drawn
/// after the labels and icons, over them.
inline constexpr std::int32_t kRouteLevel = 46;

class CPGLLineObject : public CPGLSceneObject {
public:
    std::int32_t getKind() const override { return 1; }
    std::int32_t draw(SPGLDrawContext& context) override;

    SPGLStyle* m_pStyle = nullptr;
    std::int32_t m_nLevel = 0;
    std::int32_t m_nElevation = 0;
    CPFixedVector2* m_pPoints = nullptr;
    std::uint16_t m_nPoints = 0;
    CPFixedVector2* m_pStrip = nullptr;
    /// Pairs of a thick strip, vertices of dashes, 0 for a thin line.
    std::uint16_t m_nStrip = 0;
};

class CPGLLineBuilder : public CPGLBuilder {
public:
    CPGLLineBuilder();
    CPGLSceneObject* build(SPGLDrawRequest& request, SPGLStyle& style, std::int32_t& more) override;
    base::HRESULT prepareStyle(SPGLStyle&, std::int32_t) override { return kErrNotSupported; }

    base::HRESULT buildDashes(const CPFixedVector2* points, std::int32_t count, CPFixed dashLength, CPFixed width);
    base::HRESULT buildStrip(CPFixed width, const CPFixedVector2* points, std::int32_t count, std::int32_t arrows);
    static void extendEnds(CPGLLineObject& line, CPFixed length);
    /// One fixed depth for every fragment of one pass of one line.
    static void setLineDepth(std::int32_t level, std::int32_t pass, std::int32_t elevation);

    void emitCrossSection(const CPFixedVector2& a, const CPFixedVector2& b);
    void emitDashPoint(const CPFixedVector2& p);

    std::int32_t m_bButtEnds = 0;
    std::int32_t m_bTextured = 0;
    CPFixed m_fxHalfWidth{0};
    CPFixed m_fxTexDistance{0};
    CPFixed m_fxPrevMidX{0};
    CPFixed m_fxPrevMidY{0};
    CPFixedVector2 m_ptCentre{FIXED_ZERO, FIXED_ZERO};
    std::int32_t m_bNextOpensDash = 0;
    CPFixedVector2* m_pStrip = nullptr;
    std::int32_t m_nStripEntries = 0;

private:
    CPFixedVector2 m_ptDashStart{FIXED_ZERO, FIXED_ZERO};
};

}  // namespace device
