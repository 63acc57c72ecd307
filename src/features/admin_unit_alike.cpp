/*
 * Recognises administrative units and settlements through their shared interface and fetches the
 * parent such an object refers to, passing back a pointer that has already been checked for that
 * interface.
 */
#include "features/admin_unit_alike.h"

#include "features/object_fetch.h"

namespace features {

DATA_DEFINE_INTERFACE_CLASS(CPAdminUnitAlike, CPAdminUnitAlikeClass, data::CPSpatialObject::CPSpatialObjectClass)

const data::CPObjectClass* CPAdminUnitAlike::getClass() { return &CPAdminUnitAlikeClass::instance(); }

CPAdminUnitAlike* asAdminUnitAlike(data::CPObject* object) {
    void* answer = nullptr;
    if (object == nullptr || base::failed(object->queryInterface(kClassAdminUnitAlike, &answer))) return nullptr;
    return static_cast<CPAdminUnitAlike*>(answer);
}

HRESULT fetchParentUnit(data::IDObject_t id, base::CPSmartPtr<data::CPObject>* out, void (*fetched)(data::IDObject_t)) {
    base::CPSmartPtr<data::CPObject> parent;
    if (base::failed(fetchObject(id, &parent)) || !parent) return base::E_FAIL;
    // The callback runs before the type check, so an object that was fetched but turns out to be
    // neither unit nor settlement is still reported.
    if (fetched != nullptr) fetched(id);
    CPAdminUnitAlike* unit = asAdminUnitAlike(parent.get());
    if (unit == nullptr) return base::E_FAIL;
    *out = static_cast<data::CPObject*>(unit);
    return base::S_OK;
}

}  // namespace features
