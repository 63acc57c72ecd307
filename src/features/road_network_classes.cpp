/*
 * Hands the implementation descriptors of the classes around the roads to the object cache, one
 * after another, so that the cache knows them by the time objects of these classes are wanted.
 */
#include "features/road_network_classes.h"

#include "data/object_cache.h"
#include "features/crossroad.h"
#include "features/road_aggregate.h"
#include "features/road_brunnel.h"
#include "features/route_number.h"
#include "features/settlement.h"

#include <initializer_list>

namespace features {

// Needs the object cache to be available already and gives E_FAIL without it.
base::HRESULT registerRoadNetworkClasses() {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return base::E_FAIL;
    // The element type is spelled out because the descriptors belong to different classes, and a
    // bare braced list could not settle on one pointer type. A new class is added as a further
    // line here.
    for (const data::CPObjectImplementationClass* descriptor :
         std::initializer_list<const data::CPObjectImplementationClass*>{
             &CPKVDFSettlementImplementation::CPKVDFSettlementImplementationClass::instance(),
             &CPKVDFPDASettlementImplementation::CPKVDFPDASettlementImplementationClass::instance(),
             &CPK3SettlementImpl::CPK3SettlementImplClass::instance(),
             &CPKVDFRoadFCAggregateImplementation::CPKVDFRoadFCAggregateImplementationClass::instance(),
             &CPKVDFPDARoadFCAggregateImplementation::CPKVDFPDARoadFCAggregateImplementationClass::instance(),
             &CPK3FCRoadAggregateImpl::CPK3FCRoadAggregateImplClass::instance(),
             &CPKVDFRoadNameAggregateImplementation::CPKVDFRoadNameAggregateImplementationClass::instance(),
             &CPKVDFPDARoadNameAggregateImplementation::CPKVDFPDARoadNameAggregateImplementationClass::instance(),
             &CPK3NameRoadAggregateImpl::CPK3NameRoadAggregateImplClass::instance(),
             &CPKVDFPDARouteNumberImplementation::CPKVDFPDARouteNumberImplementationClass::instance(),
             &CPK3RouteNumberImpl::CPK3RouteNumberImplClass::instance(),
             &CPMemoryCrossroadImplementation::CPMemoryCrossroadImplementationClass::instance(),
             &CPMemoryXYFakeObjectImplementation::CPMemoryXYFakeObjectImplementationClass::instance(),
             &CPKVDFRoadBrunnelImplementation::CPKVDFRoadBrunnelImplementationClass::instance(),
             &CPKVDFPDARoadBrunnelImplementation::CPKVDFPDARoadBrunnelImplementationClass::instance(),
             &CPK3RoadBrunnelImpl::CPK3RoadBrunnelImplClass::instance()}) {
        const base::HRESULT hr = cache->registerImplementationClass(descriptor);
        // The first failure ends the loop and its result is passed on. Descriptors registered
        // before it are not taken back, so a failure can leave part of the list registered.
        if (base::failed(hr)) return hr;
    }
    return base::S_OK;
}

}  // namespace features
