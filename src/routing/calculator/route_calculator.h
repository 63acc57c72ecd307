#pragma once

// The route calculator: the one object through which the programs ask for
// routes. It holds the stops, the options and settings, the per-leg search
// results and the direction list, calculates the route leg by leg on the
// caller's thread, follows the vehicle along it with every position fix and
// recalculates from the vehicle's position when it leaves the route. It
// reports progress and changes synchronously to its subscribers, and tells
// its view subscribers when the drawn route is stale and what the kernel
// window must hear: warnings, a cleared route and a leg without path.

#include "base/containers/ref_count.h"
#include "base/coords/d_point.h"
#include "base/io/archive.h"
#include "data/memory_object_implementation.h"
#include "features/run_time_classes.h"
#include "geometry/geometry_collection.h"
#include "geometry/polyline_geometry.h"
#include "geometry/route_neighbourhood_geometry.h"
#include "routing/areas/avoided_place.h"
#include "routing/directions/direction.h"
#include "routing/directions/schedule.h"
#include "routing/route/route_link.h"
#include "routing/search/graph_knowledge.h"
#include "routing/search/path_calc.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace routing {

/// Messages to the kernel window: a warning text, the route was cleared, a
/// leg between two stops (1-based numbers in wParam and lParam) has no path.
inline constexpr std::uint32_t kMsgRouteWarning = 0x0400 + 122;
inline constexpr std::uint32_t kMsgRouteCleared = 0x0400 + 124;
inline constexpr std::uint32_t kMsgLegWithoutPath = 0x0400 + 125;

/// Warning codes; the code is the index of the text.
inline constexpr int kWarnNone = 0;
inline constexpr int kWarnAvoidedPlaceAsStop = 1;
inline constexpr int kWarnThroughAvoidedPlaces = 2;
inline constexpr int kWarnNotOptimal = 3;
inline constexpr int kWarnOutOfMemory = 4;
inline constexpr int kWarnStopRemoved = 5;
/// The text of a warning code; the empty text outside the table.
const char16_t* getRouteWarningText(int code);

using features::kClassMemoryRouteCalculator;
using features::kClassMemoryTripCalculator;
using features::kClassRouteCalculator;

/// Calculation types of `recalculateRoute`.
inline constexpr int kCalcFull = 0;
inline constexpr int kCalcFastResetCount = 1;
inline constexpr int kCalcFromPosition = 2;
inline constexpr int kCalcFast = 3;
inline constexpr int kCalcFastUnlimited = 4;

/// Tracking event codes that the calculator sets itself; 5 from the caller sends nothing, and the device's
/// heartbeat passes 0 with an ordinary fix.
inline constexpr int kTrackNormal = 0;
inline constexpr int kTrackUnchanged = 1;
inline constexpr int kTrackNoRoute = 2;
inline constexpr int kTrackStopped = 3;
inline constexpr int kTrackDestinationReached = 4;
inline constexpr int kTrackSilent = 5;
inline constexpr int kTrackResetAfterArrival = 6;

/// The road nearest to a point for a route type: the element, the distance
/// (map units), the road's direction there (degrees, 0 north, clockwise) and
/// the nearest point. The PC manager's data sets answer with routing-level
/// road elements, the device's with whole roads.
struct SPNearestRoad {
    kernel::SPObjectRef element;
    double distance = 0.0;
    float direction = 0.0f;
    base::SPDPoint point;
};
class IPRoadLocator {
public:
    virtual ~IPRoadLocator() = default;
    virtual HRESULT findNearestRoad(const base::SPDPoint& position, int routeType, SPNearestRoad* out) = 0;
    /// The same among the roads open to the route type's vehicle, for a driver who keeps the traffic
    /// restrictions. A locator whose roads carry no restrictions answers as above.
    virtual HRESULT findNearestOpenRoad(const base::SPDPoint& position, int routeType, SPNearestRoad* out) {
        return findNearestRoad(position, routeType, out);
    }
};

/// An itinerary direction as the parts below the calculator read it.
class CPScheduleElement : public IPRouteElement {
public:
    const directions::CPRefinedDirection* item = nullptr;

    const geometry::CPPolylineGeometry* getLineGeometry() const override;
    bool isPointItem() const override;
    HRESULT getBoundingBox(geometry::CPPOINT* min, geometry::CPPOINT* max) const override;
    float getLengthInMeters() const override;
    float getLengthInUnits() const override;
};

/// The itinerary's directions as an element list, in the order and with the
/// indices that tracking reports. An element handed out stays at its address
/// while the itinerary keeps at least as many directions.
class CPScheduleElementList : public IPRouteElementList {
public:
    explicit CPScheduleElementList(const std::unique_ptr<directions::CPSchedule>& schedule) : m_schedule(schedule) {}
    int getCount() const override { return m_schedule ? m_schedule->getCount() : 0; }
    /// Null outside the list.
    const IPRouteElement* getAt(int index) const override;

private:
    const std::unique_ptr<directions::CPSchedule>& m_schedule;
    mutable std::deque<CPScheduleElement> m_elements;
};

/// The abstract calculator, its route parts and its tracking state. It is a
/// map object of its own class, which the map draws as the route, and the
/// route link through which the map matcher, the neighbourhoods and the
/// searches along the route read it.
class CPRouteCalculator : public data::CPObject, public IGraphKnowledge, public IPRouteLink {
public:
    DATA_INTERFACE_CLASS(CPRouteCalculatorClass, kClassRouteCalculator);

    CPRouteCalculator();
    ~CPRouteCalculator() override;

    virtual HRESULT recalculateRoute(int type) = 0;
    virtual int trackPosition(base::SPDPoint* position, float speed, float* heading, int code) = 0;
    virtual HRESULT reset(int clearLegs, int full) = 0;
    virtual HRESULT update(int regenerate, int notify, int keepLegs) = 0;
    virtual HRESULT generateDirections(int withLegs) = 0;
    virtual HRESULT calculateFromArcLists(const std::vector<std::vector<IDNodeGlobal_t>>& nodes,
                                          const std::vector<std::vector<IDLink_t>>& links) = 0;
    /// Every calculator presents itself under the route calculator's class.
    const data::CPObjectClass* getClass() override;
    /// The name of the calculator as a map object.
    HRESULT getName(char16_t* buffer, unsigned length) override;

    /// The direction list of the last build: the route's items in driving order, owned by the calculator; the
    /// schedule refines copies of them, and tracking follows the schedule.
    const std::vector<std::unique_ptr<directions::CPDirection>>& getDirections() const { return m_items; }
    /// Empties the direction list; the schedule keeps its itinerary.
    HRESULT clearDirections();
    /// The whole route as one line; null without a route.
    const geometry::CPPolylineGeometry* getRouteLine() const { return m_routeLine.get(); }
    /// Deletes the route line; the route's length is 0 until the next one is built.
    void dropRouteLine();
    /// Metres from the route's start to its end.
    float getLengthOfRoute() const { return m_totalLength; }
    const std::vector<float>& getStopDistances() const { return m_stopDistances; }
    /// The itinerary direction the vehicle is on; -1 before the first fix on the route.
    int getCurrentElement() const { return m_schedule->getCurrent(); }
    float getDistanceFromRoute() const { return m_distanceFromRoute; }
    float getTravelledDistance() const { return m_travelledDistance; }
    /// Whether the tracking last saw the vehicle off the route.
    bool isOffRoute() const { return m_offRouteReported != 0; }
    /// The distance (metres) from the position to the route's end.
    float getRemainingDistance() const { return std::max(0.0f, m_totalLength - m_travelledDistance); }

    HRESULT addChangeSubscriber(CPChangeRouteCalculatorSubscriber* s) override {
        return CPSubscriberMgr::addChangeSubscriber(s);
    }
    HRESULT removeChangeSubscriber(CPChangeRouteCalculatorSubscriber* s) override {
        return CPSubscriberMgr::removeChangeSubscriber(s);
    }

    bool isRouteValid() override;
    bool hasRouteLine() override { return m_routeLine != nullptr; }
    std::uint8_t mapMatchingSwitch() override;
    int getCurrentElement() override { return m_schedule->getCurrent(); }
    const IPRouteElementList* getElements() override { return &m_elementList; }
    HRESULT getCorridorGeometry(CPPolylineList& lines, CPPointList& stops) override;

    /// The itinerary refined from the route items after every calculation.
    directions::CPSchedule* getSchedule() override { return m_schedule.get(); }

protected:
    void notifyRouteChanged() {
        base::ignoreResult(CPSubscriberMgr::notifyRouteChanged(getSchedule()),
                           "a notice to subscribers, whose handling is their own");
    }
    /// The route summary from the itinerary: the route line, the stop distances and the total length.
    HRESULT buildRouteLine();
    /// Projects the last position onto the itinerary and moves its current
    /// direction; when that moved on, searches the points of interest ahead.
    void followRoute();
    /// Matches the last position to the itinerary: the current direction and the route-following values.
    virtual HRESULT projectOntoRoute() = 0;
    void searchPoiAhead();

    std::vector<std::unique_ptr<directions::CPDirection>> m_items;
    std::unique_ptr<directions::CPSchedule> m_schedule;
    std::unique_ptr<geometry::CPPolylineGeometry> m_routeLine;
    float m_totalLength = 0.0f;
    std::vector<float> m_stopDistances;
    float m_travelledDistance = 0.0f;
    float m_headingDifference = 0.0f;
    float m_routeDirection = 0.0f;
    float m_distanceFromRoute = 0.0f;
    int m_offRouteReported = 0;
    base::SPDPoint m_projectedPoint;

private:
    CPScheduleElementList m_elementList{m_schedule};
};

class CPMemoryRouteCalculatorImplementation : public CPRouteCalculator,
                                              public data::CPMemoryObjectImplementation,
                                              public IPSelectable {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPMemoryRouteCalculatorImplementationClass, kClassMemoryRouteCalculator,
                                       CPMemoryRouteCalculatorImplementation);
    CPMemoryRouteCalculatorImplementation();
    ~CPMemoryRouteCalculatorImplementation() override;

    HRESULT recalculateRoute(int type) override;
    int trackPosition(base::SPDPoint* position, float speed, float* heading, int code) override;
    HRESULT reset(int clearLegs, int full) override;
    /// Drops the route's items and itinerary; nothing of the route is current any more.
    void clearRouteElements();
    HRESULT update(int regenerate, int notify, int keepLegs) override;
    HRESULT generateDirections(int withLegs) override;
    /// After a fast recalculation: the itinerary's directions from the one
    /// where the old route goes on stay as they are, and the first leg up to
    /// it is built anew and refined in front of them; without the first leg,
    /// the stops alone.
    HRESULT regenerateDirections(int firstLegOnly);
    HRESULT calculateFromArcLists(const std::vector<std::vector<IDNodeGlobal_t>>& nodes,
                                  const std::vector<std::vector<IDLink_t>>& links) override;
    void optionsChanged() override;
    std::uint16_t getClassId() const override { return kClassMemoryRouteCalculator; }
    /// The object id and class code; reading or writing makes this the process-wide calculator.
    HRESULT serialize(base::CPArchive& archive) override;
    /// Answers the memory-object ids 146 and 442 with the memory part; others null and E_FAIL.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    // The calculator as a memory object: its id and feature code are those the object cache gave it.
    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT getInterface(base::CPSmartPtr<data::CPObject>* out) override;
    data::IDObject_t* getId(data::IDObject_t* out) override { return CPMemoryObjectImplementation::getId(out); }
    std::uint16_t getFeatureCode() override { return m_value; }
    data::CPObject* getSelectableOwner() override { return this; }

    /// Reloads the route settings and applies them: class speeds and flags,
    /// costs, warnings, recalculation distances, the transport mode of the
    /// stops and of the calculator. Changes made meanwhile recalculate nothing.
    void loadSettings();
    /// Applies the route settings as they stand, without reloading them.
    void applySettings();
    /// Makes the settings' optimisation type the transport mode of every stop
    /// and of the calculator; on the PC the searchers along the route refresh.
    void applyOptimizationType();

    HRESULT calculateRoute();
    HRESULT calculateAllSegments(int fast);
    HRESULT searchLeg(int index, int fast);
    HRESULT calculateSegment(CPStop& from, CPStop& to, int fast, float radius);
    bool removeDuplicateStops();
    HRESULT fastRecalculate(int resetCount, int unlimited);
    HRESULT recalculateFromPosition();
    HRESULT updateStopsForRecalculation(int addDrivenLinks, int collectLinksAhead);
    HRESULT removePassedStops(int recalculate);
    /// Class speeds, user nodes and user links of the stops for a route type.
    HRESULT prepareStopLinks(int routeType);
    HRESULT snapToRoad(base::SPDPoint* position, float* heading, float maximumDistance, float maximumAngle);
    /// Leaves the road a fix was snapped to (metres from the fix, the point on it) for the next stop at the
    /// current position; the zero reference when the fix lies on no road of its own.
    void rememberMatchedRoad(const kernel::SPObjectRef& element, float metres, const base::SPDPoint& point);
    /// Leaves the road of the route under the point a fix was pulled to, on the given direction.
    void rememberRouteRoad(int element);
    /// Sends the warning text of a code to the kernel window.
    void sendCantCalcRouteMessage(int warning, std::uintptr_t wParam);

    /// The stop binding of the data: whole roads on the device, routing-level elements on the PC.
    /// Without one set here, the program's flavour chooses it.
    void setRoadLocator(std::unique_ptr<IPRoadLocator> locator) { m_locator = std::move(locator); }
    /// The locator set, else that of the flavour; null when stops bind themselves.
    IPRoadLocator* getRoadLocator();
    /// Binds every stop that has no binding yet; the first failure of a binding (kErrNoRoadNearStop when no road
    /// lies near a stop).
    HRESULT bindStops();
    /// Appends a stop at a position; kErrNoRoadNearStop when no road is near.
    HRESULT addStop(const base::SPDPoint& position, int routeType);
    using CPStopMgr::addStop;

    /// The corridor around the route's lines and stops (widths in the
    /// corridor's own units); kept by the calculator. E_FAIL without a route.
    HRESULT getRouteCorridor(int firstWidth, int secondWidth, const geometry::CPRouteNeighbourhoodGeometry** out);

    // Progress along the route, kept from the fixes as they arrive; distances in metres.

    /// Matches the last fix to the itinerary and moves its current direction,
    /// the travelled distance and the distances to the next stop and waypoint.
    /// E_FAIL without a route line.
    HRESULT updateRouteProgress();
    HRESULT projectOntoRoute() override { return updateRouteProgress(); }
    /// The index of the itinerary direction that best fits a fix, looked for
    /// among the few directions around the current one, and the metres along
    /// it to the matched position; 0 without directions.
    int matchPositionToRoute(const base::SPDPoint& position, float heading, bool slow, float* alongItem);
    /// Marks the stops that the vehicle has passed or is about to reach.
    void updateReachedStops();
    /// The index of the first stop not yet reached; -1 when all are.
    int getFirstUnreachedStop();
    /// The stop after the current direction's stop; null past the last.
    CPStop* getNextStop();
    /// Where a new stop at the point makes the smallest detour: the index to insert it at.
    int getBestInsertionIndex(const base::SPDPoint& point);
    /// The stretch of the route ahead of the matched position, `distance` map units long.
    void getRouteAhead(geometry::CPGeometryCollection* out, double distance);
    /// The route ahead as one line; false without a route line.
    bool getRouteAhead(double distance, geometry::CPPolylineGeometry& out);
    /// The box of the route line, else of the stops, else of the whole map; kept by the calculator.
    HRESULT getRouteExtent(const base::SPDRect** out);
    /// Appends a copy of the route line; E_FAIL when the route is not calculated.
    HRESULT appendRouteLine(CPPolylineList& lines);
    /// The driving time of the whole itinerary; E_FAIL and 0 without one.
    HRESULT getRouteTime(float* out);
    /// Puts a stop at the vehicle's position in front of the others; E_FAIL without a position.
    HRESULT insertCurrentPositionStop();
    /// The piece of a line beyond a position on it, seen from one of its ends:
    ///
    ///     point = start:   start ====== position ------ end     the part before
    ///     point = end:     start ------ position ====== end     the part after
    ///
    /// E_FAIL, and an empty out line, when the line cannot be split there or the point is neither end.
    static HRESULT clipRoadAtPoint(const base::CPPOINT& point, const base::CPPOINT& position,
                                   const geometry::CPPolylineGeometry& line, geometry::CPPolylineGeometry* out);
    /// The segment of the polyline at its vertex nearest to the point; 0 and a zero vector without points.
    static int getSegmentDirection(const base::SPDPoint& point, const geometry::CPPolylineGeometry& line,
                                   base::SPDPoint* out);
    float getBearingToNextStop() const { return m_bearingToNextStop; }
    float getDistanceToNextStop() const { return m_distanceToNextStop; }
    float getDistanceToNextWaypoint() const { return m_distanceToNextWaypoint; }
    float getTurnHeadingDifference() const { return m_turnHeadingDifference; }
    const base::SPDPoint& getMatchedPosition() const { return m_projectedPoint; }

    /// Reads a route file of any known version: its stops and options replace
    /// the calculator's, which then waits to be calculated. False for a file
    /// that is not a route file or is damaged; the route stays as it was.
    bool loadRoute(base::CPArchive& archive);
    /// Writes the stops and options as a route file of the current version;
    /// a failed write throws the archive's exception.
    bool saveRoute(base::CPArchive& archive);

    /// The per-leg lists of the route: for each leg the graph nodes from its target back to its start, and the
    /// links by which they were reached.
    HRESULT getLegArcLists(const std::vector<std::vector<IDNodeGlobal_t>>** nodes,
                           const std::vector<std::vector<IDLink_t>>** links) const;
    const std::vector<float>& getLegCosts() const { return m_costs; }
    int getFastRecalcCount() const { return m_fastRecalcCount; }
    void setFailureReportSuppressed(int value) { m_failureReportSuppressed = value; }

private:
    HRESULT recordLeg(const CPPathCalc& search, int splice);
    void appendEmptyLeg(float cost);
    void clearLegs();
    HRESULT orderStops();
    void reportFailedLeg(int from, int to);
    /// How much more room the tracking gives a fix on an itinerary direction: 3 on motorways and expressways,
    /// else 1.
    float elementMultiplier(int element) const;
    /// The steps of tracking a fix along a valid route: snapping it to the route or a road, the check whether it
    /// left the route, and the recalculation from the road it is on. Each gives the tracking's result when it ends
    /// the tracking of this fix, and nothing when the tracking goes on; `result` is the result so far.
    std::optional<int> trackAlongRoute(base::SPDPoint* position, float* heading, float speed, float tolerance, int code,
                                       int& result);
    std::optional<int> checkOffRoute(int element, float multiplier, float speed, int code, int& result);
    std::optional<int> recalculateFromNearestRoad(int element, float limit, int code);
    void linkStopToRoad(const CPStop& stop, int index, int routeType, IDLink_t& nextLink);
    HRESULT bindStop(CPStop& stop);
    HRESULT bindNewStop(CPStop& stop) override { return bindStop(stop); }
    void collectOldRouteNodes();
    /// Whether an itinerary direction stands for a stop that the vehicle has passed.
    bool isPassedStopElement(int element);
    /// Moves the itinerary's current direction past the stops already passed.
    void skipPassedWaypoints();
    /// The direction up to which the old route is kept: the one before the next stop not yet passed, or the one
    /// that reaches past the radius (metres) from the current one.
    int oldRouteElement(float radius);
    /// Whether the first stop is kept ahead of the vehicle rather than dropped as passed, by the start mode.
    bool firstStopStays();
    /// Removes the stops reached and the position stops from the front, keeping the legs of the reached ones aside.
    void dropPassedStops();
    /// Puts a stop at the vehicle's position first, bound to its road; the failure of the binding when it fails.
    HRESULT insertPositionStop();
    /// Makes the links of the turns already driven avoided, up to the kept direction.
    void avoidDrivenLinks();
    /// After a fast leg was spliced in: the direction after the first one from `from` on whose road items pass
    /// through the node; 0 when none does.
    int elementAfterNode(int from, IDNodeGlobal_t node) const;
    /// Prefers the links ahead of the vehicle on its own road and the roads that carry on its name.
    void collectLinksAhead(const CPStop& position, double radiusMetres);
    void restoreAfterFailedFastLeg();
    /// The items of one leg; with `until`, only those before the manoeuvre that starts at that node, and the leg's
    /// end when the node is where the next stop joins the graph.
    directions::CPDirection* buildLegItems(int leg, std::vector<std::unique_ptr<directions::CPDirection>>& out,
                                           std::size_t allNodes, int& counter, std::size_t& built,
                                           IDNodeGlobal_t until = data::kNullNode);
    void orientDirectionGeometry(std::vector<std::unique_ptr<directions::CPDirection>>& items);

    std::vector<std::vector<IDNodeGlobal_t>> m_legNodes;
    std::vector<std::vector<IDLink_t>> m_legLinks;
    std::vector<float> m_costs;
    std::vector<CPStop> m_removedStops;
    std::vector<std::vector<IDNodeGlobal_t>> m_savedLegNodes;
    std::vector<std::vector<IDLink_t>> m_savedLegLinks;
    std::vector<IDNodeGlobal_t> m_oldRouteNodes;
    std::unordered_map<IDNodeGlobal_t, std::int32_t> m_userNodes;
    std::int32_t m_nextStopId = 0;
    int m_fastRecalcCount = 0;
    std::unique_ptr<CPPathCalc> m_search;
    std::unique_ptr<geometry::CPRouteNeighbourhoodGeometry> m_corridor;
    std::unique_ptr<IPRoadLocator> m_locator;
    std::unique_ptr<IPRoadLocator> m_flavourLocator;
    int m_flavourLocatorKind = -1;
    int m_trackingRecalculation = 0;
    int m_recalculating = 0;
    int m_notificationsWithheld = 0;
    int m_failureReportSuppressed = 0;
    bool m_snapped = false;
    float m_snappedHeading = 0.0f;
    base::SPDPoint m_snappedPoint;
    kernel::SPObjectRef m_failedRoad;
    /// The last road a fix was matched to, kept across fixes matched to none.
    kernel::SPObjectRef m_lastMatchedRoad;
    SPNearestRoad m_startRoad;
    bool m_hasStartRoad = false;
    /// The route item from which the old route still holds after a fast recalculation.
    int m_elementIndex = 0;
    /// The stop count when `updateStopsForRecalculation` began.
    int m_stopsBeforeUpdate = 0;
    float m_turnHeadingDifference = 0.0f;
    float m_bearingToNextStop = 0.0f;
    float m_distanceToNextStop = 0.0f;
    float m_distanceToNextWaypoint = 0.0f;
    std::unique_ptr<base::SPDRect> m_routeExtent;
};

/// The trip form of the calculator: the same calculator under its own class id.
class CPMemoryTripCalculatorImplementation : public CPMemoryRouteCalculatorImplementation {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPMemoryTripCalculatorImplementationClass, kClassMemoryTripCalculator,
                                       CPMemoryTripCalculatorImplementation);
    std::uint16_t getClassId() const override { return kClassMemoryTripCalculator; }
    const data::CPObjectImplementationClass* getImplementationClass() override;
};

/// The process-wide calculator, made on first use; replaced by `setRouteCalculator`. Its view subscribers follow the
/// process's route: a calculator that replaces it takes them over, and after a release the next one made gets them.
HRESULT getRouteCalculator(base::CPSmartPtr<CPMemoryRouteCalculatorImplementation>* out);
void setRouteCalculator(const base::CPSmartPtr<CPMemoryRouteCalculatorImplementation>& calculator);
void releaseRouteCalculator();
/// Lists a view subscriber with the process-wide calculator, or, while there is none, with the next one made, so that
/// registering makes no calculator before its time. E_FAIL for null or an already listed subscriber.
HRESULT addRouteViewSubscriber(CPViewRouteCalculatorSubscriber* subscriber);
/// Takes it out of the process-wide calculator's list and of the waiting one; 0 whether or not it was listed.
HRESULT removeRouteViewSubscriber(CPViewRouteCalculatorSubscriber* subscriber);
/// The process-wide calculator when one has been made; never makes one.
base::CPSmartPtr<CPMemoryRouteCalculatorImplementation> peekRouteCalculator();
/// Enters the archive creators of the calculator classes and of the avoided
/// places and, when the object cache exists, their storage classes with it.
HRESULT registerRouteCalculatorClasses();
/// Lets the parts below the calculator (the map matcher, the neighbourhoods that follow the route) reach the
/// process-wide calculator; the class registration does it too, for a program that registers no classes.
void installRouteLink();
/// The routing module's switch for map matching onto the route: always on.
std::uint8_t getMapMatchingSwitch();

}  // namespace routing
