#pragma once

// Connects the kernel's start and stop to the map view: the graphic database
// step opens the graphic database manager, shut-down deletes it, and the map
// view's Escape actions join the kernel's list. Programs that draw maps call
// this once in `main` before they start the kernel.

namespace kernel {

void registerMapViewHooks();

}  // namespace kernel
