#pragma once

// The ordered stops of a route: start, waypoints, stops with a stay and the
// destination. The list gives every stop its kind and index after each
// change and binds a new stop to the road network before it takes it.

#include "routing/stops/stop.h"

#include <vector>

namespace routing {

class CPStopList {
public:
    /// Makes a stop, binds it unless the route type is 7 and inserts it at
    /// index (the count appends); kErrNoRoadNearStop leaves the list as it was.
    HRESULT bindAndInsertStop(int index, const base::CPSmartPtr<data::CPObject>& object, const base::SPDPoint& position,
                              double radius, int routeType, bool forceType5);
    HRESULT insertStop(int index, const CPStop& stop);
    /// Index 0 to count - 1; others leave the list intact and answer E_FAIL.
    HRESULT removeStop(int index);
    HRESULT removeFirstStop() { return removeStop(0); }
    HRESULT removeLastStop() { return removeStop(getStopCount() - 1); }
    /// Drops the stops whose flag is 1; flags[i] belongs to stop i.
    HRESULT removeFlaggedStops(const std::vector<int>& flags);
    HRESULT clearStops();
    HRESULT moveStop(int from, int to);
    HRESULT reverseStops();
    bool replaceStops(const CPStopList& list);

    /// The stop at an index, or null outside the list.
    CPStop* getStop(int index);
    const CPStop* getStop(int index) const;
    int getStopCount() const { return static_cast<int>(m_stops.size()); }

    HRESULT setStopRouteType(int index, int type);
    HRESULT getStopRouteType(int index, int* type) const;
    HRESULT setStopNode(int index, data::IDNodeGlobal_t node);
    HRESULT setStopType(int index, int value);
    HRESULT setStopDescription(int index, const char16_t* text);
    HRESULT setStopName(int index, const char16_t* text);
    HRESULT setStopShortName(int index, const char16_t* text);
    HRESULT setStopBasicPoint(int index, bool value);
    /// At most length characters, the terminator included.
    HRESULT copyStopName(int index, char16_t* buffer, int length) const;

    /// The count, then every stop; reading replaces the list only when every stop was read.
    [[nodiscard]] HRESULT serializeStops(base::CPArchive& archive);

private:
    bool isIndex(int index) const { return index >= 0 && index < getStopCount(); }
    void renumber();

    std::vector<CPStop> m_stops;
};

}  // namespace routing
