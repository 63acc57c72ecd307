#pragma once

// What a settlement or an administrative unit read from a data-file record
// does the same way in every storage family: besides what every stored
// feature does, it hands itself out as a unit and owns the outline it
// builds on first use.

#include "data/built_geometry.h"
#include "features/admin_unit_alike.h"
#include "features/stored_feature.h"
#include "geometry/polygon_geometry.h"

namespace features {

template <class Storage, class Unit>
class CPStoredUnit : public CPStoredFeature<Storage, Unit> {
public:
    HRESULT getInterface(base::CPSmartPtr<data::CPObject>* out) override {
        *out = static_cast<CPAdminUnitAlike*>(this);
        return base::S_OK;
    }

protected:
    /// Built once, published by whichever thread finishes first, and deleted here. It is the one slot of the
    /// family: a member of the same name in a storage class would hide it, and what that class built would
    /// never be deleted.
    data::CPBuiltGeometry<geometry::CPPolygonGeometry> m_outline;
};

}  // namespace features
