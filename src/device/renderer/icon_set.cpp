/*
 * Manages the icon pages of a renderer and builds the drawable icons from them. loadSheets reads
 * numbered sheet files, addSheet turns each into a sprite page, and indexSheet records which page
 * and entry hold an icon id. createIconObject then looks up the requested id, has the page build a
 * quad, and places a sprite in the object arena, with a box or a halo behind it where asked for.
 * Pages belong to the set, while sprites, shapes and halo vertices live in arena memory.
 */
#include "device/renderer/icon_set.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

namespace device {

namespace {

// Shared by all icon sets; null means that no icon gets a halo.
HaloQuery g_haloQuery = nullptr;

constexpr std::int32_t kFallbackIcon = 1;
constexpr std::int32_t kHaloSegments = 32;
/// Red, opaque, in the renderer's byte order (alpha on top).
constexpr GLColour kUntintedHalo = 0xff0000ffu;
constexpr std::int32_t kSmallestIconSize = 500;
constexpr std::int32_t kLargestIconSize = 5000;
constexpr GLColour kIconTint = 0xFFFFFFFF;

// Joins the first four data bytes with the lowest first: 78 56 34 12 gives 0x12345678. Widening
// each byte to unsigned first keeps the shift by 24 clear of the sign bit.
std::uint32_t objectIdOf(const SPGLDrawRequest& request) {
    return std::uint32_t{request.m_abData[0]} | std::uint32_t{request.m_abData[1]} << 8 |
           std::uint32_t{request.m_abData[2]} << 16 | std::uint32_t{request.m_abData[3]} << 24;
}

}  // namespace

void setIconHaloQuery(HaloQuery query) { g_haloQuery = query; }

HaloQuery getIconHaloQuery() { return g_haloQuery; }

std::int32_t CPGLIconSprite::getLabelInfo(const CPFixedVector3&, SPGLLabelInfo& info) {
    // A nonzero size marks a fixed-scale sprite, the kind that createIconObject gives a position
    // of its own. For other sprites position, start and end keep whatever the caller had in them.
    info.worldAnchored = m_nSize;
    if (m_nSize != 0) {
        info.position = m_vPosition;
        if (m_pQuad) {
            // Corners 0 and 3 of the strip are diagonally opposite, so the two points span the
            // whole icon.
            info.start = m_pQuad->corners[0];
            info.end = m_pQuad->corners[3];
        }
    }
    info.direction = {};
    // An icon with a halo, a box or a number is always drawn.
    info.collision = (!m_pShape && !m_bNumbered) ? 1 : 0;
    return 1;
}

std::int32_t CPGLIconSprite::draw(SPGLDrawContext&) {
    // Without a texture, a quad or a current context nothing is drawn, not even the box or halo,
    // and the result is nonzero.
    if (!m_uTexture || !m_pQuad) return 0x10000000;
    CPGLContextImpl* gl = CPGLContextImpl::current();
    if (!gl) return 0x10000000;
    // The box or halo goes first so that the icon lies on top of it.
    if (m_pShape) m_pShape->draw();
    gl->beginTexturedOverlay();
    glBindTexture(GL_TEXTURE_2D, m_uTexture);
    drawTexturedStrip(m_pQuad->corners, m_pQuad->texCoords, 4, m_pQuad->colour);
    return 0;
}

CPGLIconSet::CPGLIconSet(CPGLRenderContextImpl* owner) {
    m_pOwner = owner;
    m_pTransform = owner ? owner->m_pTransform : nullptr;
}

CPGLIconSet::~CPGLIconSet() { clear(); }

// Deletes the pages and drops the index with them, since index entries refer to pages by number.
// Empty slots are null, which delete accepts.
void CPGLIconSet::clear() {
    for (CPGLSpriteSheet* page : m_pages) delete page;
    m_pages.clear();
    m_index.clear();
}

// Counts filled slots, not the vector's size: after three sheets there are ten slots and the count
// is 3.
std::int32_t CPGLIconSet::pageCount() const {
    return static_cast<std::int32_t>(std::count_if(m_pages.begin(), m_pages.end(), [](auto* p) { return p; }));
}

std::int32_t CPGLIconSet::loadSheets() {
    if (!m_pages.empty()) clear();
    const char16_t* folder = m_pOwner ? m_pOwner->getResourceFolder() : nullptr;
    const std::u16string prefix = folder ? folder : u"";
    // Tries poi0, poi1, poi2 and so on, and stops at the first pair that cannot be loaded or
    // added, so a gap in the numbering hides the sheets after it.
    for (std::int32_t n = 0;; ++n) {
        std::u16string name = prefix + u"poi";
        for (char c : std::to_string(n)) name += static_cast<char16_t>(c);
        // Room for the four characters of the extension within a path of at most 259.
        if (name.size() + 4 > 259) break;
        const std::u16string picture = name + u".bmp", table = name + u".dat";
        const std::unique_ptr<CPGLGlyphSheet> sheet(CPGLGlyphSheet::load(picture.c_str(), table.c_str()));
        if (!addSheet(sheet.get())) break;
    }
    return pageCount();
}

int CPGLIconSet::addSheet(const CPGLGlyphSheet* sheet) {
    if (!sheet) return 0;
    // Slots come in blocks: ten at first, then five more when none is free. The eleventh sheet
    // takes slot 10 of 15.
    if (m_pages.empty()) m_pages.assign(10, nullptr);
    auto slot = std::find(m_pages.begin(), m_pages.end(), nullptr);
    if (slot == m_pages.end()) {
        const std::size_t first = m_pages.size();
        m_pages.resize(first + 5, nullptr);
        slot = m_pages.begin() + static_cast<std::ptrdiff_t>(first);
    }
    auto* page = new CPGLSpriteSheet(this);
    // The slot's position becomes the page number stored in the index, so a page must keep its
    // slot for as long as the index refers to it.
    const auto number = static_cast<std::int32_t>(slot - m_pages.begin());
    *slot = page;
    if (page->create(sheet) && indexSheet(sheet, number)) return 1;
    // indexSheet refuses a sheet before it touches the index, so no entry is left pointing at the
    // page removed here.
    delete page;
    m_pages[static_cast<std::size_t>(number)] = nullptr;
    return 0;
}

// Appends the sheet's ids to the used part of the index and sorts the result. A sheet without
// entries is refused; one without a character map is accepted but adds no ids.
int CPGLIconSet::indexSheet(const CPGLGlyphSheet* sheet, std::int32_t page) {
    const std::int32_t n = sheet ? sheet->getGlyphCount() : 0;
    if (n <= 0) return 0;
    if (m_index.empty()) m_index.assign(static_cast<std::size_t>(n) + 1, SPIconIndexEntry{});
    const auto used = static_cast<std::size_t>(
        std::find_if(m_index.begin(), m_index.end(), [](const SPIconIndexEntry& e) { return e.id == 0; }) -
        m_index.begin());
    // Grows to the used entries plus n and one spare: with 3 entries in use, a sheet of 2 needs a
    // size of 6.
    if (m_index.size() < used + static_cast<std::size_t>(n) + 1) m_index.resize(used + static_cast<std::size_t>(n) + 1);
    const std::uint16_t* ids = sheet->getCharMap();
    // Id 0 marks the free end of the index and names no icon: entries of a damaged sheet that carry it stay out,
    // or they would sort in front and the next sheet would overwrite the icons before them.
    std::size_t end = used;
    for (std::int32_t j = 0; j < n; ++j)
        if (ids && ids[j] != 0) m_index[end++] = {ids[j], page, j};
    sortIndex(static_cast<std::int32_t>(end));
    return 1;
}

// Sorts the used front part by id, leaving the free tail out because its zero ids would move to
// the front. There is no early exit, so the cost grows with the square of the count: 1000 entries
// take 999 * 999 comparisons.
void CPGLIconSet::sortIndex(std::int32_t count) {
    // Stable: of two sheets naming one id, the earlier sheet's entry stays first and is the one found.
    for (std::int32_t pass = 0; pass + 1 < count; ++pass)
        for (std::int32_t i = 0; i + 1 < count; ++i)
            if (m_index[static_cast<std::size_t>(i + 1)].id < m_index[static_cast<std::size_t>(i)].id)
                std::swap(m_index[static_cast<std::size_t>(i)], m_index[static_cast<std::size_t>(i + 1)]);
}

const CPGLIconSet::SPIconIndexEntry* CPGLIconSet::findIcon(std::uint32_t id) const {
    // Free entries carry id 0, so without this test a request for 0 would match one of them.
    if (id == 0) return nullptr;
    for (const auto& e : m_index)
        if (e.id == id) return &e;
    return nullptr;
}

// Returns null when there is no page, no arena, no matching or fallback icon, or no memory for the
// sprite. A box or halo that cannot be allocated merely stays away.
CPGLSceneObject* CPGLIconSet::createIconObject(const SPGLDrawRequest& request, SPGLStyle& style) {
    if (pageCount() == 0 || !m_pObjectArena) return nullptr;
    if (style.m_nSize < 1) style.m_nSize = kSmallestIconSize;
    // The adjusted size is written back to the caller's style: 200 becomes 500 and 9000 becomes
    // 5000.
    style.m_nSize = std::clamp(style.m_nSize, kSmallestIconSize, kLargestIconSize);
    const SPIconIndexEntry* icon = findIcon(static_cast<std::uint32_t>(request.m_nStyleId));
    if (!icon) icon = findIcon(kFallbackIcon);
    if (!icon) return nullptr;
    CPGLSpriteSheet* page = m_pages[static_cast<std::size_t>(icon->page)];
    if (!page) return nullptr;
    SPSpritePlacement placement;
    const bool fixed = style.m_bFixedScale != 0;
    // A fixed-scale quad is built around the origin, and its place on the map is stored in the
    // sprite below. Other quads are built directly at their place in the scene.
    placement.anchor = (fixed || !m_pTransform) ? CPFixedVector3{} : mapToScene(*m_pTransform, request.m_ptMap);
    placement.right = {FIXED_ONE, FIXED_ZERO, FIXED_ZERO};
    placement.up = {FIXED_ZERO, FIXED_ONE, FIXED_ZERO};
    placement.size = style.m_nSize;
    placement.colour = kIconTint;
    placement.alignment = style.m_nAlignment ? style.m_nAlignment : 5;
    placement.fixedSize = fixed ? 1 : 0;
    SPGLQuad* quad = page->buildQuad(&placement, icon->entry);
    void* memory = quad ? m_pObjectArena->alloc<CPGLIconSprite>() : nullptr;
    if (!memory) return nullptr;
    auto* sprite = new (memory) CPGLIconSprite;
    if (fixed && m_pTransform) {
        sprite->m_vPosition = mapToScene(*m_pTransform, request.m_ptMap);
        sprite->m_nSize = style.m_nSize;
    }
    sprite->setTexture(page->m_uTexture);
    sprite->setQuad(quad);
    sprite->m_bNumbered = request.m_bNumbered;
    // A box takes precedence: the halo query is not asked for a boxed icon.
    if (request.m_bBoxed) {
        void* shapeMemory = m_pObjectArena->alloc<CPGLShape>();
        if (shapeMemory) {
            auto* box = new (shapeMemory) CPGLShape;
            // The box uses the same four corners as the icon and so covers exactly its area.
            box->setStrip(quad->corners, 4);
            box->setFillColour(request.m_crFill);
            if (request.m_bBorder) {
                box->setBorderColour(request.m_crBorder);
                box->setBorderWidth(FIXED_ONE);
                box->setBorderVisible(true);
            }
            sprite->m_pShape = box;
        }
    } else if (g_haloQuery && g_haloQuery(objectIdOf(request))) {
        // A symbol style without a tint of its own (alpha 0) would give a halo that cannot be seen; such icons
        // stand out in the tint of the first symbol type instead.
        const GLColour tint = (style.m_crColor >> 24) != 0 ? style.m_crColor : kUntintedHalo;
        // The rim has the centre's colour with alpha 0: 0xff0000ff in the middle becomes
        // 0x000000ff at the edge.
        sprite->m_pShape = buildHalo(*quad, kHaloSegments, tint, tint & 0x00FFFFFFu);
    }
    return sprite;
}

// A halo is a fan around the icon's centre reaching 1.5 half diagonals out:
//
//        . 2 .          vertex 0: the centre (centre colour)
//      3   |   1        vertices 1 .. segments-1: the rim, the last one a full turn round (rim colour)
//      .   0   .        vertex segments: vertex 1 again, closing the fan
CPGLShape* CPGLIconSet::buildHalo(const SPGLQuad& quad, std::int32_t segments, GLColour centreColour,
                                  GLColour rimColour) {
    if (!m_pObjectArena) return nullptr;
    // The smallest fan this allows has five segments, which puts its rim points a quarter turn
    // apart.
    segments = std::max(segments, 5);
    void* shapeMemory = m_pObjectArena->alloc<CPGLShape>();
    auto* vertices = m_pObjectArena->alloc<CPFixedVector3>(static_cast<std::uint32_t>(segments + 1));
    auto* colours = m_pObjectArena->alloc<GLColour>(static_cast<std::uint32_t>(segments + 1));
    if (!shapeMemory || !vertices || !colours) return nullptr;
    const CPFixed x0 = quad.corners[0].x, y0 = quad.corners[0].y, y1 = quad.corners[1].y, x2 = quad.corners[2].x;
    const CPFixed hw = (x2 - x0) * FIXED_HALF, hh = (y0 - y1) * FIXED_HALF;
    // The root of the summed squares is still in 16.16 units, hence the single division by 65536.
    // Half sides of 3 and 4 give a half diagonal of 5 and a radius of 7.5.
    const double halfDiagonal = std::sqrt(static_cast<double>(fixedMulWide(hw, hw) + fixedMulWide(hh, hh))) / 65536.0;
    const double radius = halfDiagonal * 1.5;
    const CPFixedVector3 centre{x0 + hw, y1 + hh, FIXED_ZERO};
    vertices[0] = centre;
    colours[0] = centreColour;
    // The rim vertices 1 to segments - 1 share the full turn. With 32 segments the step is 1/31 of
    // a turn and vertex 31 lies at angle 0 again.
    const double step = 2.0 * 3.141592653589793 / static_cast<double>(segments - 1);
    for (std::int32_t i = 1; i < segments; ++i) {
        const double a = step * i;
        vertices[i] = {centre.x + fixedFromFloat(static_cast<float>(radius * std::cos(a))),
                       centre.y + fixedFromFloat(static_cast<float>(radius * std::sin(a))), FIXED_ZERO};
        colours[i] = rimColour;
    }
    // The closing vertex is copied, not computed, so it matches vertex 1 exactly and leaves no
    // seam.
    vertices[segments] = vertices[1];
    colours[segments] = rimColour;
    auto* shape = new (shapeMemory) CPGLShape;
    // The count includes the centre and the closing vertex: 33 for 32 segments.
    shape->setFan(vertices, colours, segments + 1);
    return shape;
}

}  // namespace device
