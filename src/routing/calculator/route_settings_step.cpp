/*
 * Copies the stored route settings into the calculator through its setters, with update-on-change
 * switched off before the first and on again after the last. The route type then overrides some of
 * the stored road class flags.
 */
#include "routing/calculator/route_calculator.h"

namespace routing {

namespace {

/// The road classes that a route type without motor roads leaves out and the ones it takes instead.
constexpr int kMotorwayClasses[] = {1, 2, 8};
constexpr int kMinorPathClasses[] = {7, 14};

// The three types listed here get the class changes in loadSettings; every other type keeps the
// stored flags.
bool avoidsMotorways(int routeType) {
    return routeType == kRouteTypeAllAlike || routeType == kRouteTypePedestrian || routeType == kRouteTypeBicycle;
}

}  // namespace

void CPMemoryRouteCalculatorImplementation::loadSettings() {
    setUpdateOnChange(0);
    const CPRouteCalculatorAppConfig& settings = getRouteSettings();
    setPreferredLinkFactor(settings.m_recalcPreferenceFactor);
    setTurnaroundPenalty(settings.m_turnaroundPenalty);
    for (int c = 1; c <= 14; ++c) setOptionClassSpeed(c, settings.m_speeds[c]);
    for (int c = 0; c < kRoadClassCount; ++c) setOptionClassFlag(c, settings.m_classFlags[c]);
    // Must follow the loop that copies the stored flags, which would otherwise overwrite these
    // changes. The stored settings themselves stay untouched.
    if (avoidsMotorways(settings.m_optimizationType)) {
        for (const int c : kMotorwayClasses) setOptionClassFlag(c, 0);
        for (const int c : kMinorPathClasses) setOptionClassFlag(c, 1);
    }
    setCostParameters({settings.m_fuelConsumptionCity, settings.m_fuelConsumptionOutCity, settings.m_fuelPrice,
                       settings.m_tollRoadPrice});
    setVoiceWarnings(settings.m_useVoiceWarnings);
    setGraphicWarnings(settings.m_useGraphicWarnings);
    setFastRecalcFirstDistance(settings.m_firstFastRecalcDist);
    setFastRecalcMaxCount(settings.m_maxFastRecalcCount);
    setFastRecalcResetDistance(settings.m_resetFastRecalcCountDist);
    setFullRecalcDistance(settings.m_fullRecalcDist);
    setIgnoreTrafficRestrictions(settings.m_ignoreTrafficRestrictions);
    setUpdateOnChange(1);
}

}  // namespace routing
