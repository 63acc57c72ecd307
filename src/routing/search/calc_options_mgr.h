#pragma once

// The single shared base of the route calculator's managers. It owns the
// calculation options, the route settings, the road-graph adapter and the
// calculator's run state, and turns the options into what the path search
// reads before every leg: effective class speeds in metres per second,
// effective class flags, the largest effective speed and the heuristic factor.

#include "base/coords/d_point.h"
#include "routing/search/in_calc_options.h"
#include "routing/search/road_graph_mgr.h"
#include "routing/search/route_calculator_app_config.h"

#include <array>
#include <cstdint>

namespace routing {

/// Route types held by the options manager. The 4x4 and the shortest type
/// both rank every road alike, so that distance decides; the 4x4 type also
/// keeps off the motorway group, takes the minor-path group without the
/// penalty of a class switched off, and expands every node at the lowest level.
inline constexpr int kRouteType4x4 = 0;
inline constexpr int kRouteTypeShortest = 1;
inline constexpr int kRouteTypeQuickest = 2;
inline constexpr int kRouteTypePedestrian = 4;
inline constexpr int kRouteTypeBlended = 5;
inline constexpr int kRouteTypeBicycle = 6;
inline constexpr int kRouteTypeStraightLine = 7;

/// km/h to m/s, as the single-precision factor the search has always used.
inline constexpr float kKmhToMs = 0.2777778f;
/// 1.2 in single precision: the weight of the heuristic's precision term.
inline constexpr float kHeuristicPrecisionWeight = 1.2f;

/// What the calculator keeps between its runs; the options manager only stores it.
struct SPCalcRunState {
    bool positionKnown = false;
    base::SPDPoint lastPosition;
    base::SPDPoint snappedPosition;
    double speed = 0.0;
    double heading = 0.0;
    int tracking = 0;
    int busy = 0;
    int suspended = 0;
    int routeValid = 0;
    int destinationReached = 0;
    int stopsChanged = 0;
    int stopUpdate = 0;
    double fastRecalcRadius = 0.0;
    int lastCalculationType = 0;
    int legStart = -1;
    int legEnd = -1;
    int stopCount = 0;
    int reorderMode = 0;
    int costMatrixMode = 0;
    int salesmanType = 0;
};

class CPCalcOptionsMgr {
public:
    CPCalcOptionsMgr();
    virtual ~CPCalcOptionsMgr() = default;
    CPCalcOptionsMgr(const CPCalcOptionsMgr&) = delete;
    CPCalcOptionsMgr& operator=(const CPCalcOptionsMgr&) = delete;

    /// The calculator re-runs its update when a route exists.
    virtual void optionsChanged() = 0;

    HRESULT setOptionClassSpeed(int roadClass, double speed) { return m_options.setClassSpeed(roadClass, speed); }
    HRESULT setOptionClassFlag(int roadClass, int flag);
    int getOptionClassFlag(int roadClass) const { return m_options.getClassFlag(roadClass); }
    int getEffectiveClassFlag(int roadClass) const { return m_effectiveFlags[roadClass]; }
    float getEffectiveClassSpeed(int roadClass) const { return m_effectiveSpeeds[roadClass]; }
    float getMaxEffectiveSpeed() const { return m_maxEffectiveSpeed; }
    float getHeuristicFactor() const { return m_heuristicFactor; }
    float getSpeedWeight() const { return m_speedWeight; }
    HRESULT setCostParameters(const SPCostParameters& costs) { return m_options.setCostParameters(costs); }
    HRESULT getCostParameters(SPCostParameters* costs) const { return m_options.getCostParameters(costs); }
    HRESULT resetCostParameters(int updateOnChange);
    /// 1 out of town, 2 in town, 3 fuel price; other values change nothing.
    HRESULT resetCostParameter(int which);
    HRESULT resetClassSpeed(int roadClass);
    HRESULT resetOptions(int updateOnChange);
    void setPedestrianSpeed(double speed) { m_pedestrianSpeed = static_cast<float>(speed); }
    float getPedestrianSpeed() const { return m_pedestrianSpeed; }
    HRESULT getClassSpeedRounded(int roadClass, int* speed) const;
    HRESULT getClassSpeedForType(int roadClass, double* speed) const;
    void suspendUpdates(bool suspend) { m_updateOnChange = suspend ? 0 : 1; }
    int getUpdateOnChange() const { return m_updateOnChange; }
    void setUpdateOnChange(int value) { m_updateOnChange = value; }
    void setFlaggedLinksAllowed(int allowed) { m_flaggedLinksAllowed = allowed; }
    int areFlaggedLinksAllowed() const { return m_flaggedLinksAllowed; }
    CPInCalcOptions& getOptions() { return m_options; }
    const CPInCalcOptions& getOptions() const { return m_options; }
    CPRouteCalculatorAppConfig& getRouteSettings() { return m_settings; }
    const CPRouteCalculatorAppConfig& getRouteSettings() const { return m_settings; }
    CPRoadGraphMgr& getRoadGraphMgr() { return m_graph; }
    const CPRoadGraphMgr& getRoadGraphMgr() const { return m_graph; }

    int getRouteType() const { return m_routeType; }
    void setRouteType(int type) { m_routeType = type; }

    // Fast recalculation, traffic restrictions and avoided links.
    void setFastRecalcFirstDistance(float d) { m_fastRecalcFirstDistance = d; }
    float getFastRecalcFirstDistance() const { return m_fastRecalcFirstDistance; }
    void setFastRecalcMaxCount(int n) { m_fastRecalcMaxCount = n; }
    int getFastRecalcMaxCount() const { return m_fastRecalcMaxCount; }
    void setFastRecalcResetDistance(float d) { m_fastRecalcResetDistance = d; }
    float getFastRecalcResetDistance() const { return m_fastRecalcResetDistance; }
    void setFullRecalcDistance(float d) { m_fullRecalcDistance = d; }
    float getFullRecalcDistance() const { return m_fullRecalcDistance; }
    void setIgnoreTrafficRestrictions(int v) { m_ignoreTrafficRestrictions = v; }
    int getIgnoreTrafficRestrictions() const { return m_ignoreTrafficRestrictions; }
    CPCalcOptionsMgr& setReloadAvoidedLinks(int v) {
        m_reloadAvoidedLinks = v;
        return *this;
    }
    int getReloadAvoidedLinks() const { return m_reloadAvoidedLinks; }

    // Warning switches and the values route files keep.
    void setVoiceWarnings(int v) { m_voiceWarnings = v; }
    int getVoiceWarnings() const { return m_voiceWarnings; }
    void setGraphicWarnings(int v) { m_graphicWarnings = v; }
    int getGraphicWarnings() const { return m_graphicWarnings; }
    void setRouteFileValue(int v) { m_routeFileValue = v; }
    int getRouteFileValue() const { return m_routeFileValue; }
    void setRouteFileValue2(int v) { m_routeFileValue2 = v; }
    void getRouteFileValue2(int* out) const { *out = m_routeFileValue2; }
    void setSpareValue(int v) { m_spareValue = v; }
    int getSpareValue() const { return m_spareValue; }

    // The calculator's run state.
    SPCalcRunState& getRunState() { return m_run; }
    const SPCalcRunState& getRunState() const { return m_run; }
    void flagStopsChanged();
    void endStopUpdate();
    /// Stores the suspension only while the calculator is not busy.
    bool trySuspend(int value);
    void setLastPosition(const base::SPDPoint& position, double speed, double heading);
    void clearLastPosition();
    double exchangeFastRecalcRadius(double radius);

    [[nodiscard]] HRESULT serializeCostParameters(base::CPArchive& archive);
    /// Effective speeds, flags, the largest speed and the heuristic factor for a route type.
    void computeSearchSpeeds(int type);

    /// Metres per map unit of the data set, taken when the speeds are computed.
    double getMetresPerUnit() const { return m_metresPerUnit; }
    void setMetresPerUnit(double value) { m_metresPerUnit = value; }

private:
    CPRoadGraphMgr m_graph;
    CPRouteCalculatorAppConfig m_settings;
    SPCalcRunState m_run;
    int m_updateOnChange = 0;
    int m_voiceWarnings = 0;
    int m_graphicWarnings = 0;
    int m_routeFileValue = 0;
    int m_routeFileValue2 = 0;
    int m_spareValue = 0;
    int m_flaggedLinksAllowed = 1;
    int m_routeType = kRouteTypeQuickest;
    float m_heuristicFactor = 1.3f;
    float m_speedWeight = 0.0f;
    CPInCalcOptions m_options;
    std::array<float, kRoadClassCount> m_effectiveSpeeds{};
    std::array<int, kRoadClassCount> m_effectiveFlags{};
    float m_maxEffectiveSpeed = -1.0f;
    float m_pedestrianSpeed = 3.6f;
    float m_fastRecalcFirstDistance = 10000.0f;
    int m_fastRecalcMaxCount = 3;
    float m_fastRecalcResetDistance = 5000.0f;
    float m_fullRecalcDistance = 500000.0f;
    int m_ignoreTrafficRestrictions = 1;
    int m_reloadAvoidedLinks = 0;
    double m_metresPerUnit = 0.0;
};

}  // namespace routing
