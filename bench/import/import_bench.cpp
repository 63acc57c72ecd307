// Writing the data file of an imported point-of-interest set.

#include "manager/writers/poi_set.h"
#include "platform/os/path.h"
#include "support/figures.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include <unistd.h>

namespace {

// A set of points spread over the country, fifty to a town.
manager::CPPOISet makeSet(int count) {
    manager::CPPOISet set;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> lon(14.5f, 23.5f), lat(49.2f, 54.6f);
    std::uniform_int_distribution<int> code(7300, 7340);
    for (int i = 0; i < count; ++i) {
        manager::SPPOIInput in;
        const std::u16string name = u"Punkt " + std::u16string(std::to_string(i).begin(), std::to_string(i).end());
        in.name = base::CPString(name.c_str());
        const std::string town = "Miasto " + std::to_string(i / 50);
        in.settlementName = base::CPString(town.c_str());
        in.description = base::CPString(i % 3 ? u"" : u"opis");
        in.longitude = lon(random);
        in.latitude = lat(random);
        in.featureCode = static_cast<std::uint16_t>(code(random));
        base::ignoreResult(set.addPOI(in), "setup: the checks that follow see what it did");
    }
    return set;
}

// The figures are of the data file alone; its search index is measured apart.
class CPNoIndex : public manager::IPSearchIndexGenerator {
public:
    base::HRESULT generate(const manager::SPPOIFileSettings&) override { return base::S_OK; }
};

// Writes a set into a folder of its own, again and again.
class CPImportRun {
public:
    explicit CPImportRun(int count) : count_(count), set_(makeSet(count)) {
        // A folder of this process: several builds may measure at once.
        folder_ = std::filesystem::temp_directory_path() /
                  ("wendar-import-bench-" + std::to_string(::getpid()) + "-" + std::to_string(count));
        std::filesystem::create_directories(folder_);
        settings_.path = base::CPString(platform::paths().fromHost(folder_ / "gpx.kvdf").c_str());
        settings_.volumeIds = {1};
    }
    ~CPImportRun() { std::filesystem::remove_all(folder_); }
    void write() {
        const base::HRESULT hr = set_.writeDataFile(settings_, &noIndex_, &report_);
        if (base::failed(hr))
            std::fprintf(stderr, "import: the write failed (%08X, %u written)\n", static_cast<unsigned>(hr),
                         report_.poisWritten);
    }
    int count() const { return count_; }

private:
    int count_;
    manager::CPPOISet set_;
    std::filesystem::path folder_;
    manager::SPPOIFileSettings settings_;
    manager::SPPOIWriteReport report_;
    CPNoIndex noIndex_;
};

}  // namespace

WENDAR_FIGURE(import_50k, "import.50k_s", "import.growth") {
    // Rounds alternate between the two sizes, so that a busy machine slows
    // both alike; each size keeps its best time. A large round takes a
    // second, long enough for a slow spell of a shared host to cover all
    // three of them while a small one between them caught a quiet moment:
    // five rounds give the large writes more chances.
    CPImportRun small(50000), large(500000);
    const auto [bestSmall, bestLarge] = bench::alternatingSeconds([&] { small.write(); }, [&] { large.write(); }, 5);
    std::fprintf(stderr, "import: 50000 in %.3f s, 500000 in %.3f s\n", bestSmall, bestLarge);
    bench::report("import.50k_s", bestSmall);
    bench::report("import.growth", (bestLarge / large.count()) / (bestSmall / small.count()));
}
