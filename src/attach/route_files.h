#pragma once

// The route files of the programs: the process-wide calculator's stops and
// options, loaded from and saved to a file by its program path.

#include "base/result.h"

namespace kernel {

/// Loads a route file into the calculator, which then waits to be calculated.
/// E_FAIL for a file that is not a route file or is damaged: the route stays as it was.
[[nodiscard]] base::HRESULT loadRoute(const char16_t* path);
/// Saves the calculator's route. The file is written beside its target and
/// renamed over it, so a failed save leaves the file that was there.
[[nodiscard]] base::HRESULT saveRoute(const char16_t* path);

}  // namespace kernel
