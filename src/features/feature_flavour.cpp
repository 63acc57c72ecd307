/*
 * Keeps one constant table of traits for the PC program and one for the device, and selects
 * between them by the process's flavour. Callers read a flag or call through a function pointer
 * instead of testing the flavour themselves. The two road-info functions depend on the same flag:
 * one stores an interface as an untyped pointer, the other casts it back.
 */
#include "features/feature_flavour.h"

#include "config/flavour.h"
#include "features/anty_geocoder.h"
#include "features/feature_pool.h"
#include "features/road.h"
#include "features/road_info.h"
#include "features/road_search.h"

namespace features {

namespace {

/// The PC program binds to road elements: the road of the nearest one.
HRESULT nearestRoadByElements(int x, int y, data::IDObject_t* road, geometry::CPPOINT* onRoad, int filter) {
    kernel::SPObjectRef found;
    // The type of found selects the overload: a reference gets the element search, while the smart
    // pointer in nearestWholeRoad gets the whole-road search.
    const HRESULT hr = findNearestRoadElement(x, y, &found, onRoad, filter);
    *road = base::succeeded(hr) ? found.id.value : data::kNullObjectId;
    return hr;
}

/// The device program binds to whole roads.
HRESULT nearestWholeRoad(int x, int y, data::IDObject_t* road, geometry::CPPOINT* onRoad, int mode) {
    base::CPSmartPtr<CPRoad> found;
    const HRESULT hr = findNearestRoadElement(x, y, &found, onRoad, mode);
    *road = data::kNullObjectId;
    // A search that succeeds without giving a road leaves the null id in place, so callers should
    // check the id as well as the result.
    if (base::succeeded(hr) && found) found->getId(road);
    return hr;
}

IPAntyGeocoder* newPcGeocoder() { return new CPAntyGeocoder(); }
IPAntyGeocoder* newDeviceGeocoder() { return new CPDeviceAntyGeocoder(); }

constexpr SPFeatureFlavour kPcFeatureFlavour{
    .settlementPrefixes = true,
    .bindsWholeRoads = false,
    .areaLayerMask = kAreaLayerMask,
    .areaSearchLocksData = false,
    .addressPlaceInFront = false,
    .crossroadRouteNames = false,
    .findNearestRoad = nearestRoadByElements,
    .newAntyGeocoder = newPcGeocoder,
    .poolsFeatureObjects = false,
};
constexpr SPFeatureFlavour kDeviceFeatureFlavour{
    .settlementPrefixes = false,
    .bindsWholeRoads = true,
    .areaLayerMask = kDeviceAreaLayerMask,
    .areaSearchLocksData = true,
    .addressPlaceInFront = true,
    .crossroadRouteNames = true,
    .findNearestRoad = nearestWholeRoad,
    .newAntyGeocoder = newDeviceGeocoder,
    .poolsFeatureObjects = true,
};

}  // namespace

const SPFeatureFlavour& featureFlavour() {
    // Any kind other than device gets the PC table. Both tables are constants of static lifetime,
    // so the reference stays valid.
    return kernel::flavour().kind == kernel::FlavourKind::device ? kDeviceFeatureFlavour : kPcFeatureFlavour;
}

bool SPFeaturePoolChoice::usesPool() { return featureFlavour().poolsFeatureObjects; }

HRESULT answerRoadInfo(IPRoadInfo* elements, IPWholeRoadInfo* wholeRoads, void** out) {
    *out = featureFlavour().bindsWholeRoads ? static_cast<void*>(wholeRoads) : static_cast<void*>(elements);
    return base::S_OK;
}

IPWholeRoadInfo* asWholeRoadInfo(data::CPObject* object) {
    // The flag must be tested before the query: without whole-road binding, answerRoadInfo stores
    // the element interface in the void pointer, and the cast below would give it the wrong type.
    if (object == nullptr || !featureFlavour().bindsWholeRoads) return nullptr;
    void* answer = nullptr;
    if (base::failed(object->queryInterface(kClassRoadInfo, &answer))) return nullptr;
    return static_cast<IPWholeRoadInfo*>(answer);
}

}  // namespace features
