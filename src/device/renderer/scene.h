#pragma once

// What the scene builders and the renderer share: the frame arena that holds a rebuild's scene objects and vertex
// data, the renderer style and draw request records, the scene-object base, the scene list, and the map-to-scene
// conversion of the view.

#include "base/containers/array.h"
#include "base/coords/d_point.h"
#include "base/result.h"
#include "device/renderer/fixed.h"
#include "device/renderer/fixed_matrix.h"
#include "device/renderer/fixed_vector.h"
#include "device/renderer/gl_context_impl.h"
#include "device/renderer/gl_scene_list.h"
#include "device/renderer/render_types.h"
#include "device/renderer/view3d.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace device {

struct SPScrObjList;

/// The frame arena was exhausted.
inline constexpr base::HRESULT kErrArenaFull = static_cast<base::HRESULT>(0x10000001);
/// The operation is not supported by this builder.
inline constexpr base::HRESULT kErrNotSupported = static_cast<base::HRESULT>(0x10000004);

/// A bump arena: blocks are 4-byte aligned and are all given back at once.
struct CPGLFrameArena {
    std::uint8_t* m_pBase = nullptr;
    std::uint8_t* m_pLast = nullptr;
    std::uint32_t m_nUsed = 0;
    std::uint32_t m_nCapacity = 0;
    std::uint32_t m_bOverflow = 0;
    /// Set: the buffer is a mapped block, else heap memory.
    std::uint32_t m_bMapped = 0;

    CPGLFrameArena() = default;
    ~CPGLFrameArena() { releaseBuffer(); }
    CPGLFrameArena(const CPGLFrameArena&) = delete;
    CPGLFrameArena& operator=(const CPGLFrameArena&) = delete;

    /// 1 with a buffer of `capacity` bytes, 0 when none could be had.
    int init(std::uint32_t capacity);
    /// A block of `size` bytes, or null (setting the overflow flag). Size 0 gives the current position. Blocks
    /// start on 4 bytes; objects with pointers in them ask for their own alignment.
    void* alloc(std::uint32_t size, std::uint32_t alignment = 4);
    template <class T>
    T* alloc(std::uint32_t count = 1) {
        constexpr std::uint32_t alignment = alignof(T) > 4 ? alignof(T) : 4;
        return static_cast<T*>(alloc(static_cast<std::uint32_t>(sizeof(T)) * count, alignment));
    }
    /// Used and overflow to 0 (a buffer is made when there is none).
    void reset();
    void releaseBuffer();
    /// Bytes written past the position of a zero-size allocation `start`, by writers that advance `m_nUsed`.
    std::uint8_t* position() const { return m_pBase + m_nUsed; }
};
using SPGLFrameArena = CPGLFrameArena;

/// Map units to scene units: ((c * metresPerUnit - origin) << 16) / unitMetres, in 64 bits.
CPFixed mapToSceneX(const SPGLTileTransform& t, std::int32_t x);
CPFixed mapToSceneY(const SPGLTileTransform& t, std::int32_t y);
CPFixedVector3 mapToScene(const SPGLTileTransform& t, const base::CPPOINT& p);
/// The same for float map coordinates, computed in single precision.
CPFixed mapToSceneX(const SPGLTileTransform& t, float x);
CPFixed mapToSceneY(const SPGLTileTransform& t, float y);
/// Scene to map units: (integer of (s / 65536 * unitMetres) + origin) / metresPerUnit.
std::int32_t sceneToMapX(const SPGLTileTransform& t, CPFixed s);
std::int32_t sceneToMapY(const SPGLTileTransform& t, CPFixed s);
using SPSceneProjection = SPGLTileTransform;

/// The length of (x, y) truncated to an integer, from the 32-bit sum of squares in floating point.
std::int32_t vectorLength(std::int32_t x, std::int32_t y);

/// The scene size of whole pixels: n * labelScale (the scene units of a pixel).
CPFixed pixelsToScene(const SPGLTileTransform& transform, std::int32_t n);
/// The scene size of a style size: value * labelScale * 1000.
CPFixed scaleToScene(const SPGLTileTransform& transform, CPFixed value);
/// The scene size of a style width: width * labelScale * 100 / pixelsPerMm (3.0 when 0, which is stored back).
CPFixed widthToScene(SPGLTileTransform& transform, CPFixed width);

/// A renderer style, registered by the style set and owned by the render context's table.
struct SPGLStyle {
    virtual ~SPGLStyle() = default;
    /// 1 line, 2 area, 3 font, 4 symbol.
    std::int32_t m_nKind = 0;
    std::int32_t m_nId = 0;
    GLColour m_crColor = 0xFF000000;
    // Lines.
    GLColour m_crCentreColor = 0;
    GLColour m_crCasingColor = 0;
    std::int32_t m_nWidth = 0;
    std::int32_t m_nCentreWidth = 0;
    std::int32_t m_nCasing1 = 0;
    std::int32_t m_nCasing2 = 0;
    std::int32_t m_bTextured = 0;
    /// Bit 0: arrow head at the start, bit 1 at the end.
    std::int32_t m_nArrows = 0;
    /// 1: dashed.
    std::int32_t m_nPattern = 0;
    /// 1: the railway pattern.
    std::int32_t m_nCasingPattern = 0;
    // Areas.
    GLColour m_crOutlineColor = 0;
    std::int32_t m_nOutlineWidth = 0;
    std::int32_t m_nExtrusion = 0;
    // Fonts and symbols.
    std::int32_t m_nAlignment = 0;
    std::int32_t m_nTextSize = 0;
    /// The graphics library's second font value, copied for the font set.
    std::int32_t m_nFontValue = 0;
    std::int32_t m_nPriority = 0;
    /// The graphics library's symbol value and size value, copied for the icon set.
    std::int32_t m_nSymbol = 0;
    std::int32_t m_nSize = 0;
    std::int32_t m_nFontId = 0;
    char16_t m_szFaceName[32] = {};
    std::int32_t m_bScreenAligned = 0;
    std::int32_t m_bFixedScale = 0;
};

/// One feature to be drawn, filled by the style set.
struct SPGLDrawRequest {
    std::int32_t m_nLead = 0;
    std::int32_t m_nStyleId = 0;
    std::int32_t m_nKind = 0;
    std::uint8_t m_abData[4] = {};
    std::int32_t m_nPriority = 0;
    /// Points of a line; total points of an area.
    std::int32_t m_nPoints = 0;
    const base::CPPOINT* m_pPoints = nullptr;
    std::int32_t m_nLevel = 0;
    std::int32_t m_nElevation = 0;
    std::int32_t m_nRings = 0;
    const std::int32_t* m_pRingSizes = nullptr;
    std::int32_t m_nHeight = 0;
    std::int32_t m_nPathPoints = 0;
    void* m_pAnchor = nullptr;
    float m_fScale = 1.0f;
    // Texts and symbols.
    const char16_t* m_pText = nullptr;
    std::int32_t m_nCodePage = 0;
    /// The points a label is laid along; null for a point label.
    const base::CPPOINT* m_pPath = nullptr;
    std::int32_t m_bBoxed = 0;
    GLColour m_crBox = 0;
    GLColour m_crFill = 0;
    CPFixed m_vDirection[2] = {CPFixed(0), CPFixed(0)};
    CPFixed m_vUp[3] = {CPFixed(0), CPFixed(0), CPFixed(0)};
    std::int32_t m_bBorder = 0;
    GLColour m_crBorder = 0;
    float m_fBorderWidth = 0.0f;
    /// Set only for the number drawn on a route flag.
    std::int32_t m_bFlagNumber = 0;
    /// A label without a map place, drawn without taking part in the overlap test.
    std::int32_t m_bNoPriority = 0;
    base::CPPOINT m_ptMap{0, 0};
    std::int32_t m_bNumbered = 0;
    std::int32_t m_nNumber = 0;
};

/// What every `draw` receives; its first word is the view.
struct SPGLDrawContext {
    CPView3D* view = nullptr;
    /// The view's pixels per millimetre (thin line widths) and its view direction (wall shading).
    CPFixed pixelsPerMm{0x40000};
    CPFixedVector3 viewDirection{FIXED_ZERO, FIXED_ZERO, FIXED_ONE};
};

/// Filled by labels and icons for the label pass.
struct SPGLLabelInfo {
    std::int32_t kind = 0;
    /// Non-zero: the object faces the viewer at its projected position, this many size units large.
    std::int32_t worldAnchored = 0;
    CPFixedVector3 position{};
    CPFixedVector3 direction{};
    std::int32_t request = 0;
    std::int32_t collision = 0;
    CPFixedVector3 start{};
    CPFixedVector3 end{};
    /// For a text along a line: the top of its first glyph's left edge, whose distance from `start` is half the
    /// text's height.
    CPFixedVector3 top{};
    /// A text without a map place (kept out of the overlap test).
    std::int32_t suppress = 0;
    /// Set for a text pinned to the bottom of the screen.
    std::int32_t pinned = 0;
};

/// The base of every scene object. Objects live in the frame arena and are never deleted one by one.
class CPGLSceneObject {
public:
    virtual ~CPGLSceneObject() = default;
    /// 1 line, 2 area, 3 text, 4 icon, 5 overlay; 0 for the base.
    virtual std::int32_t getKind() const { return 0; }
    virtual std::int32_t getLabelInfo(const CPFixedVector3& direction, SPGLLabelInfo& info);
    virtual std::int32_t draw(SPGLDrawContext& context) = 0;
    /// The label pass draws in layers, so that the texture it draws with changes as seldom as possible: the halos
    /// of the texts (0), the icons and other objects whole (1), the letters of the texts (2).
    static constexpr int kLabelLayers = 3;
    virtual std::int32_t drawLayer(SPGLDrawContext& context, int layer) { return layer == 1 ? draw(context) : 0; }
};

/// The scene objects of one rebuild, in three buckets, with the frame arena they live in.
class CPGLSceneListImpl : public CPGLSceneList {
public:
    CPGLSceneListImpl();
    ~CPGLSceneListImpl() override;
    CPGLSceneListImpl(const CPGLSceneListImpl&) = delete;
    CPGLSceneListImpl& operator=(const CPGLSceneListImpl&) = delete;

    /// 1 with an arena of `bytes`.
    int setupArena(std::uint32_t bytes);
    /// Drops every object and resets counters, background and arena.
    void empty() override;
    void add(CPGLSceneObject* object);
    /// Draws the scene in its passes under the view's matrices; labels and icons that must not overlap ask
    /// `overlapList` for room (without a list they are all drawn).
    void draw(CPView3D& view, SPScrObjList* overlapList = nullptr);
    /// One text or icon of the label pass: its first layer when it is shown, and a note for the later layers.
    void drawLabel(CPGLSceneObject& object, CPView3D& view, SPGLDrawContext& context, const CPFixedVector3& direction,
                   SPScrObjList* overlapList);
    /// Whether a text or icon of the list was shown in the frame drawn last.
    bool wasShown(const CPGLSceneObject* object) const;

    CPGLFrameArena m_arena;
    base::CPArray<CPGLSceneObject*> m_world;
    base::CPArray<CPGLSceneObject*> m_labels;
    base::CPArray<CPGLSceneObject*> m_overlays;
    std::int32_t m_nTotal = 0;
    std::int32_t m_nLines = 0;
    std::int32_t m_nAreas = 0;
    std::int32_t m_nTexts = 0;
    std::int32_t m_nIcons = 0;
    std::int32_t m_nOverlays = 0;
    std::int32_t m_bBackground = 0;
    GLColour m_crBackground = 0;

private:
    /// A label shown in this frame, with the placement its later layers are drawn at.
    struct SPPlacedLabel {
        CPGLSceneObject* object;
        SPGLLabelInfo info;
    };
    std::vector<SPPlacedLabel> m_shownLabels;
};

/// A top-down view of the map: the world matrices map the visible area onto the viewport. It stands for the
/// perspective view where no tilt is needed (and in the renderer's own tests), and carries the scale steps and
/// window conversions of the view.
class CPGLPlanView : public CPView3D {
public:
    /// Viewport in pixels.
    CPFixed m_fxWidth{0};
    CPFixed m_fxHeight{0};
    /// Pixels per millimetre; the second word is the one lines use.
    CPFixed m_afxPixelsPerMm[2] = {CPFixed(0x40000), CPFixed(0x40000)};
    /// Ground width shown, in scene units, and the viewport width in millimetres.
    CPFixed m_fxGroundWidth{0};
    CPFixed m_fxWidthMm{0};
    /// The visible scene area (left, bottom, right, top).
    CPFixed m_fxLeft{0}, m_fxBottom{0}, m_fxRight{0}, m_fxTop{0};
    /// The view matrix; its third row is the view direction.
    CPFixedMatrix4 m_mView;
    /// Look-at point in scene units.
    float m_vTarget[3] = {0.0f, 0.0f, 0.0f};
    /// Viewport width / height, and the view extent value set from the viewport width.
    CPFixed m_fxAspect{0x10000};
    CPFixed m_fxExtent{0};

    CPGLPlanView() {
        m_nScale = 10000;
        m_nPreviousScale = 10000;
        m_transform.pixelsPerMm = 0;
    }

    /// Shows the map rectangle (map units) in a viewport of width x height pixels.
    void showMapArea(const base::CPPOINT& lowerLeft, const base::CPPOINT& upperRight, std::int32_t width,
                     std::int32_t height);
    /// The view direction: the view matrix's third row.
    CPFixedVector3 viewDirection() const;
    CPFixedVector3 viewAxis() const override { return viewDirection(); }
    CPFixed spriteScale(const CPFixedVector3& anchor, std::int32_t size, CPFixed& aspect) const override;
    CPFixed linePixelsPerMm() const override { return m_afxPixelsPerMm[1]; }
    /// Normalised device coordinates: -1 .. 1 on both axes.
    void setNdcMatrices() const;

    // The view as the frame cycle reads it.
    std::unique_ptr<CPView3D> clone() const override { return std::make_unique<CPGLPlanView>(*this); }
    void update(int) override {}
    SPGLMapRect visibleMapRect() const override;
    std::int32_t scaleStepAtLeast() const override { return static_cast<std::int32_t>(distanceStepNotBelow()); }
    void setWorldMatrices() override;
    void setTargetMapPoint(float x, float y, std::int32_t scale) override;
    void targetMapPoint(float* x, float* y) const override;
    std::int32_t scaleForExtent(double extent) const override {
        return scaleForExtent(static_cast<std::int32_t>(extent < 2147483647.0 ? extent : 2147483647.0));
    }
    CPFixedVector2 projectWorld(const CPFixedVector3& scenePoint) const override;
    CPFixedVector3 groundPoint(const CPFixedVector2& normalised) const override;
    int zoomIn() override { return zoomInStep(); }
    int zoomOut() override { return zoomOutStep(); }
    std::int32_t nearestScaleStep() const override { return static_cast<std::int32_t>(nearestDistanceStep()); }
    int setSpriteMatrices(const SPGLLabelInfo& sprite) override;
    CPFixedVector2 projectSprite(const CPFixedVector3& point) const override;
    /// The sprite model-view of the last `setSpriteMatrices`.
    CPFixedMatrix4 m_mSprite;

    /// The camera distance steps: scale denominators 1000 to 50000000.
    static constexpr std::uint32_t kScaleSteps[15] = {1000,    2000,    5000,     10000,    20000,
                                                      50000,   100000,  200000,   500000,   1000000,
                                                      2000000, 5000000, 10000000, 20000000, 50000000};
    std::uint32_t nearestDistanceStep() const;
    /// One step nearer (1), or 0 at the first step.
    int zoomInStep();
    /// One step farther (1), or 0 at the last step.
    int zoomOutStep();
    std::uint32_t distanceStepNotBelow() const;
    std::uint32_t getCameraDistance() const { return static_cast<std::uint32_t>(m_nScale); }

    /// The scale number at which an extent of n map units fills the view.
    std::int32_t scaleForExtent(std::int32_t n) const;
    /// Looks at a map point; a distance other than 0 becomes the camera distance (at most the last step).
    void setCentreAndDistance(float cx, float cy, std::uint32_t distance);
    CPFixedVector2 ndcToWindow(const CPFixedVector2& p) const;
    CPFixedVector2 windowToNdc(CPFixed x, CPFixed y) const;
};

}  // namespace device
