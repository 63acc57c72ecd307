/*
 * Gives the generic graphic database one ordered list of class descriptors, each standing for a
 * graphic class that can wrap the map's own objects.
 */
#include "mapview/gdb/graphic_object_classes.h"

#include "mapview/gdb/drawing_graphic_objects.h"
#include "mapview/gdb/graphic_database_manager.h"
#include "mapview/gdb/point_objects.h"
#include "mapview/gdb/road_object.h"
#include "mapview/gdb/settlement_object.h"
#include "mapview/gdb/shape_objects.h"

namespace mapview {

// A new class belongs after any entry whose kernel class it is meant to take over; placed before
// that entry, it would itself be replaced.
void registerGraphicObjectClasses() {
    // Later classes for the same kernel class replace earlier ones, so the order matters.
    setGenericObjectClasses({
        CPGraphicPOIObject::getStaticClass(),
        CPGraphicMultiPOIObject::getStaticClass(),
        CPGraphicAddressPointObject::getStaticClass(),
        CPGraphicDrawingLineObject::getStaticClass(),
        CPGraphicDrawingCircleObject::getStaticClass(),
        CPGraphicDrawingAreaObject::getStaticClass(),
        CPGraphicDrawingNameObject::getStaticClass(),
        CPGraphicAdminUnitObject::getStaticClass(),
        CPGraphicSettlementObject::getStaticClass(),
        CPGraphicCrossroadObject::getStaticClass(),
        CPGraphicFCRoadObject::getStaticClass(),
    });
}

}  // namespace mapview
