#pragma once

// Route searches over a grid road network, as the routing tests draw one:
// the graph written into a temporary folder of its own and handed to a
// search's knowledge for the quickest route. A figure that includes this
// stands on the routing library and the tests' grid helpers.

#include "data/object_cache.h"
#include "routing/grid_graph.h"
#include "routing/search/graph_knowledge.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace bench {

/// What a search knows of a bare road graph: no schedule, and nothing to do when the options change.
class CPBareKnowledge : public routing::IGraphKnowledge {
public:
    directions::CPSchedule* getSchedule() override { return nullptr; }
    void optionsChanged() override {}
};

/// A temporary folder of its own, removed with what it holds at the end.
struct SPTempFolder {
    explicit SPTempFolder(const std::string& prefix)
        : path(std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~SPTempFolder() { std::filesystem::remove_all(path); }
    SPTempFolder(const SPTempFolder&) = delete;
    SPTempFolder& operator=(const SPTempFolder&) = delete;

    std::filesystem::path path;
};

/// The grid of `model` stored at one metre a map unit, with the search's
/// knowledge of it for the quickest route. When the graph cannot be built it
/// says so on stderr under the figure's name and `ok` is false.
class CPGridRoutes {
public:
    CPGridRoutes(const routetest::GridModel& model, const char* figure)
        : m_folder(std::string("wendar-bench-") + figure + "-"), m_grid(withMetreUnits(model), m_folder.path) {
        if (!m_grid.ok()) {
            std::fprintf(stderr, "%s: the grid graph could not be built\n", figure);
            return;
        }
        m_knowledge.getRoadGraphMgr().setRoadGraph(&m_grid.graph);
        m_knowledge.computeSearchSpeeds(routing::kRouteTypeQuickest);
    }
    CPGridRoutes(const CPGridRoutes&) = delete;
    CPGridRoutes& operator=(const CPGridRoutes&) = delete;

    bool ok() const { return m_grid.ok(); }
    routetest::GridGraph& grid() { return m_grid; }
    CPBareKnowledge& knowledge() { return m_knowledge; }
    /// The graph id of the junction at column x and row y.
    data::IDNodeGlobal_t node(int x, int y) const { return m_grid.node(m_grid.model().nodeAt(x, y)); }

private:
    /// The model, once the data layer reads stored distances as metres.
    static const routetest::GridModel& withMetreUnits(const routetest::GridModel& model) {
        data::CPObjectCache* cache = nullptr;
        base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
        cache->setStoredMetresPerUnit(1.0);
        return model;
    }

    SPTempFolder m_folder;
    routetest::GridGraph m_grid;
    CPBareKnowledge m_knowledge;
};

}  // namespace bench
