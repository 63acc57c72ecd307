#pragma once

// The graph knowledge of a calculator, stood up alone over a given road graph.

#include "data/object_cache.h"
#include "routing/search/graph_knowledge.h"

#include <vector>

namespace routetest {

class Knowledge : public routing::IGraphKnowledge {
public:
    explicit Knowledge(data::CPRoadGraph* graph = nullptr, double metresPerUnit = 1.0) {
        data::CPObjectCache* cache = nullptr;
        base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
        cache->setStoredMetresPerUnit(metresPerUnit);
        getRoadGraphMgr().setRoadGraph(graph);
    }
    directions::CPSchedule* getSchedule() override { return nullptr; }
    void optionsChanged() override { ++changes; }
    void notifySearchProgress(float value) override { progress.push_back(value); }

    int changes = 0;
    std::vector<float> progress;
};

}  // namespace routetest
