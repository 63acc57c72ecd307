/*
 * Holds the flag and speed of each road class with the four costs, and moves them to and from an
 * archive. Plain setters change one value at a time without checking the class index. Loading goes
 * through local copies that replace the members together at the end, so a rejected record leaves
 * the options untouched.
 */
#include "routing/search/in_calc_options.h"

#include "base/io/archive.h"

namespace routing {

using base::E_FAIL;
using base::S_OK;

HRESULT serializeCostParameters(base::CPArchive& archive, SPCostParameters& costs) {
    if (archive.isStoring()) {
        // The order differs from that of the struct's fields, and both branches must keep to it,
        // or loaded values would land in the wrong costs.
        archive << costs.fuelPrice << costs.fuelConsumptionCity << costs.fuelConsumptionOutCity << costs.tollRoadPrice;
    } else {
        archive >> costs.fuelPrice >> costs.fuelConsumptionCity >> costs.fuelConsumptionOutCity >> costs.tollRoadPrice;
    }
    return S_OK;
}

HRESULT CPInCalcOptions::setClassFlag(int roadClass, int flag) {
    m_classFlags[roadClass] = flag;
    return S_OK;
}

HRESULT CPInCalcOptions::setClassSpeed(int roadClass, double speed) {
    m_classSpeeds[roadClass] = speed;
    return S_OK;
}

HRESULT CPInCalcOptions::getClassSpeed(int roadClass, double* speed) const {
    *speed = m_classSpeeds[roadClass];
    return S_OK;
}

HRESULT CPInCalcOptions::getMaxSpeed(double* speed) const {
    // Starting from class 0 instead of zero keeps the answer right before any speed is set: with
    // every class at -1 it is -1. Switched-off classes count too; the defaults give 110.
    double best = m_classSpeeds[0];
    for (int c = 1; c < kRoadClassCount; ++c)
        if (m_classSpeeds[c] > best) best = m_classSpeeds[c];
    *speed = best;
    return S_OK;
}

HRESULT CPInCalcOptions::setCostParameters(const SPCostParameters& costs) {
    m_costs = costs;
    return S_OK;
}

HRESULT CPInCalcOptions::getCostParameters(SPCostParameters* costs) const {
    *costs = m_costs;
    return S_OK;
}

void CPInCalcOptions::resetDefaults() {
    // The costs are not part of this reset.
    m_classSpeeds = kDefaultClassSpeeds;
    m_classFlags = kDefaultClassFlags;
}

HRESULT CPInCalcOptions::serialize(base::CPArchive& archive) {
    if (archive.isStoring()) {
        // Each array is preceded by its count, which loading checks before it reads the values.
        archive << static_cast<std::int32_t>(kRoadClassCount);
        for (const int flag : m_classFlags) archive << static_cast<std::int32_t>(flag);
        archive << static_cast<std::int32_t>(kRoadClassCount);
        for (const double speed : m_classSpeeds) archive << speed;
        if (const base::HRESULT step = serializeCostParameters(archive, m_costs); base::failed(step)) return step;
        double maximum = 0;
        base::ignoreResult(getMaxSpeed(&maximum), "the maximum of the class speeds is always there");
        archive << maximum;
        return S_OK;
    }
    // A count other than 16 cannot be ours; the options stay as they were.
    std::int32_t flagCount = 0;
    archive >> flagCount;
    // Nothing has been assigned yet, but the archive has already moved past the count.
    if (flagCount != kRoadClassCount) return E_FAIL;
    std::array<int, kRoadClassCount> flags{};
    for (int& flag : flags) {
        std::int32_t value = 0;
        archive >> value;
        flag = value;
    }
    std::int32_t speedCount = 0;
    archive >> speedCount;
    if (speedCount != kRoadClassCount) return E_FAIL;
    std::array<double, kRoadClassCount> speeds{};
    for (double& speed : speeds) archive >> speed;
    SPCostParameters costs;
    if (const base::HRESULT step = serializeCostParameters(archive, costs); base::failed(step)) return step;
    double maximum = 0;
    // Read although it is not kept, so that the archive stands behind the whole record for
    // whatever follows.
    archive >> maximum;
    // From here on no step can return early, so flags, speeds and costs change together.
    m_classFlags = flags;
    m_classSpeeds = speeds;
    m_costs = costs;
    base::ignoreResult(setMaxSpeed(maximum), "the stored maximum is not kept: it follows from the class speeds");
    return S_OK;
}

}  // namespace routing
