#pragma once

// The graphic classes of the map's own objects, entered for the generic
// graphic database. Call once before the graphic database manager is made.

namespace mapview {

/// Enters the point, drawing, unit, settlement and road graphic classes, in the order the generic database registers
/// them.
void registerGraphicObjectClasses();

}  // namespace mapview
