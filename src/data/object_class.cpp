/*
 * Implements the two descriptor roots and the abstract descriptors derived from them. Kinship is
 * decided by comparing addresses: a derived descriptor tests itself, then hands the question to
 * its parent, until a root can answer only for itself.
 */
#include "data/object_class.h"

#include "data/data_errors.h"
#include "data/object.h"

namespace data {

using base::HRESULT;
using base::S_OK;

HRESULT CPObjectClass::createInstance(CPObject**) const { return kErrRootClassInstance; }
int CPObjectClass::getClassId() const { return kClassObject; }
bool CPObjectClass::isKindOf(const CPObjectClass* other) const { return other == this; }

CPObjectClass& CPObjectClass::instance() {
    // One object per class is essential because isKindOf compares addresses; the language runs
    // this initialisation once, even when first calls come from several threads.
    static CPObjectClass* const descriptor = new CPObjectClass();
    return *descriptor;
}

HRESULT CPDerivedObjectClass::createInstance(CPObject** out) const {
    *out = nullptr;
    return S_OK;
}

bool CPDerivedObjectClass::isKindOf(const CPObjectClass* other) const {
    // For a chain C, B, root, asking C about B fails at C and succeeds at B. A null other matches
    // nothing and ends as false at the root.
    return other == this || m_parent->isKindOf(other);
}

HRESULT CPObjectImplementationClass::createInstance(CPObjectImplementation**) const { return kErrRootClassInstance; }
int CPObjectImplementationClass::getClassId() const { return kClassObjectImplementation; }
bool CPObjectImplementationClass::isKindOf(const CPObjectImplementationClass* other) const { return other == this; }

CPObjectImplementationClass& CPObjectImplementationClass::instance() {
    static CPObjectImplementationClass* const descriptor = new CPObjectImplementationClass();
    return *descriptor;
}

HRESULT CPDerivedImplementationClass::createInstance(CPObjectImplementation** out) const {
    *out = nullptr;
    return S_OK;
}

bool CPDerivedImplementationClass::isKindOf(const CPObjectImplementationClass* other) const {
    return other == this || m_parent->isKindOf(other);
}

}  // namespace data
