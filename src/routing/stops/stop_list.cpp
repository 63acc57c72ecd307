/*
 * Keeps the ordered stops of a route in one vector and edits them by zero-based index. The edits
 * that change which stops are in the list or their order end in renumber(), which derives each
 * stop's role and index from its place, so callers need not set either; clearing has nothing to
 * number. Edits of a single field go straight to the stop and leave the numbering alone. A bad
 * index gives E_FAIL, or null from getStop, and changes nothing. Loading and binding work on local
 * stops first, so a failure there leaves the list as it was.
 */
#include "routing/stops/stop_list.h"

#include "base/io/archive.h"
#include "data/region_usage.h"

#include <algorithm>

namespace routing {

using base::E_FAIL;
using base::S_OK;

namespace {

// Stops of this route type go into the list without a road search.
constexpr int kNoSearchRouteType = 7;
/// A count beyond this cannot be a stop list; the archive is damaged.
constexpr std::int32_t kMaxStoredStops = 100000;

void releaseUnusedRegions() { data::purgeUnusedRegions(); }

}  // namespace

// The test for the first place comes first, so a lone stop is a start, not a destination. A stay
// counts only between the ends: stays of 9, 9, 0, 9 give start, stop with a stay, waypoint,
// destination.
void CPStopList::renumber() {
    const int count = getStopCount();
    for (int i = 0; i < count; ++i) {
        CPStop& stop = m_stops[static_cast<std::size_t>(i)];
        if (i == 0) {
            stop.setRole(kStopStart);
        } else if (i == count - 1) {
            stop.setRole(kStopDestination);
        } else {
            stop.setRole(stop.getStay() > 0.0f ? kStopWithStay : kStopWaypoint);
        }
    }
    for (int i = 0; i < count; ++i) m_stops[static_cast<std::size_t>(i)].setIndex(i);
}

HRESULT CPStopList::bindAndInsertStop(int index, const base::CPSmartPtr<data::CPObject>& object,
                                      const base::SPDPoint& position, double radius, int routeType, bool forceType5) {
    releaseUnusedRegions();
    // An index equal to the count is valid here and appends.
    if (index < 0 || index > getStopCount()) return E_FAIL;
    CPStop stop(object, position, radius, routeType);
    // Binding comes before the insertion, and any failure of it is reported as no road near the
    // stop.
    if (routeType != kNoSearchRouteType && base::failed(stop.bindToRoad())) return kErrNoRoadNearStop;
    if (forceType5) stop.setType(kStopTypeOnRequest);
    m_stops.insert(m_stops.begin() + index, stop);
    renumber();
    return S_OK;
}

HRESULT CPStopList::insertStop(int index, const CPStop& stop) {
    releaseUnusedRegions();
    if (index < 0 || index > getStopCount()) return E_FAIL;
    m_stops.insert(m_stops.begin() + index, stop);
    renumber();
    return S_OK;
}

HRESULT CPStopList::removeStop(int index) {
    if (!isIndex(index)) return E_FAIL;
    m_stops.erase(m_stops.begin() + index);
    renumber();
    releaseUnusedRegions();
    return S_OK;
}

// Flags go by the index before removal, and only the value 1 removes. Stops beyond the end of a
// shorter vector stay: flags 0, 1 on A B C D leave A C D.
HRESULT CPStopList::removeFlaggedStops(const std::vector<int>& flags) {
    std::vector<CPStop> kept;
    for (std::size_t i = 0; i < m_stops.size(); ++i)
        if (i >= flags.size() || flags[i] != 1) kept.push_back(m_stops[i]);
    m_stops = std::move(kept);
    renumber();
    releaseUnusedRegions();
    return S_OK;
}

HRESULT CPStopList::clearStops() {
    m_stops.clear();
    releaseUnusedRegions();
    return S_OK;
}

// The target is the index the stop has afterwards: moving 0 to 2 in A B C D first leaves B C D,
// then gives B C A D.
HRESULT CPStopList::moveStop(int from, int to) {
    if (!isIndex(from) || !isIndex(to)) return E_FAIL;
    // Copied by value, since the erase destroys the element.
    const CPStop stop = m_stops[static_cast<std::size_t>(from)];
    m_stops.erase(m_stops.begin() + from);
    m_stops.insert(m_stops.begin() + to, stop);
    renumber();
    return S_OK;
}

HRESULT CPStopList::reverseStops() {
    std::reverse(m_stops.begin(), m_stops.end());
    renumber();
    return S_OK;
}

bool CPStopList::replaceStops(const CPStopList& list) {
    m_stops = list.m_stops;
    renumber();
    return true;
}

// The pointer leads into the vector, so inserting, removing or replacing stops can invalidate it.
// A stay changed through it affects the role only at the next renumber().
CPStop* CPStopList::getStop(int index) { return isIndex(index) ? &m_stops[static_cast<std::size_t>(index)] : nullptr; }

const CPStop* CPStopList::getStop(int index) const {
    return isIndex(index) ? &m_stops[static_cast<std::size_t>(index)] : nullptr;
}

HRESULT CPStopList::setStopRouteType(int index, int type) {
    if (!isIndex(index)) return E_FAIL;
    m_stops[static_cast<std::size_t>(index)].setMode(type);
    return S_OK;
}

HRESULT CPStopList::getStopRouteType(int index, int* type) const {
    if (!isIndex(index)) return E_FAIL;
    *type = m_stops[static_cast<std::size_t>(index)].getMode();
    return S_OK;
}

HRESULT CPStopList::setStopNode(int index, data::IDNodeGlobal_t node) {
    if (!isIndex(index)) return E_FAIL;
    m_stops[static_cast<std::size_t>(index)].setNode(node);
    return S_OK;
}

HRESULT CPStopList::setStopType(int index, int value) {
    if (!isIndex(index)) return E_FAIL;
    m_stops[static_cast<std::size_t>(index)].setType(value);
    return S_OK;
}

HRESULT CPStopList::setStopDescription(int index, const char16_t* text) {
    if (!isIndex(index)) return E_FAIL;
    m_stops[static_cast<std::size_t>(index)].setDescription(text);
    return S_OK;
}

HRESULT CPStopList::setStopName(int index, const char16_t* text) {
    if (!isIndex(index)) return E_FAIL;
    m_stops[static_cast<std::size_t>(index)].setName(text);
    return S_OK;
}

HRESULT CPStopList::setStopShortName(int index, const char16_t* text) {
    if (!isIndex(index)) return E_FAIL;
    m_stops[static_cast<std::size_t>(index)].setShortName(text);
    return S_OK;
}

HRESULT CPStopList::setStopBasicPoint(int index, bool value) {
    if (!isIndex(index)) return E_FAIL;
    m_stops[static_cast<std::size_t>(index)].setBasicPoint(value);
    return S_OK;
}

// Copies at most length - 1 units and then the terminator: "Paris" with length 4 gives "Par".
HRESULT CPStopList::copyStopName(int index, char16_t* buffer, int length) const {
    if (!isIndex(index) || buffer == nullptr || length <= 0) return E_FAIL;
    const char16_t* name = m_stops[static_cast<std::size_t>(index)].getName().getTextPtr();
    if (name == nullptr) name = u"";
    int i = 0;
    for (; i < length - 1 && name[i] != 0; ++i) buffer[i] = name[i];
    buffer[i] = 0;
    return S_OK;
}

// The archive holds the count, then the stops in list order.
HRESULT CPStopList::serializeStops(base::CPArchive& archive) {
    if (archive.isStoring()) {
        archive << static_cast<std::int32_t>(m_stops.size());
        for (CPStop& stop : m_stops) {
            const HRESULT hr = stop.serialize(archive);
            if (base::failed(hr)) return hr;
        }
        return S_OK;
    }
    std::int32_t count = 0;
    archive >> count;
    // Checked before the count sizes the vector; zero is valid and loads an empty list.
    if (count < 0 || count > kMaxStoredStops) return E_FAIL;
    std::vector<CPStop> stops(static_cast<std::size_t>(count));
    for (CPStop& stop : stops) {
        const HRESULT hr = stop.serialize(archive);
        if (base::failed(hr)) return hr;
    }
    m_stops = std::move(stops);
    renumber();
    return S_OK;
}

}  // namespace routing
