#pragma once

// Data-file objects of any class id, for the writer tests that read back what
// they wrote: the readers make one of these for a record of a class that has no
// reader here, which is enough to see which object a reference reached.

#include "data/kvdf_object_implementation.h"
#include "support/record_object.h"

namespace writerstest {

/// One object of any class.
class AnyObject : public testsupport::RecordOnlyObject {
public:
    const data::CPObjectImplementationClass* getImplementationClass() override { return nullptr; }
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
