// OpenLR location sets come from outside: whatever their bytes, read as CSV or
// as XML (the first byte chooses), every location ends, each one read is
// named and measured, and the reader stops.

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/coords/coord_converter.h"
#include "data/memory_cache.h"
#include "data/object_cache.h"
#include "platform/os/path.h"
#include "routing/calculator/openlr_reader.h"

namespace {

/// A cache that gives the set its grid: the product's, one metre a map unit.
class GridCache : public data::CPMemoryCache {
public:
    GridCache() : data::CPMemoryCache(240), converter(19.0, 0.9993, 0.0, 0.0) {}
    base::CPCoordConverter* getCoordConverter() override { return &converter; }
    base::CPCoordConverter converter;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        data::CPObjectCache* objects = nullptr;
        base::ignoreResult(data::getObjectCache(&objects), "a fuzzer looks only for crashes, leaks and hangs");
        objects->setStoredMetresPerUnit(1.0);
        base::ignoreResult(objects->addCache(new GridCache()), "a fuzzer looks only for crashes, leaks and hangs");
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    const std::string path = "/tmp/openlr-fuzz-" + std::to_string(getpid()) + ((data[0] & 1) ? ".xml" : ".csv");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    routing::CPOpenLRReader reader;
    if (reader.open(platform::paths().fromHost(path).c_str()) == base::S_OK) {
        routing::SPOpenLRLocation location;
        // A line or an element gives at most one location, so the count is bounded by the bytes.
        for (std::size_t read = 0; reader.readNextLocation(location) == base::S_OK; ++read) {
            if (read > size || location.id.getLength() == 0 || !std::isfinite(location.length)) __builtin_trap();
        }
    }
    base::ignoreResult(reader.close(), "a fuzzer looks only for crashes, leaks and hangs");
    std::remove(path.c_str());
    return 0;
}
