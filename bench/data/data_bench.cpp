// Figures of the data-file cache: fetching objects by id from a warm cache
// against a hash map of the same objects, and opening a large data set.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "../../tests/data/kvdf_test_file.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_object_implementation.h"
#include "data/object_cache.h"
#include "platform/os/path.h"
#include "support/figures.h"

namespace {

using namespace kvdftest;

// The link between file and code: dataSet writes this id beside feature code 7, and the fetch
// figure registers BenchObjectClass, which carries it, with the cache.
constexpr std::uint16_t kBenchClassId = 2101;

/// The least a data-file object needs: its id and record.
class BenchObject : public data::CPKVDFObjectImplementation, public data::CPObject {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(BenchObjectClass, kBenchClassId, BenchObject);
    const data::CPObjectImplementationClass* getImplementationClass() override { return &BenchObjectClass::instance(); }
    // The object is its own interface. With two base classes the cast picks the CPObject part,
    // whose address may differ from that of the other base.
    base::HRESULT getInterface(base::CPSmartPtr<data::CPObject>* out) override {
        *out = static_cast<data::CPObject*>(this);
        return base::S_OK;
    }
    bool isForwarder() override { return false; }
    // Agrees with the feature code that dataSet gives its records and its layer.
    std::uint16_t getFeatureCode() override { return 7; }
    data::IDObject_t* getId(data::IDObject_t* out) override {
        *out = m_id;
        return out;
    }
};

}  // namespace

DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(BenchObject, BenchObjectClass,
                                          data::CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)

namespace {

// A file in the temporary folder that lasts as long as this object. The process id in its name
// keeps two benches running at once from writing to the same file. The figures declare it first,
// so it is removed after their other locals are gone.
struct ScratchFile {
    explicit ScratchFile(const char* name)
        : host(std::filesystem::temp_directory_path() /
               (std::string("wendar_bench_") + std::to_string(getpid()) + name)) {}
    ~ScratchFile() { std::filesystem::remove(host); }
    void write(const Bytes& bytes) const {
        std::ofstream out(host, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::u16string path() const { return platform::paths().fromHost(host); }
    std::filesystem::path host;
};

/// `regions` regions of 500 small records in one layer; `padding` bytes of
/// texts make the file as large as asked.
FileSpec dataSet(int regions, std::size_t padding) {
    FileSpec spec;
    // The declared number of objects has to match the records added below: 200 regions give
    // 100000.
    spec.featureCodes = {{7, kBenchClassId, static_cast<std::uint32_t>(regions * 500)}};
    LayerSpec layer;
    layer.codes = {7};
    layer.regionCount = regions;
    for (int n = 1; n <= regions; ++n) {
        RegionSpec r;
        r.number = n;
        // One run covers the 500 records of the region, each of them 9 bytes long.
        r.runs = {{0, 500}};
        r.records.assign(500, Bytes(9, 0x5A));
        spec.regions.push_back(std::move(r));
        layer.nodes.push_back({n, {0, 0, 1000, 1000}});
    }
    layer.nodes.resize(1);
    spec.layers = {layer};
    if (padding) spec.strings = {std::string(padding, 'p')};
    return spec;
}

// Closes the data files and drops the object cache, so that the next registration starts from
// nothing. Smart pointers to cached objects should be released before this is called.
void teardown() {
    data::CPKVDFCache::closeAllDataFiles();
    base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
}

}  // namespace

WENDAR_FIGURE(data_fetch_vs_hash) {
    const int regions = 200;
    ScratchFile file("_fetch.kvdf");
    file.write(build(dataSet(regions, 0)));
    // The index given here is the one fromFileIndex is asked for next; if the file cannot be
    // registered, no figure is reported.
    if (base::failed(data::CPKVDFCache::registerDataFile(file.path().c_str(), 1))) return;
    data::CPKVDFCache* cache = data::CPKVDFCache::fromFileIndex(1);
    // The class is registered before the first object is fetched, since the cache needs it to
    // build objects for the class id in the file.
    base::ignoreResult(cache->registerImplementationClass(&BenchObject::BenchObjectClass::instance()),
                       "setup: the checks that follow see what it did");

    std::vector<data::IDObject_t> all;
    // The hash side of the comparison: the same objects under the same ids, held by smart
    // pointers.
    std::unordered_map<data::IDObject_t, base::CPSmartPtr<data::CPObject>> prepared;
    for (int n = 1; n <= regions; ++n) {
        for (int slot = 1; slot <= 500; ++slot) {
            // Region and slot numbers both start at 1, as in dataSet.
            const data::IDObject_t id = data::kPcObjectIdLayout.compose(n, slot, 1);
            base::CPSmartPtr<data::CPObject> object;
            base::ignoreResult(cache->getObject(&id, &object),
                               "setup: the checks that follow see what it did");  // warms the cache
            prepared.emplace(id, object);
            all.push_back(id);
        }
    }
    // A million draws from 100000 ids, about ten per object, in random order. They are made before
    // the clock starts, so both sides walk the same list and neither pays for the drawing.
    std::mt19937 random(7);
    std::vector<data::IDObject_t> ids(1000000);
    for (auto& id : ids) id = all[random() % all.size()];

    const double fetch = bench::seconds([&] {
        std::uintptr_t sum = 0;
        for (const data::IDObject_t id : ids) {
            base::CPSmartPtr<data::CPObject> object;
            base::ignoreResult(cache->getObject(&id, &object), "setup: the checks that follow see what it did");
            sum += reinterpret_cast<std::uintptr_t>(object.get());
        }
        bench::keep(sum);
    });
    const double hash = bench::seconds([&] {
        std::uintptr_t sum = 0;
        for (const data::IDObject_t id : ids) {
            // The result of find needs no check, as the ids were drawn from those put into the
            // map. Copying the smart pointer matches the fetch side, which also fills one per id.
            base::CPSmartPtr<data::CPObject> object = prepared.find(id)->second;
            sum += reinterpret_cast<std::uintptr_t>(object.get());
        }
        bench::keep(sum);
    });
    // Lets go of the objects before teardown destroys the cache they came from.
    prepared.clear();
    teardown();
    bench::report("data.fetch_vs_hash", fetch / hash);
}

WENDAR_FIGURE(data_open_ms) {
    ScratchFile file("_open.kvdf");
    const std::size_t target = 100u << 20;
    const FileSpec spec = dataSet(2000, 0);
    Bytes bytes = build(spec);
    // The set is first built without padding to learn its size, and the rest up to 100 MiB is
    // filled with text: 20 MiB of records would get 80 MiB of padding. A set already at the target
    // gets none.
    FileSpec padded = dataSet(2000, target > bytes.size() ? target - bytes.size() : 0);
    file.write(build(padded));
    const double seconds = bench::seconds([&] {
        // The time runs from registering the file through mapping it to getting the first region.
        if (base::succeeded(data::CPKVDFCache::registerDataFile(file.path().c_str(), 2))) {
            data::CPKVDFCache* cache = data::CPKVDFCache::fromFileIndex(2);
            base::ignoreResult(cache->ensureMapped(), "setup: the checks that follow see what it did");
            // Declared inside this block so that the region is released before teardown closes the
            // file.
            base::CPSmartPtr<data::CPProxyRegion> region;
            base::ignoreResult(cache->getRegion(1, &region), "setup: the checks that follow see what it did");
        }
        // Part of the timed work: each pass has to find the file closed, or it would not be
        // opening it anew.
        teardown();
    });
    bench::report("data.open_ms", seconds * 1000.0);
}
