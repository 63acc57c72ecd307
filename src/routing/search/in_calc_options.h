#pragma once

// The user-facing option set of a route calculation: an on/off flag and a
// speed (km/h) per road class and four cost parameters.

#include "base/result.h"
#include "routing/search/route_calculator_app_config.h"

#include <array>
#include <cstdint>

namespace base {
class CPArchive;
}

namespace routing {

using base::HRESULT;

/// Fuel consumption in town and out of town (litres per 100 km), fuel price and toll price.
struct SPCostParameters {
    float fuelConsumptionCity = 0.0f;
    float fuelConsumptionOutCity = 0.0f;
    float fuelPrice = 0.0f;
    float tollRoadPrice = 0.0f;
};

/// The stored order of the four costs: price, in town, out of town, toll.
HRESULT serializeCostParameters(base::CPArchive& archive, SPCostParameters& costs);

/// Default speed (km/h) and flag of each road class.
inline constexpr std::array<double, kRoadClassCount> kDefaultClassSpeeds{30, 110, 100, 85, 75, 55, 40, 10,
                                                                         75, 65,  45,  40, 35, 20, 30, 1};
inline constexpr std::array<int, kRoadClassCount> kDefaultClassFlags{1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1};

class CPInCalcOptions {
public:
    virtual ~CPInCalcOptions() = default;
    /// Class indexes are the caller's business: 0 to 15.
    virtual HRESULT setClassFlag(int roadClass, int flag);
    virtual HRESULT setClassSpeed(int roadClass, double speed);
    virtual HRESULT getClassSpeed(int roadClass, double* speed) const;
    /// The largest class speed.
    virtual HRESULT getMaxSpeed(double* speed) const;
    /// The maximum follows the class speeds; a stored one is ignored.
    virtual HRESULT setMaxSpeed(double) { return base::S_OK; }
    virtual int getClassFlag(int roadClass) const { return m_classFlags[roadClass]; }
    virtual const int* getClassFlagArray() const { return m_classFlags.data(); }
    virtual const double* getSpeedArray() const { return m_classSpeeds.data(); }
    virtual HRESULT setCostParameters(const SPCostParameters& costs);
    virtual HRESULT getCostParameters(SPCostParameters* costs) const;

    void resetDefaults();
    void resetClassSpeed(int roadClass) { m_classSpeeds[roadClass] = kDefaultClassSpeeds[roadClass]; }
    /// Flags, speeds, costs and the maximum speed.
    HRESULT serialize(base::CPArchive& archive);

private:
    std::array<int, kRoadClassCount> m_classFlags{};
    std::array<double, kRoadClassCount> m_classSpeeds{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    SPCostParameters m_costs;
};

}  // namespace routing
