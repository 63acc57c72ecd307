#pragma once

// What is drawn over the rendered map in every frame: the GPS marker (an image, or a small raised arrow with its
// shadow), the sky above the horizon of a tilted view, and the touch controls (zoom, rotate, community and the
// compass that turns with the map). Controls are laid out in screen pixels, origin top left, y down; every size is
// multiplied by the screen factor (2 on a high-resolution screen).

#include "device/renderer/fixed_matrix.h"
#include "device/renderer/gl_context_impl.h"
#include "device/renderer/render_types.h"
#include "device/renderer/scene.h"
#include "device/renderer/screen_objects.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace device {

class CPGLBitmapFont;
class CPGLFontSet;
class CPView3DImpl;

/// One textured screen rectangle.
class CPGLImageQuad {
public:
    void clear();
    /// The image of the resource folder, w x h pixels at offset (x, y) from its layout corner.
    void setup(const char16_t* fileName, CPFixed w, CPFixed h, CPFixed x, CPFixed y);
    void loadTexture();
    /// The screen quad from unscaled values.
    void place(CPFixed x, CPFixed y, CPFixed w, CPFixed h);
    /// The screen quad at (x, y), of the stored size.
    void move(CPFixed x, CPFixed y);
    /// All edges inclusive.
    bool hitTest(const CPFixedVector2& point) const;
    /// `symbol` draws the control's mark when the image is missing.
    void draw(std::uint8_t alpha, int symbol, CPFixed angle = FIXED_ZERO) const;

    CPFixed m_aScreen[12] = {};
    CPFixed m_aLocal[12] = {};
    CPFixed m_aTexCoords[8] = {};
    std::int32_t m_bHasTexture = 0;
    std::int32_t m_nSlot = 0;
    CPFixed m_fxWidth = FIXED_ZERO, m_fxHeight = FIXED_ZERO, m_fxX = FIXED_ZERO, m_fxY = FIXED_ZERO;

private:
    void drawMark(int symbol, CPFixed angle) const;
};

/// A bar of zoom steps: a background strip and a square for each step.
class CPGLZoomBar {
public:
    /// Enabled, with the background and `steps` squares.
    void setup(std::int32_t steps);
    /// The background, then `steps` (16.16, the whole part counts) squares from the last one back.
    void draw(CPFixed steps) const;

    std::int32_t m_bEnabled = 0;
    std::unique_ptr<CPGLImageQuad> m_pBackground;
    std::vector<CPGLImageQuad> m_steps;
    std::int32_t m_nSteps = 0;
};

/// A progress bar of 128 pieces, each a background and a foreground square.
class CPGLProgressBar {
public:
    static constexpr std::int32_t kPieces = 128;

    CPGLProgressBar();
    void setup();
    /// That many background pieces, then that many foreground ones (16.16, the whole part counts); nothing when
    /// either count is more than the pieces.
    void draw(CPFixed background, CPFixed foreground) const;

    std::int32_t m_bEnabled = 0;
    std::int32_t m_nPieces = 0;
    float m_fProgress = 0.0f;
    std::array<CPGLImageQuad, kPieces> m_background;
    std::array<CPGLImageQuad, kPieces> m_foreground;
};

/// The touch controls over the map and the display settings "ShowCompass" and "ShowScale".
class CPGLMapControls {
public:
    enum Control : int { kZoomIn, kZoomOut, kRotateLeft, kRotateRight, kCommunity, kCompass, kSpare, kCount };

    CPGLMapControls();
    /// Loads the images and reads the settings; 1.
    int load();
    /// Positions the controls for a window of W x H pixels; nothing before `load`.
    void layout(CPFixed width, CPFixed height);
    void placeCompass();
    /// The interaction mode (1, 2 or 3) and which controls it shows.
    void setMode(std::int32_t mode, bool zoom, bool rotate, bool community);
    void draw(CPView3DImpl& view);
    /// Takes the screen areas of the shown controls in the overlap list, so that no label or icon is placed
    /// under them, in a viewport of `width` x `height` pixels.
    void reserveScreen(SPScrObjList& list, CPFixed width, CPFixed height) const;
    /// 1 zoom in, 2 zoom out, 4 rotate left, 3 rotate right, 5 community, 6 compass, 0 none.
    std::int32_t hitTest(const CPFixedVector2& point) const;
    /// The pixel boxes (y down: left, top, right, bottom) of the controls that are drawn.
    std::vector<std::array<std::int32_t, 4>> shownBoxes() const;

    CPGLImageQuad m_quads[kCount];
    std::int32_t m_nMode = 0;
    CPFixed m_fxCompassAngle = FIXED_ZERO;
    std::int32_t m_bLoaded = 0;
    std::int32_t m_bZoomShown = 1;
    std::int32_t m_bRotateShown = 1;
    std::int32_t m_bCommunityShown = 0;
    std::int32_t m_bProgressShown = 0;
    /// Held for the navigation view; the draw pass shows neither.
    CPGLZoomBar m_zoomBar;
    std::int32_t m_bZoomBarShown = 0;
    CPGLProgressBar m_progressBar;

    /// "ShowCompass" (default 1) and "ShowScale" (default 0) of "Wendar\Map", read by `load`.
    static std::int32_t s_bShowCompass;
    static std::int32_t s_bShowScale;
};

/// The vehicle's position and heading over the map.
class CPGLGpsMarker {
public:
    CPGLGpsMarker();
    virtual ~CPGLGpsMarker() = default;
    virtual void setChanged(std::int32_t changed) { m_bChanged = changed; }
    virtual std::int32_t isChanged() const { return m_bChanged; }

    void loadImage();
    /// Map coordinates.
    void setPosition(float x, float y);
    /// 16.16 degrees.
    void setHeading(CPFixed degrees);
    /// The heading of a direction on the map: 0 along +y, turning towards -x.
    void setHeadingFromDirection(CPFixedVector2 direction);
    void setFixColours(std::int32_t fixValid);
    /// Clears the changed flag and draws the marker when it has a position.
    void update(CPView3DImpl& view);
    /// Takes the marker's screen area in the overlap list, so that no label hides under the vehicle.
    void reserveScreen(SPScrObjList& list, const CPView3DImpl& view) const;

    std::int32_t m_bChanged = 0;
    std::int32_t m_bFix = 0;
    std::int32_t m_bHasPosition = 0;
    CPFixed m_fxHeading = FIXED_ZERO;
    float m_fX = 0.0f, m_fY = 0.0f;
    CPFixedMatrix4 m_mHeading;
    std::int32_t m_bEnabled = 1;
    GLColour m_crTint = 0, m_crLeft = 0, m_crRight = 0, m_crShadow = 0;
    std::int32_t m_nSlot = 0;

private:
    /// The marker's scene point and size in this view; false when it is not drawn.
    bool placement(const CPView3DImpl& view, CPFixedVector3& point, CPFixed& size) const;
    void drawAt(const CPFixedVector3& p, CPFixed scale);
};

/// A chosen map point: a small circle, six pixels across on every screen, with an optional text in a box joined
/// to it by a leader line. It is drawn in normalised screen coordinates over the map.
class CPGLMapPin {
public:
    static constexpr std::int32_t kTextCapacity = 256;
    static constexpr std::int32_t kCirclePoints = 18;

    CPGLMapPin() { reset(); }
    /// A reset pin draws nothing until it gets a text; it takes its font anew.
    void reset();
    /// Takes the first font of the list and builds the circle; nothing without a font.
    void build(const CPGLFontSet* fonts);
    /// Map units.
    void setPosition(std::int32_t x, std::int32_t y);
    /// At most the first 255 characters are kept; null empties the text.
    void setText(const char16_t* text);
    /// A hidden label leaves the circle alone on the map.
    void setLabelHidden(std::int32_t hidden) { m_bLabelHidden = hidden; }
    /// The label's letters are laid out in the frame's arena.
    void draw(CPView3DImpl& view, CPGLFrameArena& arena);

    std::int32_t m_bInitialised = 0;
    std::int32_t m_bLabelHidden = 0;
    CPGLBitmapFont* m_pFont = nullptr;
    char16_t m_szText[kTextCapacity] = {};
    CPFixed m_aCircle[3 * kCirclePoints] = {};
    CPFixed m_aDrawnCircle[3 * kCirclePoints] = {};
    std::int32_t m_nX = 630000;
    std::int32_t m_nY = 500000;

private:
    /// The label placed beside the point (normalised screen units) and the leader line to it.
    void drawLabel(CPGLFrameArena& arena, const CPFixedVector2& point, const CPFixedVector2& labelFactor,
                   const CPFixedVector2& circleFactor);
};

/// A colour gradient above the horizon of a tilted view.
class CPGLSkyGradient {
public:
    CPGLSkyGradient();
    void setColour(GLColour base);
    void draw(CPView3DImpl& view);

    CPFixed m_fxLevel = FIXED_ONE;
    std::uint8_t m_aColours[24] = {};
    CPFixed m_aVertices[18] = {};
};

}  // namespace device
