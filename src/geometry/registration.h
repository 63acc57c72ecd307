#pragma once

// Enters the creators of the concrete geometry classes into the archive's
// table by class id, so that stored geometries can be read back, and hands the
// calculator's general operations to the classes that need them. Called once
// at start-up by each program (and by tests); calling it again is harmless.

namespace geometry {

void registerGeometryClasses();

}  // namespace geometry
