#pragma once
// The parts with which the program's 3D map windows draw: the perspective view with its camera controller, the
// OpenGL ES render context, frame renderer and GL context. Installed once at start, before the map page creates its
// window.

namespace device {

/// Makes every 3D map window created from now on draw with the renderer's own parts.
void installMapWindowParts();

}  // namespace device
