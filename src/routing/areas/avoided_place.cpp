/*
 * Implements a user object that holds a single road-graph link and names itself after the road
 * element on that link. The object takes part in several interfaces at once, and a class id
 * decides which of them a query hands out. Storing and loading keep the base part first and the
 * link after it. The description is put together on request, so nothing about the road's name is
 * held here.
 */
#include "routing/areas/avoided_place.h"

#include "features/fc_road_el.h"
#include "features/road_search.h"

#include <algorithm>

namespace routing {

using base::E_FAIL;
using base::S_OK;

DATA_DEFINE_INTERFACE_CLASS(CPAvoidedPlace, CPAvoidedPlaceClass, data::CPObjectClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPRWAvoidedPlaceImpl, CPRWAvoidedPlaceImplClass,
                                          data::CPRWObjectImplementation::CPRWObjectImplementationClass)

namespace {

constexpr char16_t kDescriptionPrefix[] = u"Unikane miejsce: ";

/// Copies what fits of text, always terminated; answers the units written.
unsigned copyBounded(char16_t* out, unsigned capacity, const char16_t* text) {
    if (capacity == 0) return 0;
    unsigned n = 0;
    // One unit stays reserved for the terminator: capacity 5 takes "Unik" and answers 4.
    while (n + 1 < capacity && text[n] != 0) {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
    return n;
}

}  // namespace

const data::CPObjectClass* CPAvoidedPlace::getClass() { return &CPAvoidedPlaceClass::instance(); }

CPRWAvoidedPlaceImpl::CPRWAvoidedPlaceImpl() { m_nType = kFeatureCodeAvoidedPlace; }

const data::CPObjectImplementationClass* CPRWAvoidedPlaceImpl::getImplementationClass() {
    return &CPRWAvoidedPlaceImplClass::instance();
}

HRESULT CPRWAvoidedPlaceImpl::getInterface(base::CPSmartPtr<data::CPObject>* out) {
    *out = static_cast<CPAvoidedPlace*>(this);
    return S_OK;
}

// Each answer is cast to the asked interface before it becomes a void pointer, because with
// several bases their addresses inside the object can differ.
HRESULT CPRWAvoidedPlaceImpl::queryInterface(std::uint16_t classId, void** out) {
    switch (classId) {
    case data::kClassObject:
    case kClassAvoidedPlace:
        *out = static_cast<CPAvoidedPlace*>(this);
        return S_OK;
    case data::kClassObjectImplementation:
    case data::kClassRWObjectImplementation:
        *out = static_cast<data::CPObjectImplementation*>(this);
        return S_OK;
    case kClassRWAvoidedPlaceImpl:
        *out = this;
        return S_OK;
    case kClassSelectable:
        *out = static_cast<IPSelectable*>(this);
        return S_OK;
    default:
        return E_FAIL;
    }
}

HRESULT CPRWAvoidedPlaceImpl::serialize(base::CPArchive& archive) {
    const HRESULT hr = CPRWObjectImplementation::serialize(archive);
    if (base::failed(hr)) return hr;
    if (archive.isStoring()) {
        archive << static_cast<std::uint32_t>(m_link);
    } else {
        // The link travels as 32 bits in both directions, whatever the width of its own type.
        std::uint32_t link = 0;
        archive >> link;
        m_link = link;
    }
    return S_OK;
}

HRESULT CPRWAvoidedPlaceImpl::setLink(data::IDLinkGlobal_t link) {
    m_link = link;
    data::CPRWCache* cache = nullptr;
    // The link is kept even when no cache can be reached; then just the changed mark is missing.
    if (base::succeeded(data::getRWCache(&cache)) && cache) cache->setModified();
    return S_OK;
}

HRESULT CPRWAvoidedPlaceImpl::getLink(data::IDLinkGlobal_t* link) {
    *link = m_link;
    return S_OK;
}

HRESULT CPRWAvoidedPlaceImpl::getDescription(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return E_FAIL;
    const unsigned written = copyBounded(text, maxLength, kDescriptionPrefix);
    // The prefix is 17 units long, so a buffer of 18 or fewer has no room for a name. With 20, the
    // name gets 3 units, terminator included, and starts over the prefix's own terminator.
    if (written + 1 >= maxLength) return S_OK;
    const kernel::SPObjectRef reference = features::getLinkRoadElement(m_link);
    base::CPSmartPtr<features::CPFCRoadEl> element(new features::CPFCRoadEl());
    if (!reference.isNull())
        base::ignoreResult(element->setSourceById(reference),
                           "a road that cannot be found has no name, and the description goes without one");
    base::ignoreResult(element->getDisplayName(text + written, maxLength - written),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    return S_OK;
}

void registerAvoidedPlaceClasses() {
    base::registerClassCreator(kClassRWAvoidedPlaceImpl, [](void*) -> base::CPSerializableObject* {
        return static_cast<data::CPRWObjectImplementation*>(new CPRWAvoidedPlaceImpl());
    });
}

}  // namespace routing
