#include "support/figures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace bench {
namespace {

struct Figure {
    const char* name;
    void (*run)();
};

std::vector<Figure>& figures() {
    static std::vector<Figure> all;
    return all;
}

std::string g_prefix;

}  // namespace

FigureRegistration::FigureRegistration(const char* name, void (*run)()) { figures().push_back({name, run}); }

void report(const std::string& name, double value) {
    if (name.rfind(g_prefix, 0) != 0) return;
    std::printf("%s %.6g\n", name.c_str(), value);
    std::fflush(stdout);
}

void require(std::int32_t result, const char* step) {
    if (result >= 0) return;
    std::fprintf(stderr, "%s failed: 0x%08X\n", step, static_cast<unsigned>(result));
    std::exit(1);
}

std::string realDataFolder() {
    const char* value = std::getenv("WENDAR_TEST_DATA");
    if (!value || !*value) return {};
    std::error_code ec;
    return std::filesystem::is_directory(value, ec) ? std::string(value) : std::string();
}

}  // namespace bench

// bench_NAME [prefix]: runs the figures that can print a value whose name
// begins with the prefix, and prints only those values. A figure registered as
// WENDAR_FIGURE(base_map) prints values named "base.map..." (its first '_'
// stands for the dot).
int main(int argc, char** argv) {
    bench::g_prefix = argc > 1 ? argv[1] : "";
    const auto& prefix = bench::g_prefix;
    for (const auto& figure : bench::figures()) {
        std::string stem = figure.name;
        if (const auto underscore = stem.find('_'); underscore != std::string::npos) stem[underscore] = '.';
        if (stem.rfind(prefix, 0) == 0 || prefix.rfind(stem, 0) == 0) figure.run();
    }
    return 0;
}
