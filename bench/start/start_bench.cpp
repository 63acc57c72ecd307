// The device program's start on the demo device: from the moment the program is started to the moment its first
// page has been painted (the program says so when it has written its picture of the screen). The demo device is
// laid out as scripts/run lays it out, under a folder of its own. And the device program's kernel attaching the map
// of the 8 x 8 country, and of the 16 x 16 one in its several map sets, that scripts/bench lays out on demo
// devices of their own.

#include "config/settings_loader.h"
#include "kernel/kernel.h"
#include "platform/os/device.h"
#include "support/figures.h"

#include <signal.h>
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

/// Lays out the demo device under `demo` with the project's own script; its path, or empty when that fails.
std::string demoDevice(const fs::path& demo) {
    const std::string command =
        "bash -c 'source \"" WENDAR_SOURCE_ROOT "/scripts/lib/common.sh\" && source \"" WENDAR_SOURCE_ROOT
        "/scripts/lib/demo-device.sh\" && wendar_demo_device' 2>/dev/null";
    const std::string environment = "WENDAR_DEMO=\"" + demo.string() + "\" WENDAR_BIN=\"" WENDAR_BUILD_ROOT "\" ";
    std::FILE* pipe = popen((environment + command).c_str(), "r");
    if (!pipe) return {};
    char line[4096] = {};
    std::string path;
    while (std::fgets(line, sizeof line, pipe)) path = line;
    if (pclose(pipe) != 0) return {};
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    return path;
}

/// Milliseconds from starting the program to its report of the first painted page; a negative value on failure.
double firstPageMs(const std::string& device, const fs::path& picture) {
    int output[2];
    if (pipe(output) != 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        if (std::FILE* err = std::freopen("/dev/null", "w", stderr)) (void)err;
        setenv("WENDAR_DEVICE", device.c_str(), 1);
        setenv("WENDAR_SCREENSHOT", picture.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(WENDAR_PROGRAM, WENDAR_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    if (pid < 0) {
        close(output[0]);
        return -1;
    }
    double ms = -1;
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(n));
        if (said.find("Wrote ") != std::string::npos && said.find('\n') != std::string::npos) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    close(output[0]);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return ms;
}

using Clock = std::chrono::steady_clock;

/// In a process of its own (the kernel starts once per process): milliseconds of the device kernel's start spent
/// attaching the device's map data, from its data step to the next and loading the road graph after the start;
/// a negative value on failure.
double attachMs(const std::string& device) {
    int result[2];
    if (pipe(result) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(result[0]);
        if (std::FILE* err = std::freopen("/dev/null", "w", stderr)) (void)err;
        setenv("WENDAR_DEVICE", device.c_str(), 1);
        kernel::initProgram(kernel::FlavourKind::device);
        platform::Device found;
        std::string message;
        double ms = -1;
        if (!platform::Device::find(found, message)) {
            platform::useDevice(found);
            kernel::CPSettingsLoader::useProgramFolder(u"\\Wendar");
            Clock::time_point attach{}, attached{}, graph{};
            kernel::setKernelTraceHook([&](std::string_view step) {
                const Clock::time_point now = Clock::now();
                if (step == "data") attach = now;
                if (step == "graphics library") attached = now;
                if (step == "road graph") graph = now;
            });
            const base::HRESULT hr = kernel::CPKernel::getInstance()->initialize();
            const Clock::time_point end = Clock::now();
            if (base::succeeded(hr) && attached > attach && graph > attach)
                ms = std::chrono::duration<double, std::milli>((attached - attach) + (end - graph)).count();
        }
        const bool sent = write(result[1], &ms, sizeof ms) == static_cast<ssize_t>(sizeof ms);
        _exit(sent ? 0 : 1);
    }
    close(result[1]);
    double ms = -1;
    if (pid < 0 || read(result[0], &ms, sizeof ms) != static_cast<ssize_t>(sizeof ms)) ms = -1;
    close(result[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    return ms;
}

}  // namespace

namespace {

// The kernel attaching the map of a country that scripts/bench lays out on a
// demo device of its own under `demo`: all of its sets, where it has several.
void reportCountryAttach(const char* demo, const char* figure) {
    const fs::path device = fs::path(WENDAR_BUILD_ROOT) / "country" / demo / "device";
    if (bench::realDataFolder().empty() || !fs::exists(device / "storage" / "Wendar" / "Maps")) {
        std::fprintf(stderr, "%s: skipped, scripts/bench lays out the country from WENDAR_TEST_DATA\n", figure);
        return;
    }
    // The first run lays the map's files into the page cache.
    if (attachMs(device.string()) < 0) {
        std::fprintf(stderr, "%s: the kernel did not start on the country's map\n", figure);
        return;
    }
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i)
        if (const double ms = attachMs(device.string()); ms >= 0) runs.push_back(ms);
    if (runs.empty()) {
        std::fprintf(stderr, "%s: the kernel did not start on the country's map\n", figure);
        return;
    }
    std::sort(runs.begin(), runs.end());
    bench::report(figure, runs[runs.size() / 2]);
}

}  // namespace

WENDAR_FIGURE(start_country_attach) { reportCountryAttach("demo", "start.country_attach_ms"); }

WENDAR_FIGURE(start_country16_attach) { reportCountryAttach("demo16", "start.country16_attach_ms"); }

WENDAR_FIGURE(start_first_page) {
    const fs::path work = fs::temp_directory_path() / ("wendar-start-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string device = demoDevice(work);
    if (device.empty()) {
        std::fprintf(stderr, "start: the demo device could not be laid out, no figure\n");
        fs::remove_all(work);
        return;
    }
    // The first run lays the map's files into the page cache; the figure is the median of the runs after it.
    firstPageMs(device, work / "first.png");
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        const double ms = firstPageMs(device, work / "first.png");
        if (ms >= 0) runs.push_back(ms);
    }
    fs::remove_all(work);
    if (runs.empty()) {
        std::fprintf(stderr, "start: the program painted no page, no figure\n");
        return;
    }
    std::sort(runs.begin(), runs.end());
    bench::report("start.first_page_ms", runs[runs.size() / 2]);
}
