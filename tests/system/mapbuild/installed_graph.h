#pragma once

// A road graph that a test loaded, made the process's road graph for the
// searches that ask the graph which roads may be used.

#include "data/object_cache.h"
#include "data/road_graph.h"

namespace mapbuildtest {

/// The graph as the process's graph, for the searches
/// that ask the graph which roads may be used; the previous one comes back.
class InstalledGraph {
public:
    explicit InstalledGraph(data::CPRoadGraph& graph) : saved_(data::getRoadGraphHooks()) {
        data::releaseRoadGraph();
        installed_ = &graph;
        data::SPRoadGraphHooks hooks;
        hooks.createRoadGraph = [](int, data::CPRoadGraph** out) {
            *out = installed_;
            return base::S_OK;
        };
        hooks.deleteRoadGraph = [](data::CPRoadGraph*) {};
        data::setRoadGraphHooks(hooks);
    }
    ~InstalledGraph() {
        data::releaseRoadGraph();
        data::setRoadGraphHooks(saved_);
        installed_ = nullptr;
    }

private:
    data::SPRoadGraphHooks saved_;
    static inline data::CPRoadGraph* installed_ = nullptr;
};

}  // namespace mapbuildtest
