#pragma once

// What the feature objects do differently in the navigation device and in
// the PC manager, gathered in one value per program.

#include "base/result.h"
#include "data/object_id.h"
#include "geometry/primitives/point_types.h"

namespace features {

class IPAntyGeocoder;

struct SPFeatureFlavour {
    /// Whether a settlement's display name carries the "Miasto " or "Wieś "
    /// prefix and its parent settlement in brackets; the device shows the
    /// name and the voivodeship alone.
    bool settlementPrefixes;
    /// Whether map objects bind to whole roads (the device has no
    /// routing-level road elements) rather than to road elements: the
    /// road-info query then answers the whole-road form.
    bool bindsWholeRoads;
    /// The layer mask in which the settlement areas are searched.
    int areaLayerMask;
    /// Whether the area search holds the data-set manager's critical section.
    bool areaSearchLocksData;
    /// Whether an address point's texts begin with its settlement.
    bool addressPlaceInFront;
    /// Whether a crossroad names its roads by their route names.
    bool crossroadRouteNames;
    /// The nearest road to (x, y) under the access filter (PC) or search
    /// mode (device): its id and, when asked, the nearest point on it.
    base::HRESULT (*findNearestRoad)(int x, int y, data::IDObject_t* road, geometry::CPPOINT* onRoad, int filter);
    /// A new reverse geocoder of the program, owned by the caller.
    IPAntyGeocoder* (*newAntyGeocoder)();
    /// Whether drawing objects, POIs and administrative units are taken from
    /// per-class fixed-size pools rather than from the general heap.
    bool poolsFeatureObjects;
};

/// The traits of the process's flavour (`kernel::flavour()`).
const SPFeatureFlavour& featureFlavour();

}  // namespace features
