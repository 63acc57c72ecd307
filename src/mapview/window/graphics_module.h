#pragma once

// The start and end of the kernel's drawing code in a program. The program
// hands over the module that holds the kernel's resources: the texts of the
// kernel's error codes and the texts that the feature objects put into their
// descriptions are loaded from it from then on. The end stops the shared
// smooth-drawing activation for good, frees the colours added while the
// program ran and unregisters the map window class.

#include "base/result.h"
#include "base/text/text_module.h"

namespace mapview {

/// Keeps the module as the kernel's resources and registers the map window
/// class; once before the graphics library and the map view are used. A
/// null module leaves the kernel without resource texts.
base::HRESULT initGraphicsModule(const base::CPTextModule* module);
/// The counterpart of `initGraphicsModule`, once after the program stopped
/// using the graphics library and the map view.
base::HRESULT exitGraphicsModule();
/// The module given at the start; null before it and after the end.
const base::CPTextModule* getResourceModule();

}  // namespace mapview
