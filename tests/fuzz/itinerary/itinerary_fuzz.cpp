// An itinerary text comes from outside: whatever its bytes, in either text
// mode and over any region of the file, the import ends with a result, makes
// no more stops than it read stop lines, and after success leaves the file
// where it stood.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/path.h"
#include "routing/stops/stop_mgr.h"

namespace {

struct StraightStops : routing::CPStopMgr {
    StraightStops() { setRouteType(routing::kRouteTypeStraightLine); }
    void optionsChanged() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // The first bytes choose the text mode, the mode of the import and the region.
    const int textMode = data[0] & 1;
    const int create = data[0] & 2;
    const std::uint32_t start = data[1] % 16, extra = data[2];
    const std::string path = "/tmp/itinerary-fuzz-" + std::to_string(getpid()) + ".txt";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (textMode) std::fwrite("\xFF\xFE", 1, 2, f);
    std::fwrite(data + 3, 1, size - 3, f);
    std::fclose(f);

    StraightStops stops;
    if (!create) {
        for (int i = 0; i < 3; ++i)
            base::ignoreResult(stops.addStop(nullptr, 10.0 * i, 0, 0),
                               "a fuzzer looks only for crashes, leaks and hangs");
    }
    const int before = stops.getStopCount();
    base::CPDiskFile file;
    if (base::succeeded(file.open(platform::paths().fromHost(path).c_str(), base::kFileRead, textMode))) {
        std::uint32_t length = 0;
        if (base::failed(file.getLength(length))) return 0;
        base::CPString errors;
        const base::HRESULT hr = stops.importItinerary(file, start, length + extra - 128, &errors, create);
        std::uint32_t position = 1;
        if (base::succeeded(hr) && (base::failed(file.getPosition(position)) || position != 0)) std::abort();
        // Every new stop comes from a stop line, one in at most 16 bytes.
        if (stops.getStopCount() - before > static_cast<int>(size / 16 + 1)) std::abort();
        if (!create && stops.getStopCount() != before) std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
