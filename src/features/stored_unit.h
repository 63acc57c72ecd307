#pragma once

// What a settlement or an administrative unit read from a data-file record
// does the same way in every storage family: it hands itself out as a
// unit, is never a forwarder, takes its feature code and id from the
// record's id, and owns the outline it builds on first use.

#include "data/kvdf_cache.h"
#include "features/admin_unit_alike.h"
#include "geometry/polygon_geometry.h"

#include <atomic>
#include <cstdint>

namespace features {

template <class Storage, class Unit>
class CPStoredUnit : public Storage, public Unit {
public:
    ~CPStoredUnit() override { delete m_outline.load(); }

    HRESULT getInterface(base::CPSmartPtr<data::CPObject>* out) override {
        *out = static_cast<CPAdminUnitAlike*>(this);
        return base::S_OK;
    }
    bool isForwarder() override { return false; }

    std::uint16_t getFeatureCode() override { return data::CPKVDFCache::getFeatureCodeOf(this->m_id); }
    data::IDObject_t* getId(data::IDObject_t* out) override {
        *out = this->m_id;
        return out;
    }

protected:
    /// Built once, published by whichever thread finishes first, and deleted here. It is the one slot of the
    /// family: a member of the same name in a storage class would hide it, and what that class built would
    /// never be deleted.
    std::atomic<geometry::CPPolygonGeometry*> m_outline{nullptr};
};

}  // namespace features
