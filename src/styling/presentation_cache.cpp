#include "styling/presentation_cache.h"

#include "metadata/obj_metadata_manager.h"

namespace styling {

using base::CPSmartPtr;
using base::S_OK;

CPPresentationCache::CPPresentationCache()
    : m_singleStamps(new UINT[kCodeCount]()), m_listStamps(new UINT[kCodeCount]()), m_lists(new List*[kCodeCount]()) {}

CPPresentationCache::CPPresentationCache(const CPSmartPtr<CPProfile>& profile) : CPPresentationCache() {
    m_profile = profile;
}

CPPresentationCache::~CPPresentationCache() {
    for (UINT i = 0; i < kCodeCount; ++i) delete m_lists[i];
}

void CPPresentationCache::invalidate() {
    for (UINT i = 0; i < kCodeCount; ++i) m_singleStamps[i] = m_listStamps[i] = 0;
}

// Resolving through the object type's entry is what the profile's resolution
// does after finding that entry; a list of attributes finds it once.
CPSmartPtr<CPObjectTypePresentation> CPPresentationCache::typeEntryOf(WORD code) const {
    CPSmartPtr<CPObjectTypePresentation> entry;
    WORD type = 0;
    if (m_profile && base::succeeded(metadata::getObjMetadataManager()->getObjectTypeOfFeatureCode(code, &type)))
        base::ignoreResult(m_profile->findObjectTypePresentation(type, entry),
                           "a type without an entry leaves it empty, which the callers test");
    return entry;
}

CPSmartPtr<CPPresentation> CPPresentationCache::resolve(const CPObjectTypePresentation* type, WORD code, WORD attribute,
                                                        UINT scale) {
    CPSmartPtr<CPPresentation> found, atScale;
    if (!type) return atScale;
    base::ignoreResult(type->getPresentation(&code, &attribute, found),
                       "an attribute known nowhere leaves it empty, which the next line tests");
    if (found)
        base::ignoreResult(found->getPresentationAtScale(&scale, atScale, 0),
                           "a failure leaves it empty: nothing is drawn at this scale");
    return atScale;
}

CPPresentationCache::List& CPPresentationCache::listFor(WORD code) {
    if (code >= kCodeCount) return m_uncached;
    if (!m_lists[code]) m_lists[code] = new List();
    return *m_lists[code];
}

HRESULT CPPresentationCache::getPresentation(WORD code, UINT scale, CPPresentation** out) {
    // A code beyond the arrays is resolved every time and never marked.
    const bool cached = code < kCodeCount;
    if (!cached || m_singleStamps[code] != scale || !m_lists[code]) {
        List& list = listFor(code);
        list.setSize(1);
        list[0] = resolve(typeEntryOf(code).get(), code, 0, scale);
        if (cached) m_singleStamps[code] = scale;
        *out = list[0].get();
        return S_OK;
    }
    *out = (*m_lists[code])[0].get();
    return S_OK;
}

HRESULT CPPresentationCache::getPresentations(WORD code, UINT n, UINT scale, List** out) {
    // Attribute ids are 16-bit: n + 1 must be one.
    if (n > 0xFFFEu - 1) return base::E_INVALIDARG;
    const bool cached = code < kCodeCount;
    // The list answers only when it holds every attribute asked for (0 to
    // n + 1); a list cut to one entry by a single request never does.
    if (cached && m_lists[code] && m_listStamps[code] == scale && m_lists[code]->getSize() >= n + 2) {
        *out = m_lists[code];
        return S_OK;
    }
    List& list = listFor(code);
    list.setSize(n + 1);
    // Attributes 0 to n + 1: the last one extends the list.
    const CPSmartPtr<CPObjectTypePresentation> type = typeEntryOf(code);
    for (UINT a = 0; a <= n + 1; ++a) list.setAtGrow(a, resolve(type.get(), code, static_cast<WORD>(a), scale));
    if (cached) m_listStamps[code] = m_singleStamps[code] = scale;
    *out = &list;
    return S_OK;
}

}  // namespace styling
