/*
 * Keeps the scene objects of a frame in an arena, converts between map, scene and screen
 * coordinates, and draws the list through a view. Scene values are 16.16 fixed point, counted from
 * the transform's origin in steps of unitMetres. A list is emptied, which drops the object
 * pointers and rewinds the arena, then filled by add, which sorts by kind, and painted by draw in
 * several passes. Labels rely on state in the view: setSpriteMatrices stores the matrix that
 * projectSprite reads afterwards.
 */
#include "device/renderer/scene.h"

#include "device/renderer/area_builder.h"
#include "device/renderer/line_builder.h"
#include "device/renderer/screen_objects.h"
#include "device/renderer/text_label.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace device {

int CPGLFrameArena::init(std::uint32_t capacity) {
    releaseBuffer();
    // Stored before the allocation, so that after a failure reset can try again with the same
    // size.
    m_nCapacity = capacity;
    // Mapped blocks are an address-space economy of the device; a heap block serves the same callers here.
    m_pBase = static_cast<std::uint8_t*>(std::malloc(capacity ? capacity : 1));
    if (!m_pBase) return 0;
    m_nUsed = 0;
    m_bOverflow = 0;
    m_pLast = nullptr;
    return 1;
}

void* CPGLFrameArena::alloc(std::uint32_t size, std::uint32_t alignment) {
    // Rounds the offset up; `alignment` must be a power of two. Offset 13 with alignment 8 becomes
    // (13 + 7) & ~7 = 16, and a block of 10 bytes then moves it to 26.
    m_nUsed = (m_nUsed + alignment - 1) & ~(alignment - 1);
    // The sum is formed in 64 bits, because a large size could wrap in 32 bits and pass the test.
    // The overflow mark stays until the arena is reset, set up again or released, even if a
    // smaller request fits later.
    if (!m_pBase || static_cast<std::uint64_t>(m_nUsed) + size > m_nCapacity) {
        m_bOverflow = 1;
        return nullptr;
    }
    std::uint8_t* block = m_pBase + m_nUsed;
    // An empty request gets a position but takes no room, so the next block may have the same
    // address.
    if (size == 0) return block;
    m_pLast = block;
    m_nUsed += size;
    return block;
}

void CPGLFrameArena::reset() {
    if (!m_pBase) {
        init(m_nCapacity);
        return;
    }
    // The old blocks are handed out again and no destructor runs, so pointers into the arena must
    // be dropped before this.
    m_nUsed = 0;
    m_bOverflow = 0;
}

void CPGLFrameArena::releaseBuffer() {
    std::free(m_pBase);
    m_pBase = nullptr;
    m_pLast = nullptr;
    m_nUsed = 0;
    m_bOverflow = 0;
}

namespace {

std::int32_t saturate(double v) {
    // The negated test also catches NaN, which gives 0. Both limits are checked before the cast,
    // because casting a double outside the integer range is undefined.
    if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

}  // namespace

// Double precision holds every product of a map coordinate and the metres per unit exactly enough that the
// quotient truncates as the integer division of whole metres did.
CPFixed mapToSceneX(const SPGLTileTransform& t, std::int32_t x) {
    // With 2.5 metres per unit, origin 500 and unitMetres 1000, x = 1000 gives (2500 - 500) *
    // 65536 / 1000 = 131072, which is 2.0 in fixed point.
    return CPFixed(saturate((static_cast<double>(x) * t.metresPerUnit - t.originX) * 65536.0 / t.unitMetres));
}

CPFixed mapToSceneY(const SPGLTileTransform& t, std::int32_t y) {
    return CPFixed(saturate((static_cast<double>(y) * t.metresPerUnit - t.originY) * 65536.0 / t.unitMetres));
}

CPFixedVector3 mapToScene(const SPGLTileTransform& t, const base::CPPOINT& p) {
    return {mapToSceneX(t, p.x), mapToSceneY(t, p.y), FIXED_ZERO};
}

CPFixed mapToSceneX(const SPGLTileTransform& t, float x) {
    // Accepts fractions of a map unit, but works in single precision: beyond 16777216 metres
    // neighbouring values lie 2 m apart.
    return fixedFromFloat((t.metresPerUnit * x - static_cast<float>(t.originX)) / static_cast<float>(t.unitMetres));
}

CPFixed mapToSceneY(const SPGLTileTransform& t, float y) {
    return fixedFromFloat((t.metresPerUnit * y - static_cast<float>(t.originY)) / static_cast<float>(t.unitMetres));
}

std::int32_t sceneToMapX(const SPGLTileTransform& t, CPFixed s) {
    // The offset is cut to whole metres, and the origin is added in 64 bits so that the sum cannot
    // overflow. With the numbers of mapToSceneX, 2.0 gives 2000 + 500 = 2500 m and so 1000 again.
    // A round trip can lose a unit: 1001 lies at 2002.5 m, is cut to 2002 and comes back as 1000.
    const std::int64_t m = static_cast<std::int64_t>(saturate(s.word / 65536.0 * t.unitMetres)) + t.originX;
    return t.metresPerUnit > 0.0f ? saturate(static_cast<double>(m) / t.metresPerUnit) : 0;
}

std::int32_t sceneToMapY(const SPGLTileTransform& t, CPFixed s) {
    const std::int64_t m = static_cast<std::int64_t>(saturate(s.word / 65536.0 * t.unitMetres)) + t.originY;
    return t.metresPerUnit > 0.0f ? saturate(static_cast<double>(m) / t.metresPerUnit) : 0;
}

std::int32_t vectorLength(std::int32_t x, std::int32_t y) {
    // The sum is kept in 32 bits, read unsigned so that lengths up to 65535 come out right.
    const auto sum = static_cast<std::uint32_t>(x) * static_cast<std::uint32_t>(x) +
                     static_cast<std::uint32_t>(y) * static_cast<std::uint32_t>(y);
    return static_cast<std::int32_t>(std::sqrt(static_cast<double>(sum)));
}

CPFixed pixelsToScene(const SPGLTileTransform& transform, std::int32_t n) {
    return fixedFromInt(n) * CPFixed(transform.labelScale);
}

CPFixed scaleToScene(const SPGLTileTransform& transform, CPFixed value) {
    return value * CPFixed(transform.labelScale) * fixedFromInt(1000);
}

CPFixed widthToScene(SPGLTileTransform& transform, CPFixed width) {
    // The replacement is written into the shared transform, which is why the parameter is not
    // const; later readers see it too.
    if (transform.pixelsPerMm == 0) transform.pixelsPerMm = FIXED_THREE.word;
    // The division comes last to keep the fraction bits: width 0.5 with labelScale 0.25 and 5
    // pixels per mm gives 0.125 * 100 / 5 = 2.5.
    return width * CPFixed(transform.labelScale) * fixedFromInt(100) / CPFixed(transform.pixelsPerMm);
}

std::int32_t CPGLSceneObject::getLabelInfo(const CPFixedVector3&, SPGLLabelInfo& info) {
    // With 0 here and the answer 1, drawLabel draws the object with the world matrices and makes
    // no overlap test.
    info.worldAnchored = 0;
    return 1;
}

CPGLSceneListImpl::CPGLSceneListImpl() = default;
CPGLSceneListImpl::~CPGLSceneListImpl() { empty(); }

int CPGLSceneListImpl::setupArena(std::uint32_t bytes) { return m_arena.init(bytes); }

void CPGLSceneListImpl::empty() {
    // The objects lie in the arena: their destructors only restore the base.
    m_world.setSize(0);
    m_labels.setSize(0);
    m_overlays.setSize(0);
    m_nTotal = m_nLines = m_nAreas = m_nTexts = m_nIcons = m_nOverlays = 0;
    m_bBackground = 0;
    m_crBackground = 0;
    // The check matters because reset allocates a buffer when there is none, which would happen
    // even in the destructor.
    if (m_arena.m_pBase) m_arena.reset();
}

void CPGLSceneListImpl::add(CPGLSceneObject* object) {
    if (!object) return;
    switch (object->getKind()) {
    case 1:
        // Lines and areas share one array, so the order of adding decides which is painted over
        // the other.
        m_world.add(object);
        ++m_nLines;
        break;
    case 2:
        m_world.add(object);
        ++m_nAreas;
        break;
    case 3:
        m_labels.add(object);
        ++m_nTexts;
        break;
    case 4:
        m_labels.add(object);
        ++m_nIcons;
        break;
    case 5:
        m_overlays.add(object);
        ++m_nOverlays;
        // Returns early, so overlays are left out of m_nTotal.
        return;
    default:
        break;
    }
    ++m_nTotal;
}

namespace {

CPFixedVector3 toVector3(const CPFixedVector2& p) { return {p.x, p.y, FIXED_ZERO}; }

}  // namespace

// OpenGL stores matrices by column, so words 2, 6 and 10 form the third row: the viewer's z axis
// in scene coordinates.
CPFixedVector3 CPGLPlanView::viewDirection() const { return {m_mView.word(2), m_mView.word(6), m_mView.word(10)}; }

void CPGLPlanView::showMapArea(const base::CPPOINT& lowerLeft, const base::CPPOINT& upperRight, std::int32_t width,
                               std::int32_t height) {
    m_fxLeft = mapToSceneX(m_transform, lowerLeft.x);
    m_fxBottom = mapToSceneY(m_transform, lowerLeft.y);
    m_fxRight = mapToSceneX(m_transform, upperRight.x);
    m_fxTop = mapToSceneY(m_transform, upperRight.y);
    m_fxWidth = fixedFromInt(width);
    m_fxHeight = fixedFromInt(height);
    m_fxGroundWidth = m_fxRight - m_fxLeft;
    // 800 pixels at 8 pixels per mm make 100 mm. If the resolution is 0, the earlier width is
    // kept.
    if (m_afxPixelsPerMm[1].word) m_fxWidthMm = m_fxWidth / m_afxPixelsPerMm[1];
}

void CPGLPlanView::setWorldMatrices() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Heights rise toward the viewer: z runs from the ground at 0 up to the near plane.
    glOrthox(m_fxLeft.word, m_fxRight.word, m_fxBottom.word, m_fxTop.word, fixedFromInt(-1000).word,
             fixedFromInt(1000).word);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixx(&m_mView.word(0).word);
}

SPGLMapRect CPGLPlanView::visibleMapRect() const {
    // The scene's bottom goes into the field `top`, because that field carries the smaller y here.
    return {sceneToMapX(m_transform, m_fxLeft), sceneToMapY(m_transform, m_fxBottom),
            sceneToMapX(m_transform, m_fxRight), sceneToMapY(m_transform, m_fxTop)};
}

void CPGLPlanView::setTargetMapPoint(float x, float y, std::int32_t scale) {
    const float metres = m_transform.metresPerUnit;
    // The target is kept in kilometres and mirrored about 500: x = 40000 at 2.5 m per unit is 100
    // km and is stored as 400. targetMapPoint reverses this.
    m_vTarget[0] = 500.0f - x * metres * 0.001f;
    m_vTarget[1] = 500.0f - y * metres * 0.001f;
    m_vTarget[2] = 0.0f;
    // Scale 0 moves the target alone and leaves the current and the previous scale untouched.
    if (scale == 0) return;
    m_nPreviousScale = m_nScale;
    m_nScale = scale < kLargestScale ? scale : kLargestScale;
}

void CPGLPlanView::targetMapPoint(float* x, float* y) const {
    const float metres = m_transform.metresPerUnit > 0.0f ? m_transform.metresPerUnit : 1.0f;
    if (x) *x = (500.0f - m_vTarget[0]) / (metres * 0.001f);
    if (y) *y = (500.0f - m_vTarget[1]) / (metres * 0.001f);
}

CPFixedVector2 CPGLPlanView::projectWorld(const CPFixedVector3& p) const {
    const CPFixed w = m_fxRight - m_fxLeft, h = m_fxTop - m_fxBottom;
    // A window without extent would mean a division by zero, so the point is put in the middle of
    // the screen.
    if (w.word == 0 || h.word == 0) return {FIXED_ZERO, FIXED_ZERO};
    // Maps the window to -1..1: with left 2 and right 6, x = 5 gives 3 * 2 / 4 - 1 = 0.5. The
    // height of the point plays no part.
    return {(p.x - m_fxLeft) * FIXED_TWO / w - FIXED_ONE, (p.y - m_fxBottom) * FIXED_TWO / h - FIXED_ONE};
}

CPFixedVector3 CPGLPlanView::groundPoint(const CPFixedVector2& n) const {
    const CPFixed w = m_fxRight - m_fxLeft, h = m_fxTop - m_fxBottom;
    // The inverse of projectWorld, on the ground: 0.5 in the same window gives 2 + 1.5 * 4 / 2 =
    // 5.
    return {m_fxLeft + (n.x + FIXED_ONE) * w / FIXED_TWO, m_fxBottom + (n.y + FIXED_ONE) * h / FIXED_TWO, FIXED_ZERO};
}

CPFixed CPGLPlanView::spriteScale(const CPFixedVector3&, std::int32_t size, CPFixed& aspect) const {
    aspect = m_fxHeight.word ? m_fxWidth / m_fxHeight : FIXED_ONE;
    const float widthMm = m_fxWidthMm.word > 0 ? fixedToFloat(m_fxWidthMm) : 100.0f;
    // Size 500 on a screen 100 mm wide gives 5 * 0.016 = 0.08. The position is not used, so
    // sprites of one size come out equally large all over the screen.
    return CPFixed(static_cast<std::int32_t>(static_cast<float>(size) / widthMm * 0.016f * 65536.0f));
}

// A sprite's units are sized by its nominal size and the screen's width in millimetres, as in the perspective
// view, and it is turned to follow the direction it carries, never upside down:
//
//      direction pointing right or up-right    -> text reads along it
//      direction pointing left                 -> turned by half a turn, so it reads left to right
int CPGLPlanView::setSpriteMatrices(const SPGLLabelInfo& sprite) {
    const CPFixedVector2 n = projectWorld(sprite.position);
    // The anchor point alone decides: a label anchored outside the screen is dropped even if its
    // text would reach in. m_mSprite then still holds the previous sprite.
    if (n.x < -FIXED_ONE || n.x > FIXED_ONE || n.y < -FIXED_ONE || n.y > FIXED_ONE) return 0;
    CPFixed aspect;
    // worldAnchored serves twice: nonzero marks a sprite, and its value is the nominal size.
    const CPFixed g = spriteScale(sprite.position, sprite.worldAnchored, aspect);
    m_mSprite.setIdentity();
    m_mSprite.at(0, 0) = g;
    m_mSprite.at(1, 1) = g * aspect;
    m_mSprite.at(0, 3) = n.x;
    m_mSprite.at(1, 3) = n.y;
    if (!sprite.direction.isZero()) {
        const CPFixedVector2 m = projectWorld(sprite.position + sprite.direction);
        // Screen coordinates run from -1 to 1 on both axes whatever the screen's shape. Scaling
        // the x step by the aspect makes both steps equal lengths, so the angle is the one seen on
        // the screen.
        const double wx = fixedToDouble((m.x - n.x) * aspect), wy = fixedToDouble(m.y - n.y);
        double r = std::atan2(wy, wx);
        // Folds the angle into a quarter turn to either side: 170 degrees becomes -10.
        if (r > 1.5707963267948966) r -= 3.141592653589793;
        if (r < -1.5707963267948966) r += 3.141592653589793;
        CPFixedMatrix4 turn;
        turn.axisRotation('z', fixedFromFloat(static_cast<float>(r)));
        // Multiplied on the right, so the sprite is turned in its own units before it is scaled
        // and moved. The other order would skew it on a screen that is not square.
        m_mSprite *= turn;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixx(&m_mSprite.word(0).word);
    return 1;
}

CPFixedVector2 CPGLPlanView::projectSprite(const CPFixedVector3& p) const {
    // Valid after a setSpriteMatrices call that answered 1. The matrix has no perspective part, so
    // no division by w is needed.
    const CPFixedVector4 v = m_mSprite.transform({p.x, p.y, p.z, FIXED_ONE});
    return {v.x, v.y};
}

void CPGLPlanView::setNdcMatrices() const {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace device

namespace device {

void CPGLSceneListImpl::drawLabel(CPGLSceneObject& object, CPView3D& view, SPGLDrawContext& context,
                                  const CPFixedVector3& direction, SPScrObjList* overlapList) {
    SPGLLabelInfo info;
    info.request = 0;
    if (!object.getLabelInfo(direction, info)) return;
    if (!info.worldAnchored) {
        // Such objects are painted at once and not recorded, so wasShown does not report them.
        view.setWorldMatrices();
        object.draw(context);
        return;
    }
    info.kind = object.getKind();
    if (!view.setSpriteMatrices(info)) return;
    // Copied before start and end are replaced by screen coordinates, because the later layers
    // pass the scene values to setSpriteMatrices again.
    const SPGLLabelInfo placed = info;
    info.start = toVector3(view.projectSprite(info.start));
    info.end = toVector3(view.projectSprite(info.end));
    const CPFixedVector2 a{info.start.x, info.start.y}, b{info.end.x, info.end.y};
    const CPFixedVector2 halfHeight = view.projectSprite(info.top) - a;
    bool shown = false;
    if (info.kind == 3) {
        // A text with collision 0 is shown without being entered in the overlap list.
        if (info.collision == 0 || !overlapList) {
            shown = true;
        } else {
            CPGLSceneObject* parent = static_cast<CPGLTextLabel&>(object).getAnchor();
            const std::int32_t kind = info.direction.isZero() ? kScrObjBox : kScrObjSegment;
            shown = addScreenObject(*overlapList, kind, a, b, &object, parent, 0, fixedVectorLength(halfHeight)) != 0;
        }
    } else if (info.kind == 4) {
        // An icon is entered whatever its collision value; with 0 it is shown even if it did not
        // fit.
        const bool fits = overlapList && addScreenObject(*overlapList, kScrObjBox, a, b, &object, nullptr,
                                                         info.collision == 0 ? 1 : 0);
        shown = info.collision == 0 || fits || !overlapList;
    }
    if (!shown) return;
    // Just the lowest layer is painted here; draw adds the others once all labels have been
    // placed.
    object.drawLayer(context, 0);
    m_shownLabels.push_back({&object, placed});
}

bool CPGLSceneListImpl::wasShown(const CPGLSceneObject* object) const {
    return std::any_of(m_shownLabels.begin(), m_shownLabels.end(),
                       [object](const SPPlacedLabel& shown) { return shown.object == object; });
}

void CPGLSceneListImpl::draw(CPView3D& view, SPScrObjList* overlapList) {
    CPFixedVector3 direction = view.screenRight();
    // The screen's right-hand direction is laid flat on the ground and brought back to unit length
    // for the label layout.
    direction.z = FIXED_ZERO;
    direction.normalize();
    view.setWorldMatrices();
    SPGLDrawContext context;
    context.view = &view;
    context.pixelsPerMm = view.linePixelsPerMm();
    context.viewDirection = view.viewAxis();
    auto extruded = [](CPGLSceneObject* o) {
        return o->getKind() == 2 && static_cast<CPGLAreaObject*>(o)->m_bExtruded;
    };
    // The route, its manoeuvre arrow and the GPS trace are the lines of the top passes: a driver must see them
    // whole, so they are drawn over the names and icons.
    auto onTop = [](CPGLSceneObject* o) {
        // The kind is tested before the cast, since m_nLevel belongs to line objects.
        return o->getKind() == 1 && static_cast<CPGLLineObject*>(o)->m_nLevel >= kRouteLevel;
    };
    // World objects, last added first; extruded areas wait for their own pass.
    for (std::int32_t i = static_cast<std::int32_t>(m_world.getSize()) - 1; i >= 0; --i)
        if (!extruded(m_world[i]) && !onTop(m_world[i])) m_world[i]->draw(context);
    // Drops the depth left by the flat objects, so extruded areas are tested against each other
    // and not against the ground.
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthRangex(0, FIXED_ONE.word);
    for (std::uint32_t i = 0; i < m_world.getSize(); ++i)
        if (extruded(m_world[i])) m_world[i]->draw(context);
    // Labels and icons, last added first: an icon goes in after its text, so its box is taken first.
    m_shownLabels.clear();
    for (std::int32_t i = static_cast<std::int32_t>(m_labels.getSize()) - 1; i >= 0; --i)
        drawLabel(*m_labels[i], view, context, direction, overlapList);
    // The icons, then the letters of every text, after all halos: a few texture changes for the lot instead of
    // some for every label.
    for (int layer = 1; layer < CPGLSceneObject::kLabelLayers; ++layer)
        for (const SPPlacedLabel& label : m_shownLabels)
            if (view.setSpriteMatrices(label.info)) label.object->drawLayer(context, layer);
    // The sprite passes leave their own matrices loaded, so the world matrices must be set again
    // before the top lines.
    view.setWorldMatrices();
    for (std::int32_t i = static_cast<std::int32_t>(m_world.getSize()) - 1; i >= 0; --i)
        if (onTop(m_world[i])) m_world[i]->draw(context);
    // Sets the clear value to the far end before the clear, so whatever is drawn next is not
    // hidden by the depth of this scene.
    glClearDepthx(FIXED_ONE.word);
    glDepthRangex(0, FIXED_ONE.word);
    glClear(GL_DEPTH_BUFFER_BIT);
}

}  // namespace device
