#include "features/admin_unit_alike.h"

namespace features {

DATA_DEFINE_INTERFACE_CLASS(CPAdminUnitAlike, CPAdminUnitAlikeClass, data::CPSpatialObject::CPSpatialObjectClass)

const data::CPObjectClass* CPAdminUnitAlike::getClass() { return &CPAdminUnitAlikeClass::instance(); }

}  // namespace features
