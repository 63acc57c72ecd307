// Registers the storage classes of the map and user data with the data-set manager. The road classes are
// registered from a file of their own (road_classes.cpp) because their header and the point header cannot yet
// be included together in one file.

#include "kernel/storage_classes.h"
#include "features/drawing_storage.h"
#include "features/poi_storage.h"

namespace kernel {

void registerRoadStorageClasses();

void registerStorageClasses() {
    features::registerDrawingObjectClasses();
    registerRoadStorageClasses();
    features::registerPOIClasses();
}

}  // namespace kernel
