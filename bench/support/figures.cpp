#include "support/figures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace bench {
namespace {

struct Figure {
    std::string stem;
    void (*run)();
    std::vector<std::string> values;
};

std::vector<Figure>& figures() {
    static std::vector<Figure> all;
    return all;
}

std::string g_prefix;

// Whether one of two names begins with the other: a prefix selects the
// figures whose names it begins, and those whose names begin it.
bool agree(const std::string& name, const std::string& prefix) {
    return name.rfind(prefix, 0) == 0 || prefix.rfind(name, 0) == 0;
}

bool selected(const Figure& figure, const std::string& prefix) {
    if (figure.values.empty()) return agree(figure.stem, prefix);
    // A figure that lists its values runs for a prefix of its id or for one
    // that agrees with a value: "mapbuild.country16_peak_mb" does not run the
    // figure of "mapbuild.country_peak_mb".
    return figure.stem.rfind(prefix, 0) == 0 ||
           std::any_of(figure.values.begin(), figure.values.end(),
                       [&](const std::string& value) { return agree(value, prefix); });
}

}  // namespace

FigureRegistration::FigureRegistration(const char* name, void (*run)(), std::initializer_list<const char*> values) {
    std::string stem = name;
    if (const auto underscore = stem.find('_'); underscore != std::string::npos) stem[underscore] = '.';
    figures().push_back({std::move(stem), run, std::vector<std::string>(values.begin(), values.end())});
}

bool wanted(const std::string& name) { return name.rfind(g_prefix, 0) == 0; }

void report(const std::string& name, double value) {
    if (!wanted(name)) return;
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
// stands for the dot), and also those it lists after its id.
int main(int argc, char** argv) {
    bench::g_prefix = argc > 1 ? argv[1] : "";
    for (const auto& figure : bench::figures())
        if (bench::selected(figure, bench::g_prefix)) figure.run();
    return 0;
}
