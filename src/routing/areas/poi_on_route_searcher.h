#pragma once

// Finds the points of interest of chosen feature codes that lie close to the
// calculated route, element by element of the route's direction list, and
// keeps them sorted by element. For every point of interest found it also
// records a copy for each earlier element from which it lies less than the
// look-ahead away along the route, so that a reader that knows the current
// element finds at once everything ahead within the look-ahead. All records
// of one point of interest share one play state.
//
// Distances given in metres are kept beside their value in map units; the
// records' along and off-route distances are map units.

#include "base/containers/ref_count.h"
#include "base/result.h"
#include "data/object_id.h"
#include "geometry/primitives/point_types.h"
#include "routing/route/route_link.h"

#include <cstdint>
#include <string>
#include <vector>

namespace routing {

using base::HRESULT;

/// The layer of the map data that holds points of interest.
inline constexpr int kPOILayer = 16;

/// Whether a point of interest was announced: three flags and a distance (metres).
class CPPOIOnRoutePlayInfo : public base::CPRefCount {
public:
    explicit CPPOIOnRoutePlayInfo(float distance) : m_distance(distance) {}

    int getFirstFlag() const { return m_first; }
    int getSecondFlag() const { return m_second; }
    int getThirdFlag() const { return m_third; }
    /// The second flag takes whether the first was set; the first is set.
    void shiftInFirstFlag() {
        m_second = m_first != 0;
        m_first = 1;
    }
    void setFlags(int first, int second) {
        m_first = first;
        m_second = second;
        m_third = 0;
    }
    void setAllFlags() { m_first = m_second = m_third = 1; }
    float getDistance() const { return m_distance; }
    void setDistance(float distance) { m_distance = distance; }

private:
    int m_first = 0, m_second = 0, m_third = 0;
    float m_distance;
};

struct SPPOIOnRoute {
    int item = 0;
    int featureCodePosition = 0;
    /// From the start of the element to the foot of the point on the route.
    float along = 0;
    float offRoute = 0;
    std::uint16_t featureCode = 0;
    std::u16string comment;
    std::u16string name;
    geometry::CPPOINT position{};
    data::IDObject_t id = 0;
    base::CPSmartPtr<CPPOIOnRoutePlayInfo> playInfo;
};

class CPPOIOnRouteSearcher {
public:
    CPPOIOnRouteSearcher();
    virtual ~CPPOIOnRouteSearcher();
    CPPOIOnRouteSearcher(const CPPOIOnRouteSearcher&) = delete;
    CPPOIOnRouteSearcher& operator=(const CPPOIOnRouteSearcher&) = delete;

    /// Searches elements first .. first + count - 1 that have no results yet;
    /// E_FAIL (results untouched) without a list.
    virtual HRESULT findPOI(const IPRouteElementList* items, int first, int count);
    virtual const std::vector<SPPOIOnRoute>& getResults() const { return m_results; }
    virtual void clearResults() { m_results.clear(); }
    virtual const std::vector<std::uint16_t>& getFeatureCodes() const { return m_featureCodes; }
    virtual void clearFeatureCodes() { m_featureCodes.clear(); }
    /// Appends the low 16 bits; 0 is ignored.
    virtual void addFeatureCode(int code);
    virtual int hasFeatureCodes() const { return m_featureCodes.empty() ? 0 : 1; }
    virtual int isUpToDate() const { return m_refresh == 0 ? 1 : 0; }
    virtual void setRefreshFlag(int flag) { m_refresh = flag; }
    virtual float getSearchDistance() const { return m_searchDistance; }
    virtual void setSearchDistance(float metres);
    virtual float getLookAhead() const { return m_lookAhead; }
    virtual void setLookAhead(float metres);
    virtual void setKind(int kind) { m_kind = kind; }

    /// For a list that lost its elements before oldFirst and renumbered the
    /// rest so that oldFirst became newFirst: moves the results along, resets
    /// their play states and extends the lowest element's results backwards.
    void rebase(int newFirst, int oldFirst);

private:
    void searchRegions(int item, const base::SPDRect& rect, void* regions);
    bool qualify(int item, const geometry::CPPOINT& p, const base::SPDRect& rect, float* offRoute, float* along,
                 std::uint16_t featureCode) const;
    void extendBackwards(const SPPOIOnRoute& record);
    void sortResults();

    std::vector<std::uint16_t> m_featureCodes;
    std::vector<SPPOIOnRoute> m_results;
    const IPRouteElementList* m_items = nullptr;
    int m_refresh = 0;
    float m_lookAhead = 0;
    float m_searchDistance = 0;
    float m_searchDistanceSquared = 0;
    float m_lookAheadUnits = 0;
    float m_searchDistanceUnits = 0;
    float m_searchDistanceUnitsSquared = 0;
    int m_kind = 0;
};

}  // namespace routing
