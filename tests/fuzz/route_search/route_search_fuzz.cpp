// A road graph file from anywhere, laid beside a real data set in place of its
// own: the kernel attaches the set, the calculator binds two stops (as the PC
// binds them and as the device does) and searches the route between them.
// Whatever the graph holds, each step ends with a result, and soon.
//
// FUZZ_MAP names the data folder whose data files the graph is laid beside
// (scripts/fuzz gives the sample town's); the stops lie a quarter and three
// quarters of the way across its extent.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "base/result.h"
#include "config/flavour.h"
#include "data/object_cache.h"
#include "geometry/point_geometry.h"
#include "kernel/kernel.h"
#include "platform/os/path.h"
#include "routing/calculator/route_calculator.h"

namespace fs = std::filesystem;

namespace {

/// A copy of the map's data files without their road graph and what is derived from it, made once a process.
class ScratchMap {
public:
    ScratchMap() {
        const char* source = std::getenv("FUZZ_MAP");
        if (!source || !*source) {
            std::fprintf(stderr, "route_search: FUZZ_MAP names no data folder\n");
            std::abort();
        }
        m_folder = fs::temp_directory_path() / ("wendar_fuzz_route_" + std::to_string(getpid()));
        m_keep = m_folder / "derived";
        fs::create_directories(m_keep);
        for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
            const std::string name = entry.path().filename().string();
            const std::string extension = entry.path().extension().string();
            if (extension == ".kvg" || name == "_KVG.KCF") continue;
            if (extension == ".kvdf") m_graph = m_folder / entry.path().stem().concat(".kvg");
            // The derived files as the map builder made them are what a device holds; the PC makes its own.
            const bool derived = name.rfind("roadgraphextradata", 0) == 0;
            if (derived) m_derived.push_back(name);
            fs::copy_file(entry.path(), (derived ? m_keep : m_folder) / name, fs::copy_options::overwrite_existing);
        }
        if (m_graph.empty()) {
            std::fprintf(stderr, "route_search: %s holds no data file\n", source);
            std::abort();
        }
    }
    ~ScratchMap() {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    /// Lays the bytes in as the graph file, with the derived files the map came with or (for the PC, which
    /// makes them) without them; the graph files' cache descriptor goes, so that the graph is read anew.
    void layGraph(const std::uint8_t* data, std::size_t size, bool withDerived) const {
        std::error_code ignored;
        fs::remove(m_folder / "_KVG.KCF", ignored);
        for (const std::string& name : m_derived) {
            fs::remove(m_folder / name, ignored);
            if (withDerived) fs::copy_file(m_keep / name, m_folder / name, ignored);
        }
        std::ofstream(m_graph, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::u16string programPath() const { return platform::paths().fromHost(m_folder); }

private:
    fs::path m_folder;
    fs::path m_keep;
    fs::path m_graph;
    std::vector<std::string> m_derived;
};

/// Binds two stops across the map and searches the route between them.
void searchRoute() {
    data::CPObjectCache* cache = data::objectCache();
    geometry::CPPointGeometry min, max;
    if (!cache || base::failed(cache->getExtent(&min, &max))) return;
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calculator;
    if (base::failed(routing::getRouteCalculator(&calculator)) || !calculator) return;
    calculator->setFailureReportSuppressed(1);
    const double dx = max.x() - min.x(), dy = max.y() - min.y();
    if (base::succeeded(
            calculator->addStop(base::SPDPoint(min.x() + dx / 4, min.y() + dy / 4), routing::kRouteTypeQuickest)) &&
        base::succeeded(calculator->addStop(base::SPDPoint(min.x() + dx * 3 / 4, min.y() + dy * 3 / 4),
                                            routing::kRouteTypeQuickest))) {
        base::ignoreResult(calculator->recalculateRoute(routing::kCalcFull),
                           "a fuzzer looks only for crashes, leaks and hangs");
    }
    // The next search starts from a calculator of its own, with no stop or leg of this one.
    routing::setRouteCalculator(base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation>());
}

/// Attaches the map as a program of the flavour does, with the graph laid in, and searches over it.
void attachAndSearch(const ScratchMap& map, const std::uint8_t* data, std::size_t size, kernel::FlavourKind flavour) {
    map.layGraph(data, size, flavour == kernel::FlavourKind::device);
    kernel::setFlavour(flavour);
    kernel::CPKernel* kernel = kernel::CPKernel::getInstance();
    data::CPRoadGraph* graph = nullptr;
    if (base::succeeded(kernel->attachData(map.programPath().c_str())) && base::succeeded(data::getRoadGraph(&graph)) &&
        graph)
        searchRoute();
    data::releaseRoadGraph();
    base::ignoreResult(kernel->freeCaches(), "a fuzzer looks only for crashes, leaks and hangs");
    kernel::CPKernel::deleteInstance();
    kernel::setFlavour(kernel::FlavourKind::pc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchMap map;
    attachAndSearch(map, data, size, kernel::FlavourKind::pc);
    attachAndSearch(map, data, size, kernel::FlavourKind::device);
    return 0;
}
