#include "routing/stops/stop_mgr.h"

namespace routing {

using base::E_FAIL;
using base::S_OK;

CPStop* CPStopMgr::findStopById(std::int32_t id) {
    for (int i = 0; i < m_stops.getStopCount(); ++i)
        if (m_stops.getStop(i)->getSequenceNumber() == id) return m_stops.getStop(i);
    return nullptr;
}

void CPStopMgr::markStopsChanged() {
    setRouteFileValue(0);
    flagStopsChanged();
}

HRESULT CPStopMgr::addStopEx(int index, const base::CPSmartPtr<data::CPObject>& object, double x, double y,
                             double radius, int currentPosition) {
    if (index < 0 || index > getStopCount()) index = getStopCount();
    const int mode = getRouteType();
    CPStop stop(radius > 0.0 ? nullptr : object, base::SPDPoint(x, y), radius, mode);
    stop.setPositionStop(currentPosition != 0);
    HRESULT hr = S_OK;
    if (mode != kRouteTypeStraightLine && base::failed(bindNewStop(stop))) hr = kErrNoRoadNearStop;
    if (!base::failed(hr)) {
        if (currentPosition) stop.setType(kStopTypeOnRequest);
        hr = m_stops.insertStop(index, stop);
    }
    setRouteFileValue(0);
    if (base::failed(hr)) {
        getRunState().stopsChanged = 1;
        return hr;
    }
    flagStopsChanged();
    return S_OK;
}

HRESULT CPStopMgr::removeStop(int index) {
    if (base::failed(m_stops.removeStop(index))) return E_FAIL;
    markStopsChanged();
    return S_OK;
}

HRESULT CPStopMgr::removeMarkedStops(const std::vector<int>& marks) {
    m_stops.removeFlaggedStops(marks);
    markStopsChanged();
    return S_OK;
}

HRESULT CPStopMgr::moveStop(int from, int to) {
    m_stops.moveStop(from, to);
    markStopsChanged();
    return S_OK;
}

HRESULT CPStopMgr::reverseStops() {
    m_stops.reverseStops();
    markStopsChanged();
    return S_OK;
}

HRESULT CPStopMgr::clearStops() {
    m_stops.clearStops();
    setRouteFileValue(0);
    optionsChanged();
    return S_OK;
}

HRESULT CPStopMgr::setTransportMode(int index, int mode) {
    if (index == -1) {
        for (int i = 0; i < getStopCount(); ++i) m_stops.setStopRouteType(i, mode);
    } else {
        m_stops.setStopRouteType(index, mode);
    }
    if (mode != getRouteType()) {
        setRouteType(mode);
        setRouteFileValue(0);
        getRunState().stopsChanged = 1;
        optionsChanged();
    }
    return S_OK;
}

}  // namespace routing
