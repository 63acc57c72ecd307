#pragma once

// The calculator's side that holds the stop list. Every caller adds, removes,
// reorders and reads stops through it; each change marks the route as no
// longer calculated and lets the options manager react.

#include "base/containers/ref_count.h"
#include "base/io/disk_file.h"
#include "features/fc_road_el.h"
#include "routing/search/calc_options_mgr.h"
#include "routing/stops/stop_list.h"

#include <vector>

namespace routing {

/// A road element near the vehicle that its position may lie on. The word
/// holds in bits 0-2 the one-way code (0 closed both ways, 1 open only in
/// the direction of its line, 2 only against it, 3 both ways), in bits 3-6
/// the road class of its first link and in bits 7-31 its score × 10, all
/// ones until it is scored.
struct SPRoadCandidate {
    static constexpr std::uint32_t kUnscored = 0x1FFFFFFu;

    base::CPSmartPtr<features::CPFCRoadEl> element;
    std::uint32_t word = kUnscored << 7;

    int getOneWayCode() const { return static_cast<int>(word & 0x07); }
    int getRoadClass() const { return static_cast<int>((word >> 3) & 0x0F); }
    std::uint32_t getScore() const { return word >> 7; }
    void setScore(std::uint32_t tenths) { word = (word & 0x7Fu) | (std::min(tenths, kUnscored - 1) << 7); }
};

/// The road chosen for the vehicle's position: the element, the one chosen
/// before it, the distance (metres) and the projected point (map units).
struct SPCachedRoad {
    kernel::SPObjectRef element;
    kernel::SPObjectRef previous;
    float distance = 0.0f;
    base::SPDPoint projection;
};

/// The one-way code of an element from its graph links (at most 16): 0
/// closed both ways, 1 open only along its line, 2 only against it, 3 both.
int getElementDirection(data::CPRoadGraph* graph, features::CPFCRoadEl& element);

class CPStopMgr : public virtual CPCalcOptionsMgr {
public:
    CPStopList& getStopList() { return m_stops; }
    const CPStopList& getStopList() const { return m_stops; }
    int getStopCount() const { return m_stops.getStopCount(); }
    /// Null outside the list.
    CPStop* getStop(int index) { return m_stops.getStop(index); }
    /// The stop with this sequence number, or null.
    CPStop* getStopBySequence(std::int32_t id);
    /// The index of the stop with this sequence number, -1 when none.
    int indexOfStopSequence(std::int32_t id) const;
    /// The first stop bound to this graph node, or null.
    CPStop* findStopByNode(data::IDNodeGlobal_t node);
    /// Whether the leg from the stop at the index is calculated; 0 outside the list.
    int getStopLegFlag(int index) const;
    /// Outside the list nothing changes.
    void setStopLegFlag(int index, int value);
    /// 1 when any stop lies on a road closed to its mode, else 0.
    int anyStopOnRestrictedRoad() const;

    /// Makes a stop of the calculator's transport mode at a position (map
    /// units), binds it to the road network and inserts it at index (the count
    /// or a negative index appends); kErrNoRoadNearStop leaves the list as it was.
    HRESULT addStopEx(int index, const base::CPSmartPtr<data::CPObject>& object, double x, double y, double radius,
                      int currentPosition);
    HRESULT insertFirstStop(const base::CPSmartPtr<data::CPObject>& object, double x, double y, double radius,
                            int currentPosition) {
        return addStopEx(0, object, x, y, radius, currentPosition);
    }
    HRESULT addStop(const base::CPSmartPtr<data::CPObject>& object, double x, double y, double radius) {
        return addStopEx(getStopCount(), object, x, y, radius, 0);
    }
    HRESULT insertStop(int index, const base::CPSmartPtr<data::CPObject>& object, double x, double y, double radius) {
        return addStopEx(index < 0 ? getStopCount() : index, object, x, y, radius, 0);
    }
    /// Outside the list the list stays as it is.
    HRESULT removeStop(int index);
    HRESULT removeFirstStop() { return removeStop(0); }
    HRESULT removeLastStop() { return removeStop(getStopCount() - 1); }
    /// Keeps, in order, the stops whose mark is not 1; mark i belongs to stop i.
    HRESULT removeMarkedStops(const std::vector<int>& marks);
    /// Indices outside the list change nothing; the stops count as changed either way.
    HRESULT moveStop(int from, int to);
    HRESULT reverseStops();
    HRESULT clearStops();
    HRESULT setStopNode(int index, data::IDNodeGlobal_t node) { return m_stops.setStopNode(index, node); }
    /// The mode of one stop, or of every stop for index -1; a new mode becomes the calculator's.
    HRESULT setTransportMode(int index, int mode);
    HRESULT getStopMode(int index, int* mode) const { return m_stops.getStopRouteType(index, mode); }

    /// Reads the stops of an itinerary text from a region of an open file
    /// (offset and length in the file's position units). Creating inserts a
    /// stop at each stop line's number; otherwise the stops that exist take
    /// the lines' short names, basic-point flags and descriptions. S_OK when
    /// read to its end, the file standing where it stood; E_FAIL for a file
    /// that is not open or an error in the text, whose line and column are
    /// appended to `errors`; a failed insertion's result.
    [[nodiscard]] HRESULT importItinerary(base::CPDiskFile& file, std::uint32_t start, std::uint32_t length,
                                          base::CPString* errors, int create);
    /// A whole itinerary file, 8-bit text, creating its stops; S_OK and no
    /// stops when the file cannot be opened.
    [[nodiscard]] HRESULT importItineraryFile(const char16_t* path, base::CPString* errors);
    /// Appends "Linia L, kolumna C: " and the message to `errors` (when not null).
    static void formatParseError(base::CPString* errors, int line, int column, const char16_t* message);

    /// The road the vehicle is on, from its last fix: of the candidates near
    /// it, the one with the smallest sum of the distance (metres) and the
    /// difference between its direction and the heading, the heading
    /// weighing more the faster the vehicle drives. Any out pointer may be
    /// null; the zero reference when no candidate was scored.
    kernel::SPObjectRef chooseRoadForPosition(kernel::SPObjectRef* element, float* distance, int* roadHeading,
                                              base::SPDPoint* projection, int* roadClass);
    /// Collects the usable road elements within 800 m of the fix again,
    /// unless the fix lies nearer than 800 m less `radius` metres to the point
    /// of the last collection on both axes.
    void refreshCandidates(double radiusMetres);
    const std::vector<SPRoadCandidate>& getRoadCandidates() const { return m_candidates; }
    /// Whether the calculator's road graph covers the map data file of this index.
    bool isDataFileRoutable(int fileIndex);
    const base::SPDPoint& getCandidatePoint() const { return m_candidatePoint; }
    /// Where the position tracking leaves the road it matched; the next stop
    /// at the current position takes it once.
    SPCachedRoad& getCachedRoad() { return m_cachedRoad; }

protected:
    /// Binds a new stop to the road network; the calculator binds through its data's road locator.
    virtual HRESULT bindNewStop(CPStop& stop) { return stop.bindToRoad(); }
    /// The route no longer matches the stops.
    void markStopsChanged();

private:
    /// The road of a stop at the current position while the vehicle moves: the cached choice, else a new one.
    bool takeRoadForPosition(SPCachedRoad* road);

    SPCachedRoad m_cachedRoad;
    CPStopList m_stops;
    base::SPDPoint m_candidatePoint;
    std::vector<SPRoadCandidate> m_candidates;
};

}  // namespace routing
