#pragma once

#include <functional>

#include "base/result.h"
#include "base/text/cp_string.h"
#include "config/small_types.h"

namespace features {

/// The traffic name of a road element in one direction of travel: S_OK and the name when the traffic file names
/// it. The kernel, which reads the traffic file, registers the lookup when it starts; without one no road has a
/// traffic name.
using TrafficNameLookup =
    std::function<base::HRESULT(const kernel::SPObjectRef& element, bool forward, base::CPString& name)>;
void setTrafficNameLookup(TrafficNameLookup lookup);
/// The registered lookup; empty when none is.
const TrafficNameLookup& trafficNameLookup();

}  // namespace features
