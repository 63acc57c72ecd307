/*
 * Chains the hooks of the routing parts: registration stops if the calculator's classes fail and
 * otherwise returns the GPS result, while the exit hook releases both and reports success.
 */
#include "routing/calculator/routing_module.h"

#include "routing/areas/neighbourhood.h"
#include "routing/calculator/route_calculator.h"
#include "routing/gps/gps_car_data.h"
#include "routing/gps/gps_data.h"

namespace routing {

base::HRESULT registerRoutingObjectClasses() {
    base::HRESULT hr = registerRouteCalculatorClasses();
    if (base::failed(hr)) return hr;
    registerNeighbourhoodClasses();
    return registerGPSDataClasses();
}

base::HRESULT exitRoutingModule() {
    releaseRouteCalculator();
    releaseGPSData();
    return base::S_OK;
}

}  // namespace routing
