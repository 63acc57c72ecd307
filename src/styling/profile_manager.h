#pragma once

// The process-wide register of profiles, one per graphic-database class id,
// with the two forms of the profile file: XML (root "profiles") and archive.

#include <string>

#include "base/containers/array.h"
#include "base/containers/list.h"
#include "base/io/file.h"
#include "styling/profile.h"

namespace styling {

class CPProfileManager {
public:
    CPProfileManager() = default;
    virtual ~CPProfileManager() = default;
    CPProfileManager(const CPProfileManager&) = delete;
    CPProfileManager& operator=(const CPProfileManager&) = delete;

    /// The manager, created on first use.
    static CPProfileManager* getInstance();

    /// kErrNoProfile and an empty out when no profile has the id.
    HRESULT getProfile(WORD gdbClassID, base::CPSmartPtr<CPProfile>& out) const;
    /// E_FAIL when a profile with the id is registered.
    HRESULT addProfile(WORD gdbClassID, const base::CPSmartPtr<CPProfile>& profile);
    HRESULT removeProfile(WORD gdbClassID);
    /// Releases every profile; the spare copies stay.
    void clear();
    HRESULT getProfiles(base::CPArray<base::CPSmartPtr<CPProfile>>& out) const;
    int isModified() const;

    /// A spare copy handed back earlier, else a clone of the registered profile.
    HRESULT checkOutProfile(WORD gdbClassID, base::CPSmartPtr<CPProfile>& out);
    /// Resets the copy's feature-code visibilities and keeps it for the next check-out.
    HRESULT checkInProfile(const base::CPSmartPtr<CPProfile>& profile);

    /// Both loaders clear first; E_POINTER for a null file. A malformed file
    /// gives an error and keeps the profiles read before the fault.
    [[nodiscard]] HRESULT loadXML(base::CPFile* file);
    [[nodiscard]] HRESULT loadBinary(base::CPFile* file);
    [[nodiscard]] HRESULT saveXML(base::CPFile* file) const;
    [[nodiscard]] HRESULT saveBinary(base::CPFile* file) const;
    /// What was wrong with the last file that failed to load; empty after a success.
    const std::string& getLoadError() const { return m_loadError; }

private:
    base::CPArray<base::CPSmartPtr<CPProfile>> m_profiles;
    base::CPList<base::CPSmartPtr<CPProfile>> m_spares;
    std::string m_loadError;
};

/// The manager, created on first use.
CPProfileManager* getProfileManager();
/// Frees the manager (kernel shut-down); the next use creates an empty one.
void releaseProfileManager();

}  // namespace styling
