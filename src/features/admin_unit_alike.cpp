#include "features/admin_unit_alike.h"

namespace features {

DATA_DEFINE_INTERFACE_CLASS(CPAdminUnitAlike, CPAdminUnitAlikeClass, data::CPSpatialObject::CPSpatialObjectClass)

const data::CPObjectClass* CPAdminUnitAlike::getClass() { return &CPAdminUnitAlikeClass::instance(); }

CPAdminUnitAlike* asAdminUnitAlike(data::CPObject* object) {
    void* answer = nullptr;
    if (object == nullptr || base::failed(object->queryInterface(kClassAdminUnitAlike, &answer))) return nullptr;
    return static_cast<CPAdminUnitAlike*>(answer);
}

}  // namespace features
