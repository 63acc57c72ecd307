/*
 * The calculator and the object cache are fetched anew on each call. Where one is absent, callers
 * get a null pointer, a false result or a scale of 1.0.
 */
#include "device/app/route_access.h"

#include "data/object_cache.h"
#include "device/app/settings_save.h"

namespace device {

CalculatorPtr currentCalculator() {
    CalculatorPtr calc;
    base::ignoreResult(routing::getRouteCalculator(&calc),
                       "the pointer is the answer: null when there is no calculator");
    return calc;
}

bool saveRouteSettings() {
    CalculatorPtr calc = currentCalculator();
    // Without a calculator this is false with no message, as the && stops before
    // reportSettingsSave.
    return calc && reportSettingsSave(calc->getRouteSettings().save());
}

double mapMetresPerUnit() {
    data::CPObjectCache* objects = nullptr;
    if (base::failed(data::getObjectCache(&objects)) || !objects) return 1.0;
    return objects->unitsToMeters(1.0);
}

}  // namespace device
