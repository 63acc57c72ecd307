#pragma once

// The builder of text labels: one bitmap font per face, loaded on first use from its glyph sheet pair
// "Font_<face>_700" (and the outline pair "Font_<face>_700_s") in the resource folder, and the choice of how a text
// request is placed: at a point, beside an icon, on a line facing the viewer, or flat along a line.

#include "device/renderer/bitmap_font.h"
#include "device/renderer/render_context_impl.h"
#include "device/renderer/sprite_sheet.h"
#include "device/renderer/text_label.h"

#include <cstdint>
#include <vector>

namespace device {

class CPGLFontSet : public CPGLBuilder {
public:
    static constexpr std::uint32_t kOwnArenaBytes = 32768;

    explicit CPGLFontSet(CPGLRenderContextImpl* owner);
    ~CPGLFontSet() override;
    CPGLFontSet(const CPGLFontSet&) = delete;
    CPGLFontSet& operator=(const CPGLFontSet&) = delete;

    /// A label of the request in the style, or null; `more` asks the caller for the other reading direction of a
    /// label laid flat along a line.
    CPGLSceneObject* build(SPGLDrawRequest& request, SPGLStyle& style, std::int32_t& more) override;
    base::HRESULT prepareStyle(SPGLStyle&, std::int32_t) override { return 0; }
    int measure(SPGLDrawRequest& request, SPGLStyle& style, std::int32_t& width, std::int32_t& height) override {
        return measureText(request, style, width, height);
    }

    void clear();
    /// The font slot of a face, or -1 when its sheet is missing or damaged.
    std::int32_t loadFont(const char16_t* faceName);
    /// The face-table entry of the style's font, loading it on first use; -1 when it cannot be loaded.
    std::int32_t findOrLoadFace(const SPGLStyle& style);
    /// 1 with the text's size in map units; 0 (and zeros) without its font.
    int measureText(SPGLDrawRequest& request, SPGLStyle& style, std::int32_t& outWidth, std::int32_t& outHeight);
    CPGLBitmapFont* findFontByKey(std::int32_t key) const;
    /// The font of a 1-based slot number, or null.
    CPGLBitmapFont* getFont(std::int32_t number) const;
    void resetToDefault();
    void releaseTextures();
    void resetArena();

    /// Moves the origin by the anchor quad's corners so that the text stands beside its icon.
    static void applyAlignment(const SPGLQuad& box, SPTextPlacement& placement, std::int32_t alignment);
    /// The middle and the second end (scene units) of the longest segment of map points.
    void longestSegmentMidpoint(const base::CPPOINT* points, std::int32_t count, CPFixedVector3& outMid,
                                CPFixedVector3& outEnd) const;
    /// The middle and the far end (scene units) of the longest stretch of a segment that the view shows, measured on
    /// the screen, preferring stretches that hold a text of `textWidth` units at size `textSize`; false when the
    /// view shows none of the line.
    bool longestVisibleStretch(const base::CPPOINT* points, std::int32_t count, CPFixed textWidth,
                               std::int32_t textSize, CPFixedVector3& outMid, CPFixedVector3& outEnd) const;
    /// Raises the geometry by `height` and answers a downward tail of three vertices under its middle.
    CPFixedVector3* buildCalloutTail(SPTextGeometry& geometry, CPFixed width, CPFixed height);
    /// The point at half the length of a polyline of map points.
    static base::CPPOINT pathMidpoint(const base::CPPOINT* points, std::int32_t count);
    static char16_t* upperCaseText(char16_t* text);

    /// The view whose tilt decides between labels facing the viewer and labels laid in the scene plane.
    const CPView3D* m_pView = nullptr;
    /// The screen areas that the overlays keep (boxes without owner), or null: no name is anchored in them.
    const SPScrObjList* m_pReserved = nullptr;

    struct SPFaceEntry {
        std::int32_t key = 0;
        std::int32_t font = 0;
        char16_t faceName[256] = {};
    };
    std::vector<CPGLBitmapFont*> m_fonts;
    std::vector<SPFaceEntry> m_faces;
    CPGLFrameArena m_ownArena;

private:
    CPFixedVector3 toScene(const base::CPPOINT& p) const;
    /// The text of a request, padded with a space on each side when boxed.
    const char16_t* labelText(const SPGLDrawRequest& request);
    SPTextGeometry* layOut(CPGLBitmapFont& font, SPGLDrawRequest& request, SPGLStyle& style, const char16_t* text,
                           SPTextPlacement& placement, CPFixedVector3& position, CPFixedVector3& labelDirection,
                           std::int32_t& more);
    /// A text at the request's map point (or its one path point), facing the viewer or lying in the scene.
    SPTextGeometry* layOutAtPoint(CPGLBitmapFont& font, SPGLDrawRequest& request, SPGLStyle& style,
                                  const char16_t* text, SPTextPlacement& placement, bool upright, std::int32_t more);
    /// Moves a text beside the icon it is anchored to, by the style's alignment.
    static void alignBesideIcon(const SPGLDrawRequest& request, const SPGLStyle& style, SPTextPlacement& placement);
    /// A line's text facing the viewer, at the longest stretch of the line where it shows.
    SPTextGeometry* layOutUpright(CPGLBitmapFont& font, const SPGLDrawRequest& request, const SPGLStyle& style,
                                  const char16_t* text, SPTextPlacement& placement, CPFixedVector3& position,
                                  CPFixedVector3& labelDirection);
    /// A line's text lying flat in the scene plane, along its two points or its whole path.
    SPTextGeometry* layOutFlat(CPGLBitmapFont& font, const SPGLDrawRequest& request, const char16_t* text,
                               SPTextPlacement& placement, std::int32_t& more);
    CPGLTextLabel* wrap(CPGLBitmapFont& font, SPGLDrawRequest& request, SPGLStyle& style, SPTextGeometry* geometry,
                        const SPTextPlacement& placement, const CPFixedVector3& position,
                        const CPFixedVector3& labelDirection, std::int32_t& more);

    /// The best stretch of a line found so far: its middle and far end (scene units) and its score; whether it holds
    /// the whole text.
    struct SPStretch {
        CPFixedVector3 mid{}, end{};
        double score = 0.0;
        bool fitting = false;
    };
    /// Measures the stretches of a line that the view shows, each within one segment or, `overVertices`, also over
    /// vertices where the line keeps its direction.
    void measureStretches(const base::CPPOINT* points, std::int32_t count, CPFixed textWidth, std::int32_t textSize,
                          bool overVertices, SPStretch& out) const;
    /// Whether a text laid straight and centred on a stretch reaches into a screen area that the overlays keep.
    bool reachesReserved(const SPStretch& stretch, CPFixed textWidth, std::int32_t textSize) const;

    char16_t m_szPadded[256] = {};
    /// The overall direction of the last forward path label.
    CPFixedVector3 m_vLastPathDirection{};
};

}  // namespace device
