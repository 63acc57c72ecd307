#pragma once

// The renderer's side of a scene build: its style table, its builders and the scene list that receives the
// drawables. The scene builder fills it through the style set; the view context prepares it for every rebuild.

#include "device/renderer/render_types.h"

#include <cstdint>

namespace device {

class CPGLSceneList;

class CPGLRenderContext {
public:
    virtual ~CPGLRenderContext() = default;

    /// The folder of the renderer's resource files.
    virtual void setResourceFolder(const char16_t* folder) = 0;
    /// Empties the style table, so that styles are registered again on first use.
    virtual void clearStyles() = 0;
    /// The list that the next scene build fills.
    virtual void setSceneList(CPGLSceneList* list) = 0;
    /// Loads the icon sheets of the icon set (with a current GL context).
    virtual int loadIcons() = 0;

    /// The loaded area of the scene, top the larger y.
    SPGLMapRect m_rcScene;
    /// The style that fills the background, chosen during a build; null before.
    const void* m_pBackgroundStyle = nullptr;
    std::int32_t m_bNightColours = 0;
    /// Set to have the next frame rebuild the scene.
    std::int32_t m_bRebuild = 0;
};

}  // namespace device
