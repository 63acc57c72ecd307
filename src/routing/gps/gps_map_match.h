#pragma once

// Map matchers: they take each fix of the GPS fix object (position in map
// units, speed in km/h, heading in tenths of a degree, time tags) and answer
// a matched position and heading. The base only stores what it is given; the
// heading-and-speed matcher pulls the position onto the route being followed
// when the route passes within the match radius (metres). Every matcher is
// bound at construction to the process-wide route calculator.

#include "base/coords/d_point.h"
#include "base/result.h"
#include "data/object.h"
#include "routing/route/route_link.h"

#include <cstdint>
#include <vector>

namespace data {
class CPObjectCache;
}

namespace routing {

using base::HRESULT;

/// The program-wide map-matching switch; on from the start of the process.
bool isMapMatchingOn();
void setMapMatchingOn(bool on);

class CPGPSMapMatch {
public:
    CPGPSMapMatch();
    virtual ~CPGPSMapMatch();
    CPGPSMapMatch(const CPGPSMapMatch&) = delete;
    CPGPSMapMatch& operator=(const CPGPSMapMatch&) = delete;

    virtual bool matchesToRoute() { return false; }
    /// Zeroes ticks, radius, tags, positions, speed, heading and their copies.
    virtual void reset();
    /// Takes the radius for the next match; negative when matching is off.
    virtual HRESULT setRadius(double metres) = 0;
    virtual base::SPDPoint getPosition(bool raw);
    virtual double getSpeed() { return m_dSpeedAtMatch; }
    virtual double getHeading() { return m_dHeadingAtMatch; }
    virtual void update(const base::SPDPoint& position, double speed, double heading, int positionTag, int velocityTag);
    virtual void setPosition(const base::SPDPoint& position) { m_input = position; }
    virtual void setSpeed(double speed) { m_dSpeed = speed; }
    /// A heading of (nearly) 0 is what a standing receiver reports; it is taken
    /// only when it lies within 10 degrees of the stored one.
    virtual void setHeading(double heading);

    /// The common part of `setRadius`: E_ABORT when matching is off, else 1
    /// when the last position sentence is less than 50 ms old, else 0.
    HRESULT acceptRadius(double metres);

    /// Snaps to the nearest point of the road element nearest to the fix.
    base::SPDPoint matchToRoadElement(double heading);
    /// Snaps to the nearest point of the road that `chooseRoad` picks.
    base::SPDPoint matchToNearestRoad(double heading);
    /// Gathers the roads within 500 m of the position when it has moved far
    /// enough from the last query; 1 when gathered anew, 0 when kept.
    int refreshCandidateRoads(const base::SPDPoint& position);
    /// The candidate nearest to the position, or the second nearest when it
    /// runs more along the heading; the last answer is kept while it stays
    /// among the two and fits the heading. E_FAIL without a candidate.
    HRESULT chooseRoad(const base::SPDPoint& position, base::CPSmartPtr<data::CPObject>* road, double heading);

    static double distance(const base::SPDPoint& a, const base::SPDPoint& b);
    /// Rotates a point about a centre by an angle in tenths of a degree.
    static base::SPDPoint rotate(const base::SPDPoint& point, const base::SPDPoint& centre, double angle);

    /// The roads gathered by the last refresh, with their distances (map units).
    std::size_t getCandidateCount() const { return m_candidates.size(); }
    const base::CPSmartPtr<data::CPObject>& getCandidate(std::size_t i) const { return m_candidates[i].road; }

    double getRadius() const { return m_dRadius; }
    std::uint32_t getFirstTick() const { return m_firstTick; }
    std::uint32_t getLastTick() const { return m_lastTick; }
    int getPositionTag() const { return m_positionTag; }
    int getVelocityTag() const { return m_velocityTag; }

protected:
    struct SPCandidate {
        base::CPSmartPtr<data::CPObject> road;
        double distance = 0.0;
    };

    std::uint32_t m_firstTick = 0;
    std::uint32_t m_lastTick = 0;
    double m_dRadius = 0.0;
    int m_positionTag = 0;
    int m_velocityTag = 0;
    base::SPDPoint m_input;
    double m_dSpeed = 0.0;
    double m_dHeading = 0.0;
    int m_matchedWords[2] = {0, 0};
    base::SPDPoint m_matched;
    double m_dSpeedAtMatch = 0.0;
    double m_dHeadingAtMatch = 0.0;

    SPRouteLink m_route;
    data::CPObjectCache* m_pObjects = nullptr;

    base::SPDPoint m_candidateCentre;
    bool m_bCandidatesQueried = false;
    std::vector<SPCandidate> m_candidates;
    base::CPSmartPtr<data::CPObject> m_lastRoad;
};

class CPGPSMM_HeadingAndSpeed : public CPGPSMapMatch {
public:
    bool matchesToRoute() override { return true; }
    HRESULT setRadius(double metres) override;
    base::SPDPoint getPosition(bool raw) override;

private:
    /// Squared distance (map units) from p to the nearest route line around
    /// the current element, and that point; the largest float without a line.
    float nearestRoutePoint(const geometry::CPPOINT& p, geometry::CPPOINT* nearest);
};

}  // namespace routing
