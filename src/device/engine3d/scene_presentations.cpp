/*
 * Connects the engine's scene with what it shows, through two entry points that do not depend on
 * each other. One gives the presentation manager its presentation objects, which all work with the
 * manager's one style set. The other installs three callbacks through which the scene fetches the
 * route, the recorded trace and the route's bounds. The route callbacks ask for the process's
 * calculator anew on each call and keep no state here.
 */
#include "device/engine3d/scene_presentations.h"

#include "device/engine3d/address_point_presentation.h"
#include "device/engine3d/admin_unit_presentation.h"
#include "device/engine3d/drawing_name_presentation.h"
#include "device/engine3d/drawing_presentations.h"
#include "device/engine3d/gps_trace_presentation.h"
#include "device/engine3d/poi_presentations.h"
#include "device/engine3d/presentation_manager.h"
#include "device/engine3d/road_label_presentation.h"
#include "device/engine3d/road_presentations.h"
#include "device/engine3d/route_presentation.h"
#include "device/engine3d/settlement_presentation.h"
#include "device/services/gps_manager.h"
#include "routing/calculator/route_calculator.h"

#include <memory>

namespace device {

namespace {

// A failed lookup gives an empty pointer, so callers must test the result before using it.
base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> processCalculator() {
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calculator;
    if (base::failed(routing::getRouteCalculator(&calculator))) return {};
    return calculator;
}

// Each call wraps the calculator in a new map object. Whether the route is valid is not tested
// here; only the bounds callback does that.
base::CPSmartPtr<data::CPObject> processRoute() {
    auto calculator = processCalculator();
    if (!calculator) return {};
    return base::CPSmartPtr<data::CPObject>(
        new CPRouteMapObject(base::CPSmartPtr<routing::CPRouteCalculator>(calculator.get())));
}

// The null test on the line also covers a missing calculator, so it must come before
// isRouteValid(). On false, `out` is left untouched.
bool processRouteBounds(base::SPDRect* out) {
    auto calculator = processCalculator();
    const geometry::CPPolylineGeometry* line = calculator ? calculator->getRouteLine() : nullptr;
    if (!out || !line || !calculator->isRouteValid()) return false;
    base::CPPOINT min{}, max{};
    if (base::failed(line->getBoundingBox(&min, &max))) return false;
    out->left = min.x;
    out->bottom = min.y;
    out->right = max.x;
    out->top = max.y;
    return true;
}

}  // namespace

// The order of the callbacks matters: route object, trace object, route bounds.
void registerSceneOverlays() { setSceneOverlaySource({&processRoute, &getGPSTraceObject, &processRouteBounds}); }

// The manager takes ownership of each presentation, while the style set is passed as a plain
// pointer that they all share.
void registerScenePresentations(CPPresentationManager3D& manager) {
    CPStyleSet3D* styles = manager.styleSet();
    manager.addPresentation(std::make_unique<CPDrawingAreaPresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPDrawingLinePresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPDrawingNamePresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPAdminUnitPresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPPOIPresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPMultiPOIPresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPAddressPointPresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPRoadLabelPresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPRoadAggregatePresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPRoadNamePresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPRoadBrunnelPresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPSettlementPresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPRoutePresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPGPSTracePresentation3D>(styles));
}

}  // namespace device
