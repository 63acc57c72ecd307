#pragma once

// The parts that a 3D map window draws with on the device: the perspective view, the render context over the
// view's map-to-scene transform, the frame renderer, an EGL context and the camera controller.

#include "device/engine3d/map_window.h"

namespace device {

SPMapWindowParts makeMapWindowParts(IPTimerHost& timers);
/// Has every new 3D map window made with these parts; the program does it once at start, before the map page
/// creates its window.
void useMapWindowParts();

}  // namespace device
