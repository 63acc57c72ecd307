#include "device/app/route_access.h"

#include "data/object_cache.h"

namespace device {

CalculatorPtr currentCalculator() {
    CalculatorPtr calc;
    routing::getRouteCalculator(&calc);
    return calc;
}

bool saveRouteSettings() {
    CalculatorPtr calc = currentCalculator();
    return calc && base::succeeded(calc->getRouteSettings().save());
}

double mapMetresPerUnit() {
    data::CPObjectCache* objects = nullptr;
    if (base::failed(data::getObjectCache(&objects)) || !objects) return 1.0;
    return objects->unitsToMeters(1.0);
}

}  // namespace device
