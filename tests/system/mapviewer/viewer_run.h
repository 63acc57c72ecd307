#pragma once

// The map viewer run as people run it without a display, shared by its tests: the demo device laid out by the
// project's script (the sample town built by the map builder, the PC program's settings), the real country built
// beside it, and the PNG frames the viewer draws, read back with a decoder of its own.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/coords/coord_converter.h"
#include "data/object_cache.h"
#include "kernel/kernel.h"
#include "platform/os/path.h"
#include "support/demo_device.h"
#include "support/shell_command.h"
#include "support/test_data.h"

namespace viewertest {

namespace fs = std::filesystem;

using Outcome = testsupport::ShellOutcome;

inline Outcome run(const std::string& command) { return testsupport::runShell(command); }
using testsupport::shellQuoted;

/// An 8-bit RGB or RGBA picture, not interlaced, as the PNG format stores it.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

inline bool decodePng(const fs::path& file, Picture& out) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 8 || bytes[1] != 'P' || bytes[2] != 'N' || bytes[3] != 'G') return false;
    std::vector<std::uint8_t> compressed;
    int channels = 0;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = be32(&bytes[at]);
        const std::string type(bytes.begin() + at + 4, bytes.begin() + at + 8);
        const std::uint8_t* data = &bytes[at + 8];
        if (at + 12 + length > bytes.size()) return false;
        if (type == "IHDR") {
            out.width = static_cast<int>(be32(data));
            out.height = static_cast<int>(be32(data + 4));
            if (data[8] != 8 || data[12] != 0) return false;
            channels = data[9] == 2 ? 3 : data[9] == 6 ? 4 : 0;
            if (!channels) return false;
        } else if (type == "IDAT") {
            compressed.insert(compressed.end(), data, data + length);
        }
        at += 12 + length;
    }
    const std::size_t stride = static_cast<std::size_t>(out.width) * channels;
    std::vector<std::uint8_t> raw((stride + 1) * out.height);
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK) return false;
    std::vector<std::uint8_t> previous(stride, 0), row(stride);
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* line = &raw[y * (stride + 1) + 1];
        for (std::size_t i = 0; i < stride; ++i) {
            const int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
            const int b = previous[i];
            const int c = i >= static_cast<std::size_t>(channels) ? previous[i - channels] : 0;
            int predicted = 0;
            switch (filter) {
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                predicted = (a + b) / 2;
                break;
            case 4: {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predicted = (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
                break;
            }
            default:
                break;
            }
            row[i] = static_cast<std::uint8_t>(line[i] + predicted);
        }
        for (int x = 0; x < out.width; ++x) {
            const std::uint8_t* p = &row[static_cast<std::size_t>(x) * channels];
            out.pixels[static_cast<std::size_t>(y) * out.width + x] = (std::uint32_t{p[0]} << 16) | (p[1] << 8) | p[2];
        }
        previous = row;
    }
    return true;
}

/// The colour of a named entry of the styling's colour table.
inline std::uint32_t styleColour(const std::string& name) {
    std::ifstream in(fs::path(WENDAR_SOURCE_ROOT) / "assets" / "styling" / "gl.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::regex entry("<color id=\"[0-9]+\" rgb=\"([0-9]+),([0-9]+),([0-9]+)\" name=\"" + name + "\"/>");
    std::smatch m;
    const std::string s = text.str();
    if (!std::regex_search(s, m, entry)) return 0xFFFFFFFFu;
    return (std::stoul(m[1]) << 16) | (std::stoul(m[2]) << 8) | std::stoul(m[3]);
}

/// The row holding most pixels of the colour, and the distance from its first to its last such pixel.
inline std::pair<int, int> widestRow(const Picture& p, std::uint32_t colour) {
    int bestCount = 0, bestRow = -1, bestSpan = 0;
    for (int y = 0; y < p.height; ++y) {
        int count = 0, first = -1, last = -1;
        for (int x = 0; x < p.width; ++x) {
            if (p.at(x, y) != colour) continue;
            ++count;
            if (first < 0) first = x;
            last = x;
        }
        if (count > bestCount) bestCount = count, bestRow = y, bestSpan = last - first + 1;
    }
    return {bestSpan, bestRow};
}

class SampleTown : public ::testing::Test {
protected:
    void SetUp() override {
        // The sample town, also where the real data would give the demo device a country.
        std::string message;
        ASSERT_FALSE(
            testsupport::layOutDemoDevice(folder.path(), WENDAR_SOURCE_ROOT, WENDAR_BUILD_ROOT, message).empty())
            << message;
    }
    Outcome view(const std::string& arguments) {
        return viewMaps(folder / "device" / "storage" / "Wendar" / "Maps", arguments);
    }
    /// The viewer on another map folder, with the demo device's settings.
    Outcome viewMaps(const fs::path& maps, const std::string& arguments) {
        return run("WENDAR_REGISTRY=" + shellQuoted((folder / "registry").string()) +
                   " " MAPVIEWER_PROGRAM " --config " + shellQuoted((folder / "pc" / "kernel.reg").string()) + " " +
                   shellQuoted(maps.string()) + " " + arguments);
    }
    fs::path png() const { return folder / "town.png"; }

    testsupport::TempFolder folder;
};

/// The real country built by the map builder, seen with the settings of the demo device.
class Liechtenstein : public SampleTown {
protected:
    void SetUp() override {
        const auto pbf = testsupport::realDataFile("liechtenstein.osm.pbf");
        if (!pbf) GTEST_SKIP() << "WENDAR_TEST_DATA is not set or lacks liechtenstein.osm.pbf";
        SampleTown::SetUp();
        const Outcome built =
            run(MAPBUILD_PROGRAM " " + shellQuoted(pbf->string()) + " " + shellQuoted(maps().string()));
        ASSERT_EQ(built.status, 0) << built.output;
    }
    Outcome viewCountry(const std::string& arguments) { return viewMaps(maps(), arguments); }
    fs::path maps() const { return folder / "liechtenstein"; }

    /// One frame drawn from the country's map and from another map folder, each decoded; the two are of a size.
    ::testing::AssertionResult framesOf(const fs::path& otherMaps, const std::string& arguments, Picture& country,
                                        Picture& other) {
        const fs::path countryPng = folder / "country-frame.png", otherPng = folder / "other-frame.png";
        const Outcome first = viewCountry("--png " + shellQuoted(countryPng.string()) + arguments);
        if (first.status != 0) return ::testing::AssertionFailure() << first.output;
        const Outcome second = viewMaps(otherMaps, "--png " + shellQuoted(otherPng.string()) + arguments);
        if (second.status != 0) return ::testing::AssertionFailure() << second.output;
        if (!decodePng(countryPng, country) || !decodePng(otherPng, other))
            return ::testing::AssertionFailure() << "a frame is no PNG picture";
        if (country.pixels.size() != other.pixels.size()) return ::testing::AssertionFailure() << "sizes differ";
        return ::testing::AssertionSuccess();
    }
};

/// Where two pictures of one frame differ: how many pixels, the box that holds them and their middle.
struct Difference {
    int count = 0, left = 0, top = 0, right = -1, bottom = -1;
    double x = 0, y = 0;
};
inline Difference differenceOf(const Picture& a, const Picture& b) {
    Difference d;
    d.left = a.width, d.top = a.height;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (a.at(x, y) == b.at(x, y)) continue;
            ++d.count;
            d.x += x, d.y += y;
            d.left = std::min(d.left, x), d.right = std::max(d.right, x);
            d.top = std::min(d.top, y), d.bottom = std::max(d.bottom, y);
        }
    if (d.count) d.x /= d.count, d.y /= d.count;
    return d;
}

// The main street runs along the town's east-west axis; 1300 m either side of the centre lie two of its points.
inline constexpr const char* kWestOnMainStreet = "52.1350,19.19297";
inline constexpr const char* kEastOnMainStreet = "52.1350,19.23103";

/// A place in the map units of a map folder, as the PC program's kernel converts it.
inline std::optional<std::pair<int, int>> unitsOf(const fs::path& maps, double lat, double lon) {
    kernel::initProgram(kernel::FlavourKind::pc);
    kernel::CPKernel* kernel = kernel::CPKernel::getInstance();
    std::optional<std::pair<int, int>> at;
    data::CPObjectCache* cache = nullptr;
    if (base::succeeded(kernel->attachData(platform::paths().fromHost(maps).c_str())) &&
        base::succeeded(data::getObjectCache(&cache)) && cache && cache->getCoordConverter()) {
        double northing = 0, easting = 0;
        cache->getCoordConverter()->geoToGrid(lat, lon, northing, easting);
        at = std::pair(static_cast<int>(std::lround(cache->metersToUnits(easting))),
                       static_cast<int>(std::lround(cache->metersToUnits(northing))));
    }
    base::ignoreResult(kernel->freeCaches(), "setup: the checks that follow see what it did");
    kernel::CPKernel::deleteInstance();
    return at;
}

}  // namespace viewertest
