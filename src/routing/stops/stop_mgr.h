#pragma once

// The calculator's side that holds the stop list.

#include "routing/search/calc_options_mgr.h"
#include "routing/stops/stop_list.h"

namespace routing {

class CPStopMgr : public virtual CPCalcOptionsMgr {
public:
    CPStopList& getStopList() { return m_stops; }
    const CPStopList& getStopList() const { return m_stops; }
    int getStopCount() const { return m_stops.getStopCount(); }
    CPStop* getStop(int index) { return m_stops.getStop(index); }
    /// The stop with this id, or null.
    CPStop* findStopById(std::int32_t id);

private:
    CPStopList m_stops;
};

inline CPStop* CPStopMgr::findStopById(std::int32_t id) {
    for (int i = 0; i < m_stops.getStopCount(); ++i)
        if (m_stops.getStop(i)->getSequenceNumber() == id) return m_stops.getStop(i);
    return nullptr;
}

}  // namespace routing
