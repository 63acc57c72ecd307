// The map builder on a whole country: its time from the file to a finished
// data set, against the time that merely reading and decoding the file takes
// (osmium fileinfo -e), both with one decoding thread and run in alternation,
// the best of each, its peak memory, and
// how its time per object grows from half the country to all; then the same
// on the 8 x 8 tiling of the country that scripts/bench makes, its growth
// measured against the tiling's single tile; and the time and memory of the
// build of its 16 x 16 tiling.

#include "support/figures.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ChildRun {
    int status = -1;
    double seconds = 0;
    long peakKb = 0;
};

// Runs a program with its output sent to a file, and measures it alone; its
// libosmium decodes with one thread.
ChildRun runChild(const std::vector<std::string>& argv, const fs::path& output) {
    ChildRun r;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("OSMIUM_POOL_THREADS", "1", 1);
        if (std::FILE* out = std::freopen(output.c_str(), "w", stdout)) (void)out;
        if (std::FILE* err = std::freopen("/dev/null", "w", stderr)) (void)err;
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakKb = usage.ru_maxrss;
    return r;
}

// The objects that the builder's report says it read.
double objectsRead(const fs::path& report) {
    std::FILE* f = std::fopen(report.c_str(), "r");
    if (!f) return 0;
    unsigned long nodes = 0, ways = 0, relations = 0;
    const int n = std::fscanf(f, "read: %lu nodes, %lu ways, %lu relations", &nodes, &ways, &relations);
    std::fclose(f);
    return n == 3 ? static_cast<double>(nodes + ways + relations) : 0;
}

// One build of the input into a fresh folder under `work`.
ChildRun buildOnce(const fs::path& input, const fs::path& work) {
    fs::remove_all(work / "maps");
    return runChild({MAPBUILD_PROGRAM, input.string(), (work / "maps").string()}, work / "report.txt");
}

// Keeps the faster of two runs, and the higher peak.
void keepBest(ChildRun& best, const ChildRun& r, bool first) {
    const long peak = std::max(best.peakKb, r.peakKb);
    if (first || r.seconds < best.seconds) best = r;
    best.peakKb = peak;
}

// The best of some builds.
ChildRun build(const fs::path& input, const fs::path& work, int runs = 3) {
    ChildRun best;
    for (int i = 0; i < runs; ++i) {
        const ChildRun r = buildOnce(input, work);
        if (r.status != 0) return r;
        keepBest(best, r, i == 0);
    }
    return best;
}

// One run of reading and decoding every object of the file, in seconds; 0 when it failed.
double readOnce(const fs::path& input, const fs::path& work) {
    const ChildRun r = runChild({"osmium", "fileinfo", "-e", input.string()}, work / "fileinfo.txt");
    return r.status == 0 ? r.seconds : 0;
}

// The best build and the best read of the file, run in alternation so that a
// spell in which the machine is slow slows both sides alike.
struct SPBuildAndRead {
    ChildRun build;
    double readSeconds = 0;
};

SPBuildAndRead buildAndRead(const fs::path& input, const fs::path& work, int rounds) {
    SPBuildAndRead best;
    for (int i = 0; i < rounds; ++i) {
        const ChildRun r = buildOnce(input, work);
        if (r.status != 0) {
            best.build = r;
            return best;
        }
        keepBest(best.build, r, i == 0);
        const double read = readOnce(input, work);
        if (read <= 0) {
            best.readSeconds = 0;
            return best;
        }
        if (i == 0 || read < best.readSeconds) best.readSeconds = read;
    }
    return best;
}

}  // namespace

WENDAR_FIGURE(mapbuild_real, "mapbuild.real_s", "mapbuild.vs_read", "mapbuild.peak_mb", "mapbuild.growth") {
    const std::string data = bench::realDataFolder();
    const fs::path pbf = fs::path(data) / "liechtenstein.osm.pbf";
    if (data.empty() || !fs::exists(pbf)) {
        std::fprintf(stderr, "mapbuild: skipped, WENDAR_TEST_DATA lacks liechtenstein.osm.pbf\n");
        return;
    }
    const fs::path work = fs::temp_directory_path() / ("wendar-bench-mapbuild-" + std::to_string(getpid()));
    fs::create_directories(work);

    const SPBuildAndRead measured = buildAndRead(pbf, work, 5);
    const ChildRun& whole = measured.build;
    if (whole.status != 0) {
        std::fprintf(stderr, "mapbuild: the build failed\n");
        fs::remove_all(work);
        return;
    }
    const double wholeObjects = objectsRead(work / "report.txt");

    const double read = measured.readSeconds;
    bench::report("mapbuild.real_s", whole.seconds);
    if (read > 0) bench::report("mapbuild.vs_read", whole.seconds / read);
    bench::report("mapbuild.peak_mb", static_cast<double>(whole.peakKb) / 1024.0);

    // The northern half: the country's box cut at its middle latitude.
    const fs::path half = work / "north.osm.pbf";
    const ChildRun cut = runChild({"osmium", "extract", "-b", "9.45,47.16,9.65,47.28", "-s", "complete_ways", "-O",
                                   "-o", half.string(), pbf.string()},
                                  work / "extract.txt");
    if (cut.status != 0) {
        std::fprintf(stderr, "mapbuild: osmium extract failed, no growth figure\n");
    } else {
        const ChildRun north = build(half, work);
        const double northObjects = objectsRead(work / "report.txt");
        if (north.status == 0 && northObjects > 0 && wholeObjects > 0)
            bench::report("mapbuild.growth", (whole.seconds / wholeObjects) / (north.seconds / northObjects));
    }
    fs::remove_all(work);
}

WENDAR_FIGURE(mapbuild_country, "mapbuild.country_vs_read", "mapbuild.country_peak_mb", "mapbuild.country_growth") {
    const fs::path tilings = fs::path(WENDAR_BUILD_ROOT) / "country";
    const fs::path country = tilings / "liechtenstein-8x8.osm.pbf", tile = tilings / "liechtenstein-1x1.osm.pbf";
    if (bench::realDataFolder().empty() || !fs::exists(country) || !fs::exists(tile)) {
        std::fprintf(stderr, "mapbuild.country_*: skipped, scripts/bench makes the tiling from WENDAR_TEST_DATA\n");
        return;
    }
    const fs::path work = fs::temp_directory_path() / ("wendar-bench-country-" + std::to_string(getpid()));
    fs::create_directories(work);
    const ChildRun one = build(tile, work);
    const double oneObjects = objectsRead(work / "report.txt");
    const SPBuildAndRead measured = buildAndRead(country, work, 3);
    const ChildRun& all = measured.build;
    const double allObjects = objectsRead(work / "report.txt");
    if (one.status != 0 || all.status != 0) {
        std::fprintf(stderr, "mapbuild.country_*: the build of the %s failed\n", one.status ? "tile" : "country");
        fs::remove_all(work);
        return;
    }
    const double read = measured.readSeconds;
    if (read > 0) bench::report("mapbuild.country_vs_read", all.seconds / read);
    bench::report("mapbuild.country_peak_mb", static_cast<double>(all.peakKb) / 1024.0);
    if (oneObjects > 0 && allObjects > 0)
        bench::report("mapbuild.country_growth", (all.seconds / allObjects) / (one.seconds / oneObjects));
    fs::remove_all(work);
}

// A country of 16 x 16 tiles (some 80 million nodes), built once against one
// reading of it: whether the builder's time and memory stay within bounds
// where the input is four times the 8 x 8 one. A failed build gives no figure.
WENDAR_FIGURE(mapbuild_country16, "mapbuild.country16_vs_read", "mapbuild.country16_peak_mb") {
    const fs::path country = fs::path(WENDAR_BUILD_ROOT) / "country" / "liechtenstein-16x16.osm.pbf";
    if (bench::realDataFolder().empty() || !fs::exists(country)) {
        std::fprintf(stderr, "mapbuild.country16_*: skipped, scripts/bench makes the tiling from WENDAR_TEST_DATA\n");
        return;
    }
    const fs::path work = fs::temp_directory_path() / ("wendar-bench-country16-" + std::to_string(getpid()));
    fs::create_directories(work);
    const SPBuildAndRead measured = buildAndRead(country, work, 1);
    fs::remove_all(work);
    if (measured.build.status != 0) {
        std::fprintf(stderr, "mapbuild.country16_*: the build of the 16 x 16 tiling failed\n");
        return;
    }
    if (measured.readSeconds > 0)
        bench::report("mapbuild.country16_vs_read", measured.build.seconds / measured.readSeconds);
    bench::report("mapbuild.country16_peak_mb", static_cast<double>(measured.build.peakKb) / 1024.0);
}
