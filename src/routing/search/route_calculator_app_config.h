#pragma once

// The user's route settings: usable road classes, the speed assumed on each
// class, fuel and toll costs, the optimisation type, recalculation distances,
// reach distances, banner timings and the warning switches. They live under
// the current user's key of the route product; the device program keeps them
// under its own product and version and without the warning values.

#include "base/text/cp_string.h"
#include "config/config.h"

#include <array>
#include <cstdint>

namespace routing {

inline constexpr int kRoadClassCount = 16;

class CPRouteCalculatorAppConfig : public kernel::CPAppConfig {
public:
    /// Product and version follow the flavour of the process.
    CPRouteCalculatorAppConfig();

    [[nodiscard]] base::HRESULT load() override;
    [[nodiscard]] base::HRESULT save() override;

    /// The settings' full key path under the current user.
    std::u16string getRouteKeyPath() const;

    /// km/h by road class; slots 0 and 15 are never stored.
    std::array<std::int32_t, kRoadClassCount> m_speeds{30, 110, 100, 85, 75, 55, 40, 10, 75, 65, 45, 40, 35, 20, 30, 1};
    std::array<std::int32_t, kRoadClassCount> m_classFlags{1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1};
    float m_fuelConsumptionCity = 10.0f;
    float m_fuelConsumptionOutCity = 8.0f;
    float m_fuelPrice = 4.0f;
    float m_tollRoadPrice = 12.0f;
    std::int32_t m_useTollRoads = 1;
    std::int32_t m_optimizationType = 2;
    std::int32_t m_useVoiceWarnings = 1;
    std::int32_t m_useGraphicWarnings = 1;
    std::uint16_t m_poiWarningCategories[3] = {0, 0, 0};
    std::int32_t m_repeatInformation = 0;
    std::int32_t m_distToRoute = 0;
    std::int32_t m_distToActivate = 0;
    base::CPString m_poiInformation[3];
    float m_firstFastRecalcDist = 4000.0f;
    std::int32_t m_maxFastRecalcCount = 5;
    float m_resetFastRecalcCountDist = 3000.0f;
    float m_fullRecalcDist = 500000.0f;
    std::int32_t m_ignoreTrafficRestrictions = 1;
    float m_optimalRouteSpeedFactor = 0.5f;
    float m_optimizationPrecision = 0.5f;
    std::int32_t m_bannerAppearTime = 1;
    std::int32_t m_bannerDisplayDuration = 3;
    std::int32_t m_bannerMaxProgress = 80;
    std::int32_t m_bannerMinRouteLength = 90000;
    std::int32_t m_useIntStopsFromSearch = 1;
    std::int32_t m_useIntStopsFromMap = 1;
    float m_waypointReachDist = 100.0f;
    float m_stopReachDist = 100.0f;
    float m_recalcPreferenceFactor = 0.5f;
    float m_turnaroundPenalty = 1500.0f;
    float m_pullToRouteDist = 50.0f;
    float m_pullToRoadsDist = 50.0f;
    float m_recalcDist = 100.0f;
    std::int32_t m_startNavMode = 1;
    float m_bicyclePathPreferenceFactor = 0.0f;

    static constexpr std::int32_t kDefaultStartNavMode = 1;

private:
    /// Whether the warning values belong to this flavour's settings.
    bool m_hasWarningValues = true;
};

}  // namespace routing
