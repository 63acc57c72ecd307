#include "device/engine3d/scene_presentations.h"

#include "device/engine3d/address_point_presentation.h"
#include "device/engine3d/admin_unit_presentation.h"
#include "device/engine3d/drawing_name_presentation.h"
#include "device/engine3d/drawing_presentations.h"
#include "device/engine3d/poi_presentations.h"
#include "device/engine3d/presentation_manager.h"
#include "device/engine3d/road_presentations.h"

#include <memory>

namespace device {

void registerScenePresentations(CPPresentationManager3D& manager) {
    CPStyleSet3D* styles = manager.styleSet();
    manager.addPresentation(std::make_unique<CPDrawingAreaPresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPDrawingLinePresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPDrawingNamePresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPAdminUnitPresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPPOIPresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPMultiPOIPresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPAddressPointPresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPRoadAggregatePresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPRoadNamePresentation3D>(styles));
    manager.addPresentation(std::make_unique<CPRoadBrunnelPresentation3D>(styles));
}

}  // namespace device
