// Stored geometries from damaged bytes: reading must end in a result code or the
// archive's exception, and whatever is read must answer its operations.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/error.h"
#include "base/io/archive.h"
#include "base/io/mem_file.h"
#include "geometry/geometry.h"
#include "geometry/point_geometry.h"
#include "geometry/registration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (geometry::registerGeometryClasses(), true);
    (void)registered;
    // The first byte picks the stored class, so that random input reaches the
    // geometry bodies rather than stopping at an unknown class id.
    if (size == 0) return 0;
    static const uint8_t kClasses[] = {49, 50, 51, 52, 53, 55};
    std::vector<uint8_t> bytes{kClasses[data[0] % 6], 0};
    bytes.insert(bytes.end(), data + 1, data + size);
    base::CPMemFile file(bytes.data(), static_cast<uint32_t>(bytes.size()));
    base::CPArchive in(&file, base::kArchiveLoad);
    base::CPSerializableObject* object = nullptr;
    try {
        in >> object;
    } catch (base::CPException* e) {
        delete e;
    } catch (...) {
    }
    if (auto* g = dynamic_cast<geometry::CPGeometry*>(object)) {
        int valid = 0;
        base::ignoreResult(g->isValid(&valid), "a fuzzer looks only for crashes, leaks and hangs");
        geometry::CPPointGeometry lo, hi, near;
        const geometry::CPPointGeometry probe(3, 4);
        if (valid == 1) {
            base::ignoreResult(g->getBounds(&lo, &hi), "a fuzzer looks only for crashes, leaks and hangs");
            base::ignoreResult(g->getNearestPoint(&probe, &near), "a fuzzer looks only for crashes, leaks and hangs");
            int in = 0;
            base::ignoreResult(g->contains(&probe, &in), "a fuzzer looks only for crashes, leaks and hangs");
            geometry::CPGeometry* copy = nullptr;
            if (base::succeeded(g->clone(&copy))) delete copy;
        }
    }
    delete object;
    return 0;
}
