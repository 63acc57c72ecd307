#pragma once

// The frame renderer of a map window as the frame cycle uses it: it owns the scene list, draws a frame with its
// overlays and knows where the position symbol stands.

#include "device/renderer/fixed_vector.h"

#include <array>
#include <cstdint>
#include <vector>

namespace device {

class CPCamera3D;
class CPGLRenderContext;
class CPGLSceneList;
class CPView3D;
struct SPScrObjList;

class CPGLRenderer {
public:
    virtual ~CPGLRenderer() = default;

    /// Sets up the scene list's arena and the overlays; 1 on success.
    virtual int load(CPGLRenderContext* renderContext) = 0;
    /// The night scheme and the base colour (0xAABBGGRR) from which the background shades are derived.
    virtual void setNightColours(std::int32_t night, std::uint32_t baseColour) = 0;
    virtual CPGLSceneList* sceneList() = 0;
    /// The screen areas that the buttons and the position symbol keep for themselves in the coming frame, in
    /// normalised screen units; no names are anchored in them. Null for a renderer without overlays.
    virtual const SPScrObjList* reserveScreen(const CPView3D& /*view*/) { return nullptr; }
    /// Clears, draws the scene list and the overlays and presents the frame.
    virtual void drawFrame(CPView3D& view, CPCamera3D* camera, std::int32_t rebuilt) = 0;
    /// Whether the position symbol changed since it was last drawn; its position in map units.
    virtual bool positionSymbolChanged(double* x, double* y) = 0;
    /// The position symbol: its heading (16.16 degrees), its map point and whether the position has a fix.
    virtual void setPositionHeading(std::int32_t heading) = 0;
    virtual void setPositionPoint(float x, float y) = 0;
    virtual void setPositionFix(std::int32_t hasFix) = 0;
    /// Releases the renderer's GL resources (textures, font and icon sheets) while its context is current.
    virtual void releaseResources() = 0;

    // The overlays that the camera controller drives. A renderer without them answers no button and shows nothing.

    /// The on-screen button under a pixel (y down): 1 zoom in, 2 zoom out, 3 rotate right, 4 rotate left,
    /// 5 community, 6 compass, 0 none.
    virtual std::int32_t buttonAt(const CPFixedVector2& /*pixel*/) const { return 0; }
    /// Which buttons a view mode shows; `alternative` is the panel's other layout.
    virtual void arrangeButtons(std::int32_t /*mode*/, std::int32_t /*flag*/, bool /*zoom*/, bool /*rotate*/,
                                bool /*alternative*/) {}
    /// Lays the buttons out for a window of this many pixels.
    virtual void layoutButtons(std::int32_t /*width*/, std::int32_t /*height*/) {}
    /// The pixel boxes (y down: left, top, right, bottom) of the buttons that are shown, so that a view can keep
    /// what it must show clear of them.
    virtual std::vector<std::array<std::int32_t, 4>> buttonBoxes() const { return {}; }
    /// The info box: a text (null keeps it) pinned at a map point when `anchored`.
    virtual void showInfo(const char16_t* /*text*/, bool /*anchored*/, std::int32_t /*x*/, std::int32_t /*y*/) {}
    virtual void clearInfo() {}
    /// The position symbol's colour scheme, 0 or 1.
    virtual void setPositionScheme(std::int32_t /*scheme*/) {}

    /// The position symbol is drawn.
    std::int32_t m_bPositionSymbol = 0;
    /// The scale text may be drawn.
    std::int32_t m_bScaleLabel = 1;
};

}  // namespace device
