/*
 * Turns polylines into line objects in scene coordinates and draws them through OpenGL ES. The
 * build step copies the points to the data arena and picks dashes, a thick strip or a plain GL
 * line by style; the strip and dash builders append vertices through the emit methods, sharing the
 * strip pointer, half width and entry count. Drawing reads the style again to decide how those
 * vertices are interpreted, so style and arena data must stay unchanged until then.
 */
#include "device/renderer/line_builder.h"

#include "device/renderer/texture_manager.h"

namespace device {

std::int32_t g_nRouteTexture = 0;

namespace {

// Cosines of the turn between two segments: above 0.8 the turn is under about 37 degrees, below
// -0.4 it is over about 114.
constexpr CPFixed kCosSmallTurn{52428};   // 0.8
constexpr CPFixed kCosLargeTurn{-26214};  // -0.4
constexpr CPFixed kRoundEnd{56755};       // 0.866
constexpr CPFixed kArrowWidth{0x28000};   // 2.5
constexpr CPFixed kArrowTip{39321};       // 0.6

CPFixedVector2 unitDirection(const CPFixedVector2& from, const CPFixedVector2& to) {
    CPFixedVector2 d = to - from;
    d.normalize();
    return d;
}

}  // namespace

CPGLLineBuilder::CPGLLineBuilder() { g_nRouteTexture = 0; }

CPGLSceneObject* CPGLLineBuilder::build(SPGLDrawRequest& request, SPGLStyle& style, std::int32_t&) {
    if (g_nRouteTexture == 0) {
        if (CPGLTextureManager* manager = getTextureManager()) g_nRouteTexture = manager->registerTexture(u"route.bmp");
    }
    if (request.m_nPoints < 2 || !request.m_pPoints || request.m_nPoints > 0xFFFF) return nullptr;
    auto* points = m_pDataArena->alloc<CPFixedVector2>(static_cast<std::uint32_t>(request.m_nPoints));
    if (!points) return nullptr;
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < request.m_nPoints; ++i) {
        const CPFixedVector2 p{mapToSceneX(*m_pTransform, request.m_pPoints[i].x),
                               mapToSceneY(*m_pTransform, request.m_pPoints[i].y)};
        // Equal neighbours are dropped because a segment without length has no direction. A
        // request of two points keeps both, so its object still holds two.
        if (kept == 0 || !(p == points[kept - 1]) || request.m_nPoints == 2) points[kept++] = p;
    }
    void* memory = m_pObjectArena->alloc(sizeof(CPGLLineObject), alignof(CPGLLineObject));
    if (!memory) return nullptr;
    auto* line = new (memory) CPGLLineObject;
    line->m_pPoints = points;
    line->m_nPoints = static_cast<std::uint16_t>(kept);
    m_bButtEnds = request.m_nElevation >= 1 && style.m_nArrows == 0;
    if (style.m_nWidth > 0) line->m_nLevel = request.m_nLevel;
    if (style.m_nCasingPattern == 1 || style.m_nPattern == 1) {
        const CPFixed dash = pixelsToScene(*m_pTransform, style.m_nCasingPattern == 1 ? 300 : 200);
        base::ignoreResult(buildDashes(points, kept, dash, pixelsToScene(*m_pTransform, style.m_nWidth)),
                           "a full arena leaves the strip empty: the line goes without dashes in this frame");
        line->m_pStrip = m_pStrip;
        line->m_nStrip = static_cast<std::uint16_t>(m_nStripEntries);
    } else if (style.m_nWidth > 10 || (style.m_nArrows && style.m_nWidth)) {
        m_bTextured = style.m_bTextured;
        CPFixed width = pixelsToScene(*m_pTransform, style.m_nWidth);
        const CPFixed limit = widthToScene(*m_pTransform, FIXED_TWO);
        if (limit > width) width = limit;
        base::ignoreResult(buildStrip(width, points, kept, style.m_nArrows),
                           "a full arena leaves the strip empty: the line goes without its strip in this frame");
        line->m_pStrip = m_pStrip;
        line->m_nStrip = static_cast<std::uint16_t>(m_nStripEntries / 4);
    } else {
        extendEnds(*line, CPFixed(0xC000) * pixelsToScene(*m_pTransform, style.m_nWidth));
    }
    line->m_pStyle = &style;
    line->m_nElevation = request.m_nElevation;
    return line;
}

// Appends two strip vertices, each followed by a partner: a texture coordinate or the casing
// vertex. A stride of 16 bytes then reads vertices from entry 0 and partners from entry 1. For
// casings, m_ptCentre must already be the section's joint and m_fxHalfWidth must not be 0. Without
// room the section is left out.
void CPGLLineBuilder::emitCrossSection(const CPFixedVector2& a, const CPFixedVector2& b) {
    auto* out = m_pDataArena->alloc<CPFixedVector2>(4);
    if (!out) return;
    if (m_bTextured) {
        const CPFixedVector2 mid{(a.x + b.x) * FIXED_HALF, (a.y + b.y) * FIXED_HALF};
        if (m_nStripEntries == 0) {
            m_fxTexDistance = FIXED_ONE;
        } else {
            const CPFixedVector2 step{mid.x - m_fxPrevMidX, mid.y - m_fxPrevMidY};
            // The coordinate grows by 1 per four half widths, that is two line widths: at half
            // width 5, a step of 20 adds 1.
            m_fxTexDistance += fixedVectorLength(step) / m_fxHalfWidth / fixedFromInt(4);
        }
        m_fxPrevMidX = mid.x;
        m_fxPrevMidY = mid.y;
        out[0] = a;
        out[1] = {FIXED_ZERO, m_fxTexDistance};
        out[2] = b;
        out[3] = {FIXED_ONE, m_fxTexDistance};
    } else {
        // Scales about the joint so that a point one half width away moves out by the margin: half
        // width 8 with a margin of 2 gives 1.25 and puts the edge at 10.
        const CPFixed k = (widthToScene(*m_pTransform, FIXED_TWO) + m_fxHalfWidth) / m_fxHalfWidth;
        out[0] = a;
        out[1] = m_ptCentre + (a - m_ptCentre) * k;
        out[2] = b;
        out[3] = m_ptCentre + (b - m_ptCentre) * k;
    }
    m_nStripEntries += 4;
}

// Called alternately for the start and the end of a dash. Only an end writes vertices, and the
// toggle flips even without room, so later dashes keep their place.
void CPGLLineBuilder::emitDashPoint(const CPFixedVector2& p) {
    if (m_bNextOpensDash) {
        m_ptDashStart = p;
    } else if (auto* out = m_pDataArena->alloc<CPFixedVector2>(6)) {
        CPFixedVector2 n = (p - m_ptDashStart).perpendicular();
        n.normalize();
        n *= m_fxHalfWidth;
        const CPFixedVector2& s = m_ptDashStart;
        // Two triangles whose order also serves the railway: even entries run along one side, odd
        // entries along the other, and read as one strip they bridge the gaps between dashes.
        out[0] = s + n;
        out[1] = s - n;
        out[2] = p + n;
        out[3] = s - n;
        out[4] = p + n;
        out[5] = p - n;
        m_nStripEntries += 6;
    }
    m_bNextOpensDash = !m_bNextOpensDash;
}

base::HRESULT CPGLLineBuilder::buildDashes(const CPFixedVector2* points, std::int32_t count, CPFixed dashLength,
                                           CPFixed width) {
    // Asking for 0 bytes yields the place where the following allocations are expected to join up.
    // Nothing else may allocate from the data arena until the strip is finished.
    m_pStrip = static_cast<CPFixedVector2*>(m_pDataArena->alloc(0));
    m_nStripEntries = 0;
    if (!m_pStrip) return kErrArenaFull;
    m_fxHalfWidth = width * FIXED_HALF;
    m_bNextOpensDash = 1;
    if (dashLength.word <= 0 || count < 2) return 0;
    emitDashPoint(points[0]);
    // Distance walked since the last dash point, carried across corners. With dash length 10, a
    // segment of 25 leaves 5; a following segment of 8 then gets its next dash point 5 along and
    // leaves 3.
    CPFixed carried = FIXED_ZERO;
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        const CPFixedVector2 p = points[i];
        CPFixed remaining = fixedVectorLength(points[i + 1] - p);
        const CPFixedVector2 u = unitDirection(p, points[i + 1]);
        CPFixedVector2 at = p;
        if (carried > FIXED_ZERO) {
            if (remaining < dashLength - carried) {
                carried += remaining;
                continue;
            }
            at = at + u * (dashLength - carried);
            emitDashPoint(at);
            remaining -= dashLength - carried;
            carried = FIXED_ZERO;
        }
        while (remaining > dashLength) {
            at = at + u * dashLength;
            emitDashPoint(at);
            remaining -= dashLength;
        }
        carried = remaining;
    }
    emitDashPoint(points[count - 1]);
    return 0;
}

// Builds one continuous triangle strip: start cap or arrowhead, sections at each joint, then the
// other end. D points along the segment and N across it, both one half width long. Bit 1 of arrows
// means the start, bit 2 the end.
base::HRESULT CPGLLineBuilder::buildStrip(CPFixed width, const CPFixedVector2* points, std::int32_t count,
                                          std::int32_t arrows) {
    m_fxTexDistance = FIXED_ZERO;
    m_pStrip = static_cast<CPFixedVector2*>(m_pDataArena->alloc(0));
    m_nStripEntries = 0;
    if (!m_pStrip) return kErrArenaFull;
    m_fxHalfWidth = width * FIXED_HALF;
    m_ptCentre = points[0];
    if (count < 2 || m_fxHalfWidth.word == 0) return 0;
    CPFixedVector2 prevD{FIXED_ZERO, FIXED_ZERO}, prevN{FIXED_ZERO, FIXED_ZERO}, prevU{FIXED_ZERO, FIXED_ZERO};
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        const CPFixedVector2 P = points[i];
        const CPFixedVector2 u = unitDirection(P, points[i + 1]);
        const CPFixedVector2 D = u * m_fxHalfWidth;
        const CPFixedVector2 N = D.perpendicular();
        m_ptCentre = P;
        if (i == 0) {
            if (arrows & 1) {
                emitCrossSection(P - D * kArrowWidth, P - D * kArrowWidth);
                emitCrossSection(P + N * kArrowWidth, P - N * kArrowWidth);
            } else if (!m_bButtEnds) {
                // At 0.5 sideways and 0.866 outwards, the cap corners lie on the circle of the
                // half width, since 0.25 + 0.75 is 1.
                emitCrossSection(P - N * FIXED_HALF - D * kRoundEnd, P + N * FIXED_HALF - D * kRoundEnd);
            }
            emitCrossSection(P - N, P + N);
        } else {
            // Cosine of the turn. A gentle turn needs one section; a medium one gets the old and
            // the new section, and the strip fills the outer wedge; a sharp one runs the old
            // segment a half width past the joint and starts the new one a half width before it.
            const CPFixed c = prevU.dot(u);
            if (c > kCosSmallTurn) {
                emitCrossSection(P - prevN, P + prevN);
            } else if (c >= kCosLargeTurn) {
                emitCrossSection(P - prevN, P + prevN);
                emitCrossSection(P - N, P + N);
            } else {
                emitCrossSection(P + prevD - prevN, P + prevD + prevN);
                emitCrossSection(P - D - N, P - D + N);
            }
        }
        prevD = D;
        prevN = N;
        prevU = u;
    }
    const CPFixedVector2 E = points[count - 1];
    m_ptCentre = E;
    emitCrossSection(E - prevN, E + prevN);
    if (arrows & 2) {
        // The wings sit one half width behind the end and the tip 2.5 * 0.6 = 1.5 half widths
        // beyond it.
        emitCrossSection(E + prevN * kArrowWidth - prevD, E - prevN * kArrowWidth - prevD);
        emitCrossSection(E + prevD * (kArrowWidth * kArrowTip), E + prevD * (kArrowWidth * kArrowTip));
    } else if (!m_bButtEnds) {
        emitCrossSection(E - prevN * FIXED_HALF + prevD * kRoundEnd, E + prevN * FIXED_HALF + prevD * kRoundEnd);
    }
    return 0;
}

void CPGLLineBuilder::extendEnds(CPGLLineObject& line, CPFixed length) {
    const std::int32_t n = line.m_nPoints;
    if (n < 2) return;
    CPFixedVector2* p = line.m_pPoints;
    const CPFixedVector2 first = unitDirection(p[1], p[0]) * length;
    const CPFixedVector2 last = unitDirection(p[n - 2], p[n - 1]) * length;
    p[0] += first;
    p[n - 1] += last;
}

// Near and far are set alike, so the whole pass gets this depth, smaller being nearer. Level 10,
// pass 1, elevation 0 gives 490 / 750; pass 0 at elevation 1 gives 440 / 750, so a bridge's casing
// covers the road below. A pass weighs 50, so for levels 0 to 49 casings lie behind the fills of
// their elevation.
void CPGLLineBuilder::setLineDepth(std::int32_t level, std::int32_t pass, std::int32_t elevation) {
    const std::int64_t numerator = 750 - level - 100 * static_cast<std::int64_t>(elevation) - 50 * pass - 200;
    const CPFixed depth(static_cast<std::int32_t>((numerator << 16) / 750));
    glDepthRangex(depth.word, depth.word);
}

std::int32_t CPGLLineObject::draw(SPGLDrawContext& context) {
    CPGLContextImpl* gl = CPGLContextImpl::current();
    if (!gl || !m_pStyle) return 0;
    gl->enableVertexArray();
    gl->disableColorArray();
    gl->disableTexCoordArray();
    gl->disableTexturing();
    gl->setFlatShading();
    gl->enableDepthTest();
    gl->disableBlending();
    const SPGLStyle& s = *m_pStyle;
    if (s.m_nWidth < 1) return 0;
    const bool railway = s.m_nCasingPattern == 1 && !s.m_bTextured;
    const bool dashed = !railway && s.m_nPattern == 1;
    if (railway || dashed) {
        if (m_nStrip == 0) return 1;
        CPGLLineBuilder::setLineDepth(m_nLevel, 0, 0);
        glVertexPointer(2, GL_FIXED, 8, m_pStrip);
        if (dashed) {
            gl->setColor(s.m_crColor);
            glDrawArrays(GL_TRIANGLES, 0, m_nStrip);
            return 1;
        }
        // White band, black dashes and grey edges share one depth, so the later layers show only
        // if the depth test passes equal values.
        gl->setColor(0xFFFFFFFF);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, m_nStrip);
        gl->setColor(0xFF000000);
        glDrawArrays(GL_TRIANGLES, 0, m_nStrip);
        glLineWidthx(FIXED_ONE.word);
        gl->setColor(0xFF7F7F7F);
        glVertexPointer(2, GL_FIXED, 16, m_pStrip);
        glDrawArrays(GL_LINE_STRIP, 0, m_nStrip / 2);
        glVertexPointer(2, GL_FIXED, 16, m_pStrip + 1);
        glDrawArrays(GL_LINE_STRIP, 0, m_nStrip / 2);
        return 1;
    }
    // An empty strip also ends up here, so a thick line the arena had no room for is drawn as a
    // plain GL line.
    if (m_nStrip == 0) {
        glVertexPointer(2, GL_FIXED, 8, m_pPoints);
        CPGLLineBuilder::setLineDepth(m_nLevel, 1, m_nElevation);
        const float ppm = fixedToFloat(context.pixelsPerMm);
        // The width counts hundredths of a millimetre: 50 at 8 pixels per mm gives 4 pixels.
        glLineWidth(static_cast<float>(s.m_nWidth) * ppm / 100.0f);
        gl->setColor(s.m_crColor);
        glDrawArrays(GL_LINE_STRIP, 0, m_nPoints);
    } else if (s.m_bTextured && g_nRouteTexture) {
        CPGLLineBuilder::setLineDepth(48, 0, 2);
        CPGLTextureManager* manager = getTextureManager();
        const bool bound = manager && manager->bindTextureSlot(g_nRouteTexture, 0, 1);
        glVertexPointer(2, GL_FIXED, 16, m_pStrip);
        if (bound) {
            glTexCoordPointer(2, GL_FIXED, 16, m_pStrip + 1);
            gl->setColor(0xFFFFFFFF);
        } else {
            gl->setColor(s.m_crColor);
        }
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 2 * m_nStrip);
        gl->disableTexCoordArray();
        gl->disableTexturing();
        gl->disableBlending();
    } else {
        // The casing uses the outer partner vertices, and pass 0 puts it behind the fill.
        if (s.m_nCasing1 + s.m_nCasing2 > 0) {
            CPGLLineBuilder::setLineDepth(m_nLevel, 0, m_nElevation);
            gl->setColor(s.m_crCasingColor);
            glVertexPointer(2, GL_FIXED, 16, m_pStrip + 1);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 2 * m_nStrip);
        }
        CPGLLineBuilder::setLineDepth(m_nLevel, 1, m_nElevation);
        gl->setColor(s.m_crColor);
        glVertexPointer(2, GL_FIXED, 16, m_pStrip);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 2 * m_nStrip);
    }
    if (s.m_nCentreWidth > 0) {
        CPGLLineBuilder::setLineDepth(m_nLevel, 2, m_nElevation);
        glLineWidth(static_cast<float>(s.m_nCentreWidth));
        gl->setColor(s.m_crCentreColor);
        glVertexPointer(2, GL_FIXED, 8, m_pPoints);
        glDrawArrays(GL_LINE_STRIP, 0, m_nPoints);
    }
    return 1;
}

}  // namespace device
