// Map data files of any bytes: opening, indexing, region trees, region
// records, object tables and strings stay inside the mapping. Most inputs
// are edits of a well-formed file, often with the checksum made right again,
// so that the damage reaches past the header checks.

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../data/kvdf_test_file.h"
#include "../../data/kvdf_test_objects.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "platform/os/path.h"

namespace {

using namespace kvdftest;

// Turns the fuzz input into a data file on disk, registers it under index 7 and reads it by
// rectangle, feature code, layer, region and string offset. The first two input bytes steer this:
// they choose between edits of the sample built here and raw bytes, and decide on cutting and on
// mending the checksum. The sample is built once and handed out as const, so each input edits its
// own copy. Results are ignored, as damage may rightly end in an error.
const Bytes& wellFormed() {
    static const Bytes file = [] {
        FileSpec spec;
        spec.featureCodes = {{7, kRecordObjectClassId, 6}, {8, kRecordObjectClassId, 2}};
        spec.strings = {"Warszawa", "Kraków"};
        spec.manifest = {{"Name", "fuzz"}};
        for (int n = 1; n <= 3; ++n) {
            RegionSpec r;
            r.number = n;
            // The run lengths 2 and 1 add up to the three records added next, whose values are 10
            // to 12 in region 1, 20 to 22 in region 2 and so on.
            r.runs = {{0, 2}, {1, 1}};
            for (int i = 0; i < 3; ++i) r.records.push_back(valueRecord(false, n * 10 + i));
            if (n == 2) {
                r.type = 0xB0;
                r.ghosts = {3};
            }
            if (n == 3) r.compression = 1;
            spec.regions.push_back(r);
        }
        LayerSpec layer;
        layer.codes = {7, 8};
        layer.regionCount = 3;
        // Node 1 covers the whole square, and nodes 2 and 3 halve it at x = 500.
        layer.nodes = {{1, {0, 0, 1000, 1000}, 1, 2}, {2, {0, 0, 500, 1000}}, {3, {500, 0, 1000, 1000}}};
        spec.layers = {layer};
        return build(spec);
    }();
    return file;
}

// The process id in the name keeps fuzzers that run side by side from writing to the same file.
const std::filesystem::path& scratch() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("wendar_fuzz_data_file_" + std::to_string(getpid()) + ".kvdf");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    Bytes file;
    if (data[0] & 1) {
        // Edits of the well-formed file: (16-bit offset, value) pairs.
        file = wellFormed();
        for (std::size_t i = 2; i + 2 < size; i += 3) {
            // The low byte comes first: 0x2C, 0x01 means offset 300. The remainder keeps the write
            // inside the file.
            const std::size_t at = (data[i] | (data[i + 1] << 8)) % file.size();
            file[at] = data[i + 2];
        }
        // An odd second byte keeps that many 256ths of the file: 129 leaves just over half, 255
        // nearly all.
        if (data[1] & 1) file.resize(file.size() * data[1] / 256);
    } else {
        file.assign(data + 2, data + size);
        if (file.size() >= 411) {
            file[14] = 5, file[15] = 0, file[20] = 5, file[21] = 0, file[22] = 6;
        }
    }
    // This comes after the edits and the cut, since either would spoil a checksum made earlier.
    if ((data[0] & 2) && file.size() >= 441) {
        std::uint32_t covered = 0;
        std::memcpy(&covered, file.data() + 411, 4);
        // The length was read from bytes that may be damaged, so it is checked against what
        // follows offset 411. In a file of 500 bytes it must be below 89.
        if (covered < file.size() - 411) fixChecksum(file);
    }
    {
        // The inner block closes the stream, so that the bytes are on disk before the file is
        // opened for reading.
        std::ofstream out(scratch(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    const std::u16string path = platform::paths().fromHost(scratch());
    // Runs on the early returns too, so that the next input can use index 7 and the same path
    // again. It is declared before the regions and objects, which are therefore released first.
    struct Cleanup {
        ~Cleanup() {
            data::CPKVDFCache::closeAllDataFiles();
            base::ignoreResult(data::destroyObjectCache(), "a fuzzer looks only for crashes, leaks and hangs");
        }
    } cleanup;
    if (base::failed(data::CPKVDFCache::registerDataFile(path.c_str(), 7))) return 0;
    data::CPKVDFCache& cache = *data::CPKVDFCache::fromFileIndex(7);
    if (base::failed(cache.ensureMapped())) return 0;
    // The walk below casts objects to RecordObject and relies on this class being the one
    // registered.
    base::ignoreResult(cache.registerImplementationClass(&RecordObject::RecordObjectClass::instance()),
                       "a fuzzer looks only for crashes, leaks and hangs");
    base::SPDRect everything;
    everything.set(-1e9, 1e9, 1e9, -1e9);
    data::CPCollectionArray regions;
    base::ignoreResult(cache.getObjectsInRect(everything, regions), "a fuzzer looks only for crashes, leaks and hangs");
    base::ignoreResult(cache.getObjectsByFeatureCode(7, regions), "a fuzzer looks only for crashes, leaks and hangs");
    base::ignoreResult(cache.getObjectsByLayer(0xFF, everything, regions),
                       "a fuzzer looks only for crashes, leaks and hangs");
    // The sample numbers its regions 1 to 3, so 0 and 4 ask for regions just outside that range.
    for (int number = 0; number <= 4; ++number) {
        base::CPSmartPtr<data::CPProxyRegion> region;
        base::ignoreResult(cache.getRegion(number, &region), "a fuzzer looks only for crashes, leaks and hangs");
        if (!region) continue;
        data::CPRECT rect;
        base::ignoreResult(region->getExtent(&rect, nullptr), "a fuzzer looks only for crashes, leaks and hangs");
        for (int slot = 0; slot <= 5; ++slot) region->readObjectRect(slot, &rect);
        int position = 1;
        // Position 0 ends the walk; the guard stops it after 600 steps if damaged data leads it in
        // a circle.
        for (int guard = 0; position && guard < 600; ++guard) {
            base::CPSmartPtr<data::CPObject> object;
            base::ignoreResult(region->getNext(&position, &object), "a fuzzer looks only for crashes, leaks and hangs");
            if (object) static_cast<RecordObject*>(object.get())->value();
        }
        data::SPCollectionPos it = region->findFirstOfFeatureCode(7, &everything, 0);
        for (int guard = 0; it.position && guard < 600; ++guard) {
            base::CPSmartPtr<data::CPObject> object;
            base::ignoreResult(region->getNextOfFeatureCodeWithBounds(&it, &object, &rect),
                               "a fuzzer looks only for crashes, leaks and hangs");
        }
    }
    char16_t text[40];
    // With one closing byte for each string, the sample's second one starts at 9 (8 + 1) and ends
    // before 17 (9 + 7 + 1), as the accented letter takes two bytes in UTF-8.
    for (std::uint32_t offset : {0u, 9u, 17u, 1000u}) data::CPKVDFCache::readString(7, text, 40, offset);
    return 0;
}
