#pragma once

// The implementation base of objects that live only in memory: the object id
// and a 16-bit value given at creation (the feature code). Its archive form
// is the id as 32 bits, then the value as 16 bits.

#include "base/io/archive.h"
#include "data/object_implementation.h"

namespace data {

class CPMemoryObjectImplementation : public CPObjectImplementation, public base::CPSerializableObject {
public:
    DATA_IMPLEMENTATION_CLASS(CPMemoryObjectImplementationClass, kClassMemoryObjectImplementation);

    const CPObjectImplementationClass* getImplementationClass() override;
    virtual IDObject_t* getId(IDObject_t* out);
    virtual std::uint16_t getValue();
    /// Whether the object goes into an archive of the memory cache.
    virtual bool isStored();

    /// Gives the new object its id and value (by the cache that creates it).
    void init(IDObject_t id, std::uint16_t value) {
        m_id = id;
        m_value = value;
    }

    std::uint16_t getClassId() const override { return kClassMemoryObjectImplementation; }
    HRESULT serialize(base::CPArchive& archive) override;

protected:
    IDObject_t m_id = kNullObjectId;
    std::uint16_t m_value = 0;
};

/// A feature that lives only in memory: it hands itself out as Interface and
/// its feature code is the value given at creation.
template <class Interface>
class CPMemoryFeature : public CPMemoryObjectImplementation, public Interface {
public:
    HRESULT getInterface(base::CPSmartPtr<CPObject>* out) override {
        *out = static_cast<Interface*>(this);
        return base::S_OK;
    }
    std::uint16_t getFeatureCode() override { return m_value; }
    IDObject_t* getId(IDObject_t* out) override { return CPMemoryObjectImplementation::getId(out); }
};

}  // namespace data
