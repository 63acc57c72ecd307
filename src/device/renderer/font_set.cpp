#include "device/renderer/font_set.h"

#include "base/codec/packed_record.h"
#include "base/coords/d_point.h"
#include "base/text/text_routines.h"
#include "device/renderer/icon_set.h"
#include "device/renderer/screen_objects.h"
#include "device/renderer/view3d.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <optional>

namespace device {

namespace {

constexpr GLColour kNightOutline = 0xFF000000;
constexpr GLColour kDayOutline = 0xFFFFFFFF;
constexpr std::size_t kLongestText = 255;

std::int32_t keyOfFace(const char16_t* face) {
    std::uint32_t key = 0;
    for (std::uint32_t i = 0; face[i]; ++i) key += i * face[i];
    return static_cast<std::int32_t>(key);
}

std::size_t textLength(const char16_t* text) {
    std::size_t n = 0;
    while (text && text[n]) ++n;
    return n;
}

}  // namespace

CPGLFontSet::CPGLFontSet(CPGLRenderContextImpl* owner) {
    m_pOwner = owner;
    m_pTransform = owner ? owner->m_pTransform : nullptr;
    m_ownArena.init(kOwnArenaBytes);
}

CPGLFontSet::~CPGLFontSet() { clear(); }

void CPGLFontSet::clear() {
    for (CPGLBitmapFont*& font : m_fonts) {
        if (!font) continue;
        font->m_pOwnerSlot = nullptr;
        delete font;
        font = nullptr;
    }
    m_fonts.clear();
    m_faces.clear();
}

std::int32_t CPGLFontSet::loadFont(const char16_t* faceName) {
    if (!faceName) return -1;
    const char16_t* folder = m_pOwner ? m_pOwner->getResourceFolder() : nullptr;
    const std::u16string base = std::u16string(folder ? folder : u"") + u"Font_" + faceName + u"_700";
    if (base.size() + 6 > 259) return -1;
    if (m_fonts.empty()) m_fonts.assign(10, nullptr);
    auto slot = std::find(m_fonts.begin(), m_fonts.end(), nullptr);
    if (slot == m_fonts.end()) {
        const std::size_t first = m_fonts.size();
        m_fonts.resize(first + 5, nullptr);
        slot = m_fonts.begin() + static_cast<std::ptrdiff_t>(first);
    }
    const std::unique_ptr<CPGLGlyphSheet> sheet(
        CPGLGlyphSheet::load((base + u".bmp").c_str(), (base + u".dat").c_str()));
    const std::unique_ptr<CPGLGlyphSheet> outline(
        CPGLGlyphSheet::load((base + u"_s.bmp").c_str(), (base + u"_s.dat").c_str()));
    if (!sheet) return -1;
    auto font = std::make_unique<CPGLBitmapFont>(this);
    if (!font->create(sheet.get(), outline.get())) return -1;
    *slot = font.release();
    (*slot)->m_pOwnerSlot = &*slot;
    return static_cast<std::int32_t>(slot - m_fonts.begin());
}

std::int32_t CPGLFontSet::findOrLoadFace(const SPGLStyle& style) {
    if (m_faces.empty()) m_faces.resize(10);
    if (m_fonts.empty()) m_fonts.assign(10, nullptr);
    const std::int32_t key = style.m_nFontId ? style.m_nFontId : keyOfFace(style.m_szFaceName);
    std::size_t i = 0;
    for (; i < m_faces.size(); ++i) {
        if (m_faces[i].key == key && key != 0) return static_cast<std::int32_t>(i);
        if (m_faces[i].key == 0) break;
    }
    if (i == m_faces.size()) m_faces.resize(m_faces.size() + 10);
    SPFaceEntry& entry = m_faces[i];
    const std::int32_t font = loadFont(style.m_szFaceName);
    if (font < 0) {
        // The face is tried again on its next request.
        entry = SPFaceEntry{};
        return -1;
    }
    entry.key = key;
    entry.font = font;
    std::copy_n(style.m_szFaceName, std::min<std::size_t>(textLength(style.m_szFaceName), 255), entry.faceName);
    return static_cast<std::int32_t>(i);
}

CPGLBitmapFont* CPGLFontSet::findFontByKey(std::int32_t key) const {
    for (const SPFaceEntry& e : m_faces)
        if (e.key == key && key != 0) return getFont(e.font + 1);
    return nullptr;
}

CPGLBitmapFont* CPGLFontSet::getFont(std::int32_t number) const {
    if (number <= 0 || number > static_cast<std::int32_t>(m_fonts.size())) return nullptr;
    return m_fonts[static_cast<std::size_t>(number - 1)];
}

void CPGLFontSet::resetToDefault() {
    clear();
    m_faces.resize(10);
    m_fonts.assign(10, nullptr);
    const std::int32_t font = loadFont(u"Arial");
    if (font < 0) {
        clear();
        return;
    }
    m_faces[0].key = keyOfFace(u"Arial");
    m_faces[0].font = font;
    std::copy_n(u"Arial", 5, m_faces[0].faceName);
}

void CPGLFontSet::releaseTextures() {
    for (CPGLBitmapFont* font : m_fonts)
        if (font) font->release();
}

void CPGLFontSet::resetArena() {
    m_ownArena.m_nUsed = 0;
    m_ownArena.m_bOverflow = 0;
}

CPFixedVector3 CPGLFontSet::toScene(const base::CPPOINT& p) const {
    return m_pTransform ? mapToScene(*m_pTransform, p) : CPFixedVector3{};
}

void CPGLFontSet::applyAlignment(const SPGLQuad& box, SPTextPlacement& placement, std::int32_t alignment) {
    const CPFixed x0 = box.corners[0].x, y0 = box.corners[0].y, x3 = box.corners[3].x, y3 = box.corners[3].y;
    CPFixed dx{0}, dy{0};
    switch (alignment) {
    case 1:
        dx = x3, dy = y3;
        break;
    case 2:
        dy = y3;
        break;
    case 3:
        dx = x0, dy = y3;
        break;
    case 4:
        dx = x3;
        break;
    case 6:
        dx = x0;
        break;
    case 7:
        dx = x3, dy = y0;
        break;
    case 8:
        dy = y0;
        break;
    case 9:
        dx = x0, dy = y0;
        break;
    default:
        return;
    }
    placement.origin.x += dx;
    placement.origin.y += dy;
}

void CPGLFontSet::longestSegmentMidpoint(const base::CPPOINT* points, std::int32_t count, CPFixedVector3& outMid,
                                         CPFixedVector3& outEnd) const {
    std::int32_t best = 0;
    double bestLength = -1.0;
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        const double dx = static_cast<double>(points[i + 1].x) - points[i].x;
        const double dy = static_cast<double>(points[i + 1].y) - points[i].y;
        if (dx * dx + dy * dy > bestLength) bestLength = dx * dx + dy * dy, best = i;
    }
    const CPFixedVector3 a = toScene(points[best]);
    outEnd = toScene(points[count > 1 ? best + 1 : best]);
    outMid = (a + outEnd) * FIXED_HALF;
}

namespace {

/// Samples the part of a segment within the shown area is probed at to find the stretch that the screen shows.
constexpr std::int32_t kStretchSamples = 32;
/// A name keeps this far inside the screen's edges (normalised units), and a tenth below the horizon as the
/// sprites are culled there.
constexpr float kLabelMargin = 0.9f;
constexpr float kHorizonMargin = 0.1f;
/// How far a name's anchor keeps from the buttons and the position symbol (normalised units), so that the letters
/// around it stay clear of them as well.
constexpr float kReservedMargin = 0.12f;
/// The least share of its length that a stretch counts with when it runs straight up the screen.
constexpr double kSteepWeight = 0.3;
/// A run goes on over a vertex where the line turns by less than this cosine (15 degrees) from the direction the
/// run started in: on the ground, and so on the screen, the straight text then keeps to the line.
constexpr double kStraightJoin = 0.966;

/// The normalised screen point of a ground point when the view shows it where a name can stand: inside the screen's
/// margin, below the horizon and in front of the eye. A point behind the eye projects onto the screen as well, but
/// the ground seen there is elsewhere, so the point is checked against the ground under its projection.
std::optional<CPFixedVector2> shownAt(const CPView3D& view, const SPScrObjList* reserved, const CPFixedVector3& p) {
    const CPFixedVector2 n = view.projectWorld(p);
    const float x = fixedToFloat(n.x), y = fixedToFloat(n.y);
    const float top = std::min(kLabelMargin, fixedToFloat(CPFixed(view.m_fxHorizonY)) - kHorizonMargin);
    if (!(std::fabs(x) <= kLabelMargin && y >= -kLabelMargin && y <= top)) return std::nullopt;
    if (reserved && isReservedAt(*reserved, n, fixedFromFloat(kReservedMargin))) return std::nullopt;
    const CPFixedVector3 g = view.groundPoint(n);
    const double dx = fixedToDouble(g.x - p.x), dy = fixedToDouble(g.y - p.y);
    const double reach = std::hypot(fixedToDouble(p.x), fixedToDouble(p.y));
    if (std::hypot(dx, dy) > 1.0 / 32.0 + reach / 16.0) return std::nullopt;
    return n;
}

/// The part [t0, t1] of the segment from a to b that lies in the rectangle (map units, top the smaller y); false
/// when none does.
bool clipToRect(const base::CPPOINT& a, const base::CPPOINT& b, const SPGLMapRect& r, double& t0, double& t1) {
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {static_cast<double>(a.x) - r.left, static_cast<double>(r.right) - a.x,
                         static_cast<double>(a.y) - r.top, static_cast<double>(r.bottom) - a.y};
    t0 = 0.0, t1 = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    return t0 < t1;
}

}  // namespace

// A long road reaches far beyond what a tilted view shows, and behind the horizon, so the middle of its longest
// segment may stand where nobody reads it. Each segment is probed along its length; the longest run of probes that
// the screen shows, measured on the screen, carries the name:
//
//      horizon  - - - - - - - - - - - - -
//                  \        a far, long segment: little of it is seen
//      screen     ..\......
//                 :  \    :
//                 :   \===: <- the stretch shown nearest and longest on the screen
//                 :........:
//
// When no segment alone holds the whole name and the name would run from the longest one into a button or the
// vehicle's marker, a run may go on over the vertices where the line keeps its direction, as a straight road drawn
// with several points does; it starts anew where the line turns:
//
//                 ===+===+===      three short segments in a line hold the name together
bool CPGLFontSet::longestVisibleStretch(const base::CPPOINT* points, std::int32_t count, CPFixed textWidth,
                                        std::int32_t textSize, CPFixedVector3& outMid, CPFixedVector3& outEnd) const {
    if (!m_pView || count < 2) return false;
    SPStretch single, joined;
    measureStretches(points, count, textWidth, textSize, false, single);
    if (!single.fitting && single.score > 0.0 && reachesReserved(single, textWidth, textSize))
        measureStretches(points, count, textWidth, textSize, true, joined);
    const SPStretch& chosen = joined.fitting ? joined : single;
    if (chosen.score == 0.0) return false;
    outMid = chosen.mid, outEnd = chosen.end;
    return true;
}

// A name longer than its stretch runs on past both ends of it; it is refused where it reaches a button or the
// vehicle's marker. The text is followed on the screen from its middle to either end.
bool CPGLFontSet::reachesReserved(const SPStretch& stretch, CPFixed textWidth, std::int32_t textSize) const {
    if (!m_pReserved) return false;
    const CPFixedVector2 mid = m_pView->projectWorld(stretch.mid), end = m_pView->projectWorld(stretch.end);
    CPFixed aspect = FIXED_ONE;
    const CPFixed g = m_pView->spriteScale(stretch.mid, textSize, aspect);
    const double a = aspect.word > 0 ? fixedToDouble(aspect) : 1.0;
    // The direction in units of the screen's width, and half the text's length in the same units.
    const double dx = fixedToDouble(end.x - mid.x), dy = fixedToDouble(end.y - mid.y) / a;
    const double length = std::hypot(dx, dy);
    if (!(length > 0.0)) return false;
    const double half = fixedToDouble(textWidth) * fixedToDouble(g) * 0.5;
    for (std::int32_t k = -kStretchSamples / 2; k <= kStretchSamples / 2; ++k) {
        const double along = half * k / (kStretchSamples / 2) / length;
        const CPFixedVector2 p{mid.x + fixedFromFloat(static_cast<float>(dx * along)),
                               mid.y + fixedFromFloat(static_cast<float>(dy * along * a))};
        if (isReservedAt(*m_pReserved, p, CPFixed{0})) return true;
    }
    return false;
}

// The longest stretch that holds the whole text wins, steep ones counting less; without one, the longest of all.
void CPGLFontSet::measureStretches(const base::CPPOINT* points, std::int32_t count, CPFixed textWidth,
                                   std::int32_t textSize, bool overVertices, SPStretch& out) const {
    const SPGLMapRect shown = m_pView->visibleMapRect();
    std::optional<CPFixedVector2> first;
    CPFixedVector3 from{};
    double runX = 0.0, runY = 0.0;  // the unit direction, in map units, of the segment the run started on
    bool joined = false;            // the last segment ended with a shown probe at its own end point
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        double t0 = 0.0, t1 = 1.0;
        const double ax = points[i].x, ay = points[i].y;
        const double dx = static_cast<double>(points[i + 1].x) - ax, dy = static_cast<double>(points[i + 1].y) - ay;
        const double length = std::hypot(dx, dy);
        if (length == 0.0) continue;
        const bool inside = clipToRect(points[i], points[i + 1], shown, t0, t1);
        // A run goes on here only when this segment starts where the last one ended and turns little from it.
        if (!overVertices || !inside || !joined || t0 > 0.0 || (dx * runX + dy * runY) / length < kStraightJoin)
            first.reset();
        joined = false;
        if (!inside) continue;
        for (std::int32_t k = 0; k <= kStretchSamples; ++k) {
            const double t = t0 + (t1 - t0) * k / kStretchSamples;
            const CPFixedVector3 q = toScene({base::truncToInt(ax + dx * t), base::truncToInt(ay + dy * t)});
            const std::optional<CPFixedVector2> n = shownAt(*m_pView, m_pReserved, q);
            if (!n) {
                first.reset();
                continue;
            }
            if (!first) first = n, from = q, runX = dx / length, runY = dy / length;
            const CPFixedVector3 middle = (from + q) * FIXED_HALF;
            CPFixed aspect = FIXED_ONE;
            const CPFixed g = m_pView->spriteScale(middle, textSize, aspect);
            // Lengths in units of the screen's width: a normalised height is aspect times shorter.
            const double a = aspect.word > 0 ? fixedToDouble(aspect) : 1.0;
            const double across = fixedToDouble(n->x - first->x), up = fixedToDouble(n->y - first->y) / a;
            const double stretch = std::hypot(across, up);
            if (!(stretch > 0.0)) continue;
            const bool fits = stretch >= fixedToDouble(textWidth) * fixedToDouble(g);
            // Text that climbs steeply up the screen is hard to read at a glance: such stretches count for less.
            const double score = stretch * std::max(kSteepWeight, std::fabs(across) / stretch);
            if (fits ? (!out.fitting || score > out.score) : (!out.fitting && score > out.score)) {
                out.fitting = fits, out.score = score;
                out.mid = middle, out.end = q;
            }
        }
        joined = first.has_value() && t1 >= 1.0;
    }
}

CPFixedVector3* CPGLFontSet::buildCalloutTail(SPTextGeometry& geometry, CPFixed width, CPFixed height) {
    if (!geometry.vertices || geometry.vertexCount < 2) return nullptr;
    CPGLFrameArena* arena = m_pObjectArena ? m_pObjectArena : &m_ownArena;
    auto* tail = arena->alloc<CPFixedVector3>(3);
    if (!tail) return nullptr;
    for (std::int32_t i = 0; i < geometry.vertexCount; ++i) geometry.vertices[i].y += height;
    const CPFixedVector3* v = geometry.vertices;
    const CPFixed c = v[1].x + (v[geometry.vertexCount - 1].x - v[1].x) * FIXED_HALF;
    std::int32_t k = (geometry.vertexCount + 1) / 2;
    k += k & 1;
    const CPFixed m = v[std::clamp(k - 1, 0, geometry.vertexCount - 1)].y;
    tail[0] = {c - width * FIXED_HALF, m, FIXED_ZERO};
    tail[1] = {c, m - height, FIXED_ZERO};
    tail[2] = {c + width * FIXED_HALF, m, FIXED_ZERO};
    return tail;
}

base::CPPOINT CPGLFontSet::pathMidpoint(const base::CPPOINT* points, std::int32_t count) {
    if (!points || count < 1) return {0, 0};
    if (count == 1) return points[0];
    auto fx = [](const base::CPPOINT& p) {
        return CPFixedVector2{fixedFromInt(static_cast<std::int16_t>(p.x)),
                              fixedFromInt(static_cast<std::int16_t>(p.y))};
    };
    CPFixed total{0};
    for (std::int32_t i = 0; i + 1 < count; ++i) total += fixedVectorLength(fx(points[i + 1]) - fx(points[i]));
    const CPFixed half = total * FIXED_HALF;
    CPFixed running{0};
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        const CPFixedVector2 d = fx(points[i + 1]) - fx(points[i]);
        running += fixedVectorLength(d);
        if (running >= half) {
            CPFixedVector2 u = d;
            u.normalize();
            const CPFixedVector2 p = fx(points[i + 1]) - u * (running - half);
            return {p.x.word >> 16, p.y.word >> 16};
        }
    }
    return points[count - 1];
}

char16_t* CPGLFontSet::upperCaseText(char16_t* text) {
    for (char16_t* c = text; c && *c; ++c) *c = base::toUpperUnit(*c);
    return text;
}

const char16_t* CPGLFontSet::labelText(const SPGLDrawRequest& request) {
    if (!request.m_bBoxed) return request.m_pText;
    std::size_t n = 0;
    m_szPadded[n++] = u' ';
    for (const char16_t* c = request.m_pText; *c && n < kLongestText - 1; ++c) m_szPadded[n++] = *c;
    m_szPadded[n++] = u' ';
    m_szPadded[n] = 0;
    return m_szPadded;
}

// How a text request is placed, by the view's tilt and the number of path points:
//
//   no points              at the map point or beside its icon, facing the viewer
//   2 points, tilt >= 0    facing the viewer at the middle of the two
//   3+ points, tilt >= 0   facing the viewer at the middle of the longest segment
//   2 points, tilt < 0     flat in the scene plane along the two
//   3+ points, tilt < 0    flat in the scene plane along the whole path
SPTextGeometry* CPGLFontSet::layOut(CPGLBitmapFont& font, SPGLDrawRequest& request, SPGLStyle& style,
                                    const char16_t* text, SPTextPlacement& p, CPFixedVector3& position,
                                    CPFixedVector3& labelDirection, std::int32_t& more) {
    const bool upright = !m_pView || m_pView->m_fxTilt >= 0;
    const std::int32_t points = request.m_pPath ? request.m_nPathPoints : 0;
    if (points <= 1) return layOutAtPoint(font, request, style, text, p, upright, more);
    if (upright) return layOutUpright(font, request, style, text, p, position, labelDirection);
    return layOutFlat(font, request, text, p, more);
}

SPTextGeometry* CPGLFontSet::layOutAtPoint(CPGLBitmapFont& font, SPGLDrawRequest& request, SPGLStyle& style,
                                           const char16_t* text, SPTextPlacement& p, bool upright, std::int32_t more) {
    const std::int32_t points = request.m_pPath ? request.m_nPathPoints : 0;
    const CPFixedVector3 right{FIXED_ONE, FIXED_ZERO, FIXED_ZERO}, up{FIXED_ZERO, FIXED_ONE, FIXED_ZERO};
    p.screenAligned = upright ? 1 : style.m_bScreenAligned;
    const CPFixed dx = request.m_vDirection[0], dy = request.m_vDirection[1];
    const CPFixedVector3 given{request.m_vUp[0], request.m_vUp[1], request.m_vUp[2]};
    const bool noUp = given.isZero();
    if (more) {
        p.direction = {-dx, -dy, FIXED_ZERO};
        p.up = noUp ? CPFixedVector3{dy, -dx, FIXED_ZERO} : -given;
    } else {
        p.direction = {dx, dy, FIXED_ZERO};
        p.up = noUp ? CPFixedVector3{-dy, dx, FIXED_ZERO} : given;
    }
    if (p.direction.isZero()) p.direction = right, p.up = noUp ? up : p.up;
    alignBesideIcon(request, style, p);
    // A single path point stands for a point label there.
    if (points == 1) request.m_ptMap = request.m_pPath[0];
    return font.buildText(&p, text);
}

void CPGLFontSet::alignBesideIcon(const SPGLDrawRequest& request, const SPGLStyle& style, SPTextPlacement& p) {
    auto* anchor = request.m_pAnchor ? static_cast<CPGLSceneObject*>(request.m_pAnchor) : nullptr;
    if (!anchor || anchor->getKind() != 4) return;
    const auto* sprite = static_cast<CPGLIconSprite*>(anchor);
    const SPGLQuad* quad = sprite->getQuad();
    if (!quad) return;
    // The icon's quad is measured in the icon's sprite units, which its size word scales on screen;
    // the text's units are scaled by the text size. The corners are brought into the text's units.
    SPGLQuad box = *quad;
    if (sprite->m_nSize > 0 && style.m_nTextSize > 0) {
        const CPFixed ratio(static_cast<std::int32_t>((std::int64_t{sprite->m_nSize} << 16) / style.m_nTextSize));
        for (auto& c : box.corners) c = c * ratio;
    }
    applyAlignment(box, p, style.m_nAlignment);
}

SPTextGeometry* CPGLFontSet::layOutUpright(CPGLBitmapFont& font, const SPGLDrawRequest& request, const SPGLStyle& style,
                                           const char16_t* text, SPTextPlacement& p, CPFixedVector3& position,
                                           CPFixedVector3& labelDirection) {
    const std::int32_t points = request.m_nPathPoints;
    p.direction = {FIXED_ONE, FIXED_ZERO, FIXED_ZERO};
    p.up = {FIXED_ZERO, FIXED_ONE, FIXED_ZERO};
    p.origin = {};
    p.alignment = 5;
    p.screenAligned = 1;
    CPFixedVector3 end{};
    SPTextGeometry* geometry = font.buildText(&p, text);
    const CPFixed width = geometry && geometry->vertexCount > 1
                              ? geometry->vertices[geometry->vertexCount - 1].x - geometry->vertices[0].x
                              : CPFixed{0};
    if (longestVisibleStretch(request.m_pPath, points, width, style.m_nTextSize, position, end)) {
        labelDirection = end - position;
    } else if (points == 2) {
        const CPFixedVector3 a = toScene(request.m_pPath[0]), b = toScene(request.m_pPath[1]);
        position = (a + b) * FIXED_HALF;
        labelDirection = b - position;
    } else {
        longestSegmentMidpoint(request.m_pPath, points, position, end);
        labelDirection = end - position;
    }
    return geometry;
}

SPTextGeometry* CPGLFontSet::layOutFlat(CPGLBitmapFont& font, const SPGLDrawRequest& request, const char16_t* text,
                                        SPTextPlacement& p, std::int32_t& more) {
    const std::int32_t points = request.m_nPathPoints;
    p.screenAligned = 0;
    if (points == 2) {
        const CPFixedVector3 a = toScene(request.m_pPath[0]), b = toScene(request.m_pPath[1]);
        p.direction = more ? a - b : b - a;
        p.direction.normalize();
        p.up = {-p.direction.y, p.direction.x, FIXED_ZERO};
        p.origin = (a + b) * FIXED_HALF;
        return font.buildText(&p, text);
    }
    CPGLFrameArena* arena = m_pObjectArena ? m_pObjectArena : &m_ownArena;
    auto* path = arena->alloc<CPFixedVector2>(static_cast<std::uint32_t>(points));
    if (!path) {
        more = 0;
        return nullptr;
    }
    for (std::int32_t i = 0; i < points; ++i) {
        const CPFixedVector3 s = toScene(request.m_pPath[more ? points - 1 - i : i]);
        path[i] = {s.x, s.y};
    }
    if (!more) p.alignment = 8;
    CPFixedVector3 overall{};
    SPTextGeometry* geometry = font.buildTextAlongPath(&p, path, points, text, more ? nullptr : &overall);
    if (!more) {
        m_vLastPathDirection = overall;
        p.direction = overall;
    } else {
        p.direction = -m_vLastPathDirection;
    }
    return geometry;
}

CPGLTextLabel* CPGLFontSet::wrap(CPGLBitmapFont& font, SPGLDrawRequest& request, SPGLStyle& style,
                                 SPTextGeometry* geometry, const SPTextPlacement& p, const CPFixedVector3& position,
                                 const CPFixedVector3& labelDirection, std::int32_t& more) {
    CPGLFrameArena* arena = m_pObjectArena ? m_pObjectArena : &m_ownArena;
    void* memory = arena->alloc<CPGLTextLabel>();
    if (!memory) {
        more = 0;
        return nullptr;
    }
    auto* label = new (memory) CPGLTextLabel;
    label->m_crOutline = m_pOwner && m_pOwner->m_bNightColours ? kNightOutline : kDayOutline;
    if (request.m_bBoxed) {
        label->m_crOutline &= 0x00FFFFFFu;
        void* shapeMemory = arena->alloc<CPGLShape>();
        if (!shapeMemory) {
            more = 0;
            return nullptr;
        }
        auto* box = new (shapeMemory) CPGLShape;
        box->setStrip(geometry->vertices, geometry->vertexCount);
        box->setFillColour(request.m_crBox);
        if (request.m_bBorder) {
            box->setBorderColour(request.m_crBorder);
            box->setBorderWidth(CPFixed(static_cast<std::int32_t>(request.m_fBorderWidth * 65536.0f)));
            box->setBorderVisible(true);
        }
        label->setBox(box);
    } else {
        label->m_crOutline |= 0xFF000000u;
    }
    label->setGeometry(geometry);
    label->setTexture(font.m_uTexture);
    label->setOutlineTexture(font.m_uShadowTexture);
    if (p.screenAligned) {
        label->m_nSize = style.m_nTextSize;
        label->setAnchor(static_cast<CPGLSceneObject*>(request.m_pAnchor));
        if (request.m_pPath && request.m_nPathPoints >= 2) {
            label->m_vPosition = position;
            label->setDirection(labelDirection);
        } else {
            auto* anchor = static_cast<CPGLSceneObject*>(request.m_pAnchor);
            label->m_vPosition = anchor && anchor->getKind() == 4 ? static_cast<CPGLIconSprite*>(anchor)->m_vPosition
                                                                  : toScene(request.m_ptMap);
            label->setDirection({});
        }
    } else {
        label->m_nSize = 0;
        label->setDirection(p.direction);
        more = more ? 0 : 1;
    }
    label->m_bNoPriority = request.m_bNoPriority;
    label->m_nPriority = request.m_bNoPriority ? 0 : style.m_nPriority;
    return label;
}

CPGLSceneObject* CPGLFontSet::build(SPGLDrawRequest& request, SPGLStyle& style, std::int32_t& more) {
    if (!request.m_pText || !request.m_pText[0]) {
        more = 0;
        return nullptr;
    }
    const std::int32_t face = findOrLoadFace(style);
    CPGLBitmapFont* font = face < 0 ? nullptr : getFont(m_faces[static_cast<std::size_t>(face)].font + 1);
    if (!font) {
        more = 0;
        return nullptr;
    }
    font->m_nCodePage = request.m_nCodePage;
    const char16_t* text = labelText(request);
    SPTextPlacement p;
    p.size = style.m_nTextSize;
    p.letterSpacing = 0;
    p.colour = style.m_crColor;
    p.alignment = style.m_nAlignment;
    CPFixedVector3 position{}, labelDirection{};
    SPTextGeometry* geometry = layOut(*font, request, style, text, p, position, labelDirection, more);
    if (!geometry) {
        more = 0;
        return nullptr;
    }
    CPGLTextLabel* label = wrap(*font, request, style, geometry, p, position, labelDirection, more);
    if (!label) return nullptr;
    label->m_nTextHash = base::computeCrc32(request.m_pText, textLength(request.m_pText) * sizeof(char16_t));
    label->setAnchor(static_cast<CPGLSceneObject*>(request.m_pAnchor));
    return label;
}

int CPGLFontSet::measureText(SPGLDrawRequest& request, SPGLStyle& style, std::int32_t& outWidth,
                             std::int32_t& outHeight) {
    outWidth = outHeight = 0;
    const std::int32_t face = request.m_pText ? findOrLoadFace(style) : -1;
    CPGLBitmapFont* font = face < 0 ? nullptr : getFont(m_faces[static_cast<std::size_t>(face)].font + 1);
    if (!font || !m_pTransform) return 0;
    font->m_nCodePage = request.m_nCodePage;
    SPTextPlacement p;
    p.direction = {FIXED_ONE, FIXED_ZERO, FIXED_ZERO};
    p.up = {FIXED_ZERO, FIXED_ONE, FIXED_ZERO};
    p.size = style.m_nTextSize;
    p.colour = style.m_crColor;
    p.alignment = style.m_nAlignment;
    // Measuring lays the text out in the set's own arena, so the scene's arena keeps its room.
    CPGLFrameArena* sceneArena = m_pObjectArena;
    m_pObjectArena = &m_ownArena;
    resetArena();
    const SPTextGeometry* geometry = font->buildText(&p, labelText(request));
    m_pObjectArena = sceneArena;
    if (!geometry) return 0;
    const CPFixedVector3& first = geometry->vertices[0];
    const CPFixedVector3& last = geometry->vertices[geometry->vertexCount - 1];
    outWidth = sceneToMapX(*m_pTransform, last.x) - sceneToMapX(*m_pTransform, FIXED_ZERO);
    outHeight = sceneToMapX(*m_pTransform, first.y) - sceneToMapX(*m_pTransform, FIXED_ZERO);
    return 1;
}

}  // namespace device
