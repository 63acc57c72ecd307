/*
 * Answers for the id and value that init set, and moves the same two fields to and from an
 * archive.
 */
#include "data/memory_object_implementation.h"

namespace data {

using base::S_OK;

DATA_DEFINE_IMPLEMENTATION_CLASS(CPMemoryObjectImplementation, CPMemoryObjectImplementationClass,
                                 CPObjectImplementationClass)

const CPObjectImplementationClass* CPMemoryObjectImplementation::getImplementationClass() {
    return &CPMemoryObjectImplementationClass::instance();
}

IDObject_t* CPMemoryObjectImplementation::getId(IDObject_t* out) {
    *out = m_id;
    return out;
}

std::uint16_t CPMemoryObjectImplementation::getValue() { return m_value; }
bool CPMemoryObjectImplementation::isStored() { return true; }

// Both branches must name the fields in the same order; with a swap, loading would take the value
// out of the id's bytes.
HRESULT CPMemoryObjectImplementation::serialize(base::CPArchive& archive) {
    if (archive.isLoading()) {
        archive >> m_id >> m_value;
    } else {
        archive << m_id << m_value;
    }
    return S_OK;
}

}  // namespace data
