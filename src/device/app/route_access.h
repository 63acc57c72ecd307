#pragma once
// What guidance asks of the map and the route calculator on every report.

#include "base/containers/ref_count.h"
#include "routing/calculator/route_calculator.h"

namespace device {

using CalculatorPtr = base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation>;

/// The process-wide route calculator; null when there is none.
CalculatorPtr currentCalculator();
/// Writes the route settings back; false, and the user told so, when they could not be stored.
bool saveRouteSettings();
/// Metres in one map unit of the open map data; 1 without any.
double mapMetresPerUnit();

}  // namespace device
