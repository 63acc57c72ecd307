// A whole point-of-interest import without its downloads: 50,000 waypoints
// read from a GPX file, the data file and its search index generated, the
// pictures packed into the media archive and everything copied into a device
// folder. The figures are its time and the program's peak memory, which is
// why this program measures nothing else.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "manager/app/device_storage.h"
#include "manager/app/gpx_reader.h"
#include "manager/app/import_config.h"
#include "manager/app/poi_generation.h"
#include "manager/writers/media_archive_w.h"
#include "platform/os/path.h"
#include "support/figures.h"

namespace {

namespace fs = std::filesystem;
using base::CPString;

constexpr int kWaypoints = 50000;
constexpr int kCategories = 12;
constexpr int kPictures = 200;

CPString programPath(const fs::path& host) { return CPString(platform::paths().fromHost(host).c_str()); }

// The one source of the names on disk and in the archive; the links in writeGpx spell the same
// pattern themselves and must change with it.
std::string pictureName(int p) {
    char name[32];
    std::snprintf(name, sizeof name, "p%d.jpg", p);
    return name;
}

// Points over the country in 12 categories, every tenth with a picture.
void writeGpx(const fs::path& file) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lon(14.5, 23.5), lat(49.2, 54.6);
    std::ofstream gpx(file);
    // Nine significant digits leave seven decimals on these two-digit degrees. The default six
    // would leave four, a step of about 11 m in latitude.
    gpx.precision(9);
    gpx << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" xmlns:fgpx=\"urn:wendar\">\n";
    for (int i = 0; i < kWaypoints; ++i) {
        gpx << "<wpt lat=\"" << lat(random) << "\" lon=\"" << lon(random) << "\"><name>Punkt " << i
            << "</name><desc>opis " << i << "</desc>";
        // Both 10 and 200 divide evenly here, so the 5000 links name only 20 of the pictures, p0,
        // p10 and so on to p190, 250 times each. The archive still takes all 200.
        if (i % 10 == 0) gpx << "<link href=\"http://host/p" << i % kPictures << ".jpg\"><type>image</type></link>";
        // Fifty waypoints in a row share a town, and the category ids run from 1 to 12, the ids
        // that the CPImportRun constructor registers. Waypoint 49999 gets "Miasto 999" and
        // category 8.
        gpx << "<extensions><fgpx:wpt-ext><fgpx:adres>Miasto " << i / 50 << "</fgpx:adres><fgpx:wendar kategoriaId=\""
            << i % kCategories + 1 << "\"/></fgpx:wpt-ext></extensions></wpt>\n";
    }
    gpx << "</gpx>\n";
}

// The constructor prepares the input once, and once() can then be repeated on it, writing its
// results into the same folder each time.
class CPImportRun {
public:
    CPImportRun() : folder_(fs::temp_directory_path() / ("wendar-gpx-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(folder_ / "Images");
        fs::create_directories(folder_ / "device" / "Maps");
        writeGpx(folder_ / "points.gpx");
        // Each picture is 4000 bytes of its own number, so no two are alike. The temporary stream
        // closes the file at the end of the statement.
        for (int p = 0; p < kPictures; ++p)
            std::ofstream(folder_ / "Images" / pictureName(p), std::ios::binary) << std::string(4000, char(p));
        auto& config = manager::getImportPOIConfig();
        // Added only here: once() clears the waypoints but leaves the categories, which would pile
        // up if they were added in every run.
        for (int c = 1; c <= kCategories; ++c) config.categories.push_back({CPString(u"Kategoria"), c, 2100 + c});
    }
    ~CPImportRun() { fs::remove_all(folder_); }

    bool once() {
        auto& config = manager::getImportPOIConfig();
        // The configuration outlives a run, so it is emptied for the count at the end to be of
        // this run's waypoints alone.
        config.pois.clear();
        if (!manager::readGpxFile(programPath(folder_ / "points.gpx"), nullptr, config, nullptr)) return false;
        if (!manager::buildPOIDataFromWaypoints(config, nullptr, programPath(folder_))) return false;
        manager::SPMediaList media;
        for (int p = 0; p < kPictures; ++p) {
            const std::string name = pictureName(p);
            base::ignoreResult(
                manager::addMediaFile(media, programPath(folder_ / "Images" / name), CPString(name.c_str())),
                "setup: the checks that follow see what it did");
        }
        if (base::failed(manager::writeMfsArchive(programPath(folder_ / "gpx.mfs"), media))) return false;
        manager::CPLogicalDisk disk;
        // The archive was written just above; the other two files must have come from
        // buildPOIDataFromWaypoints, so the copying has to be last.
        for (const char* name : {"gpx.kvdf", "gpx.qsi", "gpx.mfs"})
            if (!disk.copyFile(programPath(folder_ / name), programPath(folder_ / "device" / "Maps" / name), nullptr))
                return false;
        return config.pois.size() == std::size_t(kWaypoints);
    }

private:
    fs::path folder_;
};

// The highest resident size since the process started. It never falls, so it takes in the writing
// of the input too and has to be read after the import.
double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

}  // namespace

WENDAR_FIGURE(import_gpx_50k, "import.gpx_50k_s", "import.peak_mb") {
    CPImportRun run;
    bool ok = true;
    // once() stands before ok so that it runs even after a failure; the other way round, the short
    // circuit would skip the work and time an empty run. One failure keeps ok false.
    const double best = bench::seconds([&] { ok = run.once() && ok; });
    if (!ok) std::fprintf(stderr, "import: the GPX import failed\n");
    bench::report("import.gpx_50k_s", best);
    bench::report("import.peak_mb", peakMegabytes());
}
