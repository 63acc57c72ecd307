// Text laid along a polyline in the scene plane, glyph by glyph, for the bitmap font.

#include "device/renderer/bitmap_font.h"
#include "device/renderer/fixed_geometry.h"
#include "device/renderer/font_set.h"

#include <vector>

namespace device {

/// One glyph quad while a path layout runs: corners and texture coordinates in strip order.
struct letterListElem {
    CPFixedVector3 corners[4];
    CPFixedVector2 texCoords[4];
};

namespace {

/// 0.4 and 0.9 in 16.16.
constexpr CPFixed kShortGlyphPart{0x6666};
constexpr CPFixed kSmoothJoin{0xE666};

CPFixed lengthOf(const CPFixedVector2& v) {
    return v == CPFixedVector2{FIXED_ZERO, FIXED_ZERO} ? FIXED_ZERO : fixedVectorLength(v);
}
CPFixedVector2 unitOf(CPFixedVector2 v) {
    if (v == CPFixedVector2{FIXED_ZERO, FIXED_ZERO}) return v;
    return v.normalize();
}
CPFixedVector3 lift(const CPFixedVector2& p) { return {p.x, p.y, FIXED_ZERO}; }

/// The walk along the path: the segment in hand, its direction and what is left of it.
struct PathWalk {
    const CPFixedVector2* points = nullptr;
    std::int32_t count = 0;
    std::int32_t s = 0;
    CPFixedVector2 u{}, n{}, w{}, v{};
    CPFixedVector2 anchor{}, offset{};
    CPFixed length{0}, rest{0};
    bool newSegment = true, following = true, smoothJoin = false, segmentChanged = false, hasNext = false;

    void enterSegment(CPFixed scale) {
        newSegment = false;
        const CPFixedVector2 d = points[s + 1] - points[s];
        u = unitOf(d);
        n = {-u.y, u.x};
        length = lengthOf(d);
        const CPFixedVector2 base = points[s] + offset - n * (scale * FIXED_HALF);
        if (smoothJoin) {
            anchor = base - u * rest;
            rest = rest + length - lengthOf(offset);
            smoothJoin = false;
        } else {
            anchor = base;
            rest = length - lengthOf(offset);
        }
        hasNext = s + 2 < count;
        if (hasNext) {
            w = points[s + 2] - points[s + 1];
            v = unitOf(w);
        }
    }
    void nextSegment() {
        ++s;
        offset = {};
        newSegment = true;
    }
};

/// Moves the walk on until a glyph of the advance fits the segment in hand: past segments too short for it, and
/// at a bend to where the last glyph's outer corner projects onto the next segment. Where the path ends, the walk
/// stops following it and the glyphs go on straight.
void fitGlyph(PathWalk& walk, const std::vector<letterListElem>& letters, CPFixed advance, CPFixed scale) {
    const CPFixedVector2* points = walk.points;
    const std::int32_t retryLimit = 2 * walk.count + 4;
    for (std::int32_t retry = 0; retry < retryLimit; ++retry) {
        if (walk.newSegment) walk.enterSegment(scale);
        if (!walk.following) return;
        const bool shortSegment = walk.length + kShortGlyphPart * advance < advance;
        const bool shortRest = walk.rest + kShortGlyphPart * advance < advance;
        if (shortSegment) {
            if (!walk.hasNext) {
                walk.following = false;
                return;
            }
            walk.smoothJoin = walk.u.dot(walk.v) > kSmoothJoin;
            walk.nextSegment();
            walk.segmentChanged = true;
            continue;
        }
        if (!shortRest) return;
        if (!walk.hasNext) {
            walk.following = false;
            continue;
        }
        if (letters.empty()) {
            walk.nextSegment();
            continue;
        }
        walk.smoothJoin = walk.u.dot(walk.v) > kSmoothJoin;
        const letterListElem& last = letters.back();
        const bool leftTurn = walk.u.x * walk.w.y - walk.u.y * walk.w.x > FIXED_ZERO;
        const CPFixedVector3& corner = leftTurn ? last.corners[2] : last.corners[3];
        const CPFixedSegment next(points[walk.s + 2], points[walk.s + 1]);
        const CPFixedVector2 projected = next.closestPoint({corner.x, corner.y});
        const CPFixedVector2 offset = projected - points[walk.s + 1];
        walk.segmentChanged = true;
        if (lengthOf(walk.w) > lengthOf(offset)) {
            walk.nextSegment();
            walk.offset = offset;
        } else if (walk.s + 4 < walk.count) {
            // The corner projects past the whole next segment: start afresh at the one after it.
            walk.nextSegment();
            walk.nextSegment();
        } else {
            walk.nextSegment();
            walk.offset = offset;
            walk.following = false;
        }
    }
}

/// The quad of a glyph standing on the walk's anchor, along its segment.
letterListElem glyphQuad(const PathWalk& walk, const SPGlyphRect& r, CPFixed advance, CPFixed height) {
    letterListElem e;
    const CPFixedVector2 bottomLeft = walk.anchor, topLeft = bottomLeft + walk.n * height;
    e.corners[0] = lift(topLeft);
    e.corners[1] = lift(bottomLeft);
    e.corners[2] = lift(topLeft + walk.u * advance);
    e.corners[3] = lift(bottomLeft + walk.u * advance);
    e.texCoords[0] = {r.left, r.top};
    e.texCoords[1] = {r.left, r.bottom};
    e.texCoords[2] = {r.right, r.top};
    e.texCoords[3] = {r.right, r.bottom};
    return e;
}

/// The quad with the space's texture that closes the gap between two glyphs across a bend.
letterListElem fillerBetween(const letterListElem& previous, const letterListElem& next, const SPGlyphRect& space) {
    letterListElem filler;
    filler.corners[0] = previous.corners[2];
    filler.corners[1] = previous.corners[3];
    filler.corners[2] = next.corners[0];
    filler.corners[3] = next.corners[1];
    filler.texCoords[0] = {space.left, space.top};
    filler.texCoords[1] = {space.left, space.bottom};
    filler.texCoords[2] = {space.right, space.top};
    filler.texCoords[3] = {space.right, space.bottom};
    return filler;
}

}  // namespace

CPGLBitmapFont::SPPathStart CPGLBitmapFont::findPathTextStart(const char* text, std::int32_t length,
                                                              const CPFixedVector2* points, std::int32_t pointCount,
                                                              CPFixed scale, CPFixed spacing) const {
    CPFixed textLength{0}, pathLength{0};
    for (std::int32_t i = 0; i < length; ++i) {
        const SPGlyphSize& g = m_pSizes[static_cast<std::size_t>(glyphOf(static_cast<std::uint8_t>(text[i])))];
        textLength += g.width * m_fxHeightFactor * scale + spacing;
    }
    for (std::int32_t i = 0; i + 1 < pointCount; ++i) pathLength += lengthOf(points[i + 1] - points[i]);
    SPPathStart start;
    if (textLength > pathLength) return start;
    CPFixed d = (pathLength - textLength) * FIXED_HALF;
    for (std::int32_t i = 0; i + 1 < pointCount; ++i) {
        const CPFixedVector2 segment = points[i + 1] - points[i];
        const CPFixed l = lengthOf(segment);
        if (l > d) {
            start.segment = i;
            start.offset = unitOf(segment) * d;
            return start;
        }
        d -= l;
    }
    // Slack left over (a path of zero length): the text starts at the first point.
    return start;
}

// Glyphs follow the segments. At a bend the next glyph starts where the last one's outer corner projects onto the
// next segment; a filler quad with the space's texture closes the gap so that the strip stays one piece:
//
//      left turn:    next segment      right turn:   last glyph
//                   /                              +----+
//            +----+/  <- top-right projected       |    |.  <- bottom-right projected
//            |    |/                               +----+ .
//            +----+                                        . next segment
SPTextGeometry* CPGLBitmapFont::layoutTextAlongPath(const SPTextPlacement* placement, const char* text,
                                                    std::int32_t length, const CPFixedVector2* points,
                                                    std::int32_t pointCount, CPFixedVector3* outDirection) {
    if (!placement || !text || !points || pointCount < 2 || m_nGlyphs <= 0 || !m_pOwner) return nullptr;
    SPGLTileTransform fallback;
    SPGLTileTransform& transform = m_pOwner->m_pTransform ? *m_pOwner->m_pTransform : fallback;
    const CPFixed size = widthToScene(transform, fixedFromInt(static_cast<std::int16_t>(placement->size)));
    const CPFixed scale = m_fxBaseScale * size;
    const CPFixed spacing = widthToScene(transform, fixedFromInt(static_cast<std::int16_t>(placement->letterSpacing)));

    const SPPathStart start = findPathTextStart(text, length, points, pointCount, scale, spacing);
    PathWalk walk;
    walk.points = points;
    walk.count = pointCount;
    walk.s = start.segment;
    walk.offset = start.offset;

    static std::vector<letterListElem> letters;  // reused: no heap traffic once it has grown
    letters.clear();
    const SPGlyphRect& space = m_pRects[0];
    for (std::int32_t i = 0; i < length; ++i) {
        const std::int32_t g = glyphOf(static_cast<std::uint8_t>(text[i]));
        const CPFixed advance = m_pSizes[static_cast<std::size_t>(g)].width * m_fxHeightFactor * scale;
        const CPFixed height = m_pSizes[static_cast<std::size_t>(g)].height * m_fxHeightFactor * scale;
        fitGlyph(walk, letters, advance, scale);
        const letterListElem e = glyphQuad(walk, m_pRects[static_cast<std::size_t>(g)], advance, height);
        if (walk.segmentChanged && !letters.empty()) letters.push_back(fillerBetween(letters.back(), e, space));
        walk.segmentChanged = false;
        letters.push_back(e);
        walk.anchor += walk.u * (advance + spacing);
        walk.rest -= advance;
    }
    if (outDirection) {
        const std::int32_t last = std::min(walk.s + 1, pointCount - 1);
        *outDirection = lift(unitOf(points[last] - points[start.segment]));
    }
    return packLetters(letters, placement->colour);
}

SPTextGeometry* CPGLBitmapFont::packLetters(std::vector<letterListElem>& letters, GLColour colour) {
    if (letters.empty()) return nullptr;
    CPGLFrameArena* arena = m_pOwner->m_pObjectArena ? m_pOwner->m_pObjectArena : &m_pOwner->m_ownArena;
    const auto quads = static_cast<std::uint32_t>(letters.size());
    auto* geometry = arena->alloc<SPTextGeometry>();
    auto* vertices = arena->alloc<CPFixedVector3>(4 * quads);
    auto* texCoords = arena->alloc<CPFixedVector2>(4 * quads);
    if (!geometry || !vertices || !texCoords) {
        letters.clear();
        return nullptr;
    }
    for (std::uint32_t q = 0; q < quads; ++q)
        for (int c = 0; c < 4; ++c) {
            vertices[4 * q + c] = letters[q].corners[c];
            texCoords[4 * q + c] = letters[q].texCoords[c];
        }
    *geometry = {vertices, texCoords, static_cast<std::int32_t>(4 * quads), colour};
    letters.clear();
    return geometry;
}

}  // namespace device
