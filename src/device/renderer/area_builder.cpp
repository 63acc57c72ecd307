/*
 * Turns polygon requests into scene objects and draws them. build checks the rings, diverts a
 * polygon that matches the scene rectangle to the background colour, and otherwise writes closed
 * rings of fixed-point vertices into the data arena. tessellate then runs the tessellator, whose
 * callbacks append index groups directly behind those vertices, using the builder's members as
 * shared state; one builder therefore handles one area at a time. draw later walks the same
 * groups, so the group layout and the vertex stride must stay in step between both halves.
 */
#include "device/renderer/area_builder.h"

#include "device/renderer/research_log.h"
#include "device/renderer/tessellator.h"

#include <cstdio>

namespace device {

bool CPGLAreaBuilder::isBackground(const SPGLDrawRequest& request) const {
    // The scene's rectangle as one ring, closed or open.
    const bool closed = request.m_nPoints == 5 && request.m_pPoints[4] == request.m_pPoints[0];
    if ((request.m_nPoints != 4 && !closed) || request.m_nRings != 1 || !m_pOwner) return false;
    const SPGLMapRect& rc = m_pOwner->m_rcScene;  // top is the larger y
    const base::CPPOINT corners[4] = {
        {rc.left, rc.top}, {rc.right, rc.top}, {rc.left, rc.bottom}, {rc.right, rc.bottom}};
    // One bit per corner still to be found. The points may come in any order, but a repeated
    // corner fails because its bit is already gone: after the left top corner, 15 becomes 14 and a
    // second left top point finds no match.
    std::uint32_t missing = 15;
    for (std::int32_t i = 0; i < 4; ++i) {
        std::uint32_t hit = 0;
        for (std::uint32_t c = 0; c < 4; ++c)
            if ((missing & (1u << c)) && request.m_pPoints[i] == corners[c]) {
                hit = 1u << c;
                break;
            }
        if (!hit) return false;
        missing &= ~hit;
    }
    return missing == 0;
}

CPGLSceneObject* CPGLAreaBuilder::build(SPGLDrawRequest& request, SPGLStyle& style, std::int32_t&) {
    if (request.m_nPoints < 1 || !request.m_pPoints || request.m_nRings < 1 || !request.m_pRingSizes) return nullptr;
    // Rings must add up to the points given.
    std::int64_t sum = 0;
    for (std::int32_t r = 0; r < request.m_nRings; ++r) {
        // A negative size could hide an overlong ring: 10 and -4 add up to 6 points, yet the first
        // ring would read past them.
        if (request.m_pRingSizes[r] < 0) return nullptr;
        sum += request.m_pRingSizes[r];
    }
    if (sum != request.m_nPoints) return nullptr;
    if (isBackground(request)) {
        // The first covering polygon after a rebuild sets the colour; later ones are dropped
        // without an object. The owner is not null here, since isBackground returns false without
        // one.
        if (!m_pOwner->m_pBackgroundStyle) {
            m_pOwner->m_pBackgroundStyle = &style;
            if (CPGLSceneListImpl* list = m_pOwner->m_pSceneList) {
                list->m_bBackground = 1;
                list->m_crBackground = style.m_crColor;
            }
        }
        return nullptr;
    }
    // A height of 0 in the request means the style's extrusion applies, so a request cannot
    // flatten an extruded style.
    m_nHeight = request.m_nHeight ? request.m_nHeight : style.m_nExtrusion;
    const std::uint32_t perPoint = m_nHeight ? 2 : 1;
    // Every ring is closed (its last point repeats the first) before it is drawn; open rings get their repeat here,
    // so that a ring of four corners stays a quadrangle.
    const std::int64_t capacity = std::int64_t{request.m_nPoints} + request.m_nRings;
    // Indices are 16-bit: larger polygons cannot be addressed.
    if (capacity * perPoint > 0xFFFF) return nullptr;
    auto* rings = m_pDataArena->alloc<std::int32_t>(static_cast<std::uint32_t>(request.m_nRings));
    if (!rings) return nullptr;
    auto* vertices = m_pDataArena->alloc<CPFixed>(static_cast<std::uint32_t>(capacity) * perPoint * 3);
    if (!vertices) return nullptr;
    // The factor 65536 gives 16.16 fixed point: height 10 with unitMetres 5 becomes 131072, which
    // is 2.0. The 64-bit product keeps large heights from overflowing, and a zero unitMetres
    // counts as 1.
    const CPFixed raised(static_cast<std::int32_t>((static_cast<std::int64_t>(m_nHeight) * 65536) /
                                                   (m_pTransform->unitMetres ? m_pTransform->unitMetres : 1)));
    CPFixed* v = vertices;
    auto put = [&](const base::CPPOINT& p) {
        const CPFixed x = mapToSceneX(*m_pTransform, p.x);
        const CPFixed y = mapToSceneY(*m_pTransform, p.y);
        *v++ = x;
        *v++ = y;
        *v++ = FIXED_ZERO;
        if (m_nHeight) {
            *v++ = x;
            *v++ = y;
            *v++ = raised;
        }
    };
    std::int32_t written = 0, first = 0;
    for (std::int32_t r = 0; r < request.m_nRings; ++r) {
        const std::int32_t size = request.m_pRingSizes[r];
        const base::CPPOINT* ring = request.m_pPoints + first;
        for (std::int32_t i = 0; i < size; ++i) put(ring[i]);
        rings[r] = size;
        // An open ring of 4 is stored as 5 points, while one of 5 that already ends on its first
        // point stays 5. Rings of one or two points are stored as they are.
        if (size >= 3 && !(ring[size - 1] == ring[0])) {
            put(ring[0]);
            ++rings[r];
        }
        written += rings[r];
        first += size;
    }
    void* memory = m_pObjectArena->alloc(sizeof(CPGLAreaObject), alignof(CPGLAreaObject));
    if (!memory) return nullptr;
    auto* area = new (memory) CPGLAreaObject;
    area->m_pStyle = &style;
    area->m_pVertices = vertices;
    area->m_nPoints = written;
    area->m_nRings = request.m_nRings;
    area->m_pRingSizes = rings;
    area->m_bExtruded = m_nHeight != 0;
    // A lone triangle closes to 4 points and is drawn as a fan without indices, so the index list
    // is needed from 5 points on.
    if (written >= 5)
        base::ignoreResult(tessellate(*area),
                           "an area that cannot be tessellated has no triangles and draws nothing in this frame");
    return area;
}

std::uint16_t* CPGLAreaBuilder::reserve(std::uint32_t count) {
    CPGLFrameArena& arena = *m_pDataArena;
    // Once a reservation has failed, all later ones fail too; otherwise a smaller one could still
    // fit and leave a gap in the group sequence.
    if (arena.m_bOverflow) return nullptr;
    // Index elements follow each other without alignment gaps.
    if (static_cast<std::uint64_t>(arena.m_nUsed) + count * 2 > arena.m_nCapacity) {
        arena.m_bOverflow = 1;
        return nullptr;
    }
    auto* p = reinterpret_cast<std::uint16_t*>(arena.m_pBase + arena.m_nUsed);
    arena.m_nUsed += count * 2;
    return p;
}

base::HRESULT CPGLAreaBuilder::tessellate(CPGLAreaObject& area) {
    m_pArea = &area;
    m_nMode = m_nGroups = m_nCountSlot = m_nWritePos = 0;
    CPGLFrameArena& arena = *m_pDataArena;
    // The empty allocation yields the start of the index list without taking space for it. Until
    // the polygon ends, nothing but reserve may take from this arena, because draw reads the
    // groups as one unbroken run.
    auto* start = static_cast<std::uint16_t*>(arena.alloc(0));
    const std::uint32_t usedBefore = arena.m_nUsed;
    m_pIndexStart = start;
    SPTessellator* tess = start ? tessNew() : nullptr;
    if (tess) {
        tessCallback(tess, TESS_BEGIN_DATA, tessFunction(&onBegin));
        tessCallback(tess, TESS_VERTEX_DATA, tessFunction(&onVertex));
        tessCallback(tess, TESS_END_DATA, tessFunction(&onEnd));
        tessCallback(tess, TESS_COMBINE_DATA, tessFunction(&onCombine));
        tessCallback(tess, TESS_ERROR_DATA, tessFunction(&onError));
        tessBeginPolygon(tess, this);
        const std::int32_t stride = area.m_bExtruded ? 6 : 3;
        std::int32_t first = 0;
        for (std::int32_t r = 0; r < area.m_nRings; ++r) {
            if (r == 0)
                tessBeginContour(tess);
            else
                tessNextContour(tess, TESS_UNKNOWN);
            // Contours close by themselves in the tessellator, so the repeated last point is left
            // out; the step to the next ring still counts it.
            for (std::int32_t j = 0; j + 1 < area.m_pRingSizes[r]; ++j) {
                CPFixed* vertex = area.m_pVertices + static_cast<std::ptrdiff_t>(first + j) * stride;
                tessVertex(tess, vertex, vertex);
            }
            first += area.m_pRingSizes[r];
        }
        tessEndContour(tess);
        tessEndPolygon(tess);
        tessDelete(tess);
    }
    if (!start || !tess || arena.m_bOverflow) {
        area.m_nGroups = 0;
        area.m_pIndices = nullptr;
        // Gives the partial index list back to the arena; the vertices before it stay, so the area
        // can still show its outline or walls.
        if (start) arena.m_nUsed = usedBefore;
        return kErrArenaFull;
    }
    area.m_pIndices = start;
    area.m_nGroups = m_nGroups;
    return 0;
}

void CPGLAreaBuilder::onBegin(int type, void* data) {
    auto* self = static_cast<CPGLAreaBuilder*>(data);
    if (type == GL_TRIANGLES) self->m_nMode = 1;
    if (type == GL_TRIANGLE_STRIP) self->m_nMode = 2;
    if (type == GL_TRIANGLE_FAN) self->m_nMode = 3;
    std::uint16_t* slot = self->reserve(2);
    if (!slot) return;
    slot[0] = self->m_nMode;
    slot[1] = 0;
    // The count is known only at the end, so its position is kept and onEnd fills it in. For the
    // first group the slot is 1 and writing goes on at 2; three vertices bring it to 5, and onEnd
    // stores 5 - 1 - 1 = 3.
    self->m_nCountSlot = static_cast<std::uint16_t>(self->m_nWritePos + 1);
    self->m_nWritePos = static_cast<std::uint16_t>(self->m_nWritePos + 2);
    ++self->m_nGroups;
}

void CPGLAreaBuilder::onVertex(void* vertex, void* data) {
    auto* self = static_cast<CPGLAreaBuilder*>(data);
    // Extruded points take two 12-byte vertices, so their indices come out even: point 2 lies 12
    // values in and gets index 4, while in a flat area it lies 6 values in and gets 2.
    std::uint16_t* slot = self->reserve(1);
    if (!slot) return;
    // Indices count 12-byte vertices from the start of the array.
    *slot = static_cast<std::uint16_t>((static_cast<CPFixed*>(vertex) - self->m_pArea->m_pVertices) / 3);
    ++self->m_nWritePos;
}

void CPGLAreaBuilder::onEnd(void* data) {
    auto* self = static_cast<CPGLAreaBuilder*>(data);
    self->m_nMode = 0;
    if (self->m_pDataArena->m_bOverflow) return;
    self->m_pIndexStart[self->m_nCountSlot] = static_cast<std::uint16_t>(self->m_nWritePos - self->m_nCountSlot - 1);
}

// Reusing a vertex keeps every index inside the array that build sized beforehand, at the price of
// a slightly shifted crossing. Distances are squared and compared in x and y only; if none is
// below 4000, the first vertex is taken. The loop ends at the first empty entry or zero weight.
void CPGLAreaBuilder::onCombine(const CPFixed coords[3], void* data[4], const CPFixed weights[4], void** out, void*) {
    // No vertex is made: the nearest contributing vertex stands in for the intersection.
    std::int64_t best = static_cast<std::int64_t>(fixedFromInt(4000).word);
    void* chosen = data[0];
    for (int i = 0; i < 4 && data[i] && weights[i].word != 0; ++i) {
        const CPFixed* v = static_cast<const CPFixed*>(data[i]);
        const CPFixed dx = v[0] - coords[0], dy = v[1] - coords[1];
        const std::int64_t d = static_cast<std::int64_t>((dx * dx + dy * dy).word);
        if (d < best) {
            best = d;
            chosen = data[i];
        }
    }
    *out = chosen;
}

void CPGLAreaBuilder::onError(int code, void*) {
    CPResearchLog* log = CPResearchLog::current();
    if (!log) return;
    log->writeText(u"Tesseletion error - ");
    log->writeNarrowTextLine(tessErrorString(code));
}

std::int32_t CPGLAreaObject::draw(SPGLDrawContext& context) {
    CPGLContextImpl* gl = CPGLContextImpl::current();
    if (!gl || !m_pStyle) return 1;
    gl->enableVertexArray();
    gl->disableColorArray();
    gl->disableTexCoordArray();
    gl->disableTexturing();
    gl->setFlatShading();
    if (m_bExtruded) {
        gl->enableDepthTest();
        gl->enableBlending();
    } else {
        gl->disableDepthTest();
        gl->disableBlending();
    }
    const SPGLStyle& s = *m_pStyle;
    gl->setColor(m_bExtruded ? (s.m_crColor & 0x00FFFFFF) | 0x7F000000 : s.m_crColor);
    // Skips the first ground vertex, so that the top face of an extruded area is drawn from the
    // raised twins.
    const CPFixed* base = m_pVertices + (m_bExtruded ? 3 : 0);
    if (m_nPoints < 5) {
        glVertexPointer(3, GL_FIXED, m_bExtruded ? 24 : 12, base);
        if (m_nPoints > 1) glDrawArrays(GL_TRIANGLE_FAN, 0, m_nPoints - 1);
    } else if (m_pIndices) {
        // Stride 12 from the raised vertex of the first point: even indices then address raised vertices.
        glVertexPointer(3, GL_FIXED, 12, base);
        const std::uint16_t* group = m_pIndices;
        for (std::int32_t g = 0; g < m_nGroups; ++g) {
            const std::uint16_t mode = group[0], count = group[1];
            static constexpr GLenum kModes[4] = {GL_TRIANGLES, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
            // Groups too short for a triangle are not drawn, but the pointer still moves past
            // their header and indices to reach the next one.
            if (count > 2 && mode <= 3) glDrawElements(kModes[mode], count, GL_UNSIGNED_SHORT, group + 2);
            group += 2 + count;
        }
    }
    if (s.m_nOutlineWidth > 0) {
        gl->setColor(s.m_crOutlineColor);
        glLineWidthx(FIXED_ONE.word);
        std::int32_t first = 0;
        for (std::int32_t r = 0; r < m_nRings; ++r) {
            glDrawArrays(GL_LINE_LOOP, first, m_pRingSizes[r]);
            first += m_pRingSizes[r];
        }
    }
    if (m_bExtruded) {
        gl->enableCulling();
        // From the first ground vertex with stride 12, point j has its ground vertex at 2j and its
        // raised one at 2j + 1. Four vertices from 2j thus form the wall to the next point, and
        // the repeated last point supplies the closing wall.
        glVertexPointer(3, GL_FIXED, 12, m_pVertices);
        CPFixedVector3 view = context.viewDirection;
        view.normalize();
        std::int32_t first = 0;
        for (std::int32_t r = 0; r < m_nRings; ++r) {
            for (std::int32_t j = first; j + 1 < first + m_pRingSizes[r]; ++j) {
                const CPFixed* a = m_pVertices + static_cast<std::ptrdiff_t>(j) * 6;
                const CPFixed* b = a + 6;
                CPFixedVector3 normal{-(b[1] - a[1]), b[0] - a[0], FIXED_ZERO};
                normal.normalize();
                // Maps the dot product from -1..1 to 0..1: a wall whose normal is at right angles
                // to the view direction gets 0.5, which turns a colour channel of 200 into 100.
                const CPFixed shade = (FIXED_ONE + normal.dot(view)) * FIXED_HALF;
                auto scaled = [&](int shift) {
                    const std::uint32_t c = (s.m_crColor >> shift) & 0xFF;
                    return static_cast<std::uint32_t>((static_cast<std::int64_t>(c) * shade.word) >> 16) & 0xFF;
                };
                gl->setColor(scaled(0) | scaled(8) << 8 | scaled(16) << 16 | 0x7F000000u);
                glDrawArrays(GL_TRIANGLE_STRIP, 2 * j, 4);
            }
            first += m_pRingSizes[r];
        }
        gl->disableCulling();
    }
    return 1;
}

}  // namespace device
