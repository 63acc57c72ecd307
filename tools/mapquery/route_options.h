#pragma once

// The route settings that `mapquery route --option NAME=VALUE` sets for one
// calculation, by the names the settings store gives them.

#include <string>
#include <string_view>

namespace routing {
class CPRouteCalculatorAppConfig;
}

namespace mapquery {

/// Sets one value of the route settings from "NAME=VALUE"; false with a message when the name is unknown or the
/// value is not one the setting takes (the message then lists the names).
bool setRouteOption(routing::CPRouteCalculatorAppConfig& settings, std::string_view assignment, std::string& error);

/// Every name that `setRouteOption` knows, separated by commas.
std::string routeOptionNames();

}  // namespace mapquery
