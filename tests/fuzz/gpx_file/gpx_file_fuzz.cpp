// GPX files are what users import: whatever one holds, reading it ends, and
// every point kept has a position on the globe.

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "../support/scratch_file.h"
#include "manager/app/gpx_reader.h"
#include "manager/app/import_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::ScratchFile scratch("gpx_file", ".gpx");
    scratch.write({data, size});
    manager::CPImportPOIConfig config;
    // The source codes that fuzzed files are most likely to carry, so that points are kept.
    for (std::int32_t code = 0; code < 10; ++code)
        config.categories.push_back({base::CPString(u"category"), code, 100 + code});
    std::atomic<std::uint32_t> progress{0}, total{0};
    const std::u16string path = scratch.dataPath();
    if (!manager::readGpxFile(base::CPString(path.c_str()), &progress, config, &total)) return 0;
    for (const auto& point : config.pois) {
        if (!std::isfinite(point.latitude) || !std::isfinite(point.longitude)) __builtin_trap();
        if (std::fabs(point.latitude) > 90 || std::fabs(point.longitude) > 180) __builtin_trap();
    }
    if (progress.load() > total.load()) __builtin_trap();
    return 0;
}
