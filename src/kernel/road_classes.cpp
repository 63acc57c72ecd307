/*
 * Hands the registration of the road storage classes to features::registerRoadClasses.
 */
#include "features/kvdf_regular_road.h"

namespace kernel {

void registerRoadStorageClasses() { features::registerRoadClasses(); }

}  // namespace kernel
