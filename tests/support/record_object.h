#pragma once

// A data-file object that is nothing but its record: it is its own object, stands in for no other, and answers only
// the record's implementation interface. The readers' and writers' tests derive the objects they make from it.

#include "data/kvdf_cache.h"
#include "data/kvdf_object_implementation.h"
#include "data/object.h"

namespace testsupport {

class RecordOnlyObject : public data::CPKVDFObjectImplementation, public data::CPObject {
public:
    base::HRESULT getInterface(base::CPSmartPtr<data::CPObject>* out) override {
        *out = static_cast<data::CPObject*>(this);
        return base::S_OK;
    }
    bool isForwarder() override { return false; }
    std::uint16_t getFeatureCode() override { return data::CPKVDFCache::getFeatureCodeOf(m_id); }
    data::IDObject_t* getId(data::IDObject_t* out) override {
        *out = m_id;
        return out;
    }
    base::HRESULT queryInterface(std::uint16_t classId, void** out) override {
        if (classId != data::kClassKVDFObjectImplementation) return base::E_FAIL;
        *out = static_cast<data::CPKVDFObjectImplementation*>(this);
        return base::S_OK;
    }
};

}  // namespace testsupport
