#pragma once

// Data-file objects of any class id, for the writer tests that read back what
// they wrote: the readers make one of these for a record of a class that has no
// reader here, which is enough to see which object a reference reached.

#include "data/kvdf_cache.h"
#include "data/kvdf_object_implementation.h"
#include "data/object.h"

namespace writerstest {

/// One object of any class.
class AnyObject : public data::CPKVDFObjectImplementation, public data::CPObject {
public:
    const data::CPObjectImplementationClass* getImplementationClass() override { return nullptr; }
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
    base::HRESULT queryInterface(std::uint16_t id, void** out) override {
        if (id != data::kClassKVDFObjectImplementation) return base::E_FAIL;
        *out = static_cast<data::CPKVDFObjectImplementation*>(this);
        return base::S_OK;
    }
};

class AnyClass : public data::CPDerivedImplementationClass {
public:
    explicit AnyClass(int id)
        : CPDerivedImplementationClass(static_cast<const data::CPObjectImplementationClass&>(
              data::CPKVDFObjectImplementation::CPKVDFObjectImplementationClass::instance())),
          m_id(id) {}
    int getClassId() const override { return m_id; }
    base::HRESULT createInstance(data::CPObjectImplementation** out) const override {
        *out = new AnyObject();
        return base::S_OK;
    }

private:
    int m_id;
};

}  // namespace writerstest
