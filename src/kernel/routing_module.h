#pragma once

// The routing module compiled into the kernel: at attach it enters the
// storage classes of the route calculator, the avoided places, the route
// neighbourhoods and the GPS objects; once the map view's graphic database is
// open it enters the graphic classes that draw them; at shut-down it releases
// the process's calculator and GPS fix. Programs that show routes on the PC
// map call this once before they start the kernel; a second call adds nothing.

namespace kernel {

void registerRoutingModule();

}  // namespace kernel
