#pragma once

// What the feature objects do differently in the navigation device and in
// the PC manager, gathered in one value per program.

namespace features {

struct SPFeatureFlavour {
    /// Whether a settlement's display name carries the "Miasto " or "Wieś "
    /// prefix and its parent settlement in brackets; the device shows the
    /// name and the voivodeship alone.
    bool settlementPrefixes;
};

/// The traits of the process's flavour (`kernel::flavour()`).
const SPFeatureFlavour& featureFlavour();

}  // namespace features
