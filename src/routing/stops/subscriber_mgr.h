#pragma once

// The calculator's side that tells others how a calculation goes. The path
// search and the stop ordering report their progress here; the calculator
// passes it on to its subscribers.

#include "routing/search/calc_options_mgr.h"

namespace routing {

class CPSubscriberMgr : public virtual CPCalcOptionsMgr {
public:
    /// The share of the current leg's search that is done, 0 to 1.
    virtual void notifySearchProgress(float) {}
    /// The share of the stop ordering that is done, 0 to 1.
    virtual void notifyReorderProgress(float) {}
};

}  // namespace routing
