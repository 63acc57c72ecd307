#pragma once

// Everything the renderer draws over the map in screen space, and the frame arena that what it lays out for one
// frame lives in: the GPS marker, the sky, the map pin, the touch controls, the scale text and the sign board.
// Drawn in that order after the scene; the sign board is held but not drawn.

#include "device/renderer/frame_batch.h"
#include "device/renderer/map_overlays.h"
#include "device/renderer/sign_board.h"

#include <cstdint>
#include <memory>

namespace device {

class CPGLBitmapFont;
class CPGLFontSet;
class CPView3DImpl;

/// The scale text's font, bound at the first frame after a flush, and where the text stands.
struct SPGLScaleLabel {
    std::int32_t m_bBound = 0;
    CPGLBitmapFont* m_pFont = nullptr;
    CPFixed m_fxX = FIXED_ZERO;
    CPFixed m_fxY = FIXED_ZERO;
};

class CPGLOverlay {
public:
    /// The arena of the overlays' per-frame geometry.
    static constexpr std::uint32_t kArenaBytes = 1310720;

    CPGLOverlay();
    /// Releases every texture and the texture manager with them.
    ~CPGLOverlay();
    CPGLOverlay(const CPGLOverlay&) = delete;
    CPGLOverlay& operator=(const CPGLOverlay&) = delete;

    /// Gives the texture manager `folder`, sets the arena up and loads the controls and the marker's image; 1 when
    /// the arena and the controls were set up.
    int setUp(const char16_t* folder);
    /// At the start of every frame: empties the arena.
    void resetFrame();
    /// When the scene is rebuilt from nothing: the pin is cleared, the sign board hidden and the scale text takes
    /// its font anew.
    void reset();
    /// The marker (when `marker`), the sky, the pin, the controls and, when `scale` and "ShowScale" is 1, the
    /// scale text. The pin and the scale text take their fonts from `fonts`.
    void draw(CPView3DImpl& view, const CPGLFontSet* fonts, bool marker, bool scale);

    /// " 1 : <scale>" at the top left corner of the screen, white over a black copy a little up and to the left.
    void drawScaleText(SPGLScaleLabel& label, CPView3DImpl& view);

    CPGLFrameBatch m_batch;
    CPGLGpsMarker m_marker;
    CPGLSkyGradient m_sky;
    CPGLMapPin m_pin;
    CPGLMapControls m_controls;
    SPGLScaleLabel m_scaleLabel;
    /// Kept hidden: the draw pass does not show it.
    std::unique_ptr<CPGLSignBoard> m_pSignBoard = std::make_unique<CPGLSignBoard>();
};

}  // namespace device
