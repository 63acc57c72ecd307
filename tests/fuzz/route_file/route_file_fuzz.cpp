// Route files of any bytes: loading ends, and a file that is refused leaves
// the stops that were there before.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/io/archive.h"
#include "base/io/mem_file.h"
#include "geometry/registration.h"
#include "routing/calculator/route_calculator.h"

namespace {

// Copies each position into a list of its own, so the list taken before a load can still be
// compared after the load has changed the calculator's stops.
std::vector<base::SPDPoint> positionsOf(routing::CPMemoryRouteCalculatorImplementation& calc) {
    std::vector<base::SPDPoint> out;
    for (int i = 0; i < calc.getStopCount(); ++i) out.push_back(calc.getStop(i)->getPosition());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        geometry::registerGeometryClasses();
        return true;
    }();
    (void)registered;
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    if (base::failed(routing::getRouteCalculator(&calc))) __builtin_trap();
    // Read afresh for each input, since nothing here clears the calculator first and it may
    // already hold stops.
    const std::vector<base::SPDPoint> before = positionsOf(*calc);
    // Declared before the file and the archive, so the buffer outlives both.
    std::vector<std::uint8_t> bytes(data, data + size);
    base::CPMemFile file(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    base::CPArchive archive(&file, base::kArchiveLoad);
    const bool loaded = calc->loadRoute(archive);
    // Checked on success and on refusal alike, whereas the stops are compared only after a
    // refusal, because a successful load may replace them.
    if (calc->isLoading()) __builtin_trap();
    if (!loaded && positionsOf(*calc) != before) __builtin_trap();
    return 0;
}
