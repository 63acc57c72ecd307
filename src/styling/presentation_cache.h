#pragma once

// Remembers, per feature code, the presentations resolved at the scale of the
// last request, so that drawing resolves through the profile only when the
// scale changes.

#include <memory>

#include "base/containers/array.h"
#include "styling/profile.h"

namespace styling {

class CPPresentationCache {
public:
    /// Feature codes below this are a direct index; bit 15 is included.
    static constexpr UINT kCodeCount = 63768;

    CPPresentationCache();
    explicit CPPresentationCache(const base::CPSmartPtr<CPProfile>& profile);
    ~CPPresentationCache();
    CPPresentationCache(const CPPresentationCache&) = delete;
    CPPresentationCache& operator=(const CPPresentationCache&) = delete;

    /// Entries resolved with the previous profile stay until `invalidate`.
    void setProfile(const base::CPSmartPtr<CPProfile>& profile) { m_profile = profile; }
    const base::CPSmartPtr<CPProfile>& getProfile() const { return m_profile; }
    /// Forgets the scales of every code, so that each is resolved again.
    void invalidate();

    /// Attribute 0 of the code at the scale, or null. The pointer stays valid
    /// until the next resolution of the code.
    HRESULT getPresentation(WORD code, UINT scale, CPPresentation** out);
    /// Attributes 0 to n + 1 of the code at the scale; the list stays the
    /// cache's and is valid until the next request for the code.
    HRESULT getPresentations(WORD code, UINT n, UINT scale, base::CPArray<base::CPSmartPtr<CPPresentation>>** out);

private:
    using List = base::CPArray<base::CPSmartPtr<CPPresentation>>;

    base::CPSmartPtr<CPPresentation> resolve(WORD code, WORD attribute, UINT scale) const;
    /// Codes beyond the arrays are resolved into this list, which is never kept.
    List& listFor(WORD code);

    base::CPSmartPtr<CPProfile> m_profile;
    std::unique_ptr<UINT[]> m_singleStamps;
    std::unique_ptr<UINT[]> m_listStamps;
    std::unique_ptr<List*[]> m_lists;
    List m_uncached;
};

}  // namespace styling
