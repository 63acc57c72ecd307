#pragma once

// What the path search knows of the road graph beyond its shape: how long a
// link takes, what a U-turn costs, how far the target still is in time (the
// estimate of the search), which links the user wants to avoid and which
// belong to the route being recalculated. Every route calculator is its own
// graph knowledge. All values are travel times in seconds.

#include "routing/areas/poi_on_route_searcher.h"
#include "routing/search/calc_options_mgr.h"
#include "routing/search/post_calc_options.h"
#include "routing/stops/stop_mgr.h"
#include "routing/stops/subscriber_mgr.h"

#include <cstdint>
#include <vector>

namespace directions {
class CPSchedule;
}

namespace routing {

/// The points-of-interest side of the calculator: its schedule and the two
/// searchers of points of interest along the route. The first looks 50 m to
/// the sides and the far distance ahead; the route following runs both as
/// the vehicle moves on, and option changes flag the first as out of date.
class CPPoiMgr : public virtual CPCalcOptionsMgr {
public:
    CPPoiMgr();

    virtual directions::CPSchedule* getSchedule() = 0;

    CPPOIOnRouteSearcher& getPoiSearcher() { return m_poiSearcher; }
    CPPOIOnRouteSearcher& getSecondPoiSearcher() { return m_secondPoiSearcher; }

private:
    CPPOIOnRouteSearcher m_poiSearcher;
    CPPOIOnRouteSearcher m_secondPoiSearcher;
};

/// An avoided link costs this many times its travel time.
inline constexpr float kAvoidedLinkFactor = 1000.0f;

class IGraphKnowledge : public CPSubscriberMgr, public CPStopMgr, public CPPoiMgr {
public:
    IGraphKnowledge();
    ~IGraphKnowledge() override = default;

    /// Appends the links of the avoided places of the user data and sorts the array.
    virtual HRESULT reloadAvoidedLinks();

    /// (decoded length + 1 m) over the effective speed of the link's class.
    float linkTravelTime(const SPLinkAttributes& attributes) const {
        return travelTimeAt(attributes, getEffectiveClassSpeed(attributes.getRoadClass()));
    }
    /// Seconds over the link at speed (m/s): the rule of linkTravelTime, for a search that holds its own copy
    /// of the class speeds.
    static float travelTimeAt(const SPLinkAttributes& attributes, float speed) {
        return (static_cast<float>(attributes.getLength()) + 1.0f) / speed;
    }
    float turnaroundCost(const SPLinkAttributes& attributes) const;
    float avoidedLinkFactor() const { return m_avoidedLinkFactor; }
    float preferredLinkFactor() const { return m_preferredLinkFactor; }
    float preferenceRampDistance() const { return m_preferenceRampDistance; }
    bool isAvoidedLink(IDLink_t link) const { return contains(m_avoidedLinks, link); }
    bool isPreferredLink(IDLink_t link) const { return contains(m_preferredLinks, link); }
    /// The multiplier of a preferred link when the expanded node lies at
    /// squared distance d (map units) from the target.
    float preferredLinkMultiplier(float squaredDistance) const;

    /// Seconds still to go over a squared straight distance in map units.
    float heuristic(float squaredDistance) const;
    float heuristicBetween(float x1, float y1, float x2, float y2) const;
    float heuristicToPoint(IDNodeGlobal_t node, float x, float y) const;

    /// Option changes that make the route invalid.
    HRESULT changeClassSpeed(int roadClass, double speed);
    HRESULT changeClassFlag(int roadClass, int flag);

    /// Appends the link of every avoided place held by the user-data cache.
    static HRESULT collectAvoidedLinks(std::vector<IDLink_t>& links);

    std::vector<IDLink_t>& getAvoidedLinks() { return m_avoidedLinks; }
    std::vector<IDLink_t>& getPreferredLinks() { return m_preferredLinks; }
    /// Sorts both link arrays; callers that fill them call it before a search.
    void sortLinkArrays();
    void setPreferredLinkFactor(float f) { m_preferredLinkFactor = f; }
    void setTurnaroundPenalty(float p) { m_turnaroundPenalty = p; }
    float getTurnaroundPenalty() const { return m_turnaroundPenalty; }
    void setPreferenceRampDistance(float d) { m_preferenceRampDistance = d; }

    /// The breaks and time windows applied to the route as it is driven; a new day begins with every direction build.
    CPPostCalcOptions& getPostCalcOptions() { return m_postCalcOptions; }

private:
    static bool contains(const std::vector<IDLink_t>& sorted, IDLink_t link);
    void invalidateRoute();

    std::vector<IDLink_t> m_avoidedLinks;
    std::vector<IDLink_t> m_preferredLinks;
    float m_avoidedLinkFactor = kAvoidedLinkFactor;
    float m_preferredLinkFactor = 0.5f;
    float m_turnaroundPenalty = 300.0f;
    float m_preferenceRampDistance = 0.0f;
    CPPostCalcOptions m_postCalcOptions;
};

}  // namespace routing
