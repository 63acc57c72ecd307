#pragma once

// The storage side of a map object. A concrete object class derives first
// from one implementation chain and second from one interface chain; it
// answers the interface's operations through its implementation part and
// hands out the interface part with `getInterface`.

#include "base/containers/ref_count.h"
#include "data/object.h"
#include "data/object_class.h"

namespace data {

class CPKVDFObjectImplementation;

class CPObjectImplementation {
public:
    /// The implementation's own descriptor.
    virtual const CPObjectImplementationClass* getImplementationClass();
    virtual bool isImplementationKindOf(const CPObjectImplementationClass* other);
    virtual ~CPObjectImplementation() = default;
    /// Stores the same object seen through its interface part in out, adding a reference.
    virtual HRESULT getInterface(base::CPSmartPtr<CPObject>* out) = 0;
    /// The data-file part of the implementation, or null: a cheaper answer than a cast on the path that
    /// makes every object read from a data file.
    virtual CPKVDFObjectImplementation* asKVDFImplementation() { return nullptr; }
};

}  // namespace data
