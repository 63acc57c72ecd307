/*
 * Keeps the calculation options and the calculator's run state, and turns the options into the
 * figures the path search reads. Setters and resets work on the stored options in km/h, while
 * computeSearchSpeeds derives the effective speeds in m/s, the effective flags, the largest speed
 * and the heuristic factor from them. A changed class speed therefore reaches the search only
 * after computeSearchSpeeds has run again. Changes to the stops update the run state first and
 * then call optionsChanged, which derived classes implement.
 */
#include "routing/search/calc_options_mgr.h"

#include "data/object_cache.h"

#include <cmath>

namespace routing {

using base::S_OK;

CPCalcOptionsMgr::CPCalcOptionsMgr() {
    m_updateOnChange = 1;
    base::ignoreResult(resetOptions(0), "resetting the options answers S_OK");
    m_run.fastRecalcRadius = m_fastRecalcFirstDistance;
}

HRESULT CPCalcOptionsMgr::setOptionClassFlag(int roadClass, int flag) {
    // The flag goes into both copies, so the search sees it at once; computeSearchSpeeds later
    // refills this one from the stored options.
    m_effectiveFlags[roadClass] = flag;
    return m_options.setClassFlag(roadClass, flag);
}

HRESULT CPCalcOptionsMgr::resetCostParameters(int updateOnChange) {
    m_updateOnChange = updateOnChange;
    // In the order of the struct's fields: 10 in town, 8 out of town, fuel price 4, toll 12.
    const HRESULT hr = m_options.setCostParameters({10.0f, 8.0f, 4.0f, 12.0f});
    m_updateOnChange = 1;
    return hr;
}

HRESULT CPCalcOptionsMgr::resetCostParameter(int which) {
    SPCostParameters costs;
    base::ignoreResult(
        m_options.getCostParameters(&costs),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    switch (which) {
    case 1:
        costs.fuelConsumptionOutCity = 8.0f;
        break;
    case 2:
        costs.fuelConsumptionCity = 10.0f;
        break;
    case 3:
        costs.fuelPrice = 4.0f;
        break;
    default:
        break;
    }
    return m_options.setCostParameters(costs);
}

HRESULT CPCalcOptionsMgr::resetClassSpeed(int roadClass) {
    m_options.resetClassSpeed(roadClass);
    return S_OK;
}

HRESULT CPCalcOptionsMgr::resetOptions(int updateOnChange) {
    m_updateOnChange = updateOnChange;
    // Restores class speeds and flags only; the four costs keep their values and have resets of
    // their own.
    m_options.resetDefaults();
    m_pedestrianSpeed = 3.6f;
    return S_OK;
}

HRESULT CPCalcOptionsMgr::getClassSpeedRounded(int roadClass, int* speed) const {
    double value = m_pedestrianSpeed;
    // On foot the road class does not matter, and the default of 3.6 is answered as 4.
    if (m_routeType != kRouteTypePedestrian)
        base::ignoreResult(m_options.getClassSpeed(roadClass, &value), "reading a class speed answers S_OK");
    *speed = static_cast<int>(std::lround(value));
    return S_OK;
}

HRESULT CPCalcOptionsMgr::getClassSpeedForType(int roadClass, double* speed) const {
    if (m_routeType == kRouteTypePedestrian) {
        *speed = m_pedestrianSpeed;
        return S_OK;
    }
    return m_options.getClassSpeed(roadClass, speed);
}

void CPCalcOptionsMgr::flagStopsChanged() {
    m_run.destinationReached = 0;
    m_run.routeValid = 0;
    m_run.stopsChanged = 1;
    // Comes last, so that an override reading the run state already finds the route invalid and
    // the stops marked as changed.
    optionsChanged();
}

void CPCalcOptionsMgr::endStopUpdate() {
    m_run.stopUpdate = 0;
    optionsChanged();
}

bool CPCalcOptionsMgr::trySuspend(int value) {
    if (m_run.busy) return false;
    m_run.suspended = value;
    return true;
}

void CPCalcOptionsMgr::setLastPosition(const base::SPDPoint& position, double speed, double heading) {
    m_run.positionKnown = true;
    m_run.lastPosition = position;
    m_run.speed = speed;
    m_run.heading = heading;
}

void CPCalcOptionsMgr::clearLastPosition() {
    m_run.positionKnown = false;
    m_run.lastPosition = {};
    m_run.speed = 0.0;
    m_run.heading = 0.0;
}

double CPCalcOptionsMgr::exchangeFastRecalcRadius(double radius) {
    const double old = m_run.fastRecalcRadius;
    m_run.fastRecalcRadius = radius;
    return old;
}

HRESULT CPCalcOptionsMgr::serializeCostParameters(base::CPArchive& archive) {
    SPCostParameters costs;
    base::ignoreResult(
        m_options.getCostParameters(&costs),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    // The qualifier is needed because this member hides the free function of the same name. When
    // storing, costs comes back unchanged; when loading, it carries the values just read.
    const HRESULT hr = routing::serializeCostParameters(archive, costs);
    if (base::succeeded(hr))
        base::ignoreResult(m_options.setCostParameters(costs), "a setter of a plain value, which cannot fail");
    return hr;
}

void CPCalcOptionsMgr::computeSearchSpeeds(int type) {
    const double* speeds = m_options.getSpeedArray();
    if (type == kRouteTypePedestrian) {
        m_speedWeight = 0.0f;
        m_effectiveSpeeds.fill(m_pedestrianSpeed);
        // Class 0 keeps its own speed even on foot. With the defaults that is 30 km/h beside 3.6,
        // so it also becomes the largest speed.
        m_effectiveSpeeds[0] = static_cast<float>(speeds[0]);
    } else {
        double maximum = 0;
        base::ignoreResult(m_options.getMaxSpeed(&maximum), "the maximum of the class speeds is always there");
        float r = 0.0f;
        if (type == kRouteTypeQuickest) r = 1.0f;
        if (type == kRouteTypeBlended) r = m_settings.m_optimalRouteSpeedFactor;
        m_speedWeight = r;
        // Moves each speed from the maximum towards its own value by r. With a maximum of 110 and
        // a class speed of 40, r = 0 gives 110, r = 0.5 gives 75 and r = 1 gives 40.
        for (int c = 0; c < kRoadClassCount; ++c)
            m_effectiveSpeeds[c] = static_cast<float>(maximum + r * (speeds[c] - maximum));
    }
    const float precision = m_settings.m_optimizationPrecision;
    // Precision 1 gives a factor of 1; at precision 0 a speed weight of 1 gives 2.2 and a weight
    // of 0 gives 1.6.
    m_heuristicFactor = (m_speedWeight / 2.0f + 0.5f) * kHeuristicPrecisionWeight * (1.0f - precision) + 1.0f;
    for (int c = 0; c < kRoadClassCount; ++c) m_effectiveFlags[c] = m_options.getClassFlag(c);
    // Overrides the effective flags only, so the stored flags apply again when another type is
    // computed.
    if (type == kRouteType4x4) {
        for (const int c : {7, 14, 15}) m_effectiveFlags[c] = 1;
        for (const int c : {1, 2, 8}) m_effectiveFlags[c] = 0;
    }
    // Converts after the blend, because the class speeds and their maximum are in km/h; 90 becomes
    // 25.
    for (float& speed : m_effectiveSpeeds) speed *= kKmhToMs;
    // The estimate divides by the fastest of the sixteen class speeds, whether or not the map has a road of
    // that class.
    m_maxEffectiveSpeed = m_effectiveSpeeds[0];
    for (const float speed : m_effectiveSpeeds)
        if (speed > m_maxEffectiveSpeed) m_maxEffectiveSpeed = speed;
    data::CPObjectCache* cache = nullptr;
    if (base::succeeded(data::getObjectCache(&cache)) && cache) {
        m_metresPerUnit = cache->getStoredMetresPerUnit();
        if (m_metresPerUnit <= 0.0) m_metresPerUnit = cache->updateMetresPerUnit();
    }
    // Without a cache an earlier positive scale stays in use; otherwise one map unit counts as one
    // metre.
    if (m_metresPerUnit <= 0.0) m_metresPerUnit = 1.0;
}

}  // namespace routing
