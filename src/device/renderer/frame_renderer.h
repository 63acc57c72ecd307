#pragma once

// One frame of the map: the screen is cleared to the background of the scale and the day or night scheme (or to the
// colour of a background area of the scene), the scene list draws itself under the view's matrices, and the frame
// is presented.

#include "device/renderer/render_context.h"

#include <memory>

namespace device {

class CPGLRenderer {
public:
    static constexpr std::uint32_t kArenaBytes = 0x140000;

    CPGLRenderer();
    ~CPGLRenderer();
    CPGLRenderer(const CPGLRenderer&) = delete;
    CPGLRenderer& operator=(const CPGLRenderer&) = delete;

    /// Takes the render context, gives the texture manager its folder and sets the arena up; 1 when it was.
    int load(CPGLRenderContext* renderContext);
    /// Empties the scene list; answers 1.
    int flush();
    void drawFrame(CPView3D& view, std::int32_t flag);
    /// The packed colour the frame is cleared to.
    GLColour backgroundColour(const CPView3D& view) const;

    CPGLRenderContext* m_pRenderContext = nullptr;
    std::unique_ptr<CPGLSceneList> m_pSceneList;
    std::int32_t m_bPositionSymbol = 0;
    std::int32_t m_bScaleLabel = 1;
    std::int32_t m_bNightColours = 0;
};

}  // namespace device
