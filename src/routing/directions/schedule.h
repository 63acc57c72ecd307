#pragma once

// The itinerary of a calculated route: the refined directions the user reads,
// in driving order, each with its length, time and cost and the running
// totals from the start. The route calculator owns one schedule and hands it
// the raw direction list after every calculation; the schedule refines it
// (one direction per decision point), drops manoeuvres too short to tell,
// merges turns, marks the stops, sums the totals and keeps the current
// direction for the guidance. The device program refines with its own gates
// and junction rules: `newSchedule` picks the form of the process's flavour.

#include "features/traffic_names.h"
#include "routing/directions/refined_direction.h"

#include <functional>
#include <memory>
#include <vector>

namespace base {
class CPArchive;
}
namespace routing {
class IGraphKnowledge;
}

namespace directions {

using RawDirectionList = std::vector<std::unique_ptr<CPDirection>>;
using RefinedDirectionList = std::vector<std::unique_ptr<CPRefinedDirection>>;

/// Turn angle and side of a junction, and where it lies.
struct SPJunctionTurn {
    float angle = 0.0f;
    int side = 0;
    SPDirectionPoint point;
};

struct SPJunctionLinks;

/// What the junction classification compares: the road classes and lines of
/// the item entering the junction (E) and the one before it (P), and the other
/// roads leaving the node.
struct SPJunctionInput {
    int cClass = 0;
    int pClass = 0;
    const geometry::CPPolylineGeometry* eLine = nullptr;
    const geometry::CPPolylineGeometry* pLine = nullptr;
    kernel::SPObjectRef eElement;
    const SPJunctionLinks* junction = nullptr;
};

struct SPTurnPair;

/// A traffic name along the route: the direction it lies in and the first and last index of its points in the
/// direction's line.
struct SPTrafficName {
    base::CPString name;
    int direction = 0;
    int firstPoint = 0;
    int lastPoint = 0;
};

/// The traffic names of road elements, as the kernel registers them; without a lookup the schedule has no
/// traffic data.
using features::setTrafficNameLookup;
using features::TrafficNameLookup;

class CPSchedule : public IPRefinedDirectionList {
public:
    CPSchedule();
    ~CPSchedule() override;
    CPSchedule(const CPSchedule&) = delete;
    CPSchedule& operator=(const CPSchedule&) = delete;

    /// The calculator whose stops, road graph and subscribers the schedule uses; it owns the schedule.
    void setCalculator(routing::IGraphKnowledge* calculator) { m_calculator = calculator; }
    routing::IGraphKnowledge* getCalculator() const { return m_calculator; }

    RefinedDirectionList& getItems() { return m_items; }
    const RefinedDirectionList& getItems() const { return m_items; }
    HRESULT getItemsOut(RefinedDirectionList** out);
    /// Held for the route files; the schedule does not read it.
    HRESULT setStopList(void* stops);
    /// Replaces the whole content by the refinement of a raw list; the current index becomes -1.
    HRESULT setDirections(const RawDirectionList& raw);
    /// One refined direction for each decision point; E_FAIL for an empty raw list.
    virtual HRESULT refineDirections(const RawDirectionList& raw, RefinedDirectionList& out, int flag);
    /// E_FAIL when the refinement fails.
    HRESULT build(const RawDirectionList& raw, int unused);
    HRESULT setCurrent(int index);
    int getCurrent() const { return m_current; }
    /// Names the last larger settlement before every direction: above 5000 with the flag's low byte set, else 10000.
    HRESULT assignSecondSettlements(int smallTowns);
    /// Drops turns shorter than 10 m into their neighbours, runs the post-processing and sums the totals.
    HRESULT cleanUp(RefinedDirectionList& list);
    HRESULT serialize(base::CPArchive& archive);
    /// Joins breaks (codes 12 to 15) that lie less than half the general
    /// break interval apart in driving time: the first takes the longer
    /// duration, and code 17 when their codes differ; the second leaves the list.
    HRESULT mergeBreaks(RawDirectionList& list);
    HRESULT mergeBreaks(RefinedDirectionList& list);
    /// The traffic names of the road elements that every direction runs
    /// along, each with the stretch of the direction's line that it covers;
    /// E_FAIL without traffic data.
    virtual HRESULT collectTrafficNames(std::vector<SPTrafficName>& out);
    /// The distance along the route (metres) of a position within the tolerance (map units)
    /// of a direction from the current one or the start; 1 when it lies that near.
    int measurePosition(const base::SPDPoint& position, double tolerance, double* result, int fromCurrent);

    // The post-processing passes of the refinement.
    HRESULT postProcess();
    HRESULT mergeUTurnPairs();
    HRESULT resolveKind29();
    virtual HRESULT classifyTurns();
    virtual HRESULT mergeConsecutiveTurns();
    HRESULT convertCode31();

    void clear();
    int getCount() const { return static_cast<int>(m_items.size()); }
    CPRefinedDirection* getItem(int i) const { return m_items[static_cast<std::size_t>(i)].get(); }
    int indexOf(const CPRefinedDirection* item) const;
    CPRefinedDirection* getPrevious(const CPRefinedDirection* item) const;
    CPRefinedDirection* getNext(const CPRefinedDirection* item) const;
    CPRefinedDirection* getPreviousDirection(const CPRefinedDirection& d) override { return getPrevious(&d); }
    CPRefinedDirection* getNextDirection(const CPRefinedDirection& d) override { return getNext(&d); }
    /// Takes over the directions of a route file.
    HRESULT replaceItems(RefinedDirectionList list);
    /// Deletes items a to b (clamped); E_FAIL when b < a.
    HRESULT removeRange(int a, int b);
    /// Puts the refinement of a raw list in front of the items (a recalculated first leg).
    HRESULT prependRefined(const RawDirectionList& raw);
    /// The first index whose running distance exceeds d; the last index when none does.
    int indexAtDistance(double d) const;
    /// The box of the directions from the one at distance d to the end; E_FAIL and (0, 0) outside the route.
    HRESULT getBoundsFromDistance(SPDirectionPoint* min, SPDirectionPoint* max, double d) const;
    /// Moves the raw items of a direction into its next (or previous) neighbour and removes it.
    void removeItemMerging(int index, int intoNext);

    // Geometry of the refinement (map units; angles in degrees).
    static int turnAngle30(const geometry::CPPolylineGeometry* previous, const geometry::CPPolylineGeometry* current);
    static HRESULT nearestEnds(CPDirection& a, CPDirection& b, SPDirectionPoint* onA, SPDirectionPoint* junction,
                               SPDirectionPoint* onB);
    static HRESULT angleBetween(CPDirection& a, CPDirection& b, SPJunctionTurn* turn);
    static HRESULT angleAt50(CPDirection& a, CPDirection& b, double* angle, int* side);

    /// Keep left, right or middle, a slight turn, 32 when no competing road leaves the node, else 1;
    /// the angle becomes the turn seen from the incoming road.
    int classifyJunction(const SPJunctionInput& in, int* angle) const;
    /// Whether this is the device program's refinement.
    virtual bool isDeviceForm() const { return false; }

protected:
    struct SPRefinement;
    static SPDirectionPoint positionOf(const CPDirection& d);
    void refineItem(SPRefinement& run, const RawDirectionList& raw, std::size_t i, RefinedDirectionList& out);
    /// The turn at the start of a raw item, in degrees, and the side of the road it leaves to.
    struct SPItemTurn {
        int angle = 0;
        int side = 0;
    };
    /// Reads the item's road name (PC form) and folds the codes that name no manoeuvre into 1.
    int normaliseItem(SPRefinement& run, CPDirection& e);
    /// Whether the item continues the last direction rather than starting a new one; measures the turn on the way.
    bool joinsLast(SPRefinement& run, const CPRefinedDirection& last, CPDirection& e, int& code, SPItemTurn& turn);
    /// Starts a new direction with the item, after the last one's totals are summed.
    void appendDirection(SPRefinement& run, const RawDirectionList& raw, std::size_t i,
                         std::unique_ptr<CPDirection> item, int code, const SPItemTurn& turn,
                         RefinedDirectionList& out);
    void analyseJunction(SPRefinement& run, CPDirection& e, int& code, bool nameChanged,
                         const geometry::CPPolylineGeometry* approach, int* turn, bool* undecided, bool* keepSeparate,
                         bool rampChange);
    /// The line that leads to the start of the next raw item, from which its junction is measured.
    static const geometry::CPPolylineGeometry* approachLine(SPRefinement& run);
    void mergeIntoLast(SPRefinement& run, std::unique_ptr<CPDirection> item, int code, RefinedDirectionList& out);
    /// Adds a finished direction's cost and length to the running totals and
    /// stores them on it; hands out its running time and its own time.
    static void accumulateTotals(CPRefinedDirection& d, float* runningTime, float* time, float& costTotal,
                                 float& distanceTotal);
    bool handleBreakItem(CPRefinedDirection& k, std::size_t i, const RawDirectionList& raw, SPRefinement& run);
    static bool handleStopItem(CPRefinedDirection& k, const CPDirection& e);
    int turnCodeFor(float angle, const SPTurnPair& pair, bool uTurnAllowed, int unchanged) const;

    /// Running sums of cost, distance and time on every item.
    void sumTotals();
    /// Stop codes and stop numbers from the calculator's stops.
    void markStops();
    void notifyStopsChanged();
    /// Stops each direction's texts and neighbours through this schedule.
    void attach(CPRefinedDirection& direction);
    /// The names of one direction's raw items, appended to out.
    static void collectDirectionTrafficNames(const CPRefinedDirection& direction, int index,
                                             const TrafficNameLookup& lookup, std::vector<SPTrafficName>& out);

    routing::IGraphKnowledge* m_calculator = nullptr;
    RefinedDirectionList m_items;
    int m_current = -1;
    int m_currentItem = 0;
    void* m_stopList = nullptr;
};

/// The device program's refinement: its own gates, junction rules and turn passes.
class CPDeviceSchedule : public CPSchedule {
public:
    bool isDeviceForm() const override { return true; }
    /// The device program's itinerary names no traffic stretches.
    HRESULT collectTrafficNames(std::vector<SPTrafficName>&) override { return base::E_NOTIMPL; }
    HRESULT classifyTurns() override;
};

/// The schedule of the process's flavour: the device program's refinement or the manager's.
std::unique_ptr<CPSchedule> newSchedule();

}  // namespace directions
