// Figures of the device program's 3D map on the off-screen surface (Mesa's software rasteriser, 800 x 480): a
// frame of a built scene from above and in the driving view, a redraw against a frame of an empty scene, and the
// rebuild after a pan of half a screen. Vaduz comes from the real map of WENDAR_TEST_DATA, the sample town from
// the demo device; each map is drawn in a process of its own, as the kernel starts once per process. The driving
// view over one tile's Vaduz of the 8 x 8 country that scripts/bench lays out is set against the same view over
// the single country.

#include "device/engine3d/offscreen_map.h"
#include "device/engine3d/view_context.h"
#include "device/renderer/gl_renderer.h"
#include "device/renderer/gl_scene_list.h"
#include "device/renderer/view3d_impl.h"
#include "support/figures.h"

#include <osmium/io/any_input.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// The street scale the frames are drawn at, and the driving view's tilt.
constexpr std::int32_t kStreetScale = 5000;
constexpr double kDrivingTilt = 60.0;
constexpr int kFrames = 50;
constexpr int kPans = 10;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

/// Lays out a demo device under the build folder, kept between runs (the map is built once); the device folder,
/// or empty when the layout failed.
std::string demoDevice(const std::string& name, const std::string& testData) {
    const fs::path demo = fs::path(WENDAR_BUILD_ROOT) / "bench" / "frame" / name;
    const std::string data = testData.empty() ? "env -u WENDAR_TEST_DATA" : "env WENDAR_TEST_DATA=" + quoted(testData);
    const std::string command =
        data + " WENDAR_DEMO=" + quoted(demo.string()) + " WENDAR_BIN=" + quoted(WENDAR_BUILD_ROOT) + " bash -c " +
        quoted("source " WENDAR_SOURCE_ROOT "/scripts/lib/common.sh && source " WENDAR_SOURCE_ROOT
               "/scripts/lib/demo-device.sh && wendar_demo_device >/dev/null 2>&1");
    if (std::system(command.c_str()) != 0) return {};
    return (demo / "device").string();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

/// Milliseconds of each of `count` runs of the work, each ended by the frame being read back: off screen, that is
/// what presenting it is (a device copies it to its screen instead).
std::vector<double> timed(device::CPOffscreenMap& map, int count, const std::function<void()>& work) {
    std::vector<double> ms;
    std::int32_t width = 0, height = 0;
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        bench::keep(map.readFrame(width, height).size());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return ms;
}

/// A redraw of the scene as it stands (no rebuild).
void redraw(device::CPOffscreenMap& map) { map.viewContext()->render(device::kFrameNormal, 1); }

/// The figures of one map, named with the prefix; run in the child process.
void measure(const std::string& folder, const std::string& prefix, double latitude, double longitude) {
    std::string message;
    device::CPOffscreenMap map;
    if (!device::CPOffscreenMap::openDevice(folder, message) || !map.start(message)) {
        std::fprintf(stderr, "%s: %s\n", prefix.c_str(), message.c_str());
        return;
    }
    double x = 0, y = 0;
    if (!map.geographicToMap(latitude, longitude, x, y)) {
        std::fprintf(stderr, "%s: the map has no place for the frames\n", prefix.c_str());
        return;
    }
    const auto frameMs = [&](double tilt) {
        map.look(x, y, kStreetScale, 0.0, tilt);
        map.render(device::kFrameRebuild);
        return median(timed(map, kFrames, [&] { redraw(map); }));
    };
    const double top = frameMs(0.0);
    bench::report(prefix + "top_ms", top);
    bench::report(prefix + "perspective_ms", frameMs(kDrivingTilt));

    map.look(x, y, kStreetScale, 0.0, 0.0);
    map.render(device::kFrameRebuild);
    map.viewContext()->renderer()->sceneList()->empty();
    const double empty = median(timed(map, kFrames, [&] { redraw(map); }));
    bench::report(prefix + "redraw_vs_empty", top / empty);

    // Half a screen east and back, so that every pan leaves the loaded area and rebuilds, and the frames stay
    // over the place.
    map.look(x, y, kStreetScale, 0.0, 0.0);
    map.render(device::kFrameRebuild);
    const device::SPGLMapRect shown = map.view()->visibleMapRect();
    const double half = (shown.right - shown.left) / 2.0;
    int pan = 0;
    const auto pans = timed(map, kPans, [&] {
        map.look(x + half * (++pan % 2), y, kStreetScale, 0.0, 0.0);
        map.render(device::kFrameNormal);
    });
    bench::report(prefix + "rebuild_ms", median(pans));
}

/// Runs the figures of one map in a child process, whose lines go to the same output.
void inChild(const std::function<void()>& figures) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        figures();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
}

/// In a child process: the median driving-view frame over a place of the device's map, in milliseconds; a
/// negative value when it could not be drawn.
double perspectiveMs(const std::string& folder, double latitude, double longitude) {
    int result[2];
    if (pipe(result) != 0) return -1;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(result[0]);
        double ms = -1;
        std::string message;
        device::CPOffscreenMap map;
        double x = 0, y = 0;
        if (device::CPOffscreenMap::openDevice(folder, message) && map.start(message) &&
            map.geographicToMap(latitude, longitude, x, y)) {
            map.look(x, y, kStreetScale, 0.0, kDrivingTilt);
            map.render(device::kFrameRebuild);
            ms = median(timed(map, kFrames, [&] { redraw(map); }));
        } else {
            std::fprintf(stderr, "frame.country_vs_town: %s\n", message.c_str());
        }
        const bool sent = write(result[1], &ms, sizeof ms) == static_cast<ssize_t>(sizeof ms);
        _exit(sent ? 0 : 1);
    }
    close(result[1]);
    double ms = -1;
    if (child < 0 || read(result[0], &ms, sizeof ms) != static_cast<ssize_t>(sizeof ms)) ms = -1;
    close(result[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return ms;
}

}  // namespace

WENDAR_FIGURE(frame_country) {
    const std::string data = bench::realDataFolder();
    const fs::path country = fs::path(WENDAR_BUILD_ROOT) / "country";
    const fs::path tiling = country / "liechtenstein-8x8.osm.pbf", device = country / "demo" / "device";
    if (data.empty() || !fs::exists(tiling) || !fs::exists(device / "storage" / "Wendar" / "Maps")) {
        std::fprintf(stderr,
                     "frame.country_vs_town: skipped, scripts/bench lays out the country from WENDAR_TEST_DATA\n");
        return;
    }
    const std::string tile = demoDevice("liechtenstein", data);
    if (tile.empty()) {
        std::fprintf(stderr, "frame: the Liechtenstein device could not be laid out\n");
        return;
    }
    // Tile 10 of the tiling, the second of the second row from the south, holds a copy of Vaduz.
    osmium::io::Reader header(tiling.string(), osmium::osm_entity_bits::nothing);
    const osmium::Box whole = header.header().box();
    header.close();
    constexpr int kGrid = 8;
    const double width = (whole.top_right().lon() - whole.bottom_left().lon()) / kGrid;
    const double height = (whole.top_right().lat() - whole.bottom_left().lat()) / kGrid;
    // Turn about, so that a busy machine weighs on both maps alike, and keep each map's best child: both draw the
    // same scene in some 15 ms, and on a shared machine one slow child among three moved the figure by a quarter.
    std::vector<double> ofTile, ofCountry;
    for (int i = 0; i < 5; ++i) {
        const double one = perspectiveMs(tile, 47.1410, 9.5209);
        const double all = perspectiveMs(device.string(), 47.1410 + height, 9.5209 + width);
        if (one <= 0 || all <= 0) return;
        ofTile.push_back(one);
        ofCountry.push_back(all);
    }
    const double overCountry = *std::min_element(ofCountry.begin(), ofCountry.end());
    const double overTile = *std::min_element(ofTile.begin(), ofTile.end());
    std::fprintf(stderr, "frame.country_vs_town: %.2f ms over the country, %.2f ms over one tile (best of %zu)\n",
                 overCountry, overTile, ofTile.size());
    bench::report("frame.country_vs_town", overCountry / overTile);
}

WENDAR_FIGURE(frame_vaduz) {
    const std::string data = bench::realDataFolder();
    if (data.empty() || !fs::exists(fs::path(data) / "liechtenstein.osm.pbf")) {
        std::fprintf(stderr, "frame.top_ms and the other Vaduz figures need WENDAR_TEST_DATA\n");
        return;
    }
    const std::string folder = demoDevice("liechtenstein", data);
    if (folder.empty()) {
        std::fprintf(stderr, "frame: the Liechtenstein device could not be laid out\n");
        return;
    }
    inChild([&] { measure(folder, "frame.", 47.1410, 9.5209); });
}

WENDAR_FIGURE(frame_town) {
    const std::string folder = demoDevice("town", "");
    if (folder.empty()) {
        std::fprintf(stderr, "frame: the sample town's device could not be laid out\n");
        return;
    }
    // The sample town's market square.
    inChild([&] { measure(folder, "frame.town.", 52.1341, 19.2136); });
}
