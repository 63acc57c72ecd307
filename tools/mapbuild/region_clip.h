#pragma once

// An extract of OpenStreetMap data covers a region, but keeps every way that
// crosses the region's edge whole: a river or a railway that leaves the
// country runs on for tens of kilometres. The drawn lines and areas are cut
// at the region's box, so that the data set, and the extent it records, is
// the region and not the far ends of what crosses it.

#include "road_network.h"

#include <vector>

namespace mapbuild {

/// The pieces of a line that lie inside the box, in the line's order; none for a line wholly outside.
std::vector<SPGeoLine> clipLineToBox(const SPGeoLine& line, const SPGeoExtent& box);

/// The part of a ring that lies inside the box, closed again when the ring was; empty when fewer than three
/// points are left.
SPGeoLine clipRingToBox(SPGeoLine ring, const SPGeoExtent& box);

}  // namespace mapbuild
