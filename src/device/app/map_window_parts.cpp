/*
 * Builds the set of drawing objects for a 3D map window and registers the function that builds it,
 * so that each call yields a set of its own.
 */
#include "device/app/map_window_parts.h"

#include "device/engine3d/camera3d_impl.h"
#include "device/engine3d/map_window.h"
#include "device/renderer/frame_renderer_impl.h"
#include "device/renderer/gl_context_impl.h"
#include "device/renderer/render_context_impl.h"
#include "device/renderer/view3d_impl.h"

namespace device {

namespace {

SPMapWindowParts makeParts(IPTimerHost& timers) {
    SPMapWindowParts parts;
    auto view = std::make_unique<CPView3DImpl>();
    // The context points into the view, so the view is made first; moving the unique_ptr
    // afterwards leaves that address unchanged.
    parts.renderContext = std::make_unique<CPGLRenderContextImpl>(&view->m_transform);
    parts.view = std::move(view);
    parts.renderer = std::make_unique<CPGLRendererImpl>();
    parts.glContext = std::make_unique<CPGLContextImpl>();
    parts.camera = std::make_unique<CPCamera3DImpl>(&timers);
    return parts;
}

}  // namespace

void installMapWindowParts() { setMapWindowPartsFactory(&makeParts); }

}  // namespace device
