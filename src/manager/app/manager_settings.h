#pragma once

// The manager's settings, read once at start from "settings.ini" (or, when
// that is missing, "WendarManager.ini") in the program folder, and the
// diagnostic log that the setting `Logger` switches on.

#include "base/text/cp_string.h"

#include <cstdint>
#include <vector>

namespace manager {

class CPImportPOIConfig;

class CPManagerSettings {
public:
    /// Reads the settings file of `folder` (the program folder when empty);
    /// a missing file or key keeps its default. Switches the log on when
    /// `Logger` is not 0.
    void load(const base::CPString& folder = base::CPString());
    /// Writes the favourites back into "settings.ini" of `folder` (the
    /// program folder when empty); nothing is written when it is missing.
    void saveFavourites(const base::CPString& folder = base::CPString());
    /// Copies the import settings into the import configuration.
    void applyTo(CPImportPOIConfig& config) const;

    base::CPString updateFile;
    base::CPString configPath;  // the device application's configuration on a storage, when set
    base::CPString title;
    /// The web service that names data sets, and the access word it wants;
    /// both come from the settings file only.
    base::CPString serviceHost;
    base::CPString servicePass;
    /// Device folders to watch for a connection (host paths, ';' between them).
    base::CPString deviceFolders;
    base::CPString categoriesFile;
    base::CPString dataDestination;
    base::CPString soundDestination;
    base::CPString pictureDestination;
    std::int32_t logger = 0;
    std::vector<base::CPString> favourites;
};

/// The folder of the running program, ending without a separator.
base::CPString programFolder();
/// `folder` and `name` joined with one separator.
base::CPString joinPath(const base::CPString& folder, const base::CPString& name);

/// The user-interface language stored for this user under
/// "Software\Wendar\WendarManager" (`Language`, a 32-bit value): 0 Polish,
/// 1 English. Nothing stored gives Polish.
std::int32_t storedLanguage();
/// Stores the language for this user, making the manager's key on a machine
/// where it is missing. False when the store cannot be written.
bool storeLanguage(std::int32_t language);

/// Switches the log on or off for the whole process.
void setLogSwitch(std::int32_t value);
/// Appends one line (local time, tab, the formatted message) to the log when
/// it is switched on. Safe from any thread.
void writeLog(const char16_t* format, ...);

}  // namespace manager
