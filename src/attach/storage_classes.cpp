// Registers the storage classes of the map and user data with the data-set manager, in the kernel's fixed order.
// Objects of a class that no entry names stay unread, as when a data file holds a class that no program version
// knows.

#include "attach/storage_classes.h"

#include <initializer_list>

#include "data/kvdf_regular_implementation.h"
#include "data/object_cache.h"
#include "features/address_point.h"
#include "features/address_point_families.h"
#include "features/admin_unit.h"
#include "features/crossroad.h"
#include "features/drawing_file_shapes.h"
#include "features/drawing_storage.h"
#include "features/fake_search_object.h"
#include "features/k3_road.h"
#include "features/k3_road_name.h"
#include "features/k5_fc_road.h"
#include "features/kvdf_pda_road.h"
#include "features/kvdf_regular_road.h"
#include "features/kvdf_road_name.h"
#include "features/multi_poi.h"
#include "features/poi_storage.h"
#include "features/road_aggregate.h"
#include "features/road_brunnel.h"
#include "features/route_number.h"
#include "features/settlement.h"
#include "features/user_poi.h"

namespace kernel {

// Builds one shared list of class descriptors and offers it, entry by entry, to an object cache.
// The list is a function-local static: the first call fills it from the instance() singletons, and
// later calls return a reference to the same vector. The vector holds plain pointers and owns none
// of the descriptors. registerStorageClasses walks it from front to back, so the position of an
// entry decides when its class is offered to the cache. A further storage class needs one more
// entry in the list and no change to the loop.
const std::vector<const data::CPObjectImplementationClass*>& storageClasses() {
    using namespace features;
    // Each entry is the descriptor of one storage class; the order is the registration order.
    static const std::vector<const data::CPObjectImplementationClass*> classes = {
        &data::CPKVDFGhostImplementation::CPKVDFGhostImplementationClass::instance(),
        &CPKVDFRegularDrawingLineImplementation::CPKVDFRegularDrawingLineImplementationClass::instance(),
        &CPKVDFRegularDrawingAreaImplementation::CPKVDFRegularDrawingAreaImplementationClass::instance(),
        &CPKVDFDrawingNameImplementation::CPKVDFDrawingNameImplementationClass::instance(),
        &CPKVDFAdminUnitImplementation::CPKVDFAdminUnitImplementationClass::instance(),
        &CPKVDFSettlementImplementation::CPKVDFSettlementImplementationClass::instance(),
        &CPKVDFRegularRoadImplementation::CPKVDFRegularRoadImplementationClass::instance(),
        &CPKVDFRoadNameImplementation::CPKVDFRoadNameImplementationClass::instance(),
        &CPKVDFRoadBrunnelImplementation::CPKVDFRoadBrunnelImplementationClass::instance(),
        &CPKVDFRoadFCAggregateImplementation::CPKVDFRoadFCAggregateImplementationClass::instance(),
        &CPKVDFRoadNameAggregateImplementation::CPKVDFRoadNameAggregateImplementationClass::instance(),
        &CPMemoryCrossroadImplementation::CPMemoryCrossroadImplementationClass::instance(),
        &CPMemoryXYFakeObjectImplementation::CPMemoryXYFakeObjectImplementationClass::instance(),
        &CPMemoryFakeSearchObjectImplementation::CPMemoryFakeSearchObjectImplementationClass::instance(),
        &CPKVDFRegularPOIImplementation::CPKVDFRegularPOIImplementationClass::instance(),
        &CPKVDFMultiPOIImplementation::CPKVDFMultiPOIImplementationClass::instance(),
        &CPKVDFAddressPointImplementation::CPKVDFAddressPointImplementationClass::instance(),
        &CPKVDFAddressPointNameImplementation::CPKVDFAddressPointNameImplementationClass::instance(),
        &CPRWRegularPOIImplementation::CPRWRegularPOIImplementationClass::instance(),
        &CPKVDFPDARoadImplementation::CPKVDFPDARoadImplementationClass::instance(),
        &CPKVDFPDARoadBrunnelImplementation::CPKVDFPDARoadBrunnelImplementationClass::instance(),
        &CPKVDFPDARoadNameImplementation::CPKVDFPDARoadNameImplementationClass::instance(),
        &CPKVDFPDARouteNumberImplementation::CPKVDFPDARouteNumberImplementationClass::instance(),
        &CPKVDFPDAPOIImplementation::CPKVDFPDAPOIImplementationClass::instance(),
        &CPKVDFPDAAddressPointImplementation::CPKVDFPDAAddressPointImplementationClass::instance(),
        &CPKVDFPDADrawingLineImplementation::CPKVDFPDADrawingLineImplementationClass::instance(),
        &CPKVDFPDADrawingAreaImplementation::CPKVDFPDADrawingAreaImplementationClass::instance(),
        &CPKVDFPDADrawingNameImplementation::CPKVDFPDADrawingNameImplementationClass::instance(),
        &CPKVDFPDAAdminUnitImplementation::CPKVDFPDAAdminUnitImplementationClass::instance(),
        &CPKVDFPDASettlementImplementation::CPKVDFPDASettlementImplementationClass::instance(),
        &CPKVDFPDAMultiPOIImplementation::CPKVDFPDAMultiPOIImplementationClass::instance(),
        &CPKVDFPDARoadFCAggregateImplementation::CPKVDFPDARoadFCAggregateImplementationClass::instance(),
        &CPKVDFPDARoadNameAggregateImplementation::CPKVDFPDARoadNameAggregateImplementationClass::instance(),
        &CPMemoryAddressPointImplementation::CPMemoryAddressPointImplementationClass::instance(),
        &CPMemDrawingLineImplementation::CPMemDrawingLineImplementationClass::instance(),
        &CPMemDrawingCircleImplementation::CPMemDrawingCircleImplementationClass::instance(),
        &CPK3AdminUnitImpl::CPK3AdminUnitImplClass::instance(),
        &CPK3SettlementImpl::CPK3SettlementImplClass::instance(),
        &CPK3FCRoadAggregateImpl::CPK3FCRoadAggregateImplClass::instance(),
        &CPK3NameRoadAggregateImpl::CPK3NameRoadAggregateImplClass::instance(),
        &CPK3RoadImpl::CPK3RoadImplClass::instance(),
        &CPK3RoadBrunnelImpl::CPK3RoadBrunnelImplClass::instance(),
        &CPK3RoadNameImpl::CPK3RoadNameImplClass::instance(),
        &CPK3RouteNumberImpl::CPK3RouteNumberImplClass::instance(),
        &CPK3AddressPointImpl::CPK3AddressPointImplClass::instance(),
        &CPK3AddressPointNameImpl::CPK3AddressPointNameImplClass::instance(),
        &CPK3POIImpl::CPK3POIImplClass::instance(),
        &CPK3MultiPOIImpl::CPK3MultiPOIImplClass::instance(),
        &CPK3DrawingLineImpl::CPK3DrawingLineImplClass::instance(),
        &CPK3DrawingAreaImpl::CPK3DrawingAreaImplClass::instance(),
        &CPK3DrawingNameImpl::CPK3DrawingNameImplClass::instance(),
        &CPK5FCRoadImpl::CPK5FCRoadImplClass::instance(),
    };
    // Callers get a const reference to the static vector, not a copy, so they share one list and
    // cannot add, drop or reorder entries through it. The language lets only one thread run the
    // initialisation while others wait, so a first call from two threads still builds a single
    // list. Moving an entry above changes the registration order for every cache that is filled
    // afterwards, while appending one at the end leaves the order of the existing entries as it
    // is.
    return classes;
}

// Offers the whole list to one cache. The loop does not stop at a refusal: if the cache turns down
// the second entry, the third is still offered. Each result goes to ignoreResult, so nothing about
// a refusal reaches the caller, and a class that turns out to be unregistered has to be looked for
// in the cache, not in a return value. No state is kept here between calls, so several caches can
// be filled in turn and each is offered the same entries in the same order.
void registerStorageClasses(data::CPObjectCache& cache) {
    // A class already filed (a second attach) is refused by the manager; that is no failure of the start.
    for (const data::CPObjectImplementationClass* descriptor : storageClasses())
        base::ignoreResult(cache.registerImplementationClass(descriptor),
                           "each cache takes the classes of its own kind and refuses the rest");
}

}  // namespace kernel
