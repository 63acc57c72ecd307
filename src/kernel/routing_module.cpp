/*
 * Bundles the routing callbacks into one SPCompiledModule record and hands it to the kernel under
 * the name "routing".
 */
#include "kernel/routing_module.h"

#include "kernel/kernel.h"
#include "mapview/gdb/gps_markers.h"
#include "mapview/gdb/neighbourhood_objects.h"
#include "mapview/gdb/route_objects.h"
#include "routing/calculator/routing_module.h"

namespace kernel {

namespace {

constexpr const char* kModuleName = "routing";

/// The route and avoided places, then the neighbourhoods, then the GPS markers; the first error ends it.
base::HRESULT registerRoutingGraphicClasses(mapview::CPGraphicDatabaseManager* manager) {
    for (auto* registerClasses : {&mapview::registerRouteGraphicClasses, &mapview::registerNeighbourhoodGraphicClasses,
                                  &mapview::registerGPSMarkerClasses}) {
        // The array order is the call order: if the neighbourhood step fails, its code is returned
        // and the GPS markers stay unregistered.
        const base::HRESULT hr = registerClasses(manager);
        if (base::failed(hr)) return hr;
    }
    return base::S_OK;
}

}  // namespace

void registerRoutingModule() {
    // This check makes a repeated call harmless; it must look for the same name that is stored in
    // the record below.
    if (hasCompiledModule(kModuleName)) return;
    SPCompiledModule module;
    module.name = kModuleName;
    module.registerObjectClasses = &routing::registerRoutingObjectClasses;
    module.registerGraphicObjectClasses = &registerRoutingGraphicClasses;
    module.release = [] {
        base::ignoreResult(routing::exitRoutingModule(), "teardown: nothing is left to undo when letting go fails");
    };
    addCompiledModule(std::move(module));
}

}  // namespace kernel
