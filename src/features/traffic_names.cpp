/*
 * Holds one process-wide lookup in a static made on first use, replaced by the setter, read by
 * reference.
 */
#include "features/traffic_names.h"

#include <utility>

namespace features {

namespace {
TrafficNameLookup& registered() {
    static TrafficNameLookup lookup;
    return lookup;
}
}  // namespace

void setTrafficNameLookup(TrafficNameLookup lookup) { registered() = std::move(lookup); }
const TrafficNameLookup& trafficNameLookup() { return registered(); }

}  // namespace features
