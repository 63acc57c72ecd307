#include "features/feature_flavour.h"

#include "kernel/config/flavour.h"

namespace features {

namespace {

constexpr SPFeatureFlavour kPcFeatureFlavour{true};
constexpr SPFeatureFlavour kDeviceFeatureFlavour{false};

}  // namespace

const SPFeatureFlavour& featureFlavour() {
    return kernel::flavour().kind == kernel::FlavourKind::device ? kDeviceFeatureFlavour : kPcFeatureFlavour;
}

}  // namespace features
