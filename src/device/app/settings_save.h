#pragma once
// Telling the user that settings could not be stored: a full or removed card, a settings file that cannot be
// replaced. The value chosen stays in use for this run; only the next start would not see it.

#include "base/result.h"

namespace device {

/// Shows "APP_SETTINGS_NOT_SAVED" in a warning box when the save failed; true when it succeeded.
bool reportSettingsSave(base::HRESULT saved);

}  // namespace device
